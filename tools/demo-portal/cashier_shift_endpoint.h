#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class PortalContext;
class PortalDatabase;
class PortalRouter;
struct PortalEmployee;

// /api/v1/ms/cashier-shifts: the shift page data, opening and closing a shift and the close report.
// A shift belongs to one employee; the cashier endpoint reads the open one from the same table.
namespace CashierShiftEndpoint {

inline constexpr int historyPageSize = 10;

// What the payments and checkouts of a shift add up to.
struct ShiftFigures
{
    int transactionCount = 0;
    double cashSales = 0; // the cash that went to bills (what was received less the change)
    double nonCashSales = 0;
    double grossPaid = 0;
    QMap<QString, double> byMethod;
    QList<QJsonObject> payments;        // posted payments of the shift
    QList<QJsonObject> unpaidCheckouts; // invoices made in the shift without a payment at checkout
};

void registerRoutes(PortalRouter &router, PortalContext &context);

// The open shift of an employee; null when there is none.
std::optional<QJsonObject> openShiftOf(PortalDatabase &db, qint64 employeeId);

ShiftFigures figuresOf(PortalDatabase &db, qint64 shiftId);

// The shift as the pages read it: its stored keys, "status_label", and while it is open the live
// figures ("transaction_count", "cash_sales_amount", "non_cash_sales_amount", "gross_paid",
// "expected_cash").
QJsonObject shiftJson(PortalDatabase &db, const QJsonObject &shift);

// The shifts that may be opened: "shift_code", "shift_name", "start_time", "end_time".
QJsonArray availableShifts(PortalDatabase &db);

// The employee's attendance of the day as the portal records it: "attendance", "schedule",
// "resolved_shift", "eligible", "reason", "warnings". Informative only.
QJsonObject attendanceJson(PortalDatabase &db, const PortalEmployee &employee, const QDateTime &now);

// The close report: "shift", "transactions", "payments", "method_breakdown", "clinic_name".
QJsonObject shiftReport(PortalDatabase &db, const QJsonObject &shift, const QString &clinicName);

// Closes a shift with the counted cash: freezes its figures, the expected cash (opening cash plus
// the cash sales) and the variance (counted less expected).
void closeShift(PortalDatabase &db, qint64 shiftId, double countedCash, const QString &note,
                const QDateTime &closedAt);
std::optional<QJsonObject> shift(PortalDatabase &db, qint64 id);

} // namespace CashierShiftEndpoint
