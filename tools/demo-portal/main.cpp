// nolvari-demo-portal: the local clinic portal for demos and end-to-end tests.

#include "demo_portal.h"
#include "demo_seed.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

// A password is printed only when it is the built-in demo default; one chosen by the operator
// stays off the console.
QString passwordLine(const std::optional<QString> &given, const PasswordHash *stored,
                     const QString &demoDefault, const QString &option)
{
    if (given)
        return u"(sesuai opsi %1)"_s.arg(option);
    if (stored && stored->verify(demoDefault))
        return demoDefault;
    return u"(tersimpan di berkas state)"_s;
}

QString accountNote(const PortalState &state, const PortalEmployee &employee)
{
    if (!employee.active)
        return u"akun nonaktif"_s;
    if (!employee.zadeduduroAccess)
        return u"akses Zadeduduro belum diaktifkan"_s;
    const PortalRole *role = state.role(employee.roleCode);
    if (!role)
        return u"role tidak valid"_s;
    if (role->permissions.isEmpty())
        return u"tanpa izin menu"_s;
    if (role->permissions.size() == DemoSeed::allPermissions().size())
        return u"semua izin"_s;
    return role->permissions.join(u", "_s);
}

void printBanner(QTextStream &out, DemoPortal &portal, const DemoPortalOptions &options)
{
    PortalState &state = portal.state();
    out << "Portal demo berjalan di " << portal.baseUrl().toString() << Qt::endl;
    for (const PortalClinic &clinic : state.clinics())
        out << "ID Klinik: " << clinic.code << " (" << clinic.name << ")" << Qt::endl;
    const PortalClinic *clinic = state.clinics().isEmpty() ? nullptr : &state.clinics().first();
    const PortalEmployee *employee = state.employees().isEmpty() ? nullptr : &state.employees().first();
    out << "Password Integrasi: "
        << passwordLine(options.integrationPassword, clinic ? &clinic->integrationPassword : nullptr,
                        DemoSeed::defaultIntegrationPassword, u"--integration-password"_s)
        << Qt::endl;
    out << "Password karyawan: "
        << passwordLine(options.employeePassword, employee ? &employee->password : nullptr,
                        DemoSeed::defaultEmployeePassword, u"--employee-password"_s)
        << Qt::endl;
    out << "ID Karyawan:" << Qt::endl;
    for (const PortalEmployee &each : state.employees()) {
        const PortalRole *role = state.role(each.roleCode);
        out << "  " << each.employeeNo << "  " << each.fullName.leftJustified(22) << ' '
            << (role ? role->label : each.roleCode).leftJustified(15) << ' ' << accountNote(state, each)
            << Qt::endl;
    }
    if (options.statePath.isEmpty())
        out << "State: hanya di memori (gunakan --state FILE untuk menyimpan)" << Qt::endl;
    else
        out << "State: " << options.statePath << (portal.loadedFromFile() ? " (dimuat)" : " (baru)")
            << Qt::endl;
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"nolvari-demo-portal"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Portal klinik lokal untuk demo dan uji end-to-end NOLVARI Zadeduduro System. "
        "Hanya mendengarkan di 127.0.0.1."_s);
    parser.addHelpOption();
    const QCommandLineOption portOption(u"port"_s, u"Port yang didengarkan (bawaan 8787, 0 = port bebas)."_s,
                                        u"PORT"_s, u"8787"_s);
    const QCommandLineOption stateOption(
        u"state"_s, u"Berkas JSON state: dimuat bila ada, disimpan setelah setiap perubahan."_s, u"FILE"_s);
    const QCommandLineOption certOption(u"tls-cert"_s, u"Sertifikat PEM untuk HTTPS."_s, u"FILE"_s);
    const QCommandLineOption keyOption(u"tls-key"_s, u"Kunci privat PEM (tanpa sandi) untuk HTTPS."_s,
                                       u"FILE"_s);
    const QCommandLineOption integrationOption(
        u"integration-password"_s,
        u"Password Integrasi klinik (bawaan \"%1\")."_s.arg(DemoSeed::defaultIntegrationPassword),
        u"PASSWORD"_s);
    const QCommandLineOption employeeOption(
        u"employee-password"_s,
        u"Password semua karyawan demo (bawaan \"%1\")."_s.arg(DemoSeed::defaultEmployeePassword),
        u"PASSWORD"_s);
    parser.addOptions({portOption, stateOption, certOption, keyOption, integrationOption, employeeOption});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        err << "Port tidak valid: " << parser.value(portOption) << Qt::endl;
        return 2;
    }

    DemoPortalOptions options;
    options.port = static_cast<quint16>(port);
    options.statePath = parser.value(stateOption);
    options.tlsCertificatePath = parser.value(certOption);
    options.tlsKeyPath = parser.value(keyOption);
    if (parser.isSet(integrationOption))
        options.integrationPassword = parser.value(integrationOption);
    if (parser.isSet(employeeOption))
        options.employeePassword = parser.value(employeeOption);
    if ((options.integrationPassword && options.integrationPassword->isEmpty()) ||
        (options.employeePassword && options.employeePassword->isEmpty())) {
        err << "Password tidak boleh kosong." << Qt::endl;
        return 2;
    }

    DemoPortal portal;
    QString error;
    if (!portal.start(options, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    printBanner(out, portal, options);
    return app.exec();
}
