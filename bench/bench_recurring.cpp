// How fast a recurring plan is previewed and stored.
//
// Program side (target: the preview of a 48-session plan within 300 ms of the portal's answers):
// the expansion with the months' holidays and the marks against 432 schedules of the provider's
// busy weeks.
//
// Portal side (target: a 48-session plan expanded and stored under 50 ms): six meetings a week
// for eight weeks, checked against every provider's day and stored with its package and
// validation, on a --seed large database. NOLVARI_BENCH_PORTAL_DB names a file to keep and reuse.
#include "bench_portal.h"
#include "bench_support.h"
#include "pages/schedules/recurring_plan.h"
#include "pages/schedules/schedule_values.h"
#include "patients_endpoint.h"
#include "schedule_holidays.h"
#include "schedule_store.h"

#include <QCoreApplication>
#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;
using namespace schedules;

namespace {

QList<RecurringSlotDraft> sixDays(qint64 provider, QTime start)
{
    QList<RecurringSlotDraft> pattern;
    for (int weekday = 1; weekday <= 6; ++weekday) {
        RecurringSlotDraft slot;
        slot.weekday = weekday;
        slot.componentServiceCode = u"TW01"_s;
        slot.providerId = provider;
        slot.start = start;
        slot.end = start.addSecs(3600);
        pattern.append(slot);
    }
    return pattern;
}

void previewFortyEight(benchmark::State &state)
{
    QSet<QDate> holidays;
    QHash<QString, QString> names;
    for (const ScheduleHolidays::Holiday &holiday : ScheduleHolidays::known()) {
        holidays.insert(holiday.date);
        names.insert(dayText(holiday.date), holiday.name);
    }
    // The provider's weeks from 08:00 to 17:00, Monday to Saturday; the plan sits at 16:30.
    QList<QJsonObject> booked;
    for (QDate day(2026, 5, 4); day < QDate(2026, 7, 6); day = day.addDays(1))
        for (int hour = 8; hour < 17 && day.dayOfWeek() != 7; ++hour)
            booked.append({{u"schedule_date"_s, dayText(day)},
                           {u"start_time"_s, u"%1:00:00"_s.arg(hour, 2, 10, QLatin1Char('0'))},
                           {u"end_time"_s, u"%1:00:00"_s.arg(hour + 1, 2, 10, QLatin1Char('0'))},
                           {u"therapist_employee_id"_s, 2},
                           {u"patient_name_snapshot"_s, u"Pasien %1"_s.arg(hour)},
                           {u"status"_s, u"scheduled"_s}});
    const QList<RecurringSlotDraft> pattern = sixDays(2, QTime(16, 30));
    for (auto _ : state) {
        const QList<PlannedSession> sessions = expandRecurringPlan(QDate(2026, 5, 4), pattern, 0, 48, holidays);
        const RecurringPreview preview = buildRecurringPreview(sessions, pattern, names, false, booked);
        if (preview.rows.size() != 48 || preview.clashes != 48)
            state.SkipWithError("unexpected preview");
        benchmark::DoNotOptimize(preview);
    }
}
BENCHMARK(previewFortyEight)->Unit(benchmark::kMillisecond);

struct Portal
{
    bench::LargePortal large;
    int plans = 0;
};
Portal *portal = nullptr;

bool preparePortal()
{
    if (portal)
        return !portal->large.token().isEmpty();
    portal = new Portal;
    if (!portal->large.open())
        return false;
    portal->plans = int(portal->large.database().count(u"schedule_plans"_s));
    return portal->large.logIn(DemoSeed::ownerNo);
}

// Each plan takes an evening hour of one provider for nine weeks; plans go one after another
// through the hours, the providers and the following months, so none clashes with another.
void portalStoreFortyEight(benchmark::State &state)
{
    if (!preparePortal()) {
        state.SkipWithError("portal did not start");
        return;
    }
    const QList<QJsonObject> providers = ScheduleStore::providers(portal->large.database());
    const QDate monday = QDate::currentDate().addDays(8 - QDate::currentDate().dayOfWeek());
    for (auto _ : state) {
        const int n = portal->plans++;
        const int hour = 18 + n % 4;
        const int provider = (n / 4) % int(providers.size());
        const int block = n / (4 * int(providers.size()));
        QJsonArray week;
        for (int weekday = 1; weekday <= 6; ++weekday)
            week.append(QJsonObject{{u"weekday"_s, weekday},
                                     {u"component_service_code"_s, u"TW01"_s},
                                     {u"provider_employee_id"_s, providers.at(provider).value(u"id"_s)},
                                     {u"start_time"_s, u"%1:00"_s.arg(hour)},
                                     {u"end_time"_s, u"%1:00"_s.arg(hour + 1)}});
        const QJsonObject body{
            {u"no_rm"_s, PatientsEndpoint::patientAt(portal->large.database(), n % 4000)->value(u"no_rm"_s)},
            {u"service_code"_s, u"TW01"_s},
            {u"start_date"_s, dayText(monday.addDays(qint64(block) * 70))},
            {u"sessions_completed"_s, 0},
            {u"sessions_target"_s, 48},
            {u"continuation_mode"_s, u"current_package"_s},
            {u"slots"_s, week}};
        const PortalReply reply = portal->large.post(u"/api/v1/ms/schedule-recurring.php"_s, body);
        if (reply.status != 200 || reply.body.value(u"data"_s)[u"generated_sessions"_s].toInt() != 48) {
            state.SkipWithError(qPrintable(reply.body.value(u"message"_s).toString()));
            break;
        }
    }
}
BENCHMARK(portalStoreFortyEight)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::run(argc, argv);
}
