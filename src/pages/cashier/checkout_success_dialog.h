#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QString>

class QPushButton;

// The confirmation after a successful checkout. It summarises the portal's answer and prints
// the receipt ("kwitansi") and the invoice as often as the cashier wants before the cashier page
// starts the next transaction. The checkout answer has its own shape; the documents read an
// invoice record and a payment record, so the dialog reshapes the answer into those.
class CheckoutSuccessDialog final : public QDialog
{
    Q_OBJECT

public:
    // data: the "data" object of the checkout answer.
    explicit CheckoutSuccessDialog(QJsonObject data, QWidget *parent = nullptr);
    ~CheckoutSuccessDialog() override;

    // The money of this checkout, each taken from the answer's own key and, where the portal
    // left it out, derived from the quote and the payment lines.
    struct Amounts
    {
        double grand = 0;       // the quote's "grand_total"
        double paid = 0;        // "amount_paid", else the sum of the lines' "amount"
        double outstanding = 0; // "outstanding_amount", else grand - paid, not below 0
        double received = 0;    // "amount_received", else the lines' received (or amount)
        double change = 0;      // "change_amount", else the lines' change
    };
    static Amounts amounts(const QJsonObject &data);

    // The payment record of the receipt, made afresh for every print.
    static QJsonObject printablePayment(const QJsonObject &data);
    // The invoice record of both documents; its "payments" hold the printable payment alone.
    static QJsonObject printableInvoice(const QJsonObject &data);

    struct Row
    {
        QString label;
        QString value;
        bool operator==(const Row &) const = default;
    };
    // The label/value rows shown, in order, with the rows that do not apply left out.
    static QList<Row> rows(const QJsonObject &data);
    // "Cicilan Berhasil Disimpan" for an installment, else "Transaksi Berhasil".
    static QString title(const QJsonObject &data);

    const QJsonObject &data() const { return m_data; }
    bool isPrinting() const { return m_printing; }

Q_SIGNALS:
    // A print request has ended (the preview was closed, or it failed with a notice).
    void printFinished();

private:
    QCoro::Task<void> print(bool receipt);

    QJsonObject m_data;
    bool m_printing = false;
    QPushButton *m_invoiceButton = nullptr;
    QPushButton *m_receiptButton = nullptr;
};
