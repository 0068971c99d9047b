/*
 * Builds the portal's exception and picks the text shown for a caught failure.
 */
#include "core/api/api_exception.h"

#include "core/state_error.h"

// m_utf8 is declared after m_message, so the message is already filled when it is converted;
// what() points into these bytes.
ApiException::ApiException(QString message, std::optional<int> statusCode, std::optional<QString> errorCode)
    : m_message(std::move(message))
    , m_statusCode(statusCode)
    , m_errorCode(std::move(errorCode))
    , m_utf8(m_message.toUtf8())
{
}

QString errorText(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&error))
        return api->message();
    if (const auto *state = dynamic_cast<const StateError *>(&error))
        return state->message();
    return QString::fromUtf8(error.what());
}
