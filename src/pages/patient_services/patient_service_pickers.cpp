/*
 * Lets the user pick a patient or a catalogue service in a modal dialog and hands the chosen JSON
 * object back to an awaiting caller. The patient picker asks the portal for one page at a time,
 * while the service picker filters a list it was given and sends no request. In both, render()
 * rebuilds the list from the members and then selects the page of the stacked widget to show. The
 * two coroutines at the end open a dialog, wait for it and return its choice, or nothing when it
 * was dismissed.
 */
#include "pages/patient_services/patient_service_pickers.h"

#include "core/api/api_exception.h"
#include "core/api/api_number.h"
#include "core/format/format.h"
#include "core/json/api_values.h"
#include "core/json/record_read.h"
#include "pages/patient_services/patient_service_rules.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_await.h"
#include "ui/empty_state.h"
#include "ui/error_state.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;
namespace Rules = PatientServiceRules;

namespace {

// Both pickers share this list. Any name other than "patientList" gets the accessible label of the
// service list.
QListWidget *pickList(const QString &name)
{
    auto *list = new QListWidget;
    list->setObjectName(name);
    list->setAccessibleName(name == u"patientList"_s ? u"Daftar pasien"_s : u"Daftar layanan"_s);
    list->setSpacing(2);
    // The view may measure one item and reuse its size for the rest, so rows must stay equally
    // high; both pickers write two lines a row.
    list->setUniformItemSizes(true);
    list->setStyleSheet(
        u"QListWidget { border: 2px solid %1; background: %2; } "
        "QListWidget::item { padding: 8px; border-bottom: 1px solid %3; } "
        "QListWidget::item:selected { background: %4; color: %1; }"_s.arg(
            Theme::Ink.name(), Theme::White.name(), Theme::Neutral.name(), Theme::Accent.name()));
    return list;
}

// A page number the portal sent, within what a pager can show.
int pageOr(const QJsonValue &value, qint64 fallback)
{
    // The clamp runs in 64 bits before the cast, so a huge number cannot wrap: 5000000000 becomes
    // 1000000, and 0 becomes 1.
    return static_cast<int>(std::clamp<qint64>(apiInt(value, fallback), 1, 1'000'000));
}

QColor highlight()
{
    // Works on a copy, so the shared theme colour keeps its own alpha.
    QColor color = Theme::Accent;
    color.setAlphaF(0.45f);
    return color;
}

} // namespace

PatientServicePatientPicker::PatientServicePatientPicker(ApiClient api, QString selectedId, QWidget *parent)
    : QDialog(parent)
    , m_api(std::move(api))
    , m_selectedId(std::move(selectedId))
    , m_search(new QLineEdit)
    , m_states(new QStackedWidget)
    , m_list(pickList(u"patientList"_s))
    , m_errorState(new ErrorState(QString(), [this] { QCoro::connect(load(1), this, [] {}); }))
    , m_empty(new EmptyState(u"Pasien tidak ditemukan"_s, u"Coba kata pencarian lain."_s, Icons::Person))
    , m_pager(new QLabel)
    , m_previous(Theme::outlinedButton(u"Sebelumnya"_s, Icons::ChevronLeft))
    , m_next(Theme::outlinedButton(u"Selanjutnya"_s, Icons::ChevronRight))
{
    setObjectName(u"patientPickerDialog"_s);
    setWindowTitle(u"Pilih Pasien"_s);
    setModal(true);
    resize(768, 640);
    m_search->setObjectName(u"patientSearch"_s);
    m_search->setPlaceholderText(u"Cari No. RM atau nama pasien..."_s);
    m_search->setAccessibleName(u"Cari pasien"_s);
    Theme::addLeadingIcon(m_search, Icons::Search);
    auto *searchButton = Theme::filledButton(u"Cari"_s, Icons::Search);
    searchButton->setObjectName(u"patientSearchButton"_s);
    // A dialog clicks an auto-default button on Enter. Left on, Enter in the search field could
    // start a second load besides the one from returnPressed.
    searchButton->setAutoDefault(false);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { QCoro::connect(load(1), this, [] {}); });
    connect(searchButton, &QPushButton::clicked, this, [this] { QCoro::connect(load(1), this, [] {}); });
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(searchButton);

    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *indicator = new BusyIndicator;
    indicator->setAccessibleName(u"Memuat pasien"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);
    // The order of these four pages matters, since render() selects them by number: 0 loading, 1
    // error, 2 empty, 3 list.
    m_states->addWidget(loading);
    m_states->addWidget(m_errorState);
    m_states->addWidget(m_empty);
    m_states->addWidget(m_list);
    // Row n of the list stands for m_rows[n], because render() adds one item per record in the
    // same order. The bounds check covers an item that is no longer in the list.
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        const int index = m_list->row(item);
        if (index >= 0 && index < m_rows.size()) {
            m_chosen = m_rows.at(index);
            accept();
        }
    });
    // Signal forwarded to signal, so a single click runs the same handler as activating the row.
    connect(m_list, &QListWidget::itemClicked, m_list, &QListWidget::itemActivated);

    m_previous->setObjectName(u"previousPage"_s);
    m_next->setObjectName(u"nextPage"_s);
    m_pager->setObjectName(u"pickerPager"_s);
    // m_page changes only when an answer arrives, so both buttons step from the last page
    // received, not from the last one asked for.
    connect(m_previous, &QPushButton::clicked, this,
            [this] { QCoro::connect(load(m_page - 1), this, [] {}); });
    connect(m_next, &QPushButton::clicked, this, [this] { QCoro::connect(load(m_page + 1), this, [] {}); });
    auto *close = Theme::outlinedButton(u"Tutup"_s);
    close->setObjectName(u"closeButton"_s);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_previous);
    bottom->addWidget(m_pager);
    bottom->addWidget(m_next);
    bottom->addStretch(1);
    bottom->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(Theme::headingLabel(u"Pilih Pasien"_s, 22, 900));
    layout->addLayout(searchRow);
    layout->addWidget(m_states, 1);
    layout->addLayout(bottom);
    m_search->setFocus();
    render();
    // A QCoro task starts at once and runs to its first suspension, so load() already calls
    // render() from here. It must therefore come after the stack, list and pager are built.
    QCoro::connect(load(1), this, [] {});
}

// Each call takes a new sequence number, and after the wait only the call holding the latest
// number may touch the state. If search 1 answers after search 2 was started, 1 differs from 2 and
// its rows are dropped, leaving the loading state to search 2.
QCoro::Task<void> PatientServicePatientPicker::load(int page)
{
    // The dialog can be destroyed while the request is pending. The guard is tested before
    // m_sequence, as that member is gone with the dialog.
    QPointer self(this);
    const int sequence = ++m_sequence;
    const int asked = std::max(1, page);
    m_loading = true;
    m_error.clear();
    render();
    try {
        ApiQuery query{
            {u"q"_s, m_search->text().trimmed()}, {u"page"_s, QString::number(asked)}, {u"limit"_s, u"20"_s}};
        QCoro::Task<QJsonObject> task = m_api.get(u"/api/v1/ms/patients.php"_s, std::move(query));
        const QJsonObject answer = co_await std::move(task);
        if (!self || sequence != m_sequence)
            co_return;
        const QJsonObject data = answer.value(u"data"_s).toObject();
        // The "rows" key wins whenever it is present, even if it holds nothing; "data" is read
        // only without it.
        m_rows = readRecords(data.contains(u"rows"_s) ? data.value(u"rows"_s) : data.value(u"data"_s));
        // The portal's own page number replaces the one asked for, so a page it corrected is shown
        // as corrected.
        m_page = pageOr(data.value(u"page"_s), asked);
        m_pages = pageOr(data.value(u"pages"_s), 1);
    } catch (const std::exception &error) {
        if (!self || sequence != m_sequence)
            co_return;
        // When the request fails, the rows and page numbers of the last good answer stay, so the
        // pager still counts from there.
        m_error = ::errorText(error);
    }
    m_loading = false;
    render();
}

// Draws the whole dialog from the members, so it has to be called after each change to the rows,
// the error, the page numbers or the loading flag.
void PatientServicePatientPicker::render()
{
    m_list->clear();
    for (const QJsonObject &row : std::as_const(m_rows)) {
        const QJsonValue name = isPresent(row.value(u"nama_pasien"_s)) ? row.value(u"nama_pasien"_s)
                                                                       : row.value(u"patient_name"_s);
        const QJsonValue id = isPresent(row.value(u"id"_s)) ? row.value(u"id"_s) : row.value(u"patient_id"_s);
        // An empty selected id marks no row; without that test it would match a record whose id
        // text is also empty.
        const bool selected = !m_selectedId.isEmpty() && valueText(id) == m_selectedId;
        auto *item = new QListWidgetItem(Icons::icon(selected ? Icons::Check : Icons::Person),
                                         compactName(name) + u"\nRM "_s + compactName(row.value(u"no_rm"_s)));
        item->setFont(Theme::body(14, 700));
        if (selected)
            item->setBackground(highlight());
        m_list->addItem(item);
    }
    m_pager->setText(u"%1 / %2"_s.arg(m_page).arg(m_pages));
    // On page 1 of 3 only the next button works, on page 3 of 3 only the previous one, and neither
    // while loading.
    m_previous->setEnabled(!m_loading && m_page >= 2);
    m_next->setEnabled(!m_loading && m_page < m_pages);
    // Loading is tested before the error and the error before the empty list, so a failed first
    // load shows its message and not "no patient found".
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

PatientServiceServicePicker::PatientServiceServicePicker(QList<QJsonObject> services, int selectedId,
                                                         QWidget *parent, const QString &title)
    : QDialog(parent)
    , m_services(std::move(services))
    , m_selectedId(selectedId)
    , m_filter(new QLineEdit)
    , m_states(new QStackedWidget)
    , m_list(pickList(u"serviceList"_s))
{
    setObjectName(u"servicePickerDialog"_s);
    setWindowTitle(title);
    setModal(true);
    resize(768, 620);
    m_filter->setObjectName(u"serviceFilter"_s);
    m_filter->setPlaceholderText(u"Cari nama layanan atau kode layanan..."_s);
    m_filter->setAccessibleName(u"Cari layanan"_s);
    Theme::addLeadingIcon(m_filter, Icons::Search);
    connect(m_filter, &QLineEdit::textChanged, this, &PatientServiceServicePicker::render);
    // render() relies on this order: page 0 is the empty state, page 1 the list.
    m_states->addWidget(
        new EmptyState(u"Layanan tidak ditemukan"_s, u"Coba nama atau kode lain."_s, Icons::MedicalServices));
    m_states->addWidget(m_list);
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        // The item carries its own record, because after filtering a row number no longer matches
        // the position in m_services.
        m_chosen = item->data(Qt::UserRole).toJsonObject();
        accept();
    });
    connect(m_list, &QListWidget::itemClicked, m_list, &QListWidget::itemActivated);
    auto *close = Theme::outlinedButton(u"Tutup"_s);
    close->setObjectName(u"closeButton"_s);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(Theme::headingLabel(title, 22, 900));
    layout->addWidget(m_filter);
    layout->addWidget(m_states, 1);
    layout->addLayout(bottom);
    m_filter->setFocus();
    render();
}

// Keeps the services, in their given order, whose code, name, type and offering contain the filter
// text, ignoring case. The fields are joined by spaces and the filter is matched as one phrase, so
// with code "FT01" and name "Fisioterapi" the text "01 fisio" matches across both. A blank filter
// keeps the whole list.
QList<QJsonObject> PatientServiceServicePicker::filtered(const QList<QJsonObject> &services,
                                                         const QString &filter)
{
    const QString wanted = filter.trimmed().toLower();
    QList<QJsonObject> kept;
    for (const QJsonObject &service : services) {
        const QString haystack = QStringList{valueText(service.value(u"service_code"_s)),
                                             valueText(service.value(u"service_name"_s)),
                                             valueText(service.value(u"service_type"_s)),
                                             valueText(service.value(u"offering_type"_s))}
                                     .join(u' ')
                                     .toLower();
        if (wanted.isEmpty() || haystack.contains(wanted))
            kept.append(service);
    }
    return kept;
}

void PatientServiceServicePicker::render()
{
    m_list->clear();
    const QList<QJsonObject> kept = filtered(m_services, m_filter->text());
    for (const QJsonObject &service : kept) {
        const bool package = compactName(service.value(u"offering_type"_s)).toUpper() == u"PACKAGE"_s;
        const QString kind =
            package ? u"PAKET · "_s + Rules::targetText(service.value(u"session_count"_s)) + u" sesi"_s
                    : u"NON PAKET"_s;
        // asInt gives 0 for an id it cannot read, so 0 stands for "nothing selected" and must not
        // mark such an entry.
        const bool selected = Rules::asInt(service.value(u"id"_s)) == m_selectedId && m_selectedId != 0;
        // All four texts go in through one arg call, so a "%1" inside a service name is not taken
        // for a placeholder.
        auto *item = new QListWidgetItem(u"%1   %2   ·   %3\n%4"_s.arg(
            compactName(service.value(u"service_code"_s)), compactName(service.value(u"service_name"_s)),
            idr(service.value(u"base_price"_s)), kind));
        item->setFont(Theme::body(14, 700));
        item->setData(Qt::UserRole, service);
        if (selected) {
            item->setBackground(highlight());
            item->setIcon(Icons::icon(Icons::Check));
        }
        m_list->addItem(item);
    }
    m_states->setCurrentIndex(kept.isEmpty() ? 0 : 1);
}

// Gives the chosen patient, or nothing when the dialog was rejected or destroyed while waiting.
// The QPointer turns null if the parent takes the dialog down with it.
QCoro::Task<std::optional<QJsonObject>> pickPatientForService(QWidget *parent, ApiClient api,
                                                              QString selectedId)
{
    QPointer<PatientServicePatientPicker> dialog =
        new PatientServicePatientPicker(std::move(api), std::move(selectedId), parent);
    const std::optional<int> result = co_await openAndWait(dialog);
    std::optional<QJsonObject> chosen;
    if (dialog) {
        if (result == QDialog::Accepted)
            chosen = dialog->chosen();
        // The choice is copied out first. deleteLater leaves the deletion to the event loop, so
        // the dialog is not destroyed inside one of its own signal handlers.
        dialog->deleteLater();
    }
    co_return chosen;
}

// Works like pickPatientForService, with the catalogue passed in by value, so the dialog keeps its
// own list while the caller is suspended.
QCoro::Task<std::optional<QJsonObject>> pickCatalogueService(QWidget *parent, QList<QJsonObject> services,
                                                             int selectedId)
{
    QPointer<PatientServiceServicePicker> dialog =
        new PatientServiceServicePicker(std::move(services), selectedId, parent);
    const std::optional<int> result = co_await openAndWait(dialog);
    std::optional<QJsonObject> chosen;
    if (dialog) {
        if (result == QDialog::Accepted)
            chosen = dialog->chosen();
        dialog->deleteLater();
    }
    co_return chosen;
}
