// Reading the record number from what a scanner or a receptionist types, and the reminder texts
// of the check-in confirmation.

#include "pages/visits/kip_scan.h"
#include "pages/visits/visit_reminders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Lets a data table hold a column of this type and QFETCH read it back. It has to stand outside
// any namespace and before the first use of the type in a column.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Builds invoices that differ by their number: for i = 3 the number ends in 00003, the due date is
// 2026-03-03, overdue_days is 2 and the amount 300000. The first is therefore due today, with 0
// days. The day is simply i, so count must not pass 31.
QJsonArray invoices(int count)
{
    QJsonArray list;
    for (int i = 1; i <= count; ++i)
        list.append(QJsonObject{{u"invoice_no"_s, u"INV-NVR/26/%1"_s.arg(i, 5, 10, QLatin1Char('0'))},
                                {u"due_at"_s, u"2026-03-%1"_s.arg(i, 2, 10, QLatin1Char('0'))},
                                {u"overdue_days"_s, i - 1},
                                {u"outstanding_amount"_s, 100000 * i}});
    return list;
}

// Entry i has i of 8 sessions done and 8 - i left, so a count above 8 would give negative
// remainders.
QJsonArray services(int count)
{
    QJsonArray list;
    for (int i = 1; i <= count; ++i)
        list.append(QJsonObject{{u"service_name"_s, u"Layanan %1"_s.arg(i)},
                                {u"sessions_completed"_s, i},
                                {u"sessions_target"_s, 8},
                                {u"remaining_sessions"_s, 8 - i},
                                {u"status_label"_s, u"Aktif"_s}});
    return list;
}

} // namespace

class TestVisitRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty optional means that no record number could be read; the clinic column is empty when
    // the text is not taken for a card.
    void recordNumberFromScan_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<std::optional<QString>>("record");
        QTest::addColumn<QString>("clinic");
        using R = std::optional<QString>;
        QTest::newRow("card payload") << u"NV-KIP|NVR0001|000123|NV-PAT-0123456789ABCDEF0123456789ABCDEF"_s
                                      << R(u"000123"_s) << u"NVR0001"_s;
        QTest::newRow("older card prefix")
            << u"NV-KIB|NVR0001|000123|TOKEN"_s << R(u"000123"_s) << u"NVR0001"_s;
        QTest::newRow("three parts") << u"NV-KIP|NVR0001|000123"_s << R(u"000123"_s) << u"NVR0001"_s;
        // Blanks around each part are removed, the prefix is matched in any case, and the clinic
        // code is put in upper case: "nvr0001" becomes "NVR0001".
        QTest::newRow("lower case and blanks")
            << u"  nv-kip | nvr0001 |  000123 | token  "_s << R(u"000123"_s) << u"NVR0001"_s;
        QTest::newRow("lower-case older prefix") << u"nv-kib|x|RM/7|t"_s << R(u"RM/7"_s) << u"X"_s;
        // The code is only reported. Whether a card belongs to this clinic is not decided here, so
        // the record number is still given.
        QTest::newRow("another clinic's card")
            << u"NV-KIP|NVR0042|000123|T"_s << R(u"000123"_s) << u"NVR0042"_s;
        QTest::newRow("a bare record number") << u" 000123 \n"_s << R(u"000123"_s) << QString();
        // Fewer than three parts do not make a card, and neither does an unknown first word in the
        // next row. The whole text, bars included, is then the record number.
        QTest::newRow("two parts are a record number") << u"A|B"_s << R(u"A|B"_s) << QString();
        QTest::newRow("another word with bars")
            << u"NV-XYZ|NVR0001|000123|T"_s << R(u"NV-XYZ|NVR0001|000123|T"_s) << QString();
        // The clinic is still read when the record number is blank, so an empty record does not
        // mean that the text was no card.
        QTest::newRow("card without a record number") << u"NV-KIP|NVR0001| |T"_s << R() << u"NVR0001"_s;
        QTest::newRow("empty") << QString() << R() << QString();
        QTest::newRow("blanks") << u"   \t"_s << R() << QString();
    }
    void recordNumberFromScan()
    {
        QFETCH(QString, input);
        QFETCH(std::optional<QString>, record);
        QFETCH(QString, clinic);
        QCOMPARE(KipScan::medicalRecordFromKip(input), record);
        QCOMPARE(KipScan::clinicCodeFromKip(input), clinic);
    }

    void dialogIntegers_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("number");
        // A JSON number loses its fraction, 3.9 to 3, but text must be a whole number: "3.5"
        // further down gives 0, not 3. What cannot be read gives 0 as well.
        QTest::newRow("number") << QJsonValue(3.9) << 3;
        QTest::newRow("text") << QJsonValue(u"3"_s) << 3;
        QTest::newRow("word") << QJsonValue(u"tiga"_s) << 0;
        QTest::newRow("fraction as text") << QJsonValue(u"3.5"_s) << 0;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0;
        // Undefined is what QJsonObject returns for a key it does not have, so this row stands for
        // an absent field.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 0;
    }
    void dialogIntegers()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, number);
        QCOMPARE(VisitReminders::asDialogInt(value), number);
    }

    void overdueInvoices_data()
    {
        QTest::addColumn<QJsonObject>("reminders");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("rest");
        // Five invoices give four lines and "+ 1" for the rest, while the heading counts all 5.
        // The past-due count is accepted as text.
        QTest::newRow("five: four lines and the rest")
            << QJsonObject{{u"overdue_invoices"_s, invoices(5)},
                           {u"overdue_total"_s, 1500000},
                           {u"due_today_count"_s, 1},
                           {u"past_due_count"_s, u"4"_s}}
            << u"Pengingat Tagihan \u00B7 5 belum lunas \u00B7 Rp 1.500.000"_s
            << u"1 jatuh tempo hari ini \u00B7 4 sudah lewat jatuh tempo"_s << 4 << u"+ 1 tagihan lainnya"_s;
        // The amounts of these four add up to 1000000, yet the heading says "Rp 0": the sum is
        // taken from overdue_total and not worked out from the invoices. With no count for today,
        // the past-due part stands alone without a separator, and four lines leave no rest.
        QTest::newRow("exactly four")
            << QJsonObject{{u"overdue_invoices"_s, invoices(4)}, {u"past_due_count"_s, 3}}
            << u"Pengingat Tagihan \u00B7 4 belum lunas \u00B7 Rp 0"_s << u"3 sudah lewat jatuh tempo"_s << 4
            << QString();
        QTest::newRow("no counts") << QJsonObject{{u"overdue_invoices"_s, invoices(1)},
                                                  {u"due_today_count"_s, 0},
                                                  {u"past_due_count"_s, 0}}
                                   << u"Pengingat Tagihan \u00B7 1 belum lunas \u00B7 Rp 0"_s << QString()
                                   << 1 << QString();
    }
    void overdueInvoices()
    {
        QFETCH(QJsonObject, reminders);
        QFETCH(QString, heading);
        QFETCH(QString, counts);
        QFETCH(int, lines);
        QFETCH(QString, rest);
        const std::optional<VisitReminders::Overdue> block = VisitReminders::overdue(reminders);
        // The optional is empty when there is nothing to remind of, so it has to be checked before
        // the fields are read.
        QVERIFY(block);
        QCOMPARE(block->heading, heading);
        QCOMPARE(block->counts, counts);
        QCOMPARE(block->lines.size(), lines);
        QCOMPARE(block->rest, rest);
    }

    void overdueInvoiceLines()
    {
        // The second invoice covers the odd cases: a blank number reads "-", "3" as text gives
        // "terlambat 3 hari", and 125000.5 is rounded up to "Rp 125.001". Zero days in the first
        // read as due today. The plain string is left out of the lines and of the heading's count.
        const QJsonObject reminders = json(R"({"overdue_invoices": [
            {"invoice_no": "INV-1", "due_at": "2026-03-02", "overdue_days": 0, "outstanding_amount": 250000},
            {"invoice_no": " ", "due_at": "2026-02-20", "overdue_days": "3", "outstanding_amount": "125000.5"},
            "not an invoice"]})");
        const std::optional<VisitReminders::Overdue> block = VisitReminders::overdue(reminders);
        QVERIFY(block);
        QCOMPARE(block->lines,
                 (QStringList{
                     u"\u2022 INV-1 \u00B7 02 Mar 2026 \u00B7 jatuh tempo hari ini \u00B7 Sisa Rp 250.000"_s,
                     u"\u2022 - \u00B7 20 Feb 2026 \u00B7 terlambat 3 hari \u00B7 Sisa Rp 125.001"_s}));
        QVERIFY(block->heading.startsWith(u"Pengingat Tagihan \u00B7 2 belum lunas"_s));
        QVERIFY(!VisitReminders::overdue(json(R"({"overdue_invoices": []})")));
        // A list with no objects in it counts as empty, so no block is made, rather than a heading
        // with 0 invoices.
        QVERIFY(!VisitReminders::overdue(json(R"({"overdue_invoices": ["x", 3]})")));
    }

    void serviceCards_data()
    {
        QTest::addColumn<QJsonObject>("service");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sessions");
        QTest::addColumn<bool>("atLimit");
        // A target of 0 means there is no limit to show, so the text gives the recorded sessions
        // alone instead of "5/0". A package number of 0 adds nothing to the title.
        QTest::newRow("single service")
            << json(R"({"service_name":"Terapi Wicara","package_no":0,
            "sessions_completed":5,"sessions_target":0,"status_label":"Layanan Satuan"})")
            << u"Terapi Wicara"_s << u"Sesi tercatat: 5 \u00B7 Layanan Satuan"_s << false;
        QTest::newRow("package at its limit")
            << json(R"({"service_name":"Paket TW 16","package_no":2,
            "sessions_completed":16,"sessions_target":16,"remaining_sessions":0,"at_session_limit":true,
            "status_label":"Perlu Tindak Lanjut"})")
            << u"Paket TW 16 \u00B7 Paket ke-2"_s
            << u"Sesi 16/16 \u00B7 BATAS TERCAPAI \u00B7 Perlu Tindak Lanjut"_s << true;
        // Only a JSON true sets the limit. The text "true" does not, even at 8 of 8 sessions, so
        // the card shows "sisa 0"; the package number and the session counts, by contrast, may be
        // text.
        QTest::newRow("limit as a word does not count")
            << json(R"({"service_name":"Paket OT","package_no":"1",
            "sessions_completed":"8","sessions_target":"8","remaining_sessions":0,"at_session_limit":"true",
            "status_label":"Aktif"})")
            << u"Paket OT \u00B7 Paket ke-1"_s << u"Sesi 8/8 \u00B7 sisa 0 \u00B7 Aktif"_s << false;
        QTest::newRow("under way, nothing absent")
            << json(R"({"service_name":"Paket SI","sessions_completed":3,
            "sessions_target":8,"remaining_sessions":5})")
            << u"Paket SI"_s << u"Sesi 3/8 \u00B7 sisa 5 \u00B7 -"_s << false;
    }
    void serviceCards()
    {
        QFETCH(QJsonObject, service);
        QFETCH(QString, title);
        QFETCH(QString, sessions);
        QFETCH(bool, atLimit);
        // The service is wrapped in a list of one, because services() reads the whole reminders
        // object.
        const QList<VisitReminders::ServiceCard> cards =
            VisitReminders::services(QJsonObject{{u"patient_services"_s, QJsonArray{service}}});
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.first().title, title);
        QCOMPARE(cards.first().sessions, sessions);
        QCOMPARE(cards.first().atLimit, atLimit);
    }

    void longListsAreCut()
    {
        const QJsonObject seven{{u"patient_services"_s, services(7)}};
        // At most six cards are made, so the seventh is only counted in the rest line; with
        // exactly six that line is empty.
        QCOMPARE(VisitReminders::services(seven).size(), 6);
        QCOMPARE(VisitReminders::servicesRest(seven), u"+ 1 layanan lainnya"_s);
        QCOMPARE(VisitReminders::servicesRest(QJsonObject{{u"patient_services"_s, services(6)}}), QString());

        QJsonArray limits;
        for (int i = 1; i <= 6; ++i)
            limits.append(QJsonObject{{u"service_name"_s, u"Paket %1"_s.arg(i)},
                                      {u"package_no"_s, i == 1 ? 0 : 1},
                                      {u"sessions_completed"_s, 8},
                                      {u"sessions_target"_s, 8}});
        const QStringList lines =
            VisitReminders::sessionLimitLines(QJsonObject{{u"session_limits"_s, limits}});
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.at(0), u"\u2022 Paket 1 \u00B7 sesi 8/8 \u2014 batas sesi sudah tercapai."_s);
        QCOMPARE(lines.at(1),
                 u"\u2022 Paket 2 \u00B7 Paket ke-1 \u00B7 sesi 8/8 \u2014 batas sesi sudah tercapai."_s);
    }

    void unreadableReminders()
    {
        // The test is a non-blank alert_error. Blanks alone, or an answer without the field, count
        // as readable, even if the invoice list is empty.
        QVERIFY(VisitReminders::remindersUnreadable(json(R"({"alert_error":"Koneksi terputus."})")));
        QVERIFY(!VisitReminders::remindersUnreadable(json(R"({"alert_error":"  "})")));
        QVERIFY(!VisitReminders::remindersUnreadable(json(R"({"overdue_invoices":[]})")));
    }
};

// Creates only a QCoreApplication, which is enough for functions on text and JSON. A test added
// here that builds a widget would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestVisitRules)
#include "test_visit_rules.moc"
