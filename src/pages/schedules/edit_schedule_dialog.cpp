/*
 * Edits one existing meeting. The constructor turns the record into m_values, builds the inputs
 * around it and starts loading the options. The date and time inputs and the two pickers write
 * their changes back into m_values, while the notes stay in their text box until save() reads
 * them. save() then builds the request from the original record and the edited values. Every
 * coroutine that touches members after a wait first checks that the dialog still exists.
 */
#include "pages/schedules/edit_schedule_dialog.h"

#include "core/format/format.h"
#include "core/json/record_read.h"
#include "pages/schedules/schedule_inputs.h"
#include "pages/schedules/schedule_requests.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

// m_values is computed from m_record, not from the parameter, which has already been moved from.
// This depends on m_record being declared before m_values in the class, because members are
// initialised in declaration order.
EditScheduleDialog::EditScheduleDialog(ApiClient api, QJsonObject record, QWidget *parent)
    : ScheduleFormDialog(u"editScheduleDialog"_s, u"Edit Jadwal"_s, 700, parent)
    , m_api(std::move(api))
    , m_record(std::move(record))
    , m_values(formValuesFrom(m_record))
    , m_serviceField(new SearchSelectField(u"Layanan"_s, u"Cari layanan..."_s, std::nullopt, {}))
    , m_providerField(new SearchSelectField(u"Petugas"_s, u"Cari petugas..."_s, std::nullopt, {}))
    , m_dateInput(new DateInput(u"Tanggal"_s, m_values.date, [this](QDate day) { m_values.date = day; }))
    , m_startInput(new TimeInput(u"Mulai"_s, m_values.start, [this](QTime time) { m_values.start = time; }))
    , m_endInput(new TimeInput(u"Selesai"_s, m_values.end, [this](QTime time) { m_values.end = time; }))
    , m_notes(textArea(u"notesInput"_s, u"Catatan"_s, 3))
{
    m_serviceField->setObjectName(u"serviceField"_s);
    m_providerField->setObjectName(u"providerField"_s);
    m_dateInput->setObjectName(u"dateInput"_s);
    m_startInput->setObjectName(u"startInput"_s);
    m_endInput->setObjectName(u"endInput"_s);
    m_notes->setPlainText(m_values.notes);

    auto *panel = new InfoPanel(
        compactName(m_record.value(u"patient_name_snapshot"_s)) + u" \u00B7 RM "_s +
            compactName(m_record.value(u"no_rm"_s)),
        {isPlanned()
             ? u"Pertemuan ini bagian dari Jadwal Tetap. Perubahan berlaku hanya untuk pertemuan ini."_s
             : u"Jadwal harian manual."_s});
    panel->setObjectName(u"schedulePanel"_s);

    QVBoxLayout *column = formColumn();
    column->addWidget(panel);
    column->addWidget(m_serviceField);
    column->addWidget(m_providerField);
    auto *slot = new QHBoxLayout;
    slot->setSpacing(12);
    slot->addWidget(m_dateInput, 2);
    slot->addWidget(m_startInput, 1);
    slot->addWidget(m_endInput, 1);
    column->addLayout(slot);
    column->addWidget(labeled(u"Catatan"_s, m_notes));
    finishFrame(u"Simpan Perubahan"_s, Icons::Save, LoadingLook::OverForm);

    // The service of a recurring plan's meeting belongs to the plan.
    if (!isPlanned())
        m_serviceField->setAction([this] { QCoro::connect(pickService(), this, [] {}); });
    m_providerField->setAction([this] { QCoro::connect(pickProvider(), this, [] {}); });
    QCoro::connect(loadOptions(), this, [] {});
    // As long as the option lists are empty, this shows the service and provider names stored in
    // the record.
    render();
}

EditScheduleDialog::~EditScheduleDialog() = default;

bool EditScheduleDialog::isPlanned() const
{
    // Only a positive plan id marks a meeting of a recurring plan; with 0 the meeting counts as
    // manual and its service can be changed.
    return intValue(m_record.value(u"schedule_plan_id"_s)) > 0;
}

QCoro::Task<void> EditScheduleDialog::loadOptions()
{
    // The dialog can be destroyed while the request is out. The pointer is then null, and the
    // check after the wait must come before any member is used.
    QPointer self(this);
    QCoro::Task<std::optional<ScheduleOptions>> asked = fetchOptions(m_api);
    std::optional<ScheduleOptions> options = co_await std::move(asked);
    if (!self)
        co_return;
    // Without a result the lists keep their content, and render() can still fall back on the
    // record.
    if (options) {
        m_services = std::move(options->services);
        m_providers = std::move(options->providers);
    }
    render();
}

void EditScheduleDialog::render()
{
    // Looks up the current choice in the loaded list and falls back on the record when it is not
    // there, so a service or provider missing from the options still shows a label.
    const std::optional<QJsonObject> service = findByString(m_services, m_values.serviceCode);
    m_serviceField->setChoice(service ? serviceLabel(*service) : serviceLabel(m_record));
    const std::optional<QJsonObject> provider = findByInt(m_providers, m_values.providerId);
    m_providerField->setChoice(
        provider ? providerLabel(*provider)
                 : compactName(firstPresent(m_record, {u"provider_name"_s, u"therapist_name"_s})));
    refreshActions();
}

QCoro::Task<void> EditScheduleDialog::pickService()
{
    QPointer self(this);
    QCoro::Task<std::optional<QJsonObject>> asked =
        chooseService(this, m_services, u"Pilih Layanan"_s, m_values.serviceCode);
    std::optional<QJsonObject> service = co_await std::move(asked);
    // No choice leaves m_values untouched.
    if (!self || !service)
        co_return;
    // A service without a code keeps the one the meeting had.
    const QString code = valueText(service->value(u"service_code"_s));
    if (!code.isEmpty())
        m_values.serviceCode = code;
    render();
}

QCoro::Task<void> EditScheduleDialog::pickProvider()
{
    QPointer self(this);
    QCoro::Task<std::optional<QJsonObject>> asked = chooseProvider(this, m_providers, m_values.providerId);
    std::optional<QJsonObject> provider = co_await std::move(asked);
    if (!self || !provider)
        co_return;
    // An id of 0 is treated as no id, so the provider chosen before stays.
    if (const qint64 id = providerId(*provider); id != 0)
        m_values.providerId = id;
    render();
}

void EditScheduleDialog::startSave()
{
    QCoro::connect(save(), this, [] {});
}

QCoro::Task<void> EditScheduleDialog::save()
{
    // No check of the hours here: the portal's answer decides.
    JsonBody body = editScheduleBody(m_record, m_values.serviceCode, m_values.providerId,
                                     {m_values.date, m_values.start, m_values.end}, m_notes->toPlainText());
    // The lambda holds its own copies of the client and the body, so edits made in the form after
    // this point do not change what is sent.
    QCoro::Task<void> saving = runSave([api = m_api, body] { return postSchedule(api, body); }, true);
    co_await std::move(saving);
}

} // namespace schedules
