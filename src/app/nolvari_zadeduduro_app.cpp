#include "app/nolvari_zadeduduro_app.h"

#include "core/session/session_controller.h"
#include "screens/login_screen.h"
#include "screens/main_shell.h"
#include "screens/pairing_screen.h"
#include "ui/busy_indicator.h"
#include "ui/theme.h"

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
    setWindowIcon(QIcon(u":/images/logo.png"_s));
    setMinimumSize(720, 540);
    resize(1280, 800);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_current = new Splash;
    m_layout->addWidget(m_current);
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

void NolvariZadeduduroApp::route()
{
    const Screen next = screenFor(*m_controller);
    // A screen that stays the same keeps its widgets (and what was typed); it follows the
    // controller's notifications itself.
    if (next == m_screen && m_current)
        return;
    m_screen = next;

    QWidget *widget = nullptr;
    switch (next) {
    case Screen::Splash:
        widget = new Splash;
        break;
    case Screen::Pairing:
        widget = new PairingScreen(m_controller);
        break;
    case Screen::Login:
        widget = new LoginScreen(m_controller);
        break;
    case Screen::Shell:
        widget = new MainShell(m_controller);
        break;
    }
    // The old screen goes for good: there is no way back to it, only the controller's state.
    if (m_current) {
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = widget;
    m_layout->addWidget(widget);
    if (QWidget *focus = widget->findChild<QWidget *>(u"clinicCodeInput"_s, Qt::FindChildrenRecursively))
        focus->setFocus();
    else if (QWidget *employee = widget->findChild<QWidget *>(u"employeeIdInput"_s))
        employee->setFocus();
}

void NolvariZadeduduroApp::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_painted) {
        m_painted = true;
        QTimer::singleShot(0, this, &NolvariZadeduduroApp::firstPainted);
    }
}
