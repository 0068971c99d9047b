#pragma once

#include "core/api/api_client.h"
#include "pages/cashier/checkout_key.h"
#include "pages/invoices/invoice_payment.h"
#include "pages/payments/transaction_lookup.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// One payment on an open invoice, without widgets: one method or two side by side, the live
// calculator, the checks, and the posting under the employee's open cashier shift.
//
// A posting carries an Idempotency-Key that is kept for every resend of the same unchanged
// payment. An answer that never came is an unknown outcome, never a plain failure: before the
// payment may be sent again, the model looks it up in the transaction history; what it finds
// there is shown as a candidate (through a function the dialog hands in). Kept by the cashier, it
// counts as the posted payment; a colleague's identical payment on the same invoice cannot be told
// apart by the history, so the cashier may say it is another payment, which is then never offered
// again. Only when nothing (else) is found does the model ask (through another function) whether
// to send it again.
class InvoicePaymentModel final : public QObject
{
    Q_OBJECT

public:
    // Asks whether a payment whose outcome stayed unknown, and which the history does not show,
    // may be sent again; samePayment tells whether it is that very payment (sent with its key).
    using ResendConfirmation = std::function<QCoro::Task<bool>(bool samePayment)>;
    // Shows a transaction that the history holds already and completes when it is closed: true
    // when it is the lost payment (also when closed without a word), false when the cashier said it
    // is another payment ("Bukan Transaksi Ini").
    using RecordedDisplay = std::function<QCoro::Task<bool>(QJsonObject transaction)>;
    using Clock = std::function<QDateTime()>;

    // invoice: the row of the invoice list ("id", "invoice_no", "patient_name_snapshot", "no_rm",
    // "outstanding_amount").
    InvoicePaymentModel(ApiClient api, QJsonObject invoice, QObject *parent = nullptr);
    ~InvoicePaymentModel() override;

    // Without these, a lost payment is never sent again and a recorded one is not shown.
    void setResendConfirmation(ResendConfirmation confirmation);
    void setRecordedDisplay(RecordedDisplay display);
    void setClock(Clock clock);

    const ApiClient &api() const { return m_api; }
    const QJsonObject &invoice() const { return m_invoice; }
    double balance() const;

    const QString &method(int part) const;
    const QString &amount(int part) const;
    bool usesSecondMethod() const { return m_second; }
    const QString &notes() const { return m_notes; }
    void setMethod(int part, const QString &method);
    void setAmount(int part, const QString &amount);
    void setSecondMethod(bool used);
    void setNotes(const QString &notes);

    // The parts in use, as typed.
    QList<Billing::PaymentLine> lines() const;
    Billing::PaymentCalculation calculation() const;
    // What is posted for the parts as typed now.
    QJsonObject postBody() const;

    bool isSaving() const { return m_saving; }
    const QString &errorMessage() const { return m_error; }
    bool isOutcomeUnknown() const { return m_key.isOutcomeUnknown(); }

    // Checks, then posts the payment. Refusals and failures become the error; on success the
    // posted record is kept and finished() follows.
    QCoro::Task<void> save();

    // After finished(): the portal's payment record, or the history row of a payment that had
    // been recorded already.
    const std::optional<QJsonObject> &postedPayment() const { return m_posted; }
    bool wasAlreadyRecorded() const { return m_alreadyRecorded; }

Q_SIGNALS:
    void changed();
    // A payment was posted, or found recorded already.
    void finished();

private:
    // Settles an unknown outcome before a send: true when the send may go ahead.
    QCoro::Task<bool> settleUnknownOutcome(QJsonObject body);

    ApiClient m_api;
    QJsonObject m_invoice;
    ResendConfirmation m_confirmResend;
    RecordedDisplay m_showRecorded;
    Clock m_clock;

    QString m_methods[2];
    QString m_amounts[2];
    bool m_second = false;
    QString m_notes;
    bool m_saving = false;
    QString m_error;

    CheckoutKey m_key;
    // The payment whose answer was lost, as the history would show it.
    Payments::TransactionLookup m_lost;
    std::optional<QJsonObject> m_posted;
    bool m_alreadyRecorded = false;
};
