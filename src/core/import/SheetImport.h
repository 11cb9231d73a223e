#pragma once

#include "core/import/ImportMapping.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class SheetReader;

// Copies the rows of an open sheet into one table by a mapping: every non-blank row becomes one row of the
// table with a fresh record key. Cells are converted by the column they fill; a date or number cell that
// does not fit, or a text too long for its column, is reported with its row and heading and left empty, and
// the row is kept. The whole run is one transaction: when it fails or is stopped, the table is as before.
// Reading stops after 100 consecutive blank rows; the rows after them are counted and reported, not read.
class SheetImport
{
public:
    static constexpr int BlankRowLimit = 100;
    // Problems kept for the report; further ones are only counted.
    static constexpr int ProblemLimit = 10000;

    struct Target
    {
        QString table;
        QString keyColumn; // gets a record key from the process-wide generator
        QString keyPrefix;
        QList<QPair<QString, QString>> fixed; // columns every row gets (type key, owner, creator, date)
        // Rows removed in the same transaction before the first row is written (without " WHERE "; empty:
        // none).
        QString clearCondition;
        // A column that gets a running number (year + six digits, counted in the table) when the sheet gives
        // it no value; empty for none.
        QString numberColumn;
        QString numberYear;
        // A column whose value must not repeat among the rows of the same owner (refused rows are reported).
        QString uniqueColumn;
        QString uniqueOwnerColumn;
        QString uniqueMessage;
        // How a refused row is named in the report: "档案记录:" and the text of its second cell.
        QString rowLabel;
        QString rowRefused; // the line that follows the label
    };

    struct Problem
    {
        qint64 sheetRow = 0; // from 1, the heading row included
        QString heading;     // empty when the whole row was refused
        QString label;       // the row's second cell (its first when it has one)
        QString message;
        bool refused = false;
    };

    struct Result
    {
        qint64 rowsRead = 0; // non-blank rows read
        qint64 imported = 0;
        qint64 refused = 0;
        qint64 cleared = 0; // rows removed before the import
        qint64 unread = 0;  // non-blank rows after the blank rows that stopped the reading
        bool blankStop = false;
        bool stopped = false; // by the progress callback: nothing was written
        qint64 problemCount = 0;
        QList<Problem> problems; // at most ProblemLimit
        QStringList keys;        // the record keys written
        QStringList warnings;    // the reader's: where the rows read differ from what the file holds
    };

    // progress(rowsDone, rowsHint) is called every few rows; returning false stops the run (rolled back).
    using Progress = std::function<bool(qint64 done, qint64 hint)>;

    // False with error when nothing could be written (no mapped heading in the sheet, a database failure, a
    // sheet that cannot be read further); *result tells the rest.
    static bool run(SheetReader& reader, const ImportMapping::Pairs& mapping, const Target& target,
                    const Progress& progress, Result* result, QString* error);

    // The report lines for the message window: per refused row its label and refusal line, per converted
    // cell its row, heading and cause, each followed by a line of 50 "-".
    static QStringList reportLines(const Result& result, const Target& target);
};
