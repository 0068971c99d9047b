/*
 * Answers the current time from the clock given to setClock, or from the system's local time
 * without one.
 */
#include "portal_context.h"

PortalContext::PortalContext(PortalDatabase &database)
    : m_database(database)
    , m_identity(database)
{}

QDateTime PortalContext::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void PortalContext::setClock(Clock clock)
{
    m_clock = std::move(clock);
}
