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

Q_SIGNALS:
    // Emitted once, after the first screen was painted.
    void firstPainted();
    // Emitted once, after the first screen that takes input (pairing, login or the shell) was
    // painted: the end of start-up as the person at the counter sees it.
    void readyForInput();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void route();

    SessionController *m_controller;
    QVBoxLayout *m_layout;
    QWidget *m_current = nullptr;
    Screen m_screen = Screen::Splash;
    bool m_painted = false;
    bool m_ready = false;
};
