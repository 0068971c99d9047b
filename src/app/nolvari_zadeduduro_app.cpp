#include "app/nolvari_zadeduduro_app.h"

#include "core/session/session_controller.h"
#include "screens/login_screen.h"
#include "screens/main_shell.h"
#include "screens/pairing_screen.h"
#include "ui/busy_indicator.h"
#include "ui/theme.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shown while the stored pairing is being restored.
class Splash final : public QWidget
{
public:
    Splash()
    {
        setObjectName(u"splash"_s);
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Theme::Background);
        setPalette(palette);
        auto *column = new QVBoxLayout(this);
        column->addStretch(1);
        column->addWidget(new BusyIndicator(56, 5, Theme::Ink), 0, Qt::AlignHCenter);
        column->addSpacing(22);
        auto *title = Theme::headingLabel(u"NOLVARI ZADEDUDURO SYSTEM"_s, 22, 900);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        column->addStretch(1);
    }
};

} // namespace

NolvariZadeduduroApp::NolvariZadeduduroApp(SessionController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(u"root"_s);
    setWindowTitle(u"NOLVARI Zadeduduro System"_s);
    // From the pixmap, which the logos of the screens then find in the pixmap cache; an icon
    // made from the file name would probe every image plugin for it.
    setWindowIcon(QIcon(QPixmap(u":/images/logo-104.png"_s)));
    setMinimumSize(720, 540);
    resize(1280, 800);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Paint events go to the deepest widgets, not always to a screen itself; the first one
    // inside a screen that takes input ends start-up.
    qApp->installEventFilter(this);
    connect(m_controller, &SessionController::changed, this, &NolvariZadeduduroApp::route);
    route();
}

NolvariZadeduduroApp::Screen NolvariZadeduduroApp::screenFor(const SessionController &controller)
{
    if (controller.restoring())
        return Screen::Splash;
    if (controller.isPaired())
        return controller.session() ? Screen::Shell : Screen::Login;
    return Screen::Pairing;
}

void NolvariZadeduduroApp::showWhenRestored()
{
    if (screenFor(*m_controller) != Screen::Splash) {
        show();
        return;
    }
    m_showPending = true;
    QTimer::singleShot(400, this, [this] {
        if (!m_showPending)
            return;
        m_showPending = false;
        show();
    });
}

QWidget *NolvariZadeduduroApp::build(Screen screen)
{
    switch (screen) {
    case Screen::Splash:
        return new Splash;
    case Screen::Pairing:
        return new PairingScreen(m_controller);
    case Screen::Login:
        return new LoginScreen(m_controller);
    case Screen::Shell:
        return new MainShell(m_controller);
    }
    return nullptr;
}

void NolvariZadeduduroApp::route()
{
    const Screen next = screenFor(*m_controller);
    // A screen that stays the same keeps its widgets (and what was typed); it follows the
    // controller's notifications itself.
    if (next == m_screen && m_current)
        return;
    m_screen = next;

    if (next == Screen::Splash) {
        // The clinic of a stored pairing is known before the protected store answers; with it
        // the login screen is all but certain, without it the pairing screen.
        if (!m_prepared) {
            m_preparedFor = m_controller->clinic() ? Screen::Login : Screen::Pairing;
            m_prepared = build(m_preparedFor);
            // At the size the window's layout will give it, so that what it lays out before the
            // window is shown is not laid out again at another size.
            m_prepared->resize(size());
            m_layout->addWidget(m_prepared);
        }
        if (isVisible() && !m_current)
            showSplash();
        return;
    }

    QWidget *widget = nullptr;
    if (m_prepared) {
        if (m_preparedFor == next) {
            widget = m_prepared;
            widget->show();
        } else {
            m_prepared->hide();
            m_prepared->deleteLater();
        }
        m_prepared = nullptr;
    }
    if (!widget) {
        widget = build(next);
        m_layout->addWidget(widget);
    }
    // The old screen goes for good: there is no way back to it, only the controller's state.
    if (m_current) {
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = widget;
    if (QWidget *focus = widget->findChild<QWidget *>(u"clinicCodeInput"_s, Qt::FindChildrenRecursively))
        focus->setFocus();
    else if (QWidget *employee = widget->findChild<QWidget *>(u"employeeIdInput"_s))
        employee->setFocus();
    if (m_showPending) {
        m_showPending = false;
        show();
    }
}

void NolvariZadeduduroApp::showSplash()
{
    if (m_prepared)
        m_prepared->hide();
    m_current = build(Screen::Splash);
    m_layout->addWidget(m_current);
    // Made while the window is being shown, after its children were: it shows itself.
    m_current->show();
}

void NolvariZadeduduroApp::showEvent(QShowEvent *event)
{
    if (m_screen == Screen::Splash && !m_current)
        showSplash();
    QWidget::showEvent(event);
}

bool NolvariZadeduduroApp::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_ready && event->type() == QEvent::Paint && m_current && m_screen != Screen::Splash &&
        watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget == m_current || m_current->isAncestorOf(widget)) {
            m_ready = true;
            qApp->removeEventFilter(this);
            // After the paint has reached the window, not while it is being drawn.
            QTimer::singleShot(0, this, &NolvariZadeduduroApp::readyForInput);
        }
    }
    return QWidget::eventFilter(watched, event);
}
