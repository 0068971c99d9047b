#include "services_endpoint.h"

#include "portal_auth.h"
#include "portal_context.h"
#include "portal_router.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace {

const RowShape serviceShape{{u"active"_s}, {u"components"_s}};

PortalReply services(PortalContext &context, const PortalRequest &request)
{
    // Every signed-in employee may read the catalogue: the cashier and the invoice editor pick
    // from it without the permission of the catalogue page.
    PortalAuth::requireEmployee(context, request);
    QJsonArray list;
    for (const QJsonObject &service :
         context.db().rows(u"SELECT * FROM services WHERE active = 1 ORDER BY id"_s, {}, serviceShape))
        list.append(service);
    return PortalReply::ok({{u"services"_s, list}, {u"total"_s, list.size()}});
}

} // namespace

namespace ServicesEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, u"/api/v1/services"_s, context, services);
}

std::optional<QJsonObject> serviceByCode(PortalDatabase &db, const QString &code)
{
    return db.row(u"SELECT * FROM services WHERE service_code = ?"_s, {code}, serviceShape);
}

std::optional<QJsonObject> serviceById(PortalDatabase &db, qint64 id)
{
    return db.row(u"SELECT * FROM services WHERE id = ?"_s, {id}, serviceShape);
}

} // namespace ServicesEndpoint
