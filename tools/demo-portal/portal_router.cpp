/*
 * Picks the handler for a request by path and method and runs it, inside a transaction when a
 * database is set. add() stores handlers under the canonical path and dispatch() reduces the
 * requested path the same way, so the accepted forms of a path meet in one entry. run() then turns
 * the outcome, a reply or an exception, into the answer.
 */
#include "portal_router.h"

#include "portal_database.h"

#include <QTextStream>
#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

void PortalRouter::add(const QString &method, const QString &basePath, PortalHandler handler)
{
    // Registering the same method and path again replaces the earlier handler.
    m_routes[canonicalPath(basePath)].insert(method.toUpper(), std::move(handler));
}

void PortalRouter::add(const QString &method, const QString &basePath, PortalContext &context,
                       PortalContextHandler handler)
{
    // The stored lambda keeps this address, so the context must outlive the use of the route.
    PortalContext *shared = &context;
    add(method, basePath,
        [shared, handler](const PortalRequest &request) { return handler(*shared, request); });
}

QString PortalRouter::canonicalPath(const QString &path)
{
    // At most one ending is removed, and the size check keeps the root "/" from becoming empty.
    QString bare = path;
    if (bare.endsWith(u".php"_s))
        bare.chop(4);
    else if (bare.size() > 1 && bare.endsWith(u'/'))
        bare.chop(1);
    return bare;
}

PortalReply PortalRouter::dispatch(const PortalRequest &request) const
{
    const auto route = m_routes.constFind(canonicalPath(request.path));
    // Unknown paths and methods are answered before run(), so no transaction is opened for them.
    if (route == m_routes.constEnd())
        return PortalReply::failure(404, u"route_not_found"_s);
    const QString method = request.method.toUpper();
    auto handler = route->constFind(method);
    // HEAD is GET without the body (RFC 9110, 9.3.2); the server leaves the body out.
    if (handler == route->constEnd() && method == u"HEAD"_s)
        handler = route->constFind(u"GET"_s);
    if (handler == route->constEnd())
        return PortalReply::failure(405, u"method_not_allowed"_s,
                                    u"Metode %1 tidak didukung untuk endpoint ini."_s.arg(request.method));
    return run(*handler, request);
}

PortalReply PortalRouter::run(const PortalHandler &handler, const PortalRequest &request) const
{
    const auto internalError = [&request](const char *what) {
        // A fault of the portal itself; the details go to the console, not to the client.
        QTextStream(stderr) << "Kesalahan internal portal demo pada " << request.method << ' ' << request.path
                            << ": " << what << Qt::endl;
        return PortalReply::failure(500, u"internal_error"_s, u"Terjadi kesalahan internal pada portal demo."_s);
    };
    // Declared outside the try block so that it is still alive in the catch blocks, where a
    // refusal may yet have its changes committed.
    std::optional<PortalTransaction> transaction;
    try {
        if (m_database) {
            const bool reads = request.method.compare(u"GET"_s, Qt::CaseInsensitive) == 0 ||
                               request.method.compare(u"HEAD"_s, Qt::CaseInsensitive) == 0;
            transaction.emplace(*m_database, reads ? PortalDatabase::Mode::Read : PortalDatabase::Mode::Write);
        }
        PortalReply reply = handler(request);
        // The commit comes before the return: if it throws, the finished reply is dropped and the
        // client gets a 500 instead of a false success.
        if (transaction)
            transaction->commit();
        return reply;
    } catch (const PortalError &error) {
        if (transaction && error.keepsChanges()) {
            // This commit needs its own try, because an exception thrown inside one catch block is
            // not caught by the ones beside it.
            try {
                transaction->commit();
            } catch (const std::exception &failure) {
                return internalError(failure.what());
            }
        }
        return error.reply();
    } catch (const std::exception &error) {
        return internalError(error.what());
    }
}

QStringList PortalRouter::routes() const
{
    QStringList list;
    for (auto path = m_routes.constBegin(); path != m_routes.constEnd(); ++path)
        for (auto method = path->constBegin(); method != path->constEnd(); ++method)
            list.append(method.key() + u' ' + path.key());
    // QHash has no fixed order, so sorting makes the list repeatable.
    std::sort(list.begin(), list.end());
    return list;
}
