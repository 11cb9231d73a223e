/*
 * Measures, converts and orders text by its GBK bytes. Lengths count 1 for ASCII and 2 for
 * anything else, both from QString and from raw UTF-8. Ordering maps each code point through a
 * table built once from the GBK codec, so compare and sortKey agree on the same keys; characters
 * GBK lacks sort after every GBK character, by code point.
 */
#include "core/common/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <QList>

#include <array>
#include <memory>
#include <mutex>

namespace Gbk {

int byteLength(const QString& text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            n += 1;
        } else {
            n += 2;
            // A surrogate pair is one character and counts 2 in all, so "a中" plus one emoji counts
            // 1 + 2 + 2 = 5.
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
        }
    }
    return n;
}

int byteLengthUtf8(const char* utf8, int size)
{
    int n = 0;
    for (int i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80)
            n += 1;
        else if ((b & 0xC0) != 0x80) // lead byte of a multi-byte character
            n += 2;
    }
    return n;
}

QByteArray encode(const QString& text)
{
    QStringEncoder enc("GBK");
    if (!enc.isValid()) {
        enc = QStringEncoder("GB18030");
    }
    return enc.encode(text);
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder dec("GBK");
    if (!dec.isValid()) {
        dec = QStringDecoder("GB18030");
    }
    return dec.decode(bytes);
}

QByteArray encodeName(const QString& text)
{
    QStringEncoder enc("GBK");
    if (enc.isValid()) {
        const QByteArray bytes = enc.encode(text);
        // A single character GBK cannot hold sends the whole name to GB18030, so one name is never
        // split between the two encodings.
        if (!enc.hasError())
            return bytes;
    }
    QStringEncoder wide("GB18030");
    return wide.encode(text);
}

QString decodeName(const QByteArray& bytes)
{
    QStringDecoder dec("GBK");
    if (dec.isValid()) {
        const QString text = dec.decode(bytes);
        // Bytes that do not decode as GBK are read again as GB18030, which decodes the names
        // encodeName wrote for text outside GBK.
        if (!dec.hasError())
            return text;
    }
    QStringDecoder wide("GB18030");
    return wide.decode(bytes);
}

QString truncated(const QString& text, int maxBytes)
{
    int n = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        // w is the width of the whole character: a surrogate pair has a high first unit, so it
        // counts 2. Example: truncated("ab中", 3) takes a (1) and b (2), then 中 would make 4 > 3,
        // giving "ab".
        const int w = c.unicode() < 0x80 ? 1 : 2;
        if (n + w > maxBytes)
            break;
        n += w;
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

namespace {

// GBK code of every BMP character, built once; characters outside GBK sort after all of it by code point.
const std::array<quint32, 65536>& gbkTable()
{
    // call_once builds the table once even when threads ask at the same time; it is kept for the
    // life of the process.
    static std::unique_ptr<std::array<quint32, 65536>> table;
    static std::once_flag once;
    std::call_once(once, [] {
        table = std::make_unique<std::array<quint32, 65536>>();
        // Default keys: ASCII as itself, every other code point at 0x10000 plus itself, above any
        // two-byte GBK code. Without a GBK codec the table keeps this code-point order.
        for (quint32 u = 0; u < 65536; ++u)
            (*table)[u] = u < 0x80 ? u : 0x10000u + u;
        // Mapped characters take exactly two bytes with a lead byte of 0x81 or more; an unmapped one comes
        // out as a one-byte substitute.
        QStringEncoder enc("GBK");
        if (!enc.isValid())
            return;
        for (quint32 u = 0x80; u < 65536; ++u) {
            // Lone surrogates cannot be encoded on their own, so they keep the default key.
            if (u >= 0xD800 && u < 0xE000)
                continue;
            const QChar ch(static_cast<char16_t>(u));
            const QByteArray b = enc.encode(QStringView(&ch, 1));
            // Only a two-byte result with a lead of 0x81 or more is taken as a GBK code; anything
            // else stays unmapped.
            if (b.size() == 2 && static_cast<quint8>(b[0]) >= 0x81)
                (*table)[u] = (quint32(static_cast<quint8>(b[0])) << 8) | static_cast<quint8>(b[1]);
        }
    });
    return *table;
}

quint32 keyOf(char32_t cp)
{
    if (cp < 65536)
        return gbkTable()[cp];
    // Code points above the BMP get keys above every BMP key, mapped or not.
    return 0x10000u + cp;
}

// Decodes one UTF-8 character; malformed bytes come out as themselves.
char32_t nextUtf8(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char b = *p++;
    if (b < 0x80)
        return b;
    // The lead byte gives the number of continuation bytes; a stray continuation byte (0x80 to
    // 0xBF) has none and comes back as its own value.
    int extra = (b >= 0xF0) ? 3 : (b >= 0xE0) ? 2 : (b >= 0xC0) ? 1 : 0;
    // Keeps the lead's payload bits: for 0xE4 with two extra bytes the mask is 0x0F, giving 4;
    // then B8 gives 0x138 and AD gives 0x4E2D, "中".
    char32_t cp = b & (0x3F >> extra);
    // Stops early at the end or at a byte that is not a continuation, leaving that byte for the
    // next call.
    while (extra-- > 0 && p < end && (*p & 0xC0) == 0x80)
        cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

} // namespace

int compareUtf8(const char* a, int aSize, const char* b, int bSize)
{
    auto pa = reinterpret_cast<const unsigned char*>(a);
    auto pb = reinterpret_cast<const unsigned char*>(b);
    const auto ea = pa + aSize;
    const auto eb = pb + bSize;
    while (pa < ea && pb < eb) {
        const quint32 ka = keyOf(nextUtf8(pa, ea));
        const quint32 kb = keyOf(nextUtf8(pb, eb));
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    // With one text a prefix of the other, the longer sorts after.
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    return 0;
}

QByteArray sortKeyUtf8(const char* utf8, int size)
{
    QByteArray out;
    out.reserve(size);
    auto p = reinterpret_cast<const unsigned char*>(utf8);
    const auto end = p + size;
    while (p < end) {
        const quint32 k = keyOf(nextUtf8(p, end));
        // Keys below 0x80 take one byte and keys below 0x10000 take their two GBK bytes; the rest
        // take 0xFF and three code-point bytes, so they follow every GBK code whose lead is below
        // 0xFF.
        if (k < 0x80) {
            out += static_cast<char>(k);
        } else if (k < 0x10000u) {
            out += static_cast<char>(k >> 8);
            out += static_cast<char>(k & 0xFF);
        } else {
            const quint32 cp = k - 0x10000u;
            out += static_cast<char>(0xFF);
            out += static_cast<char>((cp >> 16) & 0xFF);
            out += static_cast<char>((cp >> 8) & 0xFF);
            out += static_cast<char>(cp & 0xFF);
        }
    }
    return out;
}

QByteArray sortKey(const QString& text)
{
    // Going through UTF-8 lets QString and stored UTF-8 share one decoder, so both give the same
    // order.
    const QByteArray u = text.toUtf8();
    return sortKeyUtf8(u.constData(), int(u.size()));
}

int compare(const QString& a, const QString& b)
{
    const QByteArray ua = a.toUtf8();
    const QByteArray ub = b.toUtf8();
    return compareUtf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()));
}

} // namespace Gbk
