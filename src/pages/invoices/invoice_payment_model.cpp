/*
 * Takes one invoice payment from the typed parts to a posted record. save() checks the parts,
 * fixes the request body and posts it under a key. If an earlier send was left without an outcome,
 * settleUnknownOutcome() first searches the history and asks the callbacks, and only its yes lets
 * the post go on. m_saving bars a second run during the waits, and m_posted bars one after
 * success. The model may be destroyed during a wait, so a guarded pointer is checked before
 * members are used again.
 */
#include "pages/invoices/invoice_payment_model.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "core/json/api_values.h"
#include "pages/invoices/billing_requests.h"

#include <QPointer>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString unknownOutcomeNote =
    u"Pembayaran mungkin sudah tercatat walaupun server tidak menjawab. Tekan Simpan Pembayaran lagi: sistem memeriksa Riwayat Transaksi terlebih dahulu, dan pembayaran yang sama dikirim ulang dengan kode yang sama sehingga tidak tercatat dua kali."_s;

QCoro::Task<bool> neverResend(bool)
{
    co_return false;
}

// Without a dialog the history's find is kept as the payment: nothing is sent twice.
QCoro::Task<bool> showNothing(QJsonObject)
{
    co_return true;
}

} // namespace

// m_invoice is declared before m_amounts, so it is already filled when balance() gives the first
// amount; the second amount starts empty.
InvoicePaymentModel::InvoicePaymentModel(ApiClient api, QJsonObject invoice, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_invoice(std::move(invoice))
    , m_confirmResend(neverResend)
    , m_showRecorded(showNothing)
    , m_clock([] { return QDateTime::currentDateTime(); })
    , m_methods{Billing::CashMethod, u"TRANSFER"_s}
    , m_amounts{Billing::startAmount(balance()), QString()}
{
}

InvoicePaymentModel::~InvoicePaymentModel() = default;

void InvoicePaymentModel::setResendConfirmation(ResendConfirmation confirmation)
{
    // An empty function is replaced by the refusing default, so settleUnknownOutcome() has
    // something to call.
    m_confirmResend = confirmation ? std::move(confirmation) : ResendConfirmation(neverResend);
}

void InvoicePaymentModel::setRecordedDisplay(RecordedDisplay display)
{
    m_showRecorded = display ? std::move(display) : RecordedDisplay(showNothing);
}

void InvoicePaymentModel::setClock(Clock clock)
{
    if (clock)
        m_clock = std::move(clock);
}

double InvoicePaymentModel::balance() const
{
    return apiDouble(m_invoice.value(u"outstanding_amount"_s));
}

const QString &InvoicePaymentModel::method(int part) const
{
    // Part 1 is the second slot and every other number reads the first, so the index cannot leave
    // the array.
    return m_methods[part == 1 ? 1 : 0];
}

const QString &InvoicePaymentModel::amount(int part) const
{
    return m_amounts[part == 1 ? 1 : 0];
}

void InvoicePaymentModel::setMethod(int part, const QString &method)
{
    QString &current = m_methods[part == 1 ? 1 : 0];
    // A method outside the offered list is ignored without a signal, and the old one stays.
    if (current == method || !Billing::paymentMethods().contains(method))
        return;
    current = method;
    Q_EMIT changed();
}

void InvoicePaymentModel::setAmount(int part, const QString &amount)
{
    QString &current = m_amounts[part == 1 ? 1 : 0];
    if (current == amount)
        return;
    current = amount;
    Q_EMIT changed();
}

void InvoicePaymentModel::setSecondMethod(bool used)
{
    if (m_second == used)
        return;
    m_second = used;
    Q_EMIT changed();
}

void InvoicePaymentModel::setNotes(const QString &notes)
{
    if (m_notes == notes)
        return;
    m_notes = notes;
    Q_EMIT changed();
}

QList<Billing::PaymentLine> InvoicePaymentModel::lines() const
{
    // The second slot keeps its method and amount when it is switched off. It is only left out
    // here, so it is neither calculated nor posted.
    QList<Billing::PaymentLine> parts{{m_methods[0], m_amounts[0]}};
    if (m_second)
        parts.append({m_methods[1], m_amounts[1]});
    return parts;
}

Billing::PaymentCalculation InvoicePaymentModel::calculation() const
{
    return Billing::paymentCalculation(lines(), balance());
}

QJsonObject InvoicePaymentModel::postBody() const
{
    return {{u"invoice_id"_s, m_invoice.value(u"id"_s)},
            {u"notes"_s, m_notes.trimmed()},
            {u"payments"_s, Billing::postedParts(lines())}};
}

// The body is taken by value, so the coroutine has its own copy through all the waits and can
// compare it with the parts at the end.
QCoro::Task<bool> InvoicePaymentModel::settleUnknownOutcome(QJsonObject body)
{
    QPointer self(this);
    std::optional<QJsonObject> found;
    QString lookupFailure;
    try {
        found = co_await Payments::lookUpRecordedTransaction(m_api, m_lost);
    } catch (const std::exception &error) {
        if (!self)
            co_return false;
        // Still no answer: whether the payment was recorded cannot be told, so nothing is sent.
        if (CheckoutKey::isUnknownOutcome(error)) {
            // No signal is needed here: save() emits changed() when it gets the false.
            m_error = u"Status pembayaran sebelumnya belum dapat diperiksa di Riwayat Transaksi: "_s +
                      ::errorText(error) + u"\nCoba simpan lagi setelah koneksi pulih."_s;
            co_return false;
        }
        // The portal answers but will not show its history: a resend still carries the key.
        lookupFailure = ::errorText(error);
    }
    if (!self)
        co_return false;
    if (found) {
        Q_EMIT changed();
        QCoro::Task<bool> showing = m_showRecorded(*found);
        const bool isTheLostPayment = co_await std::move(showing);
        if (!self)
            co_return false;
        // A history row without a number could not be told apart in a later lookup, so it is taken
        // as the lost payment whatever the answer was.
        const QString number = valueText(found->value(u"transaction_no"_s)).trimmed();
        if (isTheLostPayment || number.isEmpty()) {
            m_key.succeeded();
            m_posted = *found;
            m_alreadyRecorded = true;
            Q_EMIT changed();
            Q_EMIT finished();
            co_return false;
        }
        // Another payment, in the cashier's word: never offered again, and the resend question
        // follows (the key still guards a portal that honours it).
        m_lost.knownTransactionNos.insert(number);
    }
    if (!lookupFailure.isEmpty()) {
        // The message stands while the question below is open; after a yes, save() clears it
        // before sending.
        m_error = u"Riwayat Transaksi belum dapat diperiksa: "_s + lookupFailure;
        Q_EMIT changed();
    }
    QCoro::Task<bool> asking = m_confirmResend(m_key.isUnanswered(body));
    const bool confirmed = co_await std::move(asking);
    // What was confirmed is sent, or nothing: the parts may not change meanwhile.
    co_return self && confirmed && postBody() == body;
}

QCoro::Task<void> InvoicePaymentModel::save()
{
    if (m_saving || m_posted)
        co_return;
    const QString refusal = Billing::paymentRefusal(lines(), balance());
    if (!refusal.isEmpty()) {
        m_error = refusal;
        Q_EMIT changed();
        co_return;
    }

    QPointer self(this);
    // Body and applied sum are taken before the first wait, because the setters still accept
    // changes while a save runs.
    const QJsonObject body = postBody();
    const double applied = calculation().applied;
    m_saving = true;
    m_error.clear();
    Q_EMIT changed();

    if (m_key.isOutcomeUnknown()) {
        const bool proceed = co_await settleUnknownOutcome(body);
        if (!self)
            co_return;
        if (!proceed) {
            m_saving = false;
            Q_EMIT changed();
            co_return;
        }
        m_error.clear();
    }

    const QString key = m_key.keyFor(body);
    // The time is read before the send, so a slow answer does not shift the moment that is kept
    // for the history lookup.
    const QDateTime sentAt = m_clock();
    const ApiClient api = m_api;
    std::optional<QJsonObject> answer;
    try {
        answer = co_await Billing::postInvoicePayment(api, body, key);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_error = ::errorText(error);
        if (CheckoutKey::isUnknownOutcome(error)) {
            m_key.lost();
            m_lost = {valueText(m_invoice.value(u"no_rm"_s)), applied, apiInt(m_invoice.value(u"id"_s)), sentAt,
                      std::max(0.0, balance() - applied), {}};
            m_error += u"\n"_s + unknownOutcomeNote;
        } else {
            // The outcome is known in this branch, so the key is told that this send was answered
            // and no lookup is started for it.
            m_key.answered(key);
        }
    }
    if (!self)
        co_return;
    m_saving = false;
    // Without an answer the catch above has set the error; the typed parts stay as they are for
    // another try.
    if (!answer) {
        Q_EMIT changed();
        co_return;
    }
    m_key.succeeded();
    m_posted = *answer;
    Q_EMIT changed();
    Q_EMIT finished();
}
