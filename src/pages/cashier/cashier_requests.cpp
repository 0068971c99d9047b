#include "pages/cashier/cashier_requests.h"

#include "core/api/path_fallback.h"

using namespace Qt::Literals::StringLiterals;

namespace Cashier {

namespace {

const QString cashierBase = u"/api/v1/ms/cashier"_s;

} // namespace

// Not coroutines themselves: they hand back the task of the fallback, which holds its own copies.
QCoro::Task<QJsonObject> cashierGet(ApiClient api, ApiQuery query)
{
    return getWithFallback(std::move(api), pathForms(cashierBase), std::move(query),
                           movesOnForNotFoundOrUnknownRoute);
}

QCoro::Task<QJsonObject> cashierPost(ApiClient api, JsonBody body, ApiHeaders headers)
{
    return postWithFallback(std::move(api), pathForms(cashierBase), std::move(body),
                            movesOnForNotFoundOrUnknownRoute, std::move(headers));
}

CashierPost cashierPoster(ApiClient api)
{
    return [api](JsonBody body) {
        return cashierPost(api, std::move(body));
    };
}

} // namespace Cashier
