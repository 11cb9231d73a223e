#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

class TQnNDBGrid;

// The colours that mark lendings still out: a lending without a return limit, and one whose limit has come
// (the limit day itself already counts). Returned lendings and those still within their limit look as usual.
namespace LendRows {

enum class Mark
{
    None,
    NoLimit,
    Overdue,
};

// returnDate and limit as stored ("YYYY-MM-DD" or null); workingDate "YYYY-MM-DD".
Mark mark(const QVariant& returnDate, const QVariant& limit, const QString& workingDate);

// Windows colour values 0x00BBGGRR spelled out.
inline QColor noLimitBackground()
{
    return QColor(0xFF, 0xD2, 0xFF);
}
inline QColor noLimitSelectedText()
{
    return QColor(0xFF, 0xAC, 0xFF);
}
inline QColor overdueBackground()
{
    return QColor(0xFF, 0xCA, 0xCA);
}

// Colours every row of grid by the RETURN_DATE and RETURN_LIMIT_DATE of its query against the working date.
void colourRows(TQnNDBGrid* grid);

} // namespace LendRows
