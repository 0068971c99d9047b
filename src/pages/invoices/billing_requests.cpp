/*
 * Turns each billing call into one request to the payments or invoices endpoint and passes it
 * through dataOf, which strips the envelope from the answer. The functions differ in the query,
 * body and headers they assemble and keep no state between calls.
 */
#include "pages/invoices/billing_requests.h"

using namespace Qt::Literals::StringLiterals;

namespace Billing {

namespace {

// Owns the request while waiting for it. A "data" that is missing or no object becomes an empty
// object, and an exception from the request passes through to the caller.
QCoro::Task<QJsonObject> dataOf(QCoro::Task<QJsonObject> request)
{
    const QJsonObject answer = co_await std::move(request);
    co_return answer.value(u"data"_s).toObject();
}

} // namespace

QCoro::Task<QJsonObject> invoicePage(ApiClient api, QString category, QString search, int page)
{
    ApiQuery query{{u"view"_s, u"billing"_s},
                   {u"q"_s, search},
                   {u"category"_s, category},
                   {u"page"_s, QString::number(page)},
                   {u"limit"_s, QString::number(pageLimit)}};
    return dataOf(api.get(paymentsPath, std::move(query)));
}

QCoro::Task<QJsonObject> invoiceDetail(ApiClient api, qint64 invoiceId)
{
    ApiQuery query{{u"invoice_id"_s, QString::number(invoiceId)}};
    return dataOf(api.get(paymentsPath, std::move(query)));
}

QCoro::Task<QJsonObject> transactionsPage(ApiClient api, QString search, int page)
{
    ApiQuery query{{u"view"_s, u"transactions"_s},
                   {u"q"_s, search},
                   {u"page"_s, QString::number(page)},
                   {u"limit"_s, QString::number(pageLimit)}};
    return dataOf(api.get(paymentsPath, std::move(query)));
}

QCoro::Task<QJsonObject> postInvoicePayment(ApiClient api, QJsonObject body, QString idempotencyKey)
{
    ApiHeaders headers;
    // An empty key sends no header at all. toLatin1 cannot represent characters beyond Latin-1, so
    // keys should keep to plain ASCII to arrive unchanged and distinct.
    if (!idempotencyKey.isEmpty())
        headers.append({QByteArrayLiteral("Idempotency-Key"), idempotencyKey.toLatin1()});
    return dataOf(api.post(paymentsPath, JsonBody(std::move(body)), std::move(headers)));
}

QCoro::Task<QJsonObject> createInvoice(ApiClient api, QJsonObject body, QString idempotencyKey)
{
    ApiHeaders headers;
    if (!idempotencyKey.isEmpty())
        headers.append({QByteArrayLiteral("Idempotency-Key"), idempotencyKey.toLatin1()});
    return dataOf(api.post(invoicesPath, JsonBody(std::move(body)), std::move(headers)));
}

} // namespace Billing
