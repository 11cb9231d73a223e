#pragma once

#include "core/sheet/SheetSource.h"

#include <QFile>
#include <QStringDecoder>

#include <deque>

// A comma-separated text file as Excel and LibreOffice write it: UTF-8 with or without a byte-order mark,
// UTF-16 with a mark, or else GBK (what a Chinese spreadsheet program writes by default). Fields may be
// quoted; a quoted field may hold commas, doubled quotes and line breaks. A file whose first line has tabs
// and no commas is read as tab-separated.
//
// Damaged text is read as the spreadsheet programs read it, with a warning naming the line: bytes that are
// no character of the file's encoding become U+FFFD; a quote that is never closed takes the rest of the
// file into its cell; text after a closing quote belongs to the cell. Cells, columns and rows are cut at
// SheetLimit's bounds, so that memory stays bounded and time linear whatever the lines hold.
class CsvSource : public SheetSource
{
public:
    enum class Encoding
    {
        Utf8,
        Utf16,
        Gbk
    };

    CsvSource() = default;

    bool open(const QString& path, QString* error) override;
    QString sheetName() const override { return m_sheetName; }
    bool nextRow(RawRow* row, bool wantInfo, QString* error) override;

    Encoding encoding() const { return m_encoding; }

    // Without a byte-order mark a file is UTF-8 when at least this share of its non-ASCII bytes form valid
    // UTF-8 sequences (GBK text rarely forms any), else GBK.
    static constexpr double Utf8Share = 0.8;

private:
    bool detectEncoding(QString* error);
    bool readChunk(QString* error);
    // Bytes that are no character of the encoding: their lines are warned about. Keeps the state of a
    // character cut by the chunk's end. For GBK the odd bytes' offsets go to odd (-1: a lead byte carried
    // from the chunk before).
    void checkBytes(const char* data, qsizetype size, QList<qsizetype>* odd);
    void oddBytes(qint64 line);
    void parse(const QString& text, bool last);
    void addChar(QChar c);
    void endField();
    void endRecord();

    QFile m_file;
    QString m_sheetName;
    Encoding m_encoding = Encoding::Utf8;
    QStringDecoder m_decoder;
    QByteArray m_carry; // GBK: the lead byte of a character cut by the chunk's end
    QChar m_separator = QLatin1Char(',');
    bool m_separatorKnown = false;
    bool m_eof = false;

    // Byte check state.
    qint64 m_byteLine = 1;
    bool m_byteCr = false;
    int m_need = 0; // UTF-8 continuation bytes still due
    unsigned char m_lower = 0x80;
    unsigned char m_upper = 0xBF;
    qint64 m_lastOddLine = 0;

    // Parser state.
    qint64 m_line = 1; // the file's line the parser is on
    bool m_charCr = false;
    QString m_field;
    QStringList m_record;
    qsizetype m_recordLength = 0;
    qint64 m_recordLine = 1;
    bool m_fieldCut = false;
    bool m_columnsCut = false;
    bool m_rowCut = false;
    bool m_inQuotes = false;
    bool m_quoted = false;     // the current field began with a quote
    bool m_afterQuote = false; // a quote inside a quoted field: the end, or the first of a doubled pair
    qint64 m_quoteLine = 0;    // where the current quoted field began
    bool m_pendingCr = false;
    bool m_recordStarted = false;
    std::deque<QStringList> m_ready;
    qint64 m_index = 0;
};
