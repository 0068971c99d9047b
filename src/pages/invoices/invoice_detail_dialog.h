#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;

// One invoice as the portal's detail gives it: its parties, dates and amounts, the service items
// and every payment with a reprint of its receipt; the invoice printed, and, for a session that
// may take payments and an invoice with a balance, "Bayar Cicilan", which closes the dialog as
// accepted with payRequested() set so that the invoice list starts the payment. The dialog holds
// no state of its own and changes nothing itself.
class InvoiceDetailDialog final : public QDialog
{
    Q_OBJECT

public:
    InvoiceDetailDialog(QJsonObject detail, bool mayTakePayments, QWidget *parent = nullptr);
    ~InvoiceDetailDialog() override;

    bool payRequested() const { return m_payRequested; }
    bool offersPayment() const;
    bool isPrinting() const { return m_printing; }

    // The texts of a payment card: its title and its two or three subtitle lines.
    static QString paymentTitle(const QJsonObject &payment);
    static QStringList paymentLines(const QJsonObject &payment, const QJsonObject &detail);
    // An item's line: its title, "quantity × price", and its subtotal.
    static QString itemSubtitle(const QJsonObject &item);

Q_SIGNALS:
    void printFinished();

private:
    QCoro::Task<void> print(std::optional<QJsonObject> receiptPayment);
    QWidget *buildDetails();
    QWidget *buildItems();
    QWidget *buildPayments();

    QJsonObject m_detail;
    bool m_mayTakePayments;
    bool m_payRequested = false;
    bool m_printing = false;
    QLabel *m_error = nullptr;
    QList<QPushButton *> m_printButtons;
};
