#include "dashboard_endpoint.h"

#include "portal_auth.h"
#include "portal_context.h"
#include "portal_json.h"
#include "portal_router.h"
#include "portal_state.h"

#include <QElapsedTimer>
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

bool isPosted(const QJsonObject &payment)
{
    return portaljson::text(payment.value(u"status"_s)).compare(u"posted"_s, Qt::CaseInsensitive) == 0;
}

bool isVoid(const QJsonObject &record)
{
    const QString status = portaljson::text(record.value(u"status"_s)).toLower();
    return status == u"void"_s || status == u"cancelled"_s;
}

// "CASH, QRIS": the payment's own text, else the methods of its parts.
QString methodsOf(const QJsonObject &payment)
{
    const QString methods = portaljson::text(payment.value(u"methods"_s)).trimmed();
    if (!methods.isEmpty())
        return methods;
    QStringList names;
    const QJsonArray parts = payment.value(u"parts"_s).toArray();
    for (const QJsonValue &part : parts) {
        const QString method = portaljson::text(part.toObject().value(u"method"_s)).trimmed();
        if (!method.isEmpty() && !names.contains(method))
            names.append(method);
    }
    return names.join(u", "_s);
}

PortalReply dashboard(PortalContext &context, const PortalRequest &request)
{
    PortalAuth::requirePermission(context, request, u"dashboard"_s, u"Dashboard"_s);
    return PortalReply::data(DashboardEndpoint::dashboardData(context.state(), context.today()));
}

} // namespace

namespace DashboardEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, u"/api/v1/ms/dashboard"_s, context, dashboard);
}

QJsonObject dashboardData(const PortalState &state, const QDate &today)
{
    double todayRevenue = 0;
    int todayTransactions = 0;
    QList<QJsonObject> posted;
    for (const QJsonObject &payment : state.records(PortalTable::payments)) {
        if (!isPosted(payment))
            continue;
        posted.append(payment);
        if (portaljson::dayOf(payment.value(u"paid_at"_s)) == today) {
            todayRevenue += portaljson::number(payment.value(u"amount"_s));
            ++todayTransactions;
        }
    }

    int openInvoices = 0;
    double outstanding = 0;
    for (const QJsonObject &invoice : state.records(PortalTable::invoices)) {
        const double balance = portaljson::number(invoice.value(u"outstanding_amount"_s));
        if (isVoid(invoice) || balance <= 0.005)
            continue;
        ++openInvoices;
        outstanding += balance;
    }

    int todaySchedules = 0;
    for (const QJsonObject &schedule : state.records(PortalTable::schedules))
        if (!isVoid(schedule) && !portaljson::boolean(schedule.value(u"is_archived"_s)) &&
            portaljson::dayOf(schedule.value(u"schedule_date"_s)) == today)
            ++todaySchedules;

    int todayVisits = 0;
    for (const QJsonObject &visit : state.records(PortalTable::visits))
        if (!isVoid(visit) && portaljson::dayOf(visit.value(u"tgl_kunjungan"_s)) == today)
            ++todayVisits;

    // The medical-records side is the patient register; its "latency" is the time the count took.
    QElapsedTimer timer;
    timer.start();
    const qsizetype patientTotal = state.records(PortalTable::patients).size();
    const double latencyMs = std::round(static_cast<double>(timer.nsecsElapsed()) / 10000.0) / 100.0;

    std::sort(posted.begin(), posted.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const QString aAt = portaljson::text(a.value(u"paid_at"_s));
        const QString bAt = portaljson::text(b.value(u"paid_at"_s));
        if (aAt != bAt)
            return aAt > bAt;
        return portaljson::integer(a.value(u"id"_s)) > portaljson::integer(b.value(u"id"_s));
    });
    QJsonArray recent;
    for (const QJsonObject &payment : posted.mid(0, recentCount)) {
        recent.append(QJsonObject{
            {u"id"_s, payment.value(u"id"_s)},
            {u"paid_at"_s, payment.value(u"paid_at"_s)},
            {u"transaction_no"_s, payment.value(u"transaction_no"_s)},
            {u"invoice_no"_s, payment.value(u"invoice_no"_s)},
            {u"patient_name"_s, payment.value(u"patient_name"_s)},
            {u"no_rm"_s, payment.value(u"no_rm"_s)},
            {u"methods"_s, methodsOf(payment)},
            {u"amount"_s, cents(portaljson::number(payment.value(u"amount"_s)))},
        });
    }

    return {
        {u"metrics"_s,
         QJsonObject{
             {u"today_revenue"_s, cents(todayRevenue)},
             {u"today_transactions"_s, todayTransactions},
             {u"open_invoices"_s, openInvoices},
             {u"outstanding_amount"_s, cents(outstanding)},
             {u"today_schedules"_s, todaySchedules},
             {u"today_visits"_s, todayVisits},
             {u"patient_total"_s, static_cast<qint64>(patientTotal)},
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
