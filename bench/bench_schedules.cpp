// How fast the schedules page turns an answer into pixels, and how fast the portal answers it.
//
// Program side (targets: a month drawn within 50 ms of its answer, a day of 200 schedules within
// 100 ms): reading a month's calendar answer, laying out and painting the month grid, and turning
// 200 schedule rows into the daily table and painting it.
//
// Portal side (target: a month's counts under 20 ms): the calendar, a daily list and a create, on
// a --seed large database (30,000 schedules). The database is made once in a temporary folder;
// NOLVARI_BENCH_PORTAL_DB names a file to keep and reuse between runs instead.
#include "bench_portal.h"
#include "bench_support.h"
#include "pages/schedules/calendar_month_view.h"
#include "pages/schedules/schedule_requests.h"
#include "pages/schedules/schedule_table.h"
#include "pages/schedules/schedule_table_rows.h"
#include "pages/schedules/schedule_values.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace schedules;

namespace {

// ---- program side -------------------------------------------------------------------------------

// A month's calendar answer as the portal sends it: every working day counted, eight holidays.
QByteArray calendarAnswer()
{
    QJsonObject counts;
    for (int day = 1; day <= 31; ++day)
        if (QDate(2026, 3, day).dayOfWeek() != 7)
            counts.insert(dayText(QDate(2026, 3, day)), 40 + day);
    QJsonArray holidays;
    for (int day : {18, 19, 20, 21, 22, 23, 24, 31})
        holidays.append(QJsonObject{{u"holiday_date"_s, dayText(QDate(2026, 3, day))},
                                    {u"holiday_name"_s, u"Cuti Bersama Idul Fitri 1447 H"_s},
                                    {u"holiday_type"_s, day % 2 ? u"NATIONAL_HOLIDAY"_s : u"COLLECTIVE_LEAVE"_s}});
    return QJsonDocument(QJsonObject{{u"ok"_s, true},
                                     {u"data"_s, QJsonObject{{u"holidays"_s, holidays},
                                                             {u"schedule_counts"_s, counts},
                                                             {u"official_data_available"_s, true},
                                                             {u"sunday_enabled"_s, false}}}})
        .toJson(QJsonDocument::Compact);
}

// 200 schedules of one day in every status, as the daily list receives them.
QByteArray dayAnswer()
{
    const QStringList statuses = {u"scheduled"_s, u"attended"_s, u"permit"_s, u"sick"_s, u"no_show"_s,
                                  u"completed"_s, u"cancelled"_s, u"replacement"_s};
    QJsonArray rows;
    for (int i = 0; i < 200; ++i) {
        QJsonObject row{{u"id"_s, 1000 + i},
                        {u"schedule_date"_s, u"2026-03-16"_s},
                        {u"start_time"_s, u"%1:00:00"_s.arg(8 + i % 9, 2, 10, QLatin1Char('0'))},
                        {u"end_time"_s, u"%1:00:00"_s.arg(9 + i % 9, 2, 10, QLatin1Char('0'))},
                        {u"no_rm"_s, QString::number(240000 + i)},
                        {u"patient_name_snapshot"_s, u"Pasien Uji Nomor %1"_s.arg(i)},
                        {u"service_name"_s, u"Paket Terapi Wicara 8 Sesi"_s},
                        {u"session_no"_s, 1 + i % 8},
                        {u"session_target"_s, 8},
                        {u"provider_name"_s, u"Ayu Kartika, A.Md.TW"_s},
                        {u"provider_profession"_s, u"Terapis Wicara"_s},
                        {u"status"_s, statuses.at(i % statuses.size())},
                        {u"notes"_s, i % 3 ? u""_s : u"Orang tua minta laporan perkembangan"_s}};
        if (i % 11 == 0) {
            row.insert(u"effective_status"_s, u"rescheduled"_s);
            row.insert(u"is_rescheduled"_s, true);
            row.insert(u"rescheduled_to"_s,
                       QJsonObject{{u"schedule_date"_s, u"2026-03-23"_s}, {u"start_time"_s, u"10:00:00"_s}});
        }
        rows.append(row);
    }
    return QJsonDocument(QJsonObject{{u"ok"_s, true}, {u"data"_s, QJsonObject{{u"rows"_s, rows}}}})
        .toJson(QJsonDocument::Compact);
}

// The model's part of a calendar answer: decode, read, and lay out the month's cells.
void readCalendarAnswer(benchmark::State &state)
{
    const QByteArray body = calendarAnswer();
    for (auto _ : state) {
        const QJsonObject answer = QJsonDocument::fromJson(body).object();
        const CalendarData data = readCalendarData(answerData(answer));
        const CalendarGrid grid = calendarGrid(2026, 3, data, QDate(2026, 3, 14));
        benchmark::DoNotOptimize(grid);
    }
}

// The view's part: the new grid handed to the month view and the whole month painted.
void paintCalendarMonth(benchmark::State &state)
{
    const CalendarData data = readCalendarData(answerData(QJsonDocument::fromJson(calendarAnswer()).object()));
    CalendarMonthView view;
    view.resize(1100, 560);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.setGrid(calendarGrid(2026, 3, data, QDate(2026, 3, 14)));
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// A day of 200 schedules: decoded, read, turned into table rows, laid out and painted.
void fillDailyList(benchmark::State &state)
{
    const QByteArray body = dayAnswer();
    LinesTableModel model(dailyHeaders());
    ScheduleTableView table(&model, dailyColumnWidths(), u"Aksi"_s);
    table.setStretchColumn(6);
    table.resize(1360, 640);
    QImage image(table.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const QList<QJsonObject> rows =
            readRows(answerData(QJsonDocument::fromJson(body).object()).value(u"rows"_s));
        QList<TableRow> tableRows;
        tableRows.reserve(rows.size());
        for (const QJsonObject &row : rows)
            tableRows.append(dailyTableRow(row));
        model.setRows(std::move(tableRows));
        table.fitRows();
        table.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(readCalendarAnswer)->Unit(benchmark::kMillisecond);
BENCHMARK(paintCalendarMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(fillDailyList)->Unit(benchmark::kMillisecond);

// ---- portal side --------------------------------------------------------------------------------

struct Portal
{
    bench::LargePortal large;
    int created = 0;
};
Portal *portal = nullptr;

bool preparePortal()
{
    if (portal)
        return !portal->large.token().isEmpty();
    portal = new Portal;
    bench::LargePortal &large = portal->large;
    if (!large.open())
        return false;
    // A database kept between runs holds the earlier runs' creates: new ones go after them.
    portal->created = int(large.database().count(u"schedules"_s));
    std::printf("database %s: %lld schedules; seeded in %lld ms\n", qPrintable(large.path()),
                static_cast<long long>(large.database().count(u"schedules"_s)),
                static_cast<long long>(large.seedMilliseconds()));
    return large.logIn(DemoSeed::ownerNo);
}

void portalCalendarMonth(benchmark::State &state)
{
    if (!preparePortal()) {
        state.SkipWithError("portal did not start");
        return;
    }
    const QDate today = QDate::currentDate();
    int step = 0;
    for (auto _ : state) {
        const QDate month = today.addMonths(step++ % 12 - 6);
        const PortalReply reply =
            portal->large.get(u"/api/v1/ms/schedules.php"_s, {{u"mode"_s, u"calendar"_s},
                                                              {u"year"_s, QString::number(month.year())},
                                                              {u"month"_s, QString::number(month.month())}});
        if (reply.status != 200 || reply.body.value(u"data"_s)[u"schedule_counts"_s].toObject().isEmpty())
            state.SkipWithError("calendar refused or empty");
        benchmark::DoNotOptimize(reply);
    }
}

void portalDailyList(benchmark::State &state)
{
    if (!preparePortal()) {
        state.SkipWithError("portal did not start");
        return;
    }
    const QString day = dayText(QDate::currentDate().addDays(QDate::currentDate().dayOfWeek() == 7 ? 1 : 0));
    for (auto _ : state) {
        const PortalReply reply = portal->large.get(
            u"/api/v1/ms/schedules.php"_s,
            {{u"q"_s, u""_s}, {u"date_from"_s, day}, {u"date_to"_s, day}, {u"limit"_s, u"100"_s}});
        if (reply.status != 200)
            state.SkipWithError("list refused");
        benchmark::DoNotOptimize(reply);
    }
}

void portalScheduledPatients(benchmark::State &state)
{
    if (!preparePortal()) {
        state.SkipWithError("portal did not start");
        return;
    }
    for (auto _ : state) {
        const PortalReply reply = portal->large.get(
            u"/api/v1/ms/schedules.php"_s,
            {{u"mode"_s, u"patients"_s}, {u"q"_s, u""_s}, {u"page"_s, u"1"_s}, {u"limit"_s, u"10"_s}});
        if (reply.status != 200)
            state.SkipWithError("patients refused");
        benchmark::DoNotOptimize(reply);
    }
}

// A create up to its commit: holiday shift, Sunday rule, provider check, session numbers.
void portalCreate(benchmark::State &state)
{
    if (!preparePortal()) {
        state.SkipWithError("portal did not start");
        return;
    }
    for (auto _ : state) {
        // Beyond the seeded year, a one-minute meeting in a slot of its own (1,400 a day, Sundays
        // skipped), so that no run clashes with an earlier one.
        const int n = portal->created++;
        QDate date = QDate::currentDate().addDays(400);
        for (int day = 0; day < n / 1400 || date.dayOfWeek() == 7; date = date.addDays(1))
            if (date.dayOfWeek() != 7)
                ++day;
        const QTime start = QTime(0, 0).addSecs(60 * (n % 1400));
        const QJsonObject body{{u"no_rm"_s, u"240004"_s},      {u"service_code"_s, u"TW01"_s},
                               {u"provider_employee_id"_s, 1}, {u"schedule_date"_s, dayText(date)},
                               {u"start_time"_s, timeText(start)},
                               {u"end_time"_s, timeText(start.addSecs(60))}};
        const PortalReply reply = portal->large.post(u"/api/v1/ms/schedules.php"_s, body);
        if (reply.status != 200)
            state.SkipWithError(QJsonDocument(reply.body).toJson().constData());
    }
}

BENCHMARK(portalCalendarMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(portalDailyList)->Unit(benchmark::kMillisecond);
BENCHMARK(portalScheduledPatients)->Unit(benchmark::kMillisecond);
BENCHMARK(portalCreate)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::ThemedApplication app(argc, argv);
    return bench::run(argc, argv);
}
