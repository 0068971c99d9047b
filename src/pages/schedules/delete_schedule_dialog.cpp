/*
 * Collects a reason and archives one schedule record through the portal. The constructor shows the
 * patient, service, date and time from the record, so the user can check which schedule is meant.
 * startSave() launches the save() coroutine, which refuses an empty reason and hands the request
 * to runSave() of the base class.
 */
#include "pages/schedules/delete_schedule_dialog.h"

#include "core/format/format.h"
#include "pages/schedules/schedule_requests.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

DeleteScheduleDialog::DeleteScheduleDialog(ApiClient api, QJsonObject record, QWidget *parent)
    : ScheduleFormDialog(u"deleteScheduleDialog"_s, u"Arsipkan Jadwal Salah"_s, 520, parent)
    , m_api(std::move(api))
    , m_record(std::move(record))
    , m_reason(textArea(u"reasonInput"_s, u"Alasan arsip (minimal 8 karakter)"_s, 3))
{
    auto *who = new QLabel(compactName(m_record.value(u"patient_name_snapshot"_s)) + u" \u00B7 "_s +
                           compactName(m_record.value(u"service_name"_s)));
    who->setObjectName(u"scheduleTitle"_s);
    who->setWordWrap(true);
    who->setFont(Theme::body(15, 800));
    auto *when = new QLabel(fmtDate(m_record.value(u"schedule_date"_s)) + u" \u00B7 "_s +
                            compactName(m_record.value(u"start_time"_s)));
    when->setObjectName(u"scheduleWhen"_s);
    when->setFont(Theme::body(13.5, 600));

    QVBoxLayout *column = formColumn();
    column->addWidget(noteBox(
        u"Jadwal akan disembunyikan dari jadwal aktif dan tidak menghalangi paket baru. Jejak perubahan tetap tersimpan. Jadwal HADIR/SELESAI juga dapat disembunyikan. Kunjungan asli di RME, progres sesi yang sudah dijalani, dan transaksi tetap tersimpan."_s,
        NoteTone::Danger, u"archiveNote"_s));
    column->addWidget(who);
    column->addWidget(when);
    column->addWidget(labeled(u"Alasan arsip (minimal 8 karakter) *"_s, m_reason));
    finishFrame(u"Arsipkan Jadwal"_s, Icons::Delete, LoadingLook::OverForm);
    m_reason->setFocus();
}

DeleteScheduleDialog::~DeleteScheduleDialog() = default;

void DeleteScheduleDialog::startSave()
{
    // The coroutine runs on after this returns. The dialog is the context of the empty callback,
    // so that callback is dropped if the dialog is destroyed first.
    QCoro::connect(save(), this, [] {});
}

QCoro::Task<void> DeleteScheduleDialog::save()
{
    const QString reason = m_reason->toPlainText();
    // The eight characters of the label are the portal's rule; its refusal comes back as an error.
    if (reason.trimmed().isEmpty()) {
        setError(u"Alasan hapus wajib diisi."_s);
        co_return;
    }
    // The lambda holds its own copies of the client, record and reason, so the request needs
    // neither the dialog's fields nor the text box while it runs.
    QCoro::Task<void> saving = runSave(
        [api = m_api, record = m_record, reason] { return archiveSchedule(api, record, reason); }, false);
    co_await std::move(saving);
}

} // namespace schedules
