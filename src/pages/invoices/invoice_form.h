#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The invoice editor's rules without widgets: the master price of the chosen service, the
// summary of what is left, the checks before saving and the create request. An invoice made by
// hand mainly brings an older, partly paid bill into the system.
namespace Billing {

struct InvoiceForm
{
    std::optional<QJsonObject> patient; // a record of the patient list
    std::optional<QJsonObject> service; // a record of the service catalogue
    QString paidBefore = QStringLiteral("0");
    std::optional<QDate> dueDate;
    QString notes;
};

// The price text of a service's "base_price": empty for 0 or less, digits for a whole number,
// else two decimals.
QString amountText(const QJsonValue &basePrice);
// The master price of the chosen service (0 without one).
double masterPrice(const InvoiceForm &form);
// What was paid before, not below 0.
double paidBeforeAmount(const InvoiceForm &form);
// What is left of the price after what was paid, not below 0.
double restAmount(const InvoiceForm &form);
// "LUNAS", "CICILAN", "BELUM LUNAS", or "-" without a price.
QString initialStatus(const InvoiceForm &form);

// The first check the form fails, in the editor's order; empty when it may be saved.
QString invoiceFormRefusal(const InvoiceForm &form);
// The create request for a form that passed the checks.
QJsonObject createInvoiceBody(const InvoiceForm &form);

// Whether a service matches the picker's search: its name, code, type label and offering type
// contain the text (without regard to case); an empty text matches every service.
bool serviceMatches(const QJsonObject &service, const QString &search);
// Services of the picker for a search text, in catalogue order.
QList<QJsonObject> filterServices(const QList<QJsonObject> &services, const QString &search);

// The due date picker: from 1 January 2000 to 31 December twenty years on; it opens on the
// chosen date, or a week from today, kept inside that range.
QDate firstDueDate();
QDate lastDueDate(const QDate &today);
QDate dueDatePickerStart(const std::optional<QDate> &chosen, const QDate &today);

} // namespace Billing
