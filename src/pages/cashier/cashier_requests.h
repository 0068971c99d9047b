#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <functional>

// A POST to the cashier endpoint: the body goes to the portal, the answer comes back, a failure
// is raised. The settings dialog saves through one, so that tests can hand it a scripted one.
using CashierPost = std::function<QCoro::Task<QJsonObject>(JsonBody)>;

// The cashier endpoint ("/api/v1/ms/cashier"), which the page's model and its settings dialog
// share. Each request tries the endpoint's three path forms in order and moves on to the next
// only for 404 or the portal's "route_not_found".
namespace Cashier {

QCoro::Task<QJsonObject> cashierGet(ApiClient api, ApiQuery query);
QCoro::Task<QJsonObject> cashierPost(ApiClient api, JsonBody body, ApiHeaders headers = {});
// cashierPost bound to a client, the body sent as given.
CashierPost cashierPoster(ApiClient api);

} // namespace Cashier
