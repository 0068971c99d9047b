#pragma once

class PortalContext;
class PortalRouter;

// /api/v1/ms/cashier: the cashier context (GET), and the quote, checkout and settings actions (POST).
// The money rules are CashierRules'; the open shift is the shift endpoint's.
namespace CashierEndpoint {

// How long an Idempotency-Key may be.
inline constexpr int maxIdempotencyKeyLength = 200;

void registerRoutes(PortalRouter &router, PortalContext &context);

} // namespace CashierEndpoint
