#pragma once

#include "core/api/api_client.h"
#include "pages/schedules/schedule_dialog_parts.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QTime>
#include <optional>

class QPlainTextEdit;
class QPushButton;
class QLabel;

namespace schedules {

class DateInput;
class InfoPanel;
class SearchSelectField;
class TimeInput;

// "Buat Jadwal Harian": one meeting for a patient who already takes services, without the
// waitlist. The patient comes from the patient register, the service and the provider from the
// schedule options; the portal numbers the session and moves a holiday to the next week.
class DirectScheduleDialog final : public ScheduleFormDialog
{
    Q_OBJECT

public:
    DirectScheduleDialog(ApiClient api, const QDate &date, QWidget *parent = nullptr);
    ~DirectScheduleDialog() override;

    const std::optional<QJsonObject> &patient() const { return m_patient; }
    const std::optional<QString> &serviceCode() const { return m_serviceCode; }
    const std::optional<qint64> &providerId() const { return m_providerId; }
    // The date as YYYY-MM-DD.
    QString day() const;
    const QList<QJsonObject> &providers() const { return m_providers; }
    const QList<QJsonObject> &services() const { return m_services; }

protected:
    bool canSave() const override;
    void startSave() override;

private:
    QCoro::Task<void> loadOptions();
    QCoro::Task<void> save();
    QCoro::Task<void> pickPatient();
    QCoro::Task<void> pickService();
    QCoro::Task<void> pickProvider();
    void render();

    ApiClient m_api;
    std::optional<QJsonObject> m_patient;
    QList<QJsonObject> m_services;
    QList<QJsonObject> m_providers;
    std::optional<QString> m_serviceCode;
    std::optional<qint64> m_providerId;
    QDate m_date;
    QTime m_start{8, 0};
    QTime m_end{9, 0};

    QPushButton *m_patientButton;
    InfoPanel *m_patientPanel;
    SearchSelectField *m_serviceField;
    SearchSelectField *m_providerField;
    QLabel *m_noProviders;
    DateInput *m_dateInput;
    TimeInput *m_startInput;
    TimeInput *m_endInput;
    QPlainTextEdit *m_notes;
};

} // namespace schedules
