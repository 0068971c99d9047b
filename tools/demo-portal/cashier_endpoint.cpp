#include "cashier_endpoint.h"

#include "billing_records.h"
#include "cashier_rules.h"
#include "cashier_shift_endpoint.h"
#include "portal_auth.h"
#include "portal_context.h"
#include "portal_json.h"
#include "portal_router.h"
#include "portal_state.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString cashierPath = u"/api/v1/ms/cashier"_s;
const QString featureLabel = u"Kasir / Transaksi"_s;
const QString noShiftReason =
    u"Shift Kasir belum dibuka. Buka menu Shift Kasir untuk membuka shift sebelum bertransaksi."_s;

using CashierRules::cents;

[[noreturn]] void refuse(const QString &code, const QString &message)
{
    throw PortalError(422, code, message);
}

qint64 idOf(const QJsonObject &record, const QString &key = u"id"_s)
{
    return portaljson::integer(record.value(key));
}

const QJsonObject *patientByNoRm(const PortalState &state, const QString &noRm)
{
    if (noRm.isEmpty())
        return nullptr;
    for (const QJsonObject &patient : state.records(PortalTable::patients))
        if (portaljson::text(patient.value(u"no_rm"_s)).trimmed() == noRm)
            return &patient;
    return nullptr;
}

QList<QJsonObject> certificatesOf(const PortalState &state, const QJsonObject &patient)
{
    QList<QJsonObject> certificates;
    const QString noRm = portaljson::text(patient.value(u"no_rm"_s));
    for (const QJsonObject &certificate : state.records(PortalTable::sktm))
        if (idOf(certificate, u"patient_id"_s) == idOf(patient) ||
            (!noRm.isEmpty() && portaljson::text(certificate.value(u"no_rm"_s)) == noRm))
            certificates.append(certificate);
    return certificates;
}

// The catalogue record an item names: by "service_catalog_id" first, else by "service_code".
QJsonObject serviceOf(const PortalState &state, const QJsonObject &item)
{
    const QString id = portaljson::text(item.value(u"service_catalog_id"_s)).trimmed();
    const QString code = portaljson::text(item.value(u"service_code"_s)).trimmed();
    for (const QJsonObject &service : state.records(PortalTable::services)) {
        if (!portaljson::boolean(service.value(u"active"_s), true))
            continue;
        if (!id.isEmpty()
                ? portaljson::text(service.value(u"id"_s)) == id
                : portaljson::text(service.value(u"service_code"_s)).compare(code, Qt::CaseInsensitive) == 0)
            return service;
    }
    refuse(u"service_not_found"_s,
           u"Layanan %1 tidak ditemukan di katalog."_s.arg(id.isEmpty() ? code : u"#"_s + id));
}

// A sale as the quote and the checkout see it: the patient and the quote recomputed from the
// payload.
struct Sale
{
    QJsonObject patient;
    CashierRules::Quote quote;
    QJsonObject settings;
};

Sale prepareSale(const PortalState &state, const QJsonObject &body, const QDate &today)
{
    const QString noRm = portaljson::text(body.value(u"no_rm"_s)).trimmed();
    if (noRm.isEmpty())
        refuse(u"patient_required"_s, u"Pilih pasien terlebih dahulu."_s);
    const QJsonObject *patient = patientByNoRm(state, noRm);
    // 422 rather than 404: the cashier tries the next path form on 404.
    if (!patient)
        refuse(u"patient_not_found"_s, u"Pasien dengan No. RM %1 tidak ditemukan."_s.arg(noRm));

    CashierRules::QuoteRequest request;
    const QJsonArray items = body.value(u"items"_s).toArray();
    if (items.isEmpty())
        refuse(u"items_required"_s, u"Tambahkan minimal satu layanan ke transaksi."_s);
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const qint64 quantity = portaljson::integer(item.value(u"quantity"_s), 1);
        if (quantity < 1)
            refuse(u"invalid_quantity"_s, u"Jumlah layanan minimal 1."_s);
        request.items.append({serviceOf(state, item), quantity});
    }
    request.useSktm = portaljson::boolean(body.value(u"use_sktm"_s), true);
    request.discountPercent = portaljson::number(body.value(u"manual_discount_percent"_s));
    request.discountAmount = portaljson::number(body.value(u"manual_discount_amount"_s));
    request.voucherCode = portaljson::text(body.value(u"voucher_code"_s));
    request.pointsRequested = portaljson::integer(body.value(u"points_redeem"_s));

    Sale sale;
    sale.patient = *patient;
    sale.settings = CashierRules::settings(state);
    CashierRules::QuoteFacts facts;
    facts.sktm = certificatesOf(state, *patient);
    facts.vouchers = state.records(PortalTable::vouchers);
    facts.pointsBalance = portaljson::integer(patient->value(u"points_balance"_s));
    facts.settings = sale.settings;
    facts.today = today;
    sale.quote = CashierRules::computeQuote(request, facts);
    return sale;
}

PortalReply cashierContext(PortalContext &context, const PortalRequest &request)
{
    const SignedInEmployee signedIn =
        PortalAuth::requirePermission(context, request, u"transactions"_s, featureLabel);
    PortalState &state = context.state();
    const QJsonObject *shift = CashierShiftEndpoint::openShiftOf(state, signedIn.employee.id);
    const QJsonObject *patient = patientByNoRm(state, request.queryValue(u"no_rm"_s).trimmed());

    QJsonArray sktm;
    if (patient)
        for (const QJsonObject &certificate : certificatesOf(state, *patient))
            if (CashierRules::isActiveSktm(certificate, context.today()))
                sktm.append(certificate);
    QJsonArray methods;
    for (const QString &method : CashierRules::paymentMethods())
        methods.append(method);

    return PortalReply::data(QJsonObject{
        {u"cashier_can_transact"_s, shift != nullptr},
        {u"cashier_block_reason"_s, shift ? QString() : noShiftReason},
        {u"cashier_shift"_s,
         shift ? QJsonValue(CashierShiftEndpoint::shiftJson(state, *shift)) : QJsonValue()},
        {u"attendance"_s, CashierShiftEndpoint::attendanceJson(state, signedIn.employee, context.now())},
        {u"settings"_s, CashierRules::settings(state)},
        {u"patient"_s, patient ? QJsonValue(*patient) : QJsonValue()},
        {u"points_balance"_s, patient ? portaljson::integer(patient->value(u"points_balance"_s)) : 0},
        {u"sktm"_s, sktm},
        {u"payment_methods"_s, methods},
    });
}

PortalReply quoteAnswer(PortalContext &context, const QJsonObject &body)
{
    const Sale sale = prepareSale(context.state(), body, context.today());
    QJsonObject data = sale.quote.toJson();
    data.insert(u"no_rm"_s, sale.patient.value(u"no_rm"_s));
    data.insert(u"patient_name"_s, sale.patient.value(u"nama_pasien"_s));
    data.insert(u"points_earned_estimate"_s,
                CashierRules::pointsEarned(sale.quote.grandTotal, sale.settings));
    return PortalReply::data(data);
}

PortalReply saveSettings(PortalContext &context, const PortalRequest &request, const QJsonObject &body)
{
    PortalAuth::requirePermission(context, request, u"settings"_s, u"Pengaturan Kasir"_s);
    PortalState &state = context.state();
    QJsonObject stored = state.settings().value(u"cashier"_s).toObject();

    auto wholeField = [&body](const QString &key, const QString &label) -> std::optional<qint64> {
        if (!body.contains(key))
            return std::nullopt;
        const double value = portaljson::number(body.value(key), std::nan(""));
        if (!std::isfinite(value) || value < 0 || value != std::trunc(value) || value > 1e12)
            refuse(u"invalid_settings"_s, u"%1 harus berupa bilangan bulat 0 atau lebih."_s.arg(label));
        return static_cast<qint64>(value);
    };
    if (body.contains(u"points_enabled"_s))
        stored.insert(u"points_enabled"_s, portaljson::boolean(body.value(u"points_enabled"_s)) ? 1 : 0);
    for (const auto &[key, label] : {std::pair{u"point_value_rupiah"_s, u"Nilai 1 poin"_s},
                                     std::pair{u"earn_basis_rupiah"_s, u"Belanja setiap"_s},
                                     std::pair{u"earn_points"_s, u"Mendapat poin"_s},
                                     std::pair{u"transaction_digits"_s, u"Digit nomor urut"_s}})
        if (const std::optional<qint64> value = wholeField(key, label))
            stored.insert(key, *value);
    if (body.contains(u"transaction_prefix"_s)) {
        const QString prefix = portaljson::text(body.value(u"transaction_prefix"_s)).trimmed().toUpper();
        static const QRegularExpression allowed(u"^[A-Z0-9/-]{0,20}$"_s);
        if (!allowed.match(prefix).hasMatch())
            refuse(u"invalid_settings"_s,
                   u"Prefix hanya boleh berisi huruf, angka, \"-\" dan \"/\", paling banyak 20 karakter."_s);
        stored.insert(u"transaction_prefix"_s, prefix);
    }

    const qint64 digits = portaljson::integer(stored.value(u"transaction_digits"_s), 4);
    if (digits < 1 || digits > 10)
        refuse(u"invalid_settings"_s, u"Digit nomor urut harus di antara 1 dan 10."_s);
    if (portaljson::integer(stored.value(u"points_enabled"_s)) == 1) {
        if (portaljson::integer(stored.value(u"point_value_rupiah"_s)) <= 0)
            refuse(u"invalid_settings"_s, u"Nilai 1 poin harus lebih dari 0 jika poin loyalitas aktif."_s);
        if (portaljson::integer(stored.value(u"earn_basis_rupiah"_s)) <= 0)
            refuse(u"invalid_settings"_s, u"Belanja setiap harus lebih dari 0 jika poin loyalitas aktif."_s);
    }

    state.settings().insert(u"cashier"_s, stored);
    context.commit();
    return PortalReply::data(QJsonObject{{u"settings"_s, CashierRules::settings(state)}});
}

QDate dueDateOf(const QJsonObject &body, const QDate &today)
{
    const QString text = portaljson::text(body.value(u"due_at"_s)).trimmed();
    if (text.isEmpty())
        refuse(u"due_date_required"_s,
               u"Pilih tanggal jatuh tempo terlebih dahulu untuk transaksi cicilan."_s);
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

QString fingerprintOf(const QJsonObject &body)
{
    // QJsonObject keeps its keys sorted, so the same payload always gives the same bytes.
    return QString::fromLatin1(QCryptographicHash::hash(QJsonDocument(body).toJson(QJsonDocument::Compact),
                                                        QCryptographicHash::Sha256)
                                   .toHex());
}

PortalReply checkout(PortalContext &context, const PortalRequest &request, const QJsonObject &body)
{
    const SignedInEmployee signedIn =
        PortalAuth::requirePermission(context, request, u"transactions"_s, featureLabel);
    PortalState &state = context.state();

    // A resend of a checkout whose answer was lost gets the first answer and records nothing; the
    // same key with another payload is a fault of the client, never a second sale.
    const QString key = QString::fromUtf8(request.header("idempotency-key")).trimmed();
    const QString fingerprint = fingerprintOf(body);
    if (key.size() > CashierEndpoint::maxIdempotencyKeyLength)
        throw PortalError(400, u"invalid_idempotency_key"_s, u"Idempotency-Key terlalu panjang."_s);
    if (!key.isEmpty()) {
        for (const QJsonObject &earlier : state.records(PortalTable::checkoutRequests)) {
            if (portaljson::text(earlier.value(u"key"_s)) != key)
                continue;
            if (idOf(earlier, u"employee_id"_s) == signedIn.employee.id &&
                portaljson::text(earlier.value(u"fingerprint"_s)) == fingerprint)
                return {200, earlier.value(u"answer"_s).toObject()};
            refuse(
                u"idempotency_key_reused"_s,
                u"Idempotency-Key ini sudah dipakai untuk transaksi lain. Muat ulang Kasir / Transaksi lalu "
                "ulangi transaksi."_s);
        }
    }

    QJsonObject *openShift = CashierShiftEndpoint::openShiftOf(state, signedIn.employee.id);
    if (!openShift)
        throw PortalError(409, u"cashier_shift_closed"_s, noShiftReason);
    const QJsonObject shift = *openShift;
    const qint64 shiftId = idOf(shift);

    const QDateTime now = context.now();
    const QDate today = now.date();
    const Sale sale = prepareSale(state, body, today);
    const CashierRules::Quote &quote = sale.quote;
    const double total = quote.grandTotal;

    QString type = portaljson::text(body.value(u"transaction_type"_s)).trimmed().toUpper();
    if (type.isEmpty())
        type = u"LUNAS"_s;
    if (type != u"LUNAS"_s && type != u"CICILAN"_s)
        refuse(u"invalid_transaction_type"_s, u"Jenis transaksi harus LUNAS atau CICILAN."_s);
    const QDate due = type == u"CICILAN"_s ? dueDateOf(body, today) : QDate();
    const CashierRules::PaymentSplit split =
        CashierRules::splitPayments(CashierRules::readPaymentLines(body.value(u"payments"_s)), total);
    CashierRules::checkPayments(type, split, total);

    // Everything is checked: from here on the sale is recorded.
    QJsonArray invoiceItems;
    for (const QJsonValue &value : quote.items) {
        QJsonObject item = value.toObject();
        item.insert(u"qty"_s, item.value(u"quantity"_s));
        invoiceItems.append(item);
    }
    const qint64 invoiceId = BillingRecords::createInvoice(state, sale.patient, invoiceItems, type, now, due,
                                                           quote.discountTotal());
    {
        QJsonObject &invoice = *state.record(PortalTable::invoices, invoiceId);
        invoice.insert(u"total_amount"_s, total);
        invoice.insert(u"outstanding_amount"_s, total);
        invoice.insert(u"status"_s, total > 0.005 ? u"UNPAID"_s : u"PAID"_s);
        invoice.insert(u"discount_amount_total"_s, quote.discountTotal());
        invoice.insert(u"sktm_discount_amount"_s, quote.sktmDiscount);
        invoice.insert(u"manual_discount_percent"_s, quote.discountPercent);
        invoice.insert(u"manual_percent_amount"_s, quote.percentAmount);
        invoice.insert(u"manual_discount_amount"_s, quote.manualAmount);
        invoice.insert(u"voucher_code_snapshot"_s,
                       quote.voucherCode.isEmpty() ? QJsonValue() : QJsonValue(quote.voucherCode));
        invoice.insert(u"voucher_amount"_s, quote.voucherAmount);
        invoice.insert(u"points_redeemed"_s, quote.pointsUsed);
        invoice.insert(u"points_discount_amount"_s, quote.pointsAmount);
        invoice.insert(u"notes"_s, portaljson::text(body.value(u"notes"_s)).trimmed());
        invoice.insert(u"cashier_name"_s, signedIn.employee.fullName);
        invoice.insert(u"cashier_shift_id"_s, shiftId);
        invoice.insert(u"shift_code"_s, shift.value(u"shift_code"_s));
    }

    // A full payment may fall short by a cent; that cent is rounded off the bill, so the invoice is
    // settled rather than left open for one cent.
    if (type == u"LUNAS"_s && split.remaining > 0.005) {
        QJsonObject &invoice = *state.record(PortalTable::invoices, invoiceId);
        invoice.insert(u"rounding_amount"_s, split.remaining);
        invoice.insert(u"discount_amount_total"_s, cents(quote.discountTotal() + split.remaining));
        invoice.insert(u"total_amount"_s, split.applied);
        invoice.insert(u"outstanding_amount"_s, split.applied);
    }

    QJsonObject payment;
    if (split.applied > 0.005)
        payment = BillingRecords::postPayment(state, invoiceId, split.parts, now, signedIn.employee, shiftId);
    const QString transactionNo = payment.isEmpty() ? BillingRecords::nextTransactionNo(state, today)
                                                    : portaljson::text(payment.value(u"transaction_no"_s));

    const qint64 earned = CashierRules::pointsEarned(split.applied, sale.settings);
    const qint64 balanceAfter = std::max<qint64>(0, quote.pointsBalance - quote.pointsUsed + earned);
    state.record(PortalTable::patients, idOf(sale.patient))->insert(u"points_balance"_s, balanceAfter);

    QJsonObject &invoice = *state.record(PortalTable::invoices, invoiceId);
    invoice.insert(u"transaction_no"_s, transactionNo);
    invoice.insert(u"checkout_payment_id"_s, payment.isEmpty() ? QJsonValue() : payment.value(u"id"_s));
    invoice.insert(u"points_earned"_s, earned);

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
    if (!key.isEmpty())
        state.records(PortalTable::checkoutRequests)
            .append(QJsonObject{
                {u"id"_s, state.nextId(PortalTable::checkoutRequests)},
                {u"key"_s, key},
                {u"employee_id"_s, signedIn.employee.id},
                {u"fingerprint"_s, fingerprint},
                {u"created_at"_s, portaljson::dateTimeText(now)},
                {u"answer"_s, reply.body},
            });
    context.commit();
    return reply;
}

PortalReply cashierPost(PortalContext &context, const PortalRequest &request)
{
    // The permission of the page first, so that a stranger learns nothing about the payload.
    PortalAuth::requirePermission(context, request, u"transactions"_s, featureLabel);
    const QJsonObject body = request.jsonBody();
    const QString action = portaljson::text(body.value(u"action"_s)).trimmed().toLower();
    if (action == u"quote"_s)
        return quoteAnswer(context, body);
    if (action == u"checkout"_s)
        return checkout(context, request, body);
    if (action == u"settings"_s)
        return saveSettings(context, request, body);
    throw PortalError(400, u"unknown_action"_s, u"Aksi kasir tidak dikenal: %1."_s.arg(action));
}

} // namespace

namespace CashierEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"GET"_s, cashierPath, context, cashierContext);
    router.add(u"POST"_s, cashierPath, context, cashierPost);
}

} // namespace CashierEndpoint
