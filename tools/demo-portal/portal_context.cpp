#include "portal_context.h"

#include <QTextStream>

PortalContext::PortalContext(PortalState &state)
    : m_state(state)
{}

QDateTime PortalContext::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void PortalContext::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void PortalContext::commit()
{
    if (m_statePath.isEmpty())
        return;
    QString error;
    // The change stays in memory either way; a demo tool only warns, like a server logging a
    // failed write, so that the operator can fix the folder.
    if (!m_state.save(m_statePath, &error))
        QTextStream(stderr) << "Gagal menyimpan state ke " << m_statePath << ": " << error << Qt::endl;
}
