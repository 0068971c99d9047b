/*
 * Paints a rounded box with a border and a shifted copy as its shadow, and keeps the widget's
 * contents margins in step with them. Colours and radius only need a repaint, while border width
 * and shadow offset also change the margins. Painting runs from back to front: shadow, border
 * shape, fill.
 */
#include "ui/hard_shadow_frame.h"

#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

HardShadowFrame::HardShadowFrame(QWidget *parent)
    : QWidget(parent)
    , m_fill(Theme::Surface)
    , m_border(Theme::Ink)
    , m_shadow(Theme::Ink)
{
    // Lets the background show through outside the rounded corners and beside the shadow.
    setAttribute(Qt::WA_TranslucentBackground);
    updateMargins();
}

void HardShadowFrame::setFillColor(const QColor &color)
{
    m_fill = color;
    update();
}

void HardShadowFrame::setBorderColor(const QColor &color)
{
    m_border = color;
    update();
}

void HardShadowFrame::setBorderWidth(qreal width)
{
    m_borderWidth = qMax<qreal>(0, width);
    updateMargins();
    update();
}

void HardShadowFrame::setRadius(qreal radius)
{
    m_radius = qMax<qreal>(0, radius);
    update();
}

void HardShadowFrame::setShadowOffset(int offset)
{
    m_shadowOffset = qMax(0, offset);
    updateMargins();
    update();
}

void HardShadowFrame::setShadowColor(const QColor &color)
{
    m_shadow = color;
    update();
}

QRect HardShadowFrame::boxRect() const
{
    // The shadow takes its room from the widget's own size: 100 by 60 with an offset of 4 leaves a
    // box of 96 by 56.
    return rect().adjusted(0, 0, -m_shadowOffset, -m_shadowOffset);
}

qreal HardShadowFrame::deviceBorderWidth() const
{
    if (m_borderWidth <= 0)
        return 0;
    const qreal ratio = devicePixelRatioF();
    // At a pixel ratio of 1.25, a width of 1.5 is 1.875 device pixels, rounded to 2, which is 1.6
    // in widget units. The lower bound keeps thin borders at one device pixel.
    return qMax<qreal>(1, std::round(m_borderWidth * ratio)) / ratio;
}

void HardShadowFrame::updateMargins()
{
    const int border = int(std::ceil(m_borderWidth));
    // Contents margins are whole numbers, so the border is rounded up: 1.6 with an offset of 4
    // gives 2 at the left and top, 6 at the right and bottom.
    setContentsMargins(border, border, border + m_shadowOffset, border + m_shadowOffset);
}

void HardShadowFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const QRectF box = boxRect();
    auto rounded = [](const QRectF &r, qreal radius) {
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        return path;
    };

    if (m_shadowOffset > 0) {
        painter.setBrush(m_shadow);
        painter.drawPath(rounded(box.translated(m_shadowOffset, m_shadowOffset), m_radius));
    }
    // The border is the outer shape filled in the border colour with the inner shape on top:
    // no stroke straddles a pixel edge, so whole-pixel borders stay sharp.
    const qreal border = deviceBorderWidth();
    if (border > 0) {
        painter.setBrush(m_border);
        painter.drawPath(rounded(box, m_radius));
    }
    painter.setBrush(m_fill);
    // Reducing the radius by the border gives both curves the same centre, so the border is
    // equally thick round the corners; radius 4 and border 2 leave 2.
    painter.drawPath(rounded(box.adjusted(border, border, -border, -border), qMax<qreal>(0, m_radius - border)));
}
