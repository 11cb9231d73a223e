#include "core/report/ReportFont.h"

#include "core/common/Gbk.h"

#include <QStringList>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace ReportFonts {

namespace {

// Song-style faces look for a serif CJK font, Hei-style faces for a sans one; WenQuanYi is the font every
// test machine has.
const QStringList& songFonts()
{
    // Qt tries the substitutes in list order. The Song list ends with sans faces as a last resort.
    static const QStringList list = {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
                                     QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Micro Hei"),
                                     QStringLiteral("Noto Sans CJK SC")};
    return list;
}

const QStringList& heiFonts()
{
    static const QStringList list = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                                     QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei")};
    return list;
}

const char* const SongFaces[] = {"宋体",
                                 "新宋体",
                                 "SimSun",
                                 "NSimSun",
                                 "仿宋",
                                 "仿宋_GB2312",
                                 "FangSong",
                                 "楷体",
                                 "楷体_GB2312",
                                 "KaiTi",
                                 "宋体-方正超大字符集",
                                 "隶书",
                                 "LiSu"};
const char* const HeiFaces[] = {"黑体", "SimHei", "微软雅黑", "Microsoft YaHei", "幼圆", "YouYuan"};

} // namespace

void installSubstitutions()
{
    // std::call_once registers the substitutions a single time, across threads too, although
    // toQFont calls this for every font.
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* f : SongFaces)
            QFont::insertSubstitutions(QString::fromUtf8(f), songFonts());
        for (const char* f : HeiFaces)
            QFont::insertSubstitutions(QString::fromUtf8(f), heiFonts());
    });
}

QStringList fallbacks(const QString& face)
{
    for (const char* f : SongFaces)
        if (face.compare(QString::fromUtf8(f), Qt::CaseInsensitive) == 0)
            return songFonts();
    for (const char* f : HeiFaces)
        if (face.compare(QString::fromUtf8(f), Qt::CaseInsensitive) == 0)
            return heiFonts();
    return {};
}

int pointsToPixels(double points)
{
    // 12 points give 12 × 96 / 72 = 16 pixels, and pixelsToPoints(16) gives 12.0 back.
    return int(std::lround(points * ScreenDpi / 72.0));
}

double pixelsToPoints(int pixels)
{
    return pixels * 72.0 / ScreenDpi;
}

} // namespace ReportFonts

LogFont::LogFont() : height(-int(std::lround(ReportFonts::ScreenDpi * 120.0 / 720.0)))
{
    setFace(QStringLiteral("宋体"));
}

QString LogFont::face() const
{
    // The name ends at the first NUL. 32 bytes without one are decoded whole.
    const int end = int(faceName.indexOf('\0'));
    return Gbk::decode(end < 0 ? faceName : faceName.left(end));
}

void LogFont::setFace(const QString& face)
{
    // The name goes through Gbk::truncated with FaceSize − 1 before encoding. resize then pads
    // with NULs or cuts, so the field is exactly FaceSize bytes.
    QByteArray bytes = Gbk::encode(Gbk::truncated(face, FaceSize - 1));
    bytes.resize(FaceSize, '\0');
    faceName = bytes;
}

int LogFont::pixelSize() const
{
    // −16 and 16 both give 16, −5000 gives 2000, and 0 gives 16. The minimum qint32 is checked
    // first because negating it overflows.
    if (height < 0)
        return height == std::numeric_limits<qint32>::min() ? 16 : qBound(1, -height, 2000);
    if (height > 0)
        return qBound(1, height, 2000);
    return 16;
}

double LogFont::pointSize() const
{
    return ReportFonts::pixelsToPoints(pixelSize());
}

QFont LogFont::toQFont() const
{
    ReportFonts::installSubstitutions();
    // An empty or blank face falls back to the default Song face name.
    QString family = face().trimmed();
    if (family.isEmpty())
        family = QStringLiteral("宋体");
    QFont f(family);
    // The face's own stand-ins come right after it, whatever the program maps the name to for its windows.
    if (const QStringList more = ReportFonts::fallbacks(family); !more.isEmpty())
        f.setFamilies(QStringList{family} + more);
    f.setPixelSize(pixelSize());
    // A weight of 0 or below becomes 400, and other values are clamped to 1..1000, so 700 stays
    // 700.
    f.setWeight(QFont::Weight(qBound(1, weight <= 0 ? 400 : int(weight), 1000)));
    f.setItalic(italic != 0);
    f.setUnderline(underline != 0);
    f.setStrikeOut(strikeOut != 0);
    // Without hinting the glyph advances scale with the page, so what fits on the design page fits on paper.
    f.setHintingPreference(QFont::PreferNoHinting);
    // Glyphs straight from the font's character map: a PDF can then name every glyph by the character
    // printed (shaping picks glyph variants that no character maps to, and they read back as nothing).
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

void LogFont::assign(const QFont& font)
{
    setFace(font.family());
    // A font sized in points is converted: 10.5 points give lround(14.0) = 14 pixels, stored as
    // height −14. The stored height is always negative with magnitude at least 1, and width is
    // reset to 0.
    const int px = font.pixelSize() > 0 ? font.pixelSize() : ReportFonts::pointsToPixels(font.pointSizeF());
    height = -qMax(1, px);
    width = 0;
    weight = font.weight();
    italic = font.italic() ? 1 : 0;
    underline = font.underline() ? 1 : 0;
    strikeOut = font.strikeOut() ? 1 : 0;
}

QByteArray LogFont::toBytes() const
{
    QByteArray out(RecordSize, '\0');
    char* p = out.data();
    qToLittleEndian<qint32>(height, p);
    qToLittleEndian<qint32>(width, p + 4);
    qToLittleEndian<qint32>(escapement, p + 8);
    qToLittleEndian<qint32>(orientation, p + 12);
    qToLittleEndian<qint32>(weight, p + 16);
    const quint8 bytes[8] = {italic,       underline,     strikeOut, charSet,
                             outPrecision, clipPrecision, quality,   pitchAndFamily};
    std::memcpy(p + 20, bytes, 8);
    // Face bytes beyond FaceSize are not written; a shorter faceName leaves the rest as zeros.
    std::memcpy(p + 28, faceName.constData(), size_t(qMin<qsizetype>(FaceSize, faceName.size())));
    return out;
}

LogFont LogFont::fromBytes(const char* p)
{
    LogFont f;
    f.height = qFromLittleEndian<qint32>(p);
    f.width = qFromLittleEndian<qint32>(p + 4);
    f.escapement = qFromLittleEndian<qint32>(p + 8);
    f.orientation = qFromLittleEndian<qint32>(p + 12);
    f.weight = qFromLittleEndian<qint32>(p + 16);
    f.italic = quint8(p[20]);
    f.underline = quint8(p[21]);
    f.strikeOut = quint8(p[22]);
    f.charSet = quint8(p[23]);
    f.outPrecision = quint8(p[24]);
    f.clipPrecision = quint8(p[25]);
    f.quality = quint8(p[26]);
    f.pitchAndFamily = quint8(p[27]);
    // The face bytes are copied raw, including anything after the first NUL.
    f.faceName = QByteArray(p + 28, FaceSize);
    return f;
}

bool LogFont::operator==(const LogFont& o) const
{
    // faceName compares as raw bytes, so two names that decode the same but differ after the NUL
    // are unequal.
    return height == o.height && width == o.width && escapement == o.escapement && orientation == o.orientation &&
           weight == o.weight && italic == o.italic && underline == o.underline && strikeOut == o.strikeOut &&
           charSet == o.charSet && outPrecision == o.outPrecision && clipPrecision == o.clipPrecision &&
           quality == o.quality && pitchAndFamily == o.pitchAndFamily && faceName == o.faceName;
}
