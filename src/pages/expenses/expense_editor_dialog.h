#pragma once

#include "core/api/api_client.h"
#include "pages/expenses/expense_rules.h"

#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <functional>

class BusyButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Input Pengeluaran Klinik": one paid cost. The entry is sent with a request identifier of its
// own, made on the first save that passes the checks and kept for every retry in the same editor,
// so that a submission repeated after a lost answer records nothing new. Accepted with the saved
// entry's date once the server has it.
class ExpenseEditorDialog final : public QDialog
{
    Q_OBJECT

public:
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QDate start)>;

    ExpenseEditorDialog(ApiClient client, QDate today = QDate::currentDate(), QWidget *parent = nullptr);
    ~ExpenseEditorDialog() override;

    void setDatePicker(DatePicker picker);

    Expenses::Entry entry() const;
    const QString &requestId() const { return m_requestId; }
    bool isSaving() const { return m_saving; }
    const QString &errorMessage() const { return m_error; }
    const QDate &savedDate() const { return m_date; }

    QCoro::Task<void> pickDate();
    QCoro::Task<void> save();

protected:
    void reject() override;

private:
    QCoro::Task<std::optional<QDate>> openDatePicker(QDate start);
    void render();

    ApiClient m_client;
    DatePicker m_pickDate;
    QDate m_today;
    QDate m_date;
    QString m_requestId;
    bool m_saving = false;
    QString m_error;

    QPushButton *m_dateButton = nullptr;
    QComboBox *m_category = nullptr;
    QLineEdit *m_description = nullptr;
    QLineEdit *m_amount = nullptr;
    QComboBox *m_method = nullptr;
    QLineEdit *m_vendor = nullptr;
    QLineEdit *m_receipt = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_cancel = nullptr;
    BusyButton *m_save = nullptr;
};
