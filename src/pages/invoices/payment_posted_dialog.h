#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;

// "Pembayaran Berhasil": the payment just posted on an invoice, read from the invoice's detail,
// with the invoice and the receipt printed as often as the cashier wants.
class PaymentPostedDialog final : public QDialog
{
    Q_OBJECT

public:
    PaymentPostedDialog(QJsonObject detail, QJsonObject payment, QWidget *parent = nullptr);
    ~PaymentPostedDialog() override;

    struct Row
    {
        QString label;
        QString value;
        bool operator==(const Row &) const = default;
    };
    // The label/value lines, in order; "Kembalian" only when there is change.
    static QList<Row> rows(const QJsonObject &detail, const QJsonObject &payment);

    bool isPrinting() const { return m_printing; }

Q_SIGNALS:
    void printFinished();

private:
    QCoro::Task<void> print(bool receipt);

    QJsonObject m_detail;
    QJsonObject m_payment;
    bool m_printing = false;
    QLabel *m_error = nullptr;
    QPushButton *m_invoiceButton = nullptr;
    QPushButton *m_receiptButton = nullptr;
};
