/*
 * Sends one request along a list of candidate paths until one succeeds or the rule refuses to go
 * on. The GET and POST functions both hand their arguments to a single coroutine, which asks the
 * rule after each ApiException whether the next path may be tried. The ready-made rules judge the
 * HTTP status or the portal's error code.
 */
#include "core/api/path_fallback.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Parameters are taken by value because the coroutine can outlive the caller's arguments while it
// is suspended.
QCoro::Task<QJsonObject> tryPaths(ApiClient client, QStringList paths, bool isPost, ApiQuery query,
                                  JsonBody body, ApiHeaders headers, FallbackRule rule)
{
    std::optional<ApiException> last;
    for (const QString &path : paths) {
        try {
            if (isPost)
                co_return co_await client.post(path, body, headers);
            co_return co_await client.get(path, query);
        } catch (const ApiException &error) {
            if (!rule(error))
                throw;
            last = error;
        }
    }
    if (last)
        throw *last;
    // Reached only when the path list is empty.
    throw ApiException(u"Permintaan gagal"_s);
}

} // namespace

QStringList pathForms(const QString &basePath)
{
    return {basePath + u".php"_s, basePath + u"/"_s, basePath};
}

bool movesOnForRedirectOrNotFound(const ApiException &error)
{
    // A failure without a status becomes 0, which matches none of the codes below.
    const int status = error.statusCode().value_or(0);
    return status == 301 || status == 302 || status == 307 || status == 308 || status == 404;
}

bool movesOnForNotFound(const ApiException &error)
{
    return error.statusCode().value_or(0) == 404;
}

bool movesOnForNotFoundOrUnknownRoute(const ApiException &error)
{
    return movesOnForNotFound(error) || error.errorCode().value_or(QString()) == u"route_not_found"_s;
}

QCoro::Task<QJsonObject> getWithFallback(ApiClient client, QStringList paths, ApiQuery query, FallbackRule rule)
{
    return tryPaths(std::move(client), std::move(paths), false, std::move(query), {}, {}, std::move(rule));
}

QCoro::Task<QJsonObject> postWithFallback(ApiClient client, QStringList paths, JsonBody body, FallbackRule rule,
                                          ApiHeaders headers)
{
    return tryPaths(std::move(client), std::move(paths), true, {}, std::move(body), std::move(headers),
                    std::move(rule));
}
