#include "demo_portal.h"

#include "auth_endpoints.h"
#include "cashier_endpoint.h"
#include "cashier_shift_endpoint.h"
#include "dashboard_endpoint.h"
#include "demo_seed.h"
#include "patients_endpoint.h"
#include "services_endpoint.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslKey>

using namespace Qt::Literals::StringLiterals;

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return u"GET"_s;
    case QHttpServerRequest::Method::Post:
        return u"POST"_s;
    case QHttpServerRequest::Method::Put:
        return u"PUT"_s;
    case QHttpServerRequest::Method::Delete:
        return u"DELETE"_s;
    case QHttpServerRequest::Method::Patch:
        return u"PATCH"_s;
    case QHttpServerRequest::Method::Head:
        return u"HEAD"_s;
    case QHttpServerRequest::Method::Options:
        return u"OPTIONS"_s;
    default:
        return u"OTHER"_s;
    }
}

PortalRequest toPortalRequest(const QHttpServerRequest &request)
{
    PortalRequest portalRequest;
    portalRequest.method = methodName(request.method());
    portalRequest.path = request.url().path();
    portalRequest.query = request.query();
    const auto headers = request.headers();
    for (const auto &[name, value] : headers)
        portalRequest.headers.insert(name.toLower(), value);
    portalRequest.body = request.body();
    return portalRequest;
}

std::optional<QSslKey> readKey(const QByteArray &pem)
{
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return std::nullopt;
}

} // namespace

DemoPortal::DemoPortal(QObject *parent)
    : QObject(parent)
    , m_context(m_state)
{
    // One file per endpoint family; each registers its routes here.
    AuthEndpoints::registerRoutes(m_router, m_context);
    DashboardEndpoint::registerRoutes(m_router, m_context);
    CashierShiftEndpoint::registerRoutes(m_router, m_context);
    CashierEndpoint::registerRoutes(m_router, m_context);
    ServicesEndpoint::registerRoutes(m_router, m_context);
    PatientsEndpoint::registerRoutes(m_router, m_context);
}

DemoPortal::~DemoPortal() = default;

QUrl DemoPortal::baseUrl() const
{
    QUrl url;
    url.setScheme(m_https ? u"https"_s : u"http"_s);
    url.setHost(u"127.0.0.1"_s);
    url.setPort(m_port);
    return url;
}

bool DemoPortal::start(const DemoPortalOptions &options, QString *error)
{
    return prepareState(options, error) && listen(options, error);
}

bool DemoPortal::prepareState(const DemoPortalOptions &options, QString *error)
{
    m_context.setStatePath(options.statePath);
    m_loadedFromFile = false;
    if (!options.statePath.isEmpty() && QFileInfo::exists(options.statePath)) {
        QString reason;
        std::optional<PortalState> loaded = PortalState::load(options.statePath, &reason);
        if (!loaded) {
            setError(error, u"Berkas state %1 tidak dapat dibaca: %2"_s.arg(options.statePath, reason));
            return false;
        }
        m_state = std::move(*loaded);
        m_loadedFromFile = true;
        if (options.integrationPassword)
            for (PortalClinic &clinic : m_state.clinics())
                clinic.integrationPassword = PasswordHash::make(*options.integrationPassword);
        if (options.employeePassword)
            for (PortalEmployee &employee : m_state.employees())
                employee.password = PasswordHash::make(*options.employeePassword);
    } else {
        m_state = DemoSeed::build(m_context.now(),
                                  options.integrationPassword.value_or(DemoSeed::defaultIntegrationPassword),
                                  options.employeePassword.value_or(DemoSeed::defaultEmployeePassword));
    }
    // A fresh state is written at once, so the file exists from the first start on.
    if (!options.statePath.isEmpty() && !m_state.save(options.statePath, error)) {
        if (error)
            *error = u"Berkas state %1 tidak dapat ditulis: %2"_s.arg(options.statePath, *error);
        return false;
    }
    return true;
}

bool DemoPortal::listen(const DemoPortalOptions &options, QString *error)
{
    m_server = std::make_unique<QHttpServer>();
    // The portal routes by itself, so that one table serves every path form and unknown paths
    // still get a JSON answer; every request reaches this handler.
    m_server->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        const PortalReply reply = m_router.dispatch(toPortalRequest(request));
        responder.write(QJsonDocument(reply.body).toJson(QJsonDocument::Compact),
                        {{"Content-Type", "application/json; charset=utf-8"}, {"Cache-Control", "no-store"}},
                        static_cast<QHttpServerResponder::StatusCode>(reply.status));
    });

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
        m_server->sslSetup(certificates.first(), *key);
    }

    m_port = m_server->listen(QHostAddress::LocalHost, options.port);
    if (m_port == 0) {
        setError(error,
                 u"Tidak dapat mendengarkan di 127.0.0.1:%1 (port sudah dipakai?)."_s.arg(options.port));
        m_server.reset();
        return false;
    }
    return true;
}
