/*
 * Walks the calendar day by day from the start, passing over holidays, until the sessions still
 * owed are listed or the horizon is reached.
 */
#include "recurring_expansion.h"

#include <QHash>
#include <algorithm>

namespace RecurringExpansion {

QList<Session> expand(const QDate &start, const QList<Meeting> &meetings, int completed, int target,
                      const std::function<bool(const QDate &)> &isHoliday)
{
    QList<Session> sessions;
    // With 3 completed and a target of 5, two sessions are wanted, and they are numbered 4 and 5.
    const int wanted = target - completed;
    if (wanted <= 0 || meetings.isEmpty() || !start.isValid())
        return sessions;
    QList<Meeting> ordered = meetings;
    std::stable_sort(ordered.begin(), ordered.end(), [](const Meeting &a, const Meeting &b) {
        return a.start != b.start ? a.start < b.start : a.position < b.position;
    });
    QHash<int, QDate> movedFrom; // per position: the first holiday that pushed its meeting
    // The horizon ends the walk even if every day is a holiday; the result then holds fewer
    // sessions than wanted.
    for (QDate day = start; sessions.size() < wanted && start.daysTo(day) <= horizonDays; day = day.addDays(1)) {
        const int weekday = day.dayOfWeek();
        for (const Meeting &meeting : std::as_const(ordered)) {
            if (meeting.weekday != weekday)
                continue;
            if (isHoliday(day)) {
                if (!movedFrom.contains(meeting.position))
                    movedFrom.insert(meeting.position, day);
                continue;
            }
            // take() also clears the entry: a Monday meeting with holidays in weeks 1 and 2 is
            // held in week 3 as planned for week 1, and week 4 counts as its own day again.
            const QDate planned = movedFrom.contains(meeting.position) ? movedFrom.take(meeting.position) : day;
            sessions.append({day, planned, meeting.position, completed + int(sessions.size()) + 1});
            if (sessions.size() == wanted)
                break;
        }
    }
    return sessions;
}

} // namespace RecurringExpansion
