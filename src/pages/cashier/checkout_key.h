#pragma once

#include <QJsonObject>
#include <QString>
#include <exception>

// The Idempotency-Key of the checkout. A checkout whose request got no answer (time-out, lost
// connection) may still have been recorded by the portal; sending the same cart again with the
// same key lets the portal answer with the first result instead of recording a second sale. So
// a key is made when a body is first sent and kept for every resend of the identical body; any
// change to the cart, the lines, the type or the inputs makes a new one. The body whose outcome
// stayed unknown keeps its key even when the cashier edits and then restores the cart.
class CheckoutKey
{
public:
    // The key to send with this body: the one of the unanswered body or of the previous send
    // when the body is identical to it, else a new random UUID.
    QString keyFor(const QJsonObject &body);

    // The last send (made with keyFor) got no answer: the portal may or may not have recorded it.
    void lost();
    // The portal answered a send made with this key. An answer to the unanswered body's key
    // settles its outcome: the portal either recorded it and answered so, or never had it.
    void answered(const QString &key);
    // A sale was recorded: the next body gets a new key even when it is identical, and an
    // earlier unknown outcome no longer needs a warning (the cashier has moved on).
    void succeeded();
    // A fresh transaction: its first send gets a new key; an unknown outcome is kept.
    void newTransaction();

    bool isOutcomeUnknown() const { return !m_lostKey.isEmpty(); }
    // Whether this body is the one whose outcome is unknown (it would be sent with its key).
    bool isUnanswered(const QJsonObject &body) const { return isOutcomeUnknown() && body == m_lostBody; }
    const QString &key() const { return m_key; }

    // Whether a failure of the checkout request leaves its outcome unknown: the request may have
    // reached the portal but no answer came back. Refusals and error pages are answers.
    static bool isUnknownOutcome(const std::exception &error);

private:
    QJsonObject m_body;
    QString m_key;
    QJsonObject m_lostBody;
    QString m_lostKey;
};
