#pragma once

#include <QDialog>
#include <QJsonObject>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Shows the expected cash of the open shift, takes the count of the physical cash and shows the
// running difference. It talks to no server; the page sends the fields.
class CloseCashierShiftDialog final : public QDialog
{
    Q_OBJECT

public:
    // current: the page's current shift ("opening_cash", "cash_sales_amount", "expected_cash").
    explicit CloseCashierShiftDialog(const QJsonObject &current, QWidget *parent = nullptr);

    double expectedCash() const { return m_expected; }
    // The counted cash as read from the input (whole rupiah).
    double countedCash() const;
    bool canClose() const;
    // "closing_cash_actual" (whole rupiah) and "closing_note" (trimmed).
    QJsonObject fields() const;

    // Red from half a rupiah on, else green.
    static bool differenceIsOff(double difference);

private:
    void updateView();

    double m_expected = 0;
    QLineEdit *m_cash;
    QLabel *m_difference;
    QPlainTextEdit *m_note;
    QPushButton *m_closeButton;
};
