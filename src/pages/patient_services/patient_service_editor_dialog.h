/*
 * Declares the dialog that creates a patient service or edits the basic data of one, and the
 * coroutine that shows it and reports whether it was saved. Whether a record was passed in decides
 * between adding and editing. The chosen patient and service are held as JSON objects beside the
 * widgets that show them, and saveBody gives the body to send. Loading the options and saving are
 * coroutines, each with a flag that callers can read.
 */
#pragma once

#include "core/api/api_client.h"
#include "pages/patient_services/patient_service_dialog_parts.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <optional>

class BusyButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

// Adds a patient service or edits its basic data. The service of an existing record and its
// graduation are not changed here: both go through a request to the approval centre.
class PatientServiceEditorDialog final : public PatientServiceParts::FormDialog
{
    Q_OBJECT

public:
    PatientServiceEditorDialog(ApiClient api, std::optional<QJsonObject> record, QWidget *parent = nullptr);

    // An absent record means adding; an empty JSON object still counts as a record, and so as
    // editing.
    bool isEditing() const { return m_record.has_value(); }
    bool isLoadingOptions() const { return m_loadingOptions; }
    bool isSaving() const { return m_saving; }
    bool isPackage() const;
    // No value is distinct from a target of 0, so test the optional before reading it.
    std::optional<int> targetSessions() const;
    // Returns a reference into the dialog: copy the object if it must outlive the dialog or a
    // co_await, during which the choice may change.
    const std::optional<QJsonObject> &selectedPatient() const { return m_patient; }
    const std::optional<QJsonObject> &selectedService() const { return m_service; }
    const QList<QJsonObject> &services() const { return m_services; }

    PatientServiceParts::SelectBox *patientBox() const { return m_patientBox; }
    PatientServiceParts::SelectBox *serviceBox() const { return m_serviceBox; }
    QLineEdit *packageField() const { return m_packageNo; }
    QLabel *targetValue() const { return m_target; }
    PatientServiceParts::DateBox *startBox() const { return m_start; }
    PatientServiceParts::DateBox *endBox() const { return m_end; }
    PatientServiceParts::DateBox *trackingBox() const { return m_tracking; }
    QComboBox *statusBox() const { return m_status; }
    QLineEdit *legacyField() const { return m_legacy; }
    QLineEdit *priceField() const { return m_price; }
    QLineEdit *paidField() const { return m_paid; }
    QPlainTextEdit *notesField() const { return m_notes; }
    BusyButton *saveButton() const { return m_save; }

    // For tests and the pickers: take this patient / catalogue entry as chosen.
    void choosePatient(const QJsonObject &patient);
    void chooseService(const QJsonObject &service);
    QJsonObject saveBody() const;

    QCoro::Task<void> loadOptions();
    QCoro::Task<void> save();

private:
    QCoro::Task<void> pickPatient();
    QCoro::Task<void> pickService();
    void refresh();

    ApiClient m_api;
    std::optional<QJsonObject> m_record;
    // True by default, so a dialog counts as loading before its options have been asked for.
    bool m_loadingOptions = true;
    bool m_saving = false;
    std::optional<QJsonObject> m_patient;
    std::optional<QJsonObject> m_service;
    QList<QJsonObject> m_services;
    QString m_statusValue;

    // These pointers have no default value, so the constructor has to set each one before anything
    // reads it.
    QStackedWidget *m_stack;
    PatientServiceParts::SelectBox *m_patientBox;
    PatientServiceParts::SelectBox *m_serviceBox;
    QWidget *m_packageRow;
    QLineEdit *m_packageNo;
    QLabel *m_target;
    PatientServiceParts::DateBox *m_start;
    PatientServiceParts::DateBox *m_end;
    PatientServiceParts::DateBox *m_tracking;
    QComboBox *m_status;
    QLineEdit *m_legacy;
    QLineEdit *m_price;
    QLineEdit *m_paid;
    QPlainTextEdit *m_notes;
    QPushButton *m_cancel;
    BusyButton *m_save;
};

// Shows the editor (a click outside does not close it); true when saved.
QCoro::Task<bool> showPatientServiceEditor(QWidget *parent, ApiClient api, std::optional<QJsonObject> record);
