#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// A password kept only as a salted PBKDF2-HMAC-SHA256 digest. The iteration count is stored with
// the digest, so a database written with another count still verifies.
struct PasswordHash
{
    static constexpr int defaultIterations = 20000;

    int iterations = 0;
    QByteArray salt;
    QByteArray digest;

    static PasswordHash make(const QString &password, int iterations = defaultIterations);
    bool isSet() const { return iterations > 0 && !salt.isEmpty() && !digest.isEmpty(); }
    bool verify(const QString &password) const;

    QJsonObject toJson() const;
    static PasswordHash fromJson(const QJsonObject &json);
};

// Bearer tokens: 32 random bytes from the system's secure source, as 64 hex digits. The portal
// keeps only their SHA-256 digest, so its database never holds a usable token.
namespace portaltoken {
QString generate();
QString digest(const QString &token);
} // namespace portaltoken

// Comparison whose time does not depend on where the inputs differ.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);
