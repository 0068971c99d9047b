#pragma once

#include <QDate>
#include <QList>
#include <QString>

// Indonesia's public holidays ("libur nasional") and collective leave days ("cuti bersama") as
// the joint ministerial decree publishes them each year. DEMO DATA: the dates of the years below
// are typed in from the published lists as far as they were known when the demo was written; a
// real portal keeps this master list up to date from the government's publication. A year that
// is not listed has no official data, and the calendar says so.
namespace ScheduleHolidays {

inline const QString nationalHoliday = QStringLiteral("NATIONAL_HOLIDAY");
inline const QString collectiveLeave = QStringLiteral("COLLECTIVE_LEAVE");

struct Holiday
{
    QDate date;
    QString name;
    QString type;
};

// Every known holiday, in date order.
const QList<Holiday> &known();
// The years whose list is complete.
QList<int> knownYears();

} // namespace ScheduleHolidays
