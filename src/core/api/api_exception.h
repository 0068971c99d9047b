#pragma once

#include <QString>

#include <exception>
#include <optional>

// The one failure of a portal request. Its message is Indonesian and ready to show; screens
// display it unchanged and may branch on the HTTP status or the portal's error code.
class ApiException : public std::exception
{
public:
    explicit ApiException(QString message, std::optional<int> statusCode = std::nullopt,
                          std::optional<QString> errorCode = std::nullopt);

    const QString &message() const noexcept { return m_message; }
    const std::optional<int> &statusCode() const noexcept { return m_statusCode; }
    const std::optional<QString> &errorCode() const noexcept { return m_errorCode; }

    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    std::optional<int> m_statusCode;
    std::optional<QString> m_errorCode;
    QByteArray m_utf8;
};

// The text that a screen shows for any failure caught from a task: the message alone for the
// program's own exceptions, the exception's text otherwise.
QString errorText(const std::exception &error);
