#include "pages/payments/transaction_lookup.h"

#include "core/format/format.h"
#include "core/json/api_values.h"
#include "core/json/record_read.h"
#include "pages/invoices/billing_requests.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace Payments {

namespace {

// The same payment has the same amount to the cent; the portal stores cents, so half a cent only
// absorbs binary floating point. A payment one cent apart is another payment.
constexpr double amountTolerance = 0.005;

// The portal writes its local wall time ("2026-03-14 10:22:05"); so does the computer's clock.
std::optional<QDateTime> momentOf(const QJsonValue &value)
{
    QString text = valueText(value).trimmed();
    const qsizetype blank = text.indexOf(u' ');
    if (blank >= 0)
        text[blank] = u'T';
    QDateTime moment = QDateTime::fromString(text, Qt::ISODate);
    if (!moment.isValid())
        return std::nullopt;
    if (moment.timeSpec() == Qt::LocalTime)
        return moment;
    return moment.toLocalTime();
}

} // namespace

bool TransactionLookup::isUsable() const
{
    return !noRm.trimmed().isEmpty() && amount > amountTolerance && sentAt.isValid();
}

std::optional<QJsonObject> findRecordedTransaction(const QList<QJsonObject> &rows, const TransactionLookup &lookup)
{
    if (!lookup.isUsable())
        return std::nullopt;
    const QDateTime earliest = lookup.sentAt.addSecs(-lookBackMinutes * 60);
    // The lost payment was recorded while its request was open, within seconds of the send; the
    // window stays as wide on both sides only because the two clocks may disagree. A row far
    // later is a later payment, never the lost one.
    const QDateTime latest = lookup.sentAt.addSecs(lookBackMinutes * 60);
    for (const QJsonObject &row : rows) {
        if (valueText(row.value(u"no_rm"_s)).trimmed() != lookup.noRm.trimmed())
            continue;
        if (lookup.knownTransactionNos.contains(valueText(row.value(u"transaction_no"_s)).trimmed()))
            continue;
        if (std::fabs(apiDouble(row.value(u"amount"_s)) - lookup.amount) >= amountTolerance)
            continue;
        if (lookup.invoiceId > 0 && apiInt(row.value(u"invoice_id"_s)) != lookup.invoiceId)
            continue;
        const QJsonValue balance = row.value(u"outstanding_amount"_s);
        if (lookup.outstandingAfter && !valueText(balance).trimmed().isEmpty() &&
            std::fabs(apiDouble(balance) - *lookup.outstandingAfter) >= amountTolerance)
            continue;
        const std::optional<QDateTime> at = momentOf(row.value(u"event_at"_s));
        if (!at || *at < earliest || *at > latest)
            continue;
        return row;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> lookUpRecordedTransaction(ApiClient api, TransactionLookup lookup)
{
    if (!lookup.isUsable())
        co_return std::nullopt;
    QString search = lookup.noRm.trimmed();
    const QJsonObject page = co_await Billing::transactionsPage(api, std::move(search), 1);
    co_return findRecordedTransaction(readRecords(page.value(u"rows"_s)), lookup);
}

namespace {

QString transactionSummary(const QJsonObject &transaction)
{
    return compactName(transaction.value(u"transaction_no"_s)) + u" · "_s +
           fmtDateTime(transaction.value(u"event_at"_s)) + u" · "_s + idr(transaction.value(u"amount"_s));
}

} // namespace

QString recordedTransactionText(const QJsonObject &transaction)
{
    return u"Transaksi ini sudah tercatat: "_s + transactionSummary(transaction);
}

QString foundTransactionText(const QJsonObject &transaction)
{
    return u"Transaksi serupa: "_s + transactionSummary(transaction);
}

} // namespace Payments
