#include "core/json/paged_list.h"

#include "core/api/api_number.h"
#include "core/json/record_read.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// A count or page number; anything that is not a number of sensible size is the fallback.
qint64 readCount(const QJsonValue &value, qint64 fallback)
{
    const std::optional<double> number = apiNumber(value);
    if (!number || !std::isfinite(*number) || std::fabs(*number) > 1e9)
        return fallback;
    return static_cast<qint64>(std::trunc(*number));
}

} // namespace

PagedList PagedList::read(const QJsonObject &list, int pageWhenAbsent)
{
    PagedList paged;
    paged.rows = readRecords(list.value(u"rows"_s));
    paged.page = static_cast<int>(readCount(list.value(u"page"_s), pageWhenAbsent));
    paged.pages = static_cast<int>(readCount(list.value(u"pages"_s), 1));
    paged.total = readCount(list.value(u"total"_s), 0);
    return paged;
}
