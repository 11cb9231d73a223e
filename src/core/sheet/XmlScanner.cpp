/*
 * Tokenizes XML as a pull parser, reading through a caller-supplied read function into one growing
 * buffer. next() returns StartElement, EndElement, Characters, EndDocument or Invalid. Names, text
 * and attribute values are views into the buffer, or into m_decoded when references were resolved,
 * so they hold only until the next call that may fill. A self-closing tag gives StartElement and
 * then a pending EndElement. Comments and processing instructions are skipped, and a document type
 * declaration is refused. readSimpleText() is a shortcut taken right after a StartElement that
 * reads plain text and its end tag in one call.
 */
#include "core/sheet/XmlScanner.h"

#include <cstring>

namespace {

// Bytes requested per read. The buffer starts at twice this, and fill() doubles it whenever less
// than one chunk of room is left after the unread data.
constexpr qsizetype ChunkSize = 256 * 1024;

// Only these four bytes count as whitespace. Every other byte, non-ASCII ones included, is treated
// as part of a name.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Scans back for the last ':', so "r:id" gives "id" and a name without a colon comes back whole.
// The result views the same bytes and copies nothing.
QByteArrayView localName(QByteArrayView qualified)
{
    const char* b = qualified.data();
    for (const char* p = b + qualified.size(); p > b; --p) {
        if (p[-1] == ':')
            return QByteArrayView(p, b + qualified.size() - p);
    }
    return qualified;
}

// Encodes one code point as one to four bytes, chosen by range. For example, 0xE9 is below 0x800,
// so it becomes 0xC3 (0xC0 | 3) and then 0xA9 (0x80 | 0x29). The only caller rejects zero,
// surrogates and values above 0x10FFFF first.
void appendUtf8(QByteArray& out, uint cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

XmlScanner::XmlScanner(ReadFunction read) : m_read(std::move(read))
{
    m_buf.resize(2 * ChunkSize);
}

// Shifts the unread bytes [m_pos, m_end) to the front, grows the buffer if needed, then reads
// once. Moving the data stales every view taken before the call. Offsets counted from m_pos stay
// valid, because m_pos becomes 0 and the bytes keep their order. Once m_eof is set, every later
// call returns false at once.
bool XmlScanner::fill()
{
    if (m_eof)
        return false;
    if (m_pos > 0) {
        std::memmove(m_buf.data(), m_buf.constData() + m_pos, size_t(m_end - m_pos));
        m_end -= m_pos;
        m_pos = 0;
    }
    if (m_buf.size() - m_end < ChunkSize) {
        // Growth stops once the unread data passes MaxTokenSize, which bounds the memory one token
        // that never ends can claim.
        if (m_end > MaxTokenSize) {
            m_error = QStringLiteral("XML 内容过长");
            m_eof = true;
            return false;
        }
        m_buf.resize(m_buf.size() * 2);
    }
    const qint64 n = m_read(m_buf.data() + m_end, m_buf.size() - m_end);
    // Zero means end of input. A negative result is a read failure, and it is recorded only when
    // no earlier error was set.
    if (n <= 0) {
        if (n < 0 && m_error.isEmpty())
            m_error = QStringLiteral("数据读取中断");
        m_eof = true;
        return false;
    }
    m_end += qsizetype(n);
    return true;
}

// Keeps the first error, clears name and text, and makes Invalid current. next() then returns
// Invalid on every later call.
XmlScanner::Token XmlScanner::fail(const QString& why)
{
    if (m_error.isEmpty())
        m_error = why;
    m_name = {};
    m_text = {};
    return m_token = Invalid;
}

// Returns the needle's offset from m_pos, or -1 when input ends first. It reads more as often as
// needed, and a one-byte needle takes the memchr path.
qsizetype XmlScanner::find(QByteArrayView needle, qsizetype from)
{
    for (;;) {
        const char* base = m_buf.constData() + m_pos;
        const qsizetype size = m_end - m_pos;
        if (from < size) {
            if (needle.size() == 1) {
                const void* hit = std::memchr(base + from, needle[0], size_t(size - from));
                if (hit)
                    return static_cast<const char*>(hit) - base;
            } else {
                const qsizetype hit = QByteArrayView(base, size).indexOf(needle, from);
                if (hit >= 0)
                    return hit;
            }
        }
        // The next search starts needle.size()-1 bytes before the old end, so a needle split
        // across two reads is still found. For "-->" with 10 bytes available, it resumes at offset
        // 8.
        from = qMax<qsizetype>(from, size - needle.size() + 1);
        if (!fill())
            return -1;
    }
}

XmlScanner::Token XmlScanner::next()
{
    // Invalid and EndDocument are final states.
    if (m_token == Invalid || m_token == EndDocument)
        return m_token;
    // Set by a self-closing tag. m_name and the attributes are left as they were, so the
    // EndElement carries the start tag's name.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        return m_token = EndElement;
    }
    for (;;) {
        if (m_pos >= m_end && !fill()) {
            if (!m_error.isEmpty())
                return fail(m_error);
            m_name = {};
            m_text = {};
            return m_token = EndDocument;
        }
        if (m_buf.at(m_pos) != '<')
            return scanText();
        const Token t = scanMarkup();
        if (t != EndDocument) // comments and processing instructions come back as EndDocument: skip them
            return t;
    }
}

// Searches for the next '<'. The offset i survives fills, because fill() keeps the text at the
// front. Plain text is returned as a view into the buffer. Text holding '&' or '\r' is decoded
// into m_decoded instead.
XmlScanner::Token XmlScanner::scanText()
{
    // Text between tags is mostly short: one pass finds its end and whether it needs decoding.
    qsizetype i = 0;
    for (;;) {
        const char* b = m_buf.constData() + m_pos;
        const qsizetype n = m_end - m_pos;
        const void* lt = i < n ? std::memchr(b + i, '<', size_t(n - i)) : nullptr;
        if (lt) {
            i = static_cast<const char*>(lt) - b;
            break;
        }
        i = n;
        if (!fill()) {
            if (!m_error.isEmpty())
                return fail(m_error);
            break; // text after the last element: return it, the end comes next
        }
    }
    const char* begin = m_buf.constData() + m_pos;
    // '\r' also forces decoding, because line ends are normalized only in resolveReferences().
    const bool plain = !std::memchr(begin, '&', size_t(i)) && !std::memchr(begin, '\r', size_t(i));
    if (plain)
        m_text = QByteArrayView(begin, i);
    else if (!resolveReferences(begin, begin + i))
        return fail(QStringLiteral("XML 字符引用错误"));
    m_pos += i;
    return m_token = Characters;
}

// Returns false without moving past any input when the content is not plain text followed by the
// element's end tag, for example when it holds a child element. The caller then goes on with
// next(). On success, EndElement is current, m_text holds the value and m_name is the end tag's
// local name.
bool XmlScanner::readSimpleText()
{
    if (m_token != StartElement)
        return false;
    if (m_pendingEnd) { // <v/>: empty text, and the end comes at once
        m_pendingEnd = false;
        m_text = {};
        m_token = EndElement;
        return true;
    }
    // The text ends at the next '<'; reading more may move the buffer, so the name is kept aside.
    const char* nameAt = m_name.data();
    const qsizetype nameSize = m_name.size();
    qsizetype i = 0;
    bool moved = false;
    bool plain = true;
    for (;;) {
        const char* b = m_buf.constData() + m_pos;
        const qsizetype n = m_end - m_pos;
        // Values are short: one pass finds the '<' and whether the text needs decoding.
        while (i < n && b[i] != '<') {
            if (b[i] == '&' || b[i] == '\r')
                plain = false;
            ++i;
        }
        // The end tag "</name>" must be whole in the buffer too.
        if (i < n && n - i >= nameSize + 3)
            break;
        // m_name views the buffer, which fill() may move, so the name is copied once to m_heldName
        // before the first fill.
        if (!moved) {
            m_heldName = QByteArray(nameAt, nameSize);
            moved = true;
        }
        if (!fill()) {
            m_name = m_heldName;
            return false; // the normal scan reports the end or the error
        }
    }
    if (moved)
        m_name = m_heldName;
    const char* b = m_buf.constData() + m_pos;
    const char* tag = b + i;
    // Any other markup at the '<' means the element is not simple text.
    if (tag[1] != '/')
        return false;
    const char* close = nullptr;
    if (std::memcmp(tag + 2, m_name.data(), size_t(nameSize)) == 0 && tag[2 + nameSize] == '>') {
        close = tag + 2 + nameSize; // "</v>": the usual end tag, without a prefix
    } else {
        // The end tag's name may carry a prefix the start tag's local name does not show.
        close = static_cast<const char*>(std::memchr(tag + 2, '>', size_t(m_end - m_pos - i - 2)));
        if (!close || localName(QByteArrayView(tag + 2, close - tag - 2)) != m_name)
            return false;
    }
    // In both paths the last nameSize bytes before '>' are the local name just matched.
    const QByteArrayView endName(close - nameSize, nameSize);
    if (plain)
        m_text = QByteArrayView(b, i);
    else if (!resolveReferences(b, b + i)) {
        fail(QStringLiteral("XML 字符引用错误"));
        return false;
    }
    m_name = endName;
    // Consumes the text and the whole end tag.
    m_pos = (close + 1) - m_buf.constData();
    m_token = EndElement;
    return true;
}

XmlScanner::Token XmlScanner::scanMarkup()
{
    // Tops up to 9 bytes, the length of "<![CDATA[", so the prefix tests below see whole prefixes
    // unless input ends. Comments and processing instructions return EndDocument without setting
    // m_token, and next() takes that as a sign to skip them.
    while (m_end - m_pos < 9 && !m_eof && fill()) {
    }
    const char* p = m_buf.constData() + m_pos;
    const qsizetype avail = m_end - m_pos;
    auto startsWith = [&](const char* s, qsizetype n) { return avail >= n && std::memcmp(p, s, size_t(n)) == 0; };
    // The name of an end tag is its local name with trailing whitespace trimmed. Its match with
    // the open element is not checked here. close is an offset from m_pos, so it survives fills.
    if (avail >= 2 && p[1] == '/') {
        qsizetype close = 2;
        for (;;) {
            const char* b = m_buf.constData() + m_pos;
            const qsizetype n = m_end - m_pos;
            const void* gt = close < n ? std::memchr(b + close, '>', size_t(n - close)) : nullptr;
            if (gt) {
                close = static_cast<const char*>(gt) - b;
                break;
            }
            close = n;
            if (!fill())
                return fail(m_error.isEmpty() ? QStringLiteral("XML 意外结束") : m_error);
        }
        const char* b = m_buf.constData() + m_pos;
        qsizetype nameEnd = close;
        while (nameEnd > 2 && isSpace(b[nameEnd - 1]))
            --nameEnd;
        m_name = localName(QByteArrayView(b + 2, nameEnd - 2));
        m_pos += close + 1;
        return m_token = EndElement;
    }
    if (startsWith("<?", 2)) {
        const qsizetype close = find("?>", 2);
        if (close < 0)
            return fail(m_error.isEmpty() ? QStringLiteral("XML 意外结束") : m_error);
        m_pos += close + 2;
        return EndDocument; // skipped by next()
    }
    if (startsWith("<!--", 4)) {
        const qsizetype close = find("-->", 4);
        if (close < 0)
            return fail(m_error.isEmpty() ? QStringLiteral("XML 意外结束") : m_error);
        m_pos += close + 3;
        return EndDocument;
    }
    if (startsWith("<![CDATA[", 9)) {
        const qsizetype close = find("]]>", 9);
        if (close < 0)
            return fail(m_error.isEmpty() ? QStringLiteral("XML 意外结束") : m_error);
        // CDATA text is returned raw: no references are resolved and no '\r' is normalized.
        m_text = QByteArrayView(m_buf.constData() + m_pos + 9, close - 9);
        m_pos += close + 3;
        return m_token = Characters;
    }
    // Any other "<!" form, such as a document type declaration, is refused, so no entity
    // declarations are ever read.
    if (startsWith("<!", 2))
        return fail(QStringLiteral("不接受带文档类型声明的 XML"));

    // A start tag, parsed in one pass; when the buffer ends inside it, more is read and it is parsed again.
    for (;;) {
        const qsizetype length = parseStartTag(m_buf.constData() + m_pos + 1, m_buf.constData() + m_end);
        if (length > 0) {
            m_pos += length + 1;
            return m_token = StartElement;
        }
        if (length < 0)
            return fail(QStringLiteral("XML 标记错误"));
        if (!fill())
            return fail(m_error.isEmpty() ? QStringLiteral("XML 意外结束") : m_error);
    }
}

// Returns the tag's length counted after '<', 0 when more input is needed, or -1 when the tag is
// malformed. For c r="A1"/> it returns 10, sets m_pendingEnd and stores r = A1, and the caller
// advances by 11. Values are raw views with no references resolved, and attributes past
// MaxAttributes are dropped.
qsizetype XmlScanner::parseStartTag(const char* begin, const char* limit)
{
    m_attributeCount = 0;
    const char* p = begin;
    while (p < limit && !isSpace(*p) && *p != '>' && *p != '/')
        ++p;
    if (p == limit)
        return 0;
    // An empty element name, as in "<>" or "< a>", is malformed.
    if (p == begin)
        return -1;
    m_name = localName(QByteArrayView(begin, p - begin));
    for (;;) {
        while (p < limit && isSpace(*p))
            ++p;
        if (p == limit)
            return 0;
        if (*p == '>') {
            m_pendingEnd = false;
            return p + 1 - begin;
        }
        if (*p == '/') {
            if (p + 1 == limit)
                return 0;
            if (p[1] != '>')
                return -1;
            m_pendingEnd = true;
            return p + 2 - begin;
        }
        const char* nameBegin = p;
        while (p < limit && *p != '=' && !isSpace(*p) && *p != '>' && *p != '/')
            ++p;
        const QByteArrayView attrName(nameBegin, p - nameBegin);
        while (p < limit && isSpace(*p))
            ++p;
        if (p == limit)
            return 0;
        // An attribute with no '=' is malformed.
        if (*p != '=' || attrName.isEmpty())
            return -1;
        ++p;
        while (p < limit && isSpace(*p))
            ++p;
        if (p == limit)
            return 0;
        if (*p != '"' && *p != '\'')
            return -1;
        const char quote = *p++;
        const char* valueBegin = p;
        while (p < limit && *p != quote)
            ++p;
        if (p == limit)
            return 0;
        // Namespace declarations are no attributes of the element ("xmlns:r" must not pass for "r").
        const bool declaration = attrName.size() >= 5 && std::memcmp(attrName.data(), "xmlns", 5) == 0;
        if (!declaration && m_attributeCount < MaxAttributes)
            m_attributes[m_attributeCount++] = {localName(attrName), QByteArrayView(valueBegin, p - valueBegin)};
        ++p;
    }
}

// Copies [begin, end) into m_decoded. "\r\n" and a lone "\r" become "\n", and the five predefined
// entities and numeric references are replaced. Any other name, a missing ';' or a reference over
// 11 characters fails. "&#x41;" gives "#x41", whose hex part "41" is 65, the letter A.
bool XmlScanner::resolveReferences(const char* begin, const char* end)
{
    m_decoded.resize(0);
    for (const char* p = begin; p < end; ++p) {
        if (*p == '\r') {
            m_decoded += '\n';
            if (p + 1 < end && p[1] == '\n')
                ++p;
            continue;
        }
        if (*p != '&') {
            m_decoded += *p;
            continue;
        }
        const char* semi = static_cast<const char*>(std::memchr(p, ';', size_t(end - p)));
        if (!semi || semi - p > 12)
            return false;
        const QByteArrayView ref(p + 1, semi - p - 1);
        if (ref == "lt")
            m_decoded += '<';
        else if (ref == "gt")
            m_decoded += '>';
        else if (ref == "amp")
            m_decoded += '&';
        else if (ref == "quot")
            m_decoded += '"';
        else if (ref == "apos")
            m_decoded += '\'';
        else if (ref.startsWith('#')) {
            bool ok = false;
            const uint cp = ref.startsWith("#x") ? ref.sliced(2).toUInt(&ok, 16) : ref.sliced(1).toUInt(&ok, 10);
            // Zero, surrogates and values above 0x10FFFF have no UTF-8 form, so they are refused.
            if (!ok || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                return false;
            appendUtf8(m_decoded, cp);
        } else {
            return false;
        }
        p = semi;
    }
    // m_text views m_decoded, so it holds only until the next decoding.
    m_text = m_decoded;
    return true;
}

// Linear search by local name over the current start tag's attributes, where the first match wins.
// An absent attribute and an empty value both give an empty view, and hasAttribute() tells them
// apart.
QByteArrayView XmlScanner::attribute(QByteArrayView localName) const
{
    for (int i = 0; i < m_attributeCount; ++i) {
        if (m_attributes[i].name == localName)
            return m_attributes[i].value;
    }
    return {};
}

bool XmlScanner::hasAttribute(QByteArrayView localName) const
{
    for (int i = 0; i < m_attributeCount; ++i) {
        if (m_attributes[i].name == localName)
            return true;
    }
    return false;
}
