/*
 * Turns what the cashier typed and the portal's records into cart lines, request bodies and
 * settings texts, keeping no changing state between calls. A sale takes two steps: salePayload
 * gathers the form into a QJsonObject, to which payments can still be added, and orderedSaleBody
 * writes that object out in a fixed key order. Settings make a round trip: asInt reads them into
 * editable texts and digitsOnly turns those back into integers. Both readers answer unreadable
 * input with a number instead of an error.
 */
#include "pages/cashier/cashier_logic.h"

#include "core/api/api_number.h"
#include "core/format/format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace Cashier {

namespace {

// The key's value as sent, with an absent key sent as null rather than left out.
QJsonValue sentAsIs(const QJsonObject &record, const QString &key)
{
    const QJsonValue value = record.value(key);
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

// Cuts toward zero: 2.9 gives 2 and -2.9 gives -2. No value means that the number has no qint64 to
// stand for it, and the caller picks the fallback.
std::optional<qint64> integerPart(double value)
{
    // NaN has to be caught here, since it compares false with the limit below and would reach the
    // conversion.
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::trunc(value);
    // Beyond 2^63 the conversion would be undefined.
    if (std::fabs(whole) >= 9.2e18)
        return std::nullopt;
    return static_cast<qint64>(whole);
}

} // namespace

double CartLine::price() const
{
    const QJsonValue value = service.value(u"base_price"_s);
    if (const auto number = apiNumber(value))
        return *number;
    bool ok = false;
    const double parsed = valueText(value).trimmed().toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0.0;
}

QString serviceKey(const QJsonObject &service)
{
    return valueText(service.value(u"id"_s));
}

qsizetype addService(QList<CartLine> &cart, const QJsonObject &service)
{
    const QString key = serviceKey(service);
    for (qsizetype i = 0; i < cart.size(); ++i) {
        if (serviceKey(cart.at(i).service) == key) {
            // Only the quantity changes; the line keeps the service record it was first added
            // with.
            ++cart[i].quantity;
            return i;
        }
    }
    cart.append(CartLine{service, 1});
    return cart.size() - 1;
}

double cartGross(const QList<CartLine> &cart)
{
    double sum = 0;
    for (const CartLine &line : cart)
        sum += line.gross();
    return sum;
}

QList<QJsonObject> filterServices(const QList<QJsonObject> &services, const QString &query)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return services;
    QList<QJsonObject> shown;
    for (const QJsonObject &service : services) {
        // The spaces let a query run from one field into the next, yet keep the fields apart: with
        // name "Scaling" and code "SC01", "scaling sc" matches and "gsc" does not.
        const QString haystack = valueText(service.value(u"service_name"_s)) + u' ' +
                                 valueText(service.value(u"service_code"_s)) + u' ' +
                                 valueText(service.value(u"service_type_label"_s));
        if (haystack.toLower().contains(needle))
            shown.append(service);
    }
    return shown;
}

QStringList sktmServiceNames(const QJsonValue &certificates)
{
    QStringList names;
    QSet<QString> seen;
    // toArray and toObject give empty results for any other type, so a missing or malformed list
    // yields no names.
    const QJsonArray list = certificates.toArray();
    for (const QJsonValue &certificate : list) {
        const QJsonArray services = certificate.toObject().value(u"services"_s).toArray();
        for (const QJsonValue &service : services) {
            const QString name = compactName(service.toObject().value(u"service_name"_s));
            // Names are compared after compacting, and one that compacts to "-" counts as blank.
            if (name == u"-"_s || seen.contains(name))
                continue;
            seen.insert(name);
            names.append(name);
        }
    }
    return names;
}

qint64 digitsOnly(const QString &input)
{
    QString digits;
    digits.reserve(input.size());
    for (const QChar c : input) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    bool ok = false;
    // Fails on an empty text and on overflow, both of which end as 0. A minus sign was dropped
    // with the other characters, so the result is never negative.
    const qint64 value = digits.toLongLong(&ok);
    return ok ? value : 0;
}

qint64 asInt(const QJsonValue &value, qint64 fallback)
{
    if (value.isDouble())
        return integerPart(value.toDouble()).value_or(fallback);
    if (!value.isString())
        return fallback;
    const QString text = value.toString().trimmed();
    bool ok = false;
    // The integer reading comes first because it is exact; a double would round whole numbers
    // beyond 2^53. "7.9" and "1e3" fail here and go on to the decimal reading, which gives 7 and
    // 1000.
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double number = text.toDouble(&ok);
    if (ok)
        return integerPart(number).value_or(fallback);
    return fallback;
}

QString ymd(const QDate &date)
{
    return u"%1-%2-%3"_s.arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QJsonObject salePayload(const QString &action, const SaleForm &form)
{
    QJsonArray items;
    for (const CartLine &line : form.cart) {
        // No price or name goes along, only what identifies the service and how many. The id keeps
        // its JSON type, so 7 stays a number and "7" a text.
        items.append(QJsonObject{{u"service_catalog_id"_s, sentAsIs(line.service, u"id"_s)},
                                 {u"service_code"_s, sentAsIs(line.service, u"service_code"_s)},
                                 {u"quantity"_s, line.quantity}});
    }

    QJsonObject body{
        {u"action"_s, action},
        {u"no_rm"_s, form.noRm},
        {u"patient_name"_s, form.patientName},
        {u"use_sktm"_s, true},
        {u"items"_s, items},
        {u"manual_discount_percent"_s, parseAmount(form.discountPercent)},
        {u"manual_discount_amount"_s, parseAmount(form.discountAmount)},
        {u"voucher_code"_s, form.voucherCode.trimmed()},
        {u"points_redeem"_s, digitsOnly(form.pointsRedeem)},
        {u"transaction_type"_s, form.transactionType},
        {u"shift_code"_s, form.shiftCode},
        {u"notes"_s, form.notes.trimmed()},
    };
    // A date still held by the form is left out for any other transaction type.
    if (form.transactionType == u"CICILAN"_s && form.dueDate && form.dueDate->isValid())
        body.insert(u"due_at"_s, ymd(*form.dueDate));
    return body;
}

namespace {

// The array of objects as JSON text, each object's keys in the given order first.
QByteArray orderedArray(const QJsonArray &array, const QStringList &order)
{
    // The text is put together by hand because a QJsonArray of QJsonObjects would write each
    // object's keys sorted.
    QByteArray json = "[";
    for (const QJsonValue &element : array) {
        // More than the opening bracket means that an element has already been written.
        if (json.size() > 1)
            json += ',';
        if (!element.isObject()) {
            // QJsonDocument takes only an array or an object, so a bare value is wrapped in an
            // array and the brackets are cut off again: "[5]" becomes "5".
            json += QJsonDocument(QJsonArray{element}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
            continue;
        }
        const QJsonObject object = element.toObject();
        JsonBody ordered;
        for (const QString &key : order) {
            if (object.contains(key))
                ordered.insert(key, object.value(key));
        }
        // Adds the keys that the order does not name. The ordered ones are inserted a second time,
        // so the result relies on JsonBody leaving a repeated key in its place.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            ordered.insert(it.key(), it.value());
        json += ordered.toJson();
    }
    return json + ']';
}

} // namespace

JsonBody orderedSaleBody(const QJsonObject &payload)
{
    static const QStringList order = {
        u"action"_s,         u"no_rm"_s,         u"patient_name"_s,           u"use_sktm"_s,
        u"items"_s,          u"manual_discount_percent"_s, u"manual_discount_amount"_s, u"voucher_code"_s,
        u"points_redeem"_s,  u"transaction_type"_s, u"due_at"_s,              u"shift_code"_s,
        u"notes"_s,          u"payments"_s,
    };
    JsonBody body;
    // Items and payments go in as finished JSON text, which preserves the order inside their
    // objects; if they are not arrays they are inserted like any other value.
    const auto add = [&](const QString &key) {
        const QJsonValue value = payload.value(key);
        if (key == u"items"_s && value.isArray())
            body.insertJson(key, orderedArray(value.toArray(), {u"service_catalog_id"_s, u"service_code"_s, u"quantity"_s}));
        else if (key == u"payments"_s && value.isArray())
            body.insertJson(key, orderedArray(value.toArray(), {u"method"_s, u"amount"_s}));
        else
            body.insert(key, value);
    };
    for (const QString &key : order) {
        if (payload.contains(key))
            add(key);
    }
    // Keys that the order does not name are still sent, after the known ones and in QJsonObject's
    // sorted order.
    for (auto it = payload.constBegin(); it != payload.constEnd(); ++it) {
        if (!body.contains(it.key()))
            add(it.key());
    }
    return body;
}

PointSettings PointSettings::fromSettings(const QJsonObject &settings)
{
    PointSettings s;
    s.enabled = pointsEnabled(settings);
    // Passing through asInt normalises the text for the dialog: "1000.50" shows as "1000", a
    // missing value as "0".
    s.value = QString::number(asInt(settings.value(u"point_value_rupiah"_s)));
    s.basis = QString::number(asInt(settings.value(u"earn_basis_rupiah"_s)));
    s.earn = QString::number(asInt(settings.value(u"earn_points"_s)));
    const QString prefix = valueText(settings.value(u"transaction_prefix"_s));
    // A blank prefix becomes "TRX"; any other is kept as received, and body() trims and
    // capitalises it.
    s.transactionPrefix = prefix.trimmed().isEmpty() ? u"TRX"_s : prefix;
    s.transactionDigits = QString::number(asInt(settings.value(u"transaction_digits"_s), 4));
    return s;
}

JsonBody PointSettings::body() const
{
    // Numbers leave as JSON integers whatever the dialog's texts look like: "1.000" goes out as
    // 1000, an emptied field as 0.
    return JsonBody{
        {u"action"_s, u"settings"_s},
        {u"points_enabled"_s, enabled},
        {u"point_value_rupiah"_s, digitsOnly(value)},
        {u"earn_basis_rupiah"_s, digitsOnly(basis)},
        {u"earn_points"_s, digitsOnly(earn)},
        {u"transaction_prefix"_s, transactionPrefix.trimmed().toUpper()},
        {u"transaction_digits"_s, digitsOnly(transactionDigits)},
    };
}

bool pointsEnabled(const QJsonObject &settings)
{
    // The number 1 and the text "1" both count as on; a missing key falls back to 0 and is off.
    return asInt(settings.value(u"points_enabled"_s)) == 1;
}

} // namespace Cashier
