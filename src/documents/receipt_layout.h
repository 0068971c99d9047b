#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The already formatted values of one payment receipt, in the order the receipt shows them.
struct ReceiptValues
{
    QString receiptNumber;
    QString paidAt;
    QString invoiceNumber;
    QString patientName;
    QString medicalRecordNumber;
    QString serviceNames;
    QString serviceDate;
    QString paymentMethod;
    QString invoiceTotal;
    QString paymentAmount;
    QString moneyReceived;
    QString change;
    QString balance;
    QString status;
    // The "Jatuh tempo" row is given only when this is not blank.
    QString dueDate;
    QString cashierName;
    QString printedAt;
};

// Lays out a receipt as fixed-width lines of plain text and cuts them into pages. The receipt
// document prints each page as one block of monospaced text, so the columns, alignment and
// separators are decided here by character counts alone.
class ReceiptLayout
{
public:
    ReceiptLayout() = delete;

    static constexpr int lineWidth = 38;
    static constexpr int labelWidth = 12;

    // Usable height of the receipt page over the height of one text line, rounded down:
    // (135 mm - 7 mm - 3 mm) = 354.33 pt over 10.7 pt x 1.15 = 12.305 pt gives 28.
    static constexpr double pageHeightPt = 135.0 * 72.0 / 25.4;
    static constexpr double topMarginPt = 7.0 * 72.0 / 25.4;
    static constexpr double bottomMarginPt = 3.0 * 72.0 / 25.4;
    static constexpr double fontSizePt = 10.7;
    static constexpr double lineHeightFactor = 1.15;
    static constexpr int maxLinesPerPage = [] {
        const double lines = (pageHeightPt - topMarginPt - bottomMarginPt) / (fontSizePt * lineHeightFactor);
        const int whole = static_cast<int>(lines);
        return whole < 1 ? 1 : (whole > 1000 ? 1000 : whole);
    }();

    // Every run of white space replaced by one blank, trimmed at both ends.
    static QString clean(const QString &text);
    // One line, centred by leading blanks; 38 characters or more come back unchanged.
    static QString center(const QString &text);
    // Greedy word wrap; words longer than the width are cut. Throws std::invalid_argument
    // naming "width" when width < 1. An empty text gives the single line "-".
    static QStringList wrap(const QString &text, int width);
    // Label column and left-aligned value, continuation lines indented under the value.
    static QStringList labelRow(const QString &label, const QString &value);
    // Label column and a value that ends at column 38; when it does not fit beside the label,
    // the label and the right-aligned value go on lines of their own.
    static QStringList moneyRow(const QString &label, const QString &value);
    static QStringList buildLines(const ReceiptValues &values);
    static QList<QStringList> paginate(const QStringList &lines);

    static QString separator();

private:
    static QString labelPrefix(const QString &label);
};
