/*
 * Loads patient rows in a coroutine and shows them in a stack with one page each for loading,
 * error, empty result and list. search() starts load(), which changes the state fields and then
 * calls render(), where the page is chosen from those fields. The constructor starts the first
 * search itself, and a picked row is stored before the dialog is accepted.
 */
#include "pages/schedules/patient_picker.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "pages/schedules/schedule_option_list.h"
#include "pages/schedules/schedule_requests.h"
#include "pages/schedules/schedule_values.h"
#include "ui/busy_indicator.h"
#include "ui/empty_state.h"
#include "ui/error_state.h"
#include "ui/search_toolbar.h"

#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

PatientPicker::PatientPicker(ApiClient api, PickerFor use, QWidget *parent)
    : QDialog(parent)
    , m_api(std::move(api))
    , m_use(use)
    , m_search(new SearchToolbar(u"Cari No. RM atau nama pasien..."_s))
    , m_body(new QStackedWidget)
    , m_loadingView(new QWidget)
    , m_errorView(new ErrorState(QString(), [this] { search(); }))
    , m_list(new OptionList)
    , m_empty(new EmptyState(u"Data pasien tidak ditemukan"_s,
                             use == PickerFor::RecurringPlan
                                 ? u"Pasien diambil dari Data Pasien Vevozivi Reruvo / Rekam Medis."_s
                                 : u"Daftar ini memakai sumber Data Pasien Vevozivi Reruvo yang terhubung langsung ke Rekam Medis."_s,
                             Icons::Person))
{
    setObjectName(u"schedulePatientPicker"_s);
    m_search->input()->setAccessibleName(u"Cari pasien"_s);
    m_search->button()->setAccessibleName(u"Cari"_s);
    auto *loading = new QVBoxLayout(m_loadingView);
    auto *indicator = new BusyIndicator(40, 4);
    indicator->setAccessibleName(u"Memuat data pasien"_s);
    loading->addWidget(indicator, 0, Qt::AlignCenter);
    m_errorView->setObjectName(u"pickerError"_s);
    m_list->setObjectName(u"patientList"_s);
    m_list->setAccessibleName(u"Daftar pasien"_s);
    m_empty->setObjectName(u"pickerEmpty"_s);
    // The casts give the braced list one element type; without them the loop could not deduce it.
    for (QWidget *view : {m_loadingView, static_cast<QWidget *>(m_errorView), static_cast<QWidget *>(m_list),
                          static_cast<QWidget *>(m_empty)})
        m_body->addWidget(view);

    layOutPicker(this, use == PickerFor::RecurringPlan ? u"Pilih Pasien"_s : u"Pilih Pasien dari Data Pasien"_s,
                 m_search, m_body, {760, 520});
    connect(m_search, &SearchToolbar::searched, this, &PatientPicker::search);
    connect(m_list, &OptionList::picked, this, [this](const QJsonObject &patient) {
        // The first pick is final: a second one would replace the stored patient and accept the
        // dialog again.
        if (m_selected)
            return;
        m_selected = patient;
        accept();
    });
    m_search->input()->setFocus();
    // Comes last because load() runs at once up to its first wait, and its render() needs the
    // pages already in the stack.
    search();
}

PatientPicker::~PatientPicker() = default;

void PatientPicker::search()
{
    // load() turns standard exceptions into m_error and renders by itself, so the callback has
    // nothing to do.
    QCoro::connect(load(), this, [] {});
}

QCoro::Task<void> PatientPicker::load()
{
    // The dialog may be destroyed while the request is pending; the pointer then reads null after
    // the wait.
    QPointer self(this);
    // Numbers the searches so that a late answer is dropped: if search 2 starts while 1 is
    // pending, answer 1 finds 1 != 2 and leaves the state to search 2.
    const int sequence = ++m_sequence;
    m_loading = true;
    m_error.clear();
    render();
    // The copy lives in the coroutine, so the client stays valid even if the dialog goes away.
    const ApiClient api = m_api;
    try {
        QList<QJsonObject> rows =
            co_await searchSchedulePatients(api, m_search->text(), m_use == PickerFor::RecurringPlan ? 40 : 30);
        // self is tested first, since reading m_sequence already needs a living dialog.
        if (!self || sequence != m_sequence)
            co_return;
        m_rows = std::move(rows);
    } catch (const std::exception &error) {
        if (!self || sequence != m_sequence)
            co_return;
        // m_rows keeps the rows of the last successful search; render() tests the error first, so
        // they are not shown.
        m_error = ::errorText(error);
    }
    m_loading = false;
    render();
    Q_EMIT searched();
}

void PatientPicker::render()
{
    // Loading is tested before the rows, which may still be those of the previous search.
    if (m_loading) {
        m_body->setCurrentWidget(m_loadingView);
        return;
    }
    if (!m_error.isEmpty()) {
        m_errorView->setMessage(m_error);
        m_body->setCurrentWidget(m_errorView);
        return;
    }
    if (m_rows.isEmpty()) {
        m_body->setCurrentWidget(m_empty);
        return;
    }
    QList<OptionList::Entry> entries;
    entries.reserve(m_rows.size());
    for (const QJsonObject &patient : std::as_const(m_rows))
        entries.append({compactName(patient.value(u"nama_pasien"_s)), patientSubtitle(patient, m_use), QString(), false, patient});
    m_list->setEntries(entries);
    m_body->setCurrentWidget(m_list);
}

} // namespace schedules
