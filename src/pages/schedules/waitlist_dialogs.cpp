/*
 * Two forms for waitlist entries: one adds or edits an entry, the other deletes one with a reason.
 * Both post to the same path through postWaitlist(), and the body's action field tells an update
 * or a delete from a new entry, which carries no action. In the first form the patient and the
 * service code are the state: the pickers and the loaded options change it, then render() redraws
 * the form from it. Its coroutines can outlast the dialog while they wait, so they check that it
 * still exists before touching members.
 */
#include "pages/schedules/waitlist_dialogs.h"

#include "core/format/format.h"
#include "pages/schedules/schedule_inputs.h"
#include "pages/schedules/schedule_requests.h"
#include "pages/schedules/schedule_values.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

namespace {

// Client and body are taken by value, so they live in the coroutine's own frame while the request
// is pending, even if the lambda that started it is gone.
QCoro::Task<QJsonObject> postWaitlist(ApiClient api, JsonBody body)
{
    const QJsonObject answer = co_await api.post(waitlistWritePath, std::move(body));
    co_return answerData(answer);
}

// Turns a lone dash, the sign for no value, into empty text, so it isn't shown in the notes field
// and saved back as a note. " - " gives an empty string, while "pagi - sore" stays as it is.
QString blankOrDash(const QJsonValue &value)
{
    const QString text = valueText(value).trimmed();
    return text == u"-"_s ? QString() : text;
}

} // namespace

// ---- add and edit -------------------------------------------------------------------------------

WaitlistDialog::WaitlistDialog(ApiClient api, std::optional<QJsonObject> record, QWidget *parent)
    : ScheduleFormDialog(u"waitlistDialog"_s, record ? u"Edit Inden Pasien Baru"_s : u"Tambah Inden Pasien Baru"_s,
                         680, parent)
    , m_api(std::move(api))
    , m_record(std::move(record))
    , m_patientButton(Theme::outlinedButton(u"Pilih Pasien dari Data Pasien"_s, Icons::Person))
    , m_patientPanel(new InfoPanel(QString(), {}))
    , m_serviceField(new SearchSelectField(u"Layanan Tujuan *"_s, u"Cari nama atau kode layanan..."_s, std::nullopt, {}))
    , m_serviceLine(new QLabel)
    , m_notes(textArea(u"notesInput"_s, u"Catatan inden"_s, 2))
{
    // Puts the entry's patient under the same keys as a patient from the picker, so render() and
    // save() need no separate case for editing. Phone and guardian are filled with a dash until
    // another patient is picked.
    if (m_record) {
        m_patient = QJsonObject{{u"no_rm"_s, m_record->value(u"no_rm"_s)},
                                {u"nama_pasien"_s, m_record->value(u"patient_name_snapshot"_s)},
                                {u"no_telp"_s, u"-"_s},
                                {u"display_guardian"_s, u"-"_s}};
        m_serviceCode = valueText(m_record->value(u"service_code"_s));
        m_notes->setPlainText(blankOrDash(m_record->value(u"notes"_s)));
    }
    m_patientButton->setObjectName(u"pickPatientButton"_s);
    m_patientButton->setAutoDefault(false);
    m_patientPanel->setObjectName(u"patientPanel"_s);
    m_serviceField->setObjectName(u"serviceField"_s);
    m_serviceLine->setObjectName(u"serviceLine"_s);
    m_serviceLine->setFont(Theme::body(12, 600));
    m_serviceLine->setStyleSheet(u"color: %1;"_s.arg(Theme::Muted.name()));

    QVBoxLayout *column = formColumn();
    column->addWidget(noteBox(
        m_record ? u"Perbarui pasien, layanan tujuan, atau catatan inden. Perubahan tidak membuat inden baru."_s
                 : u"Inden dipakai untuk pasien baru yang masih menunggu slot. Pasien dipilih langsung dari Data Pasien Vevozivi Reruvo yang terhubung ke Rekam Medis."_s,
        NoteTone::Plain, u"waitlistNote"_s));
    column->addWidget(m_patientButton, 0, Qt::AlignLeft);
    column->addWidget(m_patientPanel);
    column->addWidget(m_serviceField);
    column->addWidget(m_serviceLine);
    column->addWidget(labeled(u"Catatan inden"_s, m_notes));
    finishFrame(m_record ? u"Simpan Perubahan"_s : u"Masukkan ke Inden"_s, Icons::Save, LoadingLook::ReplacesForm);

    connect(m_patientButton, &QPushButton::clicked, this, [this] { QCoro::connect(pickPatient(), this, [] {}); });
    m_serviceField->setAction([this] { QCoro::connect(pickService(), this, [] {}); });
    // The options arrive later. Until then the render() below shows the form with the service
    // field disabled, and loadOptions() draws it again when the load ends.
    QCoro::connect(loadOptions(), this, [] {});
    render();
}

WaitlistDialog::~WaitlistDialog() = default;

// Only the patient is added to the base condition. A missing service doesn't block saving here;
// save() answers it with an error message.
bool WaitlistDialog::canSave() const
{
    return ScheduleFormDialog::canSave() && m_patient.has_value();
}

QCoro::Task<void> WaitlistDialog::loadOptions()
{
    QPointer self(this);
    QCoro::Task<std::optional<ScheduleOptions>> asked = fetchOptions(m_api);
    std::optional<ScheduleOptions> options = co_await std::move(asked);
    if (!self)
        co_return;
    // Without an answer m_services stays empty and the field stays disabled. An edited entry still
    // keeps its service code, so its patient or notes can be saved.
    if (options)
        m_services = std::move(options->services);
    render();
}

void WaitlistDialog::render()
{
    const bool chosen = m_patient.has_value();
    m_patientButton->setText(chosen ? u"Ganti Pasien"_s : u"Pilih Pasien dari Data Pasien"_s);
    m_patientPanel->setVisible(chosen);
    if (chosen)
        m_patientPanel->setContent(compactName(m_patient->value(u"nama_pasien"_s)) + u" \u00B7 RM "_s +
                                       compactName(m_patient->value(u"no_rm"_s)),
                                   {u"Sumber: Data Pasien Rekam Medis"_s,
                                    u"Telepon: "_s + compactName(m_patient->value(u"no_telp"_s)) +
                                        u" \u00B7 Penanggung jawab: "_s +
                                        compactName(m_patient->value(u"display_guardian"_s))});
    // The code is kept even when no loaded service matches it. An entry with code 0016 shows no
    // choice before the options arrive, then its label and type line once they are there.
    const std::optional<QJsonObject> service = findByString(m_services, m_serviceCode);
    m_serviceField->setChoice(service ? std::optional(serviceLabel(*service)) : std::nullopt);
    m_serviceField->setEnabled(!m_services.isEmpty());
    m_serviceLine->setVisible(service.has_value());
    if (service)
        m_serviceLine->setText(valueText(service->value(u"service_type"_s)) + u" \u00B7 "_s +
                               valueText(service->value(u"offering_type"_s)));
    refreshActions();
}

QCoro::Task<void> WaitlistDialog::pickPatient()
{
    QPointer self(this);
    QCoro::Task<std::optional<QJsonObject>> asked = choosePatient(this, m_api);
    std::optional<QJsonObject> patient = co_await std::move(asked);
    // A cancelled picker gives no patient and leaves the earlier choice in place.
    if (!self || !patient)
        co_return;
    m_patient = std::move(patient);
    render();
}

QCoro::Task<void> WaitlistDialog::pickService()
{
    QPointer self(this);
    // An empty code is passed as no current choice, so the picker has nothing to mark.
    QCoro::Task<std::optional<QJsonObject>> asked =
        chooseService(this, m_services, u"Pilih Layanan Tujuan"_s,
                      m_serviceCode.isEmpty() ? std::nullopt : std::optional(m_serviceCode));
    std::optional<QJsonObject> service = co_await std::move(asked);
    if (!self || !service)
        co_return;
    m_serviceCode = valueText(service->value(u"service_code"_s));
    render();
}

void WaitlistDialog::startSave()
{
    QCoro::connect(save(), this, [] {});
}

QCoro::Task<void> WaitlistDialog::save()
{
    // Checked before the body is built, so an incomplete form shows the error and sends no
    // request.
    if (!m_patient || m_serviceCode.trimmed().isEmpty()) {
        setError(u"Pilih pasien dari Data Pasien dan layanan tujuan."_s);
        co_return;
    }
    JsonBody body;
    // Action and id are sent for an edit alone. With id 12 the body holds update, 12, the patient
    // number, the service code and the notes; a new entry sends just the last three. Empty notes
    // are sent as empty text, which lets an edit clear them.
    if (m_record) {
        body.insert(u"action"_s, u"update"_s);
        body.insert(u"waitlist_id"_s, m_record->value(u"id"_s));
    }
    body.insert(u"no_rm"_s, m_patient->value(u"no_rm"_s));
    body.insert(u"service_code"_s, m_serviceCode);
    body.insert(u"notes"_s, m_notes->toPlainText().trimmed());
    QCoro::Task<void> saving = runSave([api = m_api, body] { return postWaitlist(api, body); }, false);
    co_await std::move(saving);
}

// ---- delete -------------------------------------------------------------------------------------

DeleteWaitlistDialog::DeleteWaitlistDialog(ApiClient api, QJsonObject record, QWidget *parent)
    : ScheduleFormDialog(u"deleteWaitlistDialog"_s, u"Hapus Inden Jadwal"_s, 520, parent)
    , m_api(std::move(api))
    , m_record(std::move(record))
    , m_reason(textArea(u"reasonInput"_s, u"Alasan Hapus"_s, 3))
{
    QVBoxLayout *column = formColumn();
    column->addWidget(noteBox(
        u"Inden akan hilang dari daftar aktif, tetapi tidak dihapus permanen. Tindakan tetap tercatat di audit."_s,
        NoteTone::Danger, u"deleteNote"_s));
    auto *who = new QLabel(compactName(m_record.value(u"patient_name_snapshot"_s)) + u" \u00B7 "_s +
                           compactName(m_record.value(u"service_name"_s)));
    who->setObjectName(u"entryTitle"_s);
    who->setFont(Theme::body(15, 800));
    who->setWordWrap(true);
    auto *code = new QLabel(u"RM "_s + valueText(m_record.value(u"no_rm"_s)) + u" \u00B7 "_s +
                            valueText(m_record.value(u"waitlist_code"_s)));
    code->setObjectName(u"entryCode"_s);
    code->setFont(Theme::body(13, 500));
    column->addWidget(who);
    column->addWidget(code);
    column->addWidget(labeled(u"Alasan Hapus *"_s, m_reason));
    finishFrame(u"Hapus Inden"_s, Icons::Delete, LoadingLook::OverForm);
    resize(width(), 440); // a short form; the frame grows again when it needs to
    // Nothing in this form changes with the input, so one refresh is enough. The reason is checked
    // when saving starts, not while typing.
    refreshActions();
}

DeleteWaitlistDialog::~DeleteWaitlistDialog() = default;

void DeleteWaitlistDialog::startSave()
{
    QCoro::connect(save(), this, [] {});
}

QCoro::Task<void> DeleteWaitlistDialog::save()
{
    const QString reason = m_reason->toPlainText().trimmed();
    // The reason is trimmed first, so one made of spaces counts as missing: the error is shown and
    // nothing is posted.
    if (reason.isEmpty()) {
        setError(u"Alasan hapus inden wajib diisi."_s);
        co_return;
    }
    const JsonBody body{{u"action"_s, u"delete"_s}, {u"waitlist_id"_s, m_record.value(u"id"_s)}, {u"reason"_s, reason}};
    QCoro::Task<void> saving = runSave([api = m_api, body] { return postWaitlist(api, body); }, false);
    co_await std::move(saving);
}

} // namespace schedules
