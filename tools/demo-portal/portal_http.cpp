#include "portal_http.h"

#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::Literals::StringLiterals;

QByteArray PortalRequest::header(const QByteArray &name) const
{
    return headers.value(name.toLower());
}

QString PortalRequest::queryValue(const QString &key) const
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QString PortalRequest::accessToken() const
{
    const QString authorization = QString::fromUtf8(header("authorization")).trimmed();
    if (authorization.startsWith(u"Bearer "_s, Qt::CaseInsensitive)) {
        const QString token = authorization.mid(7).trimmed();
        if (!token.isEmpty())
            return token;
    }
    return QString::fromUtf8(header("x-nolvari-access-token")).trimmed();
}

QJsonObject PortalRequest::jsonBody() const
{
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw PortalError(400, u"invalid_json"_s, u"Isi permintaan harus berupa objek JSON yang valid."_s);
    return document.object();
}

PortalReply PortalReply::ok(QJsonObject fields)
{
    fields.insert(u"ok"_s, true);
    return {200, fields};
}

PortalReply PortalReply::data(const QJsonValue &data)
{
    return {200, QJsonObject{{u"ok"_s, true}, {u"data"_s, data}}};
}

PortalReply PortalReply::failure(int status, const QString &code, const QString &message)
{
    QJsonObject body{{u"ok"_s, false}, {u"error"_s, code}};
    if (!message.isEmpty())
        body.insert(u"message"_s, message);
    return {status, body};
}

PortalError::PortalError(int status, QString code, QString message)
    : m_status(status)
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_utf8((m_code + u": "_s + m_message).toUtf8())
{}

PortalError PortalError::recorded(int status, QString code, QString message)
{
    PortalError error(status, std::move(code), std::move(message));
    error.m_keepsChanges = true;
    return error;
}
