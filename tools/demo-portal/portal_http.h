#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrlQuery>
#include <exception>

// A request as the endpoint handlers see it, apart from the HTTP server, so that handlers can be
// called directly and the server adapter stays a few lines.
struct PortalRequest
{
    QString method; // upper case: "GET", "POST"
    QString path;   // decoded path without the query
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    QString queryValue(const QString &key) const;
    // The token the client presents: "Authorization: Bearer ..." first, else
    // "X-Nolvari-Access-Token". Empty when neither carries one.
    QString accessToken() const;
    // The JSON object of the body; an empty body is an empty object. Anything that is not a JSON
    // object is refused with 400; texts that strict JSON readers refuse (a raw control character,
    // a lone surrogate) with 422. Every route reads its body here.
    QJsonObject jsonBody() const;
};

// The answer of a handler: a status and a JSON object.
struct PortalReply
{
    int status = 200;
    QJsonObject body;

    // {"ok": true} with the given fields added.
    static PortalReply ok(QJsonObject fields = {});
    // {"ok": true, "data": data}
    static PortalReply data(const QJsonValue &data);
    // {"ok": false, "error": code} and "message" when one is given. Codes that the program
    // translates itself are sent without a message, so that its own wording is shown.
    static PortalReply failure(int status, const QString &code, const QString &message = {});
};

// A refusal raised anywhere inside a handler (the auth checks raise it); the router answers it and
// rolls back what the request changed, unless the refusal itself must be recorded (a wrong
// password counts towards the lock even though the login is refused).
class PortalError : public std::exception
{
public:
    PortalError(int status, QString code, QString message = {});
    // A refusal whose changes so far are committed.
    static PortalError recorded(int status, QString code, QString message = {});

    bool keepsChanges() const noexcept { return m_keepsChanges; }

    int status() const noexcept { return m_status; }
    const QString &code() const noexcept { return m_code; }
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

    PortalReply reply() const { return PortalReply::failure(m_status, m_code, m_message); }

private:
    int m_status;
    bool m_keepsChanges = false;
    QString m_code;
    QString m_message;
    QByteArray m_utf8;
};
