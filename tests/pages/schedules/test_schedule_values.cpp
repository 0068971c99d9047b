// The scheduling family's pure rules: how the portal's loose values read, the status labels,
// colours and lines, the row actions, the month grid, the holiday notice, the request bodies and
// the checks of a verified archive. Tables of cases, one row per edge that the screens meet.

#include "core/state_error.h"
#include "pages/schedules/schedule_requests.h"
#include "pages/schedules/schedule_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace schedules;

namespace {

// Parse errors stay silent here: fromJson gives a null document for broken text, and object()
// turns that, or a top-level list, into {}. A typo in a literal therefore runs the test against an
// empty record instead of stopping it, so check the literal first when a row unexpectedly behaves
// as if every field were missing.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Wrapping in brackets lets numbers, texts and null go through the same parser as whole documents.
// Broken text leaves an empty array whose first() is Undefined, so it reads like an absent value
// rather than an error.
QJsonValue value(const char *json)
{
    // A bare value through a one-element list.
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().first();
}

// Folds three properties of an entry into one string so that a whole menu compares in one go: a
// leading "|" for a separator before it, then the label, then "(x)" when disabled. "|Lanjut Paket"
// is thus an enabled entry that starts a new group.
QStringList labels(const QList<ActionEntry> &entries)
{
    QStringList out;
    for (const ActionEntry &entry : entries)
        out.append((entry.separatorBefore ? u"|"_s : QString()) + entry.label + (entry.enabled ? u""_s : u"(x)"_s));
    return out;
}

} // namespace

// QTest runs the private slots by name: a slot ending in _data fills the table for the slot of the
// same name without the suffix, which then runs once per row. Rename both together, or the test
// loses its rows. The columns are also matched by name and type, so each QFETCH must repeat what
// addColumn declared.
class TestScheduleValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Numbers are cut towards zero (3.9 gives 3, -2.7 gives -2), while text must be a whole number
    // once trimmed: " 7 " gives 7 but "3.5" gives 0. Null, words and booleans give 0 as well, so a
    // caller can't tell a real zero from an unreadable value.
    void intValue_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("text 12") << u"\"12\""_s << qint64(12);
        QTest::newRow("number 3.9 truncates") << u"3.9"_s << qint64(3);
        QTest::newRow("negative truncates to zero side") << u"-2.7"_s << qint64(-2);
        QTest::newRow("text 3.5 is not whole") << u"\"3.5\""_s << qint64(0);
        QTest::newRow("padded text") << u"\" 7 \""_s << qint64(7);
        QTest::newRow("null") << u"null"_s << qint64(0);
        QTest::newRow("word") << u"\"abc\""_s << qint64(0);
        QTest::newRow("boolean") << u"true"_s << qint64(0);
        // 1e300 lies far outside qint64, and converting such a double directly is undefined
        // behaviour in C++, so the range has to be checked before the cast.
        QTest::newRow("huge number") << u"1e300"_s << qint64(0);
    }
    void intValue()
    {
        QFETCH(QString, json);
        QFETCH(qint64, expected);
        // The namespace must be spelled out: inside the class the plain name finds the test slot
        // intValue() first, and that hides the function under test.
        QCOMPARE(schedules::intValue(value(json.toUtf8().constData())), expected);
    }

    void clocksAndDates()
    {
        // Only the seconds are cut off. A short clock such as "8:5" passes through without
        // padding, and missing or empty text becomes a dash.
        QCOMPARE(shortClock(u"08:30:00"_s), u"08:30"_s);
        QCOMPARE(shortClock(u"8:5"_s), u"8:5"_s);
        QCOMPARE(shortClock(QJsonValue()), u"-"_s);
        QCOMPARE(shortClock(u""_s), u"-"_s);

        // A time needs both hour and minutes. "09" alone gives the 08:00 fallback, not 09:00, and
        // so do a non-numeric hour and the impossible 25:00. The second argument replaces that
        // fallback.
        QCOMPARE(scheduleTime(u"09"_s), QTime(8, 0));
        QCOMPARE(scheduleTime(u"09:15:00"_s), QTime(9, 15));
        QCOMPARE(scheduleTime(u"x:15"_s), QTime(8, 0));
        QCOMPARE(scheduleTime(QJsonValue(), QTime(9, 0)), QTime(9, 0));
        QCOMPARE(scheduleTime(u"25:00"_s), QTime(8, 0));

        // 16 March 2026 is a Monday and the 22nd a Sunday, which pins both ends of the week. A
        // clock after the date is ignored, and text that holds no date gives a dash.
        QCOMPARE(dayNameId(u"2026-03-16"_s), u"Senin"_s);
        QCOMPARE(dayNameId(u"2026-03-22"_s), u"Minggu"_s);
        QCOMPARE(dayNameId(u"2026-03-20 08:00:00"_s), u"Jumat"_s);
        QCOMPARE(dayNameId(u"besok"_s), u"-"_s);
        QCOMPARE(dayNameId(QJsonValue()), u"-"_s);

        // The current moment is passed in, so the results don't depend on the day the test runs.
        // The fallback hands back this whole value, clock included. Day-first text such as
        // "02/04/2026" also falls back, because guessing the order could swap day and month.
        const QDateTime now(QDate(2026, 3, 14), QTime(10, 0));
        QCOMPARE(scheduleDate(u"2026-04-02"_s, now).date(), QDate(2026, 4, 2));
        QCOMPARE(scheduleDate(QJsonValue(), now), now);
        QCOMPARE(scheduleDate(u"02/04/2026"_s, now), now);

        // A year below 1000 is padded to four digits, which keeps day keys equally long and lets
        // them sort as text.
        QCOMPARE(dayText(QDate(987, 3, 4)), u"0987-03-04"_s);
        QCOMPARE(timeText(QTime(7, 5)), u"07:05"_s);
        QCOMPARE(monthTitle(2026, 3), u"Maret 2026"_s);
    }

    void findRecords()
    {
        // The order of these records matters. The text id "42.7" stands before the number 42 and
        // must win, which shows that the first match is taken and that findByInt cuts fractions in
        // text, where intValue would read such text as 0. The blank id in front must be passed
        // over without stopping the search.
        const QList<QJsonObject> records = {object(R"({"id":"  "})"), object(R"({"id":"42.7","name":"text"})"),
                                            object(R"({"id":42,"name":"number"})"),
                                            object(R"({"service_code":"0002","name":"Wicara"})")};
        QCOMPARE(findByInt(records, 42)->value(u"name"_s).toString(), u"text"_s);
        QVERIFY(!findByInt(records, 7));
        QVERIFY(!findByInt(records, std::nullopt));
        QCOMPARE(findByInt({object(R"({"id":" 9 "})")}, 9)->value(u"id"_s).toString(), u" 9 "_s);
        // Codes compare as exact text, so the leading zeros count: "0002" is found and "2" is not.
        // An absent key matches nothing, even though some records have no service_code.
        QCOMPARE(findByString(records, u"0002"_s)->value(u"name"_s).toString(), u"Wicara"_s);
        QVERIFY(!findByString(records, u"2"_s));
        QVERIFY(!findByString(records, std::nullopt));
    }

    void statusStyles_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("color"); // "#AARRGGBB", empty for none
        QTest::addColumn<int>("tone");
        // The tone column is declared as int, and QTest insists that a streamed value has exactly
        // the column's type, so the enum values are cast here and again when the result is
        // compared.
        const int neutral = int(PillTone::Neutral);
        const int positive = int(PillTone::Positive);
        const int warning = int(PillTone::Warning);
        QTest::newRow("scheduled") << u"scheduled"_s << u"TERJADWAL"_s << QString() << warning;
        QTest::newRow("attended") << u"attended"_s << u"HADIR"_s << u"#85b9e3c6"_s << positive;
        QTest::newRow("completed") << u"completed"_s << u"SELESAI"_s << u"#85b9e3c6"_s << positive;
        QTest::newRow("permit") << u"permit"_s << u"IZIN"_s << u"#8ff7d2aa"_s << warning;
        QTest::newRow("sick") << u"sick"_s << u"SAKIT"_s << u"#7af3acd1"_s << neutral;
        QTest::newRow("no_show") << u"no_show"_s << u"TANPA KETERANGAN"_s << u"#e0ffd8d3"_s << neutral;
        QTest::newRow("cancelled") << u"cancelled"_s << u"DIBATALKAN"_s << u"#ffe7e3db"_s << neutral;
        QTest::newRow("replacement") << u"replacement"_s << u"JADWAL PENGGANTI"_s << u"#5462bce8"_s << neutral;
        QTest::newRow("rescheduled") << u"rescheduled"_s << u"RESCHEDULE"_s << u"#94f7c843"_s << warning;
        // A key without a style of its own still shows: its label is the key in upper case with
        // the underscore kept, without a row colour and in the neutral tone. The dash in the next
        // row is what statusKey returns when a record holds no status at all.
        QTest::newRow("unknown") << u"on_hold"_s << u"ON_HOLD"_s << QString() << neutral;
        QTest::newRow("blank") << u"-"_s << u"-"_s << QString() << neutral;
    }
    void statusStyles()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QFETCH(QString, color);
        QFETCH(int, tone);
        const StatusStyle style = statusStyle(key);
        QCOMPARE(style.label, label);
        // An invalid QColor still reports a name, that of black, so validity is checked first.
        // Otherwise "no colour" would look like a real black row.
        QCOMPARE(style.rowColor.isValid() ? style.rowColor.name(QColor::HexArgb) : QString(), color);
        QCOMPARE(int(style.tone), tone);
    }

    // The key comes from effective_status in lower case. If that is missing, blank or a dash,
    // status is used, and if both are blank the key is a dash. The lines below the label depend on
    // how the two fields differ and on rescheduled_to, so the rows vary these three together.
    void statusKeysAndLines_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("lines");
        // The hint that no attendance was entered appears because the effective status says
        // no-show while the stored one is still scheduled. When no_show itself is stored, as in
        // the last row, someone has recorded it and the hint is left out.
        QTest::newRow("upper-case effective no-show of a scheduled row")
            << uR"({"effective_status":"NO_SHOW","status":"scheduled"})"_s << u"no_show"_s
            << QStringList{u"Belum ada status kehadiran"_s};
        QTest::newRow("no effective status falls back")
            << uR"({"status":"Attended"})"_s << u"attended"_s << QStringList();
        QTest::newRow("effective dash falls back")
            << uR"({"effective_status":"-","status":"sick"})"_s << u"sick"_s << QStringList();
        QTest::newRow("both blank") << uR"({"effective_status":"","status":" "})"_s << u"-"_s << QStringList();
        // A moved row names its original status only when that says more than "scheduled", and
        // shows the arrow line only when there is a target. Here permit gives "Status asal: IZIN"
        // and the target gives the date and 10:00 without seconds; the next row has neither and
        // yields no lines.
        QTest::newRow("rescheduled from a permit")
            << uR"({"effective_status":"rescheduled","status":"permit",
                   "rescheduled_to":{"schedule_date":"2026-03-21","start_time":"10:00:00"}})"_s
            << u"rescheduled"_s << QStringList{u"Status asal: IZIN"_s, u"\u2192 21 Mar 2026 10:00"_s};
        QTest::newRow("rescheduled from scheduled, no target")
            << uR"({"effective_status":"rescheduled","status":"scheduled"})"_s << u"rescheduled"_s
            << QStringList();
        // The same rescheduled_to field reads differently when the row itself isn't rescheduled: a
        // sick day keeps its own status, and the target is announced as an automatic replacement.
        QTest::newRow("automatic replacement of a sick day")
            << uR"({"status":"sick","rescheduled_to":{"schedule_date":"2026-03-23","start_time":"09:00"}})"_s
            << u"sick"_s << QStringList{u"Pengganti otomatis \u2192 23 Mar 2026 09:00"_s};
        QTest::newRow("no-show stored as no-show")
            << uR"({"effective_status":"no_show","status":"no_show"})"_s << u"no_show"_s << QStringList();
    }
    void statusKeysAndLines()
    {
        QFETCH(QString, row);
        QFETCH(QString, key);
        QFETCH(QStringList, lines);
        const QJsonObject record = QJsonDocument::fromJson(row.toUtf8()).object();
        QCOMPARE(statusKey(record), key);
        QCOMPARE(statusBlockLines(record), lines);
    }

    void statusTexts()
    {
        // Null and empty text part ways here: null shows a dash, while empty text stays empty.
        QCOMPARE(scheduleStatusText(QJsonValue()), u"-"_s);
        QCOMPARE(scheduleStatusText(u"ATTENDED"_s), u"HADIR"_s);
        QCOMPARE(scheduleStatusText(u"no_show"_s), u"TANPA KETERANGAN"_s);
        QCOMPARE(scheduleStatusText(u"waiting_list"_s), u"WAITING_LIST"_s);
        QCOMPARE(scheduleStatusText(u""_s), QString());

        // The status form can't start on "rescheduled", so such a row opens on "scheduled", as
        // does a row without any status. Other stored values are matched regardless of case, so
        // "SICK" selects "sick".
        QCOMPARE(initialStatusChoice(object(R"({"status":"rescheduled"})")), u"scheduled"_s);
        QCOMPARE(initialStatusChoice(object(R"({"status":"SICK"})")), u"sick"_s);
        QCOMPARE(initialStatusChoice(object(R"({})")), u"scheduled"_s);
        QCOMPARE(statusChoices().size(), 8);
        QCOMPARE(statusChoices().at(5).label, u"Tanpa Keterangan"_s);
    }

    void rowActions()
    {
        // With false as the second argument the history lock disables editing, status change,
        // moving and deleting, yet continuing the package stays possible. With true the lock no
        // longer applies, some labels get longer and the entry for archiving several schedules
        // appears. Sending to validation is off in both cases, as this row has no
        // schedule_plan_id.
        const QJsonObject historyLocked = object(R"({"is_history_locked":true,"is_rescheduled":false})");
        QCOMPARE(labels(scheduleActionEntries(historyLocked, false)),
                 (QStringList{u"Edit(x)"_s, u"Ubah Status(x)"_s, u"Reschedule(x)"_s, u"|Lanjut Paket"_s,
                              u"Kirim ke Validasi(x)"_s, u"Hapus(x)"_s}));
        QCOMPARE(labels(scheduleActionEntries(historyLocked, true)),
                 (QStringList{u"Edit Jadwal"_s, u"Ubah Status"_s, u"Reschedule"_s, u"|Lanjut Paket / Pola Baru"_s,
                              u"Kirim ke Validasi(x)"_s, u"Pilih & arsipkan beberapa jadwal"_s, u"Hapus Jadwal"_s}));

        // The flag arrives as the text "1" and must count as true. A rescheduled row can't be
        // edited, moved or deleted even with true, but its status can still be changed. Its plan
        // id, also text, enables sending to validation.
        const QJsonObject rescheduled = object(R"({"is_rescheduled":"1","schedule_plan_id":"7"})");
        QCOMPARE(labels(scheduleActionEntries(rescheduled, true)),
                 (QStringList{u"Edit Jadwal(x)"_s, u"Ubah Status"_s, u"Reschedule(x)"_s,
                              u"|Lanjut Paket / Pola Baru"_s, u"Kirim ke Validasi"_s,
                              u"Pilih & arsipkan beberapa jadwal"_s, u"Hapus Jadwal(x)"_s}));
        // Index 1 is the status entry. With true it was enabled for this same row, so the
        // difference comes from the second argument alone.
        QVERIFY(!scheduleActionEntries(rescheduled, false).at(1).enabled);

        const QList<WaitlistActionEntry> waitlist = waitlistActionEntries();
        QCOMPARE(waitlist.size(), 3);
        QCOMPARE(waitlist.at(2).label, u"Hapus Inden"_s);
        QVERIFY(waitlist.at(2).separatorBefore);
    }

    // One record feeds three texts: the short progress, its spoken form and the detail value. A
    // target shows only when it is usable, and a missing session number turns all three into their
    // "unknown" form even if a target is present.
    void sessions_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("detail");
        QTest::newRow("number and target") << uR"({"session_no":3,"session_target":8})"_s << u"Sesi 3/8"_s
                                           << u"Sesi 3 dari 8"_s << u"3/8"_s;
        QTest::newRow("texts") << uR"({"session_no":"3","session_target":"8"})"_s << u"Sesi 3/8"_s
                               << u"Sesi 3 dari 8"_s << u"3/8"_s;
        QTest::newRow("target zero") << uR"({"session_no":3,"session_target":0})"_s << u"Sesi 3"_s << u"Sesi 3"_s
                                     << u"3"_s;
        QTest::newRow("no target") << uR"({"session_no":2})"_s << u"Sesi 2"_s << u"Sesi 2"_s << u"2"_s;
        QTest::newRow("no number but a target") << uR"({"session_target":8})"_s << u"-"_s
                                                << u"Belum ada nomor sesi"_s << u"-"_s;
        // Session zero is where the texts differ: the progress still shows 0/8, but the detail
        // view treats zero as no number and gives a dash.
        QTest::newRow("session zero") << uR"({"session_no":0,"session_target":8})"_s << u"Sesi 0/8"_s
                                      << u"Sesi 0 dari 8"_s << u"-"_s;
        // Beyond a whole number's range the number is unknown, never a wrapped one.
        QTest::newRow("session beyond range") << uR"({"session_no":1e19,"session_target":8})"_s << u"-"_s
                                              << u"Belum ada nomor sesi"_s << u"-"_s;
        // An unusable target is dropped on its own, so session 2 still shows. An unusable session
        // number, as in the row above, takes the whole progress with it.
        QTest::newRow("target beyond range") << uR"({"session_no":2,"session_target":-1e19})"_s << u"Sesi 2"_s
                                             << u"Sesi 2"_s << u"2"_s;
        // The flag also counts when it is the word "on". It replaces the progress and the spoken
        // text, while the detail value keeps the plain 9/8.
        QTest::newRow("flag as a word") << uR"({"session_no":9,"session_target":8,"package_needs_followup":"on"})"_s
                                        << u"PAKET HABIS \u00B7 TINDAK LANJUT"_s << u"Paket habis, perlu tindak lanjut"_s
                                        << u"9/8"_s;
        QTest::newRow("package used up")
            << uR"({"session_no":9,"session_target":8,"package_needs_followup":true})"_s
            << u"PAKET HABIS \u00B7 TINDAK LANJUT"_s << u"Paket habis, perlu tindak lanjut"_s << u"9/8"_s;
    }
    void sessions()
    {
        QFETCH(QString, row);
        QFETCH(QString, progress);
        QFETCH(QString, spoken);
        QFETCH(QString, detail);
        const QJsonObject record = QJsonDocument::fromJson(row.toUtf8()).object();
        const SessionProgress shown = sessionProgress(record);
        QCOMPARE(shown.text, progress);
        QCOMPARE(shown.accessibleText, spoken);
        QCOMPARE(detailSessionText(record), detail);
    }

    void providers()
    {
        const QJsonObject full = object(
            R"({"provider_display_name":" ","rm_staff_name":"Ayu K.","full_name":"Ayu Kartika","position":"Terapis"})");
        // A blank first value stops the chain, as the portal meant it.
        QCOMPARE(providerName(full), u"-"_s);
        // Null, unlike blank text, lets the search go on: here it passes rm_staff_name and reaches
        // full_name.
        QCOMPARE(providerName(object(R"({"rm_staff_name":null,"full_name":"Ayu Kartika"})")), u"Ayu Kartika"_s);
        // The profession may come under position or under profession, and the label below joins it
        // to the name with a middle dot.
        QCOMPARE(providerProfession(full), u"Terapis"_s);
        QCOMPARE(providerProfession(object("{}")), u"-"_s);
        QCOMPARE(providerLabel(object(R"({"full_name":"Yoga","profession":"Psikolog"})")), u"Yoga \u00B7 Psikolog"_s);
    }

    // Weeks start on Monday, so the offset is the number of empty cells before day 1, and the cell
    // count is offset plus days rounded up to full weeks. March 2026 starts on a Sunday: 6 + 31 =
    // 37, which needs six weeks, or 42 cells. February 2027 fits exactly: 0 + 28 = 28.
    void calendarGrids_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("offset");
        QTest::newRow("28 days from a Monday") << 2027 << 2 << 28 << 0;
        QTest::newRow("31 days from a Sunday") << 2026 << 3 << 42 << 6;
        QTest::newRow("30 days from a Wednesday") << 2026 << 4 << 35 << 2;
        QTest::newRow("leap February from a Thursday") << 2024 << 2 << 35 << 3;
    }
    void calendarGrids()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, cells);
        QFETCH(int, offset);
        // Today is set far outside the tested months and the calendar data is empty, so only the
        // layout is under test.
        const CalendarGrid grid = calendarGrid(year, month, {}, QDate(2000, 1, 1));
        QCOMPARE(grid.cells.size(), cells);
        QCOMPARE(grid.offset, offset);
        QCOMPARE(grid.cells.at(offset).day, 1);
        QCOMPARE(grid.cells.at(offset).key, dayText(QDate(year, month, 1)));
        // Filler cells carry day 0. When the month starts on a Monday there is no cell before day
        // 1, and the index would be -1, hence the guard.
        if (offset > 0)
            QCOMPARE(grid.cells.at(offset - 1).day, 0);
        QCOMPARE(grid.cells.at(offset + grid.days - 1).day, grid.days);
    }

    void calendarCells()
    {
        // Five holiday entries become three: the one with a blank date is dropped, and of the two
        // for 21 March the later replaces the earlier. The counts mix text, whole numbers, a word
        // and a fraction to show that each is read loosely, giving 4, 4, 0 and 2.
        const CalendarData data = readCalendarData(object(R"({
            "holidays": [
                {"holiday_date":"2026-03-19","holiday_name":"Hari Suci Nyepi","holiday_type":"NATIONAL_HOLIDAY"},
                {"holiday_date":"2026-03-20","holiday_name":"Cuti Bersama Idul Fitri","holiday_type":"COLLECTIVE_LEAVE"},
                {"holiday_date":"","holiday_name":"tanpa tanggal"},
                {"holiday_date":"2026-03-21","holiday_name":"lama"},
                {"holiday_date":"2026-03-21","holiday_name":"Idul Fitri 1447 H"}],
            "schedule_counts": {"2026-03-19":"4","2026-03-14":4,"2026-03-15":"x","2026-03-16":2.9},
            "official_data_available": false}
        )"));
        QCOMPARE(data.holidays.size(), 3);
        QVERIFY(!data.officialDataAvailable);
        QVERIFY(data.sundayEnabled);
        const CalendarGrid grid = calendarGrid(2026, 3, data, QDate(2026, 3, 14));
        // Day 1 sits at index offset, so day d is at offset + d - 1. In this month the 14th is at
        // 6 + 14 - 1 = 19.
        const auto cell = [&grid](int day) { return grid.cells.at(grid.offset + day - 1); };
        QCOMPARE(cell(19).holidayLabel, u"LIBUR NASIONAL"_s);
        QCOMPARE(cell(19).holidayName, u"Hari Suci Nyepi"_s);
        QCOMPARE(cell(19).count, 4); // the badge stays; the view leaves out the count text
        QCOMPARE(cell(20).holidayLabel, u"CUTI BERSAMA"_s);
        // The entry for the 21st has no holiday_type, so a missing type counts as a national
        // holiday.
        QCOMPARE(cell(21).holidayLabel, u"LIBUR NASIONAL"_s);
        QCOMPARE(cell(21).holidayName, u"Idul Fitri 1447 H"_s);
        QCOMPARE(cell(14).count, 4);
        QVERIFY(cell(14).today);
        QVERIFY(!cell(14).holiday);
        QCOMPARE(cell(15).count, 0);
        QVERIFY(cell(15).sunday);
        QCOMPARE(cell(16).count, 2);
        QCOMPARE(countText(3), u"3 jadwal"_s);
        // The header must end on Sunday to agree with the Monday-based offset. Changing one
        // without the other would put every date under the wrong weekday.
        QCOMPARE(calendarHeader().last(), u"Min"_s);
    }

    void calendarAnswerShapes()
    {
        // With nothing in the answer both switches default to true, so the calendar works without
        // them.
        const CalendarData empty = readCalendarData({});
        QVERIFY(empty.holidays.isEmpty() && empty.counts.isEmpty());
        QVERIFY(empty.officialDataAvailable && empty.sundayEnabled);
        // Counts that come as a list are taken as no counts, and a null flag keeps its default.
        const CalendarData odd = readCalendarData(
            object(R"({"schedule_counts":[1,2],"official_data_available":null,"sunday_enabled":0})"));
        QVERIFY(odd.counts.isEmpty());
        QVERIFY(odd.officialDataAvailable);
        QVERIFY(odd.sundayEnabled); // only exactly false switches Sundays off
        QVERIFY(!readCalendarData(object(R"({"sunday_enabled":false})")).sundayEnabled);
        // Holidays are read strictly, unlike the counts: an object in place of the list, or an
        // entry that isn't an object, raises StateError instead of quietly showing a month without
        // its holidays.
        QVERIFY_THROWS_EXCEPTION(StateError, readCalendarData(object(R"({"holidays":{}})")));
        QVERIFY_THROWS_EXCEPTION(StateError, readCalendarData(object(R"({"holidays":["2026-03-19"]})")));
    }

    void holidayShift()
    {
        // The notice needs an object under holiday_shift with shifted true; anything else gives no
        // message. The holiday's name goes in brackets, and without a name the brackets vanish
        // too, leaving no empty pair.
        QCOMPARE(holidayShiftMessage(object(R"({"holiday_shift":{"shifted":true,"shifted_from":"2026-03-19",
                    "date":"2026-03-26","holiday":{"holiday_name":"Hari Suci Nyepi"}}})")),
                 u"19 Mar 2026 merupakan tanggal merah pemerintah (Hari Suci Nyepi). Jadwal dipindahkan ke hari yang sama pada minggu berikutnya: 26 Mar 2026."_s);
        QCOMPARE(holidayShiftMessage(object(R"({"holiday_shift":{"shifted":true,"shifted_from":"2026-03-19",
                    "date":"2026-03-26","holiday":{}}})")),
                 u"19 Mar 2026 merupakan tanggal merah pemerintah. Jadwal dipindahkan ke hari yang sama pada minggu berikutnya: 26 Mar 2026."_s);
        QVERIFY(!holidayShiftMessage(object(R"({"holiday_shift":{"shifted":false}})")));
        QVERIFY(!holidayShiftMessage(object(R"({"holiday_shift":"yes"})")));
        QVERIFY(!holidayShiftMessage({}));
    }

    void requestBodies()
    {
        const ScheduleSlot slot{QDate(2026, 3, 19), QTime(9, 30), QTime(9, 45)};
        // Comparing the raw bytes also fixes the order of the keys, which a QJsonObject would lose
        // because it sorts them. Notes are trimmed, times go out without seconds, and only the
        // record number is taken from the patient.
        QCOMPARE(directScheduleBody(object(R"({"no_rm":240004,"nama_pasien":"Salsa"})"), u"TW01"_s, 3, slot,
                                    u"  bawa buku  "_s)
                     .toJson(),
                 QByteArray(R"({"no_rm":240004,"service_code":"TW01","provider_employee_id":3,)"
                            R"("schedule_date":"2026-03-19","start_time":"09:30","end_time":"09:45",)"
                            R"("notes":"bawa buku","schedule_entry_mode":"DIRECT"})"));
        // Only the names and order of the keys are checked here. The record's id goes out as
        // waitlist_id, whereas the edit body below uses schedule_id and adds an action in front.
        QCOMPARE(waitlistScheduleBody(object(R"({"id":"12"})"), 4, slot, QString()).keys(),
                 (QStringList{u"waitlist_id"_s, u"provider_employee_id"_s, u"schedule_date"_s, u"start_time"_s,
                              u"end_time"_s, u"notes"_s}));
        QCOMPARE(editScheduleBody(object(R"({"id":42})"), u"OT01"_s, 2, slot, u"x"_s).keys(),
                 (QStringList{u"action"_s, u"schedule_id"_s, u"service_code"_s, u"provider_employee_id"_s,
                              u"schedule_date"_s, u"start_time"_s, u"end_time"_s, u"notes"_s}));
        // The free text has a different key in each request: notes when creating or editing,
        // reason when moving or deleting, status_note for a status change. It is trimmed in each
        // body compared here.
        QCOMPARE(rescheduleBody(object(R"({"id":42})"), 2, slot, u" izin "_s).toJson(),
                 QByteArray(R"({"action":"reschedule","schedule_id":42,"provider_employee_id":2,)"
                            R"("schedule_date":"2026-03-19","start_time":"09:30","end_time":"09:45","reason":"izin"})"));
        // The id is sent on in the type it came in: the text "42" stays text, while the number 42
        // in the delete body stays a number.
        QCOMPARE(statusBody(object(R"({"id":"42"})"), u"sick"_s, u" demam "_s).toJson(),
                 QByteArray(R"({"action":"status","schedule_id":"42","status":"sick","status_note":"demam"})"));
        QCOMPARE(deleteBody(object(R"({"id":42})"), u" x "_s).toJson(),
                 QByteArray(R"({"action":"delete","schedule_id":42,"reason":"x"})"));
    }

    void directChecks()
    {
        // An end equal to the start is refused, so a slot can't have zero length.
        QCOMPARE(directScheduleProblem(true, u"TW01"_s, 3, QTime(9, 0), QTime(9, 0)),
                 std::optional(u"Jam selesai harus setelah jam mulai."_s));
        QCOMPARE(directScheduleProblem(true, u"TW01"_s, 3, QTime(9, 30), QTime(9, 45)), std::nullopt);
        // Each case lacks one of patient, service and provider, and the times are wrong as well
        // (end 08:00 before start 09:00). The message about the selection must win, so that check
        // has to come first. The optionals are spelled out because a braced list in a for loop
        // needs elements of one single type.
        for (const auto &[patient, code, provider] :
             {std::tuple{false, u"TW01"_s, std::optional<qint64>(3)}, std::tuple{true, QString(), std::optional<qint64>(3)},
              std::tuple{true, u"TW01"_s, std::optional<qint64>()}})
            QCOMPARE(directScheduleProblem(patient, code, provider, QTime(9, 0), QTime(8, 0)),
                     std::optional(u"Pilih pasien, layanan, dan petugas terlebih dahulu."_s));
    }

    // Each refused row differs from the accepted first one in a single field, so a failure points
    // straight at the check concerned. The count must be exactly one, as a number or as text: an
    // answer reporting two archived schedules is not a confirmation for one.
    void archiveVerification_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("verified");
        QTest::newRow("one archived")
            << uR"({"deleted":true,"archived":true,"archive_api_version":"1.0.11","deleted_count":1})"_s << true;
        QTest::newRow("count as text")
            << uR"({"deleted":true,"archived":true,"archive_api_version":"1.0.11","deleted_count":"1"})"_s << true;
        QTest::newRow("two archived")
            << uR"({"deleted":true,"archived":true,"archive_api_version":"1.0.11","deleted_count":2})"_s << false;
        QTest::newRow("older interface")
            << uR"({"deleted":true,"archived":true,"archive_api_version":"1.0.10","deleted_count":1})"_s << false;
        QTest::newRow("not archived")
            << uR"({"deleted":true,"archived":false,"archive_api_version":"1.0.11","deleted_count":1})"_s << false;
        QTest::newRow("no count")
            << uR"({"deleted":true,"archived":true,"archive_api_version":"1.0.11"})"_s << false;
    }
    void archiveVerification()
    {
        QFETCH(QString, answer);
        QFETCH(bool, verified);
        QCOMPARE(archiveAnswerVerified(QJsonDocument::fromJson(answer.toUtf8()).object()), verified);
    }

    void archiveStatus()
    {
        // Builds an answer that passes apart from the ids given, so each check below changes just
        // one thing. The id must be in the list, as number or text, and the verification text must
        // match too.
        const auto status = [](const QJsonValue &ids, const QString &verification = u"not_in_active_schedule"_s) {
            return QJsonObject{{u"archive_api_version"_s, u"1.0.11"_s},
                               {u"verification"_s, verification},
                               {u"archived_ids"_s, ids}};
        };
        QVERIFY(archiveStatusVerified(status(QJsonArray{42}), 42));
        QVERIFY(archiveStatusVerified(status(QJsonArray{u"42"_s}), 42));
        QVERIFY(!archiveStatusVerified(status(QJsonArray{41}), 42));
        QVERIFY(!archiveStatusVerified(status(QJsonValue()), 42));
        QVERIFY(!archiveStatusVerified(status(QJsonArray{42}, u"still_active"_s), 42));
        QCOMPARE(archiveId(u"42"_s), 42);
        QCOMPARE(archiveId(QJsonValue()), 0);
        // 1e19 exceeds the qint64 maximum of about 9.22e18, so it gives 0, the same as a missing
        // id.
        QCOMPARE(archiveId(1e19), 0);
        // On common x86 processors an unchecked cast of 1e19 yields exactly the smallest qint64,
        // so a lookup for that value would wrongly find this record. The range check keeps the id
        // from matching.
        QVERIFY(!findByInt({object(R"({"id":1e19})")}, std::numeric_limits<qint64>::min()));
    }

    // A slot freed by an archive or a move is offered only while it lies ahead, with its date,
    // hours and provider.
    void freedSlots_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<qint64>("provider"); // 0: none
        QTest::newRow("later today") << uR"({"schedule_date":"2026-03-14","start_time":"13:00:00","end_time":"14:00:00","therapist_employee_id":"2"})"_s
                                     << true << qint64(2);
        QTest::newRow("a later day, no provider") << uR"({"schedule_date":"2026-03-16","start_time":"08:00","end_time":"09:00"})"_s
                                                  << true << qint64(0);
        QTest::newRow("earlier today") << uR"({"schedule_date":"2026-03-14","start_time":"08:00:00","end_time":"09:00:00","therapist_employee_id":1})"_s
                                       << false << qint64(0);
        // The start decides, not the end: this slot runs until 11:00, but at 10:30 it has already
        // begun and can't be offered.
        QTest::newRow("begun") << uR"({"schedule_date":"2026-03-14","start_time":"10:00:00","end_time":"11:00:00","therapist_employee_id":1})"_s
                               << false << qint64(0);
        QTest::newRow("a past day") << uR"({"schedule_date":"2026-03-02","start_time":"15:00:00","end_time":"16:00:00","therapist_employee_id":1})"_s
                                    << false << qint64(0);
        // The null start has to be caught before scheduleTime is used, since that would turn it
        // into 08:00 and offer an invented slot.
        QTest::newRow("no hours") << uR"({"schedule_date":"2026-03-16","start_time":null,"end_time":"09:00"})"_s << false
                                  << qint64(0);
    }
    void freedSlots()
    {
        QFETCH(QString, row);
        QFETCH(bool, offered);
        QFETCH(qint64, provider);
        const QJsonObject record = QJsonDocument::fromJson(row.toUtf8()).object();
        // The clock is fixed at 14 March 2026, 10:30, which lies between the rows for "earlier
        // today" and "later today".
        const std::optional<FreedSlot> slot = freedSlot(record, QDateTime(QDate(2026, 3, 14), QTime(10, 30)));
        QCOMPARE(slot.has_value(), offered);
        // Rows that expect no slot end here, so their provider column is never compared.
        if (!slot)
            return;
        QCOMPARE(slot->date, dateOf(record.value(u"schedule_date"_s)));
        QCOMPARE(slot->start, scheduleTime(record.value(u"start_time"_s)));
        QCOMPARE(slot->end, scheduleTime(record.value(u"end_time"_s)));
        QCOMPARE(slot->providerId.value_or(0), provider);
    }

    // The status save tells when an absence got no replacement.
    void missingReplacements_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        // The plan id is what makes a replacement expected. Among these rows a message comes only
        // for a sick or permit status on a planned record without an earlier rescheduled_to, when
        // the answer holds no replacement. The remaining rows break one of these conditions each.
        const QString planned = uR"({"id":7,"schedule_plan_id":3})"_s;
        const QString generic =
            u"Jadwal pengganti otomatis belum dibuat oleh server. Buat jadwal pengganti secara manual bila pasien tetap mengikuti paket."_s;
        // A reason given in the answer is shown word for word; the general text steps in only when
        // there is none.
        QTest::newRow("the portal's reason") << planned << u"sick"_s
                                             << uR"({"replacement":null,"replacement_note":"Jadwal pengganti otomatis belum dibuat: penuh."})"_s
                                             << u"Jadwal pengganti otomatis belum dibuat: penuh."_s;
        QTest::newRow("none made, no reason") << planned << u"permit"_s << uR"({"replacement":null})"_s << generic;
        QTest::newRow("made") << planned << u"no_show"_s
                              << uR"({"replacement":{"schedule_date":"2026-03-23"}})"_s << QString();
        QTest::newRow("had one already") << uR"({"schedule_plan_id":3,"rescheduled_to":{"schedule_date":"2026-03-23"}})"_s
                                         << u"permit"_s << uR"({"replacement":null})"_s << QString();
        QTest::newRow("a one-off meeting") << uR"({"schedule_plan_id":0})"_s << u"sick"_s << uR"({"replacement":null})"_s
                                           << QString();
        QTest::newRow("attended") << planned << u"attended"_s << uR"({"replacement":null})"_s << QString();
    }
    void missingReplacements()
    {
        QFETCH(QString, record);
        QFETCH(QString, status);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        const std::optional<QString> told = missingReplacementMessage(object(record.toUtf8()), status, object(answer.toUtf8()));
        // No message and an empty message compare as equal here, so the rows that expect silence
        // simply hold an empty text.
        QCOMPARE(told.value_or(QString()), message);
    }

    void answerShapes()
    {
        // A missing data field counts as an empty object, but data of the wrong shape raises
        // StateError. Rows follow the same line: null means none, while an object or a list with
        // one non-object entry is refused as a whole rather than partly read.
        QCOMPARE(answerData(object(R"({"ok":true})")), QJsonObject());
        QVERIFY_THROWS_EXCEPTION(StateError, answerData(object(R"({"ok":true,"data":[1]})")));
        QVERIFY(readRows(QJsonValue()).isEmpty());
        QVERIFY_THROWS_EXCEPTION(StateError, readRows(value(R"({"0":{}})")));
        QVERIFY_THROWS_EXCEPTION(StateError, readRows(value(R"([{"id":1}, 2])")));
        // Totals and page counts may arrive as text. Page 0 is raised to 1, so the page number
        // stays usable in a pager that counts from one.
        const SchedulePage page = readSchedulePage(object(R"({"rows":[{"id":1}],"total":"31","page":0,"pages":"4"})"));
        QCOMPARE(page.rows.size(), 1);
        QCOMPARE(page.total, 31);
        QCOMPARE(page.page, 1);
        QCOMPARE(page.pages, 4);
    }
};

// A QCoreApplication is enough, because the rules use no window and QColor is a plain value that
// needs no display. The moc include must follow, since the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestScheduleValues)
#include "test_schedule_values.moc"
