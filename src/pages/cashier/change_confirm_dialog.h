#pragma once

#include <QDialog>

// Asked before a checkout whose change is larger than the bill and larger than Rp 1.000.000: such
// change is far more often a typing slip in the cash received (Rp 1.750.000.000 for Rp 175.000)
// than money really handed back. It shows the change and the bill; "Periksa Lagi" (the default)
// returns to the amounts, "Ya, Kembalian Benar" sends the sale.
class ChangeConfirmDialog final : public QDialog
{
    Q_OBJECT

public:
    ChangeConfirmDialog(double change, double total, QWidget *parent = nullptr);

    static QString message(double change, double total);
};
