#pragma once

class PortalContext;
class PortalRouter;

// /api/v1/ms/invoices: an invoice made by hand, mostly an older, partly paid bill brought into the
// system. The price is the catalogue's; what was paid before the system counts as paid. An
// Idempotency-Key keeps a save sent again after a lost answer from making a second invoice.
namespace InvoicesEndpoint {

inline constexpr int maxIdempotencyKeyLength = 200;

void registerRoutes(PortalRouter &router, PortalContext &context);

} // namespace InvoicesEndpoint
