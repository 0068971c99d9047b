/*
 * Draws the turning arc for a standalone indicator and for a button that is waiting. In both, a 16
 * ms timer advances m_angle and requests a repaint, and the paint handler passes the angle to the
 * shared drawArc. The indicator's timer follows its visibility, while the button's timer follows
 * setBusy().
 */
#include "ui/busy_indicator.h"

#include "ui/theme.h"

#include <QPainter>
#include <QTimer>

namespace {

// Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. Negating
// the angle makes the arc turn clockwise: 90 gives a start of -1440, which is six o'clock.
void drawArc(QPainter &painter, const QRectF &rect, qreal stroke, const QColor &color, int angle)
{
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A quarter-circle-and-more arc that turns; the flat look wants no fading trail.
    painter.drawArc(rect, -angle * 16, 270 * 16);
}

} // namespace

BusyIndicator::BusyIndicator(int diameter, qreal strokeWidth, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_stroke(strokeWidth)
    , m_color(color)
    , m_timer(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Six degrees a tick makes a full turn in 60 ticks, roughly one second.
        m_angle = (m_angle + 6) % 360;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen straddles the arc's line, so half the stroke would fall outside the widget. The
    // default stroke of 5 gives an inset of 3.5.
    const qreal inset = m_stroke / 2 + 1;
    drawArc(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_stroke, m_color, m_angle);
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

BusyButton::BusyButton(const QString &text, char32_t icon, const QString &busyText, QWidget *parent)
    : QPushButton(text, parent)
    , m_idleText(text)
    , m_busyText(busyText)
    , m_icon(icon ? Icons::icon(icon, Theme::White) : QIcon())
    , m_timer(new QTimer(this))
{
    Theme::setButtonVariant(this, Theme::ButtonVariant::Filled);
    setIcon(m_icon);
    setMinimumHeight(44);
    setCursor(Qt::PointingHandCursor);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void BusyButton::setIdleText(const QString &text)
{
    m_idleText = text;
    if (!m_busy)
        setText(text);
}

void BusyButton::setBusy(bool busy)
{
    // Only real changes pass, so repeated calls do not rebuild the blank icon or restart the
    // timer.
    if (busy == m_busy)
        return;
    m_busy = busy;
    setEnabled(!busy);
    if (busy) {
        setText(m_busyText);
        // Keep the place of the icon empty: the progress circle is painted there.
        QPixmap blank(iconSize() * devicePixelRatioF());
        blank.fill(Qt::transparent);
        setIcon(QIcon(blank));
        m_timer->start();
    } else {
        m_timer->stop();
        setText(m_idleText);
        setIcon(m_icon);
    }
}

void BusyButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!m_busy)
        return;
    // Drawn where the style put the (blank) icon: left of the centred text.
    const QFontMetrics metrics(font());
    // Repeats the centring by hand with a gap of 6: at width 200, icon size 16 and text width 100,
    // the content is 122 wide and the circle starts at 39.
    const int textWidth = metrics.horizontalAdvance(text());
    const int size = iconSize().height();
    const int contentWidth = size + 6 + textWidth;
    const QRectF circle((width() - contentWidth) / 2.0, (height() - size) / 2.0, size, size);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawArc(painter, circle.adjusted(2, 2, -2, -2), 2.2, Theme::White, m_angle);
}
