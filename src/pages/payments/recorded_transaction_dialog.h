#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>

class QLabel;
class QPushButton;

// Shown instead of a resend when a payment whose answer was lost turns out to be in the
// transaction history already: "Transaksi ini sudah tercatat: …" with its number, time and
// amount, and the invoice and receipt printed from the invoice's detail. The history cannot tell
// an identical sale or payment (another counter's, a colleague's on the same invoice) from the
// lost one, so the checkout and the invoice payment ask: the cashier may answer "Bukan Transaksi
// Ini" and go on to send it again.
class RecordedTransactionDialog final : public QDialog
{
    Q_OBJECT

public:
    // What the dialog closed with when the cashier said the row is another sale.
    static constexpr int NotTheLostSale = 2;

    // transaction: a row of the transaction history. askIfLost: offer "Bukan Transaksi Ini".
    RecordedTransactionDialog(ApiClient api, QJsonObject transaction, bool askIfLost = false,
                              QWidget *parent = nullptr);
    ~RecordedTransactionDialog() override;

    // Opens the dialog over parent and completes when it is closed (or parent is gone).
    static QCoro::Task<void> show(QWidget *parent, ApiClient api, QJsonObject transaction);
    // The same, offering "Bukan Transaksi Ini": false when the cashier chose it, true otherwise
    // (closing the dialog in any other way keeps the row as the lost sale: nothing is resent).
    static QCoro::Task<bool> ask(QWidget *parent, ApiClient api, QJsonObject transaction);

    const QJsonObject &transaction() const { return m_transaction; }
    bool isPrinting() const { return m_printing; }

Q_SIGNALS:
    void printFinished();

private:
    // Opens the dialog over parent; false when the cashier answered "Bukan Transaksi Ini".
    static QCoro::Task<bool> present(QWidget *parent, ApiClient api, QJsonObject transaction, bool askIfLost);
    QCoro::Task<void> print(bool receipt);

    ApiClient m_api;
    QJsonObject m_transaction;
    bool m_printing = false;
    QLabel *m_error = nullptr;
    QPushButton *m_invoiceButton = nullptr;
    QPushButton *m_receiptButton = nullptr;
};
