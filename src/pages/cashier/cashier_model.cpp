#include "pages/cashier/cashier_model.h"

#include "core/api/api_exception.h"
#include "core/api/api_number.h"
#include "core/format/format.h"
#include "core/json/record_read.h"
#include "pages/cashier/cashier_requests.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString servicesPath = u"/api/v1/services.php"_s;
const QString defaultBlockReason = u"Shift Kasir belum dibuka."_s;
const QString unknownOutcomeNote =
    u"Transaksi mungkin sudah tercatat walaupun server tidak menjawab. Periksa menu Riwayat Transaksi sebelum mengirim ulang; transaksi yang sama dikirim ulang dengan kode yang sama sehingga tidak tercatat dua kali."_s;

double amountOf(const QJsonObject &record, const QString &key)
{
    return apiNumber(record.value(key)).value_or(0.0);
}

// What the model does without the page's dialogs: a lost checkout is not sent again unasked,
// and a recorded sale needs no showing.
QCoro::Task<bool> neverResend(bool)
{
    co_return false;
}

QCoro::Task<void> showNothing(QJsonObject)
{
    co_return;
}

// Without the page, a row found for a lost sale is taken for it: nothing is resent on a guess.
QCoro::Task<bool> showNoRecord(QJsonObject)
{
    co_return true;
}

// Without the page, change that needs the cashier's word is not sent on a guess.
QCoro::Task<bool> neverConfirmChange(double, double)
{
    co_return false;
}

// Clears the flag of a checkout being prepared however the preparation ends; the model may be
// gone by then.
struct PreparingCheckout
{
    QPointer<QObject> owner;
    bool *flag;
    ~PreparingCheckout()
    {
        if (owner)
            *flag = false;
    }
};

} // namespace

CashierModel::CashierModel(ApiClient api, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_confirmResend(neverResend)
    , m_showSale(showNothing)
    , m_confirmChange(neverConfirmChange)
    , m_quoteTimer(new QTimer(this))
    , m_showRecorded(showNoRecord)
{
    m_quoteTimer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early, that is before the typing pause has passed.
    m_quoteTimer->setTimerType(Qt::PreciseTimer);
    connect(m_quoteTimer, &QTimer::timeout, this, [this] { QCoro::connect(calculate(true), this, [] {}); });
}

CashierModel::~CashierModel() = default;

void CashierModel::load()
{
    QCoro::connect(loadServices(), this, [] {});
    reloadContext();
}

void CashierModel::setResendConfirmation(ResendConfirmation confirmation)
{
    m_confirmResend = confirmation ? std::move(confirmation) : ResendConfirmation(neverResend);
}

void CashierModel::setSaleDisplay(SaleDisplay display)
{
    m_showSale = display ? std::move(display) : SaleDisplay(showNothing);
}

void CashierModel::setRecordedDisplay(RecordedDisplay display)
{
    m_showRecorded = display ? std::move(display) : RecordedDisplay(showNoRecord);
}

void CashierModel::setChangeConfirmation(ChangeConfirmation confirmation)
{
    m_confirmChange = confirmation ? std::move(confirmation) : ChangeConfirmation(neverConfirmChange);
}

// ---- state readers ----------------------------------------------------------------------------

bool CashierModel::cashierCanTransact() const
{
    if (!m_context)
        return false;
    const QJsonValue flag = m_context->value(u"cashier_can_transact"_s);
    return flag.isBool() && flag.toBool();
}

QJsonObject CashierModel::cashierShift() const
{
    return m_context ? m_context->value(u"cashier_shift"_s).toObject() : QJsonObject();
}

QString CashierModel::blockReason() const
{
    const QString reason = m_context ? valueText(m_context->value(u"cashier_block_reason"_s)) : QString();
    return reason.isEmpty() ? defaultBlockReason : reason;
}

qint64 CashierModel::pointsBalance() const
{
    return m_context ? Cashier::asInt(m_context->value(u"points_balance"_s)) : 0;
}

QJsonObject CashierModel::settings() const
{
    return m_context ? m_context->value(u"settings"_s).toObject() : QJsonObject();
}

QString CashierModel::patientName() const
{
    return m_patient ? valueText(m_patient->value(u"nama_pasien"_s)) : QString();
}

QString CashierModel::patientNoRm() const
{
    return m_patient ? valueText(m_patient->value(u"no_rm"_s)) : QString();
}

QJsonObject CashierModel::payload(const QString &action) const
{
    Cashier::SaleForm form;
    form.noRm = patientNoRm();
    form.patientName = patientName();
    form.cart = m_cart;
    form.discountPercent = m_discountPercent;
    form.discountAmount = m_discountAmount;
    form.voucherCode = m_voucherCode;
    form.pointsRedeem = m_pointsRedeem;
    form.transactionType = m_transactionType;
    form.dueDate = m_dueDate;
    form.shiftCode = valueText(cashierShift().value(u"shift_code"_s));
    form.notes = m_notes;
    return Cashier::salePayload(action, form);
}

double CashierModel::displayedTotal() const
{
    if (m_quote)
        return amountOf(*m_quote, u"grand_total"_s);
    return Cashier::cartGross(m_cart);
}

std::optional<double> CashierModel::quotedTotal() const
{
    if (!m_quote)
        return std::nullopt;
    return amountOf(*m_quote, u"grand_total"_s);
}

Cashier::PaymentCalculation CashierModel::paymentCalculation(double total) const
{
    return Cashier::paymentCalculation(m_payments, total);
}

double CashierModel::number(const QString &input)
{
    return parseAmount(input);
}

QString CashierModel::ymd(const QDate &date)
{
    return Cashier::ymd(date);
}

// ---- requests ---------------------------------------------------------------------------------

QCoro::Task<QJsonObject> CashierModel::cashierGet(ApiQuery query) const
{
    return Cashier::cashierGet(m_api, std::move(query));
}

QCoro::Task<QJsonObject> CashierModel::cashierPost(QJsonObject body, ApiHeaders headers) const
{
    return Cashier::cashierPost(m_api, Cashier::orderedSaleBody(body), std::move(headers));
}

QCoro::Task<void> CashierModel::loadServices()
{
    QPointer self(this);
    m_servicesLoading = true;
    m_pageMessage.clear();
    Q_EMIT changed();

    const ApiClient api = m_api;
    try {
        const QJsonObject answer = co_await api.get(servicesPath);
        if (!self)
            co_return;
        m_services = readRecords(answer.value(u"services"_s));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_pageMessage = ::errorText(error);
    }
    m_servicesLoading = false;
    Q_EMIT changed();
}

void CashierModel::reloadContext()
{
    QCoro::connect(loadContext(false), this, [] {});
}

QCoro::Task<void> CashierModel::loadContext(bool forPatient)
{
    QPointer self(this);
    // The context of an earlier patient must not be shown for the one chosen now.
    const int sequence = ++m_contextSequence;
    ApiQuery query;
    if (m_patient)
        query = {{u"no_rm"_s, patientNoRm()}, {u"patient_name"_s, patientName()}};
    m_contextLoading = true;
    Q_EMIT changed();

    try {
        const QJsonObject answer = co_await cashierGet(query);
        if (!self || sequence != m_contextSequence)
            co_return;
        m_context = answer.value(u"data"_s).toObject();
        m_contextLoading = false;
        requoteForContext(forPatient);
    } catch (const std::exception &error) {
        if (!self || sequence != m_contextSequence)
            co_return;
        m_pageMessage = ::errorText(error);
        m_contextLoading = false;
    }
    Q_EMIT changed();
}

// ---- quotes -----------------------------------------------------------------------------------

void CashierModel::clearSinglePaymentAmount()
{
    if (m_payments.size() == 1)
        m_payments[0].amount.clear();
}

void CashierModel::scheduleAutoQuote(bool immediate)
{
    requote(immediate, false);
}

void CashierModel::requoteForContext(bool forPatient)
{
    // The context that answers a change of patient may come back after the cashier has added
    // services and typed the money: the quote asked meanwhile already priced that patient, so it
    // and the amounts stay. A refresh asks again (keeping what was typed): the portal prices with
    // more than the quote sends, the patient's SKTM certificates and the point settings, and a
    // refresh is how the cashier makes a change there count.
    if (forPatient && m_patient && !m_cart.isEmpty() && cashierCanTransact()) {
        const QJsonObject wanted = payload(u"quote"_s);
        if (m_quoteTimer->isActive())
            return; // the quote that waits for the typing pause reads the new context when it goes
        if (m_calculating && m_pendingPayload == wanted)
            return;
        if (!m_calculating && m_quote && m_quotedPayload == wanted)
            return;
    }
    requote(true, true);
}

void CashierModel::requote(bool immediate, bool keepTypedAmounts)
{
    m_quoteTimer->stop();
    ++m_quoteSequence;
    if (!keepTypedAmounts) {
        clearSinglePaymentAmount();
    } else if (m_quote && m_payments.size() == 1 && m_payments[0].method != Cashier::CashMethod &&
               m_payments[0].amount == Cashier::totalAsAmount(amountOf(*m_quote, u"grand_total"_s))) {
        // The program filled that line with the old total; the new quote fills it again.
        m_payments[0].amount.clear();
    }
    m_quote.reset();
    m_quoteError.clear();
    if (m_patient && !m_cart.isEmpty()) {
        m_calculating = true;
        m_quoteTimer->start(immediate ? 0 : QuoteDebounceMs);
    } else {
        m_calculating = false;
    }
    Q_EMIT changed();
}

QCoro::Task<void> CashierModel::requestQuote()
{
    return calculate(false);
}

QCoro::Task<void> CashierModel::calculate(bool automatic)
{
    const auto refuse = [this, automatic](const QString &message) {
        if (!automatic)
            m_pageMessage = message;
        // Nothing is on its way when no newer quote waits either.
        if (!m_quoteTimer->isActive())
            m_calculating = false;
        Q_EMIT changed();
    };
    if (!cashierCanTransact()) {
        refuse(blockReason());
        co_return;
    }
    if (!m_patient || m_cart.isEmpty()) {
        refuse(!m_patient ? u"Pilih pasien terlebih dahulu."_s
                          : u"Tambahkan minimal satu layanan ke transaksi."_s);
        co_return;
    }

    QPointer self(this);
    const int sequence = ++m_quoteSequence;
    m_calculating = true;
    m_quoteError.clear();
    if (!automatic)
        m_pageMessage.clear();
    const QJsonObject sent = payload(u"quote"_s);
    m_pendingPayload = sent;
    Q_EMIT changed();

    try {
        const QJsonObject answer = co_await cashierPost(sent);
        if (!self || sequence != m_quoteSequence)
            co_return;
        m_quote = answer.value(u"data"_s).toObject();
        m_quotedPayload = sent;
        m_quoteError.clear();
        m_pageMessage.clear();
        // A single card, QRIS or transfer line on a full payment is the whole total, exactly, with
        // its cents; a single cash line waits for what the cashier really receives.
        if (m_payments.size() == 1 && m_transactionType == Cashier::FullPayment &&
            m_payments[0].method != Cashier::CashMethod && m_payments[0].amount.trimmed().isEmpty()) {
            m_payments[0].amount = Cashier::totalAsAmount(amountOf(*m_quote, u"grand_total"_s));
        }
    } catch (const std::exception &error) {
        if (!self || sequence != m_quoteSequence)
            co_return;
        m_quote.reset();
        m_quoteError = ::errorText(error);
        if (!automatic)
            m_pageMessage = m_quoteError;
    }
    m_calculating = false;
    Q_EMIT changed();
}

// ---- patient, cart and inputs -----------------------------------------------------------------

void CashierModel::choosePatient(const QJsonObject &patient)
{
    m_patient = patient;
    // A quote waiting or on its way was asked for the patient before: it is dropped here, and
    // the context of the new patient asks again.
    m_quoteTimer->stop();
    ++m_quoteSequence;
    m_calculating = false;
    m_quote.reset();
    m_quoteError.clear();
    m_voucherCode.clear();
    m_pointsRedeem.clear();
    Q_EMIT changed();
    QCoro::connect(loadContext(true), this, [] {});
}

void CashierModel::addService(const QJsonObject &service)
{
    Cashier::addService(m_cart, service);
    ++m_cartRevision;
    scheduleAutoQuote(true);
}

void CashierModel::changeQuantity(qsizetype line, int delta)
{
    if (line < 0 || line >= m_cart.size())
        return;
    m_cart[line].quantity = qMax(1, m_cart[line].quantity + delta);
    ++m_cartRevision;
    scheduleAutoQuote(true);
}

void CashierModel::removeLine(qsizetype line)
{
    if (line < 0 || line >= m_cart.size())
        return;
    m_cart.removeAt(line);
    ++m_cartRevision;
    scheduleAutoQuote(true);
}

void CashierModel::setInput(QString &input, const QString &text)
{
    if (input == text)
        return;
    input = text;
    scheduleAutoQuote(false);
}

void CashierModel::setDiscountPercent(const QString &text)
{
    setInput(m_discountPercent, text);
}

void CashierModel::setDiscountAmount(const QString &text)
{
    setInput(m_discountAmount, text);
}

void CashierModel::setVoucherCode(const QString &text)
{
    setInput(m_voucherCode, text);
}

void CashierModel::setPointsRedeem(const QString &text)
{
    setInput(m_pointsRedeem, text);
}

// ---- payment ----------------------------------------------------------------------------------

void CashierModel::chooseTransactionType(const QString &type)
{
    if (type != Cashier::FullPayment && type != Cashier::Installment)
        return;
    m_transactionType = type;
    if (type == Cashier::FullPayment)
        m_dueDate.reset();
    Cashier::applyTransactionType(m_payments, type, quotedTotal());
    Q_EMIT changed();
}

void CashierModel::changePaymentMethod(qsizetype line, const QString &method)
{
    Cashier::applyMethodChange(m_payments, line, method, m_transactionType, quotedTotal());
    Q_EMIT changed();
}

void CashierModel::editPaymentAmount(qsizetype line, const QString &text)
{
    if (line < 0 || line >= m_payments.size())
        return;
    // Only the calculator follows; amounts never ask for a new quote.
    m_payments[line].amount = text;
    Q_EMIT changed();
}

void CashierModel::addPayment()
{
    if (Cashier::addPaymentLine(m_payments))
        Q_EMIT changed();
}

void CashierModel::removePayment(qsizetype line)
{
    if (Cashier::removePaymentLine(m_payments, line))
        Q_EMIT changed();
}

void CashierModel::setPaymentLines(QList<Cashier::PaymentPart> lines)
{
    m_payments = std::move(lines);
    Q_EMIT changed();
}

void CashierModel::setNotes(const QString &notes)
{
    if (m_notes == notes)
        return;
    m_notes = notes;
    Q_EMIT changed();
}

void CashierModel::setDueDate(const QDate &date)
{
    m_dueDate = date;
    Q_EMIT changed();
}

// ---- the transaction --------------------------------------------------------------------------

void CashierModel::resetTransaction(bool keepPatient)
{
    // A checkout on its way keeps its sale: emptied now, the key of a request that may yet be
    // lost would go with it, and the same sale typed again would be recorded twice.
    if (m_checkingOut)
        return;
    m_quoteTimer->stop();
    ++m_quoteSequence;
    // The answer of a quote in flight is dropped now, so nothing else would end "calculating".
    m_calculating = false;
    m_payments = {Cashier::PaymentPart{}};
    if (!keepPatient)
        m_patient.reset();
    m_cart.clear();
    ++m_cartRevision;
    m_quote.reset();
    m_quoteError.clear();
    m_discountPercent.clear();
    m_discountAmount.clear();
    m_voucherCode.clear();
    m_pointsRedeem.clear();
    m_notes.clear();
    m_dueDate.reset();
    m_pageMessage.clear();
    m_transactionType = Cashier::FullPayment;
    m_checkoutKey.newTransaction();
    Q_EMIT changed();
}

QJsonObject CashierModel::checkoutBody() const
{
    QJsonObject body = payload(u"checkout"_s);
    body.insert(u"payments"_s, Cashier::checkoutPayments(m_payments));
    return body;
}

QCoro::Task<void> CashierModel::checkout()
{
    if (m_checkingOut || m_preparingCheckout)
        co_return;
    QPointer self(this);
    m_preparingCheckout = true;
    const PreparingCheckout preparing{this, &m_preparingCheckout};
    const auto refuse = [this](const QString &message) {
        m_pageMessage = message;
        Q_EMIT changed();
    };
    if (!cashierCanTransact()) {
        refuse(blockReason());
        co_return;
    }
    if (m_transactionType == Cashier::Installment && !m_dueDate) {
        refuse(u"Pilih tanggal jatuh tempo terlebih dahulu untuk transaksi cicilan."_s);
        co_return;
    }
    // The quote that the cashier would have asked for: its refusal or failure is the message. One
    // that waits for the typing pause or a context that comes back meanwhile may supersede it;
    // then the newer one is asked for, a few times at most, and never silently given up.
    for (int attempt = 0; !m_quote && attempt < 3; ++attempt) {
        m_quoteTimer->stop();
        co_await calculate(false);
        if (!self)
            co_return;
        if (!m_quote && !m_pageMessage.isEmpty())
            co_return;
    }
    if (!m_quote) {
        refuse(u"Total transaksi masih dihitung ulang. Tunggu sampai total tampil, lalu coba lagi."_s);
        co_return;
    }
    const double total = amountOf(*m_quote, u"grand_total"_s);
    const Cashier::PaymentCalculation calculation = paymentCalculation(total);
    const QString refusal = Cashier::checkoutRefusal(m_transactionType, calculation, total);
    if (!refusal.isEmpty()) {
        refuse(refusal);
        co_return;
    }
    if (Cashier::changeNeedsConfirmation(calculation, total)) {
        const QJsonObject asked = checkoutBody();
        QCoro::Task<bool> asking = m_confirmChange(calculation.change, total);
        const bool confirmed = co_await std::move(asking);
        // What was confirmed is sent, or nothing.
        if (!self || !confirmed || m_checkingOut || !m_quote || checkoutBody() != asked)
            co_return;
    }

    const QJsonObject body = checkoutBody();
    if (m_checkoutKey.isOutcomeUnknown()) {
        // A portal that ignores the key would record a resent sale twice: the history first.
        const bool mayResend = co_await settleLostCheckout();
        if (!self || !mayResend)
            co_return;
        QCoro::Task<bool> asking = m_confirmResend(m_checkoutKey.isUnanswered(body));
        const bool confirmed = co_await std::move(asking);
        // A context reload may have requoted meanwhile: what was confirmed is sent, or nothing.
        if (!self || !confirmed || m_checkingOut || !m_quote || checkoutBody() != body)
            co_return;
    }

    const QString key = m_checkoutKey.keyFor(body);
    const QDateTime sentAt = QDateTime::currentDateTime();
    m_checkingOut = true;
    m_pageMessage.clear();
    Q_EMIT changed();

    std::optional<QJsonObject> answer;
    ApiHeaders headers;
    headers.append({QByteArrayLiteral("Idempotency-Key"), key.toLatin1()});
    try {
        answer = co_await cashierPost(body, std::move(headers));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // Nothing is cleared: the cashier corrects what the message says and sends again.
        m_pageMessage = ::errorText(error);
        if (CheckoutKey::isUnknownOutcome(error)) {
            m_checkoutKey.lost();
            const double applied = paymentCalculation(total).applied;
            m_lostSale = {patientNoRm(), applied, 0, sentAt, std::max(0.0, total - applied), {}};
            m_pageMessage += u"\n"_s + unknownOutcomeNote;
        } else {
            m_checkoutKey.answered(key);
        }
    }
    if (!self)
        co_return;
    m_checkingOut = false;
    if (!answer) {
        Q_EMIT changed();
        co_return;
    }

    m_checkoutKey.succeeded();
    rememberRecorded(answer->value(u"data"_s).toObject());
    Q_EMIT changed();
    QCoro::Task<void> showing = m_showSale(answer->value(u"data"_s).toObject());
    co_await std::move(showing);
    if (!self)
        co_return;
    resetTransaction(true);
    reloadContext();
}

void CashierModel::rememberRecorded(const QJsonObject &transaction)
{
    const QString number = valueText(transaction.value(u"transaction_no"_s)).trimmed();
    if (!number.isEmpty())
        m_recordedHere.insert(number);
}

QCoro::Task<bool> CashierModel::settleLostCheckout()
{
    QPointer self(this);
    m_checkingOut = true;
    Q_EMIT changed();
    std::optional<QJsonObject> found;
    QString lookupFailure;
    try {
        // The sales this counter has seen recorded by now are never the lost one.
        m_lostSale.knownTransactionNos = m_recordedHere;
        found = co_await Payments::lookUpRecordedTransaction(m_api, m_lostSale);
    } catch (const std::exception &error) {
        if (!self)
            co_return false;
        lookupFailure = ::errorText(error);
        // Still no answer at all: whether the sale was recorded cannot be told, so nothing is sent.
        if (CheckoutKey::isUnknownOutcome(error)) {
            m_checkingOut = false;
            m_pageMessage = u"Status transaksi sebelumnya belum dapat diperiksa di Riwayat Transaksi: "_s +
                            lookupFailure + u"\nCoba lagi setelah koneksi pulih."_s;
            Q_EMIT changed();
            co_return false;
        }
    }
    if (!self)
        co_return false;
    m_checkingOut = false;
    if (!found) {
        // The portal answers but does not show its history: the resend still carries the key.
        if (!lookupFailure.isEmpty())
            m_pageMessage = u"Riwayat Transaksi belum dapat diperiksa: "_s + lookupFailure;
        Q_EMIT changed();
        co_return true;
    }
    Q_EMIT changed();
    const QString recorded = Payments::recordedTransactionText(*found);
    QCoro::Task<bool> showing = m_showRecorded(*found);
    const bool isTheLostSale = co_await std::move(showing);
    if (!self)
        co_return false;
    rememberRecorded(*found);
    if (!isTheLostSale) {
        // Another sale, in the cashier's word: never offered again (it is remembered above), and
        // the resend question follows (the key still guards a portal that honours it).
        co_return true;
    }
    m_checkoutKey.succeeded();
    resetTransaction(true);
    m_pageMessage = recorded;
    Q_EMIT changed();
    reloadContext();
    co_return false;
}
