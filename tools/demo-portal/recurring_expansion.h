#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

// How the portal turns a weekly pattern into dated meetings. Pure, so that the rule can be checked
// against the program's preview without a database.
//
// From the start date on, day by day, every meeting of the pattern on that weekday (earlier start
// first) takes the next session number until the target is reached. A meeting that falls on a
// holiday is held on the same weekday of the following week instead, in the place of that week's
// meeting, so the whole pattern runs one week longer; holidays on consecutive weeks move it again.
namespace RecurringExpansion {

struct Meeting
{
    int weekday = 1; // 1 Monday … 7 Sunday
    QString start;   // "HH:MM"
    int position = 0; // place in the pattern, which orders meetings of the same day and hour
};

struct Session
{
    QDate date;
    QDate planned; // the holiday it was moved from, else the date itself
    int position = 0;
    int sessionNo = 0;
    bool shifted() const { return date != planned; }
};

// At most this many days from the start date are searched; a plan that does not fit is cut short
// (fewer sessions than asked), which the endpoint refuses.
inline constexpr int horizonDays = 1095;

QList<Session> expand(const QDate &start, const QList<Meeting> &meetings, int completed, int target,
                      const std::function<bool(const QDate &)> &isHoliday);

} // namespace RecurringExpansion
