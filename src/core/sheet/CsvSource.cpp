#include "core/sheet/CsvSource.h"

#include "core/common/Gbk.h"

#include <QFileInfo>

#include <cstring>

namespace {

constexpr qint64 ChunkSize = 1 << 20;

// Counts the non-ASCII bytes of a text that form valid UTF-8 sequences and those that do not (overlong
// forms and surrogates count as invalid), across chunk boundaries.
class Utf8Count
{
public:
    void feed(const char* data, qint64 size)
    {
        for (qint64 i = 0; i < size; ++i) {
            const auto b = static_cast<unsigned char>(data[i]);
            if (m_need > 0) {
                if (b >= m_lower && b <= m_upper) {
                    m_lower = 0x80;
                    m_upper = 0xBF;
                    ++m_length;
                    if (--m_need == 0)
                        valid += m_length;
                    continue;
                }
                invalid += m_length; // the cut sequence; b starts afresh
                m_need = 0;
            }
            if (b < 0x80)
                continue;
            m_length = 1;
            m_lower = 0x80;
            m_upper = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                m_need = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                m_need = 2;
                m_lower = b == 0xE0 ? 0xA0 : 0x80;
                m_upper = b == 0xED ? 0x9F : 0xBF;
            } else if (b >= 0xF0 && b <= 0xF4) {
                m_need = 3;
                m_lower = b == 0xF0 ? 0x90 : 0x80;
                m_upper = b == 0xF4 ? 0x8F : 0xBF;
            } else {
                ++invalid;
            }
        }
    }
    void finish()
    {
        if (m_need > 0)
            invalid += m_length;
        m_need = 0;
    }

    qint64 valid = 0;
    qint64 invalid = 0;

private:
    int m_need = 0;
    int m_length = 0;
    unsigned char m_lower = 0x80;
    unsigned char m_upper = 0xBF;
};

} // namespace

bool CsvSource::open(const QString& path, QString* error)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        *error = SheetMessage::cannotOpen(path);
        return false;
    }
    m_sheetName = QFileInfo(path).completeBaseName();
    return detectEncoding(error);
}

bool CsvSource::detectEncoding(QString* error)
{
    const QByteArray head = m_file.peek(4);
    qint64 skip = 0;
    if (head.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8;
        skip = 3;
    } else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16;
    } else {
        // Without a mark the whole file decides, by the share of its non-ASCII bytes that are valid UTF-8: a
        // UTF-8 file with a cut character stays UTF-8. A NUL byte means it is no text at all.
        Utf8Count count;
        QByteArray buf(ChunkSize, Qt::Uninitialized);
        for (;;) {
            const qint64 n = m_file.read(buf.data(), buf.size());
            if (n < 0) {
                *error = SheetMessage::cannotOpen(m_file.fileName());
                return false;
            }
            if (n == 0)
                break;
            if (std::memchr(buf.constData(), '\0', size_t(n))) {
                *error = SheetMessage::foreign();
                return false;
            }
            count.feed(buf.constData(), n);
        }
        count.finish();
        const bool utf8 = count.invalid == 0 || double(count.valid) >= Utf8Share * double(count.valid + count.invalid);
        m_encoding = utf8 ? Encoding::Utf8 : Encoding::Gbk;
    }
    if (m_encoding == Encoding::Utf8)
        m_decoder = QStringDecoder(QStringDecoder::Utf8);
    else if (m_encoding == Encoding::Utf16)
        m_decoder = QStringDecoder(QStringDecoder::Utf16); // the mark tells the byte order
    m_file.seek(skip);
    return true;
}

void CsvSource::oddBytes(qint64 line)
{
    if (line == m_lastOddLine)
        return;
    m_lastOddLine = line;
    warn(QStringLiteral("第 %1 行有不能按 %2 编码读出的字节,已换成 \uFFFD")
             .arg(line)
             .arg(m_encoding == Encoding::Gbk ? QStringLiteral("GBK") : QStringLiteral("UTF-8")));
}

void CsvSource::checkBytes(const char* data, qsizetype size, QList<qsizetype>* odd)
{
    const bool gbk = m_encoding == Encoding::Gbk;
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (m_need > 0) {
            if (b >= m_lower && b <= m_upper && !(gbk && b == 0x7F)) {
                m_lower = 0x80;
                m_upper = 0xBF;
                --m_need;
                continue;
            }
            oddBytes(m_byteLine); // the cut character; b starts afresh
            if (gbk)
                odd->append(i - 1);
            m_need = 0;
        }
        if (b < 0x80) {
            if (b == '\n') {
                if (!m_byteCr)
                    ++m_byteLine;
                m_byteCr = false;
            } else {
                m_byteCr = b == '\r';
                if (m_byteCr)
                    ++m_byteLine;
            }
            continue;
        }
        m_byteCr = false;
        if (gbk) {
            // 0x80 alone is the euro sign of the Windows code page.
            if (b >= 0x81 && b <= 0xFE) {
                m_need = 1;
                m_lower = 0x40;
                m_upper = 0xFE;
            } else if (b == 0xFF) {
                oddBytes(m_byteLine);
                odd->append(i);
            }
            continue;
        }
        m_lower = 0x80;
        m_upper = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            m_need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            m_need = 2;
            m_lower = b == 0xE0 ? 0xA0 : 0x80;
            m_upper = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            m_need = 3;
            m_lower = b == 0xF0 ? 0x90 : 0x80;
            m_upper = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            oddBytes(m_byteLine);
        }
    }
}

bool CsvSource::readChunk(QString* error)
{
    QByteArray bytes = m_file.read(ChunkSize);
    if (bytes.isEmpty() && !m_file.atEnd()) {
        *error = SheetMessage::cannotOpen(m_file.fileName());
        return false;
    }
    const bool last = m_file.atEnd();
    QList<qsizetype> odd;
    if (m_encoding != Encoding::Utf16)
        checkBytes(bytes.constData(), bytes.size(), &odd);
    QString text;
    if (m_encoding == Encoding::Gbk) {
        // Only a character's lead byte can be cut off by the chunk's end; it waits for the next chunk, so
        // that no line, however long, is decoded more than once.
        const qsizetype shift = m_carry.size();
        bytes.prepend(m_carry);
        m_carry.clear();
        if (!last && m_need > 0) {
            m_carry = bytes.right(1);
            bytes.chop(1);
        }
        if (last && m_need > 0)
            odd.append(bytes.size() - 1 - shift);
        // The code page's decoder makes up characters for some odd bytes: they are cut out and replaced here.
        qsizetype from = 0;
        for (qsizetype at : std::as_const(odd)) {
            at += shift;
            if (at < from || at >= bytes.size())
                continue;
            text += Gbk::decode(bytes.mid(from, at - from));
            text += QChar(QChar::ReplacementCharacter);
            from = at + 1;
        }
        text += Gbk::decode(from == 0 ? bytes : bytes.mid(from));
    } else {
        text = m_decoder.decode(bytes);
    }
    if (last && m_need > 0) {
        // A character cut by the end of the file.
        oddBytes(m_byteLine);
        if (m_encoding == Encoding::Utf8)
            text += QChar(QChar::ReplacementCharacter);
        m_need = 0;
    }
    if (!m_separatorKnown) {
        // The first line decides between commas and tabs (all of the first chunk when the line is longer).
        qsizetype eol = 0;
        while (eol < text.size() && text.at(eol) != QLatin1Char('\n') && text.at(eol) != QLatin1Char('\r'))
            ++eol;
        const QStringView firstLine = QStringView(text).left(eol);
        if (firstLine.contains(QLatin1Char('\t')) && !firstLine.contains(QLatin1Char(',')))
            m_separator = QLatin1Char('\t');
        m_separatorKnown = true;
    }
    parse(text, last);
    m_eof = last;
    return true;
}

void CsvSource::addChar(QChar c)
{
    if (m_field.size() >= SheetLimit::CellLength) {
        m_fieldCut = true;
        return;
    }
    if (m_recordLength >= SheetLimit::RowLength) {
        m_rowCut = true;
        return;
    }
    m_field += c;
    ++m_recordLength;
}

void CsvSource::endField()
{
    if (m_fieldCut) {
        if (!m_field.isEmpty() && m_field.back().isHighSurrogate())
            m_field.chop(1);
        warn(SheetMessage::cellCut(m_recordLine));
    }
    if (m_record.size() < SheetLimit::Columns)
        m_record.append(m_field);
    else
        m_columnsCut = true;
    m_field.clear();
    m_fieldCut = false;
    m_quoted = false;
    m_afterQuote = false;
    m_recordStarted = true;
}

void CsvSource::endRecord()
{
    endField();
    if (m_columnsCut)
        warn(SheetMessage::columnsCut(m_recordLine));
    if (m_rowCut)
        warn(SheetMessage::rowCut(m_recordLine));
    m_ready.push_back(std::move(m_record));
    m_record = QStringList();
    m_recordStarted = false;
    m_recordLength = 0;
    m_columnsCut = false;
    m_rowCut = false;
    m_recordLine = m_line;
}

void CsvSource::parse(const QString& text, bool last)
{
    const QChar* p = text.constData();
    const QChar* end = p + text.size();
    const QChar sep = m_separator;
    while (p < end) {
        const QChar c = *p++;
        // Lines of the file, for the warnings: CR, LF and CR LF each end one.
        if (c == QLatin1Char('\n')) {
            if (!m_charCr)
                ++m_line;
            m_charCr = false;
        } else {
            m_charCr = c == QLatin1Char('\r');
            if (m_charCr)
                ++m_line;
        }
        if (m_pendingCr) {
            m_pendingCr = false;
            if (c == QLatin1Char('\n'))
                continue; // CR LF ends one record
        }
        if (m_inQuotes) {
            if (m_afterQuote) {
                m_afterQuote = false;
                if (c == QLatin1Char('"')) {
                    addChar(c);
                    continue;
                }
                m_inQuotes = false; // the quote closed the field; c is read below
                // Text after a closing quote stays in the cell, as the spreadsheet programs read it; when the
                // quotes took in whole lines, the first quote was most likely a stray one.
                if (c != sep && c != QLatin1Char('\n') && c != QLatin1Char('\r') && m_line > m_quoteLine)
                    warn(QStringLiteral("第 %1 行的引号到第 %2 行才配对,其间各行读入了一个单元格")
                             .arg(m_quoteLine)
                             .arg(m_line));
            } else if (c == QLatin1Char('"')) {
                m_afterQuote = true;
                continue;
            } else {
                if (c == QLatin1Char('\r')) {
                    // A line break inside a field reads as one line feed, whichever way it was written.
                    addChar(QLatin1Char('\n'));
                    m_pendingCr = true;
                } else {
                    addChar(c);
                }
                continue;
            }
        }
        if (c == sep) {
            endField();
        } else if (c == QLatin1Char('\n')) {
            endRecord();
        } else if (c == QLatin1Char('\r')) {
            endRecord();
            m_pendingCr = true;
        } else if (c == QLatin1Char('"') && m_field.isEmpty() && !m_quoted) {
            m_inQuotes = true;
            m_quoted = true;
            m_quoteLine = m_line;
            m_recordStarted = true;
        } else {
            addChar(c);
            m_recordStarted = true;
        }
    }
    if (last) {
        if (m_inQuotes && m_afterQuote)
            m_inQuotes = false;
        if (m_inQuotes) {
            warn(QStringLiteral("第 %1 行的引号没有配对,从这里到文件结尾的内容都读入了一个单元格").arg(m_quoteLine));
            m_inQuotes = false;
        }
        if (m_recordStarted || !m_field.isEmpty())
            endRecord();
    }
}

bool CsvSource::nextRow(RawRow* row, bool wantInfo, QString* error)
{
    while (m_ready.empty()) {
        if (m_eof || !m_file.isOpen())
            return false;
        if (!readChunk(error))
            return false;
    }
    row->index = m_index++;
    row->cells = std::move(m_ready.front());
    m_ready.pop_front();
    row->info.clear();
    if (wantInfo) {
        row->info.resize(row->cells.size());
        for (qsizetype i = 0; i < row->cells.size(); ++i) {
            if (!row->cells.at(i).isEmpty())
                row->info[i].kind = SheetReader::CellKind::Text;
        }
    }
    return true;
}
