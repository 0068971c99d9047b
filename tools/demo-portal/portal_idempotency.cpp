/*
 * Stores the answer to a keyed write in idempotency_keys and gives it back when the same request
 * returns. A Claim carries the results of keyOf and fingerprintOf; replay has to be asked before
 * the write, and remember called once the reply is known.
 */
#include "portal_idempotency.h"

#include "portal_database.h"
#include "portal_json.h"

#include <QCryptographicHash>
#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace PortalIdempotency {

QString keyOf(const PortalRequest &request, int maxLength)
{
    // Trimmed before it is measured, so a key of blanks alone becomes empty and counts as none.
    const QString key = QString::fromUtf8(request.header("idempotency-key")).trimmed();
    if (key.size() > maxLength)
        throw PortalError(422, u"invalid_idempotency_key"_s, u"Idempotency-Key terlalu panjang."_s);
    return key;
}

QString fingerprintOf(const QJsonObject &content)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QJsonDocument(content).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256)
            .toHex());
}

std::optional<PortalReply> replay(PortalDatabase &db, const Claim &claim, const QString &reuseMessage)
{
    if (claim.key.isEmpty())
        return std::nullopt;
    const std::optional<QJsonObject> earlier =
        db.row(u"SELECT employee_id, fingerprint, answer FROM idempotency_keys WHERE scope = ? AND key = ?"_s,
               {claim.scope, claim.key});
    if (!earlier)
        return std::nullopt;
    // Both must match, since the row was found by scope and key alone. Only the body was stored,
    // so a replay carries status 200 whatever the first reply had.
    if (portaljson::integer(earlier->value(u"employee_id"_s)) == claim.employeeId &&
        earlier->value(u"fingerprint"_s).toString() == claim.fingerprint)
        return PortalReply{200, QJsonDocument::fromJson(earlier->value(u"answer"_s).toString().toUtf8()).object()};
    throw PortalError(422, u"idempotency_key_reused"_s, reuseMessage);
}

void remember(PortalDatabase &db, const Claim &claim, const PortalReply &reply, const QDateTime &now)
{
    // Without this, requests that carry no key would all be stored under the same empty one.
    if (claim.key.isEmpty())
        return;
    db.insert(u"idempotency_keys"_s,
              {{u"scope"_s, claim.scope},
               {u"key"_s, claim.key},
               {u"employee_id"_s, claim.employeeId},
               {u"fingerprint"_s, claim.fingerprint},
               {u"created_at"_s, portaljson::dateTimeText(now)},
               {u"answer"_s, QString::fromUtf8(QJsonDocument(reply.body).toJson(QJsonDocument::Compact))}});
}

} // namespace PortalIdempotency
