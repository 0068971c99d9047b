#pragma once

#include "portal_http.h"

#include <QByteArrayView>
#include <QString>

// The head of an HTTP/1.1 request (request line and header fields), read strictly. Two programs
// that frame one message differently are how requests get smuggled past a proxy, so whatever
// RFC 9112 lets a server refuse is refused here: bare LF or CR line ends, folded header lines,
// blanks before a field's colon, an empty or malformed Content-Length, control characters in a
// field, and any request target other than a path with an optional query.
namespace PortalHttpHead {

// Where the head in a buffer ends.
struct Boundary
{
    enum class State { Incomplete, Complete, Malformed };
    State state = State::Incomplete;
    // Complete: the length of the head without the blank line that ends it, and the bytes that
    // head and blank line take together.
    qsizetype headBytes = 0;
    qsizetype consumed = 0;
    // Incomplete: where the next scan of the same, grown buffer may start.
    qsizetype resumeAt = 0;
};

// Looks for the blank line that ends the head, starting at `from` (a resumeAt of an earlier scan
// of the same buffer). A line end that is not CRLF makes the head Malformed at once.
Boundary findEnd(QByteArrayView buffer, qsizetype from = 0);

// A head that was read, or the answer that refuses it.
struct Head
{
    PortalRequest request; // method, path, query and headers; the body comes later
    qint64 contentLength = 0;
    bool keepAlive = true;
    bool expectsContinue = false;

    // 0 for a head that is served; otherwise the refusal's status, code and message.
    int status = 0;
    QString error;
    QString message;

    bool isValid() const { return status == 0; }
};

// Reads a head without its closing blank line. A body longer than maxBodyBytes is refused (413).
Head parse(QByteArrayView head, qint64 maxBodyBytes);

// The query of a request target ("a=1&q=dua+kata") as the form encoding reads it: "+" is a blank
// and "%2B" a plus.
QUrlQuery formQuery(QByteArrayView encoded);

} // namespace PortalHttpHead
