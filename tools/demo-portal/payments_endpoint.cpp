/*
 * Answers reads and payment postings on one path. A GET is routed by its query to an invoice's
 * detail, the transaction history or the invoice list, and both lists count their matches first so
 * that the requested page can be fitted to what exists. A POST runs through sign-in, resend,
 * shift, invoice and amount checks in that order, and writes after the last of them. Handlers keep
 * no state between requests: they read through the context's database and refuse by throwing
 * PortalError, so a refusal ends the handler wherever it occurs.
 */
#include "payments_endpoint.h"

#include "cashier_rules.h"
#include "cashier_shift_endpoint.h"
#include "portal_auth.h"
#include "portal_context.h"
#include "portal_idempotency.h"
#include "portal_input.h"
#include "portal_json.h"
#include "portal_router.h"

#include <QJsonArray>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString paymentsPath = u"/api/v1/ms/payments"_s;
const QString paymentScope = u"payments.invoice"_s;
const QString noShiftReason =
    u"Shift Kasir belum dibuka. Buka menu Shift Kasir sebelum menerima pembayaran tagihan."_s;
// Amounts are doubles, so a balance this small counts as nothing owed: 0.004 is settled, 0.01 is
// still open. The SQL conditions below spell out the same 0.005, and the values must change
// together or the lists and the posting would disagree about which invoices are open.
constexpr double settledTolerance = 0.005;
constexpr int defaultLimit = 20;
constexpr int maxLimit = 100;

// The invoice pages and the history are read by the cashier's staff; any of these opens them.
const QStringList billingReaders = {u"invoices"_s, u"payments"_s, u"transactions"_s};

const RowShape invoiceShape{{u"receipt_available"_s}, {}};

// Being noreturn lets paymentsGet end on a call to this without a return value.
[[noreturn]] void refuse(const QString &code, const QString &message)
{
    throw PortalError(422, code, message);
}

// Sign-in is checked before permissions, so a caller without a session gets the 401 from
// requireEmployee and not the 403. One of the listed permissions is enough; featureLabel only
// fills the message.
SignedInEmployee requireReader(PortalContext &context, const PortalRequest &request, const QString &featureLabel)
{
    SignedInEmployee signedIn = PortalAuth::requireEmployee(context, request);
    if (std::none_of(billingReaders.begin(), billingReaders.end(),
                     [&signedIn](const QString &permission) { return signedIn.can(permission); }))
        throw PortalError(403, u"forbidden"_s,
                          u"Akses ditolak. Role %1 tidak memiliki izin untuk membuka %2."_s.arg(signedIn.role.label,
                                                                                                    featureLabel));
    return signedIn;
}

// Wraps the query text in a QJsonValue so that query parameters pass through the same range check
// and labelled messages as fields of a JSON body.
qint64 queryWhole(const PortalRequest &request, const QString &key, const QString &label, qint64 min, qint64 max,
                  qint64 fallback)
{
    return portalinput::whole(QJsonValue(request.queryValue(key)), label, min, max, fallback);
}

// Trims the ends and collapses inner whitespace, so a search of blanks becomes empty and adds no
// filter.
QString searchOf(const PortalRequest &request)
{
    return portalinput::text(QJsonValue(request.queryValue(u"q"_s)), u"Kata kunci"_s, portalinput::nameLength)
        .simplified();
}

// Rounds the page count up and pulls the requested page into range. With 45 rows and a limit of 20
// there are (45 + 19) / 20 = 3 pages, so a request for page 9 yields page 3. With no rows the
// count is raised to 1, which keeps the offset at 0 instead of negative. The limit must be at
// least 1 because it divides.
RecordPage pageOf(int total, int requestedPage, int limit)
{
    RecordPage page;
    page.limit = limit;
    page.total = total;
    page.pages = std::max(1, (total + limit - 1) / limit);
    page.page = std::clamp(requestedPage, 1, page.pages);
    return page;
}

// ---- the invoice work list ------------------------------------------------------------------

PortalReply billingPage(PortalContext &context, const PortalRequest &request)
{
    requireReader(context, request, u"Tagihan & Cicilan"_s);
    PortalDatabase &db = context.db();
    const QString category = request.queryValue(u"category"_s).trimmed().toLower();
    if (!category.isEmpty() && category != u"unpaid"_s && category != u"paid"_s)
        refuse(u"invalid_category"_s, u"Kategori tagihan harus unpaid atau paid."_s);
    // An absent category ends up here as false and so lists the unpaid invoices.
    const bool paid = category == u"paid"_s;
    const int requested = static_cast<int>(queryWhole(request, u"page"_s, u"Halaman"_s, 1, 1'000'000, 1));
    const int limit = static_cast<int>(queryWhole(request, u"limit"_s, u"Jumlah baris"_s, 1, maxLimit, defaultLimit));
    const QString q = searchOf(request);

    // Void and cancelled invoices appear in neither category and are left out of the unpaid count;
    // postPayment refuses the same two statuses.
    const QString live = u"lower(status) NOT IN ('void', 'cancelled')"_s;
    QString condition = (paid ? u"outstanding_amount <= 0.005"_s : u"outstanding_amount > 0.005"_s) +
                        u" AND "_s + live;
    QVariantList bindings;
    if (!q.isEmpty()) {
        // The condition holds fixed text only; the search term travels as a bound value. Three
        // placeholders need three copies of the pattern, so adding a column here means raising the
        // count below.
        condition += u" AND (invoice_no LIKE ? ESCAPE '\\' OR no_rm LIKE ? ESCAPE '\\' "
                     "OR patient_name_snapshot LIKE ? ESCAPE '\\')"_s;
        bindings = QVariantList(3, PortalDatabase::containsPattern(q));
    }
    // The count uses the same condition and bindings as the row query, otherwise the page could be
    // fitted to the wrong total.
    RecordPage page =
        pageOf(db.scalar(u"SELECT count(*) FROM invoices WHERE "_s + condition, bindings).toInt(), requested, limit);
    // Open invoices by how soon they are due (those without a date last); paid ones latest first.
    const QString order = paid ? u"last_paid_at DESC, id DESC"_s
                               : u"due_at IS NULL, due_at, issued_at DESC, id DESC"_s;
    // Limit and offset go on a copy, after the search patterns, in the order their placeholders
    // appear in the statement.
    QVariantList pageBindings = bindings;
    pageBindings << page.limit << static_cast<qint64>(page.page - 1) * page.limit;
    for (QJsonObject row : db.rows(u"SELECT * FROM invoices WHERE "_s + condition + u" ORDER BY "_s + order +
                                       u" LIMIT ? OFFSET ?"_s,
                                   pageBindings, invoiceShape)) {
        row.insert(u"cashier_shift_code"_s, row.value(u"shift_code"_s));
        page.rows.append(row);
    }
    QJsonObject data = page.toJson();
    data.insert(u"category"_s, paid ? u"paid"_s : u"unpaid"_s);
    // The count ignores both the category and the search, so it gives all open invoices while the
    // user filters the list.
    data.insert(u"counts"_s,
                QJsonObject{{u"unpaid"_s, db.scalar(u"SELECT count(*) FROM invoices WHERE outstanding_amount > 0.005 "
                                                    "AND "_s + live)
                                              .toLongLong()}});
    return PortalReply::data(data);
}

PortalReply invoiceDetailReply(PortalContext &context, const PortalRequest &request)
{
    requireReader(context, request, u"Detail Invoice"_s);
    const qint64 id = queryWhole(request, u"invoice_id"_s, u"ID invoice"_s, 1, std::numeric_limits<qint64>::max(), 0);
    const std::optional<QJsonObject> detail = PaymentsEndpoint::invoiceDetail(context.db(), id);
    // A read of an unknown invoice is a 404, while postPayment answers 422 because there the id is
    // part of the submitted data.
    if (!detail)
        throw PortalError(404, u"invoice_not_found"_s, u"Invoice #%1 tidak ditemukan."_s.arg(id));
    return PortalReply::data(*detail);
}

PortalReply historyPage(PortalContext &context, const PortalRequest &request)
{
    requireReader(context, request, u"Riwayat Transaksi"_s);
    const int requested = static_cast<int>(queryWhole(request, u"page"_s, u"Halaman"_s, 1, 1'000'000, 1));
    const int limit = static_cast<int>(queryWhole(request, u"limit"_s, u"Jumlah baris"_s, 1, maxLimit, defaultLimit));
    return PortalReply::data(
        PaymentsEndpoint::transactionHistory(context.db(), searchOf(request), requested, limit).toJson());
}

PortalReply paymentsGet(PortalContext &context, const PortalRequest &request)
{
    // An invoice id wins over the view: a request with both view=transactions and invoice_id=7
    // gets the detail of invoice 7.
    if (!request.queryValue(u"invoice_id"_s).isEmpty())
        return invoiceDetailReply(context, request);
    const QString view = request.queryValue(u"view"_s).trimmed().toLower();
    if (view == u"transactions"_s)
        return historyPage(context, request);
    if (view.isEmpty() || view == u"billing"_s)
        return billingPage(context, request);
    // Each known view checks the sign-in itself; doing it here too means a caller without a
    // session gets a 401 before learning whether the view exists.
    PortalAuth::requireEmployee(context, request);
    refuse(u"invalid_view"_s, u"Tampilan \"%1\" tidak dikenal."_s.arg(view));
}

// ---- posting a payment ------------------------------------------------------------------------

PortalReply postPayment(PortalContext &context, const PortalRequest &request)
{
    // Posting needs the payments permission itself; holding only invoices or transactions opens
    // the lists but not this.
    const SignedInEmployee signedIn =
        PortalAuth::requirePermission(context, request, u"payments"_s, u"Pembayaran Tagihan"_s);
    PortalDatabase &db = context.db();
    const QJsonObject body = request.jsonBody();

    // A resend whose first answer was lost gets that answer and records nothing.
    const PortalIdempotency::Claim claim{paymentScope,
                                         PortalIdempotency::keyOf(request, PaymentsEndpoint::maxIdempotencyKeyLength),
                                         PortalIdempotency::fingerprintOf(body), signedIn.employee.id};
    // This must come before the shift and balance checks. If the first attempt settled the
    // invoice, a resend that reached them would be refused as already settled instead of getting
    // its original answer.
    if (std::optional<PortalReply> first = PortalIdempotency::replay(
            db, claim, u"Idempotency-Key ini sudah dipakai untuk pembayaran lain. Tutup dialog pembayaran lalu ulangi."_s))
        return *first;

    // The shift is looked up by the signed-in employee and not taken from the body, so a payment
    // is booked to the shift of the person posting it.
    const std::optional<QJsonObject> shift = CashierShiftEndpoint::openShiftOf(db, signedIn.employee.id);
    if (!shift)
        throw PortalError(409, u"cashier_shift_closed"_s, noShiftReason);
    const qint64 shiftId = portaljson::integer(shift->value(u"id"_s));

    const qint64 invoiceId = portalinput::whole(body.value(u"invoice_id"_s), u"ID invoice"_s, 1,
                                                std::numeric_limits<qint64>::max());
    const std::optional<QJsonObject> invoice = BillingRecords::invoice(db, invoiceId);
    if (!invoice)
        refuse(u"invoice_not_found"_s, u"Invoice #%1 tidak ditemukan."_s.arg(invoiceId));
    // Lowercased to match the lower(status) comparison in the list queries.
    const QString status = portaljson::text(invoice->value(u"status"_s)).toLower();
    if (status == u"void"_s || status == u"cancelled"_s)
        refuse(u"invoice_closed"_s, u"Invoice %1 sudah dibatalkan."_s.arg(portaljson::text(invoice->value(u"invoice_no"_s))));
    const double balance = portaljson::number(invoice->value(u"outstanding_amount"_s));
    if (balance <= settledTolerance)
        refuse(u"invoice_settled"_s, u"Invoice %1 sudah lunas."_s.arg(portaljson::text(invoice->value(u"invoice_no"_s))));
    const QString notes = portalinput::text(body.value(u"notes"_s), u"Catatan"_s, portalinput::noteLength).trimmed();

    const QList<CashierRules::PaymentLine> lines = CashierRules::readPaymentLines(body.value(u"payments"_s));
    if (lines.isEmpty())
        refuse(u"payment_required"_s, u"Isi minimal satu metode pembayaran."_s);
    // The split is made against the balance just read. Its error text goes to the user as it
    // stands, and its parts are what gets posted.
    const CashierRules::PaymentSplit split = CashierRules::splitPayments(lines, balance);
    if (!split.error.isEmpty())
        refuse(u"payment_invalid"_s, split.error);
    // Lines can be present and raise no error yet apply nothing to the invoice; such a payment is
    // refused before a record is made.
    if (split.applied <= settledTolerance)
        refuse(u"payment_invalid"_s, u"Nominal pembayaran tidak valid."_s);

    // Everything is checked: from here on the payment is recorded, booked to the open shift.
    const QDateTime now = context.now();
    QJsonObject payment = BillingRecords::postPayment(db, invoiceId, split.parts, now, signedIn.employee, shiftId);
    const qint64 paymentId = portaljson::integer(payment.value(u"id"_s));
    // The posting call takes no notes, so they are written to the new record afterwards. The reply
    // is completed by hand below because the payment object was returned before this update.
    if (!notes.isEmpty())
        db.update(u"payments"_s, paymentId, {{u"notes"_s, notes}});
    payment.insert(u"notes"_s, notes);
    payment.insert(u"shift_code"_s, shift->value(u"shift_code"_s));
    payment.insert(u"session_code"_s, shift->value(u"session_code"_s));
    // Read again because the invoice loaded above still holds its status from before the payment.
    payment.insert(u"invoice_status"_s, BillingRecords::invoice(db, invoiceId)->value(u"status"_s));

    const PortalReply reply = PortalReply::data(payment);
    // Stored once the reply is complete, so a resend gets the same notes, codes and status.
    // Refusals throw earlier and never reach this line.
    PortalIdempotency::remember(db, claim, reply, now);
    return reply;
}

} // namespace

namespace PaymentsEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, paymentsPath, context, paymentsGet);
    router.add(u"POST"_s, paymentsPath, context, postPayment);
}

// Builds one list from two sources, payments and checkouts without a payment, each with its own
// search condition. The count and the row query reuse the same two fragments, so they cover the
// same rows.
RecordPage transactionHistory(PortalDatabase &db, const QString &q, int page, int limit)
{
    QString paymentSearch;
    QString checkoutSearch;
    QVariantList bindings;
    const QString search = q.simplified();
    if (!search.isEmpty()) {
        const QString like = u" LIKE ? ESCAPE '\\'"_s;
        paymentSearch = u" AND (p.transaction_no"_s + like + u" OR p.invoice_no"_s + like + u" OR p.no_rm"_s + like +
                        u" OR p.patient_name"_s + like + u" OR p.methods"_s + like + u" OR p.cashier_name"_s + like +
                        u")"_s;
        checkoutSearch = u" AND (i.transaction_no"_s + like + u" OR i.invoice_no"_s + like + u" OR i.no_rm"_s + like +
                         u" OR i.patient_name_snapshot"_s + like + u" OR i.cashier_name"_s + like + u")"_s;
    }
    const QVariant pattern = PortalDatabase::containsPattern(search);
    // Six searched columns for payments and five for checkouts, which have no methods column to
    // search. These numbers must equal the placeholders above.
    const QVariantList paymentBindings = search.isEmpty() ? QVariantList() : QVariantList(6, pattern);
    const QVariantList checkoutBindings = search.isEmpty() ? QVariantList() : QVariantList(5, pattern);
    // Payment patterns come first because the payments fragment comes first in both statements.
    bindings = paymentBindings + checkoutBindings;

    // A checkout that took no money (a benefit, a voucher, an installment started without a
    // payment) has a transaction number but no payment; it is listed once, from its invoice.
    const QString payments = u"FROM payments p LEFT JOIN cashier_shifts s ON s.id = p.cashier_shift_id "
                             "WHERE p.status = 'posted'"_s + paymentSearch;
    // The left join keeps a checkout that has no matching shift; its shift name is then null.
    const QString checkouts = u"FROM invoices i LEFT JOIN cashier_shifts s ON s.id = i.cashier_shift_id "
                              "WHERE i.checkout_payment_id IS NULL AND i.transaction_no IS NOT NULL "
                              "AND lower(i.status) NOT IN ('void', 'cancelled')"_s + checkoutSearch;
    const int total = db.scalar(u"SELECT (SELECT count(*) "_s + payments + u") + (SELECT count(*) "_s + checkouts +
                                    u")"_s,
                                bindings)
                          .toInt();
    // The limit is clamped here as well because callers outside this file can pass any number, and
    // a limit of 0 would make pageOf divide by zero.
    RecordPage result = pageOf(total, page, std::clamp(limit, 1, maxLimit));

    QVariantList pageBindings = bindings;
    pageBindings << result.limit << static_cast<qint64>(result.page - 1) * result.limit;
    // A union matches columns by position and takes their names from the first SELECT, so both
    // column lists must keep the same order. ORDER BY 1 and 2 likewise mean event_at and
    // payment_id. A checkout has no methods, so one is derived: a total of 50 gives null, a zero
    // total with a voucher code gives VOUCHER, and a zero total without one gives BENEFIT.
    result.rows = db.rows(
        u"SELECT p.paid_at AS event_at, p.id AS payment_id, p.transaction_no, p.invoice_no AS display_invoice_no, "
        "p.patient_name, p.no_rm, p.transaction_type, p.methods, s.shift_name AS effective_shift_name, "
        "s.shift_code AS effective_shift_code, s.shift_code AS shift_code, p.cashier_name, p.amount, "
        "p.amount_received, p.change_amount, p.invoice_id, p.outstanding_after AS outstanding_amount "_s +
            payments +
            u" UNION ALL SELECT i.issued_at, NULL, i.transaction_no, i.invoice_no, i.patient_name_snapshot, i.no_rm, "
            "i.transaction_type, CASE WHEN i.total_amount > 0.005 THEN NULL "
            "WHEN i.voucher_code_snapshot IS NOT NULL AND i.voucher_code_snapshot <> '' THEN 'VOUCHER' "
            "ELSE 'BENEFIT' END, s.shift_name, s.shift_code, i.shift_code, i.cashier_name, 0, 0, 0, i.id, "
            "i.outstanding_amount "_s +
            checkouts + u" ORDER BY 1 DESC, 2 DESC LIMIT ? OFFSET ?"_s,
        pageBindings);
    return result;
}

std::optional<QJsonObject> invoiceDetail(PortalDatabase &db, qint64 invoiceId)
{
    std::optional<QJsonObject> found = BillingRecords::invoice(db, invoiceId);
    if (!found)
        return std::nullopt;
    QJsonObject detail = *found;
    // Lines sold at the counter carry the service's name only; the detail describes them by it.
    QJsonArray items = BillingRecords::invoiceItems(db, invoiceId);
    // The loop variable is a reference into the array but toObject gives a copy, so the changed
    // item has to be assigned back.
    for (QJsonValueRef value : items) {
        QJsonObject item = value.toObject();
        if (portaljson::text(item.value(u"description"_s)).trimmed().isEmpty())
            item.insert(u"description"_s, item.value(u"service_name"_s));
        value = item;
    }
    detail.insert(u"items"_s, items);
    QJsonArray payments;
    for (QJsonObject payment : BillingRecords::payments(db, u"p.invoice_id = ? AND p.status = 'posted'"_s, {invoiceId},
                                                        u"p.paid_at DESC, p.id DESC"_s)) {
        const std::optional<QJsonObject> shift =
            CashierShiftEndpoint::shift(db, portaljson::integer(payment.value(u"cashier_shift_id"_s)));
        // A payment without a known shift still carries the key, with a null value.
        payment.insert(u"shift_code"_s, shift ? shift->value(u"shift_code"_s) : QJsonValue());
        payment.insert(u"synthetic"_s, false);
        payments.append(payment);
    }
    detail.insert(u"payments"_s, payments);
    detail.insert(u"cashier_shift_code"_s, detail.value(u"shift_code"_s));
    // Only a null total falls back to the plain discount; a stored zero is kept.
    if (detail.value(u"discount_amount_total"_s).isNull())
        detail.insert(u"discount_amount_total"_s, detail.value(u"discount_amount"_s));
    return detail;
}

} // namespace PaymentsEndpoint
