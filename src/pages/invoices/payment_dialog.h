#pragma once

#include "core/api/api_client.h"
#include "pages/invoices/invoice_payment_model.h"

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>

class AffixLineEdit;
class BusyButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// "Bayar / Cicil Tagihan": one payment on an open invoice, with one method or two side by side,
// the live calculator (what goes into the invoice, the change, the balance left) and the posting
// under the cashier shift that is open on the portal. Accepted once the payment is posted (or
// found recorded already after a lost answer); model()->postedPayment() is the result.
class PaymentDialog final : public QDialog
{
    Q_OBJECT

public:
    PaymentDialog(ApiClient api, QJsonObject invoice, QWidget *parent = nullptr);
    ~PaymentDialog() override;

    InvoicePaymentModel *model() const { return m_model; }

protected:
    void reject() override;

private:
    QCoro::Task<bool> confirmResend(bool samePayment);
    QCoro::Task<bool> showRecorded(QJsonObject transaction);
    void render();

    InvoicePaymentModel *m_model;
    QComboBox *m_methods[2] = {};
    AffixLineEdit *m_amounts[2] = {};
    QLabel *m_amountLabels[2] = {};
    QWidget *m_secondRow = nullptr;
    QCheckBox *m_second = nullptr;
    QFrame *m_calculator = nullptr;
    QLabel *m_received = nullptr;
    QLabel *m_applied = nullptr;
    QLabel *m_change = nullptr;
    QLabel *m_remaining = nullptr;
    QLabel *m_calculationError = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    BusyButton *m_save = nullptr;
};
