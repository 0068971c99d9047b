/*
 * Shows one invoice with its amounts, its services and its payments, and prints the invoice or the
 * receipt of a payment. The constructor keeps the record and builds the sections from it once;
 * nothing here refreshes them later. Printing runs through a single coroutine that locks the print
 * buttons while it waits and shows a failure under the details. A wish to pay is not handled here:
 * the dialog notes it and closes as accepted, leaving the next step to its caller.
 */
#include "pages/invoices/invoice_detail_dialog.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "core/json/api_values.h"
#include "core/json/record_read.h"
#include "pages/invoices/billing_widgets.h"
#include "pages/invoices/invoice_rules.h"
#include "ui/hard_shadow_frame.h"
#include "ui/theme.h"
#include "ui/transaction_printing_ui.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The caption width of the ordinary detail lines, kept narrow because three of them share a row.
constexpr int labelWidth = 70;

QLabel *sectionTitle(const QString &text, const QString &objectName)
{
    QLabel *label = Theme::headingLabel(text, 16, 900);
    label->setObjectName(objectName);
    return label;
}

// The payment's own value wins, and the invoice's stands in when that is missing or just blanks.
// The value is returned as it came, for the caller to format.
QJsonValue paymentOrInvoice(const QJsonObject &payment, const QString &paymentKey, const QJsonObject &detail,
                            const QString &detailKey)
{
    const QJsonValue value = payment.value(paymentKey);
    return valueText(value).trimmed().isEmpty() ? detail.value(detailKey) : value;
}

} // namespace

InvoiceDetailDialog::InvoiceDetailDialog(QJsonObject detail, bool mayTakePayments, QWidget *parent)
    : QDialog(parent)
    , m_detail(std::move(detail))
    , m_mayTakePayments(mayTakePayments)
{
    setObjectName(u"invoiceDetailDialog"_s);
    // Reads the member, not the parameter, which has been moved from by now. The build methods
    // below rely on m_detail in the same way.
    const QString title = u"Detail "_s + compactName(m_detail.value(u"invoice_no"_s));
    setWindowTitle(title);
    setModal(true);

    auto *content = new QWidget;
    content->setObjectName(u"detailContent"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(14);
    column->addWidget(buildDetails());
    column->addWidget(BillingWidgets::divider());
    column->addWidget(sectionTitle(u"Rincian Layanan"_s, u"itemsTitle"_s));
    column->addWidget(buildItems());
    column->addWidget(BillingWidgets::divider());
    column->addWidget(sectionTitle(u"Riwayat Pembayaran / Kwitansi"_s, u"paymentsTitle"_s));
    column->addWidget(buildPayments());
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"detailScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // The size is fixed so that a long invoice scrolls inside the dialog instead of making it
    // taller than the screen allows for.
    scroll->setFixedSize(760, 600);

    // print() uses this box without a null check; it exists before any button can be clicked.
    m_error = Theme::errorBox();
    m_error->setObjectName(u"printError"_s);
    m_error->setWordWrap(true);
    m_error->hide();

    QPushButton *printInvoice = Theme::outlinedButton(u"Cetak Invoice"_s, Icons::Print);
    printInvoice->setObjectName(u"printInvoiceButton"_s);
    printInvoice->setAccessibleName(u"Cetak invoice"_s);
    printInvoice->setAutoDefault(false);
    // An empty optional asks print() for the invoice itself; the receipt buttons pass their
    // payment instead.
    connect(printInvoice, &QPushButton::clicked, this,
            [this] { QCoro::connect(print(std::nullopt), this, [] {}); });
    m_printButtons.append(printInvoice);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(printInvoice);
    buttons->addStretch(1);
    // Decided once, while building: the button does not appear or vanish later if the balance
    // changes elsewhere.
    if (offersPayment()) {
        QPushButton *pay = Theme::tonalButton(u"Bayar Cicilan"_s, Icons::Payments);
        pay->setObjectName(u"payButton"_s);
        pay->setAccessibleName(u"Bayar cicilan"_s);
        pay->setAutoDefault(false);
        connect(pay, &QPushButton::clicked, this, [this] {
            // Set before accept(), since code reacting to the dialog's end may read it at once.
            m_payRequested = true;
            accept();
        });
        buttons->addWidget(pay);
    }
    QPushButton *close = Theme::filledButton(u"Tutup"_s);
    close->setObjectName(u"closeButton"_s);
    close->setAccessibleName(u"Tutup"_s);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &InvoiceDetailDialog::reject);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(14);
    QLabel *heading = Theme::headingLabel(title, 20, 900);
    heading->setObjectName(u"dialogTitle"_s);
    layout->addWidget(heading);
    layout->addWidget(scroll);
    layout->addWidget(m_error);
    layout->addLayout(buttons);
    // The dialog takes the size its layout asks for, so it grows when the error box appears and
    // shrinks when it is hidden again; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    close->setFocus();
}

InvoiceDetailDialog::~InvoiceDetailDialog() = default;

// Amounts are compared as floating-point numbers, so a remainder up to and including the tolerance
// counts as paid and offers no further payment.
bool InvoiceDetailDialog::offersPayment() const
{
    return m_mayTakePayments && Billing::balanceOf(m_detail) > Billing::tolerance;
}

// Lays the lines out in a grid of three columns. The patient and the due date, whose texts run
// longer, span two of them.
QWidget *InvoiceDetailDialog::buildDetails()
{
    auto *box = new QWidget;
    box->setObjectName(u"detailLines"_s);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(12);
    const QJsonObject &d = m_detail;
    const auto line = [](const QString &label, const QString &value) {
        return BillingWidgets::labelValue(label, value, labelWidth, u"detailLine"_s);
    };
    grid->addWidget(line(u"Pasien"_s, compactName(d.value(u"patient_name_snapshot"_s)) + u" · RM "_s +
                                          compactName(d.value(u"no_rm"_s))),
                    0, 0, 1, 2);
    grid->addWidget(line(u"Jenis"_s, compactName(d.value(u"transaction_type"_s))), 0, 2);
    grid->addWidget(line(u"Tanggal Transaksi"_s, fmtDate(d.value(u"issued_at"_s))), 1, 0);
    grid->addWidget(line(u"Jatuh Tempo"_s, Billing::dueText(d)), 1, 1, 1, 2);
    // The service price and the due text are worked out by Billing, while the amounts around them
    // are taken from the record's own fields.
    grid->addWidget(line(u"Harga Layanan"_s, idr(Billing::servicePrice(d))), 2, 0);
    grid->addWidget(line(u"Potongan"_s, idr(apiDouble(d.value(u"discount_amount_total"_s)))), 2, 1);
    grid->addWidget(line(u"Total Tagihan"_s, idr(d.value(u"total_amount"_s))), 2, 2);
    grid->addWidget(line(u"Dibayar"_s, idr(d.value(u"paid_amount"_s))), 3, 0);
    grid->addWidget(line(u"Sisa"_s, idr(d.value(u"outstanding_amount"_s))), 3, 1);
    // The line is left out, and row 4 with it, when no more than a rounding remainder was paid
    // beforehand.
    if (apiDouble(d.value(u"opening_paid_amount"_s)) > Billing::tolerance) {
        // Its caption is far longer than the others, hence the wider slot and a row of its own
        // across all three columns.
        QWidget *opening = BillingWidgets::labelValue(u"Pembayaran historis sebelum masuk sistem"_s,
                                                      idr(d.value(u"opening_paid_amount"_s)), 260,
                                                      u"openingPaidLine"_s);
        grid->addWidget(opening, 4, 0, 1, 3);
    }
    // Equal stretch keeps the columns of the same width whatever the length of their values.
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);
    return box;
}

// A missing or blank quantity is shown as 1, so the line still reads as a number times the unit
// price.
QString InvoiceDetailDialog::itemSubtitle(const QJsonObject &item)
{
    const QString quantity = valueText(item.value(u"quantity"_s)).trimmed();
    return (quantity.isEmpty() ? u"1"_s : quantity) + u" × "_s + idr(item.value(u"unit_price"_s));
}

QWidget *InvoiceDetailDialog::buildItems()
{
    auto *box = new QWidget;
    box->setObjectName(u"itemsList"_s);
    auto *list = new QVBoxLayout(box);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    const QList<QJsonObject> items = readRecords(m_detail.value(u"items"_s));
    // An invoice without readable items gets a notice in place of the list, so the section title
    // does not stand over nothing.
    if (items.isEmpty()) {
        auto *none = Theme::mutedLabel(u"Rincian layanan tidak tersedia."_s);
        none->setObjectName(u"noItems"_s);
        list->addWidget(none);
        return box;
    }
    for (const QJsonObject &item : items) {
        auto *line = new QWidget;
        line->setObjectName(u"itemLine"_s);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *title = new QLabel(compactName(item.value(u"description"_s)));
        title->setFont(Theme::body(13.5, 700));
        auto *subtitle = Theme::mutedLabel(itemSubtitle(item));
        subtitle->setObjectName(u"itemSubtitle"_s);
        subtitle->setFont(Theme::body(12, 600));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        auto *amount = new QLabel(idr(item.value(u"subtotal"_s)));
        amount->setFont(Theme::body(13.5, 800));
        // The texts take the spare width, which keeps the amounts in line at the right edge.
        row->addLayout(texts, 1);
        row->addWidget(amount, 0, Qt::AlignRight | Qt::AlignVCenter);
        list->addWidget(line);
    }
    return box;
}

QString InvoiceDetailDialog::paymentTitle(const QJsonObject &payment)
{
    // A payment flagged as synthetic is shown under a fixed name and its transaction number is not
    // used in the title.
    const QString name = apiBool(payment.value(u"synthetic"_s)) ? u"Pelunasan Benefit"_s
                                                                 : compactName(payment.value(u"transaction_no"_s));
    return name + u" · "_s + idr(payment.value(u"amount"_s));
}

// Gives two lines, or three when change was handed back: time and methods, then received and
// change, then cashier and shift.
QStringList InvoiceDetailDialog::paymentLines(const QJsonObject &payment, const QJsonObject &detail)
{
    QStringList lines{fmtDateTime(payment.value(u"paid_at"_s)) + u" · "_s + compactName(payment.value(u"methods"_s))};
    // Received 150000 for a payment of 120000 has a change of 30000 and gets the extra line; an
    // exact payment has no change and skips it.
    if (apiDouble(payment.value(u"change_amount"_s)) > Billing::tolerance) {
        // Without a recorded received amount, the payment's own amount is shown in its place.
        const QJsonValue received = isPresent(payment.value(u"amount_received"_s)) ? payment.value(u"amount_received"_s)
                                                                                    : payment.value(u"amount"_s);
        lines.append(u"Diterima "_s + idr(received) + u" · Kembalian "_s + idr(payment.value(u"change_amount"_s)));
    }
    // The cashier has the same key in both records, but the shift is "shift_code" in the payment
    // and "cashier_shift_code" in the invoice.
    lines.append(u"Kasir: "_s + compactName(paymentOrInvoice(payment, u"cashier_name"_s, detail, u"cashier_name"_s)) +
                 u" · "_s +
                 compactName(paymentOrInvoice(payment, u"shift_code"_s, detail, u"cashier_shift_code"_s)));
    return lines;
}

// Makes one card per payment, each with its own receipt button. The constructor calls it once; a
// second call would add further buttons to m_printButtons.
QWidget *InvoiceDetailDialog::buildPayments()
{
    auto *box = new QWidget;
    box->setObjectName(u"paymentsList"_s);
    auto *list = new QVBoxLayout(box);
    list->setContentsMargins(0, 0, 0, 4);
    list->setSpacing(10);
    const QList<QJsonObject> payments = readRecords(m_detail.value(u"payments"_s));
    if (payments.isEmpty()) {
        auto *none = Theme::mutedLabel(u"Belum ada pembayaran."_s);
        none->setObjectName(u"noPayments"_s);
        list->addWidget(none);
        return box;
    }
    for (const QJsonObject &payment : payments) {
        HardShadowFrame *card = Theme::makeCard();
        card->setObjectName(u"paymentCard"_s);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 10, 12, 10);
        row->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(paymentTitle(payment));
        title->setObjectName(u"paymentTitle"_s);
        title->setFont(Theme::body(14, 800));
        title->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(title);
        for (const QString &text : paymentLines(payment, m_detail)) {
            auto *line = Theme::mutedLabel(text);
            line->setObjectName(u"paymentLine"_s);
            line->setFont(Theme::body(12.5, 600));
            texts->addWidget(line);
        }
        QPushButton *receipt = Theme::outlinedButton(u"Kwitansi"_s, Icons::Print);
        receipt->setObjectName(u"printReceiptButton"_s);
        // The visible text is the same on every card, so the transaction number tells a screen
        // reader user which receipt is meant.
        receipt->setAccessibleName(u"Cetak kwitansi "_s + compactName(payment.value(u"transaction_no"_s)));
        receipt->setAutoDefault(false);
        // The payment is captured by value because the loop variable is gone long before the
        // click.
        connect(receipt, &QPushButton::clicked, this,
                [this, payment] { QCoro::connect(print(payment), this, [] {}); });
        m_printButtons.append(receipt);
        row->addLayout(texts, 1);
        row->addWidget(receipt, 0, Qt::AlignVCenter);
        list->addWidget(card);
    }
    return box;
}

// Takes the payment by value, so it lives in the coroutine and is still there for the error text
// after the wait.
QCoro::Task<void> InvoiceDetailDialog::print(std::optional<QJsonObject> receiptPayment)
{
    // One document at a time; a refusal of the documents is shown here, under the details.
    if (m_printing)
        co_return;
    // The dialog may be destroyed during the wait. After it, no member may be touched until this
    // pointer has been tested.
    QPointer self(this);
    // Set before the first co_await, so a second request that arrives during the wait finds it and
    // ends at the check above.
    m_printing = true;
    for (QPushButton *button : std::as_const(m_printButtons))
        button->setEnabled(false);
    // A message from an earlier attempt would otherwise stand there while the new one runs.
    m_error->hide();
    try {
        if (receiptPayment)
            co_await TransactionPrinting::printReceipt(this, m_detail, *receiptPayment);
        else
            co_await TransactionPrinting::printInvoice(this, m_detail);
    } catch (const std::exception &error) {
        // A failure can also arrive after the dialog is gone, and then there is no box left to
        // show it in.
        if (!self)
            co_return;
        m_error->setText((receiptPayment ? u"Gagal mencetak kwitansi: "_s : u"Gagal mencetak invoice: "_s) +
                         ::errorText(error));
        m_error->show();
    }
    // The test is needed here too, since a successful print does not pass through the handler
    // above.
    if (!self)
        co_return;
    // Reached after success and after a shown failure alike, so a failed print can be tried again.
    m_printing = false;
    for (QPushButton *button : std::as_const(m_printButtons))
        button->setEnabled(true);
    // Emitted last, when the buttons work again; a slot may then start another print or delete the
    // dialog, as nothing here uses a member afterwards. It tells that the attempt ended, not that
    // it succeeded.
    Q_EMIT printFinished();
}
