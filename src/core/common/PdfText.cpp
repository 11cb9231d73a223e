/*
 * Rewrites the ToUnicode maps of a PDF so text copied out of it gives ideographs instead of CJK
 * radicals, and a space for tab, LF and CR codes. mendTextLayer finds each object named by
 * /ToUnicode and hands an uncompressed stream body to mendCMap, whose destination codes go through
 * preferredCodePoint. The radical map is built on first use from Unicode decompositions and, in a
 * GUI application, from fonts that draw a radical and an ideograph with one glyph.
 */
#include "core/common/PdfText.h"

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>
#include <QRegularExpression>

namespace PdfText {

namespace {

bool isRadical(char16_t cp)
{
    return cp >= 0x2E80 && cp <= 0x2FDF;
}

// Radical to ideograph, as the CJK fonts we print with unify them: the glyph both share. The Kangxi
// radicals' compatibility decompositions cover the fonts we cannot load.
QHash<char16_t, char16_t> buildEquivalents()
{
    QHash<char16_t, char16_t> map;
    for (char16_t r = 0x2F00; r <= 0x2FD5; ++r) {
        const QString d = QChar(r).decomposition();
        // Only radicals that decompose to a single character are mapped here.
        if (d.size() == 1)
            map.insert(r, d.at(0).unicode());
    }
    // QRawFont needs a GUI application, so without one only the decomposition map is used.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return map;
    QString radicals;
    for (char16_t r = 0x2E80; r <= 0x2FDF; ++r)
        radicals += QChar(r);
    QString ideographs;
    for (char16_t u = 0x4E00; u <= 0x9FFF; ++u)
        ideographs += QChar(u);
    // Fonts are tried in order, and a radical already mapped is never overwritten, so
    // decompositions win first, then earlier fonts.
    for (const char* family : {"宋体", "Noto Serif CJK SC", "Noto Sans CJK SC", "WenQuanYi Micro Hei"}) {
        const QRawFont raw = QRawFont::fromFont(QFont(QString::fromUtf8(family)));
        if (!raw.isValid())
            continue;
        const QList<quint32> radicalGlyphs = raw.glyphIndexesForString(radicals);
        const QList<quint32> ideographGlyphs = raw.glyphIndexesForString(ideographs);
        // The glyph lists must match the strings one to one, or index i would not name the same
        // character in both.
        if (radicalGlyphs.size() != radicals.size() || ideographGlyphs.size() != ideographs.size())
            continue;
        QHash<quint32, char16_t> byGlyph;
        // Walking from the end makes the lowest ideograph the last insert for a shared glyph, so
        // it wins; glyph 0 means the font lacks the character.
        for (qsizetype i = ideographGlyphs.size() - 1; i >= 0; --i)
            if (ideographGlyphs.at(i) != 0)
                byGlyph.insert(ideographGlyphs.at(i), ideographs.at(i).unicode());
        for (qsizetype i = 0; i < radicals.size(); ++i) {
            const char16_t r = radicals.at(i).unicode();
            const auto found = byGlyph.constFind(radicalGlyphs.at(i));
            // A radical with glyph 0 is not drawn by this font and is left unmapped.
            if (radicalGlyphs.at(i) != 0 && found != byGlyph.cend() && !map.contains(r))
                map.insert(r, *found);
        }
    }
    return map;
}

const QHash<char16_t, char16_t>& equivalents()
{
    static const QHash<char16_t, char16_t> map = buildEquivalents();
    return map;
}

// Rewrites the destination codes of one CMap body in place: bfrange lines "<a> <b> <dst>" or
// "<a> <b> [<dst> ...]" and bfchar lines "<src> <dst>". Only four-digit codes are touched, so the length
// stays the same.
void mendCMap(char* data, qsizetype size)
{
    // A bfrange line has two source codes before its destinations, a bfchar line one; every code
    // after those counts as a destination.
    static const QByteArray sections[][2] = {{"beginbfrange", "endbfrange"}, {"beginbfchar", "endbfchar"}};
    // fromRawData shares data without copying, so body sees each edit, and its offsets stay valid
    // because no edit changes the length.
    const QByteArray body = QByteArray::fromRawData(data, size);
    for (const auto& section : sections) {
        const int sourceCodes = section[0] == "beginbfrange" ? 2 : 1;
        qsizetype from = 0;
        while ((from = body.indexOf(section[0], from)) >= 0) {
            from += section[0].size();
            const qsizetype end = body.indexOf(section[1], from);
            if (end < 0)
                break;
            qsizetype lineStart = from;
            while (lineStart < end) {
                qsizetype lineEnd = body.indexOf('\n', lineStart);
                // The last line of a section ends at the end marker.
                if (lineEnd < 0 || lineEnd > end)
                    lineEnd = end;
                int code = 0;
                for (qsizetype i = lineStart; i < lineEnd; ++i) {
                    if (data[i] != '<')
                        continue;
                    const qsizetype close = body.indexOf('>', i);
                    if (close < 0 || close > lineEnd)
                        break;
                    // close - i == 5 means '<', four hex digits and '>'; longer destinations are
                    // left alone. Example: "<0009>" becomes "<0020>".
                    if (++code > sourceCodes && close - i == 5) {
                        bool ok = false;
                        const uint cp = QByteArray(data + i + 1, 4).toUInt(&ok, 16);
                        const char16_t better = ok ? preferredCodePoint(char16_t(cp)) : char16_t(0);
                        if (ok && better != cp) {
                            // Upper-case and zero-padded to four digits, so it fills exactly the
                            // four bytes it replaces.
                            const QByteArray hex =
                                QByteArray::number(uint(better), 16).toUpper().rightJustified(4, '0');
                            memcpy(data + i + 1, hex.constData(), 4);
                        }
                    }
                    // Jumps to the '>' so the code just read is not scanned again.
                    i = close;
                }
                lineStart = lineEnd + 1;
            }
            from = end;
        }
    }
}

} // namespace

char16_t preferredCodePoint(char16_t cp)
{
    // Control codes are named only when they share the space's glyph.
    if (cp == 0x09 || cp == 0x0A || cp == 0x0D)
        return 0x20;
    // A radical with no equivalent comes back unchanged.
    if (isRadical(cp))
        return equivalents().value(cp, cp);
    return cp;
}

QByteArray mendTextLayer(const QByteArray& pdf)
{
    QByteArray out = pdf;
    static const QRegularExpression toUnicode(QStringLiteral("/ToUnicode\\s+(\\d+)\\s+0\\s+R"));
    // Latin-1 turns each byte into one character, so binary streams do not stop the search.
    QRegularExpressionMatchIterator it = toUnicode.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const QByteArray object = it.next().captured(1).toLatin1() + " 0 obj";
        // The leading newline keeps "12 0 obj" from matching inside "112 0 obj".
        qsizetype at = out.indexOf("\n" + object);
        if (at < 0)
            continue;
        const qsizetype stream = out.indexOf("stream", at + object.size() + 1);
        const qsizetype endStream = stream < 0 ? -1 : out.indexOf("endstream", stream + 6);
        const qsizetype endObject = out.indexOf("endobj", at);
        // A compressed map is not Qt's; it is left as it is.
        const qsizetype filter = out.indexOf("/Filter", at);
        // Skipped when there is no endstream, when endobj comes first (that stream belongs to a
        // later object), or when a /Filter comes before the stream.
        if (endStream < 0 || endObject < endStream || (filter >= 0 && filter < stream))
            continue;
        // The 6 skips the word "stream"; mendCMap gets the bytes up to endstream.
        mendCMap(out.data() + stream + 6, endStream - stream - 6);
    }
    return out;
}

} // namespace PdfText
