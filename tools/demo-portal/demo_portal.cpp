/*
 * Puts a whole clinic portal together in one process and brings it up in a fixed order. The
 * constructor wires the routes of each family to one router, which serves both the HTTP server and
 * direct calls. Starting it then runs two stages: the database is opened, migrated, perhaps
 * converted from an old JSON state and filled when it holds no clinic, and only after that does
 * the server listen. A stage that fails returns false with its reason in the caller's error
 * string, and database exceptions are turned into such reasons on the way.
 */
#include "demo_portal.h"

#include "legacy_state_import.h"
#include "portal_families.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSslCertificate>
#include <QSslKey>

using namespace Qt::Literals::StringLiterals;

namespace {

// The error pointer defaults to nullptr in start() and prepare(), so each report goes through this
// check.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

std::optional<QSslKey> readKey(const QByteArray &pem)
{
    // QSslKey has to be told the algorithm and is null when the PEM does not fit it, so the kinds
    // are tried in turn: an EC key fails as RSA and is returned on the second pass. No passphrase
    // is given, so an encrypted key ends as nullopt.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return std::nullopt;
}

bool migrateAll(PortalDatabase &db, QString *error)
{
    // Families migrate in list order, and the first failure stops the loop with its reason in
    // error.
    for (const PortalFamily &family : portalFamilies())
        if (!db.migrate(family.name, family.migrations, error))
            return false;
    return true;
}

} // namespace

DemoPortal::DemoPortal(QObject *parent)
    : QObject(parent)
    , m_context(m_database)
{
    // The handlers work on m_context, which is built from m_database, so the database must stay
    // declared before the context in the class.
    for (const PortalFamily &family : portalFamilies())
        if (family.registerRoutes)
            family.registerRoutes(m_router, m_context);
    m_router.setDatabase(&m_database);
}

DemoPortal::~DemoPortal() = default;

QUrl DemoPortal::baseUrl() const
{
    QUrl url;
    url.setScheme(m_https ? u"https"_s : u"http"_s);
    url.setHost(u"127.0.0.1"_s);
    // m_port is what the server reported in listen(), so the URL has a usable port only after
    // start() has succeeded.
    url.setPort(m_port);
    return url;
}

bool DemoPortal::start(const DemoPortalOptions &options, QString *error)
{
    return prepare(options, error) && listen(options, error);
}

bool DemoPortal::prepare(const DemoPortalOptions &options, QString *error)
{
    if (!openDatabase(options, error))
        return false;
    try {
        // A clinic row is the mark of a filled database. One that leaves openDatabase() with a
        // clinic, imported or not, is not seeded.
        m_loaded = m_database.count(u"clinics"_s) > 0;
        if (!m_loaded) {
            QElapsedTimer timer;
            timer.start();
            // One transaction spans the seeds of all families, and a DatabaseError skips commit().
            // Committing family by family could leave a clinic without the rest, which the next
            // start would take for a complete database.
            PortalTransaction transaction(m_database, PortalDatabase::Mode::Write);
            DemoSeeder seeder(m_database, m_context.now(), options.seed,
                              options.integrationPassword.value_or(DemoSeed::defaultIntegrationPassword),
                              options.employeePassword.value_or(DemoSeed::defaultEmployeePassword));
            // The families share one seeder and its random source, so their order decides which
            // numbers each one draws.
            for (const PortalFamily &family : portalFamilies())
                if (family.seed)
                    family.seed(seeder);
            transaction.commit();
            m_seedMs = timer.elapsed();
        } else if (options.integrationPassword || options.employeePassword) {
            // Only passwords given in the options are written, and both changes share one commit.
            PortalTransaction transaction(m_database, PortalDatabase::Mode::Write);
            if (options.integrationPassword)
                identity().setIntegrationPasswords(*options.integrationPassword);
            if (options.employeePassword)
                identity().setEmployeePasswords(*options.employeePassword);
            transaction.commit();
        }
    } catch (const DatabaseError &failure) {
        setError(error, u"Basis data %1 tidak dapat diisi: %2"_s.arg(
                            options.databasePath.isEmpty() ? u"di memori"_s : options.databasePath,
                            QString::fromUtf8(failure.what())));
        return false;
    }
    return true;
}

bool DemoPortal::openDatabase(const DemoPortalOptions &options, QString *error)
{
    const QString &path = options.databasePath;
    // An empty path or a file that does not exist yet goes straight to open(); only an existing
    // file is checked for old JSON.
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            setError(error, u"Basis data %1 tidak dapat dibaca: %2"_s.arg(path, file.errorString()));
            return false;
        }
        if (LegacyStateImport::looksLikeJson(file.read(64))) {
            // Closed before the import, which renames this file; Windows refuses to rename a file
            // that is open.
            file.close();
            return importLegacyState(path, error);
        }
    }
    QString reason;
    if (!m_database.open(path, &reason) || !migrateAll(m_database, &reason)) {
        setError(error, u"Basis data %1 tidak dapat dibuka: %2"_s.arg(path, reason));
        return false;
    }
    // A file made before the database itself refused a second clinic, or changed by hand.
    try {
        // Zero clinics pass as well as one, since prepare() fills an empty database afterwards.
        if (const qint64 clinics = m_database.count(u"clinics"_s); clinics > 1) {
            setError(error, u"Basis data %1 tidak dapat dipakai: %2. Hapus klinik lain dari basis data atau "
                            "gunakan --db dengan nama berkas lain."_s.arg(path.isEmpty() ? u"di memori"_s : path,
                                                                        LegacyStateImport::tooManyClinics(clinics)));
            m_database.connection().close();
            return false;
        }
    } catch (const DatabaseError &failure) {
        setError(error, u"Basis data %1 tidak dapat dibuka: %2"_s.arg(path, QString::fromUtf8(failure.what())));
        return false;
    }
    return true;
}

// The old JSON file is kept beside the new database under another name, so that nothing is lost
// whatever happens; a file that is not a state the portal knows is left as it is and refused.
bool DemoPortal::importLegacyState(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, u"Berkas state %1 tidak dapat dibaca: %2"_s.arg(path, file.errorString()));
        return false;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    file.close();
    // Returns false so that a check can end with "return refuse(...)". Its message promises an
    // untouched file, so any step after the rename must be undone before this is called.
    const auto refuse = [&](const QString &reason) {
        setError(error, u"Berkas state JSON lama %1 tidak dapat diimpor: %2. Berkas dibiarkan apa adanya; "
                        "gunakan --db dengan nama berkas lain untuk basis data baru."_s.arg(path, reason));
        return false;
    };
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refuse(u"bukan JSON yang valid ("_s + parseError.errorString() + u')');
    // A missing "format" reads as 0 and a missing "clinics" as an empty array, so both are refused
    // here without separate checks.
    if (document.object().value(u"format"_s).toInt() != 1 || document.object().value(u"clinics"_s).toArray().isEmpty())
        return refuse(u"format tidak dikenal"_s);
    if (const qsizetype clinics = document.object().value(u"clinics"_s).toArray().size(); clinics > 1)
        return refuse(LegacyStateImport::tooManyClinics(clinics));

    // For "portal.db" this is "portal.db.json-lama". A file already under that name stops the
    // import, so an earlier kept state is not replaced. The rename also frees the path for the new
    // database.
    const QString kept = path + u".json-lama"_s;
    if (QFileInfo::exists(kept))
        return refuse(u"berkas %1 sudah ada"_s.arg(kept));
    if (!QFile::rename(path, kept))
        return refuse(u"berkas tidak dapat diganti nama menjadi %1"_s.arg(kept));
    QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QString reason;
    bool imported = m_database.open(path, &reason) && migrateAll(m_database, &reason);
    if (imported) {
        try {
            PortalTransaction transaction(m_database, PortalDatabase::Mode::Write);
            // The import can fail by returning false or by throwing; both leave imported false and
            // skip the commit.
            imported = LegacyStateImport::import(m_database, document.object(), &reason);
            if (imported)
                transaction.commit();
        } catch (const DatabaseError &failure) {
            imported = false;
            reason = QString::fromUtf8(failure.what());
        }
    }
    if (!imported) {
        // The order matters: the connection is closed so that its files can be removed, SQLite's
        // -wal and -shm files go too so that no later database at this path picks them up, and the
        // path must be free because QFile::rename does not overwrite.
        m_database.connection().close();
        for (const QString &suffix : {QString(), u"-wal"_s, u"-shm"_s})
            QFile::remove(path + suffix);
        QFile::rename(kept, path);
        return refuse(reason);
    }
    m_importedStatePath = kept;
    return true;
}

bool DemoPortal::listen(const DemoPortalOptions &options, QString *error)
{
    // The callback uses m_router through this. m_server is declared after the router, so it is
    // destroyed first and cannot call a router that is gone.
    m_server = std::make_unique<PortalHttpServer>(
        [this](const PortalRequest &request) { return m_router.dispatch(request); }, options.limits);

    // Either TLS path alone switches to HTTPS and then fails for want of the other, so a forgotten
    // option does not quietly give plain HTTP.
    m_https = !options.tlsCertificatePath.isEmpty() || !options.tlsKeyPath.isEmpty();
    if (m_https) {
        if (options.tlsCertificatePath.isEmpty() || options.tlsKeyPath.isEmpty()) {
            setError(error, u"--tls-cert dan --tls-key harus diberikan bersama."_s);
            return false;
        }
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(options.tlsCertificatePath);
        if (certificates.isEmpty()) {
            setError(error, u"Sertifikat TLS %1 tidak dapat dibaca."_s.arg(options.tlsCertificatePath));
            return false;
        }
        QFile keyFile(options.tlsKeyPath);
        const std::optional<QSslKey> key =
            keyFile.open(QIODevice::ReadOnly) ? readKey(keyFile.readAll()) : std::nullopt;
        if (!key) {
            setError(error,
                     u"Kunci privat TLS %1 tidak dapat dibaca (PEM tanpa sandi)."_s.arg(options.tlsKeyPath));
            return false;
        }
        m_server->setTls(certificates.first(), *key);
    }

    if (!m_server->start(QHostAddress::LocalHost, options.port)) {
        setError(error,
                 u"Tidak dapat mendengarkan di 127.0.0.1:%1 (port sudah dipakai?)."_s.arg(options.port));
        // Without a server, activeConnections() answers 0.
        m_server.reset();
        return false;
    }
    // Read back from the server because options.port may be 0, which lets the system choose.
    m_port = m_server->serverPort();
    return true;
}
