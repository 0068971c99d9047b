#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>

class QLabel;
class QPushButton;

// Shown instead of a resend when a payment whose answer was lost turns out to be in the
// transaction history already: "Transaksi ini sudah tercatat: …" with its number, time and
// amount, and the invoice and receipt printed from the invoice's detail.
class RecordedTransactionDialog final : public QDialog
{
    Q_OBJECT

public:
    // transaction: a row of the transaction history.
    RecordedTransactionDialog(ApiClient api, QJsonObject transaction, QWidget *parent = nullptr);
    ~RecordedTransactionDialog() override;

    // Opens the dialog over parent and completes when it is closed (or parent is gone).
    static QCoro::Task<void> show(QWidget *parent, ApiClient api, QJsonObject transaction);

    const QJsonObject &transaction() const { return m_transaction; }
    bool isPrinting() const { return m_printing; }

Q_SIGNALS:
    void printFinished();

private:
    QCoro::Task<void> print(bool receipt);

    ApiClient m_api;
    QJsonObject m_transaction;
    bool m_printing = false;
    QLabel *m_error = nullptr;
    QPushButton *m_invoiceButton = nullptr;
    QPushButton *m_receiptButton = nullptr;
};
