/*
 * Draws a text label in a rounded box whose colour follows two flags. setStatus() stores the label
 * and colour that sizeHint() measures and paintEvent() draws, so a change goes through it to keep
 * size, picture and accessible name in step.
 */
#include "ui/status_pill.h"

#include "ui/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 3;
}

StatusPill::StatusPill(const QString &label, bool positive, bool warning, QWidget *parent)
    : QWidget(parent)
{
    setFont(Theme::body(10.5, 900));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStatus(label, positive, warning);
}

QColor StatusPill::colorFor(bool positive, bool warning)
{
    if (positive)
        return Theme::Green;
    if (warning)
        return Theme::Accent;
    return Theme::Neutral;
}

void StatusPill::setStatus(const QString &label, bool positive, bool warning)
{
    m_label = label;
    m_background = colorFor(positive, warning);
    setAccessibleName(label);
    // The size policy is fixed, so a layout gives a longer or shorter label its new width only
    // after being told that the hint changed.
    updateGeometry();
    update();
}

QSize StatusPill::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The last 2 is the one-pixel border on both sides: a 40-pixel text gives 40 + 16 + 2 = 58.
    return {metrics.horizontalAdvance(m_label) + 2 * horizontalPadding + 2,
            metrics.height() + 2 * verticalPadding + 2};
}

QSize StatusPill::minimumSizeHint() const
{
    return sizeHint();
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF box = QRectF(rect());
    QPainterPath outer;
    outer.addRoundedRect(box, 3, 3);
    painter.setBrush(Theme::Ink);
    painter.drawPath(outer);
    QPainterPath inner;
    inner.addRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
    painter.setBrush(m_background);
    painter.drawPath(inner);

    painter.setPen(Theme::Ink);
    painter.setFont(font());
    painter.drawText(box, Qt::AlignCenter, m_label);
}
