#pragma once

#include "portal_http.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

class PortalDatabase;

// The Idempotency-Key of a write that must never happen twice (a sale, a payment, a check-in, an
// invoice). A request sent again because its answer was lost gets the first answer and writes
// nothing; the same key with another request is a fault of the client and is refused. The key is
// looked up inside the request's write transaction, so of two requests with one key the second
// sees the first one's record.
namespace PortalIdempotency {

struct Claim
{
    QString scope;       // which kind of write the key belongs to
    QString key;         // empty: the request carries none, nothing is remembered
    QString fingerprint; // the request's content, see fingerprintOf
    qint64 employeeId = 0;
};

// The request's key, trimmed; one longer than maxLength is refused (422 invalid_idempotency_key).
QString keyOf(const PortalRequest &request, int maxLength);

// SHA-256 of the compact JSON: QJsonObject keeps its keys sorted, so one content gives one print.
QString fingerprintOf(const QJsonObject &content);

// The first answer given under this key, or nothing when the key is new (or empty). The key used
// by another employee or with another content is refused (422 idempotency_key_reused) with
// reuseMessage.
std::optional<PortalReply> replay(PortalDatabase &db, const Claim &claim, const QString &reuseMessage);

// Keeps the answer under the key, in the request's transaction; nothing when the key is empty.
void remember(PortalDatabase &db, const Claim &claim, const PortalReply &reply, const QDateTime &now);

} // namespace PortalIdempotency
