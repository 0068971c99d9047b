#pragma once

#include "core/api/api_client.h"
#include "pages/patient_services/patient_service_dialog_parts.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <optional>

class BusyButton;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

// "Pengajuan Keputusan Layanan": a request to the approval centre to replace the service,
// graduate the patient or delete the record permanently. Nothing is applied from here; the
// dialog returns the portal's answer (with its "request_code").
class DecisionDialog final : public PatientServiceParts::FormDialog
{
    Q_OBJECT

public:
    DecisionDialog(ApiClient api, QString decisionType, QJsonObject record, QWidget *parent = nullptr);

    const QString &decision() const { return m_decision; }
    bool isLoadingOptions() const { return m_loadingOptions; }
    const QList<QJsonObject> &replacements() const { return m_replacements; }
    const std::optional<QJsonObject> &replacement() const { return m_replacement; }
    std::optional<QJsonObject> result() const { return m_result; }

    QComboBox *typeBox() const { return m_type; }
    PatientServiceParts::SelectBox *replacementBox() const { return m_replacementBox; }
    QPlainTextEdit *reasonField() const { return m_reason; }
    QLabel *reasonLabel() const { return m_reasonLabel; }
    QLabel *noteLabel() const { return m_note; }
    BusyButton *submitButton() const { return m_submit; }

    void setDecision(const QString &type);
    void chooseReplacement(const QJsonObject &service);
    QJsonObject submissionBody() const;

    QCoro::Task<void> loadOptions();
    QCoro::Task<void> submit();

private:
    QCoro::Task<void> pickReplacement();
    void refresh();

    ApiClient m_api;
    QJsonObject m_record;
    QString m_decision;
    bool m_loadingOptions = true;
    bool m_submitting = false;
    QList<QJsonObject> m_replacements;
    std::optional<QJsonObject> m_replacement;
    std::optional<QJsonObject> m_result;

    QStackedWidget *m_stack;
    QComboBox *m_type;
    QWidget *m_replacementRow;
    PatientServiceParts::SelectBox *m_replacementBox;
    QLabel *m_reasonLabel;
    QPlainTextEdit *m_reason;
    QLabel *m_note;
    QPushButton *m_cancel;
    BusyButton *m_submit;
};

// Shows the dialog (a click outside does not close it): the portal's answer data, or none when
// cancelled.
QCoro::Task<std::optional<QJsonObject>> showPatientServiceDecision(QWidget *parent, ApiClient api,
                                                                   QString decisionType, QJsonObject record);
