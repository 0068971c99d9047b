// Feeds arbitrary text to the readers of addresses, numbers, amounts and dates. None of them may
// fail, and each keeps the shape of its result.
#include "core/api/api_client.h"
#include "core/api/api_number.h"
#include "core/format/format.h"

#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

// Repeats the list that normalizeBaseUrl strips, which is local to its own file. An ending added
// only here makes inputs that carry it abort; one added only there goes unchecked.
const QStringList suffixes = {
    u"/api/v1/auth/employee-login"_s, u"/api/v1/auth/employee-login.php"_s,
    u"/api/v1/auth/clinic-login"_s,   u"/api/v1/auth/clinic-login.php"_s,
    u"/api/v1/auth/clinic-session"_s, u"/api/v1/auth/clinic-session.php"_s,
    u"/api/v1"_s,
};

void checkAddress(const QString &text)
{
    const QString base = ApiClient::normalizeBaseUrl(text);
    // Removing one ending can expose another: "h/api/v1/api/v1/" has to come back as "h", so a
    // single pass would fail the loop below.
    if (base.size() > text.size() || base.endsWith(u'/'))
        std::abort();
    for (const QString &suffix : suffixes) {
        if (base.endsWith(suffix, Qt::CaseInsensitive))
            std::abort();
    }
}

void checkMoney(const QString &rupiah)
{
    // "Rp 1.234.567" fits, "Rp 1234" and "Rp 01" do not. "-Rp 0" fits too, so it needs its own
    // test.
    static const QRegularExpression shape(u"^-?Rp (0|[1-9][0-9]{0,2}(\\.[0-9]{3})*)$"_s);
    if (!shape.match(rupiah).hasMatch() || rupiah == u"-Rp 0"_s)
        std::abort();
}

void checkDate(const QString &text, const QString &date, const QString &dateTime)
{
    static const QRegularExpression dateShape(
        u"^[0-9]{2} (Jan|Feb|Mar|Apr|Mei|Jun|Jul|Agu|Sep|Okt|Nov|Des) -?[0-9]+$"_s);
    static const QRegularExpression dateTimeShape(
        u"^[0-9]{2} (Jan|Feb|Mar|Apr|Mei|Jun|Jul|Agu|Sep|Okt|Nov|Des) -?[0-9]+, [0-2][0-9]:[0-5][0-9]$"_s);
    // Has to return here: the placeholder "-" differs from the empty text and would fail the date
    // shapes below.
    if (text.isEmpty()) {
        if (date != u"-"_s || dateTime != u"-"_s)
            std::abort();
        return;
    }
    // Either both are the text unchanged or both are formatted.
    const bool dateUnchanged = date == text;
    const bool dateTimeUnchanged = dateTime == text;
    if (dateUnchanged != dateTimeUnchanged)
        std::abort();
    if (!dateUnchanged && (!dateShape.match(date).hasMatch() || !dateTimeShape.match(dateTime).hasMatch() ||
                           !dateTime.startsWith(date)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Invalid UTF-8 becomes replacement characters, so every input yields text; the explicit
    // length keeps embedded zero bytes.
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QJsonValue value(text);

    checkAddress(text);

    if (const auto number = apiNumber(value); number && !std::isfinite(*number))
        std::abort();

    checkMoney(idr(value));
    // The same bytes read as a raw double reach NaN and the infinities. Shorter inputs would be
    // read past their end, and memcpy copes with unaligned data.
    if (size >= sizeof(double)) {
        double raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        checkMoney(idr(raw));
        checkMoney(idr(QJsonValue(raw)));
    }

    // There is no empty result as with apiNumber, so unreadable text must give a finite number
    // too.
    if (!std::isfinite(parseAmount(text)))
        std::abort();

    checkDate(text, fmtDate(value), fmtDateTime(value));

    const QString name = compactName(value);
    if (name != text && name != u"-"_s)
        std::abort();
    return 0;
}
