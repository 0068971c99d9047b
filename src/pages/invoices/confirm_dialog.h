#pragma once

#include "ui/icons.h"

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
