#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QString>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Collects what the portal needs to open a cashier shift: the shift, the employee's
// verification (employee ID and portal password) and the opening cash. It talks to no server;
// the page sends the fields.
class OpenCashierShiftDialog final : public QDialog
{
    Q_OBJECT

public:
    // resolvedShift: the shift that the attendance resolved (may be empty); availableShifts: the
    // shifts that may be opened ("shift_code", "shift_name", "start_time", "end_time").
    OpenCashierShiftDialog(const QJsonObject &resolvedShift, const QList<QJsonObject> &availableShifts,
                           QWidget *parent = nullptr);

    // The chosen shift code; empty when none is chosen.
    QString shiftCode() const { return m_shiftCode; }
    bool canOpen() const;
    // "shift_code", "employee_no" (trimmed), "password" (as typed), "opening_cash" (whole
    // rupiah), "opening_note" (trimmed).
    QJsonObject fields() const;

private:
    void updateButtons();

    QString m_shiftCode;
    QComboBox *m_shift;
    QLineEdit *m_employeeNo;
    QLineEdit *m_password;
    QLineEdit *m_openingCash;
    QPlainTextEdit *m_note;
    QPushButton *m_openButton;
};
