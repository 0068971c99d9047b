#pragma once

#include "documents/transaction_printing.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

// One row of the report's transactions table, as printed.
struct ShiftReportTransaction
{
    QString time;
    QString transactionNo;
    QString patientName;
    // Empty when the record has no medical record number (the cell then has one line).
    QString medicalRecordNumber;
    QString serviceName;
    QString methods;
    double invoiceTotal = 0;
    double amountPaid = 0;
    QString status;
};

// One row of the report's payments table, as printed.
struct ShiftReportPayment
{
    QString time;
    QString receiptNo;
    QString patientName;
    QString invoiceNo;
    QString transactionNo;
    QString method;
    double amount = 0;
    QString officer;
};

// One entry of the sales per payment method.
struct ShiftReportMethod
{
    QString name;
    double amount = 0;
};

// Everything the shift close report shows, read from one report record.
struct ShiftReportContent
{
    QString clinicName;
    QString sessionCode;
    QString shiftName;
    QString shiftDate;
    QString cashierName;
    QString employeeNo;
    QString openedAt;
    QString closedAt;
    QString status;

    int transactionCount = 0;
    double transactionValue = 0;
    int paymentCount = 0;
    double totalPaid = 0;
    double cashSales = 0;
    double nonCashSales = 0;
    double openingCash = 0;
    double expectedCash = 0;
    double countedCash = 0;
    double cashDifference = 0;

    QList<ShiftReportMethod> methodBreakdown;
    QList<ShiftReportTransaction> transactions;
    QList<ShiftReportPayment> payments;
    QString handoverNote;
};

// The A4 report that closes a cashier shift. The builder is pure: the report record in, PDF
// bytes out; showing and printing go through the preview (see cashier_shift_printing_ui.h).
namespace CashierShiftPrinting {

// The report's own rupiah form: "Rp1.500.000", "-Rp25.000" (no blank after "Rp"), rounded to
// whole rupiah half away from zero.
QString rupiah(double value);

// A number's integer part, or another value's text read as a whole number; 0 otherwise.
qint64 readWhole(const QJsonValue &value);

// "cash" -> "Tunai", "qris" -> "QRIS", ...; other texts as given, blank -> "Lainnya".
QString methodName(const QString &method);
// "cash + qris, transfer" -> "Tunai + QRIS + Transfer", each name once; blank or "-" -> "-".
QString methodsLabel(const QString &methods);
// "paid" -> "Lunas", "partial" -> "Sebagian", "unpaid"/"open" -> "Belum Bayar"; blank -> "-".
QString statusName(const QString &status);

// "HH:MM" of a portal date-time; "-" when empty or not a date-time.
QString timeOnly(const QString &text);
// "DD/MM/YYYY"; "-" when empty; "2025-8-5" (no date for the parser) -> "5/8/2025".
QString dateOnly(const QString &text);

// "laporan-shift-" + the session code with every character other than an ASCII letter, a
// digit, "_" or "-" replaced by "_" + ".pdf".
QString documentName(const QString &sessionCode);

// The printed values and derived figures of a report record. Never fails: missing members and
// fields read as empty lists, "-", 0 and the documented defaults.
ShiftReportContent reportContent(const QJsonObject &report);

// The report as PDF: A4 pages, as many as the tables need, with a running header from the
// second page on and a footer "Halaman n / N" on every page. Throws StateError when no regular
// font is usable.
PrintedDocument buildCloseReport(const QJsonObject &report, const DocumentEnvironment &environment = {});

} // namespace CashierShiftPrinting
