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

// "Edit Jadwal": changes the service, provider, date, hours and notes of this one meeting. A
// meeting of a recurring plan keeps its service; the portal checks the holiday, the Sunday rule
// and the provider's other meetings.
class EditScheduleDialog final : public ScheduleFormDialog
{
    Q_OBJECT

public:
    EditScheduleDialog(ApiClient api, QJsonObject record, QWidget *parent = nullptr);
    ~EditScheduleDialog() override;

    const ScheduleFormValues &values() const { return m_values; }

protected:
    bool canSave() const override { return !isSaving(); }
    void startSave() override;

private:
    QCoro::Task<void> loadOptions();
    QCoro::Task<void> save();
    QCoro::Task<void> pickService();
    QCoro::Task<void> pickProvider();
    void render();
    bool isPlanned() const;

    ApiClient m_api;
    QJsonObject m_record;
    ScheduleFormValues m_values;
    QList<QJsonObject> m_services;
    QList<QJsonObject> m_providers;

    SearchSelectField *m_serviceField;
    SearchSelectField *m_providerField;
    DateInput *m_dateInput;
    TimeInput *m_startInput;
    TimeInput *m_endInput;
    QPlainTextEdit *m_notes;
};

} // namespace schedules
