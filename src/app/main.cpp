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

#ifdef NOLVARI_EARLY_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <thread>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// Restores the stored pairing; whatever goes wrong, the program reaches a screen. The portal is
// asked about the pairing only once that screen takes input (below), never twice.
QCoro::Task<void> restoreOrRecover(SessionController *controller)
{
    try {
        QCoro::Task<void> restoring = controller->restoreStored();
        co_await std::move(restoring);
    } catch (const std::exception &error) {
        controller->recoverFromStartupFailure(errorText(error));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = answerPrintingOptions(argc, argv))
        return *status;

#ifdef NOLVARI_EARLY_FONTCONFIG
    // Fontconfig parses some fifty configuration files before the first text can be measured.
    // It does so here, on a second core, while the toolkit connects to the display, instead of
    // inside the theme's first font query.
    std::thread fontconfigStart([] { FcInit(); });
#endif
    QApplication app(argc, argv);
#ifdef NOLVARI_EARLY_FONTCONFIG
    fontconfigStart.join();
#endif
    QApplication::setOrganizationName(u"NOLVARI"_s);
    QApplication::setApplicationName(u"Zadeduduro System"_s);
    QApplication::setApplicationDisplayName(u"NOLVARI Zadeduduro System"_s);
    // The toolkit's own texts stay in US English; every text of the program is Indonesian.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    installStartupErrorFilter();
    // The protected store is read on its own thread while the theme and the first screen are
    // built here.
    SessionController controller;
    (void)restoreOrRecover(&controller);

    // Qt asks the operating system for the keys held down whenever it needs them and keeps no
    // key state of its own, so there is nothing to resynchronise when the window is active again.
    Theme::applyAppTheme(app);
    installDesktopDragScroll(app);
    WheelGuard::install(app);

    NolvariZadeduduroApp root(&controller);
    if (exitWhenReadyRequested(argc, argv)) {
        QObject::connect(&root, &NolvariZadeduduroApp::readyForInput, &app, &QApplication::quit);
    } else {
        // Asking the portal whether it still knows this device waits until the person sees a
        // screen that takes input; its answer only informs.
        QObject::connect(&root, &NolvariZadeduduroApp::readyForInput, &controller,
                         [&controller] { (void)controller.verifyPairing(); });
    }
    root.showWhenRestored();
    return app.exec();
}
