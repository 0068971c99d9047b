#pragma once

#include "core/api/api_client.h"
#include "pages/schedules/schedule_dialog_parts.h"

#include <QCoroTask>
#include <QJsonObject>

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace schedules {

// "Ubah Status Jadwal": sets the attendance status of a meeting and its note. The portal applies
// the consequences (an automatic replacement for an absence in a recurring plan, the session
// numbers).
class StatusScheduleDialog final : public ScheduleFormDialog
{
    Q_OBJECT

public:
    StatusScheduleDialog(ApiClient api, QJsonObject record, QWidget *parent = nullptr);
    ~StatusScheduleDialog() override;

    const QString &status() const { return m_status; }
    QComboBox *statusCombo() const { return m_combo; }

protected:
    void startSave() override;
    // An absence that got no automatic replacement is told before the dialog closes.
    QCoro::Task<void> tellAnswer(QJsonObject data) override;

private:
    QCoro::Task<void> save();
    void render();

    ApiClient m_api;
    QJsonObject m_record;
    QString m_status;
    QComboBox *m_combo;
    QLabel *m_absenceNote;
    QLabel *m_attendanceNote;
    QPlainTextEdit *m_note;
};

} // namespace schedules
