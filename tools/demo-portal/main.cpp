// nolvari-demo-portal: the local clinic portal for demos and end-to-end tests.

#include "demo_portal.h"
#include "demo_seed.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

// These names feed the help text, the lookup in readPassword() and the message for the withdrawn
// options, so a change here reaches all three places.
const QString integrationEnvironment = u"NOLVARI_PORTAL_INTEGRATION_PASSWORD"_s;
const QString employeeEnvironment = u"NOLVARI_PORTAL_EMPLOYEE_PASSWORD"_s;

// A password chosen at start, and where it came from (for the banner; never the password).
struct GivenPassword
{
    // No value means that neither a file nor a variable was given, which is a normal result. An
    // empty text is something else: readPassword() refuses it.
    std::optional<QString> value;
    QString source;
};

// From the file option, else from the environment; the command line itself never carries one,
// since every local user can read a process's arguments.
bool readPassword(const QCommandLineParser &parser, const QCommandLineOption &fileOption,
                  const QString &environment, GivenPassword &given, QString &error)
{
    // The file option wins over the variable. If both are present, the variable is not looked at.
    if (parser.isSet(fileOption)) {
        const QString path = parser.value(fileOption);
        QFile file(path);
        // An unreadable file ends the start instead of falling back to the variable; otherwise a
        // mistyped path would quietly put another password in force.
        if (!file.open(QIODevice::ReadOnly)) {
            error = u"Berkas password %1 tidak dapat dibaca: %2"_s.arg(path, file.errorString());
            return false;
        }
        QString text = QString::fromUtf8(file.readAll());
        // Editors and shell tools often end a file with a line break that is not part of the
        // password. Only line ends at the very end are cut, so "abc \r\n" becomes "abc " with its
        // blank kept.
        while (text.endsWith(u'\n') || text.endsWith(u'\r'))
            text.chop(1);
        given = {text, u"berkas "_s + path};
    } else if (qEnvironmentVariableIsSet(environment.toLatin1().constData())) {
        given = {qEnvironmentVariable(environment.toLatin1().constData()), u"variabel "_s + environment};
    }
    // Covers both sources: a file with nothing but line breaks and a variable that is set but
    // empty end up here.
    if (given.value && given.value->isEmpty()) {
        error = u"Password dari %1 kosong."_s.arg(given.source);
        return false;
    }
    // Also reached with nothing given. The caller must then look at whether given.value is set and
    // not take true to mean that a password was read.
    return true;
}

// A password is printed only when it is the built-in demo default; one chosen by the operator
// stays off the console.
QString passwordLine(const GivenPassword &given, const std::optional<PasswordHash> &stored, const QString &demoDefault)
{
    // This test comes first, so a password from a file or variable is described by its source
    // alone, even if it happens to equal the demo default.
    if (given.value)
        return u"(sesuai %1)"_s.arg(given.source);
    // The stored hash cannot be turned back into text, so the default is recognised by verifying
    // it against the hash. The text printed is the constant from the code, not something read from
    // the database.
    if (stored && stored->verify(demoDefault))
        return demoDefault;
    return u"(tersimpan di basis data)"_s;
}

// The tests run in order and the first match is the whole note: an inactive employee who also
// lacks access is shown only as inactive.
QString accountNote(IdentityStore &identity, const PortalEmployee &employee)
{
    if (!employee.active)
        return u"akun nonaktif"_s;
    if (!employee.zadeduduroAccess)
        return u"akses Zadeduduro belum diaktifkan"_s;
    // The employee row holds just a role code. A code that no role answers to gives a note instead
    // of an error, so the banner still prints in full.
    const std::optional<PortalRole> role = identity.role(employee.roleCode);
    if (!role)
        return u"role tidak valid"_s;
    if (role->permissions.isEmpty())
        return u"tanpa izin menu"_s;
    // Only the sizes are compared, which relies on a role's list holding distinct entries from
    // allPermissions().
    if (role->permissions.size() == DemoSeed::allPermissions().size())
        return u"semua izin"_s;
    return role->permissions.join(u", "_s);
}

// Needs a portal that has started: clinics, employees and counts are read from its stores, not
// from the options, so a database filled on an earlier run is described as it is now.
void printBanner(QTextStream &out, DemoPortal &portal, const QString &databasePath, const GivenPassword &integration,
                 const GivenPassword &employeePassword)
{
    IdentityStore &identity = portal.identity();
    const QLocale indonesian(QLocale::Indonesian, QLocale::Indonesia);
    out << "Portal demo berjalan di " << portal.baseUrl().toString() << Qt::endl;
    const QList<PortalClinic> clinics = identity.clinics();
    for (const PortalClinic &clinic : clinics)
        out << "ID Klinik: " << clinic.code << " (" << clinic.name << ")" << Qt::endl;
    const QList<PortalEmployee> employees = identity.employees();
    // Calling first() on an empty list is not allowed, so without a clinic passwordLine() gets no
    // hash at all. The employee line below does the same and tests the first employee's hash.
    out << "Password Integrasi: "
        << passwordLine(integration,
                        clinics.isEmpty() ? std::nullopt : std::optional(clinics.first().integrationPassword),
                        DemoSeed::defaultIntegrationPassword)
        << Qt::endl;
    out << "Password karyawan: "
        << passwordLine(employeePassword,
                        employees.isEmpty() ? std::nullopt : std::optional(employees.first().password),
                        DemoSeed::defaultEmployeePassword)
        << Qt::endl;
    out << "ID Karyawan:" << Qt::endl;
    for (const PortalEmployee &each : employees) {
        const std::optional<PortalRole> role = identity.role(each.roleCode);
        // leftJustified() pads but does not cut, so a name over 22 characters stays complete and
        // shifts the columns after it. An unknown role shows its raw code.
        out << "  " << each.employeeNo << "  " << each.fullName.leftJustified(22) << ' '
            << (role ? role->label : each.roleCode).leftJustified(15) << ' ' << accountNote(identity, each)
            << Qt::endl;
    }
    PortalDatabase &db = portal.database();
    out << "Basis data: " << databasePath << (portal.loadedFromFile() ? " (dimuat)" : " (baru)") << Qt::endl;
    if (!portal.importedStatePath().isEmpty())
        out << "State JSON lama diimpor; berkas aslinya disimpan sebagai " << portal.importedStatePath()
            << Qt::endl;
    // The seeding time and the row counts are shown only for a database that was created in this
    // run.
    if (!portal.loadedFromFile())
        out << "Data demo dibuat dalam " << indonesian.toString(portal.seedMilliseconds()) << " ms: "
            << indonesian.toString(db.count(u"patients"_s)) << " pasien, "
            << indonesian.toString(db.count(u"payments"_s)) << " pembayaran, "
            << indonesian.toString(db.count(u"services"_s)) << " layanan." << Qt::endl;
    out.flush();
}

} // namespace

// The checks made here on the options return 2, and they run before the portal starts, so a
// refused command line does not touch the database. A failed start returns 1; after that the exit
// code is the event loop's.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Both names must be set before the default path is asked for below, because Qt builds
    // AppDataLocation from them. Changing either one moves the default database to another
    // directory.
    QCoreApplication::setOrganizationName(u"NOLVARI"_s);
    QCoreApplication::setApplicationName(u"nolvari-demo-portal"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(NOLVARI_VERSION));

    const QString defaultDatabase =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/portal.db"_s;

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Portal klinik lokal untuk demo dan uji end-to-end NOLVARI Zadeduduro System. Hanya mendengarkan di "
        "127.0.0.1. Data tersimpan di basis data SQLite.\n\n"
        "Password Integrasi dan password karyawan demo dapat diganti saat mulai lewat variabel lingkungan "
        "%1 dan %2, atau lewat berkas (opsi di bawah); password tidak diterima di baris perintah karena "
        "baris perintah dapat dibaca pengguna lain."_s.arg(integrationEnvironment, employeeEnvironment));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(u"port"_s, u"Port yang didengarkan (bawaan 8787, 0 = port bebas)."_s,
                                        u"PORT"_s, u"8787"_s);
    const QCommandLineOption dbOption(
        u"db"_s,
        u"Berkas basis data SQLite (bawaan %1). Dibuat dan diisi data demo bila belum ada."_s.arg(defaultDatabase),
        u"FILE"_s);
    const QCommandLineOption stateOption(
        u"state"_s,
        u"Nama lama untuk --db. Berkas state JSON dari versi lama diimpor sekali ke basis data; berkas aslinya "
        "disimpan dengan akhiran .json-lama."_s,
        u"FILE"_s);
    const QCommandLineOption seedOption(
        u"seed"_s,
        u"Isi basis data baru: \"clinic\" (klinik demo, bawaan) atau \"large\" (5.000 pasien, 20.000 "
        "pembayaran dalam dua tahun, 200 layanan; untuk benchmark). Basis data yang sudah berisi tidak diubah."_s,
        u"JENIS"_s, u"clinic"_s);
    const QCommandLineOption certOption(u"tls-cert"_s, u"Sertifikat PEM untuk HTTPS."_s, u"FILE"_s);
    const QCommandLineOption keyOption(u"tls-key"_s, u"Kunci privat PEM (tanpa sandi) untuk HTTPS."_s,
                                       u"FILE"_s);
    const QCommandLineOption integrationFileOption(
        u"integration-password-file"_s,
        u"Berkas berisi Password Integrasi klinik (menggantikan yang tersimpan; bawaan data baru \"%1\"). "
        "Tanpa opsi ini dibaca dari %2 bila ada."_s.arg(DemoSeed::defaultIntegrationPassword, integrationEnvironment),
        u"FILE"_s);
    const QCommandLineOption employeeFileOption(
        u"employee-password-file"_s,
        u"Berkas berisi password semua karyawan demo (menggantikan yang tersimpan; bawaan data baru \"%1\"). "
        "Tanpa opsi ini dibaca dari %2 bila ada."_s.arg(DemoSeed::defaultEmployeePassword, employeeEnvironment),
        u"FILE"_s);
    // The old options that took a password on the command line are still recognised, only to say
    // what to use instead.
    QCommandLineOption oldIntegrationOption(u"integration-password"_s, u"Tidak didukung lagi."_s, u"PASSWORD"_s);
    // Hidden, but still registered: without that, process() would stop with its general message
    // about an unknown option, and the explanation below would not be reached.
    oldIntegrationOption.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption oldEmployeeOption(u"employee-password"_s, u"Tidak didukung lagi."_s, u"PASSWORD"_s);
    oldEmployeeOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({portOption, dbOption, stateOption, seedOption, certOption, keyOption, integrationFileOption,
                       employeeFileOption, oldIntegrationOption, oldEmployeeOption});
    // Deals with --help, --version and unknown options itself and ends the process for them, so
    // the code below sees only known options.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Each withdrawn option is paired with its replacement and its variable. The message names the
    // option but does not repeat the value that was typed.
    for (const auto &[option, replacement, environment] :
         {std::tuple{&oldIntegrationOption, &integrationFileOption, integrationEnvironment},
          std::tuple{&oldEmployeeOption, &employeeFileOption, employeeEnvironment}})
        if (parser.isSet(*option)) {
            err << "Opsi --" << option->names().constFirst()
                << " tidak didukung lagi: password di baris perintah dapat dibaca pengguna lain. Gunakan --"
                << replacement->names().constFirst() << " FILE atau variabel " << environment << "." << Qt::endl;
            return 2;
        }
    // toUInt() refuses text and negative numbers. The upper limit is needed because of the cast to
    // quint16 further down, where 65536 would wrap to 0, and 0 is a valid choice that means any
    // free port.
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        err << "Port tidak valid: " << parser.value(portOption) << Qt::endl;
        return 2;
    }
    // Both options fill the same databasePath, so one of them would be dropped without notice if
    // both were accepted.
    if (parser.isSet(dbOption) && parser.isSet(stateOption)) {
        err << "Pilih salah satu: --db atau --state." << Qt::endl;
        return 2;
    }
    // Blanks and letter case are ignored, so " Large" works, while the error message shows the
    // text as it was typed.
    const QString seed = parser.value(seedOption).trimmed().toLower();
    if (seed != u"clinic"_s && seed != u"large"_s) {
        err << "Jenis --seed tidak dikenal: " << parser.value(seedOption) << " (pilih clinic atau large)." << Qt::endl;
        return 2;
    }

    DemoPortalOptions options;
    options.port = static_cast<quint16>(port);
    options.databasePath = parser.isSet(stateOption) ? parser.value(stateOption)
                           : parser.isSet(dbOption)  ? parser.value(dbOption)
                                                     : defaultDatabase;
    options.seed = seed == u"large"_s ? DemoSeed::Scale::Large : DemoSeed::Scale::Clinic;
    options.tlsCertificatePath = parser.value(certOption);
    options.tlsKeyPath = parser.value(keyOption);
    GivenPassword integration;
    GivenPassword employee;
    QString error;
    // The second call is skipped when the first one fails, so error holds the reason of the first
    // problem.
    if (!readPassword(parser, integrationFileOption, integrationEnvironment, integration, error) ||
        !readPassword(parser, employeeFileOption, employeeEnvironment, employee, error)) {
        err << error << Qt::endl;
        return 2;
    }
    // Passed on as optional values, so that a password that was not given stays distinct from one
    // that was.
    options.integrationPassword = integration.value;
    options.employeePassword = employee.value;

    DemoPortal portal;
    if (!portal.start(options, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    printBanner(out, portal, options.databasePath, integration, employee);
    // isSet() is used because value() returns the default "clinic" even when the option is absent;
    // testing the value would print this note on each start with existing data.
    if (portal.loadedFromFile() && parser.isSet(seedOption))
        out << "--seed diabaikan: basis data sudah berisi data. Pakai --db dengan berkas baru untuk data "
               "demo yang baru."
            << Qt::endl;
    return app.exec();
}
