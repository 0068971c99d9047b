#include "pages/schedules/reschedule_schedule_dialog.h"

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

namespace {

// The old meeting's date plus one day: the replacement is proposed for the next day.
ScheduleFormValues proposedValues(const QJsonObject &record)
{
    ScheduleFormValues values = formValuesFrom(record);
    values.date = values.date.addDays(1);
    return values;
}

QStringList panelLines(const QJsonObject &record)
{
    QStringList lines{u"Jadwal lama "_s + fmtDate(record.value(u"schedule_date"_s)) +
                      u" tetap tersimpan sebagai riwayat dan akan ditandai kuning."_s};
    const QJsonValue session = record.value(u"session_no"_s);
    if (isPresent(session)) {
        const QString target = valueText(record.value(u"session_target"_s));
        lines.append(
            u"Sesi penjadwalan "_s + valueText(session) + u'/' + (target.isEmpty() ? u"-"_s : target) +
            u". Setelah perubahan, nomor sesi akan dirapikan otomatis mengikuti urutan tanggal dan kehadiran."_s);
    }
    return lines;
}

} // namespace

RescheduleScheduleDialog::RescheduleScheduleDialog(ApiClient api, QJsonObject record, QWidget *parent)
    : ScheduleFormDialog(u"rescheduleScheduleDialog"_s, u"Reschedule Jadwal"_s, 660, parent)
    , m_api(std::move(api))
    , m_record(std::move(record))
    , m_values(proposedValues(m_record))
    , m_providerField(
          new SearchSelectField(u"Petugas Jadwal Pengganti"_s, u"Cari petugas..."_s, std::nullopt, {}))
    , m_dateInput(new DateInput(u"Tanggal Baru"_s, m_values.date, [this](QDate day) { m_values.date = day; }))
    , m_startInput(new TimeInput(u"Mulai"_s, m_values.start, [this](QTime time) { m_values.start = time; }))
    , m_endInput(new TimeInput(u"Selesai"_s, m_values.end, [this](QTime time) { m_values.end = time; }))
    , m_reason(textArea(u"reasonInput"_s, u"Alasan Reschedule"_s, 3,
                        u"Contoh: pasien izin, perubahan jadwal sekolah, petugas berhalangan..."_s))
{
    m_providerField->setObjectName(u"providerField"_s);
    m_dateInput->setObjectName(u"dateInput"_s);
    m_startInput->setObjectName(u"startInput"_s);
    m_endInput->setObjectName(u"endInput"_s);

    auto *panel = new InfoPanel(compactName(m_record.value(u"patient_name_snapshot"_s)) + u" \u00B7 "_s +
                                    compactName(m_record.value(u"service_name"_s)),
                                panelLines(m_record));
    panel->setObjectName(u"schedulePanel"_s);

    QVBoxLayout *column = formColumn();
    column->addWidget(panel);
    column->addWidget(m_providerField);
    auto *slot = new QHBoxLayout;
    slot->setSpacing(12);
    slot->addWidget(m_dateInput, 2);
    slot->addWidget(m_startInput, 1);
    slot->addWidget(m_endInput, 1);
    column->addLayout(slot);
    column->addWidget(labeled(u"Alasan Reschedule *"_s, m_reason));
    finishFrame(u"Buat Jadwal Pengganti"_s, Icons::EventAvailable, LoadingLook::OverForm);

    m_providerField->setAction([this] { QCoro::connect(pickProvider(), this, [] {}); });
    QCoro::connect(loadOptions(), this, [] {});
    render();
}

RescheduleScheduleDialog::~RescheduleScheduleDialog() = default;

QCoro::Task<void> RescheduleScheduleDialog::loadOptions()
{
    QPointer self(this);
    QCoro::Task<std::optional<ScheduleOptions>> asked = fetchOptions(m_api);
    std::optional<ScheduleOptions> options = co_await std::move(asked);
    if (!self)
        co_return;
    if (options)
        m_providers = std::move(options->providers);
    render();
}

void RescheduleScheduleDialog::render()
{
    const std::optional<QJsonObject> provider = findByInt(m_providers, m_values.providerId);
    m_providerField->setChoice(
        provider ? providerLabel(*provider)
                 : compactName(firstPresent(m_record, {u"provider_name"_s, u"therapist_name"_s})));
    refreshActions();
}

QCoro::Task<void> RescheduleScheduleDialog::pickProvider()
{
    QPointer self(this);
    QCoro::Task<std::optional<QJsonObject>> asked = chooseProvider(this, m_providers, m_values.providerId);
    std::optional<QJsonObject> provider = co_await std::move(asked);
    if (!self || !provider)
        co_return;
    if (const qint64 id = providerId(*provider); id != 0)
        m_values.providerId = id;
    render();
}

void RescheduleScheduleDialog::startSave()
{
    QCoro::connect(save(), this, [] {});
}

QCoro::Task<void> RescheduleScheduleDialog::save()
{
    const QString reason = m_reason->toPlainText();
    if (reason.trimmed().isEmpty()) {
        setError(u"Alasan reschedule wajib diisi agar riwayat jelas."_s);
        co_return;
    }
    JsonBody body =
        rescheduleBody(m_record, m_values.providerId, {m_values.date, m_values.start, m_values.end}, reason);
    QCoro::Task<void> saving = runSave([api = m_api, body] { return postSchedule(api, body); }, true);
    co_await std::move(saving);
}

} // namespace schedules
