// The demo portal's patient services: the groups with their paging and permission flags, the
// validation of a draft against the cashier invoice (to the cent, one payment for one package),
// the sessions counted from the visits until the package reaches its target (one visit, one
// package), the follow-up (continue and stop) and a stopped package set running again, decision
// requests that are kept pending and change nothing, and the refusals.
#include "patient_services_endpoint.h"
#include "portal_caller.h"
#include "portal_json.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString servicesPath = u"/api/v1/ms/patient-services.php"_s;
const QString validationsPath = u"/api/v1/ms/patient-service-validations.php"_s;
const QString sessionsPath = u"/api/v1/ms/patient-service-sessions"_s;
const QString followUpPath = u"/api/v1/ms/patient-service-follow-up/"_s;

QJsonObject rowById(const QJsonArray &rows, qint64 id)
{
    for (const QJsonValue &row : rows)
        if (row.toObject().value(u"id"_s).toInteger() == id)
            return row.toObject();
    return {};
}

} // namespace

class TestPatientServicesPortal : public QObject
{
    Q_OBJECT

    QDateTime m_now;
    std::unique_ptr<DemoPortal> m_portal;
    std::unique_ptr<PortalCaller> m_call;
    QString m_owner;     // every permission
    QString m_cashier;   // patients, no patient_services: reads only
    QString m_therapist; // no permission at all

    QJsonObject group(const QString &status, const QString &token, const QString &q = {})
    {
        const PortalReply reply = m_call->get(servicesPath, {{u"status"_s, status}, {u"q"_s, q}}, token);
        if (reply.status != 200)
            qWarning() << reply.body;
        return reply.body.value(u"data"_s).toObject();
    }
    QJsonObject validations(const QString &q = {})
    {
        return m_call->get(validationsPath, {{u"q"_s, q}}, m_owner).body.value(u"data"_s).toObject();
    }
    QJsonObject record(qint64 id)
    {
        const std::optional<QJsonObject> row =
            m_portal->database().row(u"SELECT * FROM patient_services WHERE id = ?"_s, {id});
        return row.value_or(QJsonObject());
    }
    qint64 visitTo(const QString &noRm)
    {
        const PortalReply reply = m_call->post(u"/api/v1/ms/visits.php"_s,
                                               {{u"no_rm"_s, noRm},
                                                {u"registration_mode"_s, u"PATIENT_ONLY"_s},
                                                {u"source_method"_s, u"KIP_SCAN"_s}},
                                               m_owner);
        return reply.body.value(u"data"_s).toObject().value(u"id"_s).toInteger();
    }
    qint64 sessionsOf(qint64 id, const QString &status = u"active"_s)
    {
        const QJsonObject row = rowById(group(status, m_owner).value(u"rows"_s).toArray(), id);
        return row.isEmpty() ? -1 : row.value(u"sessions_completed"_s).toInteger();
    }
    // The editor's save of a record as it stands, with the given fields changed.
    PortalReply edit(qint64 id, const QJsonObject &changes)
    {
        const QJsonObject stored = record(id);
        QJsonObject body{{u"action"_s, u"update"_s},
                         {u"id"_s, id},
                         {u"package_no"_s, stored.value(u"package_no"_s)},
                         {u"started_at"_s, stored.value(u"started_at"_s)},
                         {u"status"_s, stored.value(u"status"_s)},
                         {u"service_price_snapshot"_s, stored.value(u"service_price_snapshot"_s)},
                         {u"paid_amount"_s, stored.value(u"paid_amount"_s)}};
        for (auto it = changes.begin(); it != changes.end(); ++it)
            body.insert(it.key(), it.value());
        return m_call->post(servicesPath, body, m_owner);
    }

private Q_SLOTS:
    void init()
    {
        // Every test starts from a fresh seed: the flows below change it.
        m_now = QDateTime(QDate(2026, 3, 14), QTime(10, 30));
        m_portal = startDemoPortal([this] { return m_now; });
        QVERIFY(m_portal && m_portal->port() > 0);
        m_call = std::make_unique<PortalCaller>(*m_portal);
        const QString pairing = m_call->pair(u"Meja Layanan"_s);
        m_owner = m_call->login(pairing, DemoSeed::ownerNo);
        m_cashier = m_call->login(pairing, DemoSeed::cashierNo);
        m_therapist = m_call->login(pairing, DemoSeed::therapistNo);
        QVERIFY(!m_owner.isEmpty() && !m_cashier.isEmpty() && !m_therapist.isEmpty());
    }

    void everyGroupHasItsRecords()
    {
        QHash<QString, QStringList> seen;
        for (const QString &status :
             {u"active"_s, u"graduated"_s, u"stopped"_s, u"history"_s, u"pending"_s}) {
            const QJsonObject data = group(status, m_owner);
            QVERIFY2(data.value(u"total"_s).toInteger() > 0, qPrintable(status));
            QCOMPARE(data.value(u"rows"_s).toArray().size(), data.value(u"total"_s).toInteger());
            QCOMPARE(data.value(u"follow_up_pending"_s).toInteger(), 1);
            for (const QJsonValue &row : data.value(u"rows"_s).toArray())
                seen[status].append(row.toObject().value(u"follow_up_state"_s).toString());
        }
        // One package used its eighth session and waits for a decision; it stays with the active ones.
        QCOMPARE(seen.value(u"active"_s).count(u"pending"_s), 1);
        QVERIFY(seen.value(u"history"_s).contains(u"continued"_s));
        QVERIFY(seen.value(u"graduated"_s).contains(u"graduated"_s));
        QCOMPARE(validations().value(u"total"_s).toInteger(), 2);

        // The three path forms answer the same; an unknown group is refused.
        for (const QString &path : {u"/api/v1/ms/patient-services/"_s, u"/api/v1/ms/patient-services"_s})
            QCOMPARE(m_call->get(path, {{u"status"_s, u"stopped"_s}}, m_owner).status, 200);
        QCOMPARE(m_call->get(servicesPath, {{u"status"_s, u"archived"_s}}, m_owner).status, 422);
    }

    void pagingAndSearch()
    {
        const PortalReply reply = m_call->get(
            servicesPath, {{u"status"_s, u"active"_s}, {u"page"_s, u"2"_s}, {u"limit"_s, u"3"_s}}, m_owner);
        const QJsonObject data = reply.body.value(u"data"_s).toObject();
        QCOMPARE(data.value(u"page"_s).toInteger(), 2);
        QCOMPARE(data.value(u"pages"_s).toInteger(), 2);
        QCOMPARE(data.value(u"rows"_s).toArray().size(), 1);
        // A search for a code finds its records only, and a "%" is taken literally.
        const QJsonObject found = group(u"active"_s, m_owner, u"pktw8"_s);
        QCOMPARE(found.value(u"total"_s).toInteger(), 1);
        QCOMPARE(group(u"active"_s, m_owner, u"%"_s).value(u"total"_s).toInteger(), 0);
    }

    void permissionsDecideTheFlagsAndTheWrites()
    {
        const QJsonObject owner = group(u"active"_s, m_owner);
        const QJsonObject cashier = group(u"active"_s, m_cashier);
        for (const QString &flag :
             {u"can_manage"_s, u"can_follow_up"_s, u"can_request_decision"_s, u"can_validate"_s}) {
            QCOMPARE(owner.value(flag).toBool(), true);
            QCOMPARE(cashier.value(flag).toBool(), false);
        }
        QCOMPARE(m_call->get(servicesPath, {}, m_therapist).status, 403);
        QCOMPARE(m_call->get(servicesPath, {}, QString()).status, 401);
        const PortalReply write =
            m_call->post(followUpPath, {{u"patient_service_id"_s, 3}, {u"action"_s, u"stop"_s}}, m_cashier);
        QCOMPARE(write.status, 403);
        QCOMPARE(record(3).value(u"status"_s).toString(), u"active"_s);
    }

    // The road of a draft: validated against the counter's invoice, then its visits counted until
    // the package reaches its target, when its follow-up falls due; continuing opens the next
    // package, which does not count the old visits.
    void draftToFollowUpToNextPackage()
    {
        const QJsonObject draft = rowById(validations().value(u"rows"_s).toArray(), 1);
        QCOMPARE(draft.value(u"service_code"_s).toString(), u"PKFT4"_s);
        const qint64 invoice = draft.value(u"ledger_invoice_id"_s).toInteger();
        const double posted = draft.value(u"ledger_paid_amount"_s).toDouble();
        QVERIFY(invoice > 0 && posted > 0);
        // The ledger's figure is offered beside the draft, not as what the draft holds.
        QVERIFY(draft.value(u"paid_amount"_s).isNull());
        QJsonObject confirm{{u"action"_s, u"confirm"_s},
                            {u"validation_id"_s, draft.value(u"validation_id"_s)},
                            {u"service_price_snapshot"_s, 680000},
                            {u"verified_paid_amount"_s, posted - 1000},
                            {u"invoice_id"_s, invoice},
                            {u"notes"_s, u""_s},
                            {u"version"_s, draft.value(u"version"_s)}};
        // What the invoice has not taken is refused, and so is another patient's invoice.
        PortalReply reply = m_call->post(validationsPath, confirm, m_owner);
        QCOMPARE(reply.status, 422);
        QCOMPARE(reply.body.value(u"error"_s).toString(), u"paid_mismatch"_s);
        confirm.insert(u"verified_paid_amount"_s, posted);
        confirm.insert(
            u"invoice_id"_s,
            rowById(validations().value(u"rows"_s).toArray(), 2).value(u"ledger_invoice_id"_s).toInteger());
        QCOMPARE(m_call->post(validationsPath, confirm, m_owner).body.value(u"error"_s).toString(),
                 u"invoice_other_patient"_s);
        confirm.insert(u"invoice_id"_s, invoice);
        confirm.insert(u"version"_s, 7);
        QCOMPARE(m_call->post(validationsPath, confirm, m_owner).status, 409);
        QCOMPARE(record(1).value(u"status"_s).toString(), u"validation"_s);
        confirm.insert(u"version"_s, draft.value(u"version"_s));
        reply = m_call->post(validationsPath, confirm, m_owner);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body.value(u"data"_s).toObject().value(u"status"_s).toString(), u"active"_s);
        QCOMPARE(m_call->post(validationsPath, confirm, m_owner).status, 409); // confirmed once only
        QCOMPARE(validations().value(u"total"_s).toInteger(), 1);

        // Each check-in of the patient is a session; the fourth uses the package up.
        const QString noRm = draft.value(u"no_rm"_s).toString();
        QList<qint64> visits;
        for (int i = 0; i < 4; ++i) {
            QJsonObject row = rowById(group(u"active"_s, m_owner).value(u"rows"_s).toArray(), 1);
            QCOMPARE(row.value(u"sessions_completed"_s).toInteger(), i);
            QCOMPARE(row.value(u"follow_up_state"_s).toString(), QString());
            visits.append(visitTo(noRm));
            QVERIFY(visits.last() > 0);
        }
        const QJsonObject active = group(u"active"_s, m_owner);
        const QJsonObject due = rowById(active.value(u"rows"_s).toArray(), 1);
        QCOMPARE(due.value(u"sessions_completed"_s).toInteger(), 4);
        QCOMPARE(due.value(u"follow_up_state"_s).toString(), u"pending"_s);
        QCOMPARE(active.value(u"follow_up_pending"_s).toInteger(), 2);

        const QJsonObject history =
            m_call->get(sessionsPath, {{u"id"_s, u"1"_s}}, m_owner).body.value(u"data"_s).toObject();
        const QJsonArray sessions = history.value(u"session_records"_s).toArray();
        QCOMPARE(sessions.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(sessions.at(i).toObject().value(u"status"_s).toString(), u"attended"_s);
            QCOMPARE(sessions.at(i).toObject().value(u"visit_id"_s).toInteger(), visits.at(i));
            QCOMPARE(sessions.at(i).toObject().value(u"visit_date"_s).toString(), u"2026-03-14"_s);
        }

        reply = m_call->post(followUpPath,
                             {{u"patient_service_id"_s, 1},
                              {u"action"_s, u"continue"_s},
                              {u"note"_s, u"Orang tua setuju lanjut"_s}},
                             m_owner);
        QCOMPARE(reply.status, 200);
        const QJsonObject data = reply.body.value(u"data"_s).toObject();
        QCOMPARE(data.value(u"next_package_no"_s).toInteger(), 2);
        const qint64 next = data.value(u"next_patient_service_id"_s).toInteger();
        // The old package keeps its four sessions in the history; a visit later the same day is the
        // new package's first, while it waits for validation.
        visitTo(noRm);
        const QJsonObject old = rowById(group(u"history"_s, m_owner).value(u"rows"_s).toArray(), 1);
        QCOMPARE(old.value(u"follow_up_state"_s).toString(), u"continued"_s);
        QCOMPARE(old.value(u"sessions_completed"_s).toInteger(), 4);
        const QJsonObject fresh = rowById(validations().value(u"rows"_s).toArray(), next);
        QCOMPARE(fresh.value(u"package_no"_s).toInteger(), 2);
        QCOMPARE(fresh.value(u"source_system"_s).toString(), u"ZADEDUDURO_SYSTEM_FOLLOW_UP"_s);
        QCOMPARE(record(next).value(u"previous_patient_service_id"_s).toInteger(), 1);
        QCOMPARE(fresh.value(u"sessions_completed"_s).toInteger(), 1);
        // The next package's draft holds no payment, the ledger no longer offers the invoice that
        // paid package 1, and that payment does not validate package 2 as well.
        QVERIFY(fresh.value(u"paid_amount"_s).isNull());
        QVERIFY(fresh.value(u"ledger_invoice_id"_s).isNull());
        QJsonObject again = confirm;
        again.insert(u"validation_id"_s, fresh.value(u"validation_id"_s));
        again.insert(u"version"_s, fresh.value(u"version"_s));
        reply = m_call->post(validationsPath, again, m_owner);
        QCOMPARE(reply.status, 409);
        QCOMPARE(reply.body.value(u"error"_s).toString(), u"invoice_payment_used"_s);
        QVERIFY2(reply.body.value(u"message"_s).toString().contains(u"Paket 1"_s),
                 qPrintable(reply.body.value(u"message"_s).toString()));
        QCOMPARE(record(next).value(u"status"_s).toString(), u"validation"_s);
        // Decided once only.
        QCOMPARE(m_call->post(followUpPath, {{u"patient_service_id"_s, 1}, {u"action"_s, u"stop"_s}}, m_owner)
                     .status,
                 409);
    }

    // The amount confirmed is the invoice's payment to the cent: a few cents either way is another
    // amount, however it is written.
    void confirmComparesToTheCent_data()
    {
        QTest::addColumn<double>("posted");
        QTest::addColumn<QJsonValue>("sent");
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("stored");
        QTest::newRow("a cent short") << 200000.0 << QJsonValue(199999.99) << 422 << 0.0;
        QTest::newRow("a cent over") << 200000.0 << QJsonValue(200000.01) << 422 << 0.0;
        QTest::newRow("forty cents short, as text") << 200000.0 << QJsonValue(u"199999.60"_s) << 422 << 0.0;
        QTest::newRow("the same") << 200000.0 << QJsonValue(200000) << 200 << 200000.0;
        QTest::newRow("the same, as text with cents")
            << 200000.0 << QJsonValue(u"200000.00"_s) << 200 << 200000.0;
        QTest::newRow("inside half a cent") << 200000.0 << QJsonValue(200000.004) << 200 << 200000.0;
        QTest::newRow("a payment with cents") << 199999.6 << QJsonValue(u"199999.60"_s) << 200 << 199999.6;
    }
    void confirmComparesToTheCent()
    {
        QFETCH(double, posted);
        QFETCH(QJsonValue, sent);
        QFETCH(int, status);
        QFETCH(double, stored);
        const QJsonObject draft = rowById(validations().value(u"rows"_s).toArray(), 1);
        const qint64 invoice = draft.value(u"ledger_invoice_id"_s).toInteger();
        QVERIFY(invoice > 0);
        m_portal->database().update(u"invoices"_s, invoice, {{u"paid_amount"_s, posted}});
        const PortalReply reply = m_call->post(validationsPath,
                                               {{u"action"_s, u"confirm"_s},
                                                {u"validation_id"_s, draft.value(u"validation_id"_s)},
                                                {u"service_price_snapshot"_s, 680000},
                                                {u"verified_paid_amount"_s, sent},
                                                {u"invoice_id"_s, invoice}},
                                               m_owner);
        QCOMPARE(reply.status, status);
        const QJsonObject saved = record(1);
        if (status == 422) {
            QCOMPARE(reply.body.value(u"error"_s).toString(), u"paid_mismatch"_s);
            QCOMPARE(saved.value(u"status"_s).toString(), u"validation"_s);
        } else {
            QCOMPARE(saved.value(u"status"_s).toString(), u"active"_s);
            QCOMPARE(saved.value(u"paid_amount"_s).toDouble(), stored);
        }
    }

    // Two running packages of one service: a check-in is one session, of the package that started
    // first. A second package with a number the patient already has for the service is refused.
    void oneCheckInCountsForOnePackage()
    {
        const QJsonObject running = record(5); // Paket 2, three of eight sessions
        QCOMPARE(running.value(u"status"_s).toString(), u"active"_s);
        const qint64 patient = running.value(u"patient_id"_s).toInteger();
        const qint64 serviceId = running.value(u"service_catalog_id"_s).toInteger();
        QJsonObject create{{u"action"_s, u"create"_s},
                           {u"patient_id"_s, patient},
                           {u"service_catalog_id"_s, serviceId},
                           {u"package_no"_s, 2},
                           {u"started_at"_s, u"2026-03-14"_s},
                           {u"status"_s, u"active"_s},
                           {u"service_price_snapshot"_s, 1480000},
                           {u"paid_amount"_s, 0}};
        PortalReply reply = m_call->post(servicesPath, create, m_owner);
        QCOMPARE(reply.status, 409);
        QCOMPARE(reply.body.value(u"error"_s).toString(), u"package_no_taken"_s);
        create.insert(u"package_no"_s, 3);
        reply = m_call->post(servicesPath, create, m_owner);
        QCOMPARE(reply.status, 200);
        const qint64 later = reply.body.value(u"data"_s).toObject().value(u"id"_s).toInteger();
        QCOMPARE(edit(later, {{u"package_no"_s, 2}}).body.value(u"error"_s).toString(),
                 u"package_no_taken"_s);
        QCOMPARE(edit(later, {{u"package_no"_s, 3}}).status, 200); // its own number is not taken

        const qint64 before = sessionsOf(5);
        QCOMPARE(sessionsOf(later), 0);
        QVERIFY(visitTo(running.value(u"no_rm"_s).toString()) > 0);
        QCOMPARE(sessionsOf(5), before + 1);
        QCOMPARE(sessionsOf(later), 0);
        const QJsonArray history = m_call->get(sessionsPath, {{u"id"_s, QString::number(later)}}, m_owner)
                                       .body.value(u"data"_s)
                                       .toObject()
                                       .value(u"session_records"_s)
                                       .toArray();
        for (const QJsonValue &session : history)
            QVERIFY(session.toObject().value(u"status"_s).toString() != u"attended"_s);
    }

    // A package stopped at its follow-up and set back to active in the editor runs again: no
    // longer stopped, counting the check-ins from then on but not those made while it stood.
    void reactivatedPackageCountsAgain()
    {
        const qint64 due = 3;
        const QString noRm = record(due).value(u"no_rm"_s).toString();
        const qint64 sessions = sessionsOf(due);
        QVERIFY(sessions >= 8);
        QCOMPARE(
            m_call->post(followUpPath, {{u"patient_service_id"_s, due}, {u"action"_s, u"stop"_s}}, m_owner)
                .status,
            200);
        visitTo(noRm); // while stopped
        QCOMPARE(sessionsOf(due, u"stopped"_s), sessions);

        const PortalReply reply = edit(due, {{u"status"_s, u"active"_s}});
        QCOMPARE(reply.status, 200);
        const QJsonObject shown = reply.body.value(u"data"_s).toObject();
        QCOMPARE(shown.value(u"status"_s).toString(), u"active"_s);
        QVERIFY(shown.value(u"follow_up_state"_s).toString() != u"stopped"_s);
        QCOMPARE(record(due).value(u"follow_up_state"_s).toString(), QString());
        QCOMPARE(sessionsOf(due), sessions);
        visitTo(noRm);
        QCOMPARE(sessionsOf(due), sessions + 1);
        // Its sessions are still used up: the follow-up is due again, not stopped.
        QCOMPARE(rowById(group(u"active"_s, m_owner).value(u"rows"_s).toArray(), due)
                     .value(u"follow_up_state"_s)
                     .toString(),
                 u"pending"_s);

        // Stopped in the editor it counts nothing either, until it runs again.
        QCOMPARE(edit(due, {{u"status"_s, u"stopped"_s}}).status, 200);
        visitTo(noRm);
        QCOMPARE(sessionsOf(due, u"stopped"_s), sessions + 1);
        QCOMPARE(edit(due, {{u"status"_s, u"active"_s}}).status, 200);
        visitTo(noRm);
        QCOMPARE(sessionsOf(due), sessions + 2);
    }

    // A day is a whole YYYY-MM-DD: text after it is refused, not cut off.
    void editorDatesAreWholeDays_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("day");
        QTest::addColumn<int>("status");
        QTest::newRow("start with trailing text") << u"started_at"_s << u"2026-12-18 junk"_s << 422;
        QTest::newRow("end with trailing text") << u"ended_at"_s << u"2026-12-18 junk"_s << 422;
        QTest::newRow("tracking with a time") << u"tracking_from_date"_s << u"2026-03-01T08:00"_s << 422;
        QTest::newRow("no such day") << u"started_at"_s << u"2026-02-30"_s << 422;
        QTest::newRow("start") << u"started_at"_s << u"2026-03-01"_s << 200;
        QTest::newRow("blanks around") << u"ended_at"_s << u" 2026-12-18 "_s << 200;
    }
    void editorDatesAreWholeDays()
    {
        QFETCH(QString, field);
        QFETCH(QString, day);
        QFETCH(int, status);
        const QJsonObject before = record(5);
        const PortalReply reply = edit(5, {{field, day}});
        QCOMPARE(reply.status, status);
        if (status == 422) {
            QCOMPARE(reply.body.value(u"error"_s).toString(), u"invalid_date"_s);
            QCOMPARE(record(5), before);
        } else {
            QCOMPARE(record(5).value(field).toString(), day.trimmed());
        }
    }

    void stopClosesTheDuePackage()
    {
        QCOMPARE(m_call->post(followUpPath, {{u"patient_service_id"_s, 5}, {u"action"_s, u"stop"_s}}, m_owner)
                     .status,
                 409); // three of eight sessions: nothing to decide yet
        const PortalReply reply =
            m_call->post(followUpPath, {{u"patient_service_id"_s, 3}, {u"action"_s, u"stop"_s}}, m_owner);
        QCOMPARE(reply.status, 200);
        const QJsonObject stopped = rowById(group(u"stopped"_s, m_owner).value(u"rows"_s).toArray(), 3);
        QCOMPARE(stopped.value(u"follow_up_state"_s).toString(), u"stopped"_s);
        QCOMPARE(group(u"active"_s, m_owner).value(u"follow_up_pending"_s).toInteger(), 0);
        QCOMPARE(
            m_call->post(followUpPath, {{u"patient_service_id"_s, 3}, {u"action"_s, u"pause"_s}}, m_owner)
                .status,
            422);
    }

    void decisionRequestsAreKeptPending()
    {
        const QJsonObject before = record(5);
        QJsonObject body{{u"action"_s, u"submit_decision"_s},
                         {u"patient_service_id"_s, 5},
                         {u"decision_type"_s, u"REPLACE_SERVICE"_s},
                         {u"new_service_code"_s, u"PKSI8"_s},
                         {u"reason"_s, u"Evaluasi terapis bulan ini"_s}};
        QCOMPARE(m_call->post(servicesPath, body, m_owner).body.value(u"error"_s).toString(),
                 u"same_service"_s);
        body.insert(u"new_service_code"_s, u"PKOT8"_s);
        body.insert(u"reason"_s, u"  terlalu  "_s);
        QCOMPARE(m_call->post(servicesPath, body, m_owner).body.value(u"error"_s).toString(),
                 u"reason_too_short"_s);
        body.insert(u"reason"_s, u"Evaluasi terapis bulan ini"_s);
        const PortalReply reply = m_call->post(servicesPath, body, m_owner);
        QCOMPARE(reply.status, 200);
        const QString code = reply.body.value(u"data"_s).toObject().value(u"request_code"_s).toString();
        QVERIFY(code.startsWith(u"APR-LYN-20260314-"_s));
        // The seeded request and this one have their own numbers; the second of a kind waits.
        QVERIFY(!code.endsWith(u"-0001"_s));
        QCOMPARE(m_call->post(servicesPath, body, m_owner).status, 409);
        // Nothing was applied: the record is as it was and lists under "pending".
        QCOMPARE(record(5), before);
        QVERIFY(!rowById(group(u"pending"_s, m_owner).value(u"rows"_s).toArray(), 5).isEmpty());
        // Graduation and replacement only for a running record; deletion for any.
        body.insert(u"patient_service_id"_s, 9);
        body.insert(u"decision_type"_s, u"GRADUATE_PATIENT"_s);
        QCOMPARE(m_call->post(servicesPath, body, m_owner).status, 409);
        body.insert(u"decision_type"_s, u"DELETE_RECORD"_s);
        QCOMPARE(m_call->post(servicesPath, body, m_owner).status, 200);
        QVERIFY(!record(9).isEmpty());
    }

    void editorCreatesAndUpdates()
    {
        const QJsonArray services = m_call->get(servicesPath, {{u"mode"_s, u"options"_s}}, m_owner)
                                        .body.value(u"data"_s)
                                        .toObject()
                                        .value(u"services"_s)
                                        .toArray();
        QVERIFY(services.size() >= 10);
        qint64 packageId = 0;
        for (const QJsonValue &service : services)
            if (service.toObject().value(u"service_code"_s).toString() == u"PKTW8"_s)
                packageId = service.toObject().value(u"id"_s).toInteger();
        QJsonObject body{{u"action"_s, u"create"_s},
                         {u"patient_id"_s, 5},
                         {u"service_catalog_id"_s, packageId},
                         {u"package_no"_s, u""_s},
                         {u"started_at"_s, u"2026-03-01"_s},
                         {u"ended_at"_s, u""_s},
                         {u"status"_s, u"active"_s},
                         {u"legacy_sessions_completed"_s, u"2"_s},
                         {u"tracking_from_date"_s, u"2026-03-01"_s},
                         {u"service_price_snapshot"_s, u"1280000"_s},
                         {u"paid_amount"_s, u"1500000"_s},
                         {u"notes"_s, u""_s}};
        QCOMPARE(m_call->post(servicesPath, body, m_owner).body.value(u"error"_s).toString(),
                 u"paid_exceeds_price"_s);
        body.insert(u"paid_amount"_s, u"500000"_s);
        PortalReply reply = m_call->post(servicesPath, body, m_owner);
        QCOMPARE(reply.status, 200);
        const QJsonObject created = reply.body.value(u"data"_s).toObject();
        // Left empty, the number follows the patient's earlier package of this service.
        QCOMPARE(created.value(u"package_no"_s).toInteger(), 2);
        QCOMPARE(created.value(u"sessions_target"_s).toInteger(), 8);
        QVERIFY(created.value(u"sessions_completed"_s).toInteger() >= 2);
        QCOMPARE(created.value(u"source_system"_s).toString(), u"ZADEDUDURO_SYSTEM"_s);
        // Graduation is not set from the form.
        QJsonObject update{{u"action"_s, u"update"_s},
                           {u"id"_s, created.value(u"id"_s)},
                           {u"started_at"_s, u"2026-03-01"_s},
                           {u"status"_s, u"completed"_s},
                           {u"service_price_snapshot"_s, 1280000},
                           {u"paid_amount"_s, 600000}};
        QCOMPARE(m_call->post(servicesPath, update, m_owner).status, 422);
        update.insert(u"status"_s, u"stopped"_s);
        update.insert(u"ended_at"_s, u"2026-02-01"_s);
        QCOMPARE(m_call->post(servicesPath, update, m_owner).status, 422); // ends before it starts
        update.insert(u"ended_at"_s, u"2026-03-10"_s);
        reply = m_call->post(servicesPath, update, m_owner);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body.value(u"data"_s).toObject().value(u"status"_s).toString(), u"stopped"_s);
        QCOMPARE(record(created.value(u"id"_s).toInteger()).value(u"paid_amount"_s).toDouble(), 600000.0);
        // An archived record is not edited directly.
        update.insert(u"id"_s, 4);
        QCOMPARE(m_call->post(servicesPath, update, m_owner).status, 409);
    }
};

QTEST_GUILESS_MAIN(TestPatientServicesPortal)
#include "test_patient_services_portal.moc"
