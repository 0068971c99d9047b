#pragma once

#include "portal_state.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

// What every endpoint family shares: the one state object, the clock ("now" is injectable so
// that tests can pass a lock's end) and the commit that persists a change.
class PortalContext
{
public:
    using Clock = std::function<QDateTime()>;

    explicit PortalContext(PortalState &state);

    PortalState &state() { return m_state; }
    const PortalState &state() const { return m_state; }

    QDateTime now() const;
    QDate today() const { return now().date(); }
    void setClock(Clock clock);

    // Called by handlers after they changed the state: writes the state file when one is set.
    void commit();
    void setStatePath(const QString &path) { m_statePath = path; }
    const QString &statePath() const { return m_statePath; }

private:
    PortalState &m_state;
    Clock m_clock;
    QString m_statePath;
};
