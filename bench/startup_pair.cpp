// Pairs this user's profile with a portal through the program's own session controller, so that
// the start-up measurement begins where a clinic computer does every morning: a stored pairing in
// the secret store, restored and verified before the login screen.
//
//   NOLVARI_INTEGRATION_PASSWORD=... startup_pair URL CLINIC_CODE
//
// The password comes from the environment: a command line is readable by every local user.
#include "core/session/session_controller.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

QCoro::Task<void> pairAndQuit(SessionController *controller, QString url, QString clinicCode,
                              QString password, int *status)
{
    try {
        const bool paired = co_await controller->pairDevice(clinicCode, password, url);
        *status = paired ? 0 : 1;
        if (!paired)
            QTextStream(stderr) << controller->errorText() << Qt::endl;
    } catch (const std::exception &error) {
        QTextStream(stderr) << error.what() << Qt::endl;
        *status = 1;
    }
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The same names as the program, so the pairing lands where the program looks for it.
    QCoreApplication::setOrganizationName(u"NOLVARI"_s);
    QCoreApplication::setApplicationName(u"Zadeduduro System"_s);
    const QStringList args = QCoreApplication::arguments();
    const QString password = qEnvironmentVariable("NOLVARI_INTEGRATION_PASSWORD");
    if (args.size() != 3 || password.isEmpty()) {
        std::fputs("Penggunaan: NOLVARI_INTEGRATION_PASSWORD=... startup_pair URL KODE_KLINIK\n", stderr);
        return 2;
    }
    SessionController controller;
    int status = 1;
    (void)pairAndQuit(&controller, args.at(1), args.at(2), password, &status);
    app.exec();
    return status;
}
