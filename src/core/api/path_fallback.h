#pragma once

#include "core/api/api_client.h"
#include "core/api/api_exception.h"

#include <QStringList>

#include <functional>

// Portals expose an endpoint as a ".php" file, as a directory or as a rewritten route; callers try
// the forms in that order and move on only for the answers that mean "not here".
using FallbackRule = std::function<bool(const ApiException &)>;

// "/api/v1/ms/cashier" -> ".php", "/" and bare forms, in the order in which they are tried.
QStringList pathForms(const QString &basePath);

// Moves on for redirects and "not found" (the authentication endpoints).
bool movesOnForRedirectOrNotFound(const ApiException &error);
// Moves on for "not found" only.
bool movesOnForNotFound(const ApiException &error);
// Moves on for "not found" and for the portal's "route_not_found" code.
bool movesOnForNotFoundOrUnknownRoute(const ApiException &error);

// Tries each path with the same client and body (and the same extra headers); a success returns
// at once, a failure that the rule does not accept is raised at once, and when every path was
// passed over the last failure is raised.
QCoro::Task<QJsonObject> getWithFallback(ApiClient client, QStringList paths, ApiQuery query, FallbackRule rule);
QCoro::Task<QJsonObject> postWithFallback(ApiClient client, QStringList paths, JsonBody body, FallbackRule rule,
                                          ApiHeaders headers = {});
