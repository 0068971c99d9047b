/*
 * Answers the certificate register as one block of rows, newest first, with the count of all
 * matches. The search text becomes an SQL condition plus bindings, and the count and the row query
 * share both, so "total" always describes the same filter as the rows. Expiry is worked out on the
 * rows while reading and is not written back.
 */
#include "sktm_endpoint.h"

#include "portal_auth.h"
#include "portal_context.h"
#include "portal_input.h"
#include "portal_json.h"
#include "portal_router.h"

#include <QJsonArray>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

PortalReply certificates(PortalContext &context, const PortalRequest &request)
{
    // The register of patients and the cashier, who applies the reductions, both read it.
    const SignedInEmployee signedIn = PortalAuth::requireEmployee(context, request);
    // Either permission is enough; the request is refused only when both are missing.
    if (!signedIn.can(u"patients"_s) && !signedIn.can(u"transactions"_s))
        throw PortalError(403, u"forbidden"_s,
                          u"Akses ditolak. Role %1 tidak memiliki izin untuk membuka Data SKTM."_s.arg(
                              signedIn.role.label));
    PortalDatabase &db = context.db();

    const QString q =
        portalinput::text(QJsonValue(request.queryValue(u"q"_s)), u"Kata kunci"_s, portalinput::nameLength)
            .simplified();
    // A missing limit and a limit of 0 both end up as the default, and 500 is cut to maxLimit,
    // 100.
    const qint64 limitAsked =
        portalinput::whole(QJsonValue(request.queryValue(u"limit"_s)), u"Jumlah baris"_s, 0, 1'000'000, 0);
    const int limit = static_cast<int>(limitAsked > 0 ? std::min<qint64>(limitAsked, SktmEndpoint::maxLimit)
                                                      : SktmEndpoint::defaultLimit);
    // "1" is true for every row, so the WHERE clause stays valid without a search.
    QString condition = u"1"_s;
    QVariantList bindings;
    if (!q.isEmpty()) {
        condition =
            u"(no_rm LIKE ? ESCAPE '\\' OR patient_name LIKE ? ESCAPE '\\' OR sktm_code LIKE ? ESCAPE '\\')"_s;
        const QString pattern = PortalDatabase::containsPattern(q);
        bindings = {pattern, pattern, pattern};
    }
    const int total =
        db.scalar(u"SELECT count(*) FROM sktm_certificates WHERE "_s + condition, bindings).toInt();

    // A certificate whose last day has passed reads as expired, whatever was stored when it was
    // issued.
    const QString today = portaljson::dateText(context.today());
    QJsonArray rows;
    // Only fixed text goes in through arg(); the search text stays in the bindings, one for each
    // placeholder.
    for (QJsonObject row : db.rows(
             u"SELECT id, patient_id, no_rm, patient_name, sktm_code, issued_date, valid_until, "
             u"discount_type, "
             "discount_amount, therapy_discount_percent, services, status FROM sktm_certificates WHERE %1 "
             "ORDER BY issued_date DESC, id DESC LIMIT %2"_s.arg(condition)
                 .arg(limit),
             bindings, RowShape{{}, {u"services"_s}})) {
        // Compared as text, which follows date order only while both sides are year-month-day. The
        // last day itself still counts: valid until 2026-03-14 reads as active on that day and
        // expired on the next. A certificate without an end date never expires, and "inactive"
        // stays as it is.
        const QString until = row.value(u"valid_until"_s).toString().left(10);
        if (row.value(u"status"_s).toString() == u"active"_s && !until.isEmpty() && until < today)
            row.insert(u"status"_s, u"expired"_s);
        rows.append(row);
    }
    return PortalReply::data(QJsonObject{{u"rows"_s, rows}, {u"total"_s, total}, {u"limit"_s, limit}});
}

} // namespace

namespace SktmEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, u"/api/v1/ms/sktm"_s, context, certificates);
}

} // namespace SktmEndpoint
