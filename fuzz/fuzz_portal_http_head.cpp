// Feeds arbitrary bytes to the demo portal's request head reader, the first code a client's bytes
// reach. Nothing may crash, a head found in pieces is the head found at once, and a head that
// is served has the shape the handlers rely on.
#include "portal_http_head.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr qint64 maxBody = 1024 * 1024;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // The server scans a growing buffer and resumes where the last scan stopped.
    const PortalHttpHead::Boundary whole = PortalHttpHead::findEnd(bytes);
    const qsizetype cut = size == 0 ? 0 : static_cast<qsizetype>(data[0]) % static_cast<qsizetype>(size + 1);
    const PortalHttpHead::Boundary first = PortalHttpHead::findEnd(bytes.first(cut));
    if (first.state == PortalHttpHead::Boundary::State::Incomplete) {
        const PortalHttpHead::Boundary resumed = PortalHttpHead::findEnd(bytes, first.resumeAt);
        require(resumed.state == whole.state);
        require(resumed.headBytes == whole.headBytes && resumed.consumed == whole.consumed);
    }
    if (whole.state == PortalHttpHead::Boundary::State::Complete)
        require(whole.consumed == whole.headBytes + 4 && whole.consumed <= bytes.size());

    const PortalHttpHead::Head head =
        PortalHttpHead::parse(whole.state == PortalHttpHead::Boundary::State::Complete ? bytes.first(whole.headBytes)
                                                                                      : bytes,
                              maxBody);
    if (head.isValid()) {
        require(head.request.path.startsWith(QLatin1Char('/')));
        require(head.contentLength >= 0 && head.contentLength <= maxBody);
        require(!head.request.method.isEmpty());
    } else {
        require(head.status >= 400 && head.status <= 505 && !head.message.isEmpty());
    }
    return 0;
}
