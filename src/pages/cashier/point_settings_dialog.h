#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>
#include <QString>
#include <functional>

class AffixLineEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class ToggleSwitch;

// The cashier page's POST with its path fallback: the body goes to the portal, the answer comes
// back, a failure is raised.
using CashierPost = std::function<QCoro::Task<QJsonObject>(QJsonObject)>;

// "Pengaturan Kasir": the numbering of transactions and receipts and the loyalty points, edited
// on the portal. Accepted after a successful save; rejected when cancelled.
class PointSettingsDialog final : public QDialog
{
    Q_OBJECT

public:
    PointSettingsDialog(CashierPost post, const QJsonObject &settings, QWidget *parent = nullptr);
    ~PointSettingsDialog() override;

    bool isSaving() const { return m_saving; }
    const QString &errorMessage() const { return m_error; }

    void reject() override;

Q_SIGNALS:
    // A save has ended, successfully or not.
    void saveFinished();

private:
    QCoro::Task<void> save();
    void render();

    CashierPost m_post;
    bool m_saving = false;
    QString m_error;

    ToggleSwitch *m_enabled;
    AffixLineEdit *m_value;
    AffixLineEdit *m_basis;
    AffixLineEdit *m_earn;
    QLineEdit *m_transactionPrefix;
    QLineEdit *m_transactionDigits;
    QLabel *m_errorLabel;
    QPushButton *m_cancelButton;
    QPushButton *m_saveButton;
};
