#pragma once

class PortalContext;
class PortalRouter;

// GET /api/v1/services: the service catalogue, at the top level under "services" (not "data"),
// as the catalogue page and the pickers read it.
namespace ServicesEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context);

} // namespace ServicesEndpoint
