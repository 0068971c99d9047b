#include "patients_endpoint.h"

#include "portal_auth.h"
#include "portal_context.h"
#include "portal_json.h"
#include "portal_router.h"
#include "portal_state.h"

#include <QJsonArray>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every page that picks a patient reads this register, so any of their permissions opens it.
const QStringList readers = {u"patients"_s,  u"transactions"_s,     u"invoices"_s, u"payments"_s,
                             u"schedules"_s, u"patient_services"_s, u"visits"_s};

PortalReply patients(PortalContext &context, const PortalRequest &request)
{
    const SignedInEmployee signedIn = PortalAuth::requireEmployee(context, request);
    if (std::none_of(readers.begin(), readers.end(),
                     [&signedIn](const QString &permission) { return signedIn.can(permission); }))
        throw PortalError(403, u"forbidden"_s,
                          u"Akses ditolak. Role %1 tidak memiliki izin untuk membuka Data Pasien."_s.arg(
                              signedIn.role.label));
    const QList<QJsonObject> &all = context.state().records(PortalTable::patients);

    if (portaljson::boolean(QJsonValue(request.queryValue(u"detail"_s)))) {
        const QString noRm = request.queryValue(u"no_rm"_s).trimmed();
        QJsonValue patient;
        for (const QJsonObject &row : all)
            if (!noRm.isEmpty() && portaljson::text(row.value(u"no_rm"_s)) == noRm)
                patient = row;
        return PortalReply::data(QJsonObject{{u"patient"_s, patient}});
    }

    const QString q = request.queryValue(u"q"_s).simplified();
    QList<QJsonObject> matches;
    for (const QJsonObject &row : all)
        if (q.isEmpty() || portaljson::text(row.value(u"no_rm"_s)).contains(q, Qt::CaseInsensitive) ||
            portaljson::text(row.value(u"nama_pasien"_s)).contains(q, Qt::CaseInsensitive))
            matches.append(row);

    const qint64 limitAsked = request.queryValue(u"limit"_s).toLongLong();
    const int limit =
        static_cast<int>(limitAsked > 0 ? std::min<qint64>(limitAsked, PatientsEndpoint::maxLimit)
                                        : PatientsEndpoint::defaultLimit);
    const int total = static_cast<int>(matches.size());
    const int pages = std::max(1, (total + limit - 1) / limit);
    const int page =
        static_cast<int>(std::clamp<qint64>(request.queryValue(u"page"_s).toLongLong(), 1, pages));
    QJsonArray rows;
    for (const QJsonObject &row : matches.mid(static_cast<qsizetype>(page - 1) * limit, limit))
        rows.append(row);
    return PortalReply::data(QJsonObject{
        {u"rows"_s, rows}, {u"total"_s, total}, {u"page"_s, page}, {u"pages"_s, pages}, {u"limit"_s, limit}});
}

} // namespace

namespace PatientsEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, u"/api/v1/ms/patients"_s, context, patients);
}

} // namespace PatientsEndpoint
