#pragma once

#include <QObject>

// Holds back the answers that wait for it (of the scripted portal, of the in-memory secret store)
// until the test opens it, so that a test decides the order in which answers arrive instead of
// leaving it to timers. Opening it sends what waits; answers that meet an open gate go at once.
class AnswerGate final : public QObject
{
    Q_OBJECT

public:
    bool isOpen() const { return m_open; }
    void open()
    {
        if (m_open)
            return;
        m_open = true;
        Q_EMIT opened();
    }

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};
