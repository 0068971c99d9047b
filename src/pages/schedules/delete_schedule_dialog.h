#pragma once

#include "core/api/api_client.h"
#include "pages/schedules/schedule_dialog_parts.h"

#include <QCoroTask>
#include <QJsonObject>

class QPlainTextEdit;

namespace schedules {

// "Arsipkan Jadwal Salah": hides a wrong schedule from the active ones with a reason, and counts
// it done only when the portal's answer and a separate confirmation both show that exactly this
// schedule left the active list.
class DeleteScheduleDialog final : public ScheduleFormDialog
{
    Q_OBJECT

public:
    DeleteScheduleDialog(ApiClient api, QJsonObject record, QWidget *parent = nullptr);
    ~DeleteScheduleDialog() override;

protected:
    void startSave() override;

private:
    QCoro::Task<void> save();

    ApiClient m_api;
    QJsonObject m_record;
    QPlainTextEdit *m_reason;
};

} // namespace schedules
