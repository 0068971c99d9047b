/*
 * Turns a password into a salted PBKDF2 digest, checks a password against one, and moves the
 * result to and from JSON; it also makes random tokens and their digests. make() and verify()
 * share derive(), so a check repeats the derivation with the stored salt and count and compares
 * through constantTimeEquals(). Changing derive() or digestLength makes stored hashes stop
 * verifying.
 */
#include "password_hash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int digestLength = 32;

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(random->bounded(256));
    return bytes;
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              digestLength);
}

} // namespace

PasswordHash PasswordHash::make(const QString &password, int iterations)
{
    PasswordHash hash;
    hash.iterations = iterations;
    hash.salt = randomBytes(16);
    hash.digest = derive(password, hash.salt, iterations);
    return hash;
}

// An unset hash refuses each password, the empty one included, because isSet() is tested before
// anything is derived.
bool PasswordHash::verify(const QString &password) const
{
    if (!isSet())
        return false;
    return constantTimeEquals(derive(password, salt, iterations), digest);
}

QJsonObject PasswordHash::toJson() const
{
    return {
        {u"algorithm"_s, u"pbkdf2-sha256"_s},
        {u"iterations"_s, iterations},
        {u"salt"_s, QString::fromLatin1(salt.toBase64())},
        {u"digest"_s, QString::fromLatin1(digest.toBase64())},
    };
}

// Another algorithm name gives an unset hash, which verify() refuses. Missing fields end the same
// way, with a count of 0 or empty bytes.
PasswordHash PasswordHash::fromJson(const QJsonObject &json)
{
    PasswordHash hash;
    if (json.value(u"algorithm"_s).toString() != u"pbkdf2-sha256"_s)
        return hash;
    hash.iterations = json.value(u"iterations"_s).toInt();
    hash.salt = QByteArray::fromBase64(json.value(u"salt"_s).toString().toLatin1());
    hash.digest = QByteArray::fromBase64(json.value(u"digest"_s).toString().toLatin1());
    return hash;
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // Differing bits are collected over the full length with no early exit.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

namespace portaltoken {

QString generate()
{
    return QString::fromLatin1(randomBytes(32).toHex());
}

QString digest(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace portaltoken
