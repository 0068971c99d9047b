#pragma once

#include "identity_store.h"
#include "portal_database.h"

#include <QDate>
#include <QDateTime>
#include <functional>

// What every endpoint family shares: the database and the clock ("now" is injectable so that
// tests can pass a lock's end). Handlers run inside the transaction that the router opens for
// their request, so they never commit themselves.
class PortalContext
{
public:
    using Clock = std::function<QDateTime()>;

    explicit PortalContext(PortalDatabase &database);

    PortalDatabase &db() { return m_database; }
    IdentityStore &identity() { return m_identity; }

    QDateTime now() const;
    QDate today() const { return now().date(); }
    void setClock(Clock clock);

private:
    PortalDatabase &m_database;
    IdentityStore m_identity;
    Clock m_clock;
};
