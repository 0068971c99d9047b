// Feeds arbitrary answers to the portal client's decoder: the first two bytes choose the HTTP
// status, the rest is the body. The decoder must return an object or raise an ApiException with
// a message and the status, whatever the bytes.
#include "core/api/api_client.h"
#include "core/api/api_exception.h"

#include <QJsonValue>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // 100..699 covers every class of status, with most inputs near the interesting ones.
    const int status = 100 + ((data[0] << 8 | data[1]) % 600);
    const QByteArray body(reinterpret_cast<const char *>(data + 2), static_cast<qsizetype>(size - 2));

    try {
        const QJsonObject object = ApiClient::decode(status, body);
        const bool emptyOk = (status == 204 || status == 205) && body.isEmpty();
        if (!emptyOk && (status < 200 || status > 299))
            std::abort(); // success outside 2xx
        const QJsonValue ok = object.value(u"ok"_s);
        if (ok.isBool() && !ok.toBool())
            std::abort(); // "ok": false passed as success
    } catch (const ApiException &error) {
        // An empty message would show the user nothing at all.
        if (error.message().trimmed().isEmpty() || error.statusCode() != status)
            std::abort();
    }
    return 0;
}
