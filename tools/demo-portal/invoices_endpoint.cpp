/*
 * Creates an invoice from a POST request. createInvoice checks the permission, answers a repeated
 * request from the stored reply, and then checks patient, services and amounts against the
 * database. A failed check throws before the invoice is written. At the end the invoice is saved,
 * read back as the reply, and the reply is remembered under the idempotency claim, in that order.
 */
#include "invoices_endpoint.h"

#include "billing_records.h"
#include "patients_endpoint.h"
#include "payments_endpoint.h"
#include "portal_auth.h"
#include "portal_context.h"
#include "portal_idempotency.h"
#include "portal_input.h"
#include "portal_json.h"
#include "portal_router.h"
#include "services_endpoint.h"

#include <QJsonArray>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString invoicesPath = u"/api/v1/ms/invoices"_s;
const QString invoiceScope = u"invoices.create"_s;
// Half a cent: two different amounts in whole cents are at least 0.01 apart, so a smaller gap is
// floating-point noise. Against 150000, a price of 150000.004 passes and 150000.01 does not.
constexpr double tolerance = 0.005;
constexpr int maxItems = 50;

// Ends the request by throwing, so the checks need no return after it and an optional tested just
// before can be dereferenced.
[[noreturn]] void refuse(const QString &code, const QString &message)
{
    throw PortalError(422, code, message);
}

// Halves are rounded away from zero: 10.125 becomes 1012.5, then 1013, then 10.13.
double cents(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}

// No text gives a null date, which stands for no due date. Past dates are allowed back to 2000,
// since older bills are entered too; the upper end is the last day of the twentieth year ahead, so
// 31/12/2045 for a today in 2025. A date such as 2025-02-30 is invalid and refused.
QDate dueDateOf(const QJsonValue &value, const QDate &today)
{
    const QString text = portalinput::text(value, u"Tanggal jatuh tempo"_s, 32).trimmed();
    if (text.isEmpty())
        return {};
    const QDate due = QDate::fromString(text, u"yyyy-MM-dd"_s);
    const QDate last(today.year() + 20, 12, 31);
    if (!due.isValid() || due < QDate(2000, 1, 1) || due > last)
        refuse(u"invalid_due_date"_s, u"Tanggal jatuh tempo harus di antara 01/01/2000 dan %1."_s.arg(
                                          last.toString(u"dd/MM/yyyy"_s)));
    return due;
}

PortalReply createInvoice(PortalContext &context, const PortalRequest &request)
{
    using namespace portalinput;
    const SignedInEmployee signedIn = PortalAuth::requirePermission(context, request, u"invoices"_s, u"Buat Tagihan"_s);
    PortalDatabase &db = context.db();
    const QJsonObject body = request.jsonBody();
    const PortalIdempotency::Claim claim{
        invoiceScope, PortalIdempotency::keyOf(request, InvoicesEndpoint::maxIdempotencyKeyLength),
        PortalIdempotency::fingerprintOf(body), signedIn.employee.id};
    // Comes after the permission check, so a stored reply goes only to someone who may create
    // invoices, and before the other checks, so a repeat gets its first answer even if a price has
    // changed since.
    if (std::optional<PortalReply> first = PortalIdempotency::replay(
            db, claim, u"Idempotency-Key ini sudah dipakai untuk tagihan lain. Tutup form tagihan lalu ulangi."_s))
        return *first;

    const QString noRm = text(body.value(u"no_rm"_s), u"No. RM"_s, codeLength).trimmed();
    // The result is dropped on purpose: the invoice is built from the patient record found by No.
    // RM, not from the name sent along.
    text(body.value(u"patient_name"_s), u"Nama pasien"_s, nameLength);
    if (noRm.isEmpty())
        refuse(u"patient_required"_s, u"Pilih pasien dari Data Pasien terlebih dahulu."_s);
    const std::optional<QJsonObject> patient = PatientsEndpoint::patientByNoRm(db, noRm);
    if (!patient)
        refuse(u"patient_not_found"_s, u"Pasien dengan No. RM %1 tidak ditemukan."_s.arg(noRm));

    // The price is the catalogue's: an invoice never differs from the master price of its service.
    const QJsonArray given = list(body.value(u"items"_s), u"Daftar layanan"_s);
    if (given.isEmpty())
        refuse(u"items_required"_s, u"Pilih layanan dari Data Layanan terlebih dahulu."_s);
    if (given.size() > maxItems)
        refuse(u"too_many_items"_s, u"Satu tagihan paling banyak %1 layanan."_s.arg(maxItems));
    QJsonArray items;
    double gross = 0;
    for (const QJsonValue &value : given) {
        const QJsonObject item = object(value, u"layanan"_s);
        const qint64 id = whole(item.value(u"service_catalog_id"_s), u"ID layanan"_s, 1,
                                std::numeric_limits<qint64>::max());
        const std::optional<QJsonObject> service = ServicesEndpoint::serviceById(db, id);
        // An inactive service is answered like a missing one, so it cannot be billed any more.
        if (!service || !service->value(u"active"_s).toBool())
            refuse(u"service_not_found"_s, u"Layanan #%1 tidak ditemukan di Data Layanan."_s.arg(id));
        const qint64 quantity = whole(item.value(u"quantity"_s), u"Jumlah layanan"_s, 1, maxQuantity, 1);
        const double master = portaljson::number(service->value(u"base_price"_s));
        const std::optional<double> price = amount(item.value(u"unit_price"_s), u"Harga layanan"_s);
        // A missing price is accepted, a given one must match. The item stores the master price in
        // either case, so a deviation within the tolerance never reaches the invoice.
        if (price && std::fabs(*price - master) > tolerance)
            refuse(u"price_mismatch"_s,
                   u"Harga %1 harus mengikuti harga master Data Layanan."_s.arg(
                       portaljson::text(service->value(u"service_name"_s))));
        const QString name = portaljson::text(service->value(u"service_name"_s));
        const QString description = text(item.value(u"description"_s), u"Keterangan"_s, nameLength).trimmed();
        items.append(QJsonObject{{u"service_catalog_id"_s, id},
                                 {u"service_code"_s, service->value(u"service_code"_s)},
                                 {u"service_name"_s, name},
                                 {u"description"_s, description.isEmpty() ? name : description},
                                 {u"qty"_s, quantity},
                                 {u"unit_price"_s, master}});
        gross += master * static_cast<double>(quantity);
    }
    gross = cents(gross);
    // Single services priced at 0 are accepted; only a total of 0 is refused.
    if (gross <= tolerance)
        refuse(u"invalid_amount"_s, u"Nominal tagihan wajib lebih dari 0."_s);
    if (const std::optional<double> total = amount(body.value(u"total_amount"_s), u"Total tagihan"_s);
        total && std::fabs(*total - gross) > tolerance)
        refuse(u"price_mismatch"_s, u"Total tagihan harus sama dengan harga master layanan."_s);

    const double opening = cents(amount(body.value(u"opening_paid_amount"_s), u"Sudah dibayar"_s).value_or(0));
    if (opening > gross + tolerance)
        refuse(u"opening_paid_exceeds"_s, u"Nominal yang sudah dibayar tidak boleh melebihi total harga layanan."_s);
    const QDateTime now = context.now();
    const QDate due = dueDateOf(body.value(u"due_at"_s), now.date());
    const QString notes = text(body.value(u"notes"_s), u"Catatan"_s, noteLength).trimmed();

    // The opening amount may lie above the total by up to the tolerance, and the maximum keeps the
    // rest from going below 0.
    const double rest = std::max(0.0, cents(gross - opening));
    const bool settled = rest <= tolerance;
    // With a total of 300000, an opening amount of 100000 gives PARTIAL with 200000 outstanding, 0
    // gives UNPAID, and 300000 gives PAID with 0 outstanding.
    const QVariantMap extra{
        {u"opening_paid_amount"_s, opening},
        {u"paid_amount"_s, opening},
        {u"outstanding_amount"_s, settled ? 0.0 : rest},
        {u"status"_s, settled ? u"PAID"_s : opening > tolerance ? u"PARTIAL"_s : u"UNPAID"_s},
        {u"cashier_name"_s, signedIn.employee.fullName},
        {u"notes"_s, notes},
        {u"discount_amount_total"_s, 0.0},
    };
    // Paid before the system and not yet settled: an installment; settled at once: paid in full.
    const qint64 id = BillingRecords::createInvoice(db, *patient, items, settled ? u"LUNAS"_s : u"CICILAN"_s, now,
                                                    due, 0, extra);
    const PortalReply reply = PortalReply::data(*PaymentsEndpoint::invoiceDetail(db, id));
    // Only a successful reply is remembered. A refusal throws earlier, so a corrected form can be
    // sent again under the same key.
    PortalIdempotency::remember(db, claim, reply, now);
    return reply;
}

} // namespace

namespace InvoicesEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"POST"_s, invoicesPath, context, createInvoice);
}

} // namespace InvoicesEndpoint
