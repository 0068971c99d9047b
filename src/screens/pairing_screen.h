#pragma once

#include <QWidget>

class BusyButton;
class QLabel;
class QLineEdit;
class SessionController;

// Step 1 of 2: connects this computer to the clinic's account on the portal. It only collects
// input and calls the controller; the root replaces it when the controller's state changes.
class PairingScreen final : public QWidget
{
    Q_OBJECT

public:
    explicit PairingScreen(SessionController *controller, QWidget *parent = nullptr);

private:
    QWidget *form();
    void pair();
    void updateView();

    SessionController *m_controller;
    QLineEdit *m_server = nullptr;
    QLineEdit *m_clinicCode = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_error = nullptr;
    BusyButton *m_submit = nullptr;
};
