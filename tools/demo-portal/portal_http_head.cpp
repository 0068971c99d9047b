/*
 * Finds where an HTTP request head ends and turns it into a Head that is either filled in or
 * marked as refused. findEnd can run several times on a growing buffer, and the length it yields
 * is what parse expects as its text. parse splits that into lines, checks the request line,
 * gathers the fields, and only then derives keep-alive and body length from them. Nothing is kept
 * between calls, so the caller carries resumeAt.
 */
#include "portal_http_head.h"

#include <QList>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace PortalHttpHead {

namespace {

// RFC 9110 "tchar": what a method or a field name is made of.
bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    // Without this an empty text would pass the loop untested and count as a token.
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmedBlanks(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// A field value may hold visible characters, blanks and bytes of other encodings, but no control
// character: a NUL or a lone CR would end the line early for another reader.
bool isFieldValue(QByteArrayView value)
{
    for (const char c : value) {
        // Plain char may be signed, and a byte such as 0xC3 would then compare as negative and be
        // taken for a control character.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F)
            return false;
    }
    return true;
}

// An origin-form target: a path from "/" with an optional query, printable ASCII only, no
// fragment.
bool isOriginForm(QByteArrayView target)
{
    if (!target.startsWith('/'))
        return false;
    for (const char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '#')
            return false;
    }
    return true;
}

// Takes the head by value, so whatever parse has filled in so far goes along with the refusal.
Head refused(Head head, int status, const QString &error, const QString &message)
{
    head.status = status;
    head.error = error;
    head.message = message;
    return head;
}

} // namespace

// Each LF is judged by up to three bytes before it, so the buffer must still hold what earlier
// scans saw, even the part before `from`.
Boundary findEnd(QByteArrayView buffer, qsizetype from)
{
    Boundary boundary;
    const qsizetype size = buffer.size();
    for (qsizetype i = std::max<qsizetype>(0, from); i < size; ++i) {
        const char c = buffer[i];
        if (c == '\r') {
            if (i + 1 < size && buffer[i + 1] != '\n') {
                boundary.state = Boundary::State::Malformed;
                return boundary;
            }
        } else if (c == '\n') {
            if (i == 0 || buffer[i - 1] != '\r') {
                boundary.state = Boundary::State::Malformed;
                return boundary;
            }
            // For "GET / HTTP/1.1\r\n\r\n" the last LF is at index 17, which gives headBytes 14
            // and consumed 18.
            if (i >= 3 && buffer[i - 2] == '\n' && buffer[i - 3] == '\r') {
                boundary.state = Boundary::State::Complete;
                boundary.headBytes = i - 3;
                boundary.consumed = i + 1;
                return boundary;
            }
        }
    }
    // The last byte may be a CR whose LF is still on its way: it is looked at again.
    boundary.resumeAt = std::max<qsizetype>(0, size - 1);
    return boundary;
}

QUrlQuery formQuery(QByteArrayView encoded)
{
    QByteArray text = encoded.toByteArray();
    // Must come before any percent decoding: "a+b%2Bc" becomes "a%20b%2Bc", so the escaped plus
    // stays distinct from the blank.
    text.replace('+', "%20");
    QUrlQuery query;
    query.setQuery(QString::fromLatin1(text));
    return query;
}

Head parse(QByteArrayView text, qint64 maxBodyBytes)
{
    Head head;
    const QString badHeader = u"Header permintaan tidak valid."_s;

    QList<QByteArrayView> lines;
    for (qsizetype start = 0;;) {
        const qsizetype end = text.indexOf(QByteArrayView("\r\n"), start);
        // The line is appended before the end is tested, so even an empty text gives one line and
        // lines.first() has something to return.
        lines.append(text.sliced(start, (end < 0 ? text.size() : end) - start));
        if (end < 0)
            break;
        start = end + 2;
    }
    for (const QByteArrayView line : std::as_const(lines))
        if (line.contains('\r') || line.contains('\n'))
            return refused(head, 400, u"bad_request"_s, u"Baris permintaan HTTP harus diakhiri CRLF."_s);

    const QList<QByteArray> requestLine = lines.first().toByteArray().split(' ');
    // split keeps empty parts, so a doubled space gives more than three and is refused. A method
    // must equal its own upper-case form, so "get" fails too.
    if (requestLine.size() != 3 || requestLine.at(0).size() > 16 || !isToken(requestLine.at(0)) ||
        requestLine.at(0).toUpper() != requestLine.at(0) || requestLine.at(1).isEmpty())
        return refused(head, 400, u"bad_request"_s, u"Permintaan HTTP tidak valid."_s);
    const QByteArray &version = requestLine.at(2);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        if (version.startsWith("HTTP/"))
            return refused(head, 505, u"http_version_not_supported"_s, u"Versi HTTP tidak didukung."_s);
        return refused(head, 400, u"bad_request"_s, u"Permintaan HTTP tidak valid."_s);
    }
    const QByteArray &target = requestLine.at(1);
    if (!isOriginForm(target))
        return refused(head, 400, u"bad_request"_s,
                       u"Target permintaan harus berupa path yang diawali \"/\", bukan alamat lengkap."_s);

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = lines.at(i);
        if (!line.isEmpty() && isBlank(line.front()))
            return refused(head, 400, u"bad_request"_s,
                           u"Header permintaan tidak boleh dilanjutkan di baris berikutnya."_s);
        const qsizetype colon = line.indexOf(':');
        // An empty line has no colon, and "Host :" leaves a blank in the name, which isToken
        // rejects.
        if (colon <= 0 || !isToken(line.first(colon)))
            return refused(head, 400, u"bad_request"_s, badHeader);
        const QByteArrayView value = trimmedBlanks(line.sliced(colon + 1));
        if (!isFieldValue(value))
            return refused(head, 400, u"bad_request"_s, badHeader);
        const QByteArray name = line.first(colon).toByteArray().toLower();
        QByteArray combined = value.toByteArray();
        // Repeated fields are joined in the order they came, whatever their case: "Accept: a" and
        // "accept: b" become "a, b" under "accept".
        if (const auto earlier = head.request.headers.constFind(name); earlier != head.request.headers.cend())
            combined = *earlier + ", " + combined;
        head.request.headers.insert(name, combined);
    }

    head.request.method = QString::fromLatin1(requestLine.at(0));
    const qsizetype question = target.indexOf('?');
    // Decoded after the split at "?", so an escaped question mark stays in the path: "/a%3Fb?c=1"
    // gives the path "/a?b" and the query "c=1".
    head.request.path = QUrl::fromPercentEncoding(question < 0 ? target : target.left(question));
    if (question >= 0)
        head.request.query = formQuery(QByteArrayView(target).sliced(question + 1));

    const QByteArray connection = head.request.header("connection").toLower();
    head.keepAlive = version == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");

    // Tested before Content-Length, so a request that carries both fields is refused here as well.
    if (head.request.headers.contains("transfer-encoding"))
        return refused(head, 411, u"length_required"_s, u"Kirim isi permintaan dengan header Content-Length."_s);
    if (head.request.headers.contains("content-length")) {
        const QByteArray length = head.request.header("content-length");
        // Eighteen digits stay below the qint64 maximum of about 9.2e18, so the conversion cannot
        // overflow. Two fields of "5" were joined to "5, 5" above and fail on the comma.
        bool digits = !length.isEmpty() && length.size() <= 18;
        for (const char c : length)
            digits = digits && c >= '0' && c <= '9';
        if (!digits)
            return refused(head, 400, u"bad_request"_s, u"Content-Length tidak valid."_s);
        head.contentLength = length.toLongLong();
    }
    if (head.contentLength > maxBodyBytes)
        return refused(head, 413, u"payload_too_large"_s, u"Isi permintaan melebihi batas 1 MB."_s);
    // Set after the size check, so a client with too large a body gets the refusal and is not told
    // to go on sending.
    head.expectsContinue = head.contentLength > 0 && head.request.header("expect").toLower() == "100-continue";
    return head;
}

} // namespace PortalHttpHead
