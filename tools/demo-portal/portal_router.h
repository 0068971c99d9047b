#pragma once

#include "portal_http.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class PortalContext;
class PortalDatabase;

using PortalHandler = std::function<PortalReply(const PortalRequest &)>;
// The usual form of a handler: a free function of the shared context and the request.
using PortalContextHandler = PortalReply (*)(PortalContext &, const PortalRequest &);

// Maps method and path to a handler. Every endpoint is registered once by its bare path and is
// served under the three forms that portals use: "name.php", "name/" and "name".
class PortalRouter
{
public:
    // basePath without ".php" and without a trailing "/", e.g. "/api/v1/auth/clinic-login".
    void add(const QString &method, const QString &basePath, PortalHandler handler);
    void add(const QString &method, const QString &basePath, PortalContext &context,
             PortalContextHandler handler);

    // Every handler runs in one transaction of this database: GET and HEAD in a read
    // transaction, every other method in a write transaction that is committed before the answer
    // leaves and rolled back on a refusal or a fault.
    void setDatabase(PortalDatabase *database) { m_database = database; }

    // Answers every request: unknown paths with 404 "route_not_found", known paths with another
    // method with 405 (HEAD is answered by the GET handler), refusals raised by handlers with their own status and code, faults and
    // failed commits with 500.
    PortalReply dispatch(const PortalRequest &request) const;

    // The bare path of any of the three forms.
    static QString canonicalPath(const QString &path);
    // Registered "METHOD path" entries, sorted (for the start-up banner and tests).
    QStringList routes() const;

private:
    PortalReply run(const PortalHandler &handler, const PortalRequest &request) const;

    QHash<QString, QHash<QString, PortalHandler>> m_routes; // bare path -> method -> handler
    PortalDatabase *m_database = nullptr;
};
