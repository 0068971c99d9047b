// The patient services without widgets: how a record reads (row colour, status label and pill,
// source, amounts, the module's readers, the validation's money to the cent, the session entries,
// the row actions offered), and the list's loading against the scripted portal: its path forms
// and fallbacks, the schedule preview, the flags and counts however they are sent, and answers of
// superseded loads dropped.

#include "pages/patient_services/patient_service_requests.h"
#include "pages/patient_services/patient_service_rules.h"
#include "pages/patient_services/patient_services_model.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
namespace Rules = PatientServiceRules;

namespace {

// A literal that does not parse raises no error here: fromJson gives a null document and object()
// an empty object, so a typo in a test record would make it read like the "absent" cases.
QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Name and flags are spliced in as raw text. The name must hold no quote or backslash, and flags
// must be at least one member without braces or a trailing comma, since the template puts a comma
// before it. The figures are fixed whatever page is asked for, and follow_up_pending is sent as
// text so that the loading tests also cover a count in quotes.
QByteArray listAnswer(const QString &name, const QByteArray &flags = R"("can_manage": true)")
{
    return R"({"ok": true, "data": {"rows": [{"id": 7, "patient_name_snapshot": ")" + name.toUtf8() +
           R"("}], "total": 41, "page": 2, "pages": 3, "follow_up_pending": "4", )" + flags + "}}";
}

// Base paths without an ending. The tests append ".php" or "/" to script one particular form; the
// bare path is the form the list reaches last.
const QString validations = u"/api/v1/ms/patient-service-validations"_s;
const QString services = u"/api/v1/ms/patient-services"_s;

} // namespace

// Qt Test runs the private slots as tests, and a slot with a matching _data slot runs once for
// each newRow. QTEST compares a value with the column of that name, while QFETCH reads the column
// into a local.
class TestPatientServicesModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;

    // Needs the portal that init() made, as the address comes from it. The 3 s limit on the start
    // of an answer is shorter than the 10 s the tests give runTask, so one silent request ends as
    // a client failure before the task itself times out.
    ApiClient client() const
    {
        ApiClientOptions options;
        options.responseStartTimeout = 3s;
        return ApiClient(m_portal->baseUrl(), u"token"_s, options);
    }

private Q_SLOTS:
    // Runs before every test and every data row. A new portal drops the scripted answers and the
    // recorded requests, so the exact request counts checked below start from zero.
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
    }

    // ---- how a record reads ----------------------------------------------------------------------

    void rowColourAndLabel_data()
    {
        QTest::addColumn<QJsonObject>("record");
        // The tone travels as an int, which QCOMPARE prints readably on a failure. The values in
        // each row must follow the order of these columns.
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("positive");
        QTest::addColumn<bool>("warning");
        using T = Rules::RowTone;
        QTest::newRow("active") << json(R"({"status": "active"})") << int(T::None) << u"AKTIF"_s << true
                                << false;
        // The label ignores case but the pill does not: "Active" still reads AKTIF, yet
        // statusPositive is false for it.
        QTest::newRow("Active compared exactly for the pill")
            << json(R"({"status": "Active"})") << int(T::None) << u"AKTIF"_s << false << false;
        // The pending follow-up has to be looked at before the status, otherwise this record would
        // take the stopped colour and label.
        QTest::newRow("follow-up due wins over stopped")
            << json(R"({"status": "stopped", "follow_up_state": "pending"})") << int(T::FollowUpDue)
            << u"SESI HABIS"_s << false << true;
        // follow_up_state is compared without regard to case, and a due follow-up takes the
        // positive pill away even though the status is exactly "active".
        QTest::newRow("due on an active record is not positive")
            << json(R"({"status": "active", "follow_up_state": "PENDING"})") << int(T::FollowUpDue)
            << u"SESI HABIS"_s << false << true;
        QTest::newRow("stopped by status")
            << json(R"({"status": "Stopped"})") << int(T::Stopped) << u"BERHENTI"_s << false << false;
        // Either field is enough for the stopped tone: here the status says completed and only the
        // follow-up says stopped.
        QTest::newRow("stopped by follow-up")
            << json(R"({"status": "completed", "follow_up_state": "stopped"})") << int(T::Stopped)
            << u"BERHENTI"_s << false << false;
        QTest::newRow("continued archive")
            << json(R"({"status": "completed", "follow_up_state": "continued"})") << int(T::None)
            << u"ARSIP PAKET"_s << false << false;
        // The follow-up state refines a completed record: graduated turns SELESAI into LULUS and
        // makes the pill positive, while continued above changes only the label.
        QTest::newRow("graduated") << json(R"({"status": "completed", "follow_up_state": "graduated"})")
                                   << int(T::None) << u"LULUS"_s << true << false;
        QTest::newRow("completed") << json(R"({"status": "completed"})") << int(T::None) << u"SELESAI"_s
                                   << false << false;
        // A pending status is not a pending follow-up: it gives the warning pill but leaves the
        // row uncoloured.
        QTest::newRow("pending") << json(R"({"status": "pending"})") << int(T::None) << u"PENDING"_s << false
                                 << true;
        QTest::newRow("unknown upper-cased")
            << json(R"({"status": "on hold"})") << int(T::None) << u"ON HOLD"_s << false << false;
        QTest::newRow("absent") << QJsonObject() << int(T::None) << u"-"_s << false << false;
    }

    void rowColourAndLabel()
    {
        QFETCH(QJsonObject, record);
        QFETCH(int, tone);
        QCOMPARE(int(Rules::rowTone(record)), tone);
        QTEST(Rules::statusLabel(record), "label");
        QTEST(Rules::statusPositive(record), "positive");
        QTEST(Rules::statusWarning(record), "warning");
        const Rules::Rgba colour = Rules::rowBackground(record);
        // Only the two tones with a colour give a valid background, so a caller has to check valid
        // before painting.
        QCOMPARE(colour.valid, tone != int(Rules::RowTone::None));
        // The alpha is compared exactly. A value squeezed through 8 bits would fail: 0.42 * 255 is
        // 107.1, and 107 / 255 is about 0.4196.
        if (tone == int(Rules::RowTone::FollowUpDue))
            QVERIFY(colour.red == 0xF7 && colour.green == 0xC8 && colour.blue == 0x43 &&
                    colour.alpha == 0.42);
        if (tone == int(Rules::RowTone::Stopped))
            QVERIFY(colour.red == 0xFF && colour.green == 0xD8 && colour.blue == 0xD3 &&
                    colour.alpha == 0.78);
    }

    void sourceLabels_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("label");
        // Known codes match in any case. This code and the follow-up one begin with the whole of
        // the plain system code, so matching that one by prefix first would give them the wrong
        // label.
        QTest::newRow("schedule") << QJsonValue(u"zadeduduro_system_schedule"_s) << u"Dari Penjadwalan"_s;
        QTest::newRow("follow-up") << QJsonValue(u"ZADEDUDURO_SYSTEM_FOLLOW_UP"_s) << u"Lanjutan Paket"_s;
        QTest::newRow("rollover") << QJsonValue(u"AUTO_VISIT_ROLLOVER"_s) << u"Otomatis dari Kunjungan"_s;
        QTest::newRow("system") << QJsonValue(u"ZADEDUDURO_SYSTEM"_s) << u"Zadeduduro System"_s;
        QTest::newRow("portal") << QJsonValue(u"REGISTER_PORTAL"_s) << u"Zavize Diveve"_s;
        QTest::newRow("legacy") << QJsonValue(u"LEGACY_MANUAL"_s) << u"Data Lama"_s;
        QTest::newRow("absent") << QJsonValue() << u"-"_s;
        // An unknown source is shown as it was sent; the case folding serves the comparison only
        // and must not leak into the text.
        QTest::newRow("other keeps its case") << QJsonValue(u"Import Excel"_s) << u"Import Excel"_s;
    }

    void sourceLabels()
    {
        QFETCH(QJsonValue, value);
        QTEST(Rules::sourceLabel(value), "label");
    }

    void cellTexts()
    {
        // Zero is a real package number, so the test for "no package" must be for null and not for
        // a falsy value.
        QCOMPARE(Rules::packageText(json(R"({"package_no": 0})")), u"Paket 0"_s);
        QCOMPARE(Rules::packageText(json(R"({"package_no": null})")), u"Non Paket"_s);
        QCOMPARE(Rules::packageText(json(R"({"package_no": "2"})")), u"Paket 2"_s);
        QCOMPARE(Rules::progressText(json(R"({"sessions_completed": "3", "sessions_target": 8})")),
                 u"3 / 8"_s);
        // Without a target there is no "x / y", only the completed count, and a missing count
        // reads as 0.
        QCOMPARE(Rules::progressText(json(R"({"sessions_target": null})")), u"0"_s);
        // Paid above the price leaves nothing owed, never a negative remainder.
        QCOMPARE(
            Rules::remainingAmount(json(R"({"service_price_snapshot": 500000, "paid_amount": "650000"})")),
            0.0);
        QCOMPARE(
            Rules::remainingAmount(json(R"({"service_price_snapshot": "1280000", "paid_amount": 280000})")),
            1000000.0);
        // An unreadable payment and a missing price both count as 0, so the remainder is 0 and not
        // an error.
        QCOMPARE(Rules::remainingAmount(json(R"({"paid_amount": "x"})")), 0.0);
    }

    void readers()
    {
        QCOMPARE(Rules::asInt(QJsonValue(12)), 12);
        // asInt takes no text with a decimal point, not even a whole "12.0". The session counts
        // are read more leniently: further down "3.7" gives 3.
        QCOMPARE(Rules::asInt(QJsonValue(u"12.0"_s)), 0);
        QCOMPARE(Rules::asInt(QJsonValue()), 0);
        // A time after the date is ignored, so a full timestamp reads as its day.
        QCOMPARE(Rules::parseDate(QJsonValue(u"2024-03-05 08:00:00"_s)), std::optional(QDate(2024, 3, 5)));
        QCOMPARE(Rules::parseDate(QJsonValue(u" - "_s)), std::nullopt);
        // A date with slashes is refused rather than guessed, since day and month could be swapped
        // unnoticed.
        QCOMPARE(Rules::parseDate(QJsonValue(u"05/03/2024"_s)), std::nullopt);
        // The year is padded to four digits, which keeps the text in ISO form for years before
        // 1000.
        QCOMPARE(Rules::isoDate(QDate(987, 1, 9)), u"0987-01-09"_s);
        QCOMPARE(Rules::isoDate(std::nullopt), QString());
        // Counts beyond any count read as not sent, never as a wrapped-around figure.
        QCOMPARE(Rules::completedText(QJsonValue(1e20)), u"0"_s);
        // The fallbacks differ: an unreadable target shows a dash, an unreadable completed count
        // shows 0.
        QCOMPARE(Rules::targetText(QJsonValue(u"99999999999999999999"_s)), u"-"_s);
        // A signed 64-bit integer ends near 9.22e18, so 9.3e18 lies just above the range and -1e19
        // below it. Converting such a double directly would be undefined, so the range has to be
        // checked first. With the target unread, only the completed fallback "0" is left.
        QCOMPARE(Rules::progressText(json(R"({"sessions_completed": 9.3e18, "sessions_target": -1e19})")),
                 u"0"_s);
        // Decimals in a count are cut off, not rounded: "3.7" becomes 3.
        QCOMPARE(Rules::progressText(json(R"({"sessions_completed": "3.7", "sessions_target": 8})")),
                 u"3 / 8"_s);
    }

    // The validation's money is kept to the cent, as the portal compares it with the invoice.
    void validationMoney_data()
    {
        QTest::addColumn<QString>("typed");
        // An empty optional means that no amount could be read, which is different from an amount
        // of 0 cents.
        QTest::addColumn<std::optional<qint64>>("cents");
        // Dots followed by groups of three digits are thousands separators: 1.280.000 is 1280000
        // rupiah, times 100 gives 128000000 cents.
        QTest::newRow("thousands and Rp") << u"Rp 1.280.000"_s << std::optional<qint64>(128000000);
        QTest::newRow("thousands with commas") << u"1,280,000"_s << std::optional<qint64>(128000000);
        QTest::newRow("a sign is no part of it") << u"-500"_s << std::optional<qint64>(50000);
        // With both signs present the dot groups and the comma starts the cents: 199999 * 100 + 60
        // = 19999960.
        QTest::newRow("Indonesian cents") << u"199.999,60"_s << std::optional<qint64>(19999960);
        // A dot before two last digits is a decimal point, not a thousands separator; read as one
        // it would make the amount a hundred times too large.
        QTest::newRow("decimal point") << u"199999.60"_s << std::optional<qint64>(19999960);
        // A single decimal digit counts tenths, so ",6" is 60 cents and not 6.
        QTest::newRow("one decimal") << u"199999,6"_s << std::optional<qint64>(19999960);
        QTest::newRow("a cent") << u"0,01"_s << std::optional<qint64>(1);
        QTest::newRow("no digits") << u"Rp "_s << std::optional<qint64>();
        // A number too long for a 64-bit count of cents gives no amount instead of an overflowed
        // one.
        QTest::newRow("more digits than money") << u"99999999999999999999999"_s << std::optional<qint64>();
    }
    void validationMoney()
    {
        QFETCH(QString, typed);
        QTEST(Rules::rupiahCents(typed), "cents");
    }

    void validationMoneyTexts()
    {
        // Whole amounts lose their zero cents, others keep two digits after a comma. Unreadable or
        // huge values become "0", so the input field always gets text that rupiahCents can read.
        QCOMPARE(Rules::moneyText(QJsonValue(u"1280000.00"_s)), u"1280000"_s);
        QCOMPARE(Rules::moneyText(QJsonValue(199999.6)), u"199999,60"_s);
        QCOMPARE(Rules::moneyText(QJsonValue(u"abc"_s)), u"0"_s);
        QCOMPARE(Rules::moneyText(QJsonValue(1e300)), u"0"_s);
        // The text must read back to the same cents. 1499.05 has no exact binary form, so the
        // conversion has to round to the nearest cent; cutting off could yield 149904.
        QCOMPARE(Rules::rupiahCents(Rules::moneyText(QJsonValue(1499.05))), std::optional<qint64>(149905));
        QCOMPARE(Rules::centsValue(128000000), QJsonValue(1280000));
        QCOMPARE(Rules::centsValue(19999960), QJsonValue(199999.6));
        // The price comes first, then the payment, both as typed; the result is in cents. An
        // overpayment as in the next line (100 against 250) stops at 0.
        QCOMPARE(Rules::validationRemaining(u"Rp 1.000.000"_s, u"1.000.000"_s), 0);
        QCOMPARE(Rules::validationRemaining(u"100"_s, u"250"_s), 0);
        // An empty payment field counts as nothing paid: 1000 rupiah remain, which is 100000
        // cents.
        QCOMPARE(Rules::validationRemaining(u"1000"_s, u""_s), 100000);
        // Working in whole cents keeps the smallest difference: 20000000 - 19999999 = 1. Rounding
        // to rupiah would report it as settled.
        QCOMPARE(Rules::validationRemaining(u"200000"_s, u"199.999,99"_s), 1);
        QCOMPARE(Rules::rupiahWithCents(1), u"Rp 0,01"_s);
        QCOMPARE(Rules::rupiahWithCents(78000000), u"Rp 780.000"_s);
    }

    void sessionEntries()
    {
        // The second argument is the position used for the title when the record has no
        // session_no. Here 4 from the record wins over 1; in the next entry, without a number, the
        // passed 3 gives "Sesi 3".
        Rules::SessionEntry entry = Rules::sessionEntry(
            json(
                R"({"status": "Attended", "session_no": 4, "visit_date": "2026-03-02", "visit_time": "09:30:00",
                     "service_name": "Terapi Wicara", "provider_name": "Dimas"})"),
            1);
        QCOMPARE(entry.title, u"Sesi 4"_s);
        // The seconds of the visit time are dropped: 09:30:00 shows as 09:30.
        QCOMPARE(entry.dateLine, u"02 Mar 2026 · 09:30"_s);
        QCOMPARE(entry.detail, u"Terapi Wicara · Petugas Dimas"_s);
        QCOMPARE(entry.pill, u"HADIR"_s);
        entry = Rules::sessionEntry(json(R"({"status": "attended", "visit_time": "09:30"})"), 3);
        QCOMPARE(entry.title, u"Sesi 3"_s);
        // A time without a date is not shown, as it would name no visit.
        QCOMPARE(entry.dateLine, u"Belum ada kunjungan"_s);
        entry = Rules::sessionEntry(json(R"({"status": "legacy", "session_no": 1})"), 1);
        QCOMPARE(entry.dateLine, u"Tanggal data lama belum tersedia"_s);
        QCOMPARE(entry.pill, u"DATA LAMA"_s);
        // A dash as time counts as absent, so the separator dot goes away with it.
        entry = Rules::sessionEntry(
            json(R"({"status": "attended", "visit_date": "2026-03-02", "visit_time": "-"})"), 1);
        QCOMPARE(entry.dateLine, u"02 Mar 2026"_s);
        QCOMPARE(Rules::sessionEntry(json(R"({"status": "waiting"})"), 2).pill, u"MENUNGGU"_s);
        QCOMPARE(Rules::transportLabel(QJsonValue(u"core_api"_s)), u"Core API → RM Connector"_s);
        QCOMPARE(Rules::transportLabel(QJsonValue(u"DIRECT_RM"_s)), u"Koneksi langsung RME (fallback)"_s);
        // Without a transport the label names the data in general, not one of the two connections.
        QCOMPARE(Rules::transportLabel(QJsonValue()), u"Data Kunjungan RME"_s);
    }

    void rowActionsOffered_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<bool>("manage");
        QTest::addColumn<bool>("followUp");
        QTest::addColumn<bool>("decide");
        QTest::addColumn<QString>("entries"); // value, "!" before a disabled one
        QTest::newRow("all rights on an active record")
            << json(R"({"status": "active", "editable_directly": true})") << true << true << true
            << u"history edit replace graduate delete_record"_s;
        QTest::newRow("editable as a word")
            << json(R"({"status": "active", "editable_directly": "yes"})") << true << true << true
            << u"history edit replace graduate delete_record"_s;
        // Only the edit entry depends on editable_directly; replace stays on offer when the number
        // 0 turns direct editing off.
        QTest::newRow("not editable as a number")
            << json(R"({"status": "active", "editable_directly": 0})") << true << true << true
            << u"history replace graduate delete_record"_s;
        QTest::newRow("a stopped record can only be deleted")
            << json(R"({"status": "stopped", "editable_directly": true})") << false << false << true
            << u"history delete_record"_s;
        // The due entry stays visible but disabled, so the user sees that a follow-up is waiting.
        // History is offered without any right.
        QTest::newRow("due without the follow-up right is offered disabled")
            << json(R"({"status": "active", "follow_up_state": "pending"})") << false << false << false
            << u"history !follow_up"_s;
        QTest::newRow("due with the right") << json(R"({"status": "active", "follow_up_state": "pending"})")
                                            << false << true << false << u"history follow_up"_s;
    }

    void rowActionsOffered()
    {
        QFETCH(QJsonObject, record);
        QFETCH(bool, manage);
        QFETCH(bool, followUp);
        QFETCH(bool, decide);
        QStringList values;
        // The values are joined in the order they come, so the order of the menu is tested along
        // with its content.
        for (const Rules::MenuEntry &entry : Rules::contextMenuEntries(record, {manage, followUp, decide}))
            values.append(entry.enabled ? entry.value : u"!"_s + entry.value);
        QTEST(values.join(u' '), "entries");
        // Without the decision right decisionEntries is empty for every record, whatever the other
        // two rights are.
        QCOMPARE(Rules::decisionEntries(record, {manage, followUp, false}).size(), 0);
    }

    // ---- loading the list ------------------------------------------------------------------------

    void loadsTheGroupWithItsQueryAndFlags()
    {
        m_portal->onGet(services + u".php"_s, ScriptedAnswer::json(listAnswer(
                                                  u"Alya"_s, R"("can_manage": true, "can_validate": false,
                            "can_follow_up": "true", "can_request_decision": true)")));
        PatientServicesModel model(client());
        // The blanks around the search text must be gone by the time it is sent, as the check of
        // "q" shows.
        model.setSearchText(u"  240005 "_s);
        // ok() only says that the task finished in time. A failed load also finishes normally and
        // reports through errorMessage, which is why that is checked separately.
        QVERIFY(runTask(model.load(2), 10s).ok());
        const RecordedRequest request = m_portal->lastRequest();
        QCOMPARE(request.queryValue(u"q"_s), std::optional(u"240005"_s));
        QCOMPARE(request.queryValue(u"status"_s), std::optional(u"active"_s));
        QCOMPARE(request.queryValue(u"page"_s), std::optional(u"2"_s));
        QCOMPARE(request.queryValue(u"limit"_s), std::optional(u"20"_s));
        QCOMPARE(model.rows().size(), 1);
        QCOMPARE(model.total(), 41);
        QCOMPARE(model.page(), 2);
        QCOMPARE(model.pages(), 3);
        QCOMPARE(model.followUpPending(), 4);
        QVERIFY(model.canManage());
        QVERIFY(model.canRequestDecision());
        QVERIFY(model.canFollowUp());          // a word counts as the portal means it
        QVERIFY(model.followUpUpgradeReady()); // absent counts as ready
        QVERIFY(!model.isLoading());
        QVERIFY(model.errorMessage().isEmpty());
    }

    // The same two flags are sent to both groups, with can_manage false and can_validate true.
    // canManage() follows the first in the active group and the second in the validation group.
    void canValidateCountsOnlyInTheValidationGroup()
    {
        const QByteArray flags =
            R"("can_manage": false, "can_validate": true, "follow_up_upgrade_ready": false)";
        m_portal->onGet(services + u".php"_s, ScriptedAnswer::json(listAnswer(u"A"_s, flags)));
        m_portal->onGet(validations + u".php"_s, ScriptedAnswer::json(listAnswer(u"B"_s, flags)));
        PatientServicesModel model(client());
        QVERIFY(runTask(model.load(1), 10s).ok());
        QVERIFY(!model.canManage());
        QVERIFY(!model.followUpUpgradeReady());
        // selectGroup starts the load itself and returns no task to wait for, so the result is
        // polled.
        model.selectGroup(u"validation"_s);
        QTRY_COMPARE(model.rows().value(0).value(u"patient_name_snapshot"_s).toString(), u"B"_s);
        QVERIFY(model.canManage());
        QCOMPARE(m_portal->lastRequest().path, validations + u".php"_s);
        // An empty choice falls back to the active group.
        model.selectGroup(QString());
        // The filter is checked without waiting: it changes at once, before any answer arrives.
        QCOMPARE(model.statusFilter(), u"active"_s);
    }

    // Flags come as booleans, numbers or words; counts beyond a 64-bit integer read as the
    // fallback the page shows for what it cannot read.
    void flagsAndCountsReadLeniently_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<bool>("followUp");
        QTest::addColumn<bool>("upgradeReady");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("pending");
        QTest::addColumn<int>("page");
        QTest::newRow("booleans") << QByteArray(R"("can_follow_up": true, "follow_up_upgrade_ready": false,
            "total": 41, "follow_up_pending": 4, "page": 2)")
                                  << true << false << qint64(41) << qint64(4) << 2;
        QTest::newRow("numbers") << QByteArray(R"("can_follow_up": 1, "follow_up_upgrade_ready": 0,
            "total": "41", "follow_up_pending": "4", "page": "2")")
                                 << true << false << qint64(41) << qint64(4) << 2;
        // 41.9 is cut to 41, and the pending count left out reads as 0.
        QTest::newRow("words") << QByteArray(R"("can_follow_up": "yes", "follow_up_upgrade_ready": "no",
            "total": 41.9, "page": 2)")
                               << true << false << qint64(41) << qint64(0) << 2;
        // The two flags default differently: the follow-up right must be granted explicitly, while
        // the upgrade counts as ready unless the portal denies it.
        QTest::newRow("absent") << QByteArray(R"("total": 3)") << false << true << qint64(3) << qint64(0)
                                << 1;
        // Each unreadable count gets its own fallback: 0 for total and pending, 1 for the page.
        // The load still succeeds, so one odd figure does not hide the list.
        QTest::newRow("beyond a 64-bit integer")
            << QByteArray(
                   R"("can_follow_up": "true", "total": 1e20, "follow_up_pending": "99999999999999999999",
            "page": 9.3e18)")
            << true << true << qint64(0) << qint64(0) << 1;
    }
    void flagsAndCountsReadLeniently()
    {
        QFETCH(QByteArray, fields);
        // The fields follow a comma in the template, so each data row must supply at least one
        // member.
        m_portal->onGet(services + u".php"_s,
                        ScriptedAnswer::json(R"({"ok": true, "data": {"rows": [], )" + fields + "}}"));
        PatientServicesModel model(client());
        QVERIFY(runTask(model.load(1), 10s).ok());
        QVERIFY2(model.errorMessage().isEmpty(), qPrintable(model.errorMessage()));
        QTEST(model.canFollowUp(), "followUp");
        QTEST(model.followUpUpgradeReady(), "upgradeReady");
        QTEST(model.total(), "total");
        QTEST(model.followUpPending(), "pending");
        QTEST(model.page(), "page");
    }

    void missingFormsPassToTheNext_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << QByteArray(R"({"ok": false, "message": "Tidak ada"})");
        // The error code marks a missing route even when the HTTP status is not 404.
        QTest::newRow("route_not_found with 400")
            << 400 << QByteArray(R"({"ok": false, "error": "route_not_found", "message": "Rute tidak ada"})");
    }

    void missingFormsPassToTheNext()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_portal->onGet(services + u".php"_s, ScriptedAnswer::json(body, status));
        m_portal->onGet(services + u"/"_s, ScriptedAnswer::json(body, status));
        m_portal->onGet(services, ScriptedAnswer::json(listAnswer(u"Bare"_s)));
        PatientServicesModel model(client());
        QVERIFY(runTask(model.load(1), 10s).ok());
        QCOMPARE(model.rows().value(0).value(u"patient_name_snapshot"_s).toString(), u"Bare"_s);
        // Three requests: each form was tried once, and the bare path came last.
        QCOMPARE(m_portal->requests().size(), 3);
    }

    void otherFailuresStopAtOnce()
    {
        m_portal->onGet(services + u".php"_s,
                        ScriptedAnswer::json(R"({"ok": false, "message": "Basis data sibuk."})", 500));
        PatientServicesModel model(client());
        QVERIFY(runTask(model.load(1), 10s).ok());
        QCOMPARE(model.errorMessage(), u"Basis data sibuk."_s);
        // A server error means that the route exists, so the other forms are not tried and the
        // portal's own message is shown.
        QCOMPARE(m_portal->requests().size(), 1);
        QVERIFY(model.rows().isEmpty());
    }

    void everyFormMissingOutsideTheValidationGroupIsAnError()
    {
        PatientServicesModel model(client()); // nothing scripted: every form answers route_not_found
        QVERIFY(runTask(model.load(1), 10s).ok());
        QVERIFY(!model.errorMessage().isEmpty());
        QVERIFY(!model.schedulePreviewMode());
        QCOMPARE(m_portal->requests().size(), 3);
        // The schedules stand in only for the validation group; any other group without an
        // endpoint ends in an error.
        QVERIFY(m_portal->requestsTo(u"/api/v1/ms/schedules.php"_s).isEmpty());
    }

    void validationWithoutItsEndpointPreviewsTheSchedules()
    {
        // The first load grants all the rights, so that the checks at the end prove they were
        // withdrawn for the preview and not just never set.
        m_portal->onGet(services + u".php"_s, ScriptedAnswer::json(listAnswer(u"A"_s, R"("can_manage": true,
            "can_request_decision": true, "can_follow_up": true)")));
        m_portal->onGet(u"/api/v1/ms/schedules.php"_s, ScriptedAnswer::json(R"({"ok": true, "data": {"rows": [
            {"patient_name_snapshot": "Naura", "no_rm": "240010", "total_schedules": 8, "upcoming_count": 5},
            {"patient_name_snapshot": "Bima", "no_rm": "240011"}]}})"));
        PatientServicesModel model(client());
        QVERIFY(runTask(model.load(1), 10s).ok());
        model.selectGroup(u"validation"_s);
        // Waiting for the preview first makes sure the switch has taken effect; only once loading
        // is over is the last request certain to be the one for the schedules.
        QTRY_VERIFY(model.schedulePreviewMode());
        QTRY_VERIFY(!model.isLoading());
        const RecordedRequest request = m_portal->lastRequest();
        QCOMPARE(request.queryValue(u"mode"_s), std::optional(u"patients"_s));
        QCOMPARE(request.queryValue(u"limit"_s), std::optional(u"20"_s));
        QCOMPARE(model.scheduledPatients().size(), 2);
        QVERIFY(model.rows().isEmpty());
        QCOMPARE(model.total(), 2); // no "total": the rows of the page
        // The preview is read only; the follow-up flag keeps its value.
        QVERIFY(!model.canManage());
        QVERIFY(!model.canRequestDecision());
        QVERIFY(model.canFollowUp());
    }

    void validationAndSchedulesBothFailing()
    {
        m_portal->onGet(
            u"/api/v1/ms/schedules.php"_s,
            ScriptedAnswer::json(R"({"ok": false, "message": "Jadwal tidak dapat dibaca."})", 500));
        PatientServicesModel model(client());
        model.selectGroup(u"validation"_s);
        // The validation forms are tried before the schedules, so several requests run in a row;
        // the longer limit leaves time for all of them.
        QTRY_VERIFY_WITH_TIMEOUT(!model.isLoading(), 10000);
        // Both causes are told: a fixed sentence for the missing endpoint, followed by the
        // portal's message on the schedules.
        QCOMPARE(model.errorMessage(),
                 u"Endpoint Validasi Layanan belum tersedia di server. Daftar pasien terjadwal "
                 "juga gagal dibaca: Jadwal tidak dapat dibaca."_s);
        QVERIFY(!model.schedulePreviewMode());
    }

    // Switching groups quickly: only the answer of the last group is shown, however the answers
    // arrive.
    void onlyTheLastGroupsAnswerIsShown()
    {
        auto gate = std::make_shared<AnswerGate>();
        ScriptedAnswer slow = ScriptedAnswer::json(listAnswer(u"Dari Aktif"_s));
        slow.heldBy(gate);
        // The handler lives in the portal, which outlasts this function, so the slow answer is
        // captured by value. Only the active group is held back; the others are answered at once.
        m_portal->scriptHandler("GET", services + u".php"_s, [slow](const RecordedRequest &request) {
            if (request.queryValue(u"status"_s) == u"active"_s)
                return slow;
            return ScriptedAnswer::json(listAnswer(u"Dari Lulus"_s));
        });
        PatientServicesModel model(client());
        QCoro::Task<void> first = model.load(1);
        // The first request must have reached the portal before the group changes, otherwise there
        // might be no late answer to drop.
        QVERIFY(m_portal->waitForRequests(1));
        model.selectGroup(u"stopped"_s);
        model.selectGroup(u"graduated"_s);
        QTRY_VERIFY(!model.isLoading());
        QCOMPARE(model.rows().value(0).value(u"patient_name_snapshot"_s).toString(), u"Dari Lulus"_s);
        // Taken before the gate opens. An equal revision afterwards shows that the late answer did
        // not touch the rows at all, not merely that the same name ended up in them.
        const int revision = model.rowsRevision();
        gate->open();
        // The first load has read its late answer and let it go.
        QVERIFY(runTask(std::move(first), 10s).ok());
        QCOMPARE(model.rows().value(0).value(u"patient_name_snapshot"_s).toString(), u"Dari Lulus"_s);
        QCOMPARE(model.rowsRevision(), revision);
        QCOMPARE(model.statusFilter(), u"graduated"_s);
    }

    void historyAndFollowUpPassOnlyOn404()
    {
        // The list would try the next form on this same answer. These requests go by the 404
        // status alone, so they stop after one try.
        m_portal->onGet(u"/api/v1/ms/patient-service-sessions.php"_s,
                        ScriptedAnswer::json(R"({"ok": false, "error": "route_not_found"})", 400));
        TaskResult<QJsonObject> history =
            runTask(PatientServiceRequests::sessionHistory(client(), u"9"_s), 10s);
        QVERIFY(!history.ok()); // an error code alone does not move on
        QCOMPARE(m_portal->requests().size(), 1);

        m_portal->onPost(
            u"/api/v1/ms/patient-service-follow-up.php"_s,
            ScriptedAnswer::json(R"({"ok": false, "message": "Gagal menyimpan tindak lanjut."})", 500));
        TaskResult<QJsonObject> followUp = runTask(
            PatientServiceRequests::followUp(client(), QJsonValue(12), u"stop"_s, u"  catatan  "_s), 10s);
        QVERIFY(!followUp.ok());
        // A 500 does not tell whether the decision was stored, so posting it again to the next
        // form could record it twice.
        QCOMPARE(m_portal->requestsTo(u"/api/v1/ms/patient-service-follow-up/"_s).size(), 0);
        const RecordedRequest sent = m_portal->lastRequest();
        // The id keeps its JSON type, a number here, and the note is sent without the blanks
        // around it.
        QCOMPARE(sent.jsonValue(u"patient_service_id"_s), QJsonValue(12));
        QCOMPARE(sent.jsonValue(u"note"_s), QJsonValue(u"catatan"_s));

        // Clears the record so that the count below covers only the last call.
        m_portal->clearRequests();
        m_portal->onGet(u"/api/v1/ms/patient-service-sessions/"_s,
                        ScriptedAnswer::json(R"({"ok": true, "data": {"session_records": []}})"));
        // Takes the place of the 400 scripted above for the same path: with a real 404 the request
        // moves on to the form ending in "/", which makes two requests, and the id goes along to
        // the second.
        m_portal->onGet(u"/api/v1/ms/patient-service-sessions.php"_s,
                        ScriptedAnswer::json(R"({"ok": false})", 404));
        history = runTask(PatientServiceRequests::sessionHistory(client(), u"9"_s), 10s);
        QVERIFY(history.ok());
        QCOMPARE(m_portal->requests().size(), 2);
        QCOMPARE(m_portal->lastRequest().queryValue(u"id"_s), std::optional(u"9"_s));
    }
};

// Runs with a QCoreApplication, which gives the event loop that network and tasks need but no
// display. As the Q_OBJECT class is defined in a .cpp file, its moc output has to be included
// after it.
QTEST_GUILESS_MAIN(TestPatientServicesModel)
#include "test_patient_services_model.moc"
