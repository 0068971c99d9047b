#pragma once

#include <QString>

#include <stdexcept>

// A refusal by one of the program's own checks (not by the portal). It carries the Indonesian
// text that a screen shows unchanged.
class StateError : public std::runtime_error
{
public:
    explicit StateError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};
