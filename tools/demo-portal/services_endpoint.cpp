#include "services_endpoint.h"

#include "portal_auth.h"
#include "portal_context.h"
#include "portal_json.h"
#include "portal_router.h"
#include "portal_state.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace {

PortalReply services(PortalContext &context, const PortalRequest &request)
{
    // Every signed-in employee may read the catalogue: the cashier and the invoice editor pick
    // from it without the permission of the catalogue page.
    PortalAuth::requireEmployee(context, request);
    QJsonArray list;
    for (const QJsonObject &service : context.state().records(PortalTable::services))
        if (portaljson::boolean(service.value(u"active"_s), true))
            list.append(service);
    return PortalReply::ok({{u"services"_s, list}, {u"total"_s, list.size()}});
}

} // namespace

namespace ServicesEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, u"/api/v1/services"_s, context, services);
}

} // namespace ServicesEndpoint
