/*
 * Holds the table of Indonesian holidays and collective leave days that is compiled into the
 * program, and derives from it which years it covers. The table is built once, on first use, and
 * then handed out by reference. The covered years are not kept separately but collected from the
 * rows at each call, so adding rows for another year is enough to make that year appear. Nothing
 * here touches the database or can change after start-up; a new decree means editing the rows.
 */
#include "schedule_holidays.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace ScheduleHolidays {

// The list is a function-local static: the first call builds it, later calls return the same
// object, and the reference stays valid until the program ends. Nothing sorts the rows, so the
// date order promised in the header is kept by hand and a new row must go in at its place. A feast
// of two days takes one row per day, as Idul Fitri on 31 March and 1 April 2025, so no date occurs
// twice. A mistyped day such as 30 February still compiles but gives an invalid QDate, whose year
// is 0.
const QList<Holiday> &known()
{
    // Demo data, see the header: the 2025 and 2026 decrees of the Minister of Religious Affairs,
    // the Minister of Manpower and the Minister for Administrative Reform, and 2027 as below.
    static const QList<Holiday> holidays = {
        {QDate(2025, 1, 1), u"Tahun Baru 2025 Masehi"_s, nationalHoliday},
        {QDate(2025, 1, 27), u"Isra Mikraj Nabi Muhammad SAW"_s, nationalHoliday},
        {QDate(2025, 1, 28), u"Cuti Bersama Tahun Baru Imlek"_s, collectiveLeave},
        {QDate(2025, 1, 29), u"Tahun Baru Imlek 2576 Kongzili"_s, nationalHoliday},
        {QDate(2025, 3, 28), u"Cuti Bersama Hari Suci Nyepi"_s, collectiveLeave},
        {QDate(2025, 3, 29), u"Hari Suci Nyepi Tahun Baru Saka 1947"_s, nationalHoliday},
        {QDate(2025, 3, 31), u"Hari Raya Idul Fitri 1446 H"_s, nationalHoliday},
        {QDate(2025, 4, 1), u"Hari Raya Idul Fitri 1446 H"_s, nationalHoliday},
        {QDate(2025, 4, 2), u"Cuti Bersama Idul Fitri 1446 H"_s, collectiveLeave},
        {QDate(2025, 4, 3), u"Cuti Bersama Idul Fitri 1446 H"_s, collectiveLeave},
        {QDate(2025, 4, 4), u"Cuti Bersama Idul Fitri 1446 H"_s, collectiveLeave},
        {QDate(2025, 4, 7), u"Cuti Bersama Idul Fitri 1446 H"_s, collectiveLeave},
        {QDate(2025, 4, 18), u"Wafat Yesus Kristus"_s, nationalHoliday},
        {QDate(2025, 4, 20), u"Kebangkitan Yesus Kristus (Paskah)"_s, nationalHoliday},
        {QDate(2025, 5, 1), u"Hari Buruh Internasional"_s, nationalHoliday},
        {QDate(2025, 5, 12), u"Hari Raya Waisak 2569 BE"_s, nationalHoliday},
        {QDate(2025, 5, 13), u"Cuti Bersama Hari Raya Waisak"_s, collectiveLeave},
        {QDate(2025, 5, 29), u"Kenaikan Yesus Kristus"_s, nationalHoliday},
        {QDate(2025, 5, 30), u"Cuti Bersama Kenaikan Yesus Kristus"_s, collectiveLeave},
        {QDate(2025, 6, 1), u"Hari Lahir Pancasila"_s, nationalHoliday},
        {QDate(2025, 6, 6), u"Hari Raya Idul Adha 1446 H"_s, nationalHoliday},
        {QDate(2025, 6, 9), u"Cuti Bersama Idul Adha 1446 H"_s, collectiveLeave},
        {QDate(2025, 6, 27), u"1 Muharam Tahun Baru Islam 1447 H"_s, nationalHoliday},
        {QDate(2025, 8, 17), u"Proklamasi Kemerdekaan Republik Indonesia"_s, nationalHoliday},
        {QDate(2025, 8, 18), u"Cuti Bersama Hari Kemerdekaan"_s, collectiveLeave},
        {QDate(2025, 9, 5), u"Maulid Nabi Muhammad SAW"_s, nationalHoliday},
        {QDate(2025, 12, 25), u"Kelahiran Yesus Kristus"_s, nationalHoliday},
        {QDate(2025, 12, 26), u"Cuti Bersama Kelahiran Yesus Kristus"_s, collectiveLeave},

        {QDate(2026, 1, 1), u"Tahun Baru 2026 Masehi"_s, nationalHoliday},
        {QDate(2026, 1, 16), u"Isra Mikraj Nabi Muhammad SAW"_s, nationalHoliday},
        {QDate(2026, 2, 16), u"Cuti Bersama Tahun Baru Imlek"_s, collectiveLeave},
        {QDate(2026, 2, 17), u"Tahun Baru Imlek 2577 Kongzili"_s, nationalHoliday},
        {QDate(2026, 3, 18), u"Cuti Bersama Hari Suci Nyepi"_s, collectiveLeave},
        {QDate(2026, 3, 19), u"Hari Suci Nyepi Tahun Baru Saka 1948"_s, nationalHoliday},
        {QDate(2026, 3, 20), u"Cuti Bersama Idul Fitri 1447 H"_s, collectiveLeave},
        {QDate(2026, 3, 21), u"Hari Raya Idul Fitri 1447 H"_s, nationalHoliday},
        {QDate(2026, 3, 22), u"Hari Raya Idul Fitri 1447 H"_s, nationalHoliday},
        {QDate(2026, 3, 23), u"Cuti Bersama Idul Fitri 1447 H"_s, collectiveLeave},
        {QDate(2026, 3, 24), u"Cuti Bersama Idul Fitri 1447 H"_s, collectiveLeave},
        {QDate(2026, 4, 3), u"Wafat Yesus Kristus"_s, nationalHoliday},
        {QDate(2026, 4, 5), u"Kebangkitan Yesus Kristus (Paskah)"_s, nationalHoliday},
        {QDate(2026, 5, 1), u"Hari Buruh Internasional"_s, nationalHoliday},
        {QDate(2026, 5, 14), u"Kenaikan Yesus Kristus"_s, nationalHoliday},
        {QDate(2026, 5, 15), u"Cuti Bersama Kenaikan Yesus Kristus"_s, collectiveLeave},
        {QDate(2026, 5, 27), u"Hari Raya Idul Adha 1447 H"_s, nationalHoliday},
        {QDate(2026, 5, 28), u"Cuti Bersama Idul Adha 1447 H"_s, collectiveLeave},
        {QDate(2026, 5, 31), u"Hari Raya Waisak 2570 BE"_s, nationalHoliday},
        {QDate(2026, 6, 1), u"Hari Lahir Pancasila"_s, nationalHoliday},
        {QDate(2026, 6, 16), u"1 Muharam Tahun Baru Islam 1448 H"_s, nationalHoliday},
        {QDate(2026, 8, 17), u"Proklamasi Kemerdekaan Republik Indonesia"_s, nationalHoliday},
        {QDate(2026, 8, 25), u"Maulid Nabi Muhammad SAW"_s, nationalHoliday},
        {QDate(2026, 12, 24), u"Cuti Bersama Kelahiran Yesus Kristus"_s, collectiveLeave},
        {QDate(2026, 12, 25), u"Kelahiran Yesus Kristus"_s, nationalHoliday},

        // 2027: the national holidays only. The fixed days and the Christian feasts follow the
        // calendar; the Islamic, Chinese, Balinese and Buddhist feasts are the dates their
        // calendars give, to be checked against the decree. Collective leave days are set by the
        // decree alone and are left out until it is typed in.
        {QDate(2027, 1, 1), u"Tahun Baru 2027 Masehi"_s, nationalHoliday},
        {QDate(2027, 1, 5), u"Isra Mikraj Nabi Muhammad SAW"_s, nationalHoliday},
        {QDate(2027, 2, 6), u"Tahun Baru Imlek 2578 Kongzili"_s, nationalHoliday},
        {QDate(2027, 3, 8), u"Hari Suci Nyepi Tahun Baru Saka 1949"_s, nationalHoliday},
        {QDate(2027, 3, 10), u"Hari Raya Idul Fitri 1448 H"_s, nationalHoliday},
        {QDate(2027, 3, 11), u"Hari Raya Idul Fitri 1448 H"_s, nationalHoliday},
        {QDate(2027, 3, 26), u"Wafat Yesus Kristus"_s, nationalHoliday},
        {QDate(2027, 3, 28), u"Kebangkitan Yesus Kristus (Paskah)"_s, nationalHoliday},
        {QDate(2027, 5, 1), u"Hari Buruh Internasional"_s, nationalHoliday},
        {QDate(2027, 5, 6), u"Kenaikan Yesus Kristus"_s, nationalHoliday},
        {QDate(2027, 5, 17), u"Hari Raya Idul Adha 1448 H"_s, nationalHoliday},
        {QDate(2027, 5, 20), u"Hari Raya Waisak 2571 BE"_s, nationalHoliday},
        {QDate(2027, 6, 1), u"Hari Lahir Pancasila"_s, nationalHoliday},
        {QDate(2027, 6, 6), u"1 Muharam Tahun Baru Islam 1449 H"_s, nationalHoliday},
        {QDate(2027, 8, 15), u"Maulid Nabi Muhammad SAW"_s, nationalHoliday},
        {QDate(2027, 8, 17), u"Proklamasi Kemerdekaan Republik Indonesia"_s, nationalHoliday},
        {QDate(2027, 12, 25), u"Kelahiran Yesus Kristus"_s, nationalHoliday},
    };
    // Callers share this one list. It is const, so looping over it neither copies nor detaches it,
    // and a caller that needs a changed list has to take its own copy.
    return holidays;
}

// Builds a new list at every call by walking the whole table. A year counts as soon as a single
// row carries it, so rows of a year that is only partly typed in already make it appear here.
QList<int> knownYears()
{
    // The years come out in the order in which the rows first mention them. That is ascending only
    // because the table is in date order; there is no sort here.
    QList<int> years;
    for (const Holiday &holiday : known()) {
        // Keeps each year once: the first row of 2025 appends it and the remaining rows of 2025
        // are skipped, so the present table gives 2025, 2026, 2027. The linear search costs little
        // because the list holds one number per year.
        if (!years.contains(holiday.date.year()))
            years.append(holiday.date.year());
    }
    // An empty table would give an empty list, not an error.
    return years;
}

} // namespace ScheduleHolidays
