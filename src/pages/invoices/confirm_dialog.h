#pragma once

#include "ui/icons.h"

#include <QDialog>
#include <functional>

// A question before something that cannot be taken back (voiding an expense, sending a payment
// again): a title, the text, and two buttons; accepted on the affirmative one. Escape and the
// negative button reject it.
class ConfirmDialog final : public QDialog
{
    Q_OBJECT

public:
    ConfirmDialog(const QString &title, const QString &text, const QString &noText, const QString &yesText,
                  Icons::Code yesIcon = Icons::Check, bool danger = false, QWidget *parent = nullptr);
};

// Closing a form whose last save got no answer (the record may have been made) is a choice: asks
// with the title and text, "Kembali" and "Tutup", and closes the form (QDialog::reject) when the
// cashier chooses to and mayClose() still holds then. A second request while the question is open
// does nothing.
void closeAfterAsking(QDialog *form, QString title, QString text, std::function<bool()> mayClose);
