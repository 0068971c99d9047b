/*
 * Tells the cashier that a payment whose reply was lost has been found in the history, and lets
 * its invoice or receipt be printed on the spot. show() merely informs, while ask() adds a button
 * for denying that this is the lost transaction; both go through present(), which opens the
 * dialog, waits and turns the result into a bool. True means the transaction counts as recorded,
 * false that the cashier wants to send again. Printing runs inside the open dialog, with
 * m_printing keeping a second print out.
 */
#include "pages/payments/recorded_transaction_dialog.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "core/json/api_values.h"
#include "pages/cashier_shift/shift_dialog_parts.h"
#include "pages/invoices/billing_requests.h"
#include "pages/invoices/billing_widgets.h"
#include "pages/invoices/invoice_rules.h"
#include "pages/payments/transaction_lookup.h"
#include "ui/dialog_await.h"
#include "ui/hard_shadow_frame.h"
#include "ui/theme.h"
#include "ui/transaction_printing_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

RecordedTransactionDialog::RecordedTransactionDialog(ApiClient api, QJsonObject transaction, bool askIfLost,
                                                     QWidget *parent)
    : QDialog(parent)
    , m_api(std::move(api))
    , m_transaction(std::move(transaction))
{
    // From here on the record is read from m_transaction, as the parameter has been moved from.
    setObjectName(u"recordedTransactionDialog"_s);
    // Asking, the row is a candidate until the cashier says so.
    const QString heading = askIfLost ? u"Transaksi Ditemukan di Riwayat"_s : u"Transaksi Sudah Tercatat"_s;
    setWindowTitle(heading);
    setModal(true);
    setFixedWidth(480);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new Icons::IconLabel(Icons::Info, 26, Theme::Ink), 0, Qt::AlignTop);
    QLabel *title = Theme::headingLabel(heading, 20, 900);
    title->setObjectName(u"dialogTitle"_s);
    top->addWidget(title, 1);
    column->addLayout(top);

    auto *message = new QLabel(askIfLost ? Payments::foundTransactionText(m_transaction)
                                         : Payments::recordedTransactionText(m_transaction));
    message->setObjectName(u"recordedMessage"_s);
    message->setWordWrap(true);
    message->setFont(Theme::body(14, 700));
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(message);
    auto *explanation = Theme::mutedLabel(
        askIfLost
            ? u"Server tidak menjawab saat transaksi dikirim. Transaksi dengan pasien dan nominal yang sama ditemukan di Riwayat Transaksi. Jika ini transaksi yang tadi dikirim, pilih Selesai agar tidak tercatat dua kali. Jika ini transaksi lain (misalnya transaksi sebelumnya), pilih Bukan Transaksi Ini untuk mengirim ulang."_s
            : u"Server tidak menjawab saat pembayaran dikirim, tetapi pembayaran ini ditemukan di Riwayat Transaksi. Pembayaran tidak dikirim ulang agar tidak tercatat dua kali."_s);
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    HardShadowFrame *card = Theme::makeCard();
    card->setObjectName(u"recordedSummary"_s);
    auto *lines = new QVBoxLayout(card);
    lines->setContentsMargins(14, 12, 14, 12);
    lines->setSpacing(6);
    // Each pair becomes one line of the summary card, in this order, giving the cashier the
    // details needed to recognise the transaction.
    const struct
    {
        QString label;
        QString value;
    } rows[] = {
        {u"No. Transaksi"_s, compactName(m_transaction.value(u"transaction_no"_s))},
        {u"Waktu"_s, fmtDateTime(m_transaction.value(u"event_at"_s))},
        {u"Invoice"_s, compactName(m_transaction.value(u"display_invoice_no"_s))},
        {u"Pasien"_s, compactName(m_transaction.value(u"patient_name"_s)) + u" · RM "_s +
                          compactName(m_transaction.value(u"no_rm"_s))},
        {u"Metode"_s, compactName(m_transaction.value(u"methods"_s))},
        {u"Nominal"_s, idr(m_transaction.value(u"amount"_s))},
    };
    for (const auto &row : rows)
        lines->addWidget(BillingWidgets::labelValue(row.label, row.value, 110, u"recordedLine"_s));
    column->addWidget(card);

    // Exists only when asking, so a dialog opened by show() has no button that leads to
    // NotTheLostSale.
    if (askIfLost) {
        auto *other = Theme::outlinedButton(u"Bukan Transaksi Ini"_s, Icons::Refresh);
        other->setObjectName(u"notTheLostSaleButton"_s);
        other->setAccessibleName(u"Bukan transaksi ini, kirim ulang transaksi yang tadi"_s);
        // Push buttons in a dialog are auto-default, so Enter could otherwise press this one and
        // lead to the payment being sent again.
        other->setAutoDefault(false);
        connect(other, &QPushButton::clicked, this, [this] {
            // Ignored while a print is under way, so the dialog is not answered with a resend in
            // the middle of printing that same transaction.
            if (!m_printing)
                done(NotTheLostSale);
        });
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(other);
        column->addLayout(row);
    }

    const BillingWidgets::PrintFoot foot = BillingWidgets::addPrintFoot(column, u"Cetak invoice transaksi ini"_s,
                                                                        u"Cetak kwitansi transaksi ini"_s);
    m_error = foot.error;
    m_invoiceButton = foot.invoice;
    m_receiptButton = foot.receipt;
    // Without its invoice the transaction has nothing to print.
    const bool printable = apiInt(m_transaction.value(u"invoice_id"_s)) > 0;
    // print() relies on this: it does not test the invoice id itself and enables both buttons
    // again when it ends, which is right only because it cannot be started from here without an
    // invoice.
    m_invoiceButton->setEnabled(printable);
    m_receiptButton->setEnabled(printable);
    connect(m_invoiceButton, &QPushButton::clicked, this, [this] { QCoro::connect(print(false), this, [] {}); });
    connect(m_receiptButton, &QPushButton::clicked, this, [this] { QCoro::connect(print(true), this, [] {}); });
    connect(foot.done, &QPushButton::clicked, this, &RecordedTransactionDialog::accept);
    // Comes last, because the height of the wrapped texts depends on the fixed width and on
    // everything added above.
    ShiftDialogParts::fitHeightToWidth(this);
}

RecordedTransactionDialog::~RecordedTransactionDialog() = default;

// Waits until the dialog is closed and drops the answer, as there is no question to decide.
QCoro::Task<void> RecordedTransactionDialog::show(QWidget *parent, ApiClient api, QJsonObject transaction)
{
    QCoro::Task<bool> showing = present(parent, std::move(api), std::move(transaction), false);
    co_await std::move(showing);
}

// Resolves to false only when the cashier chose "Bukan Transaksi Ini"; any other outcome stands
// for a transaction that must not be sent twice.
QCoro::Task<bool> RecordedTransactionDialog::ask(QWidget *parent, ApiClient api, QJsonObject transaction)
{
    return present(parent, std::move(api), std::move(transaction), true);
}

QCoro::Task<bool> RecordedTransactionDialog::present(QWidget *parent, ApiClient api, QJsonObject transaction,
                                                     bool askIfLost)
{
    QPointer owner(parent);
    // With no parent nothing is shown and the answer is true, the side that does not send the
    // payment again.
    if (!owner)
        co_return true;
    QPointer dialog = new RecordedTransactionDialog(std::move(api), std::move(transaction), askIfLost, parent);
    const std::optional<int> result = co_await openAndWait(dialog);
    // Closing the parent during the wait can delete the dialog as its child, so both pointers are
    // tested before it is released here.
    if (owner && dialog)
        dialog->deleteLater();
    // An empty optional also differs from NotTheLostSale, so a dialog that went away without a
    // result counts as recorded, just like one closed with the done button.
    co_return result != NotTheLostSale;
}

// Fetches the invoice detail anew for each print and passes it to the receipt or the invoice
// printer. A call during a running print returns at once.
QCoro::Task<void> RecordedTransactionDialog::print(bool receipt)
{
    if (m_printing)
        co_return;
    // The dialog can be closed and deleted during either wait below; this pointer is tested after
    // them before members are used.
    QPointer self(this);
    m_printing = true;
    m_invoiceButton->setEnabled(false);
    m_receiptButton->setEnabled(false);
    m_error->hide();
    const ApiClient api = m_api;
    try {
        const QJsonObject detail = co_await Billing::invoiceDetail(api, apiInt(m_transaction.value(u"invoice_id"_s)));
        if (!self)
            co_return;
        if (receipt) {
            // The receipt is for this one payment, so its data is derived from the detail together
            // with the transaction; the invoice needs the detail alone.
            QJsonObject payment = Billing::transactionReceiptPayment(detail, m_transaction);
            co_await TransactionPrinting::printReceipt(this, detail, std::move(payment));
        } else {
            co_await TransactionPrinting::printInvoice(this, detail);
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_error->setText((receipt ? u"Gagal mencetak kwitansi: "_s : u"Gagal mencetak invoice: "_s) +
                         ::errorText(error));
        m_error->show();
        // The error line was hidden when the height was last set, so the dialog is fitted again to
        // make room for it.
        ShiftDialogParts::fitHeightToWidth(this);
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so a failed print can be tried again;
    // printFinished() therefore marks the end of an attempt, not its success.
    m_printing = false;
    m_invoiceButton->setEnabled(true);
    m_receiptButton->setEnabled(true);
    Q_EMIT printFinished();
}
