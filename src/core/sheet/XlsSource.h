#pragma once

#include "core/sheet/CellText.h"
#include "core/sheet/SheetSource.h"

#include <QByteArray>
#include <QStringDecoder>

#include <vector>

// The first worksheet of an Excel 97-2003 workbook (BIFF8, .xls) or an Excel 5.0/95 one (BIFF5), read from
// its compound document by our own reader: strings from the shared table or the cell, numbers, dates by
// their cell's format, and the last results formulas were saved with (numbers, texts, booleans, errors).
// Excel 2.x-4.0 files are refused naming their format. The workbook stream is read whole (at most
// MaxStreamSize); the sheet's rows are then made one at a time, cut at SheetLimit's bounds.
class XlsSource : public SheetSource
{
public:
    XlsSource() = default;

    bool open(const QString& path, QString* error) override;
    QString sheetName() const override { return m_sheetName; }
    int declaredColumns() const override { return m_columns; }
    qint64 declaredRows() const override { return m_rows; }
    bool nextRow(RawRow* row, bool wantInfo, QString* error) override;

    // True when the compound file holds an encrypted Office Open XML package (a password-protected .xlsx).
    static bool isEncryptedPackage(const QString& path);
    // The format of a file that starts with an Excel 2.x-4.0 record, named for the user; empty for others.
    static QString oldFormat(const QByteArray& head);

    static constexpr qint64 MaxStreamSize = 256 * 1024 * 1024;
    static constexpr qint64 MaxSharedStrings = 16 * 1024 * 1024;
    static constexpr qsizetype MaxSharedText = 128 * 1024 * 1024;

private:
    struct Cell
    {
        int col = 0;
        QString text;
        SheetReader::CellKind kind = SheetReader::CellKind::Empty;
    };

    bool readGlobals(QString* error);
    bool readSharedStrings(qsizetype at, QString* error);
    // The next record at m_pos of the sheet: false at its end.
    bool nextRecord(quint16* id, QByteArrayView* data);
    void addCell(qint64 row, int col, QString text, SheetReader::CellKind kind);
    void addNumber(qint64 row, int col, int xf, double value);
    QString byteString(QByteArrayView bytes) const; // BIFF5 text in the workbook's code page

    QByteArray m_stream;
    bool m_biff8 = true;
    bool m_date1904 = false;
    mutable QStringDecoder m_codePage;
    std::vector<CellText::FormatKind> m_xfKinds;
    QString m_stringText;              // the shared strings, one after another
    std::vector<quint32> m_stringEnds; // where each ends
    QString m_sheetName;
    qsizetype m_sheetStart = -1;
    qsizetype m_pos = 0;
    int m_columns = 0;
    qint64 m_rows = -1;
    bool m_sheetDone = false;
    QString m_failure; // given after the rows read before it
    int m_depth = 0;   // charts and other substreams inside the sheet

    // The row being gathered and the cells of the next one.
    qint64 m_rowIndex = -1;
    std::vector<Cell> m_rowCells;
    qint64 m_nextIndex = -1;
    std::vector<Cell> m_nextCells;
    qsizetype m_rowLength = 0;
    bool m_rowCut = false;
    // A formula whose text result follows in a STRING record.
    qint64 m_formulaRow = -1;
    int m_formulaCol = 0;
};
