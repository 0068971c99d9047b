/*
 * Shows one patient's schedules a page at a time in a modal dialog whose body is a stack of four
 * views: loading, error, empty and list. A load goes through load() and fetch(), which stores the
 * answer in the members and then has render() pick the view from them. The constructor starts the
 * first load itself, and Refresh, the pager buttons and the error view start later ones. A newer
 * request supersedes an older one through m_sequence, so only the latest answer reaches the
 * screen.
 */
#include "pages/schedules/scheduled_patient_detail_dialog.h"

#include "core/api/api_exception.h"
#include "pages/schedules/schedule_requests.h"
#include "pages/schedules/schedule_table.h"
#include "pages/schedules/schedule_table_rows.h"
#include "ui/busy_indicator.h"
#include "ui/empty_state.h"
#include "ui/error_state.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

// m_table is built from m_model, so m_model has to stay declared ahead of it in the class. The
// model takes the dialog as its parent because, unlike the widgets, no layout or stack will adopt
// it.
ScheduledPatientDetailDialog::ScheduledPatientDetailDialog(ApiClient api, QString noRm, const QString &name,
                                                           QWidget *parent)
    : QDialog(parent)
    , m_api(std::move(api))
    , m_noRm(std::move(noRm))
    , m_body(new QStackedWidget)
    , m_loadingView(new QWidget)
    , m_errorView(new ErrorState(QString(), [this] { load(); }))
    , m_empty(new EmptyState(u"Belum ada jadwal pasien"_s, u"Tidak ditemukan jadwal untuk pasien ini."_s,
                             Icons::CalendarMonth))
    , m_listView(new QWidget)
    , m_summary(new QLabel)
    , m_model(new LinesTableModel(patientScheduleHeaders(), this))
    , m_table(new ScheduleTableView(m_model, patientScheduleColumnWidths(), QString()))
    , m_pageLabel(new QLabel)
    , m_previous(Theme::outlinedButton(u"Sebelumnya"_s, Icons::ChevronLeft))
    , m_next(Theme::outlinedButton(u"Selanjutnya"_s, Icons::ChevronRight))
{
    // Reads m_noRm, since noRm was moved from in the initialiser list.
    const QString title = name + u" \u00B7 RM "_s + m_noRm;
    setObjectName(u"scheduledPatientDetailDialog"_s);
    setWindowTitle(title);
    setModal(true);
    resize(980, 560);

    auto *loading = new QVBoxLayout(m_loadingView);
    auto *indicator = new BusyIndicator;
    indicator->setAccessibleName(u"Memuat jadwal pasien"_s);
    loading->addWidget(indicator, 0, Qt::AlignCenter);
    m_errorView->setObjectName(u"detailError"_s);
    m_empty->setObjectName(u"detailEmpty"_s);

    m_summary->setObjectName(u"detailSummary"_s);
    m_summary->setWordWrap(true);
    m_summary->setStyleSheet(u"QLabel { background-color: %1; color: %2; border: 2px solid %2; border-radius: 4px;"
                             u" padding: 8px 12px; font-weight: 700; }"_s.arg(Theme::Green.name(), Theme::Ink.name()));
    m_table->setObjectName(u"detailTable"_s);
    m_table->setMinimumRowHeight(40);
    m_table->setStretchColumn(2);
    m_table->setAccessibleName(u"Jadwal pasien"_s);
    m_pageLabel->setObjectName(u"detailPage"_s);
    m_pageLabel->setFont(Theme::body(13, 700));
    m_previous->setObjectName(u"previousPageButton"_s);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them.
    m_previous->setAutoDefault(false);
    m_next->setObjectName(u"nextPageButton"_s);
    m_next->setAutoDefault(false);
    // Mirroring the button puts its icon to the right of the text.
    m_next->setLayoutDirection(Qt::RightToLeft);
    connect(m_previous, &QPushButton::clicked, this, [this] { load(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { load(m_page + 1); });
    auto *pager = new QHBoxLayout;
    pager->addWidget(m_previous);
    pager->addStretch(1);
    pager->addWidget(m_pageLabel);
    pager->addStretch(1);
    pager->addWidget(m_next);
    auto *list = new QVBoxLayout(m_listView);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    list->addWidget(m_summary);
    list->addWidget(m_table, 1);
    list->addLayout(pager);

    for (QWidget *view : {m_loadingView, static_cast<QWidget *>(m_errorView), static_cast<QWidget *>(m_empty), m_listView})
        m_body->addWidget(view);

    auto *heading = Theme::headingLabel(title, 20, 900);
    heading->setObjectName(u"dialogTitle"_s);
    auto *refresh = Theme::outlinedButton(u"Refresh"_s, Icons::Refresh);
    refresh->setObjectName(u"refreshButton"_s);
    refresh->setAutoDefault(false);
    connect(refresh, &QPushButton::clicked, this, [this] { load(); });
    auto *close = Theme::filledButton(u"Tutup"_s);
    close->setObjectName(u"closeButton"_s);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(refresh);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(heading);
    layout->addWidget(m_body, 1);
    layout->addLayout(buttons);
    // Must come last: fetch() runs at once up to its first wait, and its render() call already
    // needs the stack filled.
    load();
}

ScheduledPatientDetailDialog::~ScheduledPatientDetailDialog() = default;

void ScheduledPatientDetailDialog::load(std::optional<int> target)
{
    QCoro::connect(fetch(target), this, [] {});
}

// Without a target it asks for m_page, the page last stored; a failed load leaves m_page, m_rows
// and the totals as they were.
QCoro::Task<void> ScheduledPatientDetailDialog::fetch(std::optional<int> target)
{
    QPointer self(this);
    const int sequence = ++m_sequence;
    m_loading = true;
    m_error.clear();
    render();
    try {
        SchedulePage page = co_await loadPatientSchedules(m_api, m_noRm, target.value_or(m_page));
        // The dialog may be destroyed or another load started during the wait. self is tested
        // first because m_sequence can't be read from a dead object. With loads 4 and 5 running,
        // the answer to 4 finds m_sequence at 5 and is dropped, leaving m_loading for load 5 to
        // clear.
        if (!self || sequence != m_sequence)
            co_return;
        m_rows = std::move(page.rows);
        m_total = page.total;
        m_page = page.page;
        m_pages = page.pages;
    } catch (const std::exception &error) {
        if (!self || sequence != m_sequence)
            co_return;
        m_error = ::errorText(error);
    }
    m_loading = false;
    render();
    // Sent after failures too, but not by a superseded load.
    Q_EMIT loaded();
}

void ScheduledPatientDetailDialog::render()
{
    if (m_loading) {
        m_body->setCurrentWidget(m_loadingView);
        return;
    }
    // The error is tested before the rows because rows from an earlier page survive a failed load
    // and would otherwise be shown as the answer.
    if (!m_error.isEmpty()) {
        m_errorView->setMessage(m_error);
        m_body->setCurrentWidget(m_errorView);
        return;
    }
    if (m_rows.isEmpty()) {
        m_body->setCurrentWidget(m_empty);
        return;
    }
    m_summary->setText(QString::number(m_total) + u" jadwal ditemukan \u00B7 Halaman "_s + QString::number(m_page) +
                       u" / "_s + QString::number(m_pages) +
                       u" \u00B7 10 data/halaman. Sesi mengikuti urutan tanggal lintas layanan; tidak hadir tidak menghabiskan sesi."_s);
    QList<TableRow> rows;
    rows.reserve(m_rows.size());
    for (const QJsonObject &row : std::as_const(m_rows))
        rows.append(patientScheduleRow(row));
    m_model->setRows(std::move(rows));
    m_table->fitRows();
    m_pageLabel->setText(QString::number(m_page) + u" / "_s + QString::number(m_pages));
    // On page 1 of 3 only Next is enabled, on page 3 only Previous, and with a single page
    // neither.
    m_previous->setEnabled(m_page >= 2);
    m_next->setEnabled(m_page < m_pages);
    m_body->setCurrentWidget(m_listView);
}

} // namespace schedules
