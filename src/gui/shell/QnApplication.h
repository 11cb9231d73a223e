#pragma once

#include <QApplication>

#include <exception>

// The application object: every error that escapes an event handler ends in ReportException, and the
// event loop goes on.
class QnApplication : public QApplication
{
    Q_OBJECT
public:
    QnApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The application's handler for every error that reached the event loop. Engine errors become their fixed
// Chinese messages (an unknown one is followed by the technical error box), conversion errors become input
// hints, an EAbort shows nothing, anything else shows the error box "class:message". Never throws.
void ReportException(const std::exception& error);
