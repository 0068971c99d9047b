#pragma once

#include "core/api/api_client.h"
#include "pages/patient_services/patient_service_dialog_parts.h"

#include <QCoroTask>
#include <QJsonObject>

class BusyButton;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Validasi Layanan Pasien": confirms a validation draft's price and what the patient has paid,
// linked to the cashier invoice it was posted on. Accepted after the portal confirmed.
class ValidationDialog final : public PatientServiceParts::FormDialog
{
    Q_OBJECT

public:
    ValidationDialog(ApiClient api, QJsonObject draft, QWidget *parent = nullptr);

    QLineEdit *priceField() const { return m_price; }
    QLineEdit *paidField() const { return m_paid; }
    QLineEdit *invoiceField() const { return m_invoice; }
    QPlainTextEdit *notesField() const { return m_notes; }
    BusyButton *confirmButton() const { return m_confirm; }
    QLabel *remainingLabel() const { return m_remaining; }
    bool isConfirming() const { return m_confirming; }

    // The checks in order; the message of the first that fails, or none.
    std::optional<QString> check() const;
    // The confirmation's body from what is typed.
    QJsonObject confirmationBody() const;

    QCoro::Task<void> confirm();

private:
    void refreshRemaining();

    ApiClient m_api;
    QJsonObject m_draft;
    QLineEdit *m_price;
    QLineEdit *m_paid;
    QLineEdit *m_invoice;
    QPlainTextEdit *m_notes;
    QLabel *m_remaining;
    QPushButton *m_cancel = nullptr;
    BusyButton *m_confirm;
    bool m_confirming = false;
};

// Shows the dialog (a click outside does not close it); true when the portal confirmed.
QCoro::Task<bool> showPatientServiceValidationDialog(QWidget *parent, ApiClient api, QJsonObject draft);
