/*
 * Draws the scheduling page and turns its clicks and menu choices into model calls and dialogs.
 * Data takes one path: an input calls the SchedulesModel, the model emits changed(), and render()
 * redraws the header, the tools and the body from the model's state. Dialogs run in coroutines
 * that suspend until the dialog ends, then show a notice where one is due and have the model load
 * again, so rows are not patched in place. The page can be destroyed while such a coroutine is
 * suspended, so those that go on to use the page hold a QPointer to it and test that after a wait.
 */
#include "pages/schedules/schedules_page.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "pages/schedules/bulk_archive_dialog.h"
#include "pages/schedules/calendar_month_view.h"
#include "pages/schedules/delete_schedule_dialog.h"
#include "pages/schedules/direct_schedule_dialog.h"
#include "pages/schedules/edit_schedule_dialog.h"
#include "pages/schedules/full_screen_calendar.h"
#include "pages/schedules/recurring_schedule_dialog.h"
#include "pages/schedules/reschedule_schedule_dialog.h"
#include "pages/schedules/schedule_dialog.h"
#include "pages/schedules/schedule_inputs.h"
#include "pages/schedules/schedule_table.h"
#include "pages/schedules/schedule_table_rows.h"
#include "pages/schedules/scheduled_patient_detail_dialog.h"
#include "pages/schedules/scheduled_patients_panel.h"
#include "pages/schedules/status_schedule_dialog.h"
#include "pages/schedules/waitlist_dialogs.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_await.h"
#include "ui/empty_state.h"
#include "ui/error_state.h"
#include "ui/flow_layout.h"
#include "ui/hard_shadow_frame.h"
#include "ui/notice.h"
#include "ui/page_header.h"
#include "ui/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace schedules;
using Mode = SchedulesModel::Mode;

namespace {

constexpr int pageMargin = 24;
constexpr Icons::Code fullscreenIcon = 0xe5d0;
constexpr Icons::Code weekendIcon = 0xe16b;
constexpr Icons::Code repeatIcon = 0xe040;
constexpr Icons::Code personAddIcon = 0xe7fe;

// Returns a box without a parent; the layout it is added to gives it one. The accessible name goes
// on the box, because the chip itself carries nothing but a colour.
QWidget *swatch(const QColor &color, const QString &text, const QString &objectName)
{
    auto *box = new QWidget;
    box->setObjectName(objectName);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *chip = new QLabel;
    chip->setFixedSize(18, 18);
    chip->setStyleSheet(u"background-color: %1; border: 1.5px solid %2; border-radius: 3px;"_s.arg(
        color.name(), Theme::Ink.name()));
    auto *label = new QLabel(text);
    label->setFont(Theme::body(12.5, 700));
    row->addWidget(chip);
    row->addWidget(label);
    box->setAccessibleName(text);
    return box;
}

// The swatches in lines that wrap; inside a scroll area (wrapping=false) in one row, since a
// height that depends on the width keeps the area from fitting its content to the view.
QWidget *legend(const QList<std::pair<QColor, QString>> &entries, const QString &objectName, bool wrapping = true)
{
    auto *box = new QWidget;
    box->setObjectName(objectName);
    QLayout *layout = nullptr;
    if (wrapping) {
        layout = new FlowLayout(box, 14);
        // The height of the wrapping legend follows from its width: a narrow page breaks the
        // swatches into more lines and needs a taller box.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        box->setSizePolicy(policy);
    } else {
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        layout = row;
    }
    // Numbers the object names from 0 in list order: "statusLegend" with five entries gives
    // statusLegendEntry0 to statusLegendEntry4. Reordering the entries therefore renames them.
    int index = 0;
    for (const auto &[color, text] : entries)
        layout->addWidget(swatch(color, text, objectName + u"Entry"_s + QString::number(index++)));
    // The cast holds because a layout that does not wrap was created as a QHBoxLayout above. The
    // stretch takes the spare width, so the swatches stay together at the start of the row.
    if (!wrapping)
        static_cast<QHBoxLayout *>(layout)->addStretch(1);
    return box;
}

// The label starts without text; render() and renderBody() fill it. In the style sheet %2 stands
// for the ink colour in both places, so two arguments are enough for the three colours.
QLabel *noticeLabel(const QString &objectName, const QColor &background)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(u"QLabel { background-color: %1; color: %2; border: 2px solid %2; border-radius: 4px;"
                         u" padding: 8px 12px; font-weight: 700; }"_s.arg(background.name(), Theme::Ink.name()));
    return label;
}

// The default branch serves the daily list and also the calendar, whose hint is not seen because
// render() hides the search row in that mode.
QString searchHint(Mode mode)
{
    switch (mode) {
    case Mode::Patients:
        return u"Cari nama pasien atau No. RM..."_s;
    case Mode::Waitlist:
        return u"Cari pasien, RM, layanan, atau kode inden..."_s;
    default:
        return u"Cari pasien, RM, layanan, atau petugas..."_s;
    }
}

} // namespace

// Builds the whole widget tree once; later changes of mode show, hide and refill these widgets
// instead of creating new ones. The model is a child of the page and so is destroyed with it.
SchedulesPage::SchedulesPage(ApiClient api, SchedulesModel::Clock clock, QWidget *parent)
    : QWidget(parent)
    , m_model(new SchedulesModel(std::move(api), std::move(clock), this))
    , m_renderedMode(Mode::Schedule)
    , m_builtMode(Mode::Schedule)
{
    setObjectName(u"schedulesPage"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    // ---- header ----
    m_sundayButton = Theme::outlinedButton(u"Minggu: Aktif"_s, weekendIcon);
    m_sundayButton->setObjectName(u"sundaySettingButton"_s);
    m_directButton = Theme::outlinedButton(u"Jadwal Harian Manual"_s, Icons::Add);
    m_directButton->setObjectName(u"directScheduleButton"_s);
    m_recurringButton = Theme::filledButton(u"Jadwal Tetap"_s, repeatIcon);
    m_recurringButton->setObjectName(u"recurringScheduleButton"_s);
    m_fullScreenButton = Theme::outlinedButton(u"Layar Penuh"_s, fullscreenIcon);
    m_fullScreenButton->setObjectName(u"fullScreenButton"_s);
    m_addWaitlistButton = Theme::filledButton(u"Tambah Inden Pasien Baru"_s, personAddIcon);
    m_addWaitlistButton->setObjectName(u"addWaitlistButton"_s);
    m_header = new PageHeader(
        u"Penjadwalan Layanan"_s,
        u"Jadwal berdiri sendiri dari Detail Layanan. Pasien Terjadwal memudahkan pencarian jadwal per pasien, sedangkan Kalender Indonesia menandai libur nasional/cuti bersama dan menggeser jadwal baru pada tanggal merah ke minggu berikutnya."_s,
        {m_sundayButton, m_directButton, m_recurringButton, m_fullScreenButton, m_addWaitlistButton});
    // A slot cannot await, so the task is handed to QCoro::connect with the page as context and a
    // continuation that does nothing: the coroutine itself does the work that follows the dialog.
    // The other buttons and the menus start their coroutines in the same way.
    connect(m_sundayButton, &QPushButton::clicked, this, [this] { QCoro::connect(openSettings(), this, [] {}); });
    connect(m_directButton, &QPushButton::clicked, this, [this] { QCoro::connect(addDirectSchedule(), this, [] {}); });
    connect(m_recurringButton, &QPushButton::clicked, this,
            [this] {
                // A new plan from the header starts without a patient or a service and is no
                // continuation; it begins on the date selected in the page.
                QCoro::connect(openRecurring(std::nullopt, std::nullopt, false, m_model->selectedDate().date(),
                                             u"Jadwal Tetap berhasil dibuat dan menunggu Validasi Layanan."_s),
                               this, [] {});
            });
    connect(m_fullScreenButton, &QPushButton::clicked, this, [this] { QCoro::connect(openFullScreen(), this, [] {}); });
    connect(m_addWaitlistButton, &QPushButton::clicked, this,
            [this] { QCoro::connect(openWaitlistDialog(std::nullopt), this, [] {}); });

    // ---- mode selector ----
    auto *modes = new QWidget;
    modes->setObjectName(u"modeSelector"_s);
    auto *modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(0);
    m_modes = new QButtonGroup(this);
    m_modes->setExclusive(true);
    // The order here is the order of the buttons from left to right. What ties a button to its
    // mode is the enum value used as its id, so the rows can be moved without changing their
    // meaning.
    const struct
    {
        Mode mode;
        QString label;
        QString name;
    } segments[] = {{Mode::Schedule, u"Jadwal Harian"_s, u"modeSchedule"_s},
                    {Mode::Patients, u"Pasien Terjadwal"_s, u"modePatients"_s},
                    {Mode::Calendar, u"Kalender Indonesia"_s, u"modeCalendar"_s},
                    {Mode::Waitlist, u"Inden Pasien Baru"_s, u"modeWaitlist"_s}};
    for (const auto &segment : segments) {
        QPushButton *button = Theme::segmentButton(segment.label);
        button->setObjectName(segment.name);
        m_modes->addButton(button, int(segment.mode));
        modeRow->addWidget(button);
    }
    modeRow->addStretch(1);
    // idClicked comes from a click, not from setChecked(), so render() can check the segment of
    // the current mode without starting another load. Clicking the segment that is already checked
    // does reach setMode().
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) { m_model->setMode(Mode(id)); });

    m_legend = legend({{QColor(0xF7, 0xC8, 0x43), u"Reschedule"_s},
                       {QColor(0xFF, 0xD8, 0xD3), u"Tanpa Keterangan"_s},
                       {QColor(0xB9, 0xE3, 0xC6), u"Hadir / Selesai"_s},
                       {QColor(0xF7, 0xD2, 0xAA), u"Izin"_s},
                       {QColor(0xF3, 0xAC, 0xD1), u"Sakit"_s}},
                      u"statusLegend"_s);

    // ---- tool row ----
    m_searchRow = new QWidget;
    m_searchRow->setObjectName(u"searchRow"_s);
    m_search = new QLineEdit;
    m_search->setObjectName(u"searchInput"_s);
    m_search->setAccessibleName(u"Cari jadwal"_s);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(Icons::icon(Icons::Search, Theme::Ink), QLineEdit::LeadingPosition);
    m_dateButton = Theme::outlinedButton(QString(), Icons::CalendarToday);
    m_dateButton->setObjectName(u"dateButton"_s);
    m_dateButton->setToolTip(u"Pilih tanggal jadwal harian"_s);
    auto *show = Theme::filledButton(u"Tampilkan"_s, Icons::Search);
    show->setObjectName(u"showButton"_s);
    auto *searchLayout = new QHBoxLayout(m_searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(8);
    searchLayout->addWidget(m_search, 1);
    searchLayout->addWidget(m_dateButton);
    searchLayout->addWidget(show);
    // The text just handed over is noted as rendered before the load starts. A render caused by
    // runSearch() then finds no difference and leaves the field, and the cursor in it, as they
    // are.
    const auto runSearch = [this] {
        m_model->setSearch(m_search->text());
        m_renderedSearch = m_model->search();
        m_model->runSearch();
    };
    connect(m_search, &QLineEdit::returnPressed, this, runSearch);
    connect(show, &QPushButton::clicked, this, runSearch);
    connect(m_dateButton, &QPushButton::clicked, this, [this] { QCoro::connect(pickDate(), this, [] {}); });

    m_calendarTools = new QWidget;
    m_calendarTools->setObjectName(u"calendarTools"_s);
    m_sundayNotice = noticeLabel(u"sundayNotice"_s, QColor(0xFF, 0xE7, 0xA8));
    auto *refreshCalendar = Theme::outlinedButton(u"Refresh Kalender"_s, Icons::Refresh);
    refreshCalendar->setObjectName(u"refreshCalendarButton"_s);
    connect(refreshCalendar, &QPushButton::clicked, m_model, &SchedulesModel::reload);
    auto *calendarLayout = new QHBoxLayout(m_calendarTools);
    calendarLayout->setContentsMargins(0, 0, 0, 0);
    calendarLayout->setSpacing(10);
    calendarLayout->addWidget(m_sundayNotice, 1);
    calendarLayout->addWidget(refreshCalendar, 0, Qt::AlignVCenter);

    // ---- body ----
    m_body = new QStackedWidget;
    m_body->setObjectName(u"scheduleBody"_s);
    m_loadingView = new QWidget;
    m_loadingView->setObjectName(u"loadingView"_s);
    auto *loadingLayout = new QVBoxLayout(m_loadingView);
    auto *indicator = new BusyIndicator;
    indicator->setObjectName(u"loadingIndicator"_s);
    indicator->setAccessibleName(u"Memuat jadwal"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);
    m_errorView = new ErrorState(QString(), [this] { m_model->reload(); });
    m_errorView->setObjectName(u"errorView"_s);

    m_dailyEmpty = new EmptyState(
        u"Tidak ada jadwal"_s,
        u"Belum ada jadwal pada tanggal ini. Pasien lama/aktif dapat dibuat langsung melalui tombol Buat Jadwal Harian."_s,
        Icons::CalendarToday);
    m_dailyEmpty->setObjectName(u"dailyEmpty"_s);
    m_dailyRows = new LinesTableModel(dailyHeaders(), this);
    m_dailyTable = new ScheduleTableView(m_dailyRows, dailyColumnWidths(), u"Aksi"_s);
    m_dailyTable->setObjectName(u"dailyTable"_s);
    // The number is a column position, so it has to agree with the order used by dailyHeaders()
    // and dailyColumnWidths(). The same goes for the waitlist table below.
    m_dailyTable->setStretchColumn(6);
    m_dailyTable->setAccessibleName(u"Jadwal harian"_s);
    m_dailyTable->setAccessibleDescription(
        u"Enter membuka aksi jadwal; tombol menu atau Shift+F10 membuka menu konteks."_s);
    // The row number is resolved to its record at the moment of the request. The menu actions then
    // keep a copy of that record, so a reload while the menu is open cannot make them act on
    // another row.
    connect(m_dailyTable, &ScheduleTableView::actionRequested, this, [this](int row, const QPoint &at) {
        scheduleMenu(m_dailyRows->rowAt(row).record, false)->popup(at);
    });
    connect(m_dailyTable, &ScheduleTableView::contextMenuRequested, this, [this](int row, const QPoint &at) {
        scheduleMenu(m_dailyRows->rowAt(row).record, true)->popup(at);
    });

    // The panel reads its rows and ticks from the same model as the page. What needs a dialog
    // comes back here as a signal, because the page owns the dialogs and the reload that follows
    // them.
    m_patients = new ScheduledPatientsPanel(m_model);
    connect(m_patients, &ScheduledPatientsPanel::detailRequested, this,
            [this](const QJsonObject &patient) { QCoro::connect(openScheduledPatient(patient), this, [] {}); });
    connect(m_patients, &ScheduledPatientsPanel::stagingRequested, this,
            [this](const QJsonObject &patient) { QCoro::connect(stageScheduledPatient(patient), this, [] {}); });
    connect(m_patients, &ScheduledPatientsPanel::continuationRequested, this,
            [this](const QJsonObject &patient) { continueScheduledPatient(patient); });
    connect(m_patients, &ScheduledPatientsPanel::archiveRequested, this,
            [this](const QList<QJsonObject> &patients) { QCoro::connect(openBulkArchive(patients), this, [] {}); });
    connect(m_patients, &ScheduledPatientsPanel::contextMenuRequested, this, &SchedulesPage::openPatientMenu);

    m_calendarView = new QWidget;
    m_calendarView->setObjectName(u"calendarView"_s);
    buildCalendarBody(m_calendarView);

    m_waitlistEmpty = new EmptyState(
        u"Belum ada inden pasien baru"_s,
        u"Inden digunakan untuk pasien baru yang belum memperoleh slot jadwal. Pasien lama/aktif dapat langsung dibuatkan Jadwal Harian."_s,
        Icons::Inbox);
    m_waitlistEmpty->setObjectName(u"waitlistEmpty"_s);
    m_waitlistRows = new LinesTableModel(waitlistHeaders(), this);
    m_waitlistTable = new ScheduleTableView(m_waitlistRows, waitlistColumnWidths(), u"Aksi"_s);
    m_waitlistTable->setObjectName(u"waitlistTable"_s);
    m_waitlistTable->setStretchColumn(4);
    m_waitlistTable->setAccessibleName(u"Inden pasien baru"_s);
    // Both signals lead to the same menu: unlike the daily list, the waitlist makes no difference
    // between its action button and its context menu.
    connect(m_waitlistTable, &ScheduleTableView::actionRequested, this, [this](int row, const QPoint &at) {
        waitlistMenu(m_waitlistRows->rowAt(row).record)->popup(at);
    });
    connect(m_waitlistTable, &ScheduleTableView::contextMenuRequested, this, [this](int row, const QPoint &at) {
        waitlistMenu(m_waitlistRows->rowAt(row).record)->popup(at);
    });

    // The casts give the list one element type, which the loop needs to deduce it. Adding a view
    // to the stack also makes the stack its parent.
    for (QWidget *view : {m_loadingView, static_cast<QWidget *>(m_errorView), static_cast<QWidget *>(m_dailyEmpty),
                          static_cast<QWidget *>(m_dailyTable), static_cast<QWidget *>(m_patients), m_calendarView,
                          static_cast<QWidget *>(m_waitlistEmpty), static_cast<QWidget *>(m_waitlistTable)})
        m_body->addWidget(view);

    HardShadowFrame *card = Theme::makeCard(nullptr, true);
    card->setObjectName(u"bodyCard"_s);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    cardLayout->addWidget(m_body);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    column->setSpacing(14);
    column->addWidget(m_header);
    column->addWidget(modes);
    column->addWidget(m_legend);
    column->addWidget(m_searchRow);
    column->addWidget(m_calendarTools);
    // The card is the one part of the column with a stretch factor, so extra height goes to the
    // table or the calendar and not to the rows above.
    column->addWidget(card, 1);

    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    // The shortcut works while the focus is on the page or on one of its child widgets, so it does
    // not compete with the same key used elsewhere in the window.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, m_model, &SchedulesModel::reload);

    connect(m_model, &SchedulesModel::changed, this, &SchedulesPage::render);
    // Set by hand once: m_renderedMode already starts as Schedule, so the first render() sees no
    // change of mode and would leave the hint empty.
    m_search->setPlaceholderText(searchHint(Mode::Schedule));
    // The model begins in the loading state, so this first render shows the busy indicator and
    // hides the tools of the other modes. start() comes last, when the widgets exist and changed()
    // is connected, so that no answer can meet a half-built page.
    render();
    m_model->start();
}

SchedulesPage::~SchedulesPage() = default;

// Called once by the constructor. It creates the title, the notice and the grid empty;
// renderBody() fills them whenever the calendar is shown.
void SchedulesPage::buildCalendarBody(QWidget *body)
{
    auto *previous = Theme::outlinedButton(u"Bulan Sebelumnya"_s, Icons::ChevronLeft);
    previous->setObjectName(u"previousMonthButton"_s);
    auto *next = Theme::outlinedButton(u"Bulan Berikutnya"_s, Icons::ChevronRight);
    next->setObjectName(u"nextMonthButton"_s);
    // The reversed direction puts the arrow after the text, so that it points outwards on the
    // right as the other button's arrow does on the left.
    next->setLayoutDirection(Qt::RightToLeft);
    m_monthTitle = Theme::headingLabel(QString(), 22, 900);
    m_monthTitle->setObjectName(u"monthTitle"_s);
    m_monthTitle->setAlignment(Qt::AlignCenter);
    connect(previous, &QPushButton::clicked, this, [this] { m_model->changeCalendarMonth(-1); });
    connect(next, &QPushButton::clicked, this, [this] { m_model->changeCalendarMonth(+1); });
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 10, 0);
    titleRow->addWidget(previous);
    titleRow->addStretch(1);
    titleRow->addWidget(m_monthTitle);
    titleRow->addStretch(1);
    titleRow->addWidget(next);

    m_officialNotice = noticeLabel(u"officialDataNotice"_s, QColor(0xFF, 0xE7, 0xA8));
    m_calendar = new CalendarMonthView;
    // The grid talks to the model directly. Opening a day changes the mode there, and the page
    // follows through changed() like after any other step.
    connect(m_calendar, &CalendarMonthView::dateActivated, m_model, &SchedulesModel::openCalendarDate);
    connect(m_calendar, &CalendarMonthView::monthStepRequested, m_model, &SchedulesModel::changeCalendarMonth);

    // Only the grid and its legend scroll (on a small screen); the title and the notice stay.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(4, 0, 10, 4);
    column->setSpacing(12);
    column->addWidget(m_calendar, 1);
    column->addWidget(legend({{QColor(0xFF, 0xD8, 0xD3), u"Tanggal merah pemerintah \u2192 jadwal baru otomatis +7 hari"_s},
                              {QColor(0xB9, 0xE3, 0xC6), u"Hari ini"_s},
                              {Theme::White, u"Klik tanggal untuk buka Jadwal Harian"_s}},
                             u"calendarLegend"_s, false));
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content take the full size of the view, so the grid can grow with the window.
    // Without it the content would keep its preferred size however much room there is.
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 0, 0);
    layout->setSpacing(12);
    layout->addLayout(titleRow);
    layout->addWidget(m_officialNotice);
    layout->addWidget(scroll, 1);
}

// ---- drawing ------------------------------------------------------------------------------------

void SchedulesPage::render()
{
    // Runs after every changed() and can be repeated at any time: it reads the model and sets the
    // widgets, and starts no load. The header, tools and search are brought up to date in the
    // loading and error states too; which view the card shows is left to renderBody().
    const Mode mode = m_model->mode();
    if (QAbstractButton *segment = m_modes->button(int(mode)))
        segment->setChecked(true);
    m_sundayButton->setText(m_model->sundayEnabled() ? u"Minggu: Aktif"_s : u"Minggu: Nonaktif"_s);
    // Each tool is visible in the mode it belongs to. The Sunday button is not in this list, since
    // its setting applies to the page as a whole.
    m_directButton->setVisible(mode == Mode::Schedule);
    m_recurringButton->setVisible(mode == Mode::Schedule);
    m_fullScreenButton->setVisible(mode == Mode::Calendar);
    m_addWaitlistButton->setVisible(mode == Mode::Waitlist);
    m_legend->setVisible(mode == Mode::Schedule);
    m_searchRow->setVisible(mode != Mode::Calendar);
    m_calendarTools->setVisible(mode == Mode::Calendar);
    m_dateButton->setVisible(mode == Mode::Schedule);
    m_dateButton->setText(fmtDate(QJsonValue(m_model->day())));
    m_dateButton->setAccessibleName(u"Tanggal jadwal harian: "_s + fmtDate(QJsonValue(m_model->day())));
    // The hint is replaced on a change of mode alone, and m_renderedMode remembers for which mode
    // it was last set.
    if (mode != m_renderedMode) {
        m_renderedMode = mode;
        m_search->setPlaceholderText(searchHint(mode));
    }
    // The search belongs to the mode: a mode chosen (again) starts with the model's empty one.
    if (m_model->search() != m_renderedSearch) {
        m_renderedSearch = m_model->search();
        m_search->setText(m_renderedSearch);
    }
    m_sundayNotice->setText(
        m_model->sundayEnabled()
            ? u"Tanggal merah pemerintah memindahkan jadwal baru ke hari yang sama pada minggu berikutnya. Penjadwalan hari Minggu sedang AKTIF."_s
            : u"Tanggal merah pemerintah memindahkan jadwal baru ke hari yang sama pada minggu berikutnya. Penjadwalan hari Minggu sedang NONAKTIF dan jadwal baru hari Minggu akan ditolak."_s);
    renderBody();
}

void SchedulesPage::renderBody()
{
    // Loading is tested before the error, so a retry shows the indicator instead of the old
    // message. Both branches leave before the built revision is noted, so data that changed in the
    // meantime is still drawn when a content view comes next.
    if (m_model->isLoading()) {
        m_body->setCurrentWidget(m_loadingView);
        return;
    }
    if (!m_model->errorMessage().isEmpty()) {
        m_errorView->setMessage(m_model->errorMessage());
        m_body->setCurrentWidget(m_errorView);
        return;
    }
    const Mode mode = m_model->mode();
    // Filling a table or the grid is skipped when nothing new has to be drawn. With revision 4
    // built for the daily list, another render at revision 4 keeps the rows, while revision 5 or a
    // switch to the waitlist fills its view afresh. The mode has to be compared as well, because
    // the revision is one number shared by the four modes.
    const bool rebuild = m_builtRevision != m_model->dataRevision() || m_builtMode != mode;
    m_builtRevision = m_model->dataRevision();
    m_builtMode = mode;
    switch (mode) {
    case Mode::Schedule:
        if (rebuild) {
            QList<TableRow> rows;
            rows.reserve(m_model->dailyRows().size());
            for (const QJsonObject &row : m_model->dailyRows())
                rows.append(dailyTableRow(row));
            m_dailyRows->setRows(std::move(rows));
            m_dailyTable->fitRows();
        }
        // Which of the two views is shown is decided on each render and not just after a rebuild,
        // because the loading or error view may have been in front since. The cast gives both
        // branches of the condition one type.
        m_body->setCurrentWidget(m_model->dailyRows().isEmpty() ? static_cast<QWidget *>(m_dailyEmpty)
                                                                : m_dailyTable);
        break;
    case Mode::Patients:
        // Drawn each time, without regard to rebuild: the panel also shows the ticks, and the
        // revision counts changes of rows and calendar data, not of the selection.
        m_patients->render();
        m_body->setCurrentWidget(m_patients);
        break;
    case Mode::Calendar: {
        // The month shown is that of the selected date; there is no separate month in the page.
        // The title and the notice are cheap and set each time, while the grid is replaced just
        // when its data or the mode changed.
        const QDate date = m_model->selectedDate().date();
        m_monthTitle->setText(monthTitle(date.year(), date.month()));
        m_officialNotice->setText(
            u"Master tanggal merah pemerintah untuk "_s + QString::number(date.year()) +
            u" belum tersedia. Kalender tetap dapat dipakai, tetapi auto-geser hanya berlaku pada tanggal merah yang sudah tersimpan di server."_s);
        m_officialNotice->setVisible(!m_model->officialDataAvailable());
        if (rebuild)
            m_calendar->setGrid(m_model->calendarGrid());
        m_body->setCurrentWidget(m_calendarView);
        break;
    }
    case Mode::Waitlist:
        // Follows the same pattern as the daily list: the rows are replaced first and the table is
        // fitted to them afterwards, then the view is chosen by whether there are rows.
        if (rebuild) {
            QList<TableRow> rows;
            for (const QJsonObject &row : m_model->waitlistRows())
                rows.append(waitlistTableRow(row));
            m_waitlistRows->setRows(std::move(rows));
            m_waitlistTable->fitRows();
        }
        m_body->setCurrentWidget(m_model->waitlistRows().isEmpty() ? static_cast<QWidget *>(m_waitlistEmpty)
                                                                   : m_waitlistTable);
        break;
    }
}

// ---- menus --------------------------------------------------------------------------------------

QMenu *SchedulesPage::scheduleMenu(const QJsonObject &schedule, bool context)
{
    // The caller shows the menu with popup(), which returns at once, so nobody is left to free it:
    // it deletes itself when it closes. The page is its parent as well, which covers a page
    // destroyed while the menu is open.
    auto *menu = new QMenu(this);
    menu->setObjectName(context ? u"scheduleContextMenu"_s : u"scheduleActionMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);
    if (!context)
        menu->setToolTip(u"Aksi jadwal"_s);
    for (const ActionEntry &entry : scheduleActionEntries(schedule, context)) {
        if (entry.separatorBefore)
            menu->addSeparator();
        QAction *action = menu->addAction(entry.label);
        action->setEnabled(entry.enabled);
        // The action and the record are captured by value, because the loop's entry and the
        // caller's reference are gone by the time the user picks something.
        const ScheduleAction which = entry.action;
        connect(action, &QAction::triggered, this, [this, which, schedule] { runScheduleAction(which, schedule); });
    }
    return menu;
}

// The entries are the same for each waitlist record; the record matters just for what the chosen
// action works on. Ownership is as in scheduleMenu().
QMenu *SchedulesPage::waitlistMenu(const QJsonObject &entry)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"waitlistMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const WaitlistActionEntry &item : waitlistActionEntries()) {
        if (item.separatorBefore)
            menu->addSeparator();
        QAction *action = menu->addAction(item.label);
        const WaitlistAction which = item.action;
        connect(action, &QAction::triggered, this, [this, which, entry] { runWaitlistAction(which, entry); });
    }
    return menu;
}

void SchedulesPage::openPatientMenu(const QJsonObject &patient, const QPoint &globalPos)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"patientContextMenu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(u"Lihat semua jadwal pasien"_s), &QAction::triggered, this,
            [this, patient] { QCoro::connect(openScheduledPatient(patient), this, [] {}); });
    connect(menu->addAction(u"Lanjut paket / ubah pola"_s), &QAction::triggered, this,
            [this, patient] { continueScheduledPatient(patient); });
    // The archive dialog takes a list of patients, so one patient from the menu is passed as a
    // list of one. The patients ticked in the panel play no part in this choice.
    connect(menu->addAction(u"Pilih jadwal untuk diarsipkan"_s), &QAction::triggered, this,
            [this, patient] { QCoro::connect(openBulkArchive({patient}), this, [] {}); });
    menu->popup(globalPos);
}

// ---- actions ------------------------------------------------------------------------------------

void SchedulesPage::runScheduleAction(ScheduleAction action, const QJsonObject &schedule)
{
    // Three actions have a path of their own: one opens the recurring dialog, one the archive
    // dialog, and one asks for confirmation instead of showing a form. The rest share
    // runScheduleDialog(), so an action added to the enum has to be handled there or here, or it
    // does nothing.
    switch (action) {
    case ScheduleAction::ContinuePackage:
        continuePackage(schedule);
        return;
    case ScheduleAction::ManagePatientSchedules:
        QCoro::connect(openBulkArchive({schedule}), this, [] {});
        return;
    case ScheduleAction::StageValidation:
        QCoro::connect(stageValidation(schedule), this, [] {});
        return;
    default:
        QCoro::connect(runScheduleDialog(action, schedule), this, [] {});
    }
}

// Opens the dialog of one action and, if it was accepted, shows the notice that belongs to it. The
// record is taken by value: a coroutine keeps its parameters in its own frame, but a reference
// would point to the caller's object, which can be gone after the first wait. The other coroutines
// of the page take their arguments by value for the same reason.
QCoro::Task<void> SchedulesPage::runScheduleDialog(ScheduleAction action, QJsonObject schedule)
{
    // Turns null when the page is destroyed. After each co_await it has to be tested before the
    // page or the model is used, since "this" would otherwise point to freed memory.
    QPointer self(this);
    const ApiClient api = m_model->api();
    QPointer<QDialog> dialog;
    QString notice;
    switch (action) {
    case ScheduleAction::Edit:
        dialog = new EditScheduleDialog(api, schedule, this);
        notice = u"Jadwal berhasil diperbarui."_s;
        break;
    case ScheduleAction::Status:
        dialog = new StatusScheduleDialog(api, schedule, this);
        notice = u"Status jadwal berhasil diperbarui."_s;
        break;
    case ScheduleAction::Reschedule:
        dialog = new RescheduleScheduleDialog(api, schedule, this);
        notice = u"Jadwal pengganti berhasil dibuat. Jadwal lama tetap tersimpan sebagai riwayat."_s;
        break;
    case ScheduleAction::Delete:
        dialog = new DeleteScheduleDialog(api, schedule, this);
        notice = u"Jadwal salah berhasil diarsipkan; histori klinis tetap tersimpan."_s;
        break;
    // An action without a dialog ends here, before anything is awaited, so the code below always
    // has a dialog to open.
    default:
        co_return;
    }
    const std::optional<int> result = co_await openAndWait(dialog);
    // The dialog is a child of the page and may have gone with it, hence the test. It is released
    // before the result is looked at, so a cancelled dialog is freed too and does not pile up
    // under the page.
    if (dialog)
        dialog->deleteLater();
    // An empty result is unequal to Accepted as well, so a wait that ends without an answer is
    // treated like a cancel: no notice and no reload.
    if (!self || result != QDialog::Accepted)
        co_return;
    showNotice(this, notice);
    m_model->reload();
    // Of these actions, two free a slot. The record passed on is the one from before the change,
    // so it still names the date and time that have become empty. The reload has been asked for
    // already, and the list does not wait for the user's answer to the offer.
    if (action == ScheduleAction::Delete || action == ScheduleAction::Reschedule) {
        QCoro::Task<void> offering = offerFreedSlot(schedule);
        co_await std::move(offering);
    }
}

// Follows up a freed slot in three steps, each of which can end it quietly: the model looks for a
// waiting patient, the user confirms, and the schedule dialog opens with the slot and the waitlist
// entry filled in. Without an offer the user sees nothing.
QCoro::Task<void> SchedulesPage::offerFreedSlot(QJsonObject freed)
{
    QPointer self(this);
    QCoro::Task<std::optional<SchedulesModel::FreedSlotOffer>> asked = m_model->freedSlotOffer(freed);
    const std::optional<SchedulesModel::FreedSlotOffer> offer = co_await std::move(asked);
    if (!self || !offer)
        co_return;
    // Refers into the offer, which lives in the coroutine's frame until the end, so the reference
    // stays valid across the waits below.
    const QJsonObject &entry = offer->entry;
    // The eight values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls a "%1" inside a name would be taken for a marker by the next call.
    const bool confirmed = co_await confirm(
        u"Slot kosong untuk pasien inden?"_s,
        u"Slot %1 pukul %2-%3 bersama %4 (%5) sekarang kosong. %6 (%7) menunggu layanan yang sama sejak %8. Jadwalkan sekarang?"_s
            .arg(fmtDate(freed.value(u"schedule_date"_s)), timeText(offer->slot.start), timeText(offer->slot.end),
                 compactName(freed.value(u"provider_name"_s)), compactName(freed.value(u"service_name"_s)),
                 compactName(entry.value(u"patient_name_snapshot"_s)), compactName(entry.value(u"waitlist_code"_s)),
                 fmtDate(entry.value(u"created_at"_s))),
        u"Jadwalkan Inden"_s);
    if (!self || !confirmed)
        co_return;
    QPointer<ScheduleDialog> dialog(new ScheduleDialog(m_model->api(), offer->slot, entry, this));
    const std::optional<int> result = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return;
    showNotice(this, u"Pasien inden dijadwalkan ke slot yang kosong."_s);
    m_model->reload();
}

// Shows the calendar as a dialog of its own that starts from the selected date and the Sunday
// setting. It can end in two ways: with a chosen day, which opens the daily list, or without one,
// which leads back to the month view.
QCoro::Task<void> SchedulesPage::openFullScreen()
{
    QPointer self(this);
    QPointer<FullScreenScheduleCalendar> screen(new FullScreenScheduleCalendar(
        m_model->api(), m_model->selectedDate().date(), m_model->sundayEnabled(), this,
        [this] { return m_model->now().date(); }));
    // The whole screen also where no window manager honours the full-screen state.
    if (const QScreen *display = window()->screen())
        screen->setGeometry(display->geometry());
    screen->setWindowState(Qt::WindowFullScreen);
    const std::optional<int> result = co_await openAndWait(screen);
    // The date is copied out while the dialog still exists; if the dialog is gone there is no
    // date, and the end counts as a plain close.
    std::optional<QDate> chosen = screen ? screen->chosenDate() : std::nullopt;
    if (screen)
        screen->deleteLater();
    if (!self)
        co_return;
    if (result == QDialog::Accepted && chosen) {
        m_model->openCalendarDate(*chosen);
        co_return;
    }
    // Reads the calendar again after a close without a day, provided the page is still in that
    // mode. After a chosen day this is not needed, since openCalendarDate() moves on to the daily
    // list.
    if (m_model->mode() == Mode::Calendar)
        m_model->reload();
}

QCoro::Task<void> SchedulesPage::openSettings()
{
    QPointer self(this);
    QPointer<QDialog> dialog(new ScheduleSettingsDialog(m_model->api(), m_model->sundayEnabled(), this));
    const std::optional<int> result = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return;
    showNotice(this, u"Pengaturan penjadwalan disimpan."_s);
    // The setting is awaited before the list is asked for, so the two requests run one after the
    // other. That makes a second wait, and the page has to be tested again after it.
    QCoro::Task<void> settings = m_model->loadScheduleSettings();
    co_await std::move(settings);
    if (!self)
        co_return;
    // Changed settings may change what the list holds: it is read again from its first page.
    if (m_model->mode() == Mode::Patients)
        m_model->showPatientPage(1);
    else
        m_model->reload();
}

// Serves two uses: without an entry the dialog adds a patient to the waitlist, with one it edits
// that entry. Only an accepted dialog leads to a notice and a load.
QCoro::Task<void> SchedulesPage::openWaitlistDialog(std::optional<QJsonObject> entry)
{
    QPointer self(this);
    // Noted before the entry is moved into the dialog, because the notice after the wait still
    // depends on it.
    const bool editing = entry.has_value();
    QPointer<QDialog> dialog(new WaitlistDialog(m_model->api(), std::move(entry), this));
    const std::optional<int> result = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return;
    showNotice(this, editing ? u"Data inden berhasil diperbarui."_s : u"Pasien baru masuk ke daftar inden."_s);
    // The waitlist is on show already (its buttons live there): read again, keeping the search.
    if (m_model->mode() == Mode::Waitlist)
        m_model->reload();
    else
        m_model->setMode(Mode::Waitlist);
}

// The question and the deletion are the dialog's business; the page acts on the accepted result by
// reloading, which keeps the mode and the search.
QCoro::Task<void> SchedulesPage::deleteWaitlistEntry(QJsonObject entry)
{
    QPointer self(this);
    QPointer<QDialog> dialog(new DeleteWaitlistDialog(m_model->api(), std::move(entry), this));
    const std::optional<int> result = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return;
    showNotice(this, u"Data inden dihapus dari daftar aktif. Riwayat tetap tercatat di audit."_s);
    m_model->reload();
}

// Asks a yes or no question and returns true for a click on the confirming button alone.
// Cancelling, closing the box and losing it together with the page all give false. The page itself
// may be gone when this returns, so callers test their own pointer before they use the answer.
QCoro::Task<bool> SchedulesPage::confirm(QString title, QString text, QString confirmText)
{
    QPointer<QMessageBox> box(new QMessageBox(this));
    box->setObjectName(u"confirmDialog"_s);
    box->setWindowTitle(title);
    // The title is set inside markup, so it is escaped first; otherwise a "<" or "&" in it would
    // be read as HTML.
    box->setText(u"<b>"_s + title.toHtmlEscaped() + u"</b>"_s);
    box->setInformativeText(text);
    box->setIcon(QMessageBox::Question);
    QPushButton *cancel = box->addButton(u"Batal"_s, QMessageBox::RejectRole);
    cancel->setObjectName(u"cancelButton"_s);
    QPushButton *yes = box->addButton(confirmText, QMessageBox::AcceptRole);
    yes->setObjectName(u"confirmButton"_s);
    // Enter falls on cancel, so a hasty key press does not confirm.
    box->setDefaultButton(cancel);
    // The result is ignored on purpose: for buttons added with a role it is not a standard code
    // that tells them apart, so the clicked button is compared instead.
    co_await openAndWait(box);
    const bool confirmed = box && box->clickedButton() == yes;
    if (box)
        box->deleteLater();
    co_return confirmed;
}

// Puts the recurring plan behind one daily schedule into the validation queue. The steps run from
// cheap to final: the plan id is checked locally, the user confirms, and then the request is sent.
QCoro::Task<void> SchedulesPage::stageValidation(QJsonObject schedule)
{
    QPointer self(this);
    const qint64 plan = intValue(schedule.value(u"schedule_plan_id"_s));
    // Plan ids start at 1, so a smaller value means that the schedule was made without a recurring
    // plan and there is nothing to queue. The user is told so before a confirmation is asked for.
    if (plan < 1) {
        showNotice(this, u"Jadwal harian ini belum terkait pola/paket. Gunakan Jadwal Tetap untuk membuat draf validasi."_s);
        co_return;
    }
    const bool confirmed = co_await confirm(
        u"Masukkan pola jadwal ke Validasi Layanan?"_s,
        u"Gunakan hanya untuk jadwal yang belum mempunyai Detail Layanan Pasien. Server akan menolak pola yang sudah terkait data aktif untuk mencegah duplikasi pembayaran."_s,
        u"Masukkan ke Validasi"_s);
    if (!self || !confirmed)
        co_return;
    // The model raises a failed request as an exception, including a refusal by the server. It is
    // caught here because nothing above the coroutine would show it to the user.
    try {
        co_await m_model->stageValidation(plan);
        if (!self)
            co_return;
        showNotice(this, u"Pola jadwal terdaftar untuk Validasi Layanan."_s);
        m_model->reload();
    } catch (const std::exception &error) {
        // The failure can arrive after the page was closed, just as the success can, so the test
        // is needed on this path too.
        if (!self)
            co_return;
        showNotice(this, u"Tidak dapat memasukkan ke validasi: "_s + ::errorText(error));
    }
}

// The counterpart of stageValidation() for a row of the patient list. It takes the plan from the
// field with the patient's latest plan, names the patient in the question, and leaves the list as
// it is after a success instead of loading it again.
QCoro::Task<void> SchedulesPage::stageScheduledPatient(QJsonObject patient)
{
    QPointer self(this);
    const qint64 plan = intValue(patient.value(u"latest_schedule_plan_id"_s));
    if (plan < 1) {
        showNotice(this, u"Pasien belum mempunyai pola Jadwal Tetap yang bisa divalidasi."_s);
        co_return;
    }
    const QString name = compactName(patient.value(u"patient_name_snapshot"_s));
    const bool confirmed = co_await confirm(
        u"Periksa sebelum Validasi Layanan"_s,
        u"Masukkan pola jadwal terakhir pasien "_s + name +
            u" ke antrean Validasi? Hanya lakukan untuk paket yang belum memiliki detail layanan. Data lama yang sudah dibayar tidak boleh divalidasi dua kali."_s,
        u"Lanjutkan"_s);
    if (!self || !confirmed)
        co_return;
    try {
        co_await m_model->stageValidation(plan);
        if (!self)
            co_return;
        showNotice(this, u"Jadwal sudah masuk Validasi Layanan."_s);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        showNotice(this, u"Gagal memasukkan jadwal ke validasi: "_s + ::errorText(error));
    }
}

// The result of the dialog is not looked at: whichever way it was closed, the current mode is
// loaded again.
QCoro::Task<void> SchedulesPage::openScheduledPatient(QJsonObject patient)
{
    QPointer self(this);
    QPointer<QDialog> dialog(new ScheduledPatientDetailDialog(m_model->api(), compactName(patient.value(u"no_rm"_s)),
                                                              compactName(patient.value(u"patient_name_snapshot"_s)),
                                                              this));
    co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    if (!self)
        co_return;
    m_model->reload();
}

// Offers the selected date as the starting point. After a success it uses setMode() and not
// reload(), which also clears the search, so that an old search text does not hide the new
// schedule.
QCoro::Task<void> SchedulesPage::addDirectSchedule()
{
    QPointer self(this);
    QPointer<QDialog> dialog(new DirectScheduleDialog(m_model->api(), m_model->selectedDate().date(), this));
    const std::optional<int> result = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return;
    m_model->setMode(Mode::Schedule);
}

// Reached from the panel with the ticked patients, and from the two context menus with a single
// record. In each case the dialog gets the list and decides what is archived.
QCoro::Task<void> SchedulesPage::openBulkArchive(QList<QJsonObject> patients)
{
    if (patients.isEmpty())
        co_return;
    QPointer self(this);
    QPointer<BulkArchiveDialog> dialog(new BulkArchiveDialog(m_model->api(), std::move(patients), this));
    // Has to come before the dialog is opened, so that it works from the start with the date of
    // the model's clock.
    dialog->model()->setToday(m_model->now().date());
    const std::optional<int> result = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return;
    showNotice(this, u"Jadwal yang dipilih telah diarsipkan."_s);
    // The ticks outlive pages and searches, so they would still point to the archived patients if
    // they were not cleared here. A cancelled dialog returns above and keeps them.
    m_model->clearSelection();
    m_model->reload();
}

// Opens the recurring dialog for the patient of a daily schedule. The dialog expects a patient
// under other keys than a schedule uses, so the three identifying fields are copied under those
// names.
void SchedulesPage::continuePackage(const QJsonObject &record)
{
    const QJsonObject patient{{u"id"_s, record.value(u"patient_external_id"_s)},
                              {u"no_rm"_s, record.value(u"no_rm"_s)},
                              {u"nama_pasien"_s, record.value(u"patient_name_snapshot"_s)}};
    QString code = valueText(record.value(u"package_service_code"_s));
    // The package's code is preferred and the schedule's own service is the fallback; "-" counts
    // as no code, like an empty text. With "-" for the package and "AB" for the service the result
    // is "AB"; with "-" in both, no service is passed and the dialog opens without one.
    if (code.isEmpty() || code == u"-"_s)
        code = valueText(record.value(u"service_code"_s));
    QCoro::connect(openRecurring(patient, code.isEmpty() || code == u"-"_s ? std::nullopt : std::optional(code), true,
                                 m_model->selectedDate().date(), u"Paket lanjutan berhasil dijadwalkan."_s),
                   this, [] {});
}

// Does for a row of the patient list what continuePackage() does for a daily schedule, with three
// differences: the service code has no package code before it, the start is today instead of the
// selected date, and the empty notice means that no message follows.
void SchedulesPage::continueScheduledPatient(const QJsonObject &patient)
{
    const QJsonObject record{{u"id"_s, patient.value(u"patient_external_id"_s)},
                             {u"no_rm"_s, patient.value(u"no_rm"_s)},
                             {u"nama_pasien"_s, patient.value(u"patient_name_snapshot"_s)}};
    const QString code = valueText(patient.value(u"service_code"_s));
    QCoro::connect(openRecurring(record, code.isEmpty() || code == u"-"_s ? std::nullopt : std::optional(code), true,
                                 m_model->now().date(), QString()),
                   this, [] {});
}

// The shared end of the three ways to a recurring plan: the header button, a daily schedule and a
// listed patient. They differ in the inputs and the notice; the wait, the clean-up and the reload
// are the same.
QCoro::Task<void> SchedulesPage::openRecurring(std::optional<QJsonObject> patient, std::optional<QString> serviceCode,
                                               bool continuation, QDate start, QString notice)
{
    QPointer self(this);
    RecurringDialogInputs inputs;
    inputs.startDate = start;
    inputs.sundayEnabled = m_model->sundayEnabled();
    inputs.patient = std::move(patient);
    inputs.serviceCode = std::move(serviceCode);
    inputs.continuation = continuation;
    QPointer<QDialog> dialog(new RecurringScheduleDialog(m_model->api(), inputs, this));
    const std::optional<int> result = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return;
    // An empty text is the caller's way of asking for no message. The reload below happens in
    // either case.
    if (!notice.isEmpty())
        showNotice(this, notice);
    m_model->reload();
}

// Whatever is neither Schedule nor Edit goes to the delete dialog, so an action added to the enum
// needs a branch of its own before the last one.
void SchedulesPage::runWaitlistAction(WaitlistAction action, const QJsonObject &entry)
{
    if (action == WaitlistAction::Schedule)
        QCoro::connect(scheduleFromWaitlist(entry), this, [] {});
    else if (action == WaitlistAction::Edit)
        QCoro::connect(openWaitlistDialog(entry), this, [] {});
    else
        QCoro::connect(deleteWaitlistEntry(entry), this, [] {});
}

// Books a waiting patient on the selected date, in contrast to offerFreedSlot(), which passes a
// fixed slot to the same dialog. After a success the page leaves the waitlist for the daily list,
// where the search starts empty.
QCoro::Task<void> SchedulesPage::scheduleFromWaitlist(QJsonObject entry)
{
    QPointer self(this);
    QPointer<QDialog> dialog(new ScheduleDialog(m_model->api(), m_model->selectedDate().date(), entry, this));
    const std::optional<int> result = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return;
    m_model->setMode(Mode::Schedule);
}

// Lets the user choose a day from 365 days before today to 730 days after it. The limits follow
// the model's today and not the selected date, so they do not drift when the user picks one far
// date after another.
QCoro::Task<void> SchedulesPage::pickDate()
{
    QPointer self(this);
    const QDate today = m_model->now().date();
    QPointer picker(new DatePickerDialog(m_model->selectedDate().date(), today.addDays(-365), today.addDays(730),
                                         u"Pilih tanggal jadwal harian"_s, this));
    const std::optional<int> result = co_await openAndWait(picker);
    // Without the dialog there is no date to read, so both pointers are tested here together.
    if (!self || !picker)
        co_return;
    // The date is read before the dialog is given up for deletion, and it is used only if the
    // dialog was accepted; a cancel leaves the selected date as it was and starts no load.
    const QDate chosen = picker->selectedDate();
    picker->deleteLater();
    if (result == QDialog::Accepted)
        m_model->pickDate(chosen);
}
