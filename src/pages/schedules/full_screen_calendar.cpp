/*
 * Shows one month as a modal calendar and, separately, holds the small form for the Sunday
 * setting. The calendar dialog keeps the shown month as its first day in m_date; moving to another
 * month starts load(), which fetches the data and lets render() switch between the busy, error and
 * grid pages. The grid paints the cells and turns clicks and keys into dateActivated, on which the
 * dialog stores the date and closes as accepted. Loads can overlap, so a ticket number decides
 * which answer counts. The settings form shares no state with the calendar and posts its own
 * value.
 */
#include "pages/schedules/full_screen_calendar.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "pages/schedules/recurring_requests.h"
#include "pages/schedules/schedule_requests.h"
#include "ui/busy_indicator.h"
#include "ui/error_state.h"
#include "ui/hard_shadow_frame.h"
#include "ui/theme.h"

#include <QAccessible>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

namespace {

constexpr int headerHeight = 34;
constexpr int gap = 6;
// Bounds for a cell's width divided by its height; cellSize() enforces them.
constexpr double minRatio = 0.72;
constexpr double maxRatio = 2.4;
const QColor holidayFill(0xFF, 0xD8, 0xD3);
const QColor todayFill(0xB9, 0xE3, 0xC6);
const QColor red(0xB3, 0x26, 0x1E);
const QColor yellow(0xF7, 0xC8, 0x43);

const QStringList fullDayNames{u"Senin"_s, u"Selasa"_s, u"Rabu"_s, u"Kamis"_s, u"Jumat"_s, u"Sabtu"_s, u"Minggu"_s};

// Fills each line word by word. When the last allowed line overflows, all remaining words are
// joined to it and cut with an ellipsis. With maxLines 2 and words A, B and C that fit only one to
// a line, the result is "A" and the shortened "B C". Blank text gives no lines, and maxLines must
// be at least 1 for the limit to work.
QStringList wrappedLines(const QString &text, const QFontMetrics &metrics, int width, int maxLines)
{
    QStringList lines;
    QString line;
    const QStringList words = text.simplified().split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString candidate = line.isEmpty() ? words.at(i) : line + u' ' + words.at(i);
        // The first word is accepted even when it is wider than the line; otherwise an empty line
        // would be added before it.
        if (metrics.horizontalAdvance(candidate) <= width || line.isEmpty()) {
            line = candidate;
            continue;
        }
        if (lines.size() == maxLines - 1) {
            QStringList rest = words.mid(i);
            rest.prepend(line);
            lines.append(metrics.elidedText(rest.join(u' '), Qt::ElideRight, width));
            return lines;
        }
        lines.append(line);
        line = words.at(i);
    }
    // Reached when the text ran out before the line limit; the ellipsis appears only if this line
    // is a single word that is too wide.
    if (!line.isEmpty())
        lines.append(metrics.elidedText(line, Qt::ElideRight, width));
    return lines;
}

} // namespace

// ---- the legend ---------------------------------------------------------------------------------

LegendBox::LegendBox(const QColor &color, const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_label(label)
{
    setAccessibleName(label);
    setFont(Theme::body(12, 800));
}

QSize LegendBox::sizeHint() const
{
    // Leaves 10 pixels on either side of the text and 5 above and below it.
    return {fontMetrics().horizontalAdvance(m_label) + 20, fontMetrics().height() + 10};
}

void LegendBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor fill = m_color;
    // Only the legend is translucent, so its boxes look paler than the grid cells of the same
    // colour.
    fill.setAlphaF(0.65f);
    painter.setPen(QPen(Theme::Ink, 1));
    painter.setBrush(fill);
    // A one-pixel outline is drawn one pixel past the right and bottom of its rectangle, so
    // without the shrink those two edges would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(Theme::Ink);
    painter.drawText(rect(), Qt::AlignCenter, m_label);
}

// ---- the grid -----------------------------------------------------------------------------------

FullScreenGrid::FullScreenGrid(QWidget *parent)
    : QWidget(parent)
{
    // The grid handles arrow keys itself, so it must be able to take focus by both Tab and click.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(u"Kalender bulan"_s);
    setAccessibleDescription(u"Panah berpindah hari; Enter membuka Jadwal Harian hari itu."_s);
    setMinimumSize(420, 300);
}

void FullScreenGrid::setGrid(CalendarGrid grid, bool sundayEnabled)
{
    m_grid = std::move(grid);
    m_sundayEnabled = sundayEnabled;
    // m_current is a position in the grid, not a date. It survives a change of month, where it may
    // stand for another day, and is dropped only if it now lies past the end or on a blank cell.
    if (m_current >= m_grid.cells.size() || (m_current >= 0 && m_grid.cells.at(m_current).day == 0))
        m_current = -1;
    update();
}

QSize FullScreenGrid::cellSize() const
{
    // At least one row, so that an empty grid does not divide by zero below.
    const int rows = std::max(1, int(m_grid.cells.size() / 7));
    const double available = (width() - gap * 6) / 7.0;
    // One gap per row, because the first row also has a gap between it and the header.
    const double tall = (height() - headerHeight - gap * rows) / double(rows);
    // The ratio is kept within its bounds by giving up width or height, never by scrolling.
    const double cellWidth = std::min(available, tall * maxRatio);
    const double cellHeight = std::min(tall, available / minRatio);
    // Rounding down keeps the cells inside the widget, and the minimum of 1 keeps a very small
    // widget from giving zero or negative sizes.
    return {std::max(1, int(cellWidth)), std::max(1, int(cellHeight))};
}

double FullScreenGrid::cellRatio() const
{
    // Uses the rounded pixel sizes, so the result can fall slightly outside the bounds: 57 by 80
    // gives 0.7125.
    const QSize size = cellSize();
    return double(size.width()) / double(size.height());
}

// Cells run row by row, seven to a row, and the grid is centred across the widget. Index 9 is row
// 1, column 2; with cells of 240 by 100 in a width of 2000, left is 142 and the cell starts at x =
// 142 + 2 * 246 = 634 and y = 34 + 6 + 106 = 146.
QRect FullScreenGrid::cellRect(int index) const
{
    const QSize size = cellSize();
    const int gridWidth = size.width() * 7 + gap * 6;
    const int left = (width() - gridWidth) / 2;
    const int row = index / 7;
    const int column = index % 7;
    return {left + column * (size.width() + gap), headerHeight + gap + row * (size.height() + gap), size.width(),
            size.height()};
}

// Returns -1 for the header, the gaps and the blank cells, so callers must check before using the
// index.
int FullScreenGrid::cellAt(const QPoint &point) const
{
    for (int i = 0; i < m_grid.cells.size(); ++i)
        if (m_grid.cells.at(i).day > 0 && cellRect(i).contains(point))
            return i;
    return -1;
}

// Expects a day number from 1 up, since blank cells carry day 0. A day that is not in the grid
// leaves the highlight where it was.
void FullScreenGrid::setCurrentDay(int day)
{
    for (int i = 0; i < m_grid.cells.size(); ++i)
        if (m_grid.cells.at(i).day == day)
            m_current = i;
    update();
}

void FullScreenGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize size = cellSize();
    // Must match the arithmetic in cellRect(), or the headers no longer stand above their columns.
    const int gridWidth = size.width() * 7 + gap * 6;
    const int left = (width() - gridWidth) / 2;
    painter.setFont(Theme::heading(14, 900));
    for (int column = 0; column < 7; ++column) {
        const QRect header(left + column * (size.width() + gap), 0, size.width(), headerHeight);
        // The day names start on Monday, so column 6 is Sunday.
        const bool sunday = column == 6;
        painter.setPen(QPen(Theme::Ink, 1.2));
        painter.setBrush(sunday ? holidayFill : yellow);
        painter.drawRoundedRect(header.adjusted(0, 0, -1, -1), 3, 3);
        painter.setPen(sunday ? red : Theme::Ink);
        painter.drawText(header, Qt::AlignCenter, fullDayNames.at(column));
    }
    const QFont dayFont = Theme::heading(20, 900);
    const QFont labelFont = Theme::body(11, 900);
    const QFont nameFont = Theme::body(12, 600);
    const QFont badgeFont = Theme::body(11, 800);
    for (int i = 0; i < m_grid.cells.size(); ++i) {
        const CalendarCell &cell = m_grid.cells.at(i);
        const QRect rect = cellRect(i);
        // Blank cells around the month get a faint outline and nothing else.
        if (cell.day == 0) {
            painter.setPen(QPen(QColor(0, 0, 0, 40), 0.9));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(rect.adjusted(0, 0, -1, -1), 3, 3);
            continue;
        }
        // The holiday colour wins over today's colour; a holiday that falls on today is still
        // marked by its thicker outline.
        const QColor fill = cell.holiday ? holidayFill : cell.today ? todayFill : Theme::White;
        painter.setPen(QPen(Theme::Ink, cell.today ? 2.2 : 0.9));
        painter.setBrush(fill);
        painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), 3, 3);
        // The dashed frame shows only while the grid has keyboard focus, although m_current is
        // kept without it.
        if (i == m_current && hasFocus()) {
            painter.setPen(QPen(Theme::Ink, 2, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(rect.adjusted(4, 4, -4, -4), 3, 3);
        }
        const QRect inner = rect.adjusted(10, 8, -10, -8);
        painter.setFont(dayFont);
        painter.setPen(cell.sunday || cell.holiday ? red : Theme::Ink);
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop, QString::number(cell.day));
        // y is the next free line under the day number. The badge and drawLines() move it down, so
        // the order in which they run sets the layout.
        int y = inner.top() + QFontMetrics(dayFont).height() + 4;
        if (cell.count > 0) {
            painter.setFont(badgeFont);
            const QString badge = QString::number(cell.count) + u" jadwal"_s;
            const QFontMetrics metrics(badgeFont);
            // The badge is never wider than the cell's inner area; when capped, its text is
            // shortened below.
            const int badgeWidth = std::min(inner.width(), metrics.horizontalAdvance(badge) + 14);
            const int numberWidth = QFontMetrics(dayFont).horizontalAdvance(QString::number(cell.day));
            // Beside the number when there is room, else under it.
            const bool beside = inner.width() >= numberWidth + badgeWidth + 6;
            const QRect badgeRect(beside ? inner.right() - badgeWidth : inner.left(), beside ? inner.top() : y, badgeWidth,
                                  metrics.height() + 6);
            if (!beside)
                y += badgeRect.height() + 4;
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::Ink);
            painter.drawRoundedRect(badgeRect, 3, 3);
            painter.setPen(Theme::White);
            painter.drawText(badgeRect, Qt::AlignCenter, metrics.elidedText(badge, Qt::ElideRight, badgeWidth - 6));
        }
        // Draws wrapped text from y downwards and leaves y under the last line drawn, so the next
        // call continues there. It stops at the first line that would pass the inner bottom by
        // more than 2 pixels, so text never runs into the row below.
        const auto drawLines = [&](const QString &text, const QFont &font, const QColor &color, int maxLines) {
            painter.setFont(font);
            painter.setPen(color);
            const QFontMetrics metrics(font);
            for (const QString &line : wrappedLines(text, metrics, inner.width(), maxLines)) {
                if (y + metrics.height() > inner.bottom() + 2)
                    break;
                painter.drawText(QRect(inner.left(), y, inner.width(), metrics.height()), Qt::AlignLeft, line);
                y += metrics.height();
            }
        };
        if (cell.holiday) {
            drawLines(cell.holidayLabel, labelFont, red, 2);
            y += 2;
            drawLines(cell.holidayName, nameFont, Theme::Ink, 4);
        } else {
            // Reached only for days that are not holidays, so a Sunday holiday shows its holiday
            // text instead of the Sunday notice.
            if (cell.sunday)
                drawLines(m_sundayEnabled ? u"MINGGU \u00B7 JADWAL AKTIF"_s : u"MINGGU \u00B7 NONAKTIF"_s, labelFont,
                          m_sundayEnabled ? Theme::Ink : red, 2);
            // The hint is anchored to the bottom and ignores y, so it is kept for cells with spare
            // height: more than 70 pixels inside, which is more than 86 for the whole cell.
            if (cell.count > 0 && inner.height() > 70) {
                painter.setFont(Theme::body(11, 600));
                painter.setPen(Theme::Muted);
                painter.drawText(inner, Qt::AlignLeft | Qt::AlignBottom,
                                 QFontMetrics(painter.font()).elidedText(u"Klik untuk buka Jadwal Harian"_s,
                                                                        Qt::ElideRight, inner.width()));
            }
        }
    }
}

void FullScreenGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the place of release counts. Releasing over a gap or a blank cell does nothing, while
    // holidays can be opened like other days.
    const int index = cellAt(event->position().toPoint());
    if (index >= 0 && event->button() == Qt::LeftButton)
        Q_EMIT dateActivated(m_grid.cells.at(index).date);
}

void FullScreenGrid::keyPressEvent(QKeyEvent *event)
{
    // Finds the first and last real day, which limit the movement below.
    int first = -1;
    int last = -1;
    for (int i = 0; i < m_grid.cells.size(); ++i) {
        if (m_grid.cells.at(i).day > 0) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // With no days to move between, the key goes to the default handling.
    if (first < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // With no highlight the move starts from the first day, and the same key press still applies
    // its step: Right lands on the second day, while Enter opens the first.
    if (m_current < 0)
        m_current = first;
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -7;
        break;
    case Qt::Key_Down:
        step = 7;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Q_EMIT dateActivated(m_grid.cells.at(m_current).date);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Movement stops at the ends of the month instead of changing it. If the days fill indexes 2
    // to 32, Down from 30 gives 37 and is held at 32. This relies on the days forming one unbroken
    // run, so that no blank cell lies between the limits.
    m_current = std::clamp(m_current + step, first, last);
    const CalendarCell &cell = m_grid.cells.at(m_current);
    QString spoken = fmtDate(dayText(cell.date));
    if (cell.holiday)
        spoken += u", "_s + cell.holidayLabel + u" "_s + cell.holidayName;
    if (cell.count > 0)
        spoken += u", "_s + countText(cell.count);
    // The cells are painted, not widgets, so a screen reader cannot reach them one by one. The
    // grid's own name therefore takes the text of the current day, and the event announces the
    // change.
    setAccessibleName(spoken);
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    update();
}

// ---- the screen ---------------------------------------------------------------------------------

FullScreenScheduleCalendar::FullScreenScheduleCalendar(ApiClient api, const QDate &selected, bool sundayEnabled,
                                                       QWidget *parent, Clock today)
    : QDialog(parent)
    , m_api(std::move(api))
    , m_today(today ? std::move(today) : Clock([] { return QDate::currentDate(); }))
    , m_date(selected.year(), selected.month(), 1)
    , m_sundayEnabled(sundayEnabled)
    , m_badge(new QLabel)
    , m_todayButton(Theme::outlinedButton(u"Hari Ini"_s, Icons::CalendarToday))
    , m_refreshButton(Theme::outlinedButton(u"Refresh"_s, Icons::Refresh))
    , m_previous(Theme::outlinedButton(u"Bulan Sebelumnya"_s, Icons::ChevronLeft))
    , m_next(Theme::outlinedButton(u"Bulan Berikutnya"_s, Icons::ChevronRight))
    , m_monthTitle(Theme::headingLabel(QString(), 24, 900))
    , m_official(new QLabel)
    , m_body(new QStackedWidget)
    , m_errorView(new ErrorState(QString(), [this] { QCoro::connect(load(), this, [] {}); }))
    , m_grid(new FullScreenGrid)
{
    setObjectName(u"fullScreenCalendar"_s);
    setWindowTitle(u"Kalender Indonesia"_s);
    setModal(true);
    // The selector uses the object name set above, so the background applies to the dialog and
    // does not spread to its children.
    setStyleSheet(u"#fullScreenCalendar { background: %1; }"_s.arg(Theme::Background.name()));

    auto *close = Theme::iconButton(Icons::Close, u"Tutup layar penuh"_s);
    close->setObjectName(u"closeFullScreenButton"_s);
    close->setAccessibleName(u"Tutup layar penuh"_s);
    auto *title = Theme::headingLabel(u"Kalender Indonesia"_s, 24, 900);
    m_badge->setObjectName(u"sundayBadge"_s);
    m_badge->setFont(Theme::body(13, 800));
    m_todayButton->setObjectName(u"todayButton"_s);
    m_refreshButton->setObjectName(u"refreshButton"_s);
    m_previous->setObjectName(u"previousMonthButton"_s);
    m_next->setObjectName(u"nextMonthButton"_s);
    // Reversing the direction puts the arrow icon after the text.
    m_next->setLayoutDirection(Qt::RightToLeft);
    m_monthTitle->setObjectName(u"monthTitle"_s);
    m_monthTitle->setAlignment(Qt::AlignCenter);
    m_official->setObjectName(u"officialNotice"_s);
    m_official->setWordWrap(true);
    m_official->setStyleSheet(u"background: %1; border: 1px solid %2; padding: 8px; font-weight: 700;"_s.arg(
        Theme::ErrorBox.name(), Theme::Ink.name()));
    m_grid->setObjectName(u"fullScreenGrid"_s);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(12);
    bar->addWidget(close);
    bar->addWidget(title);
    bar->addWidget(m_badge);
    bar->addStretch();
    bar->addWidget(m_todayButton);
    bar->addWidget(m_refreshButton);
    auto *months = new QHBoxLayout;
    months->addWidget(m_previous);
    months->addWidget(m_monthTitle, 1);
    months->addWidget(m_next);

    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *indicator = new BusyIndicator(48, 5);
    indicator->setAccessibleName(u"Memuat kalender"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);
    // render() selects these pages by index, so the order must stay: 0 busy, 1 error, 2 grid.
    m_body->addWidget(loading);
    m_body->addWidget(m_errorView);
    m_body->addWidget(m_grid);
    auto *card = Theme::makeCard(nullptr, true);
    card->setObjectName(u"calendarCard"_s);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(14, 14, 14, 14);
    cardLayout->addWidget(m_body);

    auto *legend = new QHBoxLayout;
    legend->setSpacing(10);
    legend->addWidget(new LegendBox(holidayFill, u"Libur nasional / cuti bersama"_s));
    legend->addWidget(new LegendBox(todayFill, u"Hari ini"_s));
    legend->addWidget(new LegendBox(Theme::White, u"Klik tanggal \u2192 buka Jadwal Harian"_s));
    legend->addStretch();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 18);
    column->setSpacing(12);
    column->addLayout(bar);
    column->addLayout(months);
    column->addWidget(m_official);
    column->addWidget(card, 1);
    column->addLayout(legend);

    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(m_todayButton, &QPushButton::clicked, this, &FullScreenScheduleCalendar::goToday);
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { QCoro::connect(load(), this, [] {}); });
    connect(m_previous, &QPushButton::clicked, this, [this] { changeMonth(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { changeMonth(1); });
    // The date must be stored before accept(), because whoever opened the dialog may read it as
    // soon as it closes.
    connect(m_grid, &FullScreenGrid::dateActivated, this, [this](const QDate &date) {
        m_chosen = date;
        accept();
    });
    render();
    QCoro::connect(load(), this, [] {});
}

FullScreenScheduleCalendar::~FullScreenScheduleCalendar() = default;

void FullScreenScheduleCalendar::changeMonth(int step)
{
    // Counting from the first of the month keeps addMonths() from shortening the day, as it would
    // from 31 January to the end of February. Years roll over as well: December plus 1 is January
    // of the next year.
    m_date = QDate(m_date.year(), m_date.month(), 1).addMonths(step);
    QCoro::connect(load(), this, [] {});
}

void FullScreenScheduleCalendar::goToday()
{
    // The clock is asked on each click, so a dialog left open past midnight goes to the new day.
    const QDate today = m_today();
    m_date = QDate(today.year(), today.month(), 1);
    QCoro::connect(load(), this, [] {});
}

// Fetches the month in m_date and shows the outcome. Each call takes a new ticket, and after the
// wait an answer whose ticket is no longer the latest is dropped. If load 1 is still waiting when
// load 2 starts, answer 1 finds 1 != 2 and leaves the data, the error and the busy state to load
// 2.
QCoro::Task<void> FullScreenScheduleCalendar::load()
{
    QPointer self(this);
    const int ticket = ++m_ticket;
    m_loading = true;
    m_error.clear();
    // Shows the busy page and disables the buttons before the wait begins.
    render();
    try {
        QCoro::Task<CalendarData> asked = loadCalendarMonth(m_api, m_date.year(), m_date.month());
        CalendarData data = co_await std::move(asked);
        // self must be tested first, since m_ticket is itself a member of the dialog.
        if (!self || ticket != m_ticket)
            co_return;
        m_data = std::move(data);
        // The value given to the constructor serves only until the first successful load; from
        // then on the loaded setting applies.
        m_sundayEnabled = m_data.sundayEnabled;
    } catch (const std::exception &error) {
        // A failure of an outdated load is dropped too, so it cannot cover the newer month with an
        // error.
        if (!self || ticket != m_ticket)
            co_return;
        m_error = errorText(error);
    }
    m_loading = false;
    render();
}

// Sets the widgets from m_loading, m_error and the loaded data, so any change to these must be
// followed by a call here.
void FullScreenScheduleCalendar::render()
{
    m_badge->setText(m_sundayEnabled ? u" Minggu Aktif "_s : u" Minggu Nonaktif "_s);
    m_badge->setStyleSheet(u"background: %1; border: 1px solid %2; border-radius: 3px; padding: 3px 8px;"_s.arg(
        (m_sundayEnabled ? Theme::Green : Theme::ErrorBox).name(), Theme::Ink.name()));
    // While a load runs the buttons cannot start another one.
    for (QPushButton *button : {m_todayButton, m_refreshButton, m_previous, m_next})
        button->setEnabled(!m_loading);
    m_monthTitle->setText(monthTitle(m_date.year(), m_date.month()));
    m_official->setText(
        u"Master tanggal merah pemerintah untuk %1 belum tersedia. Auto-geser hanya mengikuti tanggal merah yang sudah tersimpan di server."_s
            .arg(m_date.year()));
    m_official->setVisible(!m_loading && !m_data.officialDataAvailable);
    // Loading is tested before the error, so a retry shows the busy page.
    if (m_loading) {
        m_body->setCurrentIndex(0);
    } else if (!m_error.isEmpty()) {
        m_errorView->setMessage(m_error);
        m_body->setCurrentIndex(1);
    } else {
        m_grid->setGrid(calendarGrid(m_date.year(), m_date.month(), m_data, m_today()), m_sundayEnabled);
        m_body->setCurrentIndex(2);
    }
}

// ---- the Sunday setting -------------------------------------------------------------------------

ScheduleSettingsDialog::ScheduleSettingsDialog(ApiClient api, bool sundayEnabled, QWidget *parent)
    : ScheduleFormDialog(u"scheduleSettingsDialog"_s, u"Pengaturan Penjadwalan"_s, 520, parent)
    , m_api(std::move(api))
    , m_sundayEnabled(sundayEnabled)
    , m_switch(new QCheckBox(u"Aktifkan jadwal hari Minggu"_s))
    , m_subtitle(new QLabel)
{
    m_switch->setObjectName(u"sundaySwitch"_s);
    m_switch->setAccessibleName(u"Aktifkan jadwal hari Minggu"_s);
    m_switch->setFont(Theme::body(15, 800));
    m_subtitle->setObjectName(u"sundaySubtitle"_s);
    m_subtitle->setWordWrap(true);
    m_subtitle->setFont(Theme::body(13, 500));
    QVBoxLayout *column = formColumn();
    column->addWidget(m_switch);
    column->addWidget(m_subtitle);
    column->addWidget(noteBox(
        u"Tanggal merah nasional/cuti bersama tetap mengikuti aturan kalender Indonesia dan otomatis digeser ke minggu berikutnya."_s,
        NoteTone::Plain, u"holidayNote"_s));
    finishFrame(u"Simpan Pengaturan"_s, Icons::Save, LoadingLook::OverForm);
    resize(width(), 320); // a short form; the frame grows again when it needs to
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) { setSundayEnabled(on); });
    render();
}

ScheduleSettingsDialog::~ScheduleSettingsDialog() = default;

// m_sundayEnabled holds the setting, and the switch only mirrors it. A click arrives here through
// toggled and goes on to render().
void ScheduleSettingsDialog::setSundayEnabled(bool on)
{
    m_sundayEnabled = on;
    render();
}

void ScheduleSettingsDialog::render()
{
    // Without the block, a change made from code would make setChecked() emit toggled, which would
    // call setSundayEnabled() and run render() again inside itself.
    m_switch->blockSignals(true);
    m_switch->setChecked(m_sundayEnabled);
    m_switch->blockSignals(false);
    m_switch->setEnabled(!isSaving());
    m_subtitle->setText(m_sundayEnabled
                            ? u"Aktif: jadwal manual dan Jadwal Tetap boleh dibuat pada hari Minggu."_s
                            : u"Nonaktif: jadwal baru hari Minggu ditolak. Jadwal lama tetap dipertahankan sebagai histori."_s);
    // Gives screen readers the same explanation that is shown under the switch.
    m_switch->setAccessibleDescription(m_subtitle->text());
    refreshActions();
}

void ScheduleSettingsDialog::startSave()
{
    // The value is fixed in the body here and the lambda keeps its own copy, so the request does
    // not read the dialog's members later.
    const JsonBody body{{u"action"_s, u"save_settings"_s}, {u"sunday_enabled"_s, m_sundayEnabled}};
    QCoro::connect(runSave([api = m_api, body] { return postSchedule(api, body); }, false), this, [] {});
}

} // namespace schedules
