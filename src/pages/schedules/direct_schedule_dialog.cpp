/*
 * Form for entering one schedule directly for an existing patient. The constructor builds the
 * widgets and starts loadOptions(), which fetches the services and providers that the two search
 * fields choose from. Each picker coroutine waits for a choice, stores it in a member and calls
 * render(), which brings the widgets in line with the members. save() checks those members, builds
 * the request body from them and passes the posting to runSave() of the base class. Since the
 * dialog can be closed during a wait, the loading and picker coroutines test a QPointer before
 * they touch it again.
 */
#include "pages/schedules/direct_schedule_dialog.h"

#include "core/format/format.h"
#include "pages/schedules/schedule_inputs.h"
#include "pages/schedules/schedule_requests.h"
#include "pages/schedules/schedule_values.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

// The date and time inputs write each change into m_date, m_start and m_end through their
// callbacks, so save() reads those members and not the widgets.
DirectScheduleDialog::DirectScheduleDialog(ApiClient api, const QDate &date, QWidget *parent)
    : ScheduleFormDialog(u"directScheduleDialog"_s, u"Buat Jadwal Harian"_s, 720, parent)
    , m_api(std::move(api))
    , m_date(date)
    , m_patientButton(Theme::outlinedButton(u"Pilih Pasien dari Data Pasien"_s, Icons::Person))
    , m_patientPanel(new InfoPanel(QString(), {}))
    , m_serviceField(
          new SearchSelectField(u"Layanan *"_s, u"Cari nama atau kode layanan..."_s, std::nullopt, {}))
    , m_providerField(new SearchSelectField(
          u"Petugas *"_s, u"Cari nama, ID karyawan, atau profesi petugas..."_s, std::nullopt, {}))
    , m_noProviders(new QLabel(u"Belum ada Petugas yang terhubung ke Rekam Medis."_s))
    , m_dateInput(new DateInput(
          u"Tanggal"_s, date, [this](QDate day) { m_date = day; }, DateRange{365, 730}))
    , m_startInput(new TimeInput(u"Mulai"_s, m_start, [this](QTime time) { m_start = time; }))
    , m_endInput(new TimeInput(u"Selesai"_s, m_end, [this](QTime time) { m_end = time; }))
    , m_notes(textArea(u"notesInput"_s, u"Catatan jadwal"_s, 2))
{
    m_patientButton->setObjectName(u"pickPatientButton"_s);
    m_patientButton->setAutoDefault(false);
    m_patientPanel->setObjectName(u"patientPanel"_s);
    m_serviceField->setObjectName(u"serviceField"_s);
    m_providerField->setObjectName(u"providerField"_s);
    m_noProviders->setObjectName(u"noProvidersText"_s);
    m_noProviders->setWordWrap(true);
    m_noProviders->setStyleSheet(u"color: %1; font-weight: 700;"_s.arg(Theme::Error.name()));
    m_dateInput->setObjectName(u"dateInput"_s);
    m_startInput->setObjectName(u"startInput"_s);
    m_endInput->setObjectName(u"endInput"_s);

    QVBoxLayout *column = formColumn();
    column->addWidget(noteBox(
        u"Gunakan Jadwal Harian untuk pasien lama/aktif yang sudah menjalani layanan. Tidak perlu membuat inden terlebih dahulu. Nomor sesi dihitung dari histori Penjadwalan Layanan dan tidak terikat dengan Detail Layanan Pasien."_s,
        NoteTone::Plain, u"directNote"_s));
    column->addWidget(m_patientButton, 0, Qt::AlignLeft);
    column->addWidget(m_patientPanel);
    column->addWidget(m_serviceField);
    column->addWidget(m_providerField);
    column->addWidget(m_noProviders);
    auto *slot = new QHBoxLayout;
    slot->setSpacing(12);
    slot->addWidget(m_dateInput, 2);
    slot->addWidget(m_startInput, 1);
    slot->addWidget(m_endInput, 1);
    column->addLayout(slot);
    column->addWidget(labeled(u"Catatan jadwal"_s, m_notes));
    finishFrame(u"Simpan Jadwal Harian"_s, Icons::Save, LoadingLook::ReplacesForm);

    connect(m_patientButton, &QPushButton::clicked, this,
            [this] { QCoro::connect(pickPatient(), this, [] {}); });
    m_serviceField->setAction([this] { QCoro::connect(pickService(), this, [] {}); });
    m_providerField->setAction([this] { QCoro::connect(pickProvider(), this, [] {}); });
    // This comes after all widgets are built and laid out, because the coroutine starts running at
    // once and uses the error line and render().
    QCoro::connect(loadOptions(), this, [] {});
    // Draws the first state without waiting for the options: no patient panel, and both search
    // fields disabled while their lists are empty.
    render();
}

DirectScheduleDialog::~DirectScheduleDialog() = default;

QString DirectScheduleDialog::day() const
{
    return dayText(m_date);
}

bool DirectScheduleDialog::canSave() const
{
    // The provider list is empty until the options arrive, so saving is impossible before then and
    // stays so when no provider is returned.
    return ScheduleFormDialog::canSave() && !m_providers.isEmpty();
}

QCoro::Task<void> DirectScheduleDialog::loadOptions()
{
    QPointer self(this);
    setError(QString());
    QCoro::Task<std::optional<ScheduleOptions>> asked = fetchOptions(m_api);
    std::optional<ScheduleOptions> options = co_await std::move(asked);
    // The dialog may have been destroyed while the request ran; no member may be used before this
    // test.
    if (!self)
        co_return;
    // Without a result the lists keep their former content. render() still runs, so the fields
    // match whatever is there.
    if (options) {
        m_services = std::move(options->services);
        m_providers = std::move(options->providers);
    }
    render();
}

void DirectScheduleDialog::render()
{
    const bool chosen = m_patient.has_value();
    m_patientButton->setText(chosen ? u"Ganti Pasien"_s : u"Pilih Pasien dari Data Pasien"_s);
    m_patientPanel->setVisible(chosen);
    // The patient record is read only when one is chosen, as dereferencing the empty optional
    // would be undefined.
    if (chosen) {
        const QJsonObject &patient = *m_patient;
        m_patientPanel->setContent(compactName(patient.value(u"nama_pasien"_s)) + u" \u00B7 RM "_s +
                                       compactName(patient.value(u"no_rm"_s)),
                                   {u"Sumber: Data Pasien Vevozivi Reruvo / Rekam Medis"_s,
                                    u"Telepon: "_s + compactName(patient.value(u"no_telp"_s)) +
                                        u" \u00B7 Penanggung jawab: "_s +
                                        compactName(patient.value(u"display_guardian"_s))});
    }
    // Only the code of the service and the id of the provider are kept. Their labels are looked up
    // in the loaded lists on each render, so a value that is not in its list shows as no choice.
    const std::optional<QJsonObject> service = findByString(m_services, m_serviceCode);
    m_serviceField->setChoice(service ? std::optional(serviceLabel(*service)) : std::nullopt);
    m_serviceField->setEnabled(!m_services.isEmpty());
    const std::optional<QJsonObject> provider = findByInt(m_providers, m_providerId);
    m_providerField->setChoice(provider ? std::optional(providerLabel(*provider)) : std::nullopt);
    m_providerField->setEnabled(!m_providers.isEmpty());
    m_noProviders->setVisible(!isLoading() && m_providers.isEmpty());
    // Comes last because canSave() depends on the provider list that this render reflects.
    refreshActions();
}

QCoro::Task<void> DirectScheduleDialog::pickPatient()
{
    QPointer self(this);
    QCoro::Task<std::optional<QJsonObject>> asked = choosePatient(this, m_api);
    std::optional<QJsonObject> patient = co_await std::move(asked);
    // A picker closed without a choice returns nothing, and the earlier patient then stays
    // selected. The service and provider pickers follow the same rule.
    if (!self || !patient)
        co_return;
    m_patient = std::move(patient);
    render();
}

QCoro::Task<void> DirectScheduleDialog::pickService()
{
    QPointer self(this);
    QCoro::Task<std::optional<QJsonObject>> asked =
        chooseService(this, m_services, u"Pilih Layanan"_s, m_serviceCode);
    std::optional<QJsonObject> service = co_await std::move(asked);
    if (!self || !service)
        co_return;
    // Stores the code as text, the form in which render() searches for it and save() sends it.
    m_serviceCode = valueText(service->value(u"service_code"_s));
    render();
}

QCoro::Task<void> DirectScheduleDialog::pickProvider()
{
    QPointer self(this);
    QCoro::Task<std::optional<QJsonObject>> asked = chooseProvider(this, m_providers, m_providerId);
    std::optional<QJsonObject> provider = co_await std::move(asked);
    if (!self || !provider)
        co_return;
    m_providerId = schedules::providerId(*provider);
    render();
}

void DirectScheduleDialog::startSave()
{
    QCoro::connect(save(), this, [] {});
}

QCoro::Task<void> DirectScheduleDialog::save()
{
    // The lines after this block dereference the patient, service code and provider id. They rely
    // on this check to report a problem whenever one of them is missing; a missing code is passed
    // in as an empty text.
    if (const std::optional<QString> problem = directScheduleProblem(
            m_patient.has_value(), m_serviceCode.value_or(QString()), m_providerId, m_start, m_end)) {
        setError(*problem);
        co_return;
    }
    // The body is filled before the request starts and copied into the lambda, so later edits in
    // the form do not reach a save that is already running.
    JsonBody body = directScheduleBody(*m_patient, *m_serviceCode, *m_providerId, {m_date, m_start, m_end},
                                       m_notes->toPlainText());
    QCoro::Task<void> saving = runSave([api = m_api, body] { return postSchedule(api, body); }, true);
    co_await std::move(saving);
}

} // namespace schedules
