/*
 * Shows the change and the bill in a modal warning and turns the answer into the dialog's result.
 * Both amounts pass through idr, once in the large error-coloured line and again in the sentence
 * that message builds. Nothing is stored: one button rejects, the other accepts, and the caller
 * reads only that result.
 */
#include "pages/cashier/change_confirm_dialog.h"

#include "core/format/format.h"
#include "pages/cashier_shift/shift_dialog_parts.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

// The amounts are shown, not compared, so the decision to ask has to be made before the dialog is
// built.
ChangeConfirmDialog::ChangeConfirmDialog(double change, double total, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"changeConfirmDialog"_s);
    setWindowTitle(u"Periksa Kembalian"_s);
    setModal(true);
    setFixedWidth(480);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new Icons::IconLabel(Icons::Warning, 26, Theme::Error), 0, Qt::AlignTop);
    QLabel *title = Theme::headingLabel(u"Periksa Kembalian"_s, 20, 900);
    title->setObjectName(u"dialogTitle"_s);
    top->addWidget(title, 1);
    column->addLayout(top);

    auto *figure = new QLabel(u"Kembalian "_s + idr(change));
    figure->setObjectName(u"changeFigure"_s);
    figure->setFont(Theme::heading(24, 900));
    figure->setStyleSheet(u"QLabel { color: %1; }"_s.arg(Theme::Error.name()));
    column->addWidget(figure);

    auto *text = new QLabel(message(change, total));
    text->setObjectName(u"changeMessage"_s);
    text->setWordWrap(true);
    text->setFont(Theme::body(14, 500));
    column->addWidget(text);

    QPushButton *back = Theme::outlinedButton(u"Periksa Lagi"_s);
    back->setObjectName(u"checkAgainButton"_s);
    back->setDefault(true);
    QPushButton *send = Theme::filledButton(u"Ya, Kembalian Benar"_s, Icons::Check);
    send->setObjectName(u"confirmChangeButton"_s);
    // An auto-default button becomes the default one as soon as it gets the focus; with this off,
    // tabbing to it leaves the default on "Periksa Lagi".
    send->setAutoDefault(false);
    connect(back, &QPushButton::clicked, this, &ChangeConfirmDialog::reject);
    connect(send, &QPushButton::clicked, this, &ChangeConfirmDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(back);
    buttons->addWidget(send);
    column->addSpacing(4);
    column->addLayout(buttons);
    // Comes after the whole layout is filled, because the height of the wrapped message depends on
    // the fixed width of 480.
    ShiftDialogParts::fitHeightToWidth(this);
    // The safe answer has the focus: Enter goes back to the amounts.
    back->setFocus();
}

// With 1,750,000,000 typed for a bill of 175,000, change is 1,749,825,000 and total 175,000.
QString ChangeConfirmDialog::message(double change, double total)
{
    return u"Kembalian "_s + idr(change) + u" lebih besar dari total tagihan "_s + idr(total) +
           u". Pastikan nominal uang diterima sudah diketik dengan benar sebelum transaksi disimpan."_s;
}
