/*
 * Declares a dialog on top of ScheduleFormDialog, whose save button calls startSave() once
 * canSave() allows it. The form's state is kept in one ScheduleFormValues, which values() exposes
 * read-only.
 */
#pragma once

#include "core/api/api_client.h"
#include "pages/schedules/schedule_dialog_parts.h"
#include "pages/schedules/schedule_values.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>

class QPlainTextEdit;

namespace schedules {

class DateInput;
class SearchSelectField;
class TimeInput;

// "Reschedule Jadwal": makes a replacement meeting with a reason; the old meeting stays as
// history, marked as rescheduled.
class RescheduleScheduleDialog final : public ScheduleFormDialog
{
    Q_OBJECT

public:
    RescheduleScheduleDialog(ApiClient api, QJsonObject record, QWidget *parent = nullptr);
    ~RescheduleScheduleDialog() override;

    const ScheduleFormValues &values() const { return m_values; }

protected:
    // Replaces the base rule, which also refuses while options load: here a save may start before
    // the provider options are in, or without them, and only a running save blocks it.
    bool canSave() const override { return !isSaving(); }
    void startSave() override;

private:
    QCoro::Task<void> loadOptions();
    QCoro::Task<void> save();
    QCoro::Task<void> pickProvider();
    void render();

    ApiClient m_api;
    QJsonObject m_record;
    ScheduleFormValues m_values;
    QList<QJsonObject> m_providers;

    SearchSelectField *m_providerField;
    DateInput *m_dateInput;
    TimeInput *m_startInput;
    TimeInput *m_endInput;
    QPlainTextEdit *m_reason;
};

} // namespace schedules
