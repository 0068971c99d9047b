#pragma once

#include <QWidget>

class QVBoxLayout;
class SessionController;

// The root window. Every time the controller announces a change it shows, from the controller's
// state alone, the splash, the pairing screen, the login screen or the main shell; the screens
// never navigate between these themselves.
class NolvariZadeduduroApp final : public QWidget
{
    Q_OBJECT

public:
    enum class Screen { Splash, Pairing, Login, Shell };

    explicit NolvariZadeduduroApp(SessionController *controller, QWidget *parent = nullptr);

    Screen currentScreen() const { return m_screen; }
    QWidget *currentWidget() const { return m_current; }

    static Screen screenFor(const SessionController &controller);

    // Shows the window once the stored pairing is known, so that its first paint is the
    // pairing or login screen; a store that takes longer (a locked keyring asking for its
    // password) gets the window with the splash after a moment.
    void showWhenRestored();

Q_SIGNALS:
    // Emitted once, after the first screen that takes input (pairing, login or the shell) was
    // painted: the end of start-up as the person at the counter sees it.
    void readyForInput();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void route();
    QWidget *build(Screen screen);
    void showSplash();

    SessionController *m_controller;
    QVBoxLayout *m_layout;
    QWidget *m_current = nullptr;
    Screen m_screen = Screen::Splash;
    // Built while the protected store is read: the screen that store will most likely lead to.
    QWidget *m_prepared = nullptr;
    Screen m_preparedFor = Screen::Splash;
    bool m_showPending = false;
    bool m_ready = false;
};
