// The demo portal's check-in family: the patient register's full record and its search, the visit
// list, the reminders of a patient, recording a visit (refused for an unknown record number or
// bad fields, recorded once per Idempotency-Key), the SKTM certificates under the three path forms
// and the seed that the demo shows.

#include "patients_endpoint.h"
#include "portal_caller.h"
#include "portal_json.h"
#include "visits_endpoint.h"

#include <QJsonArray>
#include <QTest>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString visitsPath = u"/api/v1/ms/visits.php"_s;
const QString patientsPath = u"/api/v1/ms/patients.php"_s;

// The smallest body the tests use for a recording that succeeds. The mode is fixed, so a caller
// varies just the record number and the method. The default method is the one whose answer
// aVisitIsRecordedOncePerKey expects to carry a certain source_key.
QJsonObject visitBody(const QString &noRm, const QString &method = u"KIP_SCAN"_s)
{
    return {{u"no_rm"_s, noRm}, {u"registration_mode"_s, u"PATIENT_ONLY"_s}, {u"source_method"_s, method}};
}

// Returns the first entry whose service_code matches, or an empty object. A missing service
// therefore reads as 0 through toInt(), which fails a comparison with 8 or 3 but would pass one
// with 0. Keep the expected counts above zero when using it.
QJsonObject findService(const QJsonArray &services, const QString &code)
{
    for (const QJsonValue &service : services)
        if (service.toObject().value(u"service_code"_s).toString() == code)
            return service.toObject();
    return {};
}

} // namespace

// One portal and one database serve all the tests, and Qt Test runs the slots in the order of
// their declaration. A test that writes must therefore put things back or measure against a count
// it took itself. The package test deletes its row and the certificate test restores the date,
// while the recording test leaves two visits behind and compares with its own starting count.
class TestVisitsPortal : public QObject
{
    Q_OBJECT

    QDateTime m_now;
    // Declared before m_call because members are destroyed in reverse order: the caller is built
    // on this portal and goes first.
    std::unique_ptr<DemoPortal> m_portal;
    std::unique_ptr<PortalCaller> m_call;
    QString m_frontDesk; // patients, visits
    QString m_cashier;   // patients and transactions, no visits

    // The database of the running portal itself, so a test can insert or count rows without a
    // request and the next request sees them. It dereferences m_portal and is of use only once
    // initTestCase has started the portal.
    PortalDatabase &db() { return m_portal->database(); }

    // Picks a seeded patient by position, so that tests need not spell out record numbers. A
    // position without a patient gives an empty object, whose no_rm then reads as an empty text.
    QJsonObject patientAt(int index)
    {
        return PatientsEndpoint::patientAt(db(), index).value_or(QJsonObject());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The fixed moment on which the expected values rest: the visit day 2026-03-14, the time
        // 10:30, the REG-260314- prefix, the three overdue days and the certificate that expired
        // on the 13th. Moving it means going through all of those.
        m_now = QDateTime(QDate(2026, 3, 14), QTime(10, 30));
        // The clock reads m_now through this at the time of the call, not a copy taken here, so
        // m_now has to be set before the portal starts and must live as long as it does.
        m_portal = startDemoPortal([this] { return m_now; });
        QVERIFY(m_portal && m_portal->port() > 0);
        m_call = std::make_unique<PortalCaller>(*m_portal);
        const QString pairing = m_call->pair(u"Meja Depan"_s);
        m_frontDesk = m_call->login(pairing, DemoSeed::frontDeskNo);
        m_cashier = m_call->login(pairing, DemoSeed::cashierNo);
        // An empty login is what visitsNeedTheirPermission sends for nobody logged in. Stopping
        // here keeps a failed login from showing up later as a row of unrelated 401 answers, since
        // Qt Test skips the tests when initTestCase fails.
        QVERIFY(!m_frontDesk.isEmpty() && !m_cashier.isEmpty());
    }

    // ---- the register --------------------------------------------------------------------------

    void detailIsTheWholeRecord()
    {
        const QJsonObject row = patientAt(3);
        const PortalReply reply =
            m_call->get(patientsPath, {{u"detail"_s, u"1"_s}, {u"no_rm"_s, row.value(u"no_rm"_s).toString()}},
                        m_frontDesk);
        EXPECT_REPLY_OK(reply);
        const QJsonObject patient = dataOf(reply).value(u"patient"_s).toObject();
        // A field that is absent or blank fails, and the key is passed as the message so that the
        // failure names the field.
        for (const QString &key :
             {u"no_identitas"_s, u"tempat_lahir"_s, u"agama"_s, u"wilayah"_s, u"id_bayar"_s, u"al_mkn"_s,
              u"nama_ayah"_s, u"telp_ayah"_s, u"pekerjaan_ibu"_s, u"alamat_ibu"_s, u"display_guardian"_s,
              u"display_guardian_relation"_s})
            QVERIFY2(!portaljson::text(patient.value(key)).isEmpty(), qPrintable(key));
        // The cashier's points are not part of the medical record.
        QVERIFY(!patient.contains(u"points_balance"_s));
        // An unknown number is no error for the detail: the answer is OK with patient set to JSON
        // null. A missing key would be undefined, for which isNull() is false, so the key has to
        // be there. The reminders treat the same number differently and answer 404.
        const PortalReply unknown =
            m_call->get(patientsPath, {{u"detail"_s, u"1"_s}, {u"no_rm"_s, u"000000"_s}}, m_frontDesk);
        EXPECT_REPLY_OK(unknown);
        QVERIFY(dataOf(unknown).value(u"patient"_s).isNull());
    }

    void registerIsSearchedByIdentityAndTelephone()
    {
        // value() throws when there is no record, so position 10 must be a patient of the
        // register.
        const QJsonObject full =
            PatientsEndpoint::patientRecord(db(), patientAt(10).value(u"no_rm"_s).toString()).value();
        for (const QString &key : {u"no_identitas"_s, u"no_telp"_s, u"no_rm"_s}) {
            // Up to nine characters from the third on, so the search has to match inside a value
            // and not just at its start. For a short number the rest is taken: 240005 would give
            // 0005. Such a piece may fit other patients too, which is why the loop below looks for
            // the patient among the rows instead of expecting a single one.
            const QString needle = full.value(key).toString().mid(2, 9);
            const PortalReply reply = m_call->get(patientsPath, {{u"q"_s, needle}}, m_frontDesk);
            EXPECT_REPLY_OK(reply);
            bool found = false;
            for (const QJsonValue &row : dataOf(reply).value(u"rows"_s).toArray())
                found |= row.toObject().value(u"no_rm"_s) == full.value(u"no_rm"_s);
            QVERIFY2(found, qPrintable(key));
        }
    }

    // ---- the visit list ------------------------------------------------------------------------

    void visitListIsNewestFirstSearchedAndPaged()
    {
        const PortalReply first =
            m_call->get(visitsPath, {{u"page"_s, u"1"_s}, {u"limit"_s, u"20"_s}}, m_frontDesk);
        EXPECT_REPLY_OK(first);
        const QJsonObject data = dataOf(first);
        QCOMPARE(data.value(u"limit"_s).toInt(), 20);
        // More than one page of visits is needed, or the check below for a full page of 20 rows
        // would say nothing about the limit.
        QVERIFY(data.value(u"total"_s).toInt() > 20);
        // Rounds up in whole numbers: 40 visits give 59 / 20 = 2 pages, 41 give 60 / 20 = 3.
        QCOMPARE(data.value(u"pages"_s).toInt(), (data.value(u"total"_s).toInt() + 19) / 20);
        const QJsonArray rows = data.value(u"rows"_s).toArray();
        QCOMPARE(rows.size(), 20);
        // The latest day first; within a day the last recorded first.
        std::pair<QString, qint64> previous{u"9999-99-99"_s, std::numeric_limits<qint64>::max()};
        for (const QJsonValue &value : rows) {
            const QJsonObject row = value.toObject();
            // Pairs compare the day first and the id second, and days written year first sort as
            // text in calendar order. After (2026-03-14, 51) both (2026-03-14, 50) and
            // (2026-03-13, 60) are accepted. The comparison is strict, so a row listed twice fails
            // as well. The starting pair lies above any real day.
            const std::pair<QString, qint64> when{row.value(u"tgl_kunjungan"_s).toString(),
                                                  row.value(u"id"_s).toInteger()};
            QVERIFY2(when < previous, qPrintable(when.first));
            previous = when;
            for (const QString &key : {u"no_registrasi"_s, u"patient_name"_s, u"no_rm"_s, u"status"_s,
                                       u"source_label"_s, u"source_key"_s, u"visit_type_label"_s})
                QVERIFY2(!portaljson::text(row.value(key)).isEmpty(), qPrintable(key));
        }

        const QString name = patientAt(4).value(u"nama_pasien"_s).toString();
        const PortalReply searched =
            m_call->get(visitsPath, {{u"q"_s, name}, {u"limit"_s, u"100"_s}}, m_frontDesk);
        EXPECT_REPLY_OK(searched);
        const QJsonArray found = dataOf(searched).value(u"rows"_s).toArray();
        // Patient 4 is the one with the used-up package of eight sessions in
        // remindersOfTheSeededPatients. The limit of 100 leaves room for all of these visits on
        // one page.
        QVERIFY(found.size() >= 8);
        for (const QJsonValue &row : found)
            QCOMPARE(row.toObject().value(u"patient_name"_s).toString(), name);

        // A page past the end is answered with the last page: if there are 3 pages, asking for 999
        // comes back as page 3.
        const PortalReply beyond = m_call->get(visitsPath, {{u"page"_s, u"999"_s}}, m_frontDesk);
        QCOMPARE(dataOf(beyond).value(u"page"_s).toInt(), dataOf(beyond).value(u"pages"_s).toInt());
    }

    // Separates the two refusals: a valid login without the permission gets 403, no login at all
    // gets 401. Both reading and recording are tried, as they are different requests on the same
    // path.
    void visitsNeedTheirPermission()
    {
        EXPECT_REFUSED(m_call->get(visitsPath, {}, m_cashier), 403, u"forbidden"_s);
        EXPECT_REFUSED(m_call->post(visitsPath, visitBody(u"240005"_s), m_cashier), 403, u"forbidden"_s);
        EXPECT_REFUSED(m_call->get(visitsPath, {}, QString()), 401, u"employee_login_required"_s);
    }

    // ---- the reminders -------------------------------------------------------------------------

    void remindersOfTheSeededPatients()
    {
        // A package with every session used.
        const QJsonObject limit = dataOf(m_call->get(
            visitsPath,
            {{u"mode"_s, u"patient_alerts"_s}, {u"no_rm"_s, patientAt(4).value(u"no_rm"_s).toString()}},
            m_frontDesk));
        const QJsonObject package = findService(limit.value(u"patient_services"_s).toArray(), u"PKTW8"_s);
        QCOMPARE(package.value(u"sessions_completed"_s).toInt(), 8);
        QCOMPARE(package.value(u"sessions_target"_s).toInt(), 8);
        // Compared as a JSON value and not through toBool(), so a missing key or a number 1 fails.
        // It matters even more for the false case below, where toBool() would turn a missing key
        // into the expected answer.
        QCOMPARE(package.value(u"at_session_limit"_s), QJsonValue(true));
        QCOMPARE(package.value(u"package_no"_s).toInt(), 1);
        QCOMPARE(limit.value(u"session_limits"_s).toArray().size(), 1);

        // An installment past its due day and a package under way.
        const QJsonObject owing = dataOf(m_call->get(
            visitsPath,
            {{u"mode"_s, u"patient_alerts"_s}, {u"no_rm"_s, patientAt(7).value(u"no_rm"_s).toString()}},
            m_frontDesk));
        const QJsonArray overdue = owing.value(u"overdue_invoices"_s).toArray();
        QCOMPARE(overdue.size(), 1);
        // Counted from the portal's clock: three days before 14 March puts the due day on 11
        // March. The invoice counts as past due and not as due today, and being the only one it
        // makes up the whole overdue total.
        QCOMPARE(overdue.first().toObject().value(u"overdue_days"_s).toInt(), 3);
        QVERIFY(overdue.first().toObject().value(u"outstanding_amount"_s).toDouble() > 0);
        QCOMPARE(owing.value(u"past_due_count"_s).toInt(), 1);
        QCOMPARE(owing.value(u"due_today_count"_s).toInt(), 0);
        QCOMPARE(owing.value(u"overdue_total"_s).toDouble(),
                 overdue.first().toObject().value(u"outstanding_amount"_s).toDouble());
        const QJsonObject running = findService(owing.value(u"patient_services"_s).toArray(), u"PKSI8"_s);
        QCOMPARE(running.value(u"sessions_completed"_s).toInt(), 3);
        // Three sessions done and five left of eight. As the package is not used up,
        // session_limits stays empty, whereas patient 4 above has one entry there.
        QCOMPARE(running.value(u"remaining_sessions"_s).toInt(), 5);
        QCOMPARE(running.value(u"at_session_limit"_s), QJsonValue(false));
        QVERIFY(owing.value(u"session_limits"_s).toArray().isEmpty());

        EXPECT_REFUSED(m_call->get(visitsPath, {{u"mode"_s, u"patient_alerts"_s}, {u"no_rm"_s, u"000000"_s}},
                                   m_frontDesk),
                       404, u"patient_not_found"_s);
        // The request carries no record number either, yet the answer is about the mode, so the
        // mode is judged before a missing number is.
        EXPECT_REFUSED(m_call->get(visitsPath, {{u"mode"_s, u"lain"_s}}, m_frontDesk), 422,
                       u"invalid_mode"_s);
    }

    // The seed's check-ins of the days the schedules family holds: every session attended
    // yesterday and this morning has its visit, so the reminders count it.
    void yesterdaysAndTodaysAttendedSessionsHaveTheirVisits()
    {
        for (const QDate &day : {m_now.date().addDays(-1), m_now.date()}) {
            const QList<QJsonObject> attended = db().rows(
                u"SELECT id FROM schedules WHERE schedule_date = ? AND status IN ('attended', 'completed') "
                "AND is_archived = 0 AND is_rescheduled = 0"_s,
                {portaljson::dateText(day)});
            // Without this an empty result would let the loop below pass with nothing checked.
            QVERIFY2(!attended.isEmpty(), qPrintable(portaljson::dateText(day)));
            // Exactly one visit is asked for, so a session without a visit and one recorded twice
            // both fail. The visit must also lie on the day of the session.
            for (const QJsonObject &session : attended)
                QVERIFY2(db().scalar(u"SELECT count(*) FROM visits WHERE schedule_id = ? AND tgl_kunjungan = ?"_s,
                                     {session.value(u"id"_s).toInteger(), portaljson::dateText(day)})
                                 .toInt() == 1,
                         qPrintable(u"%1 schedule %2"_s.arg(portaljson::dateText(day)).arg(session.value(u"id"_s).toInteger())));
            // None for a session that was not attended.
            QCOMPARE(db().scalar(u"SELECT count(*) FROM visits v JOIN schedules s ON s.id = v.schedule_id "
                                 "WHERE s.schedule_date = ? AND s.status NOT IN ('attended', 'completed')"_s,
                                 {portaljson::dateText(day)})
                         .toInt(),
                     0);
        }
    }

    void aVisitOfTheSeriesCountsForItsPackage()
    {
        // A visit that used the package (recorded by the medical-record website) moves the count.
        const QJsonObject patient = patientAt(7);
        // Written straight into the table, because the portal's own request, as visitBody builds
        // it, carries no service code. The service code is what ties this visit to the package.
        db().insert(u"visits"_s, {{u"tgl_kunjungan"_s, u"2026-03-14"_s},
                                  {u"patient_id"_s, patient.value(u"id"_s).toInteger()},
                                  {u"no_rm"_s, patient.value(u"no_rm"_s).toString()},
                                  {u"patient_name"_s, patient.value(u"nama_pasien"_s).toString()},
                                  {u"status"_s, u"SUDAH DILAYANI"_s},
                                  {u"service_code"_s, u"PKSI8"_s}});
        // Calls the function behind the reminders directly with the test's day. The seed gives
        // patient 7 three sessions of this package, so one more visit makes four.
        const QJsonObject alerts = VisitsEndpoint::patientAlerts(db(), patient, m_now.date());
        QCOMPARE(findService(alerts.value(u"patient_services"_s).toArray(), u"PKSI8"_s)
                     .value(u"sessions_completed"_s)
                     .toInt(),
                 4);
        db().exec(u"DELETE FROM visits WHERE tgl_kunjungan = '2026-03-14' AND service_code = 'PKSI8'"_s);
    }

    // ---- recording a visit ---------------------------------------------------------------------

    void aVisitIsRecordedOncePerKey()
    {
        const QString noRm = patientAt(12).value(u"no_rm"_s).toString();
        // Counts are compared with this starting value, as the seed and earlier tests have already
        // filled the table.
        const qint64 before = db().count(u"visits"_s);
        const PortalReply saved =
            m_call->post(visitsPath, visitBody(noRm), m_frontDesk, {{"Idempotency-Key", "kunjungan-1"}});
        EXPECT_REPLY_OK(saved);
        const QJsonObject visit = dataOf(saved);
        QCOMPARE(visit.value(u"no_rm"_s).toString(), noRm);
        QCOMPARE(visit.value(u"tgl_kunjungan"_s).toString(), u"2026-03-14"_s);
        QCOMPARE(visit.value(u"jam_kunjungan"_s).toString(), u"10:30"_s);
        QCOMPARE(visit.value(u"source_key"_s).toString(), u"zadeduduro"_s);
        QCOMPARE(visit.value(u"petugas_name"_s).toString(), u"Dimas Pratama"_s);
        // The prefix is the visit day as two digits each of year, month and day: 2026-03-14
        // becomes 260314.
        QVERIFY(visit.value(u"no_registrasi"_s).toString().startsWith(u"REG-260314-"_s));
        QCOMPARE(db().count(u"visits"_s), before + 1);

        // The same key again: the first answer, nothing new.
        const PortalReply again =
            m_call->post(visitsPath, visitBody(noRm), m_frontDesk, {{"Idempotency-Key", "kunjungan-1"}});
        EXPECT_REPLY_OK(again);
        // The whole data object must be equal, id and registration number included, so a newly
        // made record with the same patient would not pass.
        QCOMPARE(dataOf(again), visit);
        QCOMPARE(db().count(u"visits"_s), before + 1);
        // The key with another patient is a fault, never a second visit.
        EXPECT_REFUSED(m_call->post(visitsPath, visitBody(patientAt(13).value(u"no_rm"_s).toString()),
                                    m_frontDesk, {{"Idempotency-Key", "kunjungan-1"}}),
                       422, u"idempotency_key_reused"_s);

        // Without a key, a manual check-in of the same patient is a visit of its own, numbered on.
        const PortalReply manual =
            m_call->post(visitsPath, visitBody(noRm, u"MANUAL_PATIENT"_s), m_frontDesk);
        EXPECT_REPLY_OK(manual);
        // A comparison of texts: both numbers start with REG-260314-, so the part after it
        // decides.
        QVERIFY(dataOf(manual).value(u"no_registrasi"_s).toString() >
                visit.value(u"no_registrasi"_s).toString());
        QCOMPARE(db().count(u"visits"_s), before + 2);
        // It is listed first.
        const QJsonArray rows =
            dataOf(m_call->get(visitsPath, {{u"limit"_s, u"1"_s}}, m_frontDesk)).value(u"rows"_s).toArray();
        // Both new visits fall on the same day, so the higher id comes first, the order that
        // visitListIsNewestFirstSearchedAndPaged checks. A limit of 1 leaves just that row.
        QCOMPARE(rows.first().toObject().value(u"id"_s), dataOf(manual).value(u"id"_s));
    }

    // A well-formed number that no patient has gives 404; faults in the fields give 422 with a
    // code of their own. Blanks count as no number at all, and a list in place of the number is
    // refused for its type instead of being turned into text.
    void badVisitsAreRefusedAndRecordNothing_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("unknown record number") << visitBody(u"999999"_s) << 404 << u"patient_not_found"_s;
        QTest::newRow("no record number") << visitBody(u"  "_s) << 422 << u"no_rm_required"_s;
        QTest::newRow("other mode") << QJsonObject{{u"no_rm"_s, u"240005"_s},
                                                   {u"registration_mode"_s, u"FULL"_s},
                                                   {u"source_method"_s, u"KIP_SCAN"_s}}
                                    << 422 << u"invalid_registration_mode"_s;
        QTest::newRow("unknown method")
            << visitBody(u"240005"_s, u"FAX"_s) << 422 << u"invalid_source_method"_s;
        QTest::newRow("record number as a list")
            << QJsonObject{{u"no_rm"_s, QJsonArray{1}}, {u"source_method"_s, u"KIP_SCAN"_s}} << 422
            << u"invalid_type"_s;
        QTest::newRow("other action") << QJsonObject{{u"action"_s, u"delete"_s}, {u"no_rm"_s, u"240005"_s}}
                                      << 422 << u"invalid_action"_s;
    }
    void badVisitsAreRefusedAndRecordNothing()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        // Taken before the request, so that the final comparison shows that a refused body left no
        // visit behind.
        const qint64 before = db().count(u"visits"_s);
        const PortalReply reply = m_call->post(visitsPath, body, m_frontDesk);
        EXPECT_REFUSED(reply, status, code);
        QVERIFY(!reply.body.value(u"message"_s).toString().isEmpty());
        QCOMPARE(db().count(u"visits"_s), before);
    }

    // ---- SKTM ----------------------------------------------------------------------------------

    void certificatesUnderTheThreeForms()
    {
        for (const QString &path : {u"/api/v1/ms/sktm.php"_s, u"/api/v1/ms/sktm/"_s, u"/api/v1/ms/sktm"_s}) {
            const PortalReply reply = m_call->get(path, {{u"limit"_s, u"100"_s}}, m_frontDesk);
            EXPECT_REPLY_OK(reply);
            QCOMPARE(dataOf(reply).value(u"total"_s).toInt(), 8);
        }
        // The cashier, who is refused the visits, may read the certificates. No limit is sent, so
        // the default page must hold all eight for the counts of 6, 1 and 1 to add up.
        const QJsonArray rows =
            dataOf(m_call->get(u"/api/v1/ms/sktm.php"_s, {}, m_cashier)).value(u"rows"_s).toArray();
        QStringList statuses;
        for (const QJsonValue &value : rows) {
            const QJsonObject row = value.toObject();
            statuses.append(row.value(u"status"_s).toString());
            QVERIFY(row.value(u"services"_s).isArray());
            QVERIFY(row.value(u"sktm_code"_s).toString().startsWith(u"SKTM/"_s));
        }
        QCOMPARE(statuses.count(u"active"_s), 6);
        QCOMPARE(statuses.count(u"expired"_s), 1);
        QCOMPARE(statuses.count(u"inactive"_s), 1);
    }

    void certificatesAreSearchedAndExpireOnTheirLastDay()
    {
        const QJsonObject salsa = patientAt(3);
        const PortalReply searched =
            m_call->get(u"/api/v1/ms/sktm"_s, {{u"q"_s, salsa.value(u"no_rm"_s).toString()}}, m_frontDesk);
        const QJsonArray rows = dataOf(searched).value(u"rows"_s).toArray();
        QCOMPARE(rows.size(), 1);
        const QJsonObject certificate = rows.first().toObject();
        QCOMPARE(certificate.value(u"therapy_discount_percent"_s).toDouble(), 50.0);
        QCOMPARE(certificate.value(u"status"_s).toString(), u"active"_s);

        // Once its last day has passed it reads as expired, whatever was stored.
        const qint64 id = certificate.value(u"id"_s).toInteger();
        const QString until = certificate.value(u"valid_until"_s).toString();
        // The day before the portal's 14 March. Just the date is changed and the stored status is
        // left alone, so an answer of expired must have been worked out from the date.
        db().exec(u"UPDATE sktm_certificates SET valid_until = ? WHERE id = ?"_s, {u"2026-03-13"_s, id});
        const QJsonArray later =
            dataOf(m_call->get(u"/api/v1/ms/sktm"_s, {{u"q"_s, salsa.value(u"no_rm"_s).toString()}},
                               m_frontDesk))
                .value(u"rows"_s)
                .toArray();
        // Restored before the comparison, since a failing QCOMPARE leaves the function at once and
        // would keep the changed date in the shared database.
        db().exec(u"UPDATE sktm_certificates SET valid_until = ? WHERE id = ?"_s, {until, id});
        QCOMPARE(later.first().toObject().value(u"status"_s).toString(), u"expired"_s);

        // A limit that is no number is refused and does not fall back to the default page size.
        EXPECT_REFUSED(m_call->get(u"/api/v1/ms/sktm"_s, {{u"limit"_s, u"banyak"_s}}, m_frontDesk), 422,
                       u"invalid_number"_s);
        const QString therapist = m_call->login(m_call->pair(u"Ruang Terapi"_s), DemoSeed::therapistNo);
        EXPECT_REFUSED(m_call->get(u"/api/v1/ms/sktm"_s, {}, therapist), 403, u"forbidden"_s);
    }
};

// The test needs an event loop but no windows or fonts, so the variant without a GUI is enough.
// The moc include below is required because the class with Q_OBJECT is defined in this source
// file.
QTEST_GUILESS_MAIN(TestVisitsPortal)
#include "test_visits_portal.moc"
