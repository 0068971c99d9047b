/*
 * Shows a summary of a payment together with its invoice and offers both documents for printing.
 * The constructor turns the two JSON objects into lines through the static rows() and connects the
 * print buttons to the coroutine print(). The objects are kept as members because each print reads
 * them again. A failed print appears as a message inside the dialog, which stays open for another
 * try.
 */
#include "pages/invoices/payment_posted_dialog.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "core/json/api_values.h"
#include "core/json/record_read.h"
#include "pages/cashier_shift/shift_dialog_parts.h"
#include "pages/invoices/billing_widgets.h"
#include "pages/invoices/invoice_rules.h"
#include "ui/hard_shadow_frame.h"
#include "ui/theme.h"
#include "ui/transaction_printing_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor successGreen{0x16, 0xA3, 0x4A};

// Takes the fallback when isPresent() does not count the value as present, for payments that leave
// out an optional field.
QJsonValue firstOf(const QJsonValue &value, const QJsonValue &fallback)
{
    return isPresent(value) ? value : fallback;
}

} // namespace

// Works on its arguments alone, so it needs no dialog. With amount 100000, amount_received 150000
// and change_amount 50000 it gives eight lines including Kembalian. Without amount_received and
// change_amount, the received line repeats 100000 and the change line is left out.
QList<PaymentPostedDialog::Row> PaymentPostedDialog::rows(const QJsonObject &detail, const QJsonObject &payment)
{
    QList<Row> result{
        {u"No. Transaksi"_s, compactName(payment.value(u"transaction_no"_s))},
        {u"Invoice"_s, compactName(detail.value(u"invoice_no"_s))},
        {u"Masuk Pembayaran"_s, idr(payment.value(u"amount"_s))},
        {u"Uang Diterima"_s, idr(firstOf(payment.value(u"amount_received"_s), payment.value(u"amount"_s)))},
    };
    if (apiDouble(payment.value(u"change_amount"_s)) > Billing::tolerance)
        result.append({u"Kembalian"_s, idr(payment.value(u"change_amount"_s))});
    // The balance recorded with the payment goes first; the invoice's current balance only stands
    // in when that is missing.
    result.append({u"Sisa Tagihan"_s,
                   idr(firstOf(payment.value(u"outstanding_after"_s), detail.value(u"outstanding_amount"_s)))});
    result.append({u"Kasir"_s, compactName(payment.value(u"cashier_name"_s))});
    result.append({u"Shift"_s, compactName(payment.value(u"shift_code"_s))});
    return result;
}

PaymentPostedDialog::PaymentPostedDialog(QJsonObject detail, QJsonObject payment, QWidget *parent)
    : QDialog(parent)
    , m_detail(std::move(detail))
    , m_payment(std::move(payment))
{
    setObjectName(u"paymentPostedDialog"_s);
    setWindowTitle(u"Pembayaran Berhasil"_s);
    setModal(true);
    setFixedWidth(450);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(14);
    auto *icon = new Icons::IconLabel(0xe86c /* check circle */, 56, successGreen);
    icon->setObjectName(u"successIcon"_s);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel *title = Theme::headingLabel(u"Pembayaran Berhasil"_s, 22, 900);
    title->setObjectName(u"dialogTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    HardShadowFrame *card = Theme::makeCard();
    card->setObjectName(u"postedSummary"_s);
    auto *lines = new QVBoxLayout(card);
    lines->setContentsMargins(14, 12, 14, 12);
    lines->setSpacing(6);
    for (const Row &row : rows(m_detail, m_payment)) {
        QWidget *line = BillingWidgets::labelValue(row.label, row.value, 110, u"postedLine"_s);
        line->setProperty("rowLabel", row.label);
        lines->addWidget(line);
    }
    column->addWidget(card);

    const BillingWidgets::PrintFoot foot =
        BillingWidgets::addPrintFoot(column, u"Cetak invoice"_s, u"Cetak kwitansi"_s);
    m_error = foot.error;
    m_invoiceButton = foot.invoice;
    m_receiptButton = foot.receipt;
    connect(m_invoiceButton, &QPushButton::clicked, this, [this] { QCoro::connect(print(false), this, [] {}); });
    connect(m_receiptButton, &QPushButton::clicked, this, [this] { QCoro::connect(print(true), this, [] {}); });
    connect(foot.done, &QPushButton::clicked, this, &PaymentPostedDialog::accept);
    // The height is fitted once the content is in place, and again in print() when an error
    // message needs more room.
    ShiftDialogParts::fitHeightToWidth(this);
}

PaymentPostedDialog::~PaymentPostedDialog() = default;

QCoro::Task<void> PaymentPostedDialog::print(bool receipt)
{
    // One document at a time: the preview is modal, but a click may come in before it shows.
    if (m_printing)
        co_return;
    // The dialog may be destroyed while a print is awaited, so each path after the wait checks
    // this pointer before using a member.
    QPointer self(this);
    // Set before the first co_await: a second click handled during the wait then finds the flag
    // and returns at once.
    m_printing = true;
    m_error->hide();
    try {
        if (receipt)
            co_await TransactionPrinting::printReceipt(this, m_detail, m_payment);
        else
            co_await TransactionPrinting::printInvoice(this, m_detail);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_error->setText((receipt ? u"Gagal mencetak kwitansi: "_s : u"Gagal mencetak invoice: "_s) +
                         ::errorText(error));
        m_error->show();
        ShiftDialogParts::fitHeightToWidth(this);
    }
    if (!self)
        co_return;
    // Success and failure both arrive here, so printing can be started again after an error.
    // printFinished therefore says that the attempt has ended, not that it worked.
    m_printing = false;
    Q_EMIT printFinished();
}
