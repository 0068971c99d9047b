#pragma once

#include "core/api/api_client.h"
#include "core/api/json_body.h"
#include "pages/schedules/schedule_values.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

// The recurring plan's requests: its context, its save, and what the preview reads from the
// portal (the calendar of the months the plan touches and the providers' schedules of its days).
namespace schedules {

inline const QString recurringPath = QStringLiteral("/api/v1/ms/schedule-recurring.php");

// GET schedule-recurring with no_rm and service_code: the answer's data.
QCoro::Task<QJsonObject> loadRecurringContext(ApiClient api, QString noRm, QString serviceCode);
// POST schedule-recurring: the answer's data.
QCoro::Task<QJsonObject> postRecurringPlan(ApiClient api, JsonBody body);
// GET schedules.php mode=calendar of a month.
QCoro::Task<CalendarData> loadCalendarMonth(ApiClient api, int year, int month);
// The active schedules of the days from..to whose texts match the provider's name (the portal's
// search); pages of 500 and spans of at most a year, as the daily list allows.
QCoro::Task<QList<QJsonObject>> loadProviderDays(ApiClient api, QDate from, QDate to, QString providerName);

// What the preview has read so far; it grows as the plan reaches further months.
struct PreviewSources
{
    QSet<int> months; // year * 12 + month - 1
    QSet<QDate> holidays;
    QHash<QString, QString> holidayNames; // YYYY-MM-DD → name
    QSet<int> unlistedYears;              // years whose calendar has no official holiday list
    bool sundayEnabled = true;
    bool sundayKnown = false;
    // Per provider id: the span read and its rows.
    struct Booked
    {
        QDate from;
        QDate to;
        QList<QJsonObject> rows;
    };
    QHash<qint64, Booked> booked;

    void addMonth(int key, const CalendarData &data);
    // The rows of all providers read, for the days from..to.
    QList<QJsonObject> bookedRows() const;
};

} // namespace schedules
