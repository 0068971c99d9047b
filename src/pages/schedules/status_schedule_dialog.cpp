/*
 * Lets the user choose a status and a note for one schedule record and posts both. The chosen code
 * lives in m_status: the combo box writes it, render() shows the matching explanation from it, and
 * save() and tellAnswer() read it. The record stays unchanged throughout, so the answer can be
 * judged against the schedule as it was when the dialog opened.
 */
#include "pages/schedules/status_schedule_dialog.h"

#include "core/format/format.h"
#include "pages/schedules/schedule_inputs.h"
#include "pages/schedules/schedule_requests.h"
#include "pages/schedules/schedule_values.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

StatusScheduleDialog::StatusScheduleDialog(ApiClient api, QJsonObject record, QWidget *parent)
    : ScheduleFormDialog(u"statusScheduleDialog"_s, u"Ubah Status Jadwal"_s, 520, parent)
    , m_api(std::move(api))
    , m_record(std::move(record))
    , m_status(initialStatusChoice(m_record))
    , m_combo(new QComboBox)
    , m_absenceNote(noteBox(
          u"Status tidak hadir tidak menghabiskan sesi. Untuk Jadwal Tetap, sistem akan membuat jadwal pengganti otomatis pada hari yang sama minggu berikutnya. Jadwal pengganti tetap dapat diedit atau di-reschedule oleh admin."_s,
          NoteTone::Warning, u"absenceNote"_s))
    , m_attendanceNote(noteBox(
          u"Status jadwal tidak mengubah Detail Layanan Pasien. Jika pasien tercatat pada Data Kunjungan Rekam Medis di tanggal jadwal, status juga akan otomatis menjadi HADIR."_s,
          NoteTone::Success, u"attendanceNote"_s))
    , m_note(textArea(u"statusNoteInput"_s, u"Keterangan status (opsional)"_s, 3))
{
    auto *panel = new InfoPanel(compactName(m_record.value(u"patient_name_snapshot"_s)) + u" \u00B7 "_s +
                                    compactName(m_record.value(u"service_name"_s)),
                                {fmtDate(m_record.value(u"schedule_date"_s)) + u" \u00B7 "_s +
                                 shortClock(m_record.value(u"start_time"_s))});
    panel->setObjectName(u"schedulePanel"_s);

    m_combo->setObjectName(u"statusCombo"_s);
    // The box is filled and set to m_status before the signal is connected. Adding the first item
    // to an empty combo box already selects it and emits currentIndexChanged, so an earlier
    // connection would overwrite m_status with the first choice before findData() looks it up.
    for (const StatusChoice &choice : statusChoices())
        m_combo->addItem(choice.label, choice.code);
    m_combo->setCurrentIndex(m_combo->findData(m_status));
    guardWheel(m_combo);
    connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_status = m_combo->itemData(index).toString();
        render();
    });
    m_note->setPlainText(formText(m_record.value(u"status_note"_s)));

    QVBoxLayout *column = formColumn();
    column->addWidget(panel);
    column->addWidget(labeled(u"Status"_s, m_combo));
    column->addWidget(m_absenceNote);
    column->addWidget(m_attendanceNote);
    column->addWidget(labeled(u"Keterangan status (opsional)"_s, m_note));
    finishFrame(u"Simpan Status"_s, Icons::Check, LoadingLook::OverForm);
    // The signal was not yet connected when the index was set, so the notes get their first
    // visibility from this call.
    render();
    m_combo->setFocus();
}

StatusScheduleDialog::~StatusScheduleDialog() = default;

// Both notes follow m_status alone: "attended" or "completed" shows the attendance note, an
// absence code the warning, and a code in neither group hides both.
void StatusScheduleDialog::render()
{
    m_absenceNote->setVisible(isAbsenceStatus(m_status));
    m_attendanceNote->setVisible(m_status == u"attended"_s || m_status == u"completed"_s);
    refreshActions();
}

void StatusScheduleDialog::startSave()
{
    QCoro::connect(save(), this, [] {});
}

QCoro::Task<void> StatusScheduleDialog::save()
{
    // Status and note are read once, here. The lambda holds its own copies of the client and the
    // body, so the request doesn't depend on later edits in the form.
    JsonBody body = statusBody(m_record, m_status, m_note->toPlainText());
    QCoro::Task<void> saving = runSave([api = m_api, body] { return postSchedule(api, body); }, false);
    co_await std::move(saving);
}

} // namespace schedules

namespace schedules {

// Takes the portal's answer to the save. The message is worked out from the old record, the chosen
// status and that answer together; when there is none, the coroutine ends without a notice,
// otherwise it waits until the notice is done.
QCoro::Task<void> StatusScheduleDialog::tellAnswer(QJsonObject data)
{
    const std::optional<QString> message = missingReplacementMessage(m_record, m_status, data);
    if (!message)
        co_return;
    QCoro::Task<void> telling = showScheduleNotice(this, u"replacementNotice"_s, u"replacementMessage"_s,
                                                   u"Jadwal pengganti belum dibuat"_s, *message);
    co_await std::move(telling);
}

} // namespace schedules
