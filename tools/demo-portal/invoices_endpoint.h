#pragma once

class PortalContext;
class PortalRouter;

// /api/v1/ms/invoices: an invoice made by hand, mostly an older, partly paid bill brought into the
// system. The price is the catalogue's; what was paid before the system counts as paid.
namespace InvoicesEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context);

} // namespace InvoicesEndpoint
