#include "app/command_line.h"
#include "app/drag_scroll.h"
#include "app/nolvari_zadeduduro_app.h"
#include "app/startup_filter.h"
#include "core/api/api_exception.h"
#include "core/session/session_controller.h"
#include "ui/theme.h"
#include "ui/wheel_guard.h"

#include <QApplication>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace {

// Restores the stored pairing; whatever goes wrong, the program reaches a screen.
QCoro::Task<void> restoreOrRecover(SessionController *controller)
{
    try {
        co_await controller->restore();
    } catch (const std::exception &error) {
        controller->recoverFromStartupFailure(errorText(error));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = answerPrintingOptions(argc, argv))
        return *status;

    QApplication app(argc, argv);
    QApplication::setOrganizationName(u"NOLVARI"_s);
    QApplication::setApplicationName(u"Zadeduduro System"_s);
    QApplication::setApplicationDisplayName(u"NOLVARI Zadeduduro System"_s);
    // The toolkit's own texts stay in US English; every text of the program is Indonesian.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    installStartupErrorFilter();
    // Qt asks the operating system for the keys held down whenever it needs them and keeps no
    // key state of its own, so there is nothing to resynchronise when the window is active again.
    Theme::applyAppTheme(app);
    installDesktopDragScroll(app);
    WheelGuard::install(app);

    SessionController controller;
    NolvariZadeduduroApp root(&controller);
    if (exitWhenReadyRequested(argc, argv))
        QObject::connect(&root, &NolvariZadeduduroApp::readyForInput, &app, &QApplication::quit);
    root.show();
    (void)restoreOrRecover(&controller);
    return app.exec();
}
