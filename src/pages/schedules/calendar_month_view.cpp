/*
 * Draws one month as a grid of seven columns and turns mouse and key input into dateActivated and
 * monthStepRequested. setGrid() is where a month comes in; it also resets m_hover and m_current,
 * which are indexes into m_grid.cells with -1 for none. Day n sits at index offset + n - 1, and
 * cells whose day is 0 are fillers that cannot be hovered or activated. cellRect() is the shared
 * geometry: painting, hit testing and the partial repaints use it, so a changed index needs an
 * update of both its old and its new rectangle. announceCurrent() keeps the accessible description
 * in step with the current day.
 */
#include "pages/schedules/calendar_month_view.h"

#include "ui/theme.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

namespace {

constexpr int headerHeight = 30;
constexpr int gap = 6;
constexpr int padding = 8;
constexpr int minimumCellWidth = 92;
constexpr int minimumCellHeight = 56;
const QColor holidayFill(0xFF, 0xD8, 0xD3);
const QColor todayFill(0xB9, 0xE3, 0xC6);
const QColor red(0xB3, 0x26, 0x1E);

// Words laid out on at most maxLines lines of the width; the last line ends with an ellipsis when
// the text goes on.
QStringList wrapped(const QString &text, const QFontMetrics &metrics, int width, int maxLines)
{
    // Greedy filling. With maxLines 2 and room for two words a line, "A B C D E" first closes "A
    // B", then holds "C D"; E does not fit and one line is already stored, so "C D E" is cut with
    // an ellipsis and returned as the last line. maxLines must be at least 1, since the last-line
    // test compares with maxLines - 1.
    QStringList lines;
    const QStringList words = text.simplified().split(u' ', Qt::SkipEmptyParts);
    QString line;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString candidate = line.isEmpty() ? words.at(i) : line + u' ' + words.at(i);
        // The first word is taken even when it is wider than the width; otherwise an empty line
        // would be stored before it.
        if (metrics.horizontalAdvance(candidate) <= width || line.isEmpty()) {
            line = candidate;
            continue;
        }
        if (lines.size() == maxLines - 1) {
            // The last line takes the rest and is cut.
            QStringList rest = words.mid(i);
            rest.prepend(line);
            lines.append(metrics.elidedText(rest.join(u' '), Qt::ElideRight, width));
            return lines;
        }
        lines.append(line);
        line = words.at(i);
    }
    // Text without words leaves the line empty and gives an empty list. Eliding here matters for a
    // single word that is wider than the width.
    if (!line.isEmpty())
        lines.append(metrics.elidedText(line, Qt::ElideRight, width));
    return lines;
}

} // namespace

CalendarMonthView::CalendarMonthView(QWidget *parent)
    : QWidget(parent)
    , m_headerFont(Theme::heading(13, 900))
    , m_dayFont(Theme::heading(17, 900))
    , m_labelFont(Theme::body(10.5, 900))
    , m_nameFont(Theme::body(11.5, 600))
    , m_countFont(Theme::body(12.5, 800))
    , m_badgeFont(Theme::body(11, 900))
{
    setObjectName(u"calendarGrid"_s);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events would arrive only while a button is held, and the hover shade
    // would not follow the pointer.
    setMouseTracking(true);
    // paintEvent() leaves the gaps between the cells unpainted, so Qt must still clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CalendarMonthView::setGrid(CalendarGrid grid)
{
    m_grid = std::move(grid);
    // The old index belongs to the previous cells and could point past the end of the new ones.
    m_hover = -1;
    // The keyboard starts on today when it is in the month, else on the first day.
    m_current = -1;
    for (int i = 0; i < m_grid.cells.size(); ++i) {
        if (m_grid.cells.at(i).today)
            m_current = i;
    }
    // An empty grid keeps -1, so currentDay() gives 0 and the keys have no day to act on.
    if (m_current < 0 && m_grid.days > 0)
        m_current = m_grid.offset;
    setAccessibleName(u"Kalender "_s + monthTitle(m_grid.year, m_grid.month));
    // The number of rows can differ between months, and both size hints depend on it.
    updateGeometry();
    update();
    announceCurrent();
}

int CalendarMonthView::currentDay() const
{
    return m_current >= 0 && m_current < m_grid.cells.size() ? m_grid.cells.at(m_current).day : 0;
}

void CalendarMonthView::setCurrentDay(int day)
{
    if (day < 1 || day > m_grid.days)
        return;
    // With an offset of 2, day 1 is index 2 and day 30 is index 31.
    m_current = m_grid.offset + day - 1;
    update();
    announceCurrent();
}

int CalendarMonthView::rows() const
{
    // At least one row, because cellRect() divides by this number even before a grid is set.
    return std::max(1, int(m_grid.cells.size() / 7));
}

QRect CalendarMonthView::cellRect(int index) const
{
    // Seven columns have six gaps between them. A width of 1016 gives (1016 - 36) / 7 = 140, so
    // the last column starts at 6 * 146 = 876 and ends at the right edge. Other widths round down
    // and leave up to six pixels free on the right.
    const int cellWidth = (width() - 6 * gap) / 7;
    // Below 40 pixels a row stops shrinking, and the lower rows then run past the bottom of the
    // widget.
    const int cellHeight = std::max(40, (height() - headerHeight - gap - (rows() - 1) * gap) / rows());
    const int row = index / 7;
    const int column = index % 7;
    return {column * (cellWidth + gap), headerHeight + gap + row * (cellHeight + gap), cellWidth, cellHeight};
}

QSize CalendarMonthView::sizeHint() const
{
    // Five rows ask for 1016 by 30 + 6 + 5 * 66 = 366 pixels.
    return {7 * 140 + 6 * gap, headerHeight + gap + rows() * (minimumCellHeight + 4 + gap)};
}

QSize CalendarMonthView::minimumSizeHint() const
{
    return {7 * minimumCellWidth + 6 * gap, headerHeight + gap + rows() * (minimumCellHeight + gap)};
}

int CalendarMonthView::cellAt(const QPoint &point) const
{
    // A point in a gap or in the weekday header lies in no rectangle and gives -1.
    for (int i = 0; i < m_grid.cells.size(); ++i) {
        if (cellRect(i).contains(point))
            return i;
    }
    return -1;
}

QString CalendarMonthView::describeCell(const CalendarCell &cell)
{
    // Filler cells have no date to describe.
    if (cell.day == 0)
        return {};
    QString text = weekdayName(cell.date.dayOfWeek()) + u", "_s + QString::number(cell.day) + u' ' +
                   monthName(cell.date.month()) + u' ' + QString::number(cell.date.year());
    if (cell.today)
        text += u", hari ini"_s;
    // The holiday and the schedule count are both spoken, although the text lines of a painted
    // holiday cell leave the count to the badge.
    if (cell.holiday)
        text += u", "_s + cell.holidayLabel + u' ' + cell.holidayName;
    text += cell.count > 0 ? u", "_s + countText(cell.count) : u", belum ada jadwal"_s;
    return text;
}

void CalendarMonthView::announceCurrent()
{
    const QString description =
        m_current >= 0 && m_current < m_grid.cells.size() ? describeCell(m_grid.cells.at(m_current)) : QString();
    // Staying on the same day, for example Left on day 1, must not announce it again.
    if (description == accessibleDescription())
        return;
    setAccessibleDescription(description);
    if (hasFocus()) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void CalendarMonthView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int cellWidth = (width() - 6 * gap) / 7;

    // The weekday header: yellow, Sunday light red with red text.
    const QStringList &names = calendarHeader();
    painter.setFont(m_headerFont);
    for (int column = 0; column < 7; ++column) {
        // Half of the 1.5 pixel pen falls outside the box it draws, so the box is inset by 0.75 to
        // keep the outline uncut. The same rule sets the insets in paintCell().
        const QRectF box(column * (cellWidth + gap) + 0.75, 0.75, cellWidth - 1.5, headerHeight - 1.5);
        const bool sunday = column == 6;
        painter.setPen(QPen(Theme::Ink, 1.5));
        painter.setBrush(sunday ? holidayFill : Theme::Accent);
        painter.drawRoundedRect(box, 3, 3);
        painter.setPen(sunday ? red : Theme::Ink);
        painter.drawText(box, Qt::AlignCenter, names.at(column));
    }

    for (int i = 0; i < m_grid.cells.size(); ++i) {
        const QRect rect = cellRect(i);
        // A hover or keyboard step invalidates only the cells it touches, so the others are
        // skipped here.
        if (!event->region().intersects(rect))
            continue;
        paintCell(painter, m_grid.cells.at(i), rect, i == m_hover, hasFocus() && i == m_current);
    }
}

void CalendarMonthView::paintCell(QPainter &painter, const CalendarCell &cell, const QRect &rect, bool hovered,
                                  bool current) const
{
    if (cell.day == 0) {
        QColor faint = Theme::Ink;
        faint.setAlphaF(0.15f);
        painter.setPen(QPen(faint, 0.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        return;
    }
    // A holiday wins over today for the fill; the thicker border still marks today when both
    // apply.
    const QColor fill = cell.holiday ? holidayFill : cell.today ? todayFill : Theme::White;
    const qreal border = cell.today ? 2.0 : 0.8;
    painter.setPen(QPen(Theme::Ink, border));
    painter.setBrush(fill);
    const QRectF box = QRectF(rect).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.drawRoundedRect(box, 3, 3);
    if (hovered) {
        QColor shade = Theme::Ink;
        shade.setAlphaF(0.06f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(box, 3, 3);
    }
    if (current) {
        painter.setPen(QPen(Theme::Blue, 3));
        painter.setBrush(Qt::NoBrush);
        // The 3 pixel pen centred 2.5 pixels inside covers 1 to 4 pixels from the edge. The ring
        // therefore stays within cellRect(), and updating that rectangle is enough to remove it.
        painter.drawRoundedRect(QRectF(rect).adjusted(2.5, 2.5, -2.5, -2.5), 3, 3);
    }

    const int innerLeft = rect.left() + padding;
    const int innerWidth = rect.width() - 2 * padding;
    int top = rect.top() + 6;
    painter.setFont(m_dayFont);
    painter.setPen(cell.sunday || cell.holiday ? red : Theme::Ink);
    const QFontMetrics dayMetrics(m_dayFont);
    painter.drawText(QRect(innerLeft, top, innerWidth, dayMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::number(cell.day));

    if (cell.count > 0) {
        const QString count = QString::number(cell.count);
        const QFontMetrics badgeMetrics(m_badgeFont);
        const int badgeWidth = std::max(22, badgeMetrics.horizontalAdvance(count) + 12);
        // QRect::right() is left + width - 1, hence the + 1. In a cell 140 wide starting at 0, a
        // 22 pixel badge starts at 139 - 8 - 22 + 1 = 110 and ends at 132, exactly the padding
        // away from the edge.
        const QRectF badge(rect.right() - padding - badgeWidth + 1, top + 1, badgeWidth, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::Ink);
        painter.drawRoundedRect(badge, 10, 10);
        painter.setFont(m_badgeFont);
        painter.setPen(Theme::White);
        painter.drawText(badge, Qt::AlignCenter, count);
    }
    top += dayMetrics.height() + 2;

    // A holiday uses the space below the day number for its label and name, so its count appears
    // only in the badge.
    if (cell.holiday) {
        const QFontMetrics labelMetrics(m_labelFont);
        painter.setFont(m_labelFont);
        painter.setPen(red);
        painter.drawText(QRect(innerLeft, top, innerWidth, labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         labelMetrics.elidedText(cell.holidayLabel, Qt::ElideRight, innerWidth));
        top += labelMetrics.height() + 1;
        const QFontMetrics nameMetrics(m_nameFont);
        painter.setFont(m_nameFont);
        painter.setPen(Theme::Ink);
        // As many of the three lines as the cell has room for.
        const int room = std::max(1, (rect.bottom() - 4 - top) / nameMetrics.height());
        // The room is at least 1 because wrapped() given 0 would never reach its last-line test
        // and would return all lines. With 40 pixels left and lines of 15, two are drawn.
        for (const QString &line : wrapped(cell.holidayName, nameMetrics, innerWidth, std::min(3, room))) {
            painter.drawText(QRect(innerLeft, top, innerWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             line);
            top += nameMetrics.height();
        }
    } else if (cell.count > 0) {
        const QFontMetrics countMetrics(m_countFont);
        painter.setFont(m_countFont);
        painter.setPen(Theme::Ink);
        painter.drawText(QRect(innerLeft, top + 2, innerWidth, countMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         countText(cell.count));
    }
}

void CalendarMonthView::mouseMoveEvent(QMouseEvent *event)
{
    const int cell = cellAt(event->position().toPoint());
    // Fillers count as no hover, so they get neither the shade nor the pointing hand.
    const int hover = cell >= 0 && m_grid.cells.at(cell).day > 0 ? cell : -1;
    // Repaints happen only when the hovered cell changes, not on every mouse move; the old cell is
    // updated before its index is lost.
    if (hover != m_hover) {
        if (m_hover >= 0)
            update(cellRect(m_hover));
        m_hover = hover;
        if (m_hover >= 0)
            update(cellRect(m_hover));
        setCursor(m_hover >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QWidget::mouseMoveEvent(event);
}

void CalendarMonthView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const int cell = cellAt(event->position().toPoint());
        if (cell >= 0 && m_grid.cells.at(cell).day > 0) {
            m_current = cell;
            Q_EMIT dateActivated(m_grid.cells.at(cell).date);
            return;
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void CalendarMonthView::leaveEvent(QEvent *event)
{
    if (m_hover >= 0)
        update(cellRect(m_hover));
    m_hover = -1;
    QWidget::leaveEvent(event);
}

void CalendarMonthView::moveCurrent(int delta)
{
    // std::clamp needs its upper bound to be no lower than its lower one, which a month of 0 days
    // would break.
    if (m_grid.days == 0)
        return;
    // Steps stop at the ends of the month and never change it: Up on day 3 gives -4, which becomes
    // day 1.
    const int day = std::clamp(currentDay() + delta, 1, m_grid.days);
    const int previous = m_current;
    m_current = m_grid.offset + day - 1;
    if (previous >= 0)
        update(cellRect(previous));
    update(cellRect(m_current));
    announceCurrent();
}

void CalendarMonthView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        moveCurrent(-1);
        return;
    case Qt::Key_Right:
        moveCurrent(+1);
        return;
    case Qt::Key_Up:
        moveCurrent(-7);
        return;
    case Qt::Key_Down:
        moveCurrent(+7);
        return;
    case Qt::Key_Home:
        // A step of a whole month always reaches the end after clamping: from day 15 of 31, Home
        // gives -16 and so day 1, End gives 46 and so day 31.
        moveCurrent(-m_grid.days);
        return;
    case Qt::Key_End:
        moveCurrent(m_grid.days);
        return;
    case Qt::Key_PageUp:
        // The view only asks for another month; its cells stay as they are until setGrid() is
        // called.
        Q_EMIT monthStepRequested(-1);
        return;
    case Qt::Key_PageDown:
        Q_EMIT monthStepRequested(+1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // This also guards the index below, which is -1 when no day is current.
        if (currentDay() > 0)
            Q_EMIT dateActivated(m_grid.cells.at(m_current).date);
        return;
    default:
        // Keys not handled here, such as Escape, go on to the base class and from there can reach
        // the parent.
        QWidget::keyPressEvent(event);
    }
}

void CalendarMonthView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The blue ring depends on hasFocus(), so the current cell is repainted when focus comes and
    // again when it goes.
    if (m_current >= 0)
        update(cellRect(m_current));
    announceCurrent();
}

void CalendarMonthView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    if (m_current >= 0)
        update(cellRect(m_current));
}

} // namespace schedules
