/*
 * Builds the described push buttons into a panel in list order, stores each through its
 * definition's pointer, links it to the data source when it has a link and binds any nonzero key.
 */
#include "gui/forms/PopButtons.h"

#include <QPushButton>

namespace PopButtons {

void create(QWidget* panel, TQnDataSource* ds, std::initializer_list<Button> buttons, int minimumWidth,
            const std::function<void(int, QPushButton*)>& bindKey)
{
    for (const Button& def : buttons) {
        auto* b = new QPushButton(QString::fromUtf8(def.caption), panel);
        b->setObjectName(QString::fromLatin1(def.name));
        b->setAutoDefault(false);
        if (minimumWidth > 0)
            b->setMinimumWidth(minimumWidth);
        *def.button = b;
        if (def.link != NoLink)
            ds->setButton(TQnDataSource::Link(def.link), b);
        // The handler is copied into the lambda, so the click still works after the initializer
        // list itself has gone.
        QObject::connect(b, &QPushButton::clicked, panel, [click = def.click] { click(); });
        if (def.key)
            bindKey(def.key, b);
    }
}

} // namespace PopButtons
