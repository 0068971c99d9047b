/*
 * Serves the cashier page under one path: GET returns what the page needs before a sale, and POST
 * follows the body's "action" to a quote, a checkout or a change of settings. Quote and checkout
 * share prepareSale, which checks the payload and computes the sale from database records, so no
 * price is read from the client. Checkout then splits the payments over the total and records
 * invoice, payment and points, in that order. Refusals are thrown as PortalError, so each check
 * has to stand before the first write. The answer of a checkout is remembered last, for a client
 * that sends it again.
 */
#include "cashier_endpoint.h"

#include "billing_records.h"
#include "cashier_rules.h"
#include "cashier_shift_endpoint.h"
#include "portal_auth.h"
#include "patients_endpoint.h"
#include "portal_context.h"
#include "portal_idempotency.h"
#include "portal_input.h"
#include "portal_json.h"
#include "portal_router.h"
#include "services_endpoint.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <tuple>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString cashierPath = u"/api/v1/ms/cashier"_s;
const QString featureLabel = u"Kasir / Transaksi"_s;
const QString checkoutScope = u"cashier.checkout"_s;
const QString noShiftReason =
    u"Shift Kasir belum dibuka. Buka menu Shift Kasir untuk membuka shift sebelum bertransaksi."_s;

using CashierRules::cents;

// Never returns, so the code after a refusal may rely on the tested condition, for example by
// dereferencing an optional that was just found to be set.
[[noreturn]] void refuse(const QString &code, const QString &message)
{
    throw PortalError(422, code, message);
}

qint64 idOf(const QJsonObject &record, const QString &key = u"id"_s)
{
    return portaljson::integer(record.value(key));
}

// At most this many lines in one sale.
constexpr int maxSaleLines = 50;

// The catalogue record an item names: by "service_catalog_id" first, else by "service_code".
QJsonObject serviceOf(PortalDatabase &db, const QJsonObject &item)
{
    const QString id =
        portalinput::text(item.value(u"service_catalog_id"_s), u"ID layanan"_s, portalinput::codeLength).trimmed();
    const QString code =
        portalinput::text(item.value(u"service_code"_s), u"Kode layanan"_s, portalinput::codeLength).trimmed();
    bool numeric = false;
    const qint64 number = id.toLongLong(&numeric);
    // A given id decides alone. If it is not a number or is unknown, the item is refused even when
    // its service code would have matched; the code counts only when the id is empty.
    const std::optional<QJsonObject> service = !id.isEmpty()
                                                   ? (numeric ? ServicesEndpoint::serviceById(db, number) : std::nullopt)
                                                   : ServicesEndpoint::serviceByCode(db, code);
    // A service that is switched off gets the same answer as one that does not exist.
    if (!service || !service->value(u"active"_s).toBool())
        refuse(u"service_not_found"_s,
               u"Layanan %1 tidak ditemukan di katalog."_s.arg(id.isEmpty() ? code : u"#"_s + id));
    return *service;
}

// A sale as the quote and the checkout see it: the patient and the quote recomputed from the
// payload.
struct Sale
{
    QJsonObject patient;
    CashierRules::Quote quote;
    // The settings the quote was computed with, kept so that the points earned are worked out from
    // the same figures.
    QJsonObject settings;
};

// Throws at the first fault it meets, so a returned Sale has a known patient and between 1 and
// maxSaleLines lines, each with an active service. The day is passed in so that checkout can use
// one date for the quote and the records.
Sale prepareSale(PortalDatabase &db, const QJsonObject &body, const QDate &today)
{
    using namespace portalinput;
    const QString noRm = text(body.value(u"no_rm"_s), u"No. RM"_s, codeLength).trimmed();
    // The name is only checked here and its value dropped; the answers take the name from the
    // patient record found by number.
    text(body.value(u"patient_name"_s), u"Nama pasien"_s, nameLength);
    if (noRm.isEmpty())
        refuse(u"patient_required"_s, u"Pilih pasien terlebih dahulu."_s);
    const std::optional<QJsonObject> patient = PatientsEndpoint::patientByNoRm(db, noRm);
    // 422 rather than 404: the cashier tries the next path form on 404.
    if (!patient)
        refuse(u"patient_not_found"_s, u"Pasien dengan No. RM %1 tidak ditemukan."_s.arg(noRm));

    CashierRules::QuoteRequest request;
    const QJsonArray items = list(body.value(u"items"_s), u"Daftar layanan"_s);
    if (items.isEmpty())
        refuse(u"items_required"_s, u"Tambahkan minimal satu layanan ke transaksi."_s);
    // Checked before the loop, because each line costs a catalogue lookup.
    if (items.size() > maxSaleLines)
        refuse(u"too_many_items"_s, u"Satu transaksi paling banyak %1 layanan."_s.arg(maxSaleLines));
    for (const QJsonValue &value : items) {
        const QJsonObject item = object(value, u"layanan"_s);
        // No default: a line whose count got lost must not be sold as one.
        const qint64 quantity =
            whole(item.value(u"quantity"_s), u"Jumlah layanan"_s, 1, maxQuantity, std::nullopt, u"invalid_quantity"_s);
        request.items.append({serviceOf(db, item), quantity});
    }
    // What an absent field means differs: SKTM is used unless the payload turns it off, while the
    // discounts and the points to redeem count as 0.
    request.useSktm = flag(body.value(u"use_sktm"_s), u"Pakai SKTM"_s, true);
    request.discountPercent = percent(body.value(u"manual_discount_percent"_s), u"Potongan persen"_s).value_or(0);
    request.discountAmount = amount(body.value(u"manual_discount_amount"_s), u"Potongan nominal"_s, u"invalid_discount"_s).value_or(0);
    request.voucherCode = text(body.value(u"voucher_code"_s), u"Kode voucher"_s, codeLength);
    request.pointsRequested =
        whole(body.value(u"points_redeem"_s), u"Poin yang dipakai"_s, 0, CashierRules::maxPoints, 0);

    Sale sale;
    sale.patient = *patient;
    sale.settings = CashierRules::settings(db);
    // Certificates and vouchers are handed over unfiltered, together with the day, so picking
    // those that apply is left to computeQuote.
    CashierRules::QuoteFacts facts;
    facts.sktm = PatientsEndpoint::certificatesOf(db, idOf(*patient));
    facts.vouchers = db.rows(u"SELECT * FROM vouchers ORDER BY id"_s, {}, RowShape{{u"active"_s}, {}});
    facts.pointsBalance = portaljson::integer(patient->value(u"points_balance"_s));
    facts.settings = sale.settings;
    facts.today = today;
    sale.quote = CashierRules::computeQuote(request, facts);
    return sale;
}

// A missing shift is not an error here: the answer says that the cashier cannot transact and why.
// This is information for the page only; checkout looks up the shift again for itself.
PortalReply cashierContext(PortalContext &context, const PortalRequest &request)
{
    const SignedInEmployee signedIn =
        PortalAuth::requirePermission(context, request, u"transactions"_s, featureLabel);
    PortalDatabase &db = context.db();
    const std::optional<QJsonObject> shift = CashierShiftEndpoint::openShiftOf(db, signedIn.employee.id);
    const QString noRm =
        portalinput::text(QJsonValue(request.queryValue(u"no_rm"_s)), u"No. RM"_s, portalinput::codeLength).trimmed();
    // An unknown record number is not refused either; the answer then has a null patient, a
    // balance of 0 and no certificates.
    const std::optional<QJsonObject> patient =
        noRm.isEmpty() ? std::nullopt : PatientsEndpoint::patientByNoRm(db, noRm);

    QJsonArray sktm;
    if (patient)
        for (const QJsonObject &certificate : PatientsEndpoint::certificatesOf(db, idOf(*patient)))
            if (CashierRules::isActiveSktm(certificate, context.today()))
                sktm.append(certificate);
    QJsonArray methods;
    for (const QString &method : CashierRules::paymentMethods())
        methods.append(method);

    return PortalReply::data(QJsonObject{
        {u"cashier_can_transact"_s, shift.has_value()},
        {u"cashier_block_reason"_s, shift ? QString() : noShiftReason},
        {u"cashier_shift"_s, shift ? QJsonValue(CashierShiftEndpoint::shiftJson(db, *shift)) : QJsonValue()},
        {u"attendance"_s, CashierShiftEndpoint::attendanceJson(db, signedIn.employee, context.now())},
        {u"settings"_s, CashierRules::settings(db)},
        {u"patient"_s, patient ? QJsonValue(*patient) : QJsonValue()},
        {u"points_balance"_s, patient ? portaljson::integer(patient->value(u"points_balance"_s)) : 0},
        {u"sktm"_s, sktm},
        {u"payment_methods"_s, methods},
    });
}

// Does not ask for an open shift, so a price can be worked out before one is opened. The
// permission was already checked in cashierPost.
PortalReply quoteAnswer(PortalContext &context, const QJsonObject &body)
{
    const Sale sale = prepareSale(context.db(), body, context.today());
    QJsonObject data = sale.quote.toJson();
    data.insert(u"no_rm"_s, sale.patient.value(u"no_rm"_s));
    data.insert(u"patient_name"_s, sale.patient.value(u"nama_pasien"_s));
    // The estimate assumes that the whole total is paid. Checkout counts points on the amount
    // really applied, so a sale paid in part can earn fewer.
    data.insert(u"points_earned_estimate"_s,
                CashierRules::pointsEarned(sale.quote.grandTotal, sale.settings));
    return PortalReply::data(data);
}

// Merges the fields that were sent into the stored settings and leaves the others as they are.
// Nothing is saved until the merged result has passed the checks at the end, so a refused request
// changes no setting.
PortalReply saveSettings(PortalContext &context, const PortalRequest &request, const QJsonObject &body)
{
    PortalAuth::requirePermission(context, request, u"settings"_s, u"Pengaturan Kasir"_s);
    PortalDatabase &db = context.db();
    QJsonObject stored = db.setting(u"cashier"_s).toObject();

    // Each figure has a ceiling, so that the points arithmetic of a later sale cannot overflow.
    auto wholeField = [&body](const QString &key, const QString &label, qint64 max) -> std::optional<qint64> {
        // An absent field means "leave it alone", which is different from a 0 that was sent.
        if (!body.contains(key))
            return std::nullopt;
        // NaN as the fallback makes a value that cannot be read as a number fail the next test,
        // instead of being saved as 0.
        const double value = portaljson::number(body.value(key), std::nan(""));
        // The bounds also make the cast below exact: 2.5, -1 and infinity are all refused before
        // it.
        if (!std::isfinite(value) || value < 0 || value != std::trunc(value) || value > static_cast<double>(max))
            refuse(u"invalid_settings"_s, u"%1 harus berupa bilangan bulat dari 0 sampai %2."_s.arg(
                                              label, CashierRules::rupiah(static_cast<double>(max)).mid(3)));
        return static_cast<qint64>(value);
    };
    const auto maxAmount = static_cast<qint64>(portalinput::maxAmount);
    // Saved as 1 or 0 rather than as a boolean, since the check further down compares the stored
    // value with 1.
    if (body.contains(u"points_enabled"_s))
        stored.insert(u"points_enabled"_s,
                      portalinput::flag(body.value(u"points_enabled"_s), u"Poin loyalitas"_s, false) ? 1 : 0);
    // The ceiling for transaction_digits is loose here; the real range is tested after the merge,
    // so 12 passes this loop and is refused below.
    for (const auto &[key, label, max] :
         {std::tuple{u"point_value_rupiah"_s, u"Nilai 1 poin"_s, maxAmount},
          std::tuple{u"earn_basis_rupiah"_s, u"Belanja setiap"_s, maxAmount},
          std::tuple{u"earn_points"_s, u"Mendapat poin"_s, CashierRules::maxPoints},
          std::tuple{u"transaction_digits"_s, u"Digit nomor urut"_s, qint64(1000)}})
        if (const std::optional<qint64> value = wholeField(key, label, max))
            stored.insert(key, *value);
    if (body.contains(u"transaction_prefix"_s)) {
        // Upper case comes before the pattern, so "trx" is accepted and stored as "TRX". An empty
        // prefix is allowed too and is saved as such, which nextTransactionNo takes as a number
        // without prefix.
        const QString prefix =
            portalinput::text(body.value(u"transaction_prefix"_s), u"Prefix"_s, portalinput::codeLength)
                .trimmed()
                .toUpper();
        static const QRegularExpression allowed(u"^[A-Z0-9/-]{0,20}$"_s);
        if (!allowed.match(prefix).hasMatch())
            refuse(u"invalid_settings"_s,
                   u"Prefix hanya boleh berisi huruf, angka, \"-\" dan \"/\", paling banyak 20 karakter."_s);
        stored.insert(u"transaction_prefix"_s, prefix);
    }

    // From here on the merged settings are tested, not just the fields sent. Switching points on
    // is therefore refused when the stored point value is still 0, even though the request never
    // mentions it. While points are off, both figures may stay 0.
    const qint64 digits = portaljson::integer(stored.value(u"transaction_digits"_s), 4);
    if (digits < 1 || digits > 10)
        refuse(u"invalid_settings"_s, u"Digit nomor urut harus di antara 1 dan 10."_s);
    if (portaljson::integer(stored.value(u"points_enabled"_s)) == 1) {
        if (portaljson::integer(stored.value(u"point_value_rupiah"_s)) <= 0)
            refuse(u"invalid_settings"_s, u"Nilai 1 poin harus lebih dari 0 jika poin loyalitas aktif."_s);
        if (portaljson::integer(stored.value(u"earn_basis_rupiah"_s)) <= 0)
            refuse(u"invalid_settings"_s, u"Belanja setiap harus lebih dari 0 jika poin loyalitas aktif."_s);
    }

    db.setSetting(u"cashier"_s, stored);
    return PortalReply::data(QJsonObject{{u"settings"_s, CashierRules::settings(db)}});
}

// Returns a day from today up to 31 December five years ahead, both included; in 2026 the last one
// is 31/12/2031.
QDate dueDateOf(const QJsonObject &body, const QDate &today)
{
    const QString text = portalinput::text(body.value(u"due_at"_s), u"Tanggal jatuh tempo"_s, 32).trimmed();
    if (text.isEmpty())
        refuse(u"due_date_required"_s,
               u"Pilih tanggal jatuh tempo terlebih dahulu untuk transaksi cicilan."_s);
    // Takes only real days in this one format: 2026-02-30 gives an invalid date and is refused.
    const QDate due = QDate::fromString(text, u"yyyy-MM-dd"_s);
    if (!due.isValid())
        refuse(u"invalid_due_date"_s, u"Tanggal jatuh tempo tidak valid."_s);
    if (due < today)
        refuse(u"invalid_due_date"_s, u"Tanggal jatuh tempo tidak boleh sebelum hari ini."_s);
    const QDate last(today.year() + 5, 12, 31);
    if (due > last)
        refuse(u"invalid_due_date"_s,
               u"Tanggal jatuh tempo paling lambat %1."_s.arg(last.toString(u"dd/MM/yyyy"_s)));
    return due;
}

PortalReply checkout(PortalContext &context, const PortalRequest &request, const QJsonObject &body)
{
    const SignedInEmployee signedIn =
        PortalAuth::requirePermission(context, request, u"transactions"_s, featureLabel);
    PortalDatabase &db = context.db();

    // A resend of a checkout whose answer was lost gets the first answer and records nothing;
    // the same key with another payload is a fault of the client, never a second sale.
    const PortalIdempotency::Claim claim{checkoutScope,
                                         PortalIdempotency::keyOf(request, CashierEndpoint::maxIdempotencyKeyLength),
                                         PortalIdempotency::fingerprintOf(body), signedIn.employee.id};
    // Comes before the shift check on purpose of order: a resend still gets its first answer when
    // the shift has been closed in the meantime.
    if (std::optional<PortalReply> first = PortalIdempotency::replay(
            db, claim,
            u"Idempotency-Key ini sudah dipakai untuk transaksi lain. Muat ulang Kasir / Transaksi lalu "
            "ulangi transaksi."_s))
        return *first;

    const std::optional<QJsonObject> openShift = CashierShiftEndpoint::openShiftOf(db, signedIn.employee.id);
    if (!openShift)
        throw PortalError(409, u"cashier_shift_closed"_s, noShiftReason);
    const QJsonObject &shift = *openShift;
    const qint64 shiftId = idOf(shift);

    // The clock is read once for the whole sale, so that the quote, the invoice, the payment and
    // the answer cannot fall on different days around midnight.
    const QDateTime now = context.now();
    const QDate today = now.date();
    // Computed afresh and not taken from an earlier quote, so a price, voucher or balance that
    // changed since then counts as it is now.
    const Sale sale = prepareSale(db, body, today);
    const CashierRules::Quote &quote = sale.quote;
    const double total = quote.grandTotal;

    QString type = portalinput::text(body.value(u"transaction_type"_s), u"Jenis transaksi"_s, 16).trimmed().toUpper();
    if (type.isEmpty())
        type = u"LUNAS"_s;
    if (type != u"LUNAS"_s && type != u"CICILAN"_s)
        refuse(u"invalid_transaction_type"_s, u"Jenis transaksi harus LUNAS atau CICILAN."_s);
    // A due date sent with a full payment is ignored; the invalid date used instead becomes a null
    // due_at in the answer.
    const QDate due = type == u"CICILAN"_s ? dueDateOf(body, today) : QDate();
    const QString notes = portalinput::text(body.value(u"notes"_s), u"Catatan"_s, portalinput::noteLength).trimmed();
    const CashierRules::PaymentSplit split =
        CashierRules::splitPayments(CashierRules::readPaymentLines(body.value(u"payments"_s)), total);
    // Has to stay above the first insert, since a refusal after it would come when part of the
    // sale is already recorded.
    CashierRules::checkPayments(type, split, total);

    // Everything is checked: from here on the sale is recorded.
    QJsonArray invoiceItems;
    // Quote lines call the count "quantity" while createInvoice reads "qty". Without this copy
    // each line would be billed as a quantity of 1.
    for (const QJsonValue &value : quote.items) {
        QJsonObject item = value.toObject();
        item.insert(u"qty"_s, item.value(u"quantity"_s));
        invoiceItems.append(item);
    }
    // A full payment may fall short by a cent; that cent is rounded off the bill, so the invoice is
    // settled rather than left open for one cent.
    const bool roundsOff = type == u"LUNAS"_s && split.remaining > 0.005;
    // With a total of 100000.01 and 100000 applied, the invoice is made out for 100000 and the
    // 0.01 goes to rounding_amount and is added to discount_amount_total.
    const double invoiceTotal = roundsOff ? split.applied : total;
    // These columns go to createInvoice as extra and replace its own total, outstanding amount and
    // status, which know nothing of the rounding. The three are derived from the same invoiceTotal
    // so that they stay consistent.
    const QVariantMap checkoutColumns{
        {u"total_amount"_s, invoiceTotal},
        {u"outstanding_amount"_s, invoiceTotal},
        {u"status"_s, invoiceTotal > 0.005 ? u"UNPAID"_s : u"PAID"_s},
        {u"discount_amount_total"_s, cents(quote.discountTotal() + (roundsOff ? split.remaining : 0))},
        {u"rounding_amount"_s, roundsOff ? QVariant(split.remaining) : QVariant()},
        {u"sktm_discount_amount"_s, quote.sktmDiscount},
        {u"manual_discount_percent"_s, quote.discountPercent},
        {u"manual_percent_amount"_s, quote.percentAmount},
        {u"manual_discount_amount"_s, quote.manualAmount},
        {u"voucher_code_snapshot"_s,
         quote.voucherCode.isEmpty() ? QVariant() : QVariant(quote.voucherCode)},
        {u"voucher_amount"_s, quote.voucherAmount},
        {u"points_redeemed"_s, quote.pointsUsed},
        {u"points_discount_amount"_s, quote.pointsAmount},
        {u"notes"_s, notes},
        {u"cashier_name"_s, signedIn.employee.fullName},
        {u"cashier_shift_id"_s, shiftId},
        {u"shift_code"_s, shift.value(u"shift_code"_s).toString()},
    };
    // The invoice comes first because postPayment works out the balance from the stored total;
    // with the rounded total in place, a full payment brings it to exactly 0.
    const qint64 invoiceId = BillingRecords::createInvoice(db, sale.patient, invoiceItems, type, now, due,
                                                           quote.discountTotal(), checkoutColumns);

    QJsonObject payment;
    // When nothing is applied, as with a bill of 0, no payment row is written and payment stays
    // empty, which the lines below test for.
    if (split.applied > 0.005)
        payment = BillingRecords::postPayment(db, invoiceId, split.parts, now, signedIn.employee, shiftId);
    // A posted payment has already drawn a transaction number, so a new one is drawn only without
    // a payment; each sale uses up exactly one.
    const QString transactionNo = payment.isEmpty() ? BillingRecords::nextTransactionNo(db, today)
                                                    : portaljson::text(payment.value(u"transaction_no"_s));

    const qint64 earned = CashierRules::pointsEarned(split.applied, sale.settings);
    // Starts from the balance the quote was computed with: 100 points less 30 redeemed plus 5
    // earned leaves 75. The result is kept between 0 and the ceiling for points.
    const qint64 balanceAfter =
        std::clamp<qint64>(quote.pointsBalance - quote.pointsUsed + earned, 0, CashierRules::maxPoints);
    db.exec(u"UPDATE patients SET points_balance = ? WHERE id = ?"_s, {balanceAfter, idOf(sale.patient)});
    // These columns wait for a second update because the transaction number and the payment id
    // exist only once the payment has been posted.
    db.update(u"invoices"_s, invoiceId,
              {{u"transaction_no"_s, transactionNo},
               {u"checkout_payment_id"_s,
                payment.isEmpty() ? QVariant() : QVariant(idOf(payment))},
               {u"points_earned"_s, earned}});
    // Read again because postPayment has changed status and outstanding amount since the insert.
    // The row was created above in this same call, hence the dereference without a test.
    const QJsonObject invoice = *BillingRecords::invoice(db, invoiceId);

    QJsonArray payments;
    for (const PaymentPart &part : split.parts)
        payments.append(QJsonObject{{u"method"_s, part.method},
                                    {u"amount"_s, part.amount},
                                    {u"amount_received"_s, part.amountReceived},
                                    {u"change_amount"_s, part.changeAmount}});
    const QJsonObject data{
        {u"transaction_no"_s, transactionNo},
        {u"invoice_id"_s, invoiceId},
        {u"invoice_no"_s, invoice.value(u"invoice_no"_s)},
        {u"invoice_status"_s, invoice.value(u"status"_s)},
        {u"transaction_type"_s, type},
        {u"patient_name"_s, sale.patient.value(u"nama_pasien"_s)},
        {u"no_rm"_s, sale.patient.value(u"no_rm"_s)},
        {u"patient_address"_s, sale.patient.value(u"alamat"_s)},
        {u"patient_phone"_s, sale.patient.value(u"no_telp"_s)},
        {u"amount_paid"_s, split.applied},
        {u"amount_received"_s, split.received},
        {u"change_amount"_s, split.change},
        {u"outstanding_amount"_s, invoice.value(u"outstanding_amount"_s)},
        {u"due_at"_s, due.isValid() ? QJsonValue(portaljson::dateText(due)) : QJsonValue()},
        {u"paid_at"_s, portaljson::dateTimeText(now)},
        {u"cashier_name"_s, signedIn.employee.fullName},
        {u"shift_code"_s, shift.value(u"shift_code"_s)},
        {u"session_code"_s, shift.value(u"session_code"_s)},
        {u"cashier_shift_id"_s, shiftId},
        {u"service_name_snapshot"_s, invoice.value(u"service_name_snapshot"_s)},
        {u"points_earned"_s, earned},
        {u"points_redeemed"_s, quote.pointsUsed},
        {u"points_balance_after"_s, balanceAfter},
        {u"payment_id"_s, payment.isEmpty() ? QJsonValue() : payment.value(u"id"_s)},
        {u"payments"_s, payments},
        {u"quote"_s, quote.toJson()},
    };
    const PortalReply reply = PortalReply::data(data);
    // Comes last, when the sale is complete. A checkout that was refused never gets here, so its
    // key is not tied to a failed answer by this call.
    PortalIdempotency::remember(db, claim, reply, now);
    return reply;
}

// Both the page's permission and the one asked for in saveSettings are needed to change settings,
// since this check runs for each action.
PortalReply cashierPost(PortalContext &context, const PortalRequest &request)
{
    // The permission of the page first, so that a stranger learns nothing about the payload.
    PortalAuth::requirePermission(context, request, u"transactions"_s, featureLabel);
    const QJsonObject body = request.jsonBody();
    const QString action =
        portalinput::text(body.value(u"action"_s), u"Aksi"_s, portalinput::codeLength).trimmed().toLower();
    if (action == u"quote"_s)
        return quoteAnswer(context, body);
    if (action == u"checkout"_s)
        return checkout(context, request, body);
    if (action == u"settings"_s)
        return saveSettings(context, request, body);
    // A body without an action ends here as well, with an empty name in the message.
    throw PortalError(422, u"unknown_action"_s, u"Aksi kasir tidak dikenal: %1."_s.arg(action));
}

} // namespace

namespace CashierEndpoint {

// GET and POST share one path, so a new POST action is added in cashierPost and needs no route of
// its own.
void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, cashierPath, context, cashierContext);
    router.add(u"POST"_s, cashierPath, context, cashierPost);
}

} // namespace CashierEndpoint
