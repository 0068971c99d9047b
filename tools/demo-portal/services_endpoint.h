#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

class PortalContext;
class PortalDatabase;
class PortalRouter;

// GET /api/v1/services: the service catalogue, at the top level under "services" (not "data"),
// as the catalogue page and the pickers read it.
namespace ServicesEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context);

// A catalogue record as the endpoint answers it ("active" a boolean, "components" a list).
std::optional<QJsonObject> serviceByCode(PortalDatabase &db, const QString &code);
std::optional<QJsonObject> serviceById(PortalDatabase &db, qint64 id);

} // namespace ServicesEndpoint
