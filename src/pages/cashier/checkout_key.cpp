#include "pages/cashier/checkout_key.h"

#include "core/api/api_exception.h"

#include <QUuid>

QString CheckoutKey::keyFor(const QJsonObject &body)
{
    if (isUnanswered(body)) {
        m_body = m_lostBody;
        m_key = m_lostKey;
    } else if (m_key.isEmpty() || body != m_body) {
        m_body = body;
        m_key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    return m_key;
}

void CheckoutKey::lost()
{
    m_lostBody = m_body;
    m_lostKey = m_key;
}

void CheckoutKey::answered(const QString &key)
{
    if (!key.isEmpty() && key == m_lostKey) {
        m_lostBody = {};
        m_lostKey.clear();
    }
}

void CheckoutKey::succeeded()
{
    *this = CheckoutKey();
}

void CheckoutKey::newTransaction()
{
    m_body = {};
    m_key.clear();
}

bool CheckoutKey::isUnknownOutcome(const std::exception &error)
{
    // The client gives an HTTP status to every answer it received. A failure without one is a
    // connection that failed or closed, or a portal that did not start answering in time. (The
    // other two, an unusable address and a redirect to another origin, are counted as unknown
    // too: a confirmation too many is harmless, a second sale is not.)
    const auto *api = dynamic_cast<const ApiException *>(&error);
    return api && !api->statusCode().has_value();
}
