#pragma once

#include <QPointer>
#include <QWidget>

class FlowLayout;
class QVBoxLayout;
class QLabel;
class QPushButton;
class SessionController;

// "Informasi Aplikasi": how this device is paired, who is logged in and with which permissions,
// and the two ways out (log the employee out, remove the pairing). Everything is read from the
// session controller; the page sends no request of its own.
class SettingsPage final : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(SessionController *controller, QWidget *parent = nullptr);

private:
    void render();
    QWidget *buildPairingCard();
    QWidget *buildPermissionsCard();
    QWidget *buildExitCard();
    // One information row: the label muted and 170 wide, the value in bold.
    QLabel *row(QVBoxLayout *rows, const QString &label, const QString &objectName);
    void logout();
    void resetPairing();

    QPointer<SessionController> m_controller;

    QLabel *m_serverValue = nullptr;
    QLabel *m_statusValue = nullptr;
    QLabel *m_clinicValue = nullptr;
    QLabel *m_userValue = nullptr;
    QLabel *m_roleValue = nullptr;
    QLabel *m_unitValue = nullptr;
    QWidget *m_permissions = nullptr;
    FlowLayout *m_permissionsLayout = nullptr;
    QPushButton *m_logoutButton = nullptr;
    QPushButton *m_resetButton = nullptr;
};
