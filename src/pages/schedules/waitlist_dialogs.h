#pragma once

#include "core/api/api_client.h"
#include "pages/schedules/schedule_dialog_parts.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <optional>

class QPlainTextEdit;
class QPushButton;
class QLabel;

namespace schedules {

class InfoPanel;
class SearchSelectField;

inline const QString waitlistWritePath = QStringLiteral("/api/v1/ms/schedule-waitlist.php");

// "Tambah Inden Pasien Baru" / "Edit Inden Pasien Baru": a new patient waiting for a slot in a
// target service. Editing keeps the entry's patient and service code even when the options no
// longer offer that service.
class WaitlistDialog final : public ScheduleFormDialog
{
    Q_OBJECT

public:
    // Without a record the dialog adds an entry.
    WaitlistDialog(ApiClient api, std::optional<QJsonObject> record, QWidget *parent = nullptr);
    ~WaitlistDialog() override;

    bool isEditing() const { return m_record.has_value(); }
    const std::optional<QJsonObject> &patient() const { return m_patient; }
    const QString &serviceCode() const { return m_serviceCode; }
    const QList<QJsonObject> &services() const { return m_services; }

protected:
    bool canSave() const override;
    void startSave() override;

private:
    QCoro::Task<void> loadOptions();
    QCoro::Task<void> pickPatient();
    QCoro::Task<void> pickService();
    QCoro::Task<void> save();
    void render();

    ApiClient m_api;
    std::optional<QJsonObject> m_record;
    std::optional<QJsonObject> m_patient;
    QString m_serviceCode;
    QList<QJsonObject> m_services;

    QPushButton *m_patientButton;
    InfoPanel *m_patientPanel;
    SearchSelectField *m_serviceField;
    QLabel *m_serviceLine;
    QPlainTextEdit *m_notes;
};

// "Hapus Inden Jadwal": takes an entry off the active list with a reason; the portal keeps it for
// its audit trail.
class DeleteWaitlistDialog final : public ScheduleFormDialog
{
    Q_OBJECT

public:
    DeleteWaitlistDialog(ApiClient api, QJsonObject record, QWidget *parent = nullptr);
    ~DeleteWaitlistDialog() override;

protected:
    void startSave() override;

private:
    QCoro::Task<void> save();

    ApiClient m_api;
    QJsonObject m_record;
    QPlainTextEdit *m_reason;
};

} // namespace schedules
