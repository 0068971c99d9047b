/*
 * Answers the patient register over one GET route and offers patient lookups to other code. A
 * request first needs a signed-in employee with one of the reader permissions, then leads either
 * to a single full record or to a searched, paged list. The count and the rows of the list use the
 * same condition and bindings, so they agree on what matches. The list and the short lookups share
 * one set of columns, while the full record takes what the table holds.
 */
#include "patients_endpoint.h"

#include "billing_records.h"
#include "portal_auth.h"
#include "portal_context.h"
#include "portal_input.h"
#include "portal_json.h"
#include "portal_router.h"

#include <QJsonArray>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every page that picks a patient reads this register, so any of their permissions opens it.
const QStringList readers = {u"patients"_s,  u"transactions"_s,     u"invoices"_s, u"payments"_s,
                             u"schedules"_s, u"patient_services"_s, u"visits"_s};

// Identity numbers are not among these, although the search looks in them, so a row can match on a
// value that the answer doesn't show. A column added to patients stays out of the list until it is
// named here.
const QString patientColumns =
    u"id, no_rm, nama_pasien, tgl_lahir, jenis_kelamin, no_telp, alamat, tgl_reg, nama_ayah, nama_ibu, "
    "penanggung_jawab, status_pj, penanggung_jawab AS display_guardian, status_pj AS display_guardian_relation, "
    "points_balance"_s;

qint64 queryNumber(const PortalRequest &request, const QString &key, const QString &label, qint64 max,
                   qint64 fallback)
{
    return portalinput::whole(QJsonValue(request.queryValue(key)), label, 0, max, fallback);
}

PortalReply patients(PortalContext &context, const PortalRequest &request)
{
    const SignedInEmployee signedIn = PortalAuth::requireEmployee(context, request);
    if (std::none_of(readers.begin(), readers.end(),
                     [&signedIn](const QString &permission) { return signedIn.can(permission); }))
        throw PortalError(403, u"forbidden"_s,
                          u"Akses ditolak. Role %1 tidak memiliki izin untuk membuka Data Pasien."_s.arg(
                              signedIn.role.label));
    PortalDatabase &db = context.db();

    if (portaljson::boolean(QJsonValue(request.queryValue(u"detail"_s)))) {
        const QString noRm =
            portalinput::text(QJsonValue(request.queryValue(u"no_rm"_s)), u"No. RM"_s, portalinput::codeLength)
                .trimmed();
        // An empty number skips the query and answers null, the same as an unknown one.
        const std::optional<QJsonObject> patient =
            noRm.isEmpty() ? std::nullopt : PatientsEndpoint::patientRecord(db, noRm);
        return PortalReply::data(QJsonObject{{u"patient"_s, patient ? QJsonValue(*patient) : QJsonValue()}});
    }

    const QString q =
        portalinput::text(QJsonValue(request.queryValue(u"q"_s)), u"Kata kunci"_s, portalinput::nameLength)
            .simplified();
    QString condition = u"1"_s;
    QVariantList bindings;
    if (!q.isEmpty()) {
        // The search field promises record numbers, names, identity numbers and telephones.
        condition = u"(no_rm LIKE ? ESCAPE '\\' OR nama_pasien LIKE ? ESCAPE '\\' OR "
                    "no_identitas LIKE ? ESCAPE '\\' OR no_telp LIKE ? ESCAPE '\\')"_s;
        // One pattern serves all four placeholders, so another column in the condition needs
        // another binding.
        const QString pattern = PortalDatabase::containsPattern(q);
        bindings = {pattern, pattern, pattern, pattern};
    }
    // 0 means that no limit was given and selects 20 rows; a larger wish than 100 is cut to 100
    // and not refused.
    const qint64 limitAsked = queryNumber(request, u"limit"_s, u"Jumlah baris"_s, 1'000'000, 0);
    RecordPage page;
    page.limit = static_cast<int>(limitAsked > 0 ? std::min<qint64>(limitAsked, PatientsEndpoint::maxLimit)
                                                 : PatientsEndpoint::defaultLimit);
    page.total = db.scalar(u"SELECT count(*) FROM patients WHERE "_s + condition, bindings).toInt();
    // Rounds up: 245 matches at 20 a page make 13 pages. No match still makes one page, which
    // keeps the bounds of the clamp below valid. A request for page 15 then gets page 13, from
    // offset 240.
    page.pages = std::max(1, (page.total + page.limit - 1) / page.limit);
    page.page = static_cast<int>(std::clamp<qint64>(
        queryNumber(request, u"page"_s, u"Halaman"_s, 1'000'000'000, 1), 1, page.pages));
    page.rows = db.rows(u"SELECT %1 FROM patients WHERE %2 ORDER BY id LIMIT %3 OFFSET %4"_s.arg(patientColumns, condition)
                            .arg(page.limit)
                            .arg(static_cast<qint64>(page.page - 1) * page.limit),
                        bindings);
    return PortalReply::data(page.toJson());
}

} // namespace

namespace PatientsEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, u"/api/v1/ms/patients"_s, context, patients);
}

std::optional<QJsonObject> patientByNoRm(PortalDatabase &db, const QString &noRm)
{
    return db.row(u"SELECT %1 FROM patients WHERE no_rm = ?"_s.arg(patientColumns), {noRm});
}

std::optional<QJsonObject> patientRecord(PortalDatabase &db, const QString &noRm)
{
    // The star takes in columns that later migrations add, so a new one appears here by itself;
    // one that isn't medical has to be removed like the points.
    std::optional<QJsonObject> record =
        db.row(u"SELECT *, penanggung_jawab AS display_guardian, status_pj AS display_guardian_relation "
               "FROM patients WHERE no_rm = ?"_s,
               {noRm});
    // The points are the cashier's, not part of the medical record.
    if (record)
        record->remove(u"points_balance"_s);
    return record;
}

std::optional<QJsonObject> patientAt(PortalDatabase &db, int index)
{
    // OFFSET steps over the rows before it, so the cost grows with the index; for many lookups it
    // is cheaper to read the register once.
    return db.row(u"SELECT %1 FROM patients ORDER BY id LIMIT 1 OFFSET ?"_s.arg(patientColumns), {index});
}

QList<QJsonObject> certificatesOf(PortalDatabase &db, qint64 patientId)
{
    return db.rows(u"SELECT * FROM sktm_certificates WHERE patient_id = ? ORDER BY id"_s, {patientId},
                   RowShape{{}, {u"services"_s}});
}

} // namespace PatientsEndpoint
