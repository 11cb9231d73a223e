/*
 * Paints a shadowed panel and an embossed label by hand. TQnPanel fills its background, then a
 * shadow rectangle offset by the shadow width, then the face on top with a two-tone border line;
 * its caption is drawn twice for a raised or lowered look. updateMargins keeps child widgets
 * inside the face. TCustomExtLabel draws light and dark copies of its text, offset by one pixel or
 * by the shadow indent, behind the normal text, and sizes itself to fit them.
 */
#include "gui/widgets/QnPanel.h"

#include "gui/widgets/QnColor.h"

#include <QApplication>
#include <QPainter>

TQnPanel::TQnPanel(QWidget* parent)
    : QWidget(parent), m_color(palette().color(QPalette::Window)), m_high(winColor(0xE0E8E8)),
      m_low(winColor(0x688DA2)), m_face(palette().color(QPalette::Button)), m_shadow(winColor(0x808080))
{
    // The starting size matches sizeHint.
    resize(185, 41);
    updateMargins();
}

void TQnPanel::setCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

void TQnPanel::setColor(const QColor& color)
{
    m_color = color;
    update();
}

// With the default width 2 on a 185×41 panel, the shadow covers (2,2) to (184,40) and the face
// (0,0) to (182,38). The two right and bottom pixel strips are left for the shadow.
QRect TQnPanel::faceRect() const
{
    const int half = m_shadowWidth / 2;
    QRect shadow = rect().adjusted(half, half, -half, -half).translated(half, half);
    return shadow.translated(-m_shadowWidth, -m_shadowWidth).intersected(rect());
}

void TQnPanel::updateMargins()
{
    // Children sit inside the face: the border line takes one pixel, the shadow its width.
    const int line = m_borderLine == blNone ? 0 : 1;
    setContentsMargins(line, line, m_shadowWidth + line, m_shadowWidth + line);
}

void TQnPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The background is filled first, so the top-right and bottom-left corner strips, which
    // neither the shadow nor the face covers, show the panel colour.
    p.fillRect(rect(), m_color);
    const int half = m_shadowWidth / 2;
    const QRect shadow = rect().adjusted(half, half, -half, -half).translated(half, half);
    p.fillRect(shadow, m_shadow);
    const QRect face = faceRect();
    p.fillRect(face, m_face);
    if (m_borderLine != blNone) {
        // Raised gives a light top and left with a dark bottom and right; lowered swaps the two
        // colours.
        const QColor topLeft = m_borderLine == blRaised ? m_high : m_low;
        const QColor bottomRight = m_borderLine == blRaised ? m_low : m_high;
        p.setPen(topLeft);
        p.drawLine(face.topLeft(), face.topRight());
        p.drawLine(face.topLeft(), face.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(face.bottomLeft(), face.bottomRight());
        p.drawLine(face.topRight(), face.bottomRight());
    }
    if (m_caption.isEmpty())
        return;
    p.setFont(font());
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    // The light copy sits up-left for the raised style and down-right for the lowered one; the
    // normal text is then drawn over it.
    if (m_textStyle != txNone) {
        p.setPen(m_high);
        p.drawText(face.translated(m_textStyle == txRaised ? QPoint(-1, -1) : QPoint(1, 1)), flags, m_caption);
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(face, flags, m_caption);
}

TCustomExtLabel::TCustomExtLabel(QWidget* parent) : TCustomExtLabel(QString(), parent) {}

TCustomExtLabel::TCustomExtLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent), m_light(Qt::white), m_dark(Qt::gray)
{
}

void TCustomExtLabel::setDrawType(DrawTypeKind type)
{
    m_drawType = type;
    updateGeometry();
    update();
}

QSize TCustomExtLabel::sizeHint() const
{
    // Empty text is measured as one space, so the label keeps the height of a line.
    const QString t = text().isEmpty() ? QStringLiteral(" ") : text();
    QSize s = fontMetrics().size(Qt::TextSingleLine, t);
    // The shadow style needs its indent in both directions; the raised and inset styles use at
    // most one pixel each way, and 2 is reserved for them.
    const int extra = m_drawType == dtShadow ? std::abs(m_shadowIndent) : (m_drawType == dtNone ? 0 : 2);
    return s + QSize(extra + contentsMargins().left() + contentsMargins().right(),
                     extra + contentsMargins().top() + contentsMargins().bottom());
}

void TCustomExtLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // m_transparent starts true, so by default the parent's background shows through.
    if (!m_transparent)
        p.fillRect(rect(), palette().color(QPalette::Window));
    p.setFont(font());
    const QString t = text().isEmpty() ? QStringLiteral(" ") : text();
    const QRect r = contentsRect();
    const int flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine);
    // A disabled label draws only its text, in the disabled colour, with no embossed copies.
    if (!isEnabled()) {
        p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        p.drawText(r, flags, t);
        return;
    }
    auto copy = [&](const QColor& c, int dx, int dy) {
        p.setPen(c);
        p.drawText(r.translated(dx, dy), flags, t);
    };
    switch (m_drawType) {
    case dtNone:
        break;
    case dtShadow:
        copy(m_dark, m_shadowIndent, m_shadowIndent);
        break;
    case dtLightRaised:
        copy(m_light, -1, -1);
        break;
    case dtHeavyRaised:
        copy(m_light, -1, -1);
        copy(m_dark, 1, 1);
        break;
    case dtLightInsert:
        copy(m_light, 1, 1);
        break;
    case dtHeavyInsert:
        copy(m_light, 1, 1);
        copy(m_dark, -1, -1);
        break;
    }
    // The real text always goes last, over any copies.
    copy(palette().color(QPalette::WindowText), 0, 0);
}
