#pragma once

#include "core/sheet/SheetReader.h"

// One row as a file stores it: its index in the sheet (from 0) and its cells from the first column on.
// Trailing cells may be missing; cells of missing rows are not made up.
struct RawRow
{
    qint64 index = 0;
    QStringList cells;
    QList<SheetReader::CellInfo> info; // filled only when asked for
};

// A reader of one file format behind SheetReader.
class SheetSource
{
public:
    virtual ~SheetSource() = default;
    // False with a message fit for the user.
    virtual bool open(const QString& path, QString* error) = 0;
    virtual QString sheetName() const = 0;
    // Columns and rows the file declares for the sheet (0 and -1 when it does not say).
    virtual int declaredColumns() const { return 0; }
    virtual qint64 declaredRows() const { return -1; }
    // The next stored row. False at the end, or on an error when *error is then set.
    virtual bool nextRow(RawRow* row, bool wantInfo, QString* error) = 0;

    // What was read differently from what the file holds (replaced bytes, unpaired quotes, cut cells), in
    // the order met; at most MaxWarnings, the rest only counted.
    QStringList warnings() const { return m_warnings; }
    qint64 warningCount() const { return m_warningCount; }
    static constexpr int MaxWarnings = 100;

protected:
    void warn(const QString& text)
    {
        if (m_warnings.size() < MaxWarnings)
            m_warnings << text;
        ++m_warningCount;
    }

private:
    QStringList m_warnings;
    qint64 m_warningCount = 0;
};

// What every reader keeps to, whatever the file says: the spreadsheet programs' own limits on a cell and on
// the columns of a row, and a ceiling on one row's text, so that a row never takes more than a few MB.
namespace SheetLimit {
constexpr qsizetype CellLength = 32767;
constexpr int Columns = 16384;
constexpr qsizetype RowLength = 1 << 20;
} // namespace SheetLimit

// The reader's messages to the user.
namespace SheetMessage {
inline QString damaged(const QString& detail = QString())
{
    return detail.isEmpty() ? QStringLiteral("文件已损坏,不能读取")
                            : QStringLiteral("文件已损坏,不能读取(%1)").arg(detail);
}
inline QString encrypted()
{
    return QStringLiteral("文件有密码保护,不能读取。请在电子表格程序中取消密码并另存后再读取");
}
inline QString foreign()
{
    return QStringLiteral("不是电子表格文件,只能读取 .xlsx、.xls 和 .csv 文件");
}
inline QString tooLarge()
{
    return QStringLiteral("工作表内容超出读取上限,文件可能已损坏");
}
inline QString empty()
{
    return QStringLiteral("文件是空的");
}
inline QString cellCut(qint64 line)
{
    return QStringLiteral("第 %1 行有超过 %2 个字符的单元格,多出的部分没有读取").arg(line).arg(SheetLimit::CellLength);
}
inline QString columnsCut(qint64 line)
{
    return QStringLiteral("第 %1 行超过 %2 列,多出的列没有读取").arg(line).arg(SheetLimit::Columns);
}
inline QString rowCut(qint64 line)
{
    return QStringLiteral("第 %1 行的内容超过 %2 个字符,后面的单元格没有读取").arg(line).arg(SheetLimit::RowLength);
}
inline QString cannotOpen(const QString& path)
{
    return QStringLiteral("文件不能打开: %1").arg(path);
}
} // namespace SheetMessage
