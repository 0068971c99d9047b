/*
 * Reads tokens and JSON bodies out of a request and shapes the answers. jsonBody and its helpers
 * raise PortalError for a body they refuse, and PortalError::reply turns that into the same
 * failure object that PortalReply::failure builds.
 */
#include "portal_http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::Literals::StringLiterals;

QByteArray PortalRequest::header(const QByteArray &name) const
{
    // Only the requested name is lowered, so a header stored with capitals would not be found. A
    // missing one gives an empty array.
    return headers.value(name.toLower());
}

QString PortalRequest::queryValue(const QString &key) const
{
    // The first value wins when a key is repeated. "%26" becomes "&", but "+" stays a plus sign.
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QString PortalRequest::accessToken() const
{
    // Trimming reduces a "Bearer " without a token to "Bearer", which fails the prefix test and
    // falls through to the other header.
    const QString authorization = QString::fromUtf8(header("authorization")).trimmed();
    if (authorization.startsWith(u"Bearer "_s, Qt::CaseInsensitive)) {
        const QString token = authorization.mid(7).trimmed();
        if (!token.isEmpty())
            return token;
    }
    return QString::fromUtf8(header("x-nolvari-access-token")).trimmed();
}

namespace {

// Whether a control character stands unescaped inside a JSON string. JSON forbids it, but
// QJsonDocument takes it, and what the portal stores must be readable by stricter readers.
bool hasRawControlInString(QByteArrayView json)
{
    // Expects JSON that has already parsed, so quotes pair up. escaped covers just the character
    // after a backslash, which keeps \" from ending the string.
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (!inString) {
            inString = c == '"';
            continue;
        }
        // Without the unsigned cast, UTF-8 bytes from 0x80 up could be negative and count as
        // control characters.
        if (static_cast<unsigned char>(c) < 0x20)
            return true;
        if (escaped)
            escaped = false;
        else if (c == '\\')
            escaped = true;
        else if (c == '"')
            inString = false;
    }
    return false;
}

// Whether every key and text is whole UTF-16: "\ud800" without its partner parses, but would be
// stored as bytes that are no UTF-8 at all.
bool textsAreWhole(const QJsonValue &value);

bool textsAreWhole(const QJsonObject &object)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (!QStringView(it.key()).isValidUtf16() || !textsAreWhole(it.value()))
            return false;
    return true;
}

bool textsAreWhole(const QJsonValue &value)
{
    if (value.isString())
        return QStringView(value.toString()).isValidUtf16();
    if (value.isObject())
        return textsAreWhole(value.toObject());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &item : array)
            if (!textsAreWhole(item))
                return false;
    }
    // Numbers, booleans and null carry no text.
    return true;
}

} // namespace

QJsonObject PortalRequest::jsonBody() const
{
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw PortalError(400, u"invalid_json"_s, u"Isi permintaan harus berupa objek JSON yang valid."_s);
    // This check needs the raw bytes, as parsing hides how a character was written. The next one
    // needs the parsed text, as a lone surrogate may be written as a plain ASCII escape.
    if (hasRawControlInString(body))
        throw PortalError(422, u"invalid_text"_s,
                          u"Teks dalam isi permintaan tidak boleh memuat karakter kontrol mentah; "
                          "tulis sebagai \\n, \\t dan seterusnya."_s);
    const QJsonObject object = document.object();
    if (!textsAreWhole(object))
        throw PortalError(422, u"invalid_text"_s,
                          u"Teks dalam isi permintaan memuat karakter Unicode yang tidak utuh "
                          "(surrogate tanpa pasangan)."_s);
    return object;
}

PortalReply PortalReply::ok(QJsonObject fields)
{
    // Replaces any "ok" the caller put into the fields.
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

// m_utf8 is declared last, so it is built from the members after the arguments were moved into
// them. It keeps the bytes that what() points to alive.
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
