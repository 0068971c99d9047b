/*
 * Asks a yes or no question in a modal dialog, and uses it to guard the closing of a form. The
 * guard runs as a coroutine: it opens the question, waits for the answer without blocking, then
 * asks the caller's condition again before it rejects the form. A property on the form marks that
 * a question is open, so repeated requests do not stack up.
 */
#include "pages/invoices/confirm_dialog.h"

#include "pages/cashier_shift/shift_dialog_parts.h"
#include "ui/dialog_await.h"
#include "ui/theme.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

ConfirmDialog::ConfirmDialog(const QString &title, const QString &text, const QString &noText,
                             const QString &yesText, Icons::Code yesIcon, bool danger, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"confirmDialog"_s);
    setWindowTitle(title);
    setModal(true);
    setFixedWidth(480);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new Icons::IconLabel(Icons::Warning, 26, danger ? Theme::Error : Theme::Ink), 0, Qt::AlignTop);
    QLabel *heading = Theme::headingLabel(title, 20, 900);
    heading->setObjectName(u"dialogTitle"_s);
    heading->setWordWrap(true);
    top->addWidget(heading, 1);
    column->addLayout(top);

    auto *message = new QLabel(text);
    message->setObjectName(u"confirmMessage"_s);
    message->setWordWrap(true);
    message->setFont(Theme::body(14, 500));
    column->addWidget(message);

    QPushButton *no = Theme::outlinedButton(noText);
    no->setObjectName(u"noButton"_s);
    no->setAccessibleName(noText);
    no->setAutoDefault(false);
    QPushButton *yes = danger ? Theme::dangerButton(yesText, yesIcon) : Theme::filledButton(yesText, yesIcon);
    yes->setObjectName(u"yesButton"_s);
    yes->setAccessibleName(yesText);
    yes->setAutoDefault(false);
    connect(no, &QPushButton::clicked, this, &ConfirmDialog::reject);
    connect(yes, &QPushButton::clicked, this, &ConfirmDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(no);
    buttons->addWidget(yes);
    column->addSpacing(4);
    column->addLayout(buttons);
    // The safe answer has the focus: Enter does not void or resend by accident.
    no->setFocus();
    // Comes last because the wrapped texts get their height only from the fixed width and the
    // finished layout.
    ShiftDialogParts::fitHeightToWidth(this);
}

namespace {

// The mark is a dynamic property of the form itself, so separate calls for the same form see it
// and other forms are not affected.
const char *const askingToClose = "askingToClose";

// The strings are taken by value because the coroutine outlives the caller's statement; references
// could dangle once it is suspended.
QCoro::Task<bool> askToClose(QWidget *parent, QString title, QString text)
{
    // Both the form and the dialog can be destroyed during the wait, so they are held by QPointer
    // and tested afterwards.
    QPointer owner(parent);
    QPointer dialog = new ConfirmDialog(title, text, u"Kembali"_s, u"Tutup"_s, Icons::Warning, false, parent);
    const std::optional<int> result = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    // An empty result never equals Accepted, so a question that ended without an answer counts as
    // a no.
    co_return owner && result == QDialog::Accepted;
}

} // namespace

void closeAfterAsking(QDialog *form, QString title, QString text, std::function<bool()> mayClose)
{
    if (form->property(askingToClose).toBool())
        return;
    form->setProperty(askingToClose, true);
    // With the form as context, the callback is not run once the form is gone.
    QCoro::connect(askToClose(form, std::move(title), std::move(text)), form,
                   [form, mayClose = std::move(mayClose)](bool close) {
                       // Cleared before anything else, so that after a no the next request can ask
                       // again.
                       form->setProperty(askingToClose, false);
                       // mayClose() runs only now because the form's state may have changed while
                       // the question was open. The qualified reject() skips an override in the
                       // form, which could otherwise lead back to this question.
                       if (close && mayClose())
                           form->QDialog::reject();
                   });
}
