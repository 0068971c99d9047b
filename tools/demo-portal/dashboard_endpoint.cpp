/*
 * Answers the dashboard request with the day's takings and counts, the open invoices, the size of
 * the patient register and the latest payments. The route handler checks the permission and passes
 * the database and the current date to dashboardData, which runs one query after another and
 * writes nothing. The date is handed in, so all the day's figures refer to the same day.
 */
#include "dashboard_endpoint.h"

#include "portal_auth.h"
#include "portal_context.h"
#include "portal_json.h"
#include "portal_router.h"
#include "portal_families.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QJsonArray>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Amounts are kept as the API sends them; sums are rounded to the cent so that floating-point
// noise never shows up in the answer.
double cents(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}

PortalReply dashboard(PortalContext &context, const PortalRequest &request)
{
    // The employee returned is not used, since the figures cover the whole portal and not one
    // person. The call stands first so that nothing is read before the permission is checked.
    PortalAuth::requirePermission(context, request, u"dashboard"_s, u"Dashboard"_s);
    return PortalReply::data(DashboardEndpoint::dashboardData(context.db(), context.today()));
}

} // namespace

namespace DashboardEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, u"/api/v1/ms/dashboard"_s, context, dashboard);
}

QJsonObject dashboardData(PortalDatabase &db, const QDate &today)
{
    const QString day = portaljson::dateText(today);
    const QString nextDay = portaljson::dateText(today.addDays(1));
    // The range includes the day and excludes the next. As text, a stamp with a time sorts after
    // its bare date, so 00:00:00 is in, and 23:59:59 still sorts before the next day's date.
    QSqlQuery revenue = db.exec(u"SELECT coalesce(sum(amount), 0), count(*) FROM payments "
                                "WHERE paid_at >= ? AND paid_at < ? AND lower(status) = 'posted'"_s,
                                {day, nextDay});
    // An aggregate query yields one row even when nothing matches, but next() must be called
    // before the values can be read. The coalesce turns the empty sum from NULL into 0.
    revenue.next();
    const double todayRevenue = revenue.value(0).toDouble();
    const qint64 todayTransactions = revenue.value(1).toLongLong();

    // The half-cent limit keeps invoices with a mere rounding remainder out of both the count and
    // the sum.
    QSqlQuery open = db.exec(u"SELECT count(*), coalesce(sum(outstanding_amount), 0) FROM invoices "
                             "WHERE outstanding_amount > 0.005 AND lower(status) NOT IN ('void', 'cancelled')"_s);
    open.next();
    const qint64 openInvoices = open.value(0).toLongLong();
    const double outstanding = open.value(1).toDouble();

    const qint64 todaySchedules =
        db.scalar(u"SELECT count(*) FROM schedules WHERE schedule_date = ? AND is_archived = 0 "
                  "AND lower(status) NOT IN ('void', 'cancelled')"_s,
                  {day})
            .toLongLong();
    // The first ten characters are the date, so a visit matches whether or not a time follows it.
    const qint64 todayVisits = db.scalar(u"SELECT count(*) FROM visits WHERE substr(tgl_kunjungan, 1, 10) = ? "
                                         "AND lower(status) NOT IN ('void', 'cancelled')"_s,
                                         {day})
                                   .toLongLong();

    // The medical-records side is the patient register; its "latency" is the time the count took.
    QElapsedTimer timer;
    timer.start();
    const qint64 patientTotal = db.count(u"patients"_s);
    // Dividing nanoseconds by 10000 gives hundredths of a millisecond, which are rounded and then
    // scaled: 1234567 ns become 123 and then 1.23 ms.
    const double latencyMs = std::round(static_cast<double>(timer.nsecsElapsed()) / 10000.0) / 100.0;

    QJsonArray recent;
    // When the payment's own methods text is blank, the distinct methods of its parts are joined
    // instead. The id puts payments with the same time in a fixed order, so the limit always cuts
    // at the same place.
    QSqlQuery latest = db.exec(u"SELECT p.id, p.paid_at, p.transaction_no, p.invoice_no, p.patient_name, p.no_rm, "
                               "coalesce(nullif(trim(p.methods), ''), (SELECT group_concat(DISTINCT method) "
                               "FROM payment_parts WHERE payment_id = p.id)), p.amount FROM payments p "
                               "WHERE lower(p.status) = 'posted' ORDER BY p.paid_at DESC, p.id DESC LIMIT ?"_s,
                               {recentCount});
    while (latest.next())
        recent.append(QJsonObject{
            {u"id"_s, latest.value(0).toLongLong()},
            {u"paid_at"_s, latest.value(1).toString()},
            {u"transaction_no"_s, latest.value(2).toString()},
            {u"invoice_no"_s, latest.value(3).toString()},
            {u"patient_name"_s, latest.value(4).toString()},
            {u"no_rm"_s, latest.value(5).toString()},
            {u"methods"_s, latest.value(6).toString()},
            {u"amount"_s, cents(latest.value(7).toDouble())},
        });

    return {
        {u"metrics"_s,
         QJsonObject{
             {u"today_revenue"_s, cents(todayRevenue)},
             {u"today_transactions"_s, todayTransactions},
             {u"open_invoices"_s, openInvoices},
             {u"outstanding_amount"_s, cents(outstanding)},
             {u"today_schedules"_s, todaySchedules},
             {u"today_visits"_s, todayVisits},
             {u"patient_total"_s, patientTotal},
         }},
        {u"rm_connection"_s,
         QJsonObject{
             {u"ok"_s, true},
             {u"message"_s,
              u"Terhubung ke basis data Rekam Medis portal demo (%1 pasien)."_s.arg(patientTotal)},
             {u"latency_ms"_s, latencyMs},
         }},
        {u"recent_transactions"_s, recent},
        {u"date"_s, portaljson::dateText(today)},
    };
}

} // namespace DashboardEndpoint

// Passes registerRoutes on as a function, so building the family adds no route by itself.
PortalFamily dashboardFamily()
{
    return {u"dashboard"_s, {}, DashboardEndpoint::registerRoutes, nullptr};
}
