/*
 * Computes what a customer owes and how the money received settles it. computeQuote takes the
 * request and the facts as plain values and carries the amount still owed through the discounts to
 * the grand total. For a payment, readPaymentLines validates the JSON, splitPayments divides the
 * lines into applied money and change, and checkPayments decides whether the result fits the
 * transaction type. Refusals leave as PortalError 422, except that splitPayments only records its
 * error for checkPayments to raise. Apart from settings, which reads the database, the functions
 * work on their arguments alone.
 */
#include "cashier_rules.h"

#include "portal_http.h"
#include "portal_input.h"
#include "portal_json.h"
#include "portal_database.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Tolerances of the counter: a line may pass what is owed by half a cent, a full payment may
// fall short by one cent.
constexpr double coveredTolerance = 0.005;
// Shared by both type checks: a bill short by one cent counts as paid in full, so it passes as
// LUNAS, while a shortfall of two cents does not.
constexpr double shortTolerance = 0.01;

// Callers rely on this not returning: computeQuote dereferences the voucher right after refusing a
// null one.
[[noreturn]] void refuse(const QString &code, const QString &message)
{
    throw PortalError(422, code, message);
}

// A certificate without a services list covers nothing, because a missing value reads as an empty
// array.
bool covers(const QJsonObject &certificate, const QString &serviceCode)
{
    const QJsonArray services = certificate.value(u"services"_s).toArray();
    for (const QJsonValue &service : services)
        if (portaljson::text(service.toObject().value(u"service_code"_s))
                .compare(serviceCode, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The reduction one certificate gives a line.
double sktmReduction(const QJsonObject &certificate, double lineGross, qint64 quantity)
{
    // AMOUNT is granted per unit; any other type is read as a percent of the line. For three units
    // at 50,000, an amount of 15,000 gives 45,000 and 20 percent gives 30,000.
    const bool amount =
        portaljson::text(certificate.value(u"discount_type"_s)).compare(u"AMOUNT"_s, Qt::CaseInsensitive) ==
        0;
    const double reduction =
        amount ? portaljson::number(certificate.value(u"discount_amount"_s)) * static_cast<double>(quantity)
               : lineGross * portaljson::number(certificate.value(u"therapy_discount_percent"_s)) / 100.0;
    // The clamp keeps a certificate worth more than the line from making the line negative, and
    // turns a negative reduction into none.
    return std::clamp(CashierRules::cents(reduction), 0.0, lineGross);
}

// Returns a pointer into the caller's list, so it is valid only while that list lives unchanged.
// The stored code is trimmed here, the code looked for is not: computeQuote trims it first. The
// first match wins.
const QJsonObject *findVoucher(const QList<QJsonObject> &vouchers, const QString &code)
{
    for (const QJsonObject &voucher : vouchers)
        if (portaljson::text(voucher.value(u"code"_s)).trimmed().compare(code, Qt::CaseInsensitive) == 0)
            return &voucher;
    return nullptr;
}

// Takes two amounts because they serve different rules: gross decides the minimum purchase, left
// is the base of a percent and the ceiling of the result. It must not be negative, since
// std::clamp needs its lower bound to be no higher than its upper one.
double voucherReduction(const QJsonObject &voucher, const QString &code, double gross, double left,
                        const QDate &today)
{
    const QDate from = portaljson::dayOf(voucher.value(u"valid_from"_s));
    const QDate until = portaljson::dayOf(voucher.value(u"valid_until"_s));
    // Both ends are inclusive, so a voucher still works on its valid_until day. A missing active
    // flag counts as active, and a date that is not valid leaves that end open.
    if (!portaljson::boolean(voucher.value(u"active"_s), true) || (until.isValid() && until < today))
        refuse(u"voucher_not_valid"_s, u"Voucher %1 sudah tidak berlaku."_s.arg(code));
    if (from.isValid() && from > today)
        refuse(u"voucher_not_valid"_s,
               u"Voucher %1 baru berlaku mulai %2."_s.arg(code, from.toString(u"dd/MM/yyyy"_s)));
    const double minimum = portaljson::number(voucher.value(u"min_purchase"_s));
    if (gross + coveredTolerance < minimum)
        refuse(u"voucher_minimum_not_met"_s, u"Voucher %1 hanya berlaku untuk transaksi minimal %2."_s.arg(
                                                 code, CashierRules::rupiah(minimum)));
    const double value = portaljson::number(voucher.value(u"value"_s));
    double reduction = value;
    if (portaljson::text(voucher.value(u"discount_type"_s)).compare(u"PERCENT"_s, Qt::CaseInsensitive) == 0) {
        reduction = left * value / 100.0;
        const double cap = portaljson::number(voucher.value(u"max_discount"_s));
        // A cap of zero means unlimited. With 1,500,000 left, 10 percent is 150,000, which a cap
        // of 100,000 cuts to 100,000.
        if (cap > 0)
            reduction = std::min(reduction, cap);
    }
    // A voucher of 50,000 with 30,000 left is worth 30,000; the rest is lost rather than paid out.
    return std::clamp(CashierRules::cents(reduction), 0.0, left);
}

} // namespace

namespace CashierRules {

// The list also decides what readPaymentLines accepts, so a code added here is taken at checkout
// at once. As it is not CASH, splitPayments would give no change for it. The static is built on
// first use and the reference stays valid until the program ends.
const QStringList &paymentMethods()
{
    static const QStringList methods = {u"CASH"_s,  u"QRIS"_s,   u"TRANSFER"_s,
                                        u"DEBIT"_s, u"CREDIT"_s, u"OTHER"_s};
    return methods;
}

// Rounds halves away from zero. Applied after each money step, it stops binary fractions from
// piling up: 0.1 + 0.2 comes out as 0.3 again instead of slightly above it.
double cents(double amount)
{
    return std::round(amount * 100.0) / 100.0;
}

QString rupiah(double amount)
{
    // NaN and infinity are shown as "Rp 0". An amount such as -0.4 rounds to negative zero, which
    // also has to print without a minus sign.
    double rounded = std::isfinite(amount) ? std::round(amount) : 0.0;
    if (rounded == 0.0)
        rounded = 0.0;
    // Printed as a decimal text rather than through a 64-bit integer, so that no amount overflows.
    QString digits = QString::number(std::fabs(rounded), 'f', 0);
    // Works from the right so that positions still to come do not shift: 1500000 becomes 1500.000
    // and then 1.500.000. Stopping at zero keeps 150000 from getting a leading dot.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u'.');
    return (rounded < 0 ? u"-Rp "_s : u"Rp "_s) + digits;
}

// Normalises points_enabled to 1 or 0, the form that computeQuote and pointsEarned test for.
// Prefixes are looked up with contains, so a prefix deliberately stored as empty stays empty and
// only a missing one gets its default.
QJsonObject settings(PortalDatabase &db)
{
    const QJsonObject stored = db.setting(u"cashier"_s).toObject();
    auto whole = [&stored](const QString &key, qint64 fallback) {
        return portaljson::integer(stored.value(key), fallback);
    };
    return {
        {u"points_enabled"_s, portaljson::boolean(stored.value(u"points_enabled"_s)) ? 1 : 0},
        {u"point_value_rupiah"_s, whole(u"point_value_rupiah"_s, 0)},
        {u"earn_basis_rupiah"_s, whole(u"earn_basis_rupiah"_s, 0)},
        {u"earn_points"_s, whole(u"earn_points"_s, 0)},
        {u"transaction_prefix"_s, stored.contains(u"transaction_prefix"_s)
                                      ? portaljson::text(stored.value(u"transaction_prefix"_s))
                                      : u"TRX"_s},
        {u"transaction_digits"_s, whole(u"transaction_digits"_s, 4)},
        {u"invoice_prefix"_s, stored.contains(u"invoice_prefix"_s)
                                  ? portaljson::text(stored.value(u"invoice_prefix"_s))
                                  : u"INV"_s},
    };
}

// Both days count as covered: a certificate issued today and ending today is active today. A date
// that is not valid sets no limit on its side.
bool isActiveSktm(const QJsonObject &certificate, const QDate &day)
{
    if (portaljson::text(certificate.value(u"status"_s)).compare(u"active"_s, Qt::CaseInsensitive) != 0)
        return false;
    const QDate issued = portaljson::dayOf(certificate.value(u"issued_date"_s));
    const QDate until = portaljson::dayOf(certificate.value(u"valid_until"_s));
    return (!issued.isValid() || issued <= day) && (!until.isValid() || day <= until);
}

// Since computeQuote caps each reduction at what was left, the gross less this sum equals the
// grand total.
double Quote::discountTotal() const
{
    return cents(sktmDiscount + percentAmount + manualAmount + voucherAmount + pointsAmount);
}

// Without a voucher the key is still present, with null as its value. The manual percent appears
// twice, as the rate entered and as the money it took off.
QJsonObject Quote::toJson() const
{
    return {
        {u"items"_s, items},
        {u"gross_amount"_s, grossAmount},
        {u"sktm_discount_amount"_s, sktmDiscount},
        {u"sktm_applied"_s, QJsonArray::fromStringList(sktmCodes)},
        {u"manual_discount_percent"_s, discountPercent},
        {u"manual_percent_amount"_s, percentAmount},
        {u"manual_discount_amount"_s, manualAmount},
        {u"voucher"_s,
         voucherCode.isEmpty()
             ? QJsonValue()
             : QJsonObject{{u"code"_s, voucherCode}, {u"name"_s, voucherName}, {u"amount"_s, voucherAmount}}},
        {u"points_requested"_s, pointsRequested},
        {u"points_used"_s, pointsUsed},
        {u"point_value_rupiah"_s, pointValue},
        {u"points_discount_amount"_s, pointsAmount},
        {u"points_balance"_s, pointsBalance},
        {u"discount_amount_total"_s, discountTotal()},
        {u"grand_total"_s, grandTotal},
    };
}

// The variable left holds the amount still owed between steps. Example: 500,000 gross less 100,000
// SKTM leaves 400,000; 10 percent takes 40,000 and a manual 10,000 leaves 350,000; a voucher of
// 50,000 leaves 300,000; 500 points worth 100 each bring the total to 250,000. Changing the order
// changes the result, as the percents apply to left.
Quote computeQuote(const QuoteRequest &request, const QuoteFacts &facts)
{
    // isfinite is needed on its own because NaN compares false with both limits and would slip
    // through the range test.
    if (!std::isfinite(request.discountPercent) || request.discountPercent < 0 ||
        request.discountPercent > 100)
        refuse(u"invalid_discount"_s, u"Potongan persen harus di antara 0 dan 100."_s);
    if (!std::isfinite(request.discountAmount) || request.discountAmount < 0)
        refuse(u"invalid_discount"_s, u"Potongan nominal tidak boleh negatif."_s);

    // Filtered once before the loop; with useSktm off the list stays empty and no line gets a
    // reduction.
    QList<QJsonObject> certificates;
    if (request.useSktm)
        for (const QJsonObject &certificate : facts.sktm)
            if (isActiveSktm(certificate, facts.today))
                certificates.append(certificate);

    Quote quote;
    // 1 and 2: gross and SKTM, line by line.
    for (const QuoteItem &item : request.items) {
        const QJsonObject &service = item.service;
        const QString code = portaljson::text(service.value(u"service_code"_s));
        const double price = portaljson::number(service.value(u"base_price"_s));
        const double lineGross = cents(price * static_cast<double>(item.quantity));
        double reduction = 0;
        QString certificateCode;
        for (const QJsonObject &certificate : certificates) {
            if (!covers(certificate, code))
                continue;
            const double candidate = sktmReduction(certificate, lineGross, item.quantity);
            // Keeps the best certificate instead of adding them up: candidates of 20,000 and
            // 30,000 give 30,000. The comparison is strict, so on a tie the earlier certificate
            // stays, and one that reduces nothing is not named.
            if (candidate > reduction) {
                reduction = candidate;
                certificateCode = portaljson::text(certificate.value(u"sktm_code"_s));
            }
        }
        // A certificate may win on several lines but is listed once.
        if (!certificateCode.isEmpty() && !quote.sktmCodes.contains(certificateCode))
            quote.sktmCodes.append(certificateCode);
        quote.grossAmount += lineGross;
        quote.sktmDiscount += reduction;
        const QString name = portaljson::text(service.value(u"service_name"_s));
        quote.items.append(QJsonObject{
            {u"service_catalog_id"_s, service.value(u"id"_s)},
            {u"service_code"_s, code},
            {u"service_name"_s, name},
            {u"description"_s, name},
            {u"quantity"_s, item.quantity},
            {u"unit_price"_s, price},
            {u"subtotal"_s, lineGross},
            {u"sktm_discount_amount"_s, reduction},
            {u"sktm_code"_s, certificateCode.isEmpty() ? QJsonValue() : QJsonValue(certificateCode)},
            {u"net_amount"_s, cents(lineGross - reduction)},
        });
    }
    quote.grossAmount = cents(quote.grossAmount);
    quote.sktmDiscount = cents(quote.sktmDiscount);
    double left = std::max(0.0, cents(quote.grossAmount - quote.sktmDiscount));

    // 3 and 4: the manual discounts.
    quote.discountPercent = request.discountPercent;
    quote.percentAmount = std::min(left, cents(left * request.discountPercent / 100.0));
    left = cents(left - quote.percentAmount);
    quote.manualAmount = std::min(left, cents(request.discountAmount));
    left = cents(left - quote.manualAmount);

    // 5: the voucher.
    const QString voucherCode = request.voucherCode.trimmed().toUpper();
    // A blank code means that no voucher was asked for, which is not an error; an unknown one is.
    if (!voucherCode.isEmpty()) {
        const QJsonObject *voucher = findVoucher(facts.vouchers, voucherCode);
        if (!voucher)
            refuse(u"voucher_not_found"_s,
                   u"Kode voucher %1 tidak ditemukan. Periksa kembali kode voucher."_s.arg(voucherCode));
        quote.voucherCode = voucherCode;
        quote.voucherName = portaljson::text(voucher->value(u"name"_s));
        quote.voucherAmount = voucherReduction(*voucher, voucherCode, quote.grossAmount, left, facts.today);
        left = cents(left - quote.voucherAmount);
    }

    // 6: points.
    quote.pointsBalance = std::max<qint64>(0, facts.pointsBalance);
    quote.pointsRequested = std::max<qint64>(0, request.pointsRequested);
    const bool pointsOn = portaljson::integer(facts.settings.value(u"points_enabled"_s)) == 1;
    quote.pointValue = std::max(0.0, portaljson::number(facts.settings.value(u"point_value_rupiah"_s)));
    // The test above zero also guards the division below. When points are off, pointsUsed stays 0
    // while the request and the balance are still reported.
    if (pointsOn && quote.pointValue > 0) {
        // Bounded in floating point first: a tiny point value and a large bill would otherwise
        // give a count beyond any integer.
        const double affordable =
            std::min(std::floor((left + coveredTolerance) / quote.pointValue), static_cast<double>(maxPoints));
        // The smallest of three limits. With 25,050 left, a value of 100, 500 points requested and
        // a balance of 300, 250 points are affordable and used. The tolerance in the division
        // matters for fractions: 0.3 / 0.1 falls just under 3 in binary and would lose a point.
        quote.pointsUsed = std::min({quote.pointsRequested, quote.pointsBalance, static_cast<qint64>(affordable)});
        // The tolerance can admit a point worth slightly more than what is left, so the money is
        // capped again.
        quote.pointsAmount = std::min(left, cents(static_cast<double>(quote.pointsUsed) * quote.pointValue));
        left = cents(left - quote.pointsAmount);
    }

    quote.grandTotal = std::max(0.0, left);
    return quote;
}

// Missing or null payments give an empty list rather than a refusal; whether paying nothing is
// acceptable is left to checkPayments. Repeated methods are kept as separate lines in the given
// order, on which splitPayments depends.
QList<PaymentLine> readPaymentLines(const QJsonValue &payments)
{
    if (payments.isUndefined() || payments.isNull())
        return {};
    if (!payments.isArray())
        refuse(u"payment_invalid"_s, u"Data pembayaran harus berupa daftar metode pembayaran."_s);
    const QJsonArray array = payments.toArray();
    if (array.size() > maxPaymentLines)
        refuse(u"payment_invalid"_s,
               u"Maksimal %1 metode pembayaran dalam satu transaksi."_s.arg(maxPaymentLines));
    QList<PaymentLine> lines;
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            refuse(u"payment_invalid"_s, u"Setiap metode pembayaran harus berupa objek."_s);
        const QJsonObject line = value.toObject();
        // Kept as typed for the error message, while the trimmed upper-case form is compared and
        // stored, so " qris " is accepted as QRIS.
        const QString given = portalinput::text(line.value(u"method"_s), u"Metode pembayaran"_s, 32);
        const QString method = given.trimmed().toUpper();
        if (!paymentMethods().contains(method))
            refuse(u"payment_invalid"_s, u"Metode pembayaran \"%1\" tidak dikenal."_s.arg(given));
        const QJsonValue amountValue = line.value(u"amount"_s);
        // Numbers and numeric text are accepted. Anything else, such as true or an object, becomes
        // NaN and is refused by the next check instead of passing as zero.
        const double amount =
            amountValue.isDouble() || amountValue.isString() ? portaljson::number(amountValue, std::nan("")) : std::nan("");
        if (!std::isfinite(amount) || amount <= 0)
            refuse(u"payment_invalid"_s, u"Nominal pembayaran %1 harus berupa angka lebih dari 0."_s.arg(method));
        if (amount > portalinput::maxAmount)
            refuse(u"invalid_amount"_s,
                   u"Nominal pembayaran %1 paling banyak Rp 10.000.000.000."_s.arg(method));
        lines.append({method, amount});
    }
    return lines;
}

// Example for a total of 150,000: QRIS 100,000 is applied in full, then CASH 100,000 covers the
// remaining 50,000 and gives 50,000 back, so received is 200,000, applied 150,000 and change
// 50,000. A broken rule is noted in error and the loop goes on, so the figures still reflect the
// later lines.
PaymentSplit splitPayments(const QList<PaymentLine> &lines, double total)
{
    PaymentSplit split;
    split.remaining = std::max(0.0, total);
    for (const PaymentLine &line : lines) {
        if (line.amount <= 0)
            continue;
        split.received += line.amount;
        // Money offered after the bill is covered counts as received but forms no part. With a
        // total of zero this already applies to the first line.
        if (split.remaining <= coveredTolerance) {
            if (split.error.isEmpty())
                split.error =
                    u"Tagihan sudah terpenuhi. Hapus metode pembayaran tambahan yang tidak diperlukan."_s;
            continue;
        }
        const double part = std::min(line.amount, split.remaining);
        if (line.method == u"CASH"_s) {
            split.change += line.amount - part;
            split.parts.append({line.method, cents(part), cents(line.amount), cents(line.amount - part)});
        } else {
            // QRIS 120,000 against 100,000 owed sets the error, yet its part is still limited to
            // 100,000. An excess of up to half a cent is let through as rounding.
            if (line.amount > split.remaining + coveredTolerance && split.error.isEmpty())
                split.error =
                    u"Nominal %1 melebihi sisa tagihan. Kembalian hanya berlaku untuk Cash / Tunai."_s.arg(
                        line.method);
            split.parts.append({line.method, cents(part), cents(part), 0});
        }
        split.applied += part;
        // Recomputed from the total and floored at zero, so remaining and applied cannot drift
        // apart. Rounding to cents waits until the loop is done.
        split.remaining = std::max(0.0, total - split.applied);
    }
    split.received = cents(split.received);
    split.applied = cents(split.applied);
    split.change = cents(split.change);
    split.remaining = cents(split.remaining);
    return split;
}

// With 60,000 applied to 100,000, LUNAS is refused as Rp 40.000 short and CICILAN passes; with
// 100,000 applied it is the other way round. An error from the split is raised first, and for
// another type it is the only check.
void checkPayments(const QString &type, const PaymentSplit &split, double total)
{
    if (!split.error.isEmpty())
        refuse(u"payment_invalid"_s, split.error);
    if (type == u"LUNAS"_s && split.remaining > shortTolerance)
        refuse(u"payment_insufficient"_s, u"Transaksi Lunas masih kurang %1."_s.arg(rupiah(split.remaining)));
    if (type == u"CICILAN"_s && split.applied >= total - shortTolerance)
        refuse(u"installment_fully_paid"_s,
               u"Pembayaran ini melunasi tagihan. Pilih jenis transaksi Lunas."_s);
}

// Incomplete multiples earn nothing: with a basis of 10,000 and 2 points per basis, 35,000 paid
// gives 3 x 2 = 6 points. A basis of zero or less returns early, before the division.
qint64 pointsEarned(double paid, const QJsonObject &settings)
{
    if (portaljson::integer(settings.value(u"points_enabled"_s)) != 1)
        return 0;
    const double basis = portaljson::number(settings.value(u"earn_basis_rupiah"_s));
    const qint64 earn = portaljson::integer(settings.value(u"earn_points"_s));
    if (!std::isfinite(paid) || basis <= 0 || earn <= 0 || paid <= 0)
        return 0;
    const double points = std::floor((paid + coveredTolerance) / basis) * static_cast<double>(earn);
    // The cap is applied while the figure is still a double, because converting one too large for
    // qint64 is undefined.
    return static_cast<qint64>(std::min(points, static_cast<double>(maxPoints)));
}

} // namespace CashierRules
