#pragma once

#include "pages/schedules/schedule_table.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

// How the rows of the schedules page's tables read: the daily list, the waitlist and the
// schedules of one patient.
namespace schedules {

const QStringList &dailyHeaders();
const QList<int> &dailyColumnWidths();
TableRow dailyTableRow(const QJsonObject &schedule);

const QStringList &waitlistHeaders();
const QList<int> &waitlistColumnWidths();
TableRow waitlistTableRow(const QJsonObject &entry);

const QStringList &patientScheduleHeaders();
const QList<int> &patientScheduleColumnWidths();
TableRow patientScheduleRow(const QJsonObject &schedule);

} // namespace schedules
