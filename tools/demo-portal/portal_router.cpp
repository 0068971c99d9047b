#include "portal_router.h"

#include <QTextStream>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

void PortalRouter::add(const QString &method, const QString &basePath, PortalHandler handler)
{
    m_routes[canonicalPath(basePath)].insert(method.toUpper(), std::move(handler));
}

void PortalRouter::add(const QString &method, const QString &basePath, PortalContext &context,
                       PortalContextHandler handler)
{
    PortalContext *shared = &context;
    add(method, basePath,
        [shared, handler](const PortalRequest &request) { return handler(*shared, request); });
}

QString PortalRouter::canonicalPath(const QString &path)
{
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
    if (route == m_routes.constEnd())
        return PortalReply::failure(404, u"route_not_found"_s);
    const auto handler = route->constFind(request.method.toUpper());
    if (handler == route->constEnd())
        return PortalReply::failure(405, u"method_not_allowed"_s,
                                    u"Metode %1 tidak didukung untuk endpoint ini."_s.arg(request.method));
    try {
        return (*handler)(request);
    } catch (const PortalError &error) {
        return error.reply();
    } catch (const std::exception &error) {
        // A fault of the portal itself; the details go to the console, not to the client.
        QTextStream(stderr) << "Kesalahan internal portal demo pada " << request.method << ' ' << request.path
                            << ": " << error.what() << Qt::endl;
        return PortalReply::failure(500, u"internal_error"_s,
                                    u"Terjadi kesalahan internal pada portal demo."_s);
    }
}

QStringList PortalRouter::routes() const
{
    QStringList list;
    for (auto path = m_routes.constBegin(); path != m_routes.constEnd(); ++path)
        for (auto method = path->constBegin(); method != path->constEnd(); ++method)
            list.append(method.key() + u' ' + path.key());
    std::sort(list.begin(), list.end());
    return list;
}
