#pragma once

#include <QDialog>

// Asked before a checkout is sent after one whose outcome stayed unknown (no answer came back):
// the portal may have recorded that one, so the cashier confirms after checking the transaction
// history. sameCart tells whether the cart is sent unchanged, with the same Idempotency-Key, so
// that the portal will not record it twice.
class ResendConfirmDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit ResendConfirmDialog(bool sameCart, QWidget *parent = nullptr);

    static QString message(bool sameCart);
};
