/*
 * Asks the cashier to confirm sending a transaction again when the previous attempt got no answer.
 * The constructor builds the dialog around the text from message(), and the result is the usual
 * QDialog one: accepted for "Kirim Ulang", rejected for "Batal" or closing. Nothing is sent from
 * here; the caller acts on the result.
 */
#include "pages/cashier/resend_confirm_dialog.h"

#include "pages/cashier_shift/shift_dialog_parts.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

ResendConfirmDialog::ResendConfirmDialog(bool sameCart, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"resendConfirmDialog"_s);
    setWindowTitle(u"Kirim Ulang Transaksi?"_s);
    setModal(true);
    setFixedWidth(480);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new Icons::IconLabel(Icons::Warning, 26, Theme::Error), 0, Qt::AlignTop);
    QLabel *title = Theme::headingLabel(u"Kirim Ulang Transaksi?"_s, 20, 900);
    title->setObjectName(u"dialogTitle"_s);
    top->addWidget(title, 1);
    column->addLayout(top);

    auto *text = new QLabel(message(sameCart));
    text->setObjectName(u"resendMessage"_s);
    text->setWordWrap(true);
    text->setFont(Theme::body(14, 500));
    column->addWidget(text);

    QPushButton *cancel = Theme::outlinedButton(u"Batal"_s);
    cancel->setObjectName(u"cancelButton"_s);
    // With auto-default off on both buttons, Enter alone does not pick an answer; the cashier has
    // to choose one.
    cancel->setAutoDefault(false);
    QPushButton *resend = Theme::filledButton(u"Kirim Ulang"_s, Icons::Refresh);
    resend->setObjectName(u"confirmResendButton"_s);
    resend->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &ResendConfirmDialog::reject);
    connect(resend, &QPushButton::clicked, this, &ResendConfirmDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(resend);
    column->addSpacing(4);
    column->addLayout(buttons);
    // Comes last, since the height needed at the fixed width of 480 depends on the wrapped message
    // and on everything else in the column.
    ShiftDialogParts::fitHeightToWidth(this);
}

// Static, so the text can be had without making a dialog. The warning to check the history comes
// first in both cases; sameCart changes only the second paragraph, which says whether the server
// would see a repeat or a new transaction.
QString ResendConfirmDialog::message(bool sameCart)
{
    const QString lead =
        u"Pengiriman transaksi sebelumnya tidak mendapat jawaban dari server, sehingga transaksi itu mungkin sudah tercatat. Periksa menu Riwayat Transaksi terlebih dahulu."_s;
    return lead + u"\n\n"_s +
           (sameCart
                ? u"Transaksi yang sama akan dikirim ulang dengan kode pengiriman yang sama, sehingga server tidak akan mencatatnya dua kali."_s
                : u"Keranjang atau pembayaran sudah berubah, sehingga transaksi ini akan dicatat sebagai transaksi baru."_s);
}
