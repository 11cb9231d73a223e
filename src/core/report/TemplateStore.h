#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Where the report templates of a screen live. SYS_PRINT_NAME_TABLE registers every template of a report
// group (PRINT_INDEX) under its identifier PRINT_ID; the stream lies either in a file of the template
// folder named by PRINT_ID, or in a row (PRINT_ID, PRINT_TABLE) of a template table.
struct TemplatePlace
{
    QString folder; // template files named by PRINT_ID (the database folder)
    QString table;  // or a template table (SYS_PRINT_ARCHIVE_MASTER_TABLE)

    bool isSet() const { return !folder.isEmpty() || !table.isEmpty(); }
};

// One row of SYS_PRINT_NAME_TABLE.
struct TemplateEntry
{
    QString printIndex; // report group
    QString printId;
    QString printName; // title
    QString printType; // "M" or "MD"
};

namespace TemplateStore {

// Longest title a user may type.
inline constexpr int MaxTitleLength = 50;
// Larger files are no template (a big picture stays well below).
inline constexpr qint64 MaxStreamBytes = 64 * 1024 * 1024;

// An identifier that is a plain file name: letters, digits, '_' and '-', at most 26 characters, not
// starting with '-'. Anything else could name a path outside the template folder.
bool isSafePrintId(const QString& printId);
// The file of a template in the folder (for messages: native separators).
QString filePath(const TemplatePlace& place, const QString& printId);

// The stored stream of printId. Errors: "报表模版文件:" path "\r\n" "没有找到报表模版文件" for a missing
// file, "数据库里没有找到报表模版文件" for a missing row.
bool readStream(const TemplatePlace& place, const QString& printId, QByteArray* stream, QString* error = nullptr);
// Stores the stream: the file through a temporary name that is renamed when complete (a link or folder of
// that name is refused), or the table row inserted or changed in one transaction.
bool writeStream(const TemplatePlace& place, const QString& printId, const QByteArray& stream,
                 QString* error = nullptr);
// A file of the user's choice (at most MaxStreamBytes), and the same through a temporary name.
bool readFile(const QString& path, QByteArray* stream, QString* error = nullptr);
bool writeFile(const QString& path, const QByteArray& stream, QString* error = nullptr);

// The templates of a group and kind, in the order of their identifiers (kind empty: every kind).
QList<TemplateEntry> list(const QString& group, const QString& kind, QString* error = nullptr);
std::optional<TemplateEntry> find(const QString& group, const QString& printId);
// An identifier "BX" + time stamp that no registry row uses yet; empty (and "报表模板记录编号重复") when
// none could be found.
QString newPrintId(QString* error = nullptr);

// Stores the stream under a new identifier and only then registers it with its title; a failed
// registration takes the stream away again. printId gets the identifier.
bool addTemplate(const TemplatePlace& place, const TemplateEntry& entry, const QByteArray& stream, QString* printId,
                 QString* error = nullptr);
// Changes the title of one row (addressed by group and identifier).
bool renameTemplate(const QString& group, const QString& printId, const QString& title, QString* error = nullptr);
// Removes the registry row and, when no other row names the identifier, its stream: a file is moved aside
// before the row goes and removed after the commit, so a failure leaves both.
bool deleteTemplate(const TemplatePlace& place, const QString& group, const QString& printId, QString* error = nullptr);

} // namespace TemplateStore
