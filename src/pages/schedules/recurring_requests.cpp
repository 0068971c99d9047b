/*
 * Sends the recurring plan's requests through ApiClient and collects what the preview reads in
 * PreviewSources. The coroutines take their arguments by value, so these stay alive across the
 * wait, and an exception from a request passes on to the awaiting caller. addMonth merges the
 * CalendarData that loadCalendarMonth returns, one month at a time, into sets that only grow.
 */
#include "pages/schedules/recurring_requests.h"

#include "pages/schedules/schedule_requests.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

QCoro::Task<QJsonObject> loadRecurringContext(ApiClient api, QString noRm, QString serviceCode)
{
    const ApiQuery query{{u"no_rm"_s, noRm}, {u"service_code"_s, serviceCode}};
    const QJsonObject answer = co_await api.get(recurringPath, query);
    co_return answerData(answer);
}

QCoro::Task<QJsonObject> postRecurringPlan(ApiClient api, JsonBody body)
{
    const QJsonObject answer = co_await api.post(recurringPath, std::move(body));
    co_return answerData(answer);
}

QCoro::Task<CalendarData> loadCalendarMonth(ApiClient api, int year, int month)
{
    const ApiQuery query{{u"mode"_s, u"calendar"_s}, {u"year"_s, QString::number(year)},
                         {u"month"_s, QString::number(month)}};
    const QJsonObject answer = co_await api.get(schedulesPath, query);
    co_return readCalendarData(answerData(answer));
}

QCoro::Task<QList<QJsonObject>> loadProviderDays(ApiClient api, QDate from, QDate to, QString providerName)
{
    QList<QJsonObject> rows;
    // A span is 366 days counting both ends: from 2024-01-01 it reaches 2024-12-31 and the next
    // one begins on 2025-01-01, so no day is asked for twice. With from after to, nothing is
    // requested and the list stays empty.
    for (QDate spanStart = from; spanStart <= to; spanStart = spanStart.addDays(366)) {
        const QDate spanEnd = std::min(to, spanStart.addDays(365));
        // The page count is 1 until the first answer brings the real one; 40 pages is the ceiling
        // for a span.
        for (int page = 1, pages = 1; page <= pages && page <= 40; ++page) {
            const ApiQuery query{{u"date_from"_s, dayText(spanStart)}, {u"date_to"_s, dayText(spanEnd)},
                                 {u"q"_s, providerName},             {u"page"_s, QString::number(page)},
                                 {u"limit"_s, u"500"_s}};
            const QJsonObject answer = co_await api.get(schedulesPath, query);
            const SchedulePage read = readSchedulePage(answerData(answer));
            rows.append(read.rows);
            pages = read.pages;
        }
    }
    co_return rows;
}

void PreviewSources::addMonth(int key, const CalendarData &data)
{
    months.insert(key);
    for (auto it = data.holidays.constBegin(); it != data.holidays.constEnd(); ++it) {
        const QDate date = QDate::fromString(it.key(), u"yyyy-MM-dd"_s);
        if (!date.isValid())
            continue;
        holidays.insert(date);
        holidayNames.insert(it.key(), it.value().value(u"holiday_name"_s).toString());
    }
    // The key is year * 12 + month - 1, so the division gives the year back: 24302 is March 2025
    // and yields 2025.
    if (!data.officialDataAvailable)
        unlistedYears.insert(key / 12);
    sundayEnabled = data.sundayEnabled;
    sundayKnown = true;
}

QList<QJsonObject> PreviewSources::bookedRows() const
{
    QList<QJsonObject> rows;
    for (const Booked &entry : booked)
        rows.append(entry.rows);
    return rows;
}

} // namespace schedules
