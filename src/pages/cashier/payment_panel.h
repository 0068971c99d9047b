#pragma once

#include "pages/cashier/cashier_logic.h"
#include "pages/cashier/payment_calculation.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class BusyButton;
class HardShadowFrame;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The payment part of the cashier's summary panel: the "Lunas" / "Cicilan" switch, the
// installment figures and due date, the payment lines, the calculator, the shift line, the
// notes and the main button. It holds no state of its own: the cashier page keeps the
// transaction, applies the rules and draws this panel from it with render(); what the cashier
// does here comes back as signals.
class PaymentPanel final : public QWidget
{
    Q_OBJECT

public:
    struct View
    {
        QString type = Cashier::FullPayment;
        std::optional<QDate> dueDate;
        QList<Cashier::PaymentPart> lines;
        Cashier::PaymentCalculation calculation;
        // The total on screen: the quote's, or the cart's gross before a quote.
        double total = 0;
        // The context's "cashier_shift".
        QJsonObject shift;
        QString notes;
        // A quote exists and no checkout runs.
        bool canCheckout = false;
        bool checkingOut = false;
    };

    explicit PaymentPanel(QWidget *parent = nullptr);

    void render(const View &view);

    // The controls of a payment line, for the page's tests; nullptr past the last line.
    QComboBox *methodInput(qsizetype line) const;
    QLineEdit *amountInput(qsizetype line) const;
    QAbstractButton *removeButton(qsizetype line) const;
    qsizetype lineCount() const { return m_rows.size(); }
    QAbstractButton *checkoutButton() const;

Q_SIGNALS:
    void typeChosen(const QString &type);
    void methodChosen(qsizetype line, const QString &method);
    void amountEdited(qsizetype line, const QString &text);
    void addLineRequested();
    void removeLineRequested(qsizetype line);
    void dueDateRequested();
    void notesEdited(const QString &notes);
    void checkoutRequested();

private:
    struct LineRow
    {
        QWidget *frame = nullptr;
        QLabel *methodLabel = nullptr;
        QComboBox *method = nullptr;
        QLabel *amountLabel = nullptr;
        QLineEdit *amount = nullptr;
        QLabel *cashNote = nullptr;
        QAbstractButton *remove = nullptr;
    };
    // A label and its value on one line of a figures box.
    struct Figure
    {
        QWidget *row = nullptr;
        QLabel *value = nullptr;
    };

    QWidget *buildTypeSwitch();
    QWidget *buildInstallmentBox();
    QWidget *buildCalculatorBox();
    QWidget *buildShiftBox();
    Figure addFigure(QVBoxLayout *column, const QString &label, const QString &objectName);
    LineRow buildLineRow(qsizetype index);
    void rebuildLines(qsizetype count);
    void renderLines(const View &view);

    QButtonGroup *m_typeGroup = nullptr;
    QPushButton *m_fullButton = nullptr;
    QPushButton *m_installmentButton = nullptr;

    QWidget *m_installmentBox = nullptr;
    Figure m_installmentReceived;
    Figure m_installmentApplied;
    Figure m_installmentChange;
    Figure m_installmentRemaining;
    QPushButton *m_dueDateField = nullptr;
    QPushButton *m_dueDateButton = nullptr;

    QVBoxLayout *m_linesColumn = nullptr;
    QList<LineRow> m_rows;

    HardShadowFrame *m_calculatorBox = nullptr;
    Figure m_calcTotal;
    Figure m_calcReceived;
    Figure m_calcApplied;
    Figure m_calcChange;
    Figure m_calcShort;
    QLabel *m_calcError = nullptr;

    QPushButton *m_addLineButton = nullptr;
    QLabel *m_shiftText = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    BusyButton *m_checkoutButton = nullptr;
    QLabel *m_checkoutNote = nullptr;
};
