#pragma once

#include "core/api/api_client.h"
#include "pages/cashier/cashier_logic.h"
#include "pages/cashier/checkout_key.h"
#include "pages/cashier/payment_calculation.h"
#include "pages/payments/transaction_lookup.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTimer;

// The sale at the counter, without widgets: the catalogue, the cashier context (the shift, the
// patient's points and SKTM), the patient, the cart with its discount, voucher and points inputs,
// the portal's quote, the payment lines and the checkout. The portal prices everything: after
// every change the model asks it for a quote, debounced while the cashier types and numbered so
// that only the latest answer counts. A checkout carries an Idempotency-Key that is kept for the
// identical sale, so that one sent again after a lost answer is recorded once.
//
// The model talks to the portal and signals changed() after every change of its state; the
// cashier page draws itself from that state and forwards what the cashier does. The two steps of
// a checkout that need the cashier (confirming a resend, seeing the recorded sale) are handed in
// by the page as functions, so that tests can answer them without a dialog.
class CashierModel final : public QObject
{
    Q_OBJECT

public:
    // Typing waits this long after the last key before a quote is asked.
    static constexpr int QuoteDebounceMs = 350;

    // Asks whether a checkout whose outcome stayed unknown may be sent again; sameSale tells
    // whether it is the very sale that got no answer (sent with its key) or a changed one.
    using ResendConfirmation = std::function<QCoro::Task<bool>(bool sameSale)>;
    // Shows the checkout's answer ("data") and completes when the cashier is done with it.
    using SaleDisplay = std::function<QCoro::Task<void>(QJsonObject sale)>;
    // Shows a history row that may be the sale whose answer was lost (same patient, amount and
    // balance): true when the cashier takes it for that sale, false when it is another one and
    // the lost sale is to be sent again.
    using RecordedDisplay = std::function<QCoro::Task<bool>(QJsonObject transaction)>;
    // Asks whether change this large is meant (a typing slip such as one zero too many in the
    // cash received), showing the change and the bill; true sends the checkout.
    using ChangeConfirmation = std::function<QCoro::Task<bool>(double change, double total)>;

    explicit CashierModel(ApiClient api, QObject *parent = nullptr);
    ~CashierModel() override;

    // Loads the catalogue and the context, as the page does when it opens.
    void load();

    // Without these, a lost checkout is never sent again, a recorded sale is not shown and a
    // checkout whose change needs confirming is not sent.
    void setResendConfirmation(ResendConfirmation confirmation);
    void setSaleDisplay(SaleDisplay display);
    void setRecordedDisplay(RecordedDisplay display);
    void setChangeConfirmation(ChangeConfirmation confirmation);

    const ApiClient &api() const { return m_api; }

    // ---- state ----------------------------------------------------------------------------------

    const QList<QJsonObject> &services() const { return m_services; }
    bool isLoadingServices() const { return m_servicesLoading; }
    const std::optional<QJsonObject> &context() const { return m_context; }
    bool isLoadingContext() const { return m_contextLoading; }
    const std::optional<QJsonObject> &patient() const { return m_patient; }
    const QList<Cashier::CartLine> &cart() const { return m_cart; }
    // Grows whenever the lines of the cart change, so that a view rebuilds its rows only then.
    int cartRevision() const { return m_cartRevision; }
    const std::optional<QJsonObject> &quote() const { return m_quote; }
    // The latest quote's refusal or failure; shown under the discounts.
    const QString &quoteError() const { return m_quoteError; }
    bool isCalculating() const { return m_calculating; }
    int quoteSequence() const { return m_quoteSequence; }
    // The message over the page: a failed load, a refused request of the cashier's own.
    const QString &pageMessage() const { return m_pageMessage; }

    // The inputs of the benefit section, as typed.
    const QString &discountPercent() const { return m_discountPercent; }
    const QString &discountAmount() const { return m_discountAmount; }
    const QString &voucherCode() const { return m_voucherCode; }
    const QString &pointsRedeem() const { return m_pointsRedeem; }

    // True exactly when the context's "cashier_can_transact" is the boolean true.
    bool cashierCanTransact() const;
    // The context's "cashier_shift", or an empty object.
    QJsonObject cashierShift() const;
    // The context's "cashier_block_reason", or the default reason.
    QString blockReason() const;
    qint64 pointsBalance() const;
    QJsonObject settings() const;
    QString patientName() const;
    QString patientNoRm() const;

    const QList<Cashier::PaymentPart> &paymentLines() const { return m_payments; }
    const QString &transactionType() const { return m_transactionType; }
    const std::optional<QDate> &dueDate() const { return m_dueDate; }
    // "Catatan transaksi", entered in the payment part.
    const QString &notes() const { return m_notes; }
    bool isCheckingOut() const { return m_checkingOut; }
    // A checkout was sent and no answer came back: the portal may have recorded it.
    bool isCheckoutOutcomeUnknown() const { return m_checkoutKey.isOutcomeUnknown(); }

    // The body of a quote or checkout for what is entered now ("action" is "quote" or
    // "checkout"; a checkout adds its "payments").
    QJsonObject payload(const QString &action) const;
    // The grand total on screen: the quote's, or before a quote the cart's gross.
    double displayedTotal() const;
    // The quote's "grand_total" (0 when absent), or nothing before a quote.
    std::optional<double> quotedTotal() const;
    // The split of the payment lines against a total.
    Cashier::PaymentCalculation paymentCalculation(double total) const;

    // Amount typed in Indonesian or plain form ("Rp 1.250.000", "1,5"); anything else is 0.
    static double number(const QString &input);
    // YYYY-MM-DD.
    static QString ymd(const QDate &date);

    // ---- the cashier's actions ------------------------------------------------------------------

    // Asks the portal for the context again (the shift, the patient's points and SKTM); a quote
    // follows at once.
    void reloadContext();
    // A patient from the picker: voucher and points are cleared (they belong to a patient) and
    // the context is loaded for the patient; the cart stays.
    void choosePatient(const QJsonObject &patient);
    // One more of a catalogue service: a new line, or one more on its line.
    void addService(const QJsonObject &service);
    void changeQuantity(qsizetype line, int delta);
    void removeLine(qsizetype line);
    // The benefit inputs; each change asks for a quote after the typing pause.
    void setDiscountPercent(const QString &text);
    void setDiscountAmount(const QString &text);
    void setVoucherCode(const QString &text);
    void setPointsRedeem(const QString &text);
    // Drops the quote shown and any answer on its way; with a patient and a cart, a quote is asked
    // after the typing pause, or at once.
    void scheduleAutoQuote(bool immediate = false);
    // Requests a quote as the cashier asked for it (not automatic): refusals and failures go to
    // the page message. Completes when the answer is applied or dropped.
    QCoro::Task<void> requestQuote();

    void chooseTransactionType(const QString &type);
    void changePaymentMethod(qsizetype line, const QString &method);
    void editPaymentAmount(qsizetype line, const QString &text);
    void addPayment();
    void removePayment(qsizetype line);
    // Replaces the lines as given; the payment panel applies its rules before it calls this.
    void setPaymentLines(QList<Cashier::PaymentPart> lines);
    void setNotes(const QString &notes);
    void setDueDate(const QDate &date);

    // Starts over: one empty cash line, empty cart, inputs and due date cleared, type "LUNAS";
    // the patient is forgotten unless kept. The context stays.
    void resetTransaction(bool keepPatient = false);
    // Checks the sale, sends it with its Idempotency-Key, shows the recorded sale and starts the
    // next one for the same patient. Without a quote yet (one waits for the typing pause or is on
    // its way) the quote is asked for first and its answer used. Change above the bill and above
    // Rp 1.000.000 is confirmed first. Refusals and failures go to the page message; nothing is
    // cleared then. Completes when the checkout is over or refused.
    QCoro::Task<void> checkout();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> loadServices();
    // forPatient: the context answers a change of patient, not a refresh.
    QCoro::Task<void> loadContext(bool forPatient);
    QCoro::Task<void> calculate(bool automatic = false);
    // The quote after a new context: kept when it (or the one on its way) was asked for with
    // what would be sent now; otherwise asked again without touching what the cashier typed.
    void requoteForContext(bool forPatient);
    void requote(bool immediate, bool keepTypedAmounts);
    QCoro::Task<QJsonObject> cashierGet(ApiQuery query) const;
    QCoro::Task<QJsonObject> cashierPost(QJsonObject body, ApiHeaders headers = {}) const;
    QJsonObject checkoutBody() const;
    void clearSinglePaymentAmount();
    void setInput(QString &input, const QString &text);
    // Before a send after an unknown outcome: looks the lost sale up in the history. False when
    // the send must not go ahead (the sale was found and shown, or the history did not answer).
    QCoro::Task<bool> settleLostCheckout();
    void rememberRecorded(const QJsonObject &transaction);

    ApiClient m_api;
    ResendConfirmation m_confirmResend;
    SaleDisplay m_showSale;
    ChangeConfirmation m_confirmChange;

    QList<QJsonObject> m_services;
    bool m_servicesLoading = true;
    std::optional<QJsonObject> m_context;
    bool m_contextLoading = false;
    // Patients can be changed faster than the portal answers: numbers the context loads.
    int m_contextSequence = 0;
    std::optional<QJsonObject> m_patient;
    QList<Cashier::CartLine> m_cart;
    int m_cartRevision = 0;
    QString m_discountPercent;
    QString m_discountAmount;
    QString m_voucherCode;
    QString m_pointsRedeem;
    std::optional<QJsonObject> m_quote;
    // The quote payload that the quote shown answers, and the one of the quote on its way.
    QJsonObject m_quotedPayload;
    QJsonObject m_pendingPayload;
    QString m_quoteError;
    bool m_calculating = false;
    // Numbers the quotes: an answer counts only while its number is the latest.
    int m_quoteSequence = 0;
    QTimer *m_quoteTimer;
    QString m_pageMessage;

    QString m_transactionType = Cashier::FullPayment;
    std::optional<QDate> m_dueDate;
    QString m_notes;
    QList<Cashier::PaymentPart> m_payments{Cashier::PaymentPart{}};
    bool m_checkingOut = false;
    // A checkout is getting its quote or a confirmation before it is sent.
    bool m_preparingCheckout = false;
    CheckoutKey m_checkoutKey;
    RecordedDisplay m_showRecorded;
    // The sale whose answer was lost, as the history would show it.
    Payments::TransactionLookup m_lostSale;
    // The sales this counter saw recorded: a lost sale is never mistaken for one of them.
    QSet<QString> m_recordedHere;
};
