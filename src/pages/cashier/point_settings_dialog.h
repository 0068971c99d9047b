#pragma once

#include "pages/cashier/cashier_requests.h"

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>
#include <QString>

class AffixLineEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class ToggleSwitch;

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
