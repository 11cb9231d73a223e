/*
 * Three typing limits for a line edit, each a textChanged handler that rewrites a text breaking
 * its rule and puts the cursor back near where it was. Each setText inside a handler fires
 * textChanged again; the rewritten text then passes the check, which ends the loop.
 */
#include "gui/widgets/InputLimits.h"

#include "core/common/Gbk.h"

#include <QLineEdit>

#include <algorithm>
#include <memory>

namespace InputLimits {

void limitGbkBytes(QLineEdit* edit, int maxBytes)
{
    // maxLength counts characters, so it only caps the character count. A text of maxBytes
    // characters with Chinese ones can reach twice the bytes, and the handler cuts it.
    edit->setMaxLength(maxBytes);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, maxBytes](const QString& text) {
        if (Gbk::byteLength(text) <= maxBytes)
            return;
        const int cursor = edit->cursorPosition();
        const QString cut = Gbk::truncated(text, maxBytes);
        edit->setText(cut);
        edit->setCursorPosition(qMin(cursor, int(cut.size())));
    });
}

void limitInteger(QLineEdit* edit, qint64 min, qint64 max)
{
    // The longer of the two bounds as text: min -99 and max 1000 give 4.
    edit->setMaxLength(qMax(QString::number(min).size(), QString::number(max).size()));
    // The last accepted text, held in a shared pointer so the const lambda can update it between
    // calls.
    auto accepted = std::make_shared<QString>(edit->text());
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, min, max, accepted](const QString& text) {
        // Only a whole number past the range is refused; "-" and other half-typed texts are left to the save.
        const QString digits = text.trimmed();
        const QStringView body = QStringView(digits).mid(digits.startsWith(u'-') ? 1 : 0);
        bool tooFar = false;
        if (!body.isEmpty() && std::all_of(body.begin(), body.end(), [](QChar c) { return c.isDigit(); })) {
            bool ok = false;
            const qint64 n = digits.toLongLong(&ok);
            // toLongLong fails on a number too large for qint64, which counts as out of range.
            // With the range 0..100, typing 1005 restores 100.
            tooFar = !ok || n < min || n > max;
        }
        if (!tooFar) {
            *accepted = text;
            return;
        }
        const int cursor = edit->cursorPosition();
        edit->setText(*accepted);
        edit->setCursorPosition(qMin(cursor - 1, int(accepted->size())));
    });
}

void upperCase(QLineEdit* edit)
{
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
}

} // namespace InputLimits
