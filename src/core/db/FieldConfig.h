#pragma once

#include <QList>
#include <QString>

#include <optional>

// The column configuration of archives and of detail items: which spare columns are in use, under which
// caption, at which of the 21 places of the entry form and how they are typed in. One table holds it for
// archives and one for detail items; everything here takes the table it works on.
namespace FieldConfig {

// A configuration table and the prefix its column names carry ("DETAIL_" for detail items).
struct Table
{
    QString name;
    QString prefix;
};
const Table& archiveTable();
const Table& detailTable();

constexpr int Positions = 21;
constexpr int GridColumns = 4;
constexpr int NotePosition = 21;
// The longest caption in GBK bytes (six Chinese characters).
constexpr int CaptionBytes = 12;

// One column the configuration may use. name is without the table's prefix.
struct CatalogueEntry
{
    QString name;
    QString choice; // its text in the column choice of the field dialog
    QString type;   // "String", "Date" or "Float"
    int width = 0;
    int displayWidth = 0;
    QString kind; // the input kind when typed directly ("T"), or "D" for dates
};
// The 25 columns in the order of the field dialog's choice list.
const QList<CatalogueEntry>& catalogue();
// The entry of a column name of table (with its prefix); null when the table has no such spare column.
const CatalogueEntry* catalogueEntry(const Table& table, const QString& column);

// The column that positions 1, 2 and 21 always hold (with the table's prefix); empty for positions 3 to 20.
QString fixedColumn(const Table& table, int position);
// The caption proposed for a fixed position that has no row.
QString fixedCaption(int position);

struct Row
{
    QString name, caption, type, findType;
    int width = 0, displayWidth = 0, order = 0;
    bool sortOffered = false;
    int iteration = 0;

    bool isEmpty() const { return name.isEmpty(); }
};

// The six default rows of SYS_ARCHIVE_FIELD_TABLE; false (and nothing written) when the statement fails.
bool writeArchiveDefaults();
// The three default rows of SYS_ARCHIVE_DETAIL_FIELD_TABLE.
bool writeDetailDefaults();
// Writes the default rows of table when it holds none, in one transaction; true when the table holds rows
// afterwards. *written tells whether the defaults were written now.
bool ensureDefaults(const Table& table, bool* written = nullptr, QString* error = nullptr);

// Inserts or replaces one configuration row.
bool writeRow(const QString& table, const Row& row);

// Every row of table in FIELD_ORDER order; nullopt when the table cannot be read.
std::optional<QList<Row>> readRows(const Table& table, QString* error = nullptr);
// The row that stands at position (1 to 21) among rows: at 1, 2 and 21 the row of the fixed column, or that
// column with its proposed caption when it has no row; at 3 to 20 the row of that order, or an empty row.
Row rowAt(const Table& table, const QList<Row>& rows, int position);

// Where a configured position sits on an entry form: grid row and column (the note row is one full-width
// row below the last grid row in use) and how many cells its control spans over empty places to its right.
struct Cell
{
    int position = 0;
    int row = 0;
    int column = 0;
    int span = 1;
};
// The cells of the positions rows occupy, in position order; the note comes last when it is configured.
QList<Cell> cells(const Table& table, const QList<Row>& rows);

// What the field dialog asks for one position.
enum class Input
{
    None,
    Direct, // 直接输入
    Choose, // 选择输入
};
struct Change
{
    int position = 0;
    QString previous; // the column the position held, empty when it held none
    QString column;   // the chosen column, empty when none was chosen
    QString caption;  // trimmed here; empty clears the position
    Input input = Input::Direct;
    bool sortOffered = false;
    bool askDuplicates = false;
};
// Which control of the dialog a refusal sends the user to.
enum class Focus
{
    None,
    Caption,
    Column,
};
struct Refusal
{
    QString message;
    Focus focus = Focus::None;
};
// Checks a change against the table and, when every check passes, writes it in one transaction (removing
// the previous column's row when the column changed or the caption was cleared). On false, *refusal holds
// the message for the user and nothing was written. *written gets the row as stored (empty when cleared).
bool apply(const Table& table, const Change& change, Refusal* refusal, Row* written = nullptr);

} // namespace FieldConfig
