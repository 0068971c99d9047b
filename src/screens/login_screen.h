#pragma once

#include <QWidget>

class BusyButton;
class QLabel;
class QLineEdit;
class QPushButton;
class SessionController;

// Step 2 of 2: an employee logs in on a paired computer. Like the pairing screen it only calls
// the controller; the root follows the controller's state.
class LoginScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit LoginScreen(SessionController *controller, QWidget *parent = nullptr);

private:
    QWidget *loginCard();
    void login();
    void updateView();

    SessionController *m_controller;
    QLineEdit *m_employeeId = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_error = nullptr;
    BusyButton *m_submit = nullptr;
    QPushButton *m_reset = nullptr;
};
