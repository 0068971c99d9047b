/*
 * Paints a checkable button as a sliding switch with its text beside it. QAbstractButton keeps the
 * checked state and handles clicks and keys; the code here supplies the size, the clickable area
 * and the drawing. sizeHint() and paintEvent() share the track constants, so a change to one
 * layout must be matched in the other.
 */
#include "pages/cashier/toggle_switch.h"

#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int trackWidth = 40;
constexpr int trackHeight = 22;
constexpr int labelGap = 10;
} // namespace

ToggleSwitch::ToggleSwitch(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(Theme::body(14, 700));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    // A label 100 pixels wide gives 40 + 10 + 100 + 4 = 154, of which paintEvent() leaves 104 for
    // the text.
    const QFontMetrics metrics(font());
    return {trackWidth + labelGap + metrics.horizontalAdvance(text()) + 4,
            qMax(trackHeight + 4, metrics.height() + 4)};
}

bool ToggleSwitch::hitButton(const QPoint &pos) const
{
    // The label and the gap toggle the switch too, not just the track.
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const bool enabled = isEnabled();
    const QColor ink = enabled ? Theme::Ink : QColor(0x9A, 0x9A, 0x9A);

    const QRectF track(1, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    if (hasFocus()) {
        // The 3 pixel pen is centred 1.5 outside the track, so the ring begins where the track's
        // own border ends.
        painter.setPen(QPen(Theme::Accent, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), trackHeight / 2.0 + 1.5,
                                trackHeight / 2.0 + 1.5);
    }
    painter.setPen(QPen(ink, 2));
    painter.setBrush(on ? (enabled ? QColor(0x2E, 0x9E, 0x5B) : Theme::Disabled) : Theme::White);
    painter.drawRoundedRect(track.adjusted(1, 1, -1, -1), trackHeight / 2.0 - 1, trackHeight / 2.0 - 1);

    // The knob is 22 - 8 = 14 wide. With the track running from 1 to 41, its left edge is at 41 -
    // 4 - 14 = 23 when on and at 1 + 4 = 5 when off.
    const qreal knob = trackHeight - 8;
    const qreal x = on ? track.right() - 4 - knob : track.left() + 4;
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(on ? Theme::White : ink);
    painter.drawEllipse(QRectF(x, track.top() + 4, knob, knob));

    painter.setPen(enabled ? Theme::Ink : QColor(0x9A, 0x9A, 0x9A));
    painter.setFont(font());
    painter.drawText(QRect(trackWidth + labelGap, 0, width() - trackWidth - labelGap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}
