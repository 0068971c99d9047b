/*
 * Holds the rules of the handmade invoice apart from any widget: amounts, starting status,
 * refusals, request body, service search and due date range. The functions keep no state and
 * compute from their arguments, so the dialog can call them at each render. The amounts build on
 * one another, from masterPrice() and paidBeforeAmount() to restAmount() and initialStatus().
 * createInvoiceBody() does not check the form, so invoiceFormRefusal() has to come first.
 */
#include "pages/invoices/invoice_form.h"

#include "core/format/format.h"
#include "core/json/api_values.h"
#include "pages/invoices/invoice_rules.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace Billing {

namespace {

QString trimmedText(const std::optional<QJsonObject> &record, const QString &key)
{
    return record ? valueText(record->value(key)).trimmed() : QString();
}

} // namespace

QString amountText(const QJsonValue &basePrice)
{
    const double price = apiDouble(basePrice);
    // A price of zero or less gives an empty text, not "0".
    if (price <= 0)
        return {};
    // Whole prices are shown without decimals, others with two: 150000 gives "150000" and 150000.5
    // gives "150000.50". The limit lies just below 2^53, up to which a double holds every whole
    // number, and keeps the cast within qint64.
    if (price == std::trunc(price) && price < 9.0e15)
        return QString::number(static_cast<qint64>(price));
    return QString::number(price, 'f', 2);
}

double masterPrice(const InvoiceForm &form)
{
    return form.service ? apiDouble(form.service->value(u"base_price"_s)) : 0.0;
}

double paidBeforeAmount(const InvoiceForm &form)
{
    return std::max(0.0, apiDouble(QJsonValue(form.paidBefore.trimmed())));
}

double restAmount(const InvoiceForm &form)
{
    return std::max(0.0, masterPrice(form) - paidBeforeAmount(form));
}

QString initialStatus(const InvoiceForm &form)
{
    // Has to come first: with no price the rest is zero too, and the form would read "LUNAS"
    // before a service is chosen. For a price of 500000, 200000 paid gives "CICILAN" and 500000
    // paid gives "LUNAS".
    if (masterPrice(form) <= tolerance)
        return u"-"_s;
    if (restAmount(form) <= tolerance)
        return u"LUNAS"_s;
    return paidBeforeAmount(form) > tolerance ? u"CICILAN"_s : u"BELUM LUNAS"_s;
}

// Gives the first reason against saving, or an empty text when there is none.
QString invoiceFormRefusal(const InvoiceForm &form)
{
    if (trimmedText(form.patient, u"no_rm"_s).isEmpty())
        return u"Pilih pasien dari Data Pasien terlebih dahulu."_s;
    if (!form.service || apiInt(form.service->value(u"id"_s)) <= 0 ||
        trimmedText(form.service, u"service_name"_s).isEmpty())
        return u"Pilih layanan dari Data Layanan terlebih dahulu."_s;
    const double price = masterPrice(form);
    if (price <= 0)
        return u"Nominal tagihan wajib lebih dari 0."_s;
    // Read without paidBeforeAmount(), which lifts negative amounts to 0 and would hide them from
    // the next check.
    const double paid = apiDouble(QJsonValue(form.paidBefore.trimmed()));
    if (paid < 0)
        return u"Nominal yang sudah dibayar tidak boleh kurang dari 0."_s;
    if (paid > price + tolerance)
        return u"Nominal yang sudah dibayar tidak boleh melebihi total harga layanan."_s;
    return {};
}

QJsonObject createInvoiceBody(const InvoiceForm &form)
{
    const double price = masterPrice(form);
    const QString serviceName = trimmedText(form.service, u"service_name"_s);
    // One item with quantity 1 and no discount, so its unit price equals total_amount below.
    const QJsonObject item{
        {u"service_catalog_id"_s, form.service ? apiInt(form.service->value(u"id"_s)) : 0},
        {u"service_code"_s, trimmedText(form.service, u"service_code"_s)},
        {u"service_name"_s, serviceName},
        {u"description"_s, serviceName},
        {u"quantity"_s, 1},
        {u"unit_price"_s, price},
        {u"discount_amount"_s, 0},
    };
    return {{u"no_rm"_s, trimmedText(form.patient, u"no_rm"_s)},
            {u"patient_name"_s, trimmedText(form.patient, u"nama_pasien"_s)},
            {u"service_name"_s, serviceName},
            {u"total_amount"_s, price},
            {u"opening_paid_amount"_s, apiDouble(QJsonValue(form.paidBefore.trimmed()))},
            {u"items"_s, QJsonArray{item}},
            {u"due_at"_s, form.dueDate ? QJsonValue(form.dueDate->toString(u"yyyy-MM-dd"_s)) : QJsonValue()},
            {u"notes"_s, form.notes.trimmed()}};
}

bool serviceMatches(const QJsonObject &service, const QString &search)
{
    const QString wanted = search.trimmed().toLower();
    if (wanted.isEmpty())
        return true;
    // The fields are joined by spaces, so a search can run across two of them: "konsultasi k01"
    // finds the name "Konsultasi" with the code "K01".
    const QString haystack = QStringList{valueText(service.value(u"service_name"_s)),
                                         valueText(service.value(u"service_code"_s)),
                                         valueText(service.value(u"service_type_label"_s)),
                                         valueText(service.value(u"offering_type"_s))}
                                 .join(u' ')
                                 .toLower();
    return haystack.contains(wanted);
}

QList<QJsonObject> filterServices(const QList<QJsonObject> &services, const QString &search)
{
    QList<QJsonObject> shown;
    for (const QJsonObject &service : services) {
        if (serviceMatches(service, search))
            shown.append(service);
    }
    return shown;
}

QDate firstDueDate()
{
    return {2000, 1, 1};
}

// Counts in calendar years: for any day in 2030 the last date is 31 December 2050.
QDate lastDueDate(const QDate &today)
{
    return {today.year() + 20, 12, 31};
}

QDate dueDatePickerStart(const std::optional<QDate> &chosen, const QDate &today)
{
    const QDate start = chosen ? *chosen : today.addDays(7);
    // A chosen date outside the range is moved to its nearer end.
    return std::clamp(start, firstDueDate(), lastDueDate(today));
}

} // namespace Billing
