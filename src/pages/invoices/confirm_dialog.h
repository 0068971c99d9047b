#pragma once

#include "ui/icons.h"

#include <QCoroTask>
#include <QDialog>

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

// Before closing a form whose last save got no answer (the record may have been made): asks with
// the title and text, "Kembali" and "Tutup". True when the cashier chooses to close.
QCoro::Task<bool> confirmClosingUnanswered(QWidget *parent, QString title, QString text);
