#pragma once

#include <QDate>
#include <QJsonObject>
#include <QString>

class PortalContext;
class PortalDatabase;
class PortalRouter;

// /api/v1/ms/expenses: the clinic's paid costs by month (entries, costs per category, the year's
// totals per month, the month's total and count), a new entry under a request identifier that
// makes a repeated submission record nothing new, and voiding an entry. Voided entries stay in
// the list but count nowhere.
namespace ExpensesEndpoint {

inline const QString ownSource = QStringLiteral("ZADEDUDURO_SYSTEM");

void registerRoutes(PortalRouter &router, PortalContext &context);

// The "data" of a month's read; month is any day of it.
QJsonObject monthData(PortalDatabase &db, const QDate &month);

} // namespace ExpensesEndpoint
