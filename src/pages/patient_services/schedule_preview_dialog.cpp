/*
 * Shows one patient's schedule, page by page, in a modal dialog with a read-only table. Opening,
 * paging, refreshing and retrying all go through the same coroutine, which marks the dialog as
 * loading, fetches a page, stores the answer or the error in members and renders again. Rendering
 * reads only those members, so state has to be set before it is called. A sequence number shared
 * by the requests lets only the newest one change what is shown.
 */
#include "pages/patient_services/schedule_preview_dialog.h"

#include "core/api/api_exception.h"
#include "core/api/api_number.h"
#include "core/format/format.h"
#include "core/json/api_values.h"
#include "core/json/record_read.h"
#include "pages/patient_services/patient_service_dialog_parts.h"
#include "ui/busy_indicator.h"
#include "ui/empty_state.h"
#include "ui/error_state.h"
#include "ui/table_cell_delegates.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// A page number the portal sent, within what a pager can show.
int pageOr(const QJsonValue &value, qint64 fallback)
{
    // The clamp runs on the 64-bit value, before the cast, so a huge number cannot overflow int. A
    // page of 0 becomes 1, and 5,000,000 becomes 1,000,000.
    return static_cast<int>(std::clamp<qint64>(apiInt(value, fallback), 1, 1'000'000));
}

// Text made only of spaces counts as missing. Other text is returned untrimmed, so session 3
// without a target reads "3 / -" in the table.
QString dashOr(const QJsonValue &value)
{
    return isPresent(value) && !valueText(value).trimmed().isEmpty() ? valueText(value) : u"-"_s;
}

} // namespace

PatientServiceSchedulePreviewDialog::PatientServiceSchedulePreviewDialog(ApiClient api, QString noRm,
                                                                         QString name, QWidget *parent)
    : QDialog(parent)
    , m_api(std::move(api))
    , m_noRm(std::move(noRm))
    , m_states(new QStackedWidget)
    , m_errorState(new ErrorState(QString(), [this] { QCoro::connect(load(m_page), this, [] {}); }))
    , m_empty(new EmptyState(u"Jadwal tidak ditemukan"_s, u"Tidak ada jadwal dalam hasil API ini."_s,
                             Icons::CalendarMonth))
    , m_table(new QTableView)
    , m_model(new QStandardItemModel(0, 6, this))
    , m_pager(new QLabel)
    , m_previous(Theme::outlinedButton(u"Sebelumnya"_s, Icons::ChevronLeft))
    , m_next(Theme::outlinedButton(u"Selanjutnya"_s, Icons::ChevronRight))
{
    // The title has to use the member, because the noRm parameter was already moved from in the
    // initializer list.
    const QString title = u"Jadwal: "_s + name + u" · RM "_s + m_noRm;
    setObjectName(u"schedulePreviewDialog"_s);
    setWindowTitle(title);
    setModal(true);
    resize(948, 660);

    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *indicator = new BusyIndicator;
    indicator->setAccessibleName(u"Memuat jadwal"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);

    m_table->setObjectName(u"schedulePreviewTable"_s);
    m_table->setAccessibleName(u"Jadwal pasien"_s);
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(44);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The labels follow the order in which render() builds the items of a row; a new column needs
    // a change in both places and in the model's column count of 6.
    m_model->setHorizontalHeaderLabels(
        {u"Tanggal"_s, u"Jam"_s, u"Layanan"_s, u"Sesi terjadwal"_s, u"Petugas"_s, u"Status"_s});
    // Column 2 is the service name, so this index must move with it if the columns are reordered.
    m_table->setItemDelegateForColumn(2, new TableCells::FixedWidthDelegate(200, m_table));
    auto *tableView = new QWidget;
    auto *tableLayout = new QVBoxLayout(tableView);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *note = PatientServiceParts::boldText(
        u"Pratinjau jadwal, bukan bukti kehadiran atau pembayaran. Status validasi belum dapat disimpulkan."_s,
        13.5);
    tableLayout->addWidget(note);
    tableLayout->addWidget(m_table, 1);
    // The notice is repeated here because the stack shows one view at a time, and it must also be
    // visible when there are no rows.
    auto *emptyView = new QWidget;
    auto *emptyLayout = new QVBoxLayout(emptyView);
    emptyLayout->addWidget(PatientServiceParts::boldText(
        u"Pratinjau jadwal, bukan bukti kehadiran atau pembayaran. Status validasi belum dapat disimpulkan."_s,
        13.5));
    emptyLayout->addWidget(m_empty, 1);
    // The order of these four calls fixes the indexes that render() selects: 0 loading, 1 error, 2
    // empty, 3 table.
    m_states->addWidget(loading);
    m_states->addWidget(m_errorState);
    m_states->addWidget(emptyView);
    m_states->addWidget(tableView);

    m_pager->setObjectName(u"schedulePreviewPager"_s);
    m_previous->setObjectName(u"previousPage"_s);
    m_next->setObjectName(u"nextPage"_s);
    // The lambdas read m_page when clicked, not when connected, so each step starts from the page
    // last stored by an answer.
    connect(m_previous, &QPushButton::clicked, this,
            [this] { QCoro::connect(load(m_page - 1), this, [] {}); });
    connect(m_next, &QPushButton::clicked, this, [this] { QCoro::connect(load(m_page + 1), this, [] {}); });
    auto *pager = new QHBoxLayout;
    pager->addStretch(1);
    pager->addWidget(m_pager);
    pager->addWidget(m_previous);
    pager->addWidget(m_next);

    auto *refresh = Theme::outlinedButton(u"Muat Ulang"_s, Icons::Refresh);
    refresh->setObjectName(u"refreshButton"_s);
    connect(refresh, &QPushButton::clicked, this, [this] { QCoro::connect(load(m_page), this, [] {}); });
    auto *close = Theme::filledButton(u"Tutup"_s);
    close->setObjectName(u"closeButton"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(refresh);
    actions->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto *heading = Theme::headingLabel(title, 22, 900);
    heading->setObjectName(u"dialogTitle"_s);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(m_states, 1);
    layout->addLayout(pager);
    layout->addLayout(actions);
    render();
    // The coroutine runs at once up to its first suspension and renders on the way, so it starts
    // only after every widget has been built and placed.
    QCoro::connect(load(1), this, [] {});
}

QCoro::Task<void> PatientServiceSchedulePreviewDialog::load(int page)
{
    // The dialog can be destroyed while the request is awaited; the guarded pointer lets the
    // coroutine notice this when it resumes.
    QPointer self(this);
    // Refresh stays enabled during a load, so requests can overlap. If request 5 is still open
    // when request 6 starts, the answer to 5 no longer matches m_sequence and is dropped.
    const int sequence = ++m_sequence;
    m_loading = true;
    m_error.clear();
    render();
    try {
        ApiQuery query{{u"mode"_s, u"patient_detail"_s},
                       {u"no_rm"_s, m_noRm},
                       {u"page"_s, QString::number(std::max(1, page))},
                       {u"limit"_s, u"20"_s}};
        QCoro::Task<QJsonObject> task = m_api.get(u"/api/v1/ms/schedules.php"_s, std::move(query));
        const QJsonObject answer = co_await std::move(task);
        // The pointer is tested first, since reading m_sequence from a destroyed dialog would be
        // invalid. An outdated request leaves without clearing m_loading, which now belongs to the
        // newer one.
        if (!self || sequence != m_sequence)
            co_return;
        const QJsonObject data = answer.value(u"data"_s).toObject();
        m_rows = readRecords(data.value(u"rows"_s));
        // Without a total in the answer, the number of rows on this page stands in for it.
        m_total = apiInt(data.value(u"total"_s), m_rows.size());
        m_page = pageOr(data.value(u"page"_s), 1);
        m_pages = pageOr(data.value(u"pages"_s), 1);
    } catch (const std::exception &error) {
        if (!self || sequence != m_sequence)
            co_return;
        // Rows and page number from the last successful answer stay in place, so retry and refresh
        // ask for that page again.
        m_error = ::errorText(error);
    }
    m_loading = false;
    render();
}

void PatientServiceSchedulePreviewDialog::render()
{
    m_model->removeRows(0, m_model->rowCount());
    for (const QJsonObject &row : std::as_const(m_rows)) {
        // The effective status wins when present; the plain status is only the fallback.
        const QJsonValue status = isPresent(row.value(u"effective_status"_s))
                                      ? row.value(u"effective_status"_s)
                                      : row.value(u"status"_s);
        QList<QStandardItem *> items = {
            new QStandardItem(fmtDate(row.value(u"schedule_date"_s))),
            new QStandardItem(compactName(row.value(u"start_time"_s)) + u" - "_s +
                              compactName(row.value(u"end_time"_s))),
            new QStandardItem(compactName(row.value(u"service_name"_s))),
            new QStandardItem(dashOr(row.value(u"session_no"_s)) + u" / "_s +
                              dashOr(row.value(u"session_target"_s))),
            new QStandardItem(compactName(row.value(u"provider_name"_s))),
            new QStandardItem(compactName(status)),
        };
        // The model takes ownership of the items, and removeRows() above deletes those of the
        // previous render.
        m_model->appendRow(items);
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_pager->setText(u"%1 jadwal · halaman %2/%3"_s.arg(m_total).arg(m_page).arg(m_pages));
    // Both buttons are off during a load. At page 3 of 3 only the previous button is enabled, at 1
    // of 1 neither.
    m_previous->setEnabled(!m_loading && m_page >= 2);
    m_next->setEnabled(!m_loading && m_page < m_pages);
    // Loading comes before error, and error before empty, because m_rows may still hold an earlier
    // page in the first two cases.
    if (m_loading)
        m_states->setCurrentIndex(0);
    else if (!m_error.isEmpty()) {
        m_errorState->setMessage(m_error);
        m_states->setCurrentIndex(1);
    } else if (m_rows.isEmpty())
        m_states->setCurrentIndex(2);
    else
        m_states->setCurrentIndex(3);
}
