#pragma once

#include <QDate>
#include <QJsonObject>

class PortalContext;
class PortalRouter;
class PortalDatabase;

// GET /api/v1/ms/dashboard: today's figures, computed from the portal's own records.
namespace DashboardEndpoint {

// How many payments "recent_transactions" lists.
inline constexpr int recentCount = 10;

void registerRoutes(PortalRouter &router, PortalContext &context);

// The "data" object: "metrics", "rm_connection" and "recent_transactions" for the given day.
QJsonObject dashboardData(PortalDatabase &db, const QDate &today);

} // namespace DashboardEndpoint
