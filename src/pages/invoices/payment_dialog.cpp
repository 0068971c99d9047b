/*
 * Shows a form for paying an invoice and keeps it in step with an InvoicePaymentModel, which holds
 * the method, amounts, calculation and saving state. Edits go from the widgets into the model; its
 * changed signal brings them back through render(), which redraws the form from the model. Saving
 * runs as a coroutine in the model, which can ask to resend or show a recorded transaction through
 * two callbacks installed by the constructor. The finished signal accepts the dialog, while
 * reject() holds back closing during a save or after one with an unknown outcome.
 */
#include "pages/invoices/payment_dialog.h"

#include "core/format/format.h"
#include "pages/cashier/affix_line_edit.h"
#include "pages/invoices/confirm_dialog.h"
#include "pages/invoices/invoice_payment.h"
#include "pages/invoices/invoice_rules.h"
#include "pages/payments/recorded_transaction_dialog.h"
#include "pages/invoices/billing_widgets.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_await.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int dialogWidth = 540;
const QColor changeGreen{0x16, 0x65, 0x34};
const QColor changeBackground{0xDC, 0xFC, 0xE7};
const QColor calmBackground{0xFC, 0xFD, 0xFC};
const QColor infoBackground{0xEE, 0xF2, 0xF7};
const QColor errorRed{0xB9, 0x1C, 0x1C};

// Makes one selectable text line of the calculator box. The label starts empty because render()
// writes the text.
QLabel *calculatorLine(const QString &objectName, int weight)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setFont(Theme::body(13.5, weight));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// The model is a child of the dialog and lives as long as it does. The widgets are created and
// filled first, then the model's signals are connected, and only then is the first render() made.
PaymentDialog::PaymentDialog(ApiClient api, QJsonObject invoice, QWidget *parent)
    : QDialog(parent)
    , m_model(new InvoicePaymentModel(std::move(api), std::move(invoice), this))
{
    setObjectName(u"paymentDialog"_s);
    setWindowTitle(u"Bayar / Cicil Tagihan"_s);
    setModal(true);
    setFixedWidth(dialogWidth);
    // The constructor argument has been moved into the model, so the record is read back from
    // there.
    const QJsonObject &record = m_model->invoice();

    auto *content = new QWidget;
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(24, 20, 24, 12);
    form->setSpacing(12);
    QLabel *title = Theme::headingLabel(u"Bayar / Cicil Tagihan"_s, 20, 900);
    title->setObjectName(u"dialogTitle"_s);
    form->addWidget(title);

    auto *info = new QFrame;
    info->setObjectName(u"invoiceInfo"_s);
    // The rule names the frame by its object name because QLabel is itself a QFrame: a plain
    // QFrame selector would also draw the border around each label inside.
    info->setStyleSheet(u"QFrame#invoiceInfo { background-color: %1; border: 1px solid %2; border-radius: 6px; }"_s.arg(
        infoBackground.name(), Theme::Ink.name()));
    auto *infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(14, 10, 14, 10);
    infoLayout->setSpacing(3);
    auto *number = new QLabel(compactName(record.value(u"invoice_no"_s)));
    number->setObjectName(u"invoiceNumber"_s);
    number->setFont(Theme::body(15, 800));
    auto *patient = new QLabel(compactName(record.value(u"patient_name_snapshot"_s)) + u" · RM "_s +
                               compactName(record.value(u"no_rm"_s)));
    patient->setObjectName(u"invoicePatient"_s);
    patient->setFont(Theme::body(13.5, 500));
    auto *balance = new QLabel(u"Sisa tagihan: "_s + idrExact(m_model->balance()));
    balance->setObjectName(u"invoiceBalance"_s);
    balance->setFont(Theme::body(13.5, 800));
    for (QLabel *label : {number, patient, balance}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setStyleSheet(u"background: transparent; border: none;"_s);
        infoLayout->addWidget(label);
    }
    form->addWidget(info);

    auto *shiftNote = Theme::mutedLabel(
        u"Pembayaran menggunakan Shift Kasir yang sedang aktif. Nama kasir pada kwitansi diambil dari Shift Kasir tersebut."_s);
    shiftNote->setObjectName(u"shiftNote"_s);
    shiftNote->setFont(Theme::body(12, 500));
    shiftNote->setWordWrap(true);
    form->addWidget(shiftNote);

    // The two parts: a method and an amount each.
    QWidget *rows[2] = {};
    // Both rows are built here but placed later, since the check box for the second method goes
    // between them. Object names count from 1 while the model counts parts from 0, so amountInput2
    // belongs to part 1.
    for (int part = 0; part < 2; ++part) {
        const QString n = QString::number(part + 1);
        auto *methodLabel = Theme::fieldLabel(u"Metode "_s + n);
        m_methods[part] = new QComboBox;
        m_methods[part]->setObjectName(u"methodInput"_s + n);
        m_methods[part]->setAccessibleName(u"Metode "_s + n);
        // StrongFocus takes focus by Tab and by click but not by the mouse wheel, so scrolling
        // over the box does not move the focus to it.
        m_methods[part]->setFocusPolicy(Qt::StrongFocus);
        m_methods[part]->addItems(Billing::paymentMethods());
        m_methods[part]->setCurrentText(m_model->method(part));
        methodLabel->setBuddy(m_methods[part]);
        m_amountLabels[part] = Theme::fieldLabel(Billing::amountLabel(m_model->method(part), part + 1));
        m_amountLabels[part]->setObjectName(u"amountLabel"_s + n);
        m_amounts[part] = new AffixLineEdit;
        m_amounts[part]->setObjectName(u"amountInput"_s + n);
        m_amounts[part]->setPrefix(u"Rp "_s);
        m_amounts[part]->setText(m_model->amount(part));
        m_amounts[part]->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // This only limits which characters can be typed and how many; turning the text into an
        // amount is left to the model. "Rp 150.000" passes with 10 of the 24 characters, an empty
        // field passes too, and a minus sign is refused.
        m_amounts[part]->setValidator(
            new QRegularExpressionValidator(QRegularExpression(u"[0-9Rp .,]{0,24}"_s), m_amounts[part]));
        m_amountLabels[part]->setBuddy(m_amounts[part]);
        auto *grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(4);
        grid->addWidget(methodLabel, 0, 0);
        grid->addWidget(m_amountLabels[part], 0, 1);
        grid->addWidget(m_methods[part], 1, 0);
        grid->addWidget(m_amounts[part], 1, 1);
        grid->setColumnStretch(0, 2);
        grid->setColumnStretch(1, 3);
        rows[part] = new QWidget;
        rows[part]->setLayout(grid);
        const int index = part;
        // Connected after the box was filled and set to the model's method, so that setup does not
        // come back as a user's choice. The index is captured by value, which gives each handler
        // its own part.
        connect(m_methods[part], &QComboBox::currentTextChanged, this,
                [this, index](const QString &method) { m_model->setMethod(index, method); });
        // textEdited is emitted for the user's edits only, not for setText(), so the text written
        // by render() does not return to the model as new input.
        connect(m_amounts[part], &QLineEdit::textEdited, this,
                [this, index](const QString &text) { m_model->setAmount(index, text); });
    }
    form->addWidget(rows[0]);

    m_second = new QCheckBox(u"Gunakan metode pembayaran kedua"_s);
    m_second->setObjectName(u"secondMethodCheck"_s);
    m_second->setAccessibleName(u"Gunakan metode pembayaran kedua"_s);
    m_second->setFont(Theme::body(13.5, 700));
    // render() sets this box from the model as well. toggled is emitted only when the state really
    // changes, so the two do not call each other endlessly.
    connect(m_second, &QCheckBox::toggled, m_model, &InvoicePaymentModel::setSecondMethod);
    auto *secondHint = Theme::mutedLabel(u"Contoh: Cash + QRIS / Transfer"_s);
    secondHint->setFont(Theme::body(12, 500));
    secondHint->setContentsMargins(26, 0, 0, 0);
    form->addWidget(m_second);
    form->addWidget(secondHint);
    m_secondRow = rows[1];
    m_secondRow->setObjectName(u"secondMethodRow"_s);
    form->addWidget(m_secondRow);

    m_calculator = new QFrame;
    m_calculator->setObjectName(u"calculatorBox"_s);
    auto *calculator = new QVBoxLayout(m_calculator);
    calculator->setContentsMargins(14, 10, 14, 10);
    calculator->setSpacing(3);
    auto *calculatorTitle = new QLabel(u"Kalkulator Pembayaran"_s);
    calculatorTitle->setFont(Theme::body(14, 900));
    m_received = calculatorLine(u"receivedLabel"_s, 500);
    m_applied = calculatorLine(u"appliedLabel"_s, 500);
    m_change = calculatorLine(u"changeLabel"_s, 900);
    m_remaining = calculatorLine(u"remainingLabel"_s, 700);
    m_calculationError = calculatorLine(u"calculationError"_s, 800);
    m_calculationError->setFont(Theme::body(12, 800));
    m_calculationError->setWordWrap(true);
    for (QLabel *label : {calculatorTitle, m_received, m_applied, m_change, m_remaining, m_calculationError}) {
        label->setAttribute(Qt::WA_TranslucentBackground);
        calculator->addWidget(label);
    }
    form->addWidget(m_calculator);

    auto *notesLabel = Theme::fieldLabel(u"Catatan pembayaran"_s);
    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(u"notesInput"_s);
    m_notes->setAccessibleName(u"Catatan pembayaran"_s);
    m_notes->setTabChangesFocus(true);
    // Room for two lines of text plus 18 pixels for the frame and margins: a line spacing of 17
    // gives a height of 52.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 18);
    notesLabel->setBuddy(m_notes);
    // Notes travel in this direction only. render() does not write them back, so the cursor stays
    // where it is while the user types.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] { m_model->setNotes(m_notes->toPlainText()); });
    form->addWidget(notesLabel);
    form->addWidget(m_notes);

    m_error = Theme::errorBox();
    m_error->setObjectName(u"dialogError"_s);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addWidget(m_error);
    form->addStretch(1);

    const BillingWidgets::FormButtons buttons =
        BillingWidgets::layOutFormDialog(this, content, u"Simpan Pembayaran"_s, Icons::Payments, u"savePaymentButton"_s);
    m_cancel = buttons.cancel;
    m_save = buttons.save;
    // The empty continuation is enough because the outcome arrives through the model's changed and
    // finished signals. Passing this as context ties the continuation to the dialog's lifetime.
    connect(m_save, &QPushButton::clicked, this, [this] { QCoro::connect(m_model->save(), this, [] {}); });

    // Both callbacks return a task with a bool, so the model can wait for the user's answer
    // without blocking the event loop. They capture this, which is sound because the model belongs
    // to the dialog.
    m_model->setResendConfirmation([this](bool same) { return confirmResend(same); });
    m_model->setRecordedDisplay([this](QJsonObject transaction) { return showRecorded(std::move(transaction)); });
    // Connected only now that the widgets exist, because render() dereferences them without null
    // checks. The direct call below draws the starting state, for which no signal has been
    // received.
    connect(m_model, &InvoicePaymentModel::changed, this, &PaymentDialog::render);
    connect(m_model, &InvoicePaymentModel::finished, this, &PaymentDialog::accept);
    render();
    BillingWidgets::fitFormDialog(this, content, dialogWidth, 760);
    // With the proposed amount selected, the first key typed replaces it instead of adding to it.
    m_amounts[0]->setFocus();
    m_amounts[0]->selectAll();
}

PaymentDialog::~PaymentDialog() = default;

// QDialog sends Escape and the window's close button through reject(), so the checks here cover
// those ways out too. Acceptance after a posted payment goes through accept() and is not held up
// by them.
void PaymentDialog::reject()
{
    // A payment on its way is not left behind unseen: the dialog stays until it has an answer.
    if (m_model->isSaving())
        return;
    // A payment whose answer was lost may be on the invoice already: closing is a choice.
    if (m_model->isOutcomeUnknown()) {
        // reject() returns without closing here and leaves that to the helper. The last argument
        // reads the saving state at the time it is called, not its value at this moment.
        closeAfterAsking(
            this, u"Tutup Pembayaran?"_s,
            u"Server belum menjawab pengiriman pembayaran ini, jadi belum pasti apakah pembayaran sudah tercatat. Setelah dialog ditutup, periksa sisa tagihan dan Riwayat Transaksi sebelum mengulang pembayaran."_s,
            [this] { return !m_model->isSaving(); });
        return;
    }
    QDialog::reject();
}

// Copies the model's state into the widgets and changes nothing in the model by itself. It runs on
// each changed signal, also in the middle of typing, so repeating it with the same state must have
// no visible effect.
void PaymentDialog::render()
{
    const bool saving = m_model->isSaving();
    const Billing::PaymentCalculation calculation = m_model->calculation();
    for (int part = 0; part < 2; ++part) {
        m_amountLabels[part]->setText(Billing::amountLabel(m_model->method(part), part + 1));
        m_amounts[part]->setAccessibleName(m_amountLabels[part]->text());
        // setText() moves the cursor to the end and drops the selection and the undo history.
        // Writing only a differing text lets the user edit in the middle of an amount.
        if (m_amounts[part]->text() != m_model->amount(part))
            m_amounts[part]->setText(m_model->amount(part));
        m_methods[part]->setEnabled(!saving);
        m_amounts[part]->setEnabled(!saving);
    }
    m_second->setChecked(m_model->usesSecondMethod());
    m_second->setEnabled(!saving);
    m_secondRow->setVisible(m_model->usesSecondMethod());
    m_notes->setEnabled(!saving);

    // Change counts only above the tolerance, so a tiny remainder from floating-point arithmetic
    // does not turn the box green. The Kembalian line itself is shown either way.
    const bool hasChange = calculation.change > Billing::tolerance;
    m_received->setText(u"Uang diterima: "_s + idrExact(calculation.received));
    m_applied->setText(u"Masuk ke tagihan: "_s + idrExact(calculation.applied));
    m_change->setText(u"Kembalian: "_s + idrExact(calculation.change));
    m_change->setStyleSheet(u"color: %1;"_s.arg((hasChange ? changeGreen : Theme::Ink).name()));
    m_remaining->setText(u"Sisa tagihan: "_s + idrExact(calculation.remaining));
    m_calculationError->setText(calculation.error);
    m_calculationError->setStyleSheet(u"color: %1;"_s.arg(errorRed.name()));
    m_calculationError->setVisible(!calculation.error.isEmpty());
    m_calculator->setProperty("hasChange", hasChange);
    m_calculator->setStyleSheet(u"QFrame#calculatorBox { background-color: %1; border: 1px solid %2; border-radius: 6px; }"_s.arg(
        (hasChange ? changeBackground : calmBackground).name(), Theme::Ink.name()));

    m_error->setText(m_model->errorMessage());
    m_error->setVisible(!m_model->errorMessage().isEmpty());
    m_cancel->setEnabled(!saving);
    m_save->setBusy(saving);
}

QCoro::Task<bool> PaymentDialog::confirmResend(bool samePayment)
{
    // The dialog can be destroyed while this coroutine waits for the answer. The guarded pointer
    // lets the last line find that out without touching the object.
    QPointer self(this);
    const QString text =
        u"Pengiriman pembayaran sebelumnya tidak mendapat jawaban dari server, dan pembayaran itu tidak ditemukan di Riwayat Transaksi."_s +
        u"\n\n"_s +
        (samePayment
             ? u"Pembayaran yang sama akan dikirim ulang dengan kode pengiriman yang sama, sehingga server tidak akan mencatatnya dua kali."_s
             : u"Nominal atau metode sudah berubah, sehingga pembayaran ini akan dicatat sebagai pembayaran baru."_s);
    // The question is a child of this dialog and goes away with it, which is why its pointer is
    // guarded too and checked before deleteLater().
    QPointer dialog = new ConfirmDialog(u"Kirim Ulang Pembayaran?"_s, text, u"Batal"_s, u"Kirim Ulang"_s,
                                        Icons::Refresh, false, this);
    const std::optional<int> result = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    // An empty result compares unequal to Accepted, so a question that ended without an answer
    // counts as no. Only an explicit acceptance with this dialog still alive gives true.
    co_return self && result == QDialog::Accepted;
}

QCoro::Task<bool> PaymentDialog::showRecorded(QJsonObject transaction)
{
    // This hands on the task of ask() directly and is not a coroutine itself, so no further frame
    // has to keep the dialog pointer valid.
    return RecordedTransactionDialog::ask(this, m_model->api(), std::move(transaction));
}
