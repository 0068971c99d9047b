/*
 * Reshapes one checkout answer into rows for the screen and into an invoice and a payment record
 * for printing. Both printable records take their money from amounts, so they agree with each
 * other; rows reads most figures straight from the answer and asks amounts only for what is still
 * owed. The constructor lays the rows out once from m_data, and each print click builds fresh
 * records from the same unchanged m_data. m_printing holds off a second print until the first has
 * ended.
 */
#include "pages/cashier/checkout_success_dialog.h"

#include "core/json/api_values.h"

#include "core/api/api_exception.h"
#include "core/api/api_number.h"
#include "core/format/format.h"
#include "pages/cashier/payment_calculation.h"
#include "pages/cashier_shift/shift_dialog_parts.h"
#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/theme.h"
#include "ui/transaction_printing_ui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int dialogWidth = 500;
constexpr int labelWidth = 115;
// Amounts at or below this are no amount at all (change, points).
constexpr double moneyTolerance = 0.005;

// Keeps "no number" apart from a sent 0, so that callers fall back to a derived figure only when
// the key gives none.
std::optional<double> numberOf(const QJsonObject &record, const QString &key)
{
    return apiNumber(record.value(key));
}

// For sums and tests in which a missing amount may count as 0.
double amountOf(const QJsonObject &record, const QString &key)
{
    return numberOf(record, key).value_or(0.0);
}

// A missing or non-array "payments" gives an empty list and entries that are not objects are
// skipped, so callers can loop without checks of their own.
QList<QJsonObject> paymentsOf(const QJsonObject &data)
{
    QList<QJsonObject> payments;
    for (const QJsonValue &value : data.value(u"payments"_s).toArray()) {
        if (value.isObject())
            payments.append(value.toObject());
    }
    return payments;
}

// Without a quote this is an empty object, and every lookup in it gives an undefined value.
QJsonObject quoteOf(const QJsonObject &data)
{
    return data.value(u"quote"_s).toObject();
}

// A missing type counts as "LUNAS". The text is returned as it was sent, without the upper-casing
// that isInstallment applies for its comparison.
QString typeOf(const QJsonObject &data)
{
    const QString type = valueText(data.value(u"transaction_type"_s));
    return type.isEmpty() ? u"LUNAS"_s : type;
}

bool isInstallment(const QJsonObject &data)
{
    return valueText(data.value(u"transaction_type"_s)).toUpper() == u"CICILAN"_s;
}

// A key that is absent or null counts as missing.
bool present(const QJsonObject &record, const QString &key)
{
    // An absent key reads as undefined, which differs from an explicit null, so both are tested.
    // An empty string or a 0 still counts as present.
    const QJsonValue value = record.value(key);
    return !value.isUndefined() && !value.isNull();
}

} // namespace

// Each figure falls back on its own. Take a grand total of 500,000 with no top-level amounts, a
// line of 100,000 with 150,000 received and 50,000 change, and a line of 200,000 with only its
// amount: paid is 300,000, outstanding 200,000, received 350,000 and change 50,000.
CheckoutSuccessDialog::Amounts CheckoutSuccessDialog::amounts(const QJsonObject &data)
{
    const QList<QJsonObject> payments = paymentsOf(data);
    Amounts result;
    result.grand = amountOf(quoteOf(data), u"grand_total"_s);

    // The test is whether a number was sent, not whether it is above zero: a sent 0 is kept and
    // the lines are not added up.
    if (const auto paid = numberOf(data, u"amount_paid"_s)) {
        result.paid = *paid;
    } else {
        for (const QJsonObject &payment : payments)
            result.paid += amountOf(payment, u"amount"_s);
    }

    // Has to follow the step for paid, which the fallback subtracts. Only the derived figure is
    // held at 0 or above: a grand total of 100,000 with 120,000 paid gives 0.
    if (const auto outstanding = numberOf(data, u"outstanding_amount"_s))
        result.outstanding = *outstanding;
    else
        result.outstanding = std::max(0.0, result.grand - result.paid);

    if (const auto received = numberOf(data, u"amount_received"_s)) {
        result.received = *received;
    } else {
        // A line without its own received amount counts as received in exactly its amount.
        for (const QJsonObject &payment : payments)
            result.received +=
                numberOf(payment, u"amount_received"_s).value_or(amountOf(payment, u"amount"_s));
    }

    if (const auto change = numberOf(data, u"change_amount"_s)) {
        result.change = *change;
    } else {
        for (const QJsonObject &payment : payments)
            result.change += amountOf(payment, u"change_amount"_s);
    }
    return result;
}

// Makes one record for the whole checkout, however many lines paid it: the methods are joined with
// " + " and the lines themselves travel in "parts". "amount" and "invoice_paid_after" are the same
// sum, so no earlier payment on the invoice is counted.
QJsonObject CheckoutSuccessDialog::printablePayment(const QJsonObject &data)
{
    const Amounts money = amounts(data);
    QStringList methods;
    for (const QJsonObject &payment : paymentsOf(data)) {
        const QString method = valueText(payment.value(u"method"_s));
        if (!method.isEmpty())
            methods.append(method);
    }
    // Anything but an array is replaced by an empty one below, so readers of "parts" can rely on
    // its type.
    const QJsonValue parts = data.value(u"payments"_s);
    return QJsonObject{
        {u"transaction_no"_s, data.value(u"transaction_no"_s)},
        {u"paid_at"_s, data.value(u"paid_at"_s)},
        {u"amount"_s, money.paid},
        {u"amount_received"_s, money.received},
        {u"change_amount"_s, money.change},
        {u"methods"_s, methods.join(u" + "_s)},
        {u"shift_code"_s, data.value(u"shift_code"_s)},
        {u"cashier_shift_id"_s, data.value(u"cashier_shift_id"_s)},
        {u"cashier_name"_s, data.value(u"cashier_name"_s)},
        {u"service_name_snapshot"_s, data.value(u"service_name_snapshot"_s)},
        {u"parts"_s, parts.isArray() ? parts : QJsonValue(QJsonArray())},
        {u"invoice_paid_after"_s, money.paid},
        {u"outstanding_after"_s, money.outstanding},
    };
}

QJsonObject CheckoutSuccessDialog::printableInvoice(const QJsonObject &data)
{
    const Amounts money = amounts(data);
    const QJsonObject quote = quoteOf(data);

    // A status that was sent wins. Otherwise the tolerance decides: 0.004 outstanding is still
    // "paid", 0.01 is "partial".
    QJsonValue status = data.value(u"invoice_status"_s);
    if (!present(data, u"invoice_status"_s))
        status = money.outstanding > moneyTolerance ? u"partial"_s : u"paid"_s;

    // No voucher object gives null at once; an object without a "code" gives undefined, which is
    // turned into null further down. QJsonObject does not store undefined values, so the key would
    // otherwise be absent.
    const QJsonValue voucher = quote.value(u"voucher"_s);
    const QJsonValue voucherCode =
        voucher.isObject() ? voucher.toObject().value(u"code"_s) : QJsonValue(QJsonValue::Null);

    QJsonArray items;
    for (const QJsonValue &value : quote.value(u"items"_s).toArray()) {
        if (!value.isObject())
            continue;
        // A copy, so filling in the description leaves the answer in m_data as it came. If the
        // service name is absent too, the item ends up without a "description" key.
        QJsonObject item = value.toObject();
        if (!present(item, u"description"_s))
            item.insert(u"description"_s, item.value(u"service_name"_s));
        items.append(item);
    }

    // Keys that the answer lacks are left out of the record, because their values are undefined.
    // The invoice number fills two keys, and the payment time also serves as the issue date.
    return QJsonObject{
        {u"id"_s, data.value(u"invoice_id"_s)},
        {u"external_invoice_id"_s, data.value(u"invoice_no"_s)},
        {u"invoice_no"_s, data.value(u"invoice_no"_s)},
        {u"no_rm"_s, data.value(u"no_rm"_s)},
        {u"patient_name_snapshot"_s, data.value(u"patient_name"_s)},
        {u"patient_address"_s, data.value(u"patient_address"_s)},
        {u"patient_phone"_s, data.value(u"patient_phone"_s)},
        {u"issued_at"_s, data.value(u"paid_at"_s)},
        {u"due_at"_s, data.value(u"due_at"_s)},
        {u"total_amount"_s, money.grand},
        {u"paid_amount"_s, money.paid},
        {u"outstanding_amount"_s, money.outstanding},
        {u"status"_s, status},
        {u"transaction_type"_s, typeOf(data)},
        {u"gross_amount"_s, quote.value(u"gross_amount"_s)},
        {u"discount_amount_total"_s, quote.value(u"discount_amount_total"_s)},
        {u"voucher_code_snapshot"_s, voucherCode.isUndefined() ? QJsonValue(QJsonValue::Null) : voucherCode},
        {u"points_redeemed"_s, quote.value(u"points_used"_s)},
        {u"service_name_snapshot"_s, data.value(u"service_name_snapshot"_s)},
        {u"items"_s, items},
        {u"payments"_s, QJsonArray{printablePayment(data)}},
    };
}

QString CheckoutSuccessDialog::title(const QJsonObject &data)
{
    return isInstallment(data) ? u"Cicilan Berhasil Disimpan"_s : u"Transaksi Berhasil"_s;
}

// The order of the appends is the order on screen. Change, outstanding, due date and earned points
// appear only when they apply; the other rows are there for every checkout.
QList<CheckoutSuccessDialog::Row> CheckoutSuccessDialog::rows(const QJsonObject &data)
{
    const QJsonObject quote = quoteOf(data);
    const QJsonValue grand = quote.value(u"grand_total"_s);
    // Returns the value of the first key that is neither absent nor null. With "amount_received"
    // missing and "amount_paid" at 200,000, the "Uang Diterima" row shows 200,000; the grand total
    // is used only when both are missing.
    const auto firstPresent = [&data](std::initializer_list<QString> keys, const QJsonValue &fallback) {
        for (const QString &key : keys) {
            if (present(data, key))
                return data.value(key);
        }
        return fallback;
    };
    // The portal's figures as it sent them: a total with cents is paid to the cent by a non-cash
    // line, so rounding it here would show a sum that was not paid.
    const auto money = [](const QJsonValue &value) {
        // A value that is not a number is shown as zero rather than leaving the row blank.
        return Cashier::rupiahText(apiNumber(value).value_or(0.0));
    };

    QList<Row> result{
        {u"No. Transaksi"_s, compactName(data.value(u"transaction_no"_s))},
        {u"Invoice"_s, compactName(data.value(u"invoice_no"_s))},
        {u"Jenis"_s, typeOf(data)},
        {u"Pasien"_s,
         compactName(data.value(u"patient_name"_s)) + u" \u00B7 RM "_s + compactName(data.value(u"no_rm"_s))},
        {u"Total Tagihan"_s, money(grand)},
        {u"Masuk Pembayaran"_s, money(firstPresent({u"amount_paid"_s}, grand))},
        {u"Uang Diterima"_s, money(firstPresent({u"amount_received"_s, u"amount_paid"_s}, grand))},
    };
    // Only the top-level key decides this row; change given on a single line is shown next to its
    // method further down.
    const double change = amountOf(data, u"change_amount"_s);
    if (change > moneyTolerance)
        result.append({u"Kembalian"_s, Cashier::rupiahText(change)});
    if (isInstallment(data)) {
        // The derived figure equals "outstanding_amount" whenever the portal sends it.
        result.append({u"Sisa Tagihan"_s, Cashier::rupiahText(amounts(data).outstanding)});
        // Trimmed, so a due date made of blanks adds no row.
        const QString due = valueText(data.value(u"due_at"_s)).trimmed();
        if (!due.isEmpty())
            result.append({u"Jatuh Tempo"_s, due});
    }

    QStringList payments;
    for (const QJsonObject &payment : paymentsOf(data)) {
        // A line with 150,000 received and 50,000 change reads as the method, the 150,000 and then
        // the 50,000 in brackets after "kembali".
        const double received =
            numberOf(payment, u"amount_received"_s).value_or(amountOf(payment, u"amount"_s));
        QString entry = valueText(payment.value(u"method"_s)) + u" "_s + Cashier::rupiahText(received);
        const double paymentChange = amountOf(payment, u"change_amount"_s);
        if (paymentChange > moneyTolerance)
            entry += u" (kembali "_s + Cashier::rupiahText(paymentChange) + u")"_s;
        payments.append(entry);
    }
    // An empty list means that no payment line came with the answer, which is shown as settled by
    // benefits or points.
    result.append(
        {u"Pembayaran"_s, payments.isEmpty() ? u"Lunas dengan benefit/poin"_s : payments.join(u" + "_s)});
    result.append({u"Kasir"_s, compactName(data.value(u"cashier_name"_s))});

    // The parsed number only decides whether the row appears; the text shown is the portal's own.
    const qint64 earned = apiInt(data.value(u"points_earned"_s));
    if (earned != 0)
        result.append({u"Poin didapat"_s, valueText(data.value(u"points_earned"_s)) + u" poin"_s});
    // The balance row is kept even without a value and then shows 0.
    const QString balance = valueText(data.value(u"points_balance_after"_s));
    result.append({u"Saldo poin"_s, (balance.isEmpty() ? u"0"_s : balance) + u" poin"_s});
    return result;
}

// Everything below reads m_data, since the parameter has been moved from by the time the body
// runs.
CheckoutSuccessDialog::CheckoutSuccessDialog(QJsonObject data, QWidget *parent)
    : QDialog(parent)
    , m_data(std::move(data))
{
    setObjectName(u"checkoutSuccessDialog"_s);
    setWindowTitle(title(m_data));
    setModal(true);
    setFixedWidth(dialogWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(14);

    auto *badge = new HardShadowFrame;
    badge->setObjectName(u"successBadge"_s);
    badge->setFillColor(Theme::Green);
    badge->setBorderWidth(1.5);
    badge->setShadowOffset(3);
    badge->setRadius(30);
    badge->setFixedSize(60, 60);
    auto *badgeLayout = new QVBoxLayout(badge);
    // The 3 pixels kept free at the right and bottom match the shadow offset, so the icon is
    // centred in the remaining 57 by 57.
    badgeLayout->setContentsMargins(0, 0, 3, 3);
    badgeLayout->addWidget(new Icons::IconLabel(Icons::Check, 36, QColor(0x1E, 0x6B, 0x3A)), 0,
                           Qt::AlignCenter);
    column->addWidget(badge, 0, Qt::AlignHCenter);

    QLabel *heading = Theme::headingLabel(title(m_data), 22, 900);
    heading->setObjectName(u"successTitle"_s);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);

    HardShadowFrame *summary = Theme::makeCard();
    summary->setObjectName(u"successSummary"_s);
    auto *grid = new QGridLayout(summary);
    grid->setContentsMargins(16, 14, 16, 14);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    // The list index is also the grid row, so rows that were left out leave no gap.
    const QList<Row> shown = rows(m_data);
    for (int i = 0; i < shown.size(); ++i) {
        QLabel *label = Theme::mutedLabel(shown.at(i).label);
        label->setFont(Theme::body(13.5, 600));
        // At least the design's width; a longer label ("Masuk Pembayaran") widens the column
        // rather than being cut.
        label->setMinimumWidth(labelWidth);
        label->setWordWrap(false);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QLabel *value = new QLabel(shown.at(i).value);
        value->setObjectName(u"successValue"_s);
        // All values share one object name; this property tells which row a value belongs to.
        value->setProperty("rowLabel", shown.at(i).label);
        value->setFont(Theme::body(13.5, 800));
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(label, i, 0);
        grid->addWidget(value, i, 1);
    }
    column->addWidget(summary);
    column->addSpacing(4);

    m_invoiceButton = Theme::outlinedButton(u"Cetak Invoice"_s, Icons::Description);
    m_invoiceButton->setObjectName(u"printInvoiceButton"_s);
    // With auto-default off on all three buttons the dialog picks no default button when it opens,
    // so a stray Enter neither prints nor closes it.
    m_invoiceButton->setAutoDefault(false);
    m_receiptButton = Theme::outlinedButton(u"Cetak Kwitansi"_s, Icons::Receipt);
    m_receiptButton->setObjectName(u"printReceiptButton"_s);
    m_receiptButton->setAutoDefault(false);
    QPushButton *done = Theme::filledButton(u"Selesai"_s, Icons::Check);
    done->setObjectName(u"doneButton"_s);
    done->setAutoDefault(false);
    // print is a coroutine, so the click handler returns while the document is still being
    // handled. The callback is empty because print reports its own end through printFinished.
    connect(m_invoiceButton, &QPushButton::clicked, this,
            [this] { QCoro::connect(print(false), this, [] {}); });
    connect(m_receiptButton, &QPushButton::clicked, this,
            [this] { QCoro::connect(print(true), this, [] {}); });
    connect(done, &QPushButton::clicked, this, &CheckoutSuccessDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(m_invoiceButton);
    buttons->addWidget(m_receiptButton);
    buttons->addStretch(1);
    buttons->addWidget(done);
    column->addLayout(buttons);
    // Long payment lists wrap; the dialog is made as high as they need at its width.
    ShiftDialogParts::fitHeightToWidth(this);
}

CheckoutSuccessDialog::~CheckoutSuccessDialog() = default;

QCoro::Task<void> CheckoutSuccessDialog::print(bool receipt)
{
    // One document at a time: the preview is modal, but a click may come in before it shows.
    if (m_printing)
        co_return;
    // The dialog may be destroyed while the coroutine waits. After each wait self is checked
    // before a member is touched.
    QPointer self(this);
    m_printing = true;
    try {
        // Kept in the coroutine's own frame, so the record stays alive across the wait.
        const QJsonObject invoice = printableInvoice(m_data);
        if (receipt)
            co_await TransactionPrinting::printReceipt(this, invoice, printablePayment(m_data));
        else
            co_await TransactionPrinting::printInvoice(this, invoice);
    } catch (const std::exception &error) {
        // The failure ends here as a notice, so nothing is thrown on to the click handler and the
        // flag below is still reset.
        if (self)
            showNotice(this, u"Gagal membuka cetak: "_s + errorText(error));
    }
    if (!self)
        co_return;
    // Reset before the signal, so that a slot on printFinished already sees isPrinting as false.
    m_printing = false;
    Q_EMIT printFinished();
}
