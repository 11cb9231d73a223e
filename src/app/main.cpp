/*
 * Creates the application object, lets Startup configure it, and returns Startup::run's exit
 * status.
 */
#include "gui/shell/QnApplication.h"
#include "gui/shell/Startup.h"

int main(int argc, char** argv)
{
    QnApplication app(argc, argv);
    Startup::setUpApplication(app);
    return Startup::run(app);
}
