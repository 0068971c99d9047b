/*
 * Sells to a fixture patient through the cashier endpoint of a demo portal and checks the answers,
 * the stored rows and the numbers given out. A test describes its sale as a compact Sale; payload
 * turns it into the request body, and quote or checkout sends it as the cashier. Before each test
 * and data row, init starts a new portal, adds the patient with certificates, vouchers and
 * settings, logs the cashier in and opens the morning shift that checkout depends on. Snapshots
 * taken by counts show what a request recorded. The last tests read settings, patients and
 * services, and repeat some calls through the program's own client.
 */
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "billing_records.h"
#include "patients_endpoint.h"
#include "portal_caller.h"
#include "services_endpoint.h"
#include "portal_json.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString cashierPath = u"/api/v1/ms/cashier.php"_s;
const QString shiftsPath = u"/api/v1/ms/cashier-shifts.php"_s;
// The patient that addFixtures inserts. Its certificates and points are known to the tests,
// whatever the seed holds.
const QString fixtureNoRm = u"990001"_s;
// At the fixture's 1000 rupiah a point this balance is worth 30000. It also changes with each sale
// that redeems or earns points.
constexpr qint64 fixturePoints = 30;

// What a test sells, written compactly: items as "TW01x2,SI01", payments as "CASH:200000,QRIS:1".
struct Sale
{
    // Tests fill this struct with designated initializers, which C++ accepts only in the order of
    // declaration, so the order of the fields matters. A field that is left out keeps its default:
    // nothing discounted, certificates in use, paid in full.
    QString items{};
    // The percent is taken off before the amount, and both may be given in one sale.
    double percent = 0;
    double amount = 0;
    QString voucher{};
    qint64 points = 0;
    bool useSktm = true;
    // LUNAS is a sale paid in full, CICILAN an installment, which also needs a due date.
    QString type = u"LUNAS"_s;
    QString due{};
    QString payments{};
    // Set to something else only to test an unknown or a missing patient.
    QString noRm = fixtureNoRm;
};

// Turns "QRIS:100000,CASH:150000" into two payment lines in that order. The order is kept because
// each line is set against what the lines before it left open.
QJsonArray paymentsOf(const QString &text)
{
    QJsonArray payments;
    // Empty parts are skipped, so an empty text gives an empty array and not one broken line.
    for (const QString &line : text.split(u',', Qt::SkipEmptyParts)) {
        // Each line needs its colon, since the amount is read from the second part.
        const QStringList parts = line.split(u':');
        // The method goes out as written, which lets the tests send one in lower case or one that
        // does not exist.
        payments.append(QJsonObject{{u"method"_s, parts.at(0)}, {u"amount"_s, parts.at(1).toDouble()}});
    }
    return payments;
}

} // namespace

// The cashier endpoint: the context, the quote with its order and caps, checkout with its payment
// rules, idempotency and numbering, the settings; and the patients and services the pickers read.
class TestCashierPortal : public QObject
{
    Q_OBJECT

private:
    // The portal reads this through the lambda from init each time it needs the time, so a test
    // can move the clock while the portal runs. The change of year is tested that way.
    QDateTime m_now;
    std::unique_ptr<DemoPortal> m_portal;
    std::unique_ptr<PortalCaller> m_call;
    QString m_cashier; // the cashier's token; an open morning shift

    PortalDatabase &db() { return m_portal->database(); }

    // Pairs a device and logs the employee in at the present time of the clock. A session can run
    // out when a test moves the clock far ahead, and is then fetched anew with this.
    QString token(const QString &employeeNo)
    {
        return m_call->login(m_call->pair(u"Kasir Depan"_s), employeeNo);
    }

    // Read from the database on each call, so the points are the current ones.
    std::optional<QJsonObject> fixturePatient() { return PatientsEndpoint::patientByNoRm(db(), fixtureNoRm); }

    // The catalogue id for a code. An unknown code gives a text that is no id, so the request
    // still carries the field and the refusal is left to the portal.
    QJsonValue serviceId(const QString &code)
    {
        const std::optional<QJsonObject> service = ServicesEndpoint::serviceByCode(db(), code);
        return service ? service->value(u"id"_s) : QJsonValue(u"unknown"_s);
    }

    QJsonObject payload(const QString &action, const Sale &sale)
    {
        // "TW01x2,SI01" becomes two items: TW01 with quantity 2, and SI01 with quantity 1.
        QJsonArray items;
        for (const QString &item : sale.items.split(u',', Qt::SkipEmptyParts)) {
            // The separator is a small x, so a service code must not contain one. Without it there
            // is a single part and the quantity is 1; "SI01x0" sends the quantity 0 on purpose.
            const QStringList parts = item.split(u'x');
            items.append(QJsonObject{{u"service_catalog_id"_s, serviceId(parts.at(0))},
                                     {u"service_code"_s, parts.at(0)},
                                     {u"quantity"_s, parts.size() > 1 ? parts.at(1).toInt() : 1}});
        }
        // No prices or totals are sent: the portal works them out from the items and benefits. The
        // shift code is PAGI in each body, and repeatedIdempotencyKeyRecordsNothingNew sells with
        // it during the SIANG shift as well.
        QJsonObject body{
            {u"action"_s, action},
            {u"no_rm"_s, sale.noRm},
            {u"patient_name"_s, u"Uji Kasir"_s},
            {u"use_sktm"_s, sale.useSktm},
            {u"items"_s, items},
            {u"manual_discount_percent"_s, sale.percent},
            {u"manual_discount_amount"_s, sale.amount},
            {u"voucher_code"_s, sale.voucher},
            {u"points_redeem"_s, sale.points},
            {u"transaction_type"_s, sale.type},
            {u"shift_code"_s, u"PAGI"_s},
            {u"notes"_s, QString()},
        };
        // Left out when empty, so the tests for a missing due date send no field at all.
        if (!sale.due.isEmpty())
            body.insert(u"due_at"_s, sale.due);
        // A quote asks for the price and carries no payments; only a checkout does.
        if (action == u"checkout"_s)
            body.insert(u"payments"_s, paymentsOf(sale.payments));
        return body;
    }

    // Asks for the price of a sale as the cashier. Checkout sends the same fields, so one Sale can
    // be tried both ways.
    PortalReply quote(const Sale &sale)
    {
        return m_call->post(cashierPath, payload(u"quote"_s, sale), m_cashier);
    }

    // Sends the sale for good, as the cashier unless another token is given. The key is optional
    // because a sale without one is a case of its own.
    PortalReply checkout(const Sale &sale, const QString &key = {}, const QString &employeeToken = {})
    {
        QHash<QByteArray, QByteArray> headers;
        // Without a key the header is missing, not empty.
        if (!key.isEmpty())
            headers.insert("Idempotency-Key", key.toUtf8());
        return m_call->post(cashierPath, payload(u"checkout"_s, sale),
                            employeeToken.isEmpty() ? m_cashier : employeeToken, headers);
    }

    // A snapshot of what a sale changes: the rows of invoices and payments, and the patient's
    // points.
    struct Counts
    {
        qsizetype invoices;
        qsizetype payments;
        qint64 points;
        // Lets QCOMPARE hold two snapshots against each other in one check, with the points
        // included.
        bool operator==(const Counts &) const = default;
    };
    // The fixture patient must exist, as the optional is dereferenced without a check.
    Counts counts()
    {
        return {db().count(u"invoices"_s), db().count(u"payments"_s),
                portaljson::integer(fixturePatient()->value(u"points_balance"_s))};
    }

    // Writes straight into the database, past the endpoints, so that expired and withdrawn entries
    // can be set up too. It has to run before the tests' first request.
    void addFixtures()
    {
        // The row id is kept because the certificates refer to the patient by it, besides the
        // record number.
        const qint64 patientId = db().insert(u"patients"_s, {{u"no_rm"_s, fixtureNoRm},
                                                             {u"nama_pasien"_s, u"Uji Kasir"_s},
                                                             {u"alamat"_s, u"Jl. Uji No. 1"_s},
                                                             {u"no_telp"_s, u"081200000001"_s},
                                                             {u"points_balance"_s, fixturePoints}});
        // Adds one certificate for one service. Its value goes into the amount or the percent
        // column according to the type, and the other column is 0. An empty end date is stored as
        // null.
        auto certificate = [&](const QString &code, const QString &type, double value, const QString &service,
                               const QString &until, const QString &status) {
            db().insert(u"sktm_certificates"_s,
                        {{u"patient_id"_s, patientId},
                         {u"no_rm"_s, fixtureNoRm},
                         {u"sktm_code"_s, code},
                         {u"issued_date"_s, u"2026-01-01"_s},
                         {u"valid_until"_s, until.isEmpty() ? QVariant() : QVariant(until)},
                         {u"discount_type"_s, type},
                         {u"discount_amount"_s, type == u"AMOUNT"_s ? value : 0},
                         {u"therapy_discount_percent"_s, type == u"PERCENT"_s ? value : 0},
                         {u"services"_s, PortalDatabase::bindable(QJsonArray{
                                             QJsonObject{{u"service_code"_s, service}, {u"service_name"_s, service}}})},
                         {u"status"_s, status}});
        };
        // Two active certificates on TW01 (the larger one counts, they do not add up), one whose
        // time is over and one withdrawn.
        certificate(u"UJI-1"_s, u"PERCENT"_s, 50, u"TW01"_s, u"2026-12-31"_s, u"active"_s);
        // 60000 with no end date. On one TW01 at 175000 the other certificate gives 50 %, which is
        // 87500, so this one loses.
        certificate(u"UJI-2"_s, u"AMOUNT"_s, 60000, u"TW01"_s, QString(), u"active"_s);
        // Ended the day before the clock's date while its status still says active, so the date
        // alone must rule it out.
        certificate(u"UJI-3"_s, u"PERCENT"_s, 100, u"SI01"_s, u"2026-03-13"_s, u"active"_s);
        // The opposite case: the date is still good and the status rules it out.
        certificate(u"UJI-4"_s, u"PERCENT"_s, 100, u"FT01"_s, u"2026-12-31"_s, u"inactive"_s);

        // Adds one voucher. A maximum discount of 0 means no cap and a minimum of 0 no condition:
        // UJI20K has both at 0 and still takes its full 20000 off.
        auto voucher = [&](const QString &code, const QString &type, double value, double cap, double minimum,
                           const QString &from, const QString &until) {
            db().insert(u"vouchers"_s, {{u"code"_s, code},
                                        {u"name"_s, code},
                                        {u"discount_type"_s, type},
                                        {u"value"_s, value},
                                        {u"max_discount"_s, cap},
                                        {u"min_purchase"_s, minimum},
                                        {u"valid_from"_s, from},
                                        {u"valid_until"_s, until},
                                        {u"active"_s, 1}});
        };
        voucher(u"UJI20K"_s, u"AMOUNT"_s, 20000, 0, 0, u"2026-01-01"_s, u"2026-12-31"_s);
        // Half the price but at most 60000, so the cap is reached once more than 120000 is left to
        // pay.
        voucher(u"UJIPERSEN"_s, u"PERCENT"_s, 50, 60000, 0, u"2026-01-01"_s, u"2026-12-31"_s);
        // Needs a purchase of 500000, which a single SI01 at 200000 does not reach.
        voucher(u"UJIMIN"_s, u"AMOUNT"_s, 10000, 0, 500000, u"2026-01-01"_s, u"2026-12-31"_s);
        // Ended yesterday by the test's clock, while the next one starts in April. Both are marked
        // active, so the dates decide.
        voucher(u"UJILAMA"_s, u"AMOUNT"_s, 10000, 0, 0, u"2025-01-01"_s, u"2026-03-13"_s);
        voucher(u"UJINANTI"_s, u"AMOUNT"_s, 10000, 0, 0, u"2026-04-01"_s, u"2026-12-31"_s);

        // Fixed prefixes and rates, so the expected numbers and points do not depend on the seed.
        // Ten points are earned for each full 100000 paid, and a point is worth 1000 when
        // redeemed.
        db().setSetting(u"cashier"_s, QJsonObject{{u"invoice_prefix"_s, u"INV-NVR"_s},
                                                            {u"transaction_prefix"_s, u"TRX-NVR"_s},
                                                            {u"transaction_digits"_s, 4},
                                                            {u"points_enabled"_s, 1},
                                                            {u"point_value_rupiah"_s, 1000},
                                                            {u"earn_basis_rupiah"_s, 100000},
                                                            {u"earn_points"_s, 10}});
    }

private Q_SLOTS:
    void init()
    {
        // Set before the portal starts, since the login and the shift opened below take their time
        // from it.
        m_now = QDateTime(QDate(2026, 3, 14), QTime(10, 30));
        m_portal = startDemoPortal([this] { return m_now; });
        m_call = std::make_unique<PortalCaller>(*m_portal);
        // Comes after the portal, whose database it fills, and before any request.
        addFixtures();
        m_cashier = token(DemoSeed::cashierNo);
        // Needs the token from the line before. Without an open shift each checkout in this class
        // would be refused.
        const PortalReply opened = m_call->openMorningShift(m_cashier, DemoSeed::cashierNo);
        // If the shift could not be opened, the test function is skipped with the reply as the
        // reason, and does not fail later on something else.
        QVERIFY2(opened.status == 200, qPrintable(describeReply(opened)));
    }

    void cleanup()
    {
        m_call.reset();
        m_portal.reset();
    }

    void contextTellsTheShiftThePointsAndTheActiveCertificates()
    {
        // This call uses the path without the .php suffix.
        const PortalReply withPatient =
            m_call->get(u"/api/v1/ms/cashier"_s,
                        {{u"no_rm"_s, fixtureNoRm}, {u"patient_name"_s, u"Uji Kasir"_s}}, m_cashier);
        EXPECT_REPLY_OK(withPatient);
        const QJsonObject data = dataOf(withPatient);
        QCOMPARE(data.value(u"cashier_can_transact"_s), QJsonValue(true));
        QCOMPARE(data.value(u"cashier_block_reason"_s).toString(), QString());
        const QJsonObject shift = data.value(u"cashier_shift"_s).toObject();
        QCOMPARE(shift.value(u"shift_code"_s).toString(), u"PAGI"_s);
        QVERIFY(!shift.value(u"shift_name"_s).toString().isEmpty());
        QVERIFY(!shift.value(u"session_code"_s).toString().isEmpty());
        // The points are those of the patient named in the query; the call without a patient
        // further down gets 0.
        QCOMPARE(data.value(u"points_balance"_s).toInt(), fixturePoints);
        QStringList codes;
        for (const QJsonValue &certificate : data.value(u"sktm"_s).toArray()) {
            codes.append(certificate.toObject().value(u"sktm_code"_s).toString());
            // Each certificate must name the service it covers, so that the cashier can see what
            // it is for.
            QVERIFY(!certificate.toObject()
                         .value(u"services"_s)
                         .toArray()
                         .first()
                         .toObject()
                         .value(u"service_name"_s)
                         .toString()
                         .isEmpty());
        }
        // UJI-3 has run out and UJI-4 is withdrawn, so neither is offered. The comparison also
        // fixes the order.
        QCOMPARE(codes, (QStringList{u"UJI-1"_s, u"UJI-2"_s}));
        const QJsonObject settings = data.value(u"settings"_s).toObject();
        QCOMPARE(settings.value(u"points_enabled"_s).toInt(), 1);
        QCOMPARE(settings.value(u"transaction_prefix"_s).toString(), u"TRX-NVR"_s);
        // The attendance object has a field of the same name inside it, and this asks only that
        // the field is there.
        QVERIFY(data.value(u"attendance"_s).toObject().contains(u"attendance"_s));

        // Without a patient the context still answers, with no points, an empty list of
        // certificates and a null patient.
        const QJsonObject noPatient = dataOf(m_call->get(u"/api/v1/ms/cashier/"_s, {}, m_cashier));
        QCOMPARE(noPatient.value(u"points_balance"_s).toInt(), 0);
        QVERIFY(noPatient.value(u"sktm"_s).toArray().isEmpty());
        QVERIFY(noPatient.value(u"patient"_s).isNull());

        // The owner has no open shift: locked with a reason.
        const QJsonObject owner = dataOf(m_call->get(u"/api/v1/ms/cashier"_s, {}, token(DemoSeed::ownerNo)));
        // Having no shift is no error when reading: the answer is a success that says selling is
        // locked and why. The missing right of the front desk below is refused with 403.
        QCOMPARE(owner.value(u"cashier_can_transact"_s), QJsonValue(false));
        QVERIFY(owner.value(u"cashier_block_reason"_s).toString().contains(u"Shift Kasir"_s));
        QVERIFY(owner.value(u"cashier_shift"_s).isNull());

        EXPECT_REFUSED(m_call->get(u"/api/v1/ms/cashier"_s, {}, token(DemoSeed::frontDeskNo)), 403,
                       u"forbidden"_s);
    }

    void seedHasPatientsWithCertificatesAndPoints()
    {
        // A set, because one patient can hold several certificates and is to be counted once.
        QSet<qint64> holders;
        // The prefix of the code tells the seed's certificates from the fixtures, whose codes
        // start with UJI.
        for (const QJsonObject &certificate : db().rows(u"SELECT * FROM sktm_certificates"_s))
            if (certificate.value(u"sktm_code"_s).toString().startsWith(u"SKTM/"_s) &&
                certificate.value(u"status"_s).toString() == u"active"_s)
                holders.insert(portaljson::integer(certificate.value(u"patient_id"_s)));
        QVERIFY2(holders.size() >= 4, qPrintable(QString::number(holders.size())));
        // Counts patients who hold points. The fixture patient with its 30 is one of them.
        int withPoints = 0;
        for (const QJsonObject &patient : db().rows(u"SELECT * FROM patients"_s))
            withPoints += portaljson::integer(patient.value(u"points_balance"_s)) > 0 ? 1 : 0;
        QVERIFY2(withPoints >= 5, qPrintable(QString::number(withPoints)));
        // Five of the vouchers were added by addFixtures, so at least four come from the seed.
        QVERIFY(db().count(u"vouchers"_s) >= 4 + 5);
    }

    // Every step works on what the steps before it left; caps keep each step within it.
    void quoteAppliesTheBenefitsInOrderWithTheirCaps_data()
    {
        // The columns up to pointsOn describe the sale and the setting; those from gross on are
        // the amounts expected after each step, ending with the total.
        QTest::addColumn<QString>("items");
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("voucher");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("useSktm");
        QTest::addColumn<bool>("pointsOn");
        QTest::addColumn<double>("gross");
        QTest::addColumn<double>("sktm");
        QTest::addColumn<double>("percentAmount");
        QTest::addColumn<double>("manual");
        QTest::addColumn<double>("voucherAmount");
        QTest::addColumn<int>("pointsUsed");
        QTest::addColumn<double>("total");

        // TW01 costs 175000 and has two certificates (50 % and 60000); SI01 costs 200000 and its
        // certificate has run out. The patient holds 30 points worth 1000 each.
        QTest::newRow("no benefit; an expired certificate counts for nothing")
            << u"SI01"_s << 0.0 << 0.0 << QString() << 0 << true << true << 200000.0 << 0.0 << 0.0 << 0.0
            << 0.0 << 0 << 200000.0;
        // Half of the 175000 for TW01 is 87500, and SI01 stays at its full 200000: 375000 - 87500
        // = 287500. If the certificates added up, 147500 would come off.
        QTest::newRow("SKTM on the covered line only, the larger certificate, not both")
            << u"TW01,SI01"_s << 0.0 << 0.0 << QString() << 0 << true << true << 375000.0 << 87500.0 << 0.0
            << 0.0 << 0.0 << 0 << 287500.0;
        // The same basket without certificates keeps its gross price of 375000.
        QTest::newRow("SKTM switched off") << u"TW01,SI01"_s << 0.0 << 0.0 << QString() << 0 << false << true
                                           << 375000.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0 << 375000.0;
        // Two TW01 cost 350000, and half of that goes to SKTM. The 10 % is taken from the 175000
        // that remain, which gives 17500 and not 35000.
        QTest::newRow("percent of what SKTM left")
            << u"TW01x2"_s << 10.0 << 0.0 << QString() << 0 << true << true << 350000.0 << 175000.0 << 17500.0
            << 0.0 << 0.0 << 0 << 157500.0;
        // 175000 - 17500 - 7500 = 150000. With the amount taken off first, the percent would come
        // to 16750, so the row fixes the order of the two.
        QTest::newRow("amount after the percent")
            << u"TW01x2"_s << 10.0 << 7500.0 << QString() << 0 << true << true << 350000.0 << 175000.0
            << 17500.0 << 7500.0 << 0.0 << 0 << 150000.0;
        // 50 % leaves 100000, so of the 500000 asked for only 100000 is taken. The total is then
        // 0, and the voucher and the points are worth nothing here but cause no error.
        QTest::newRow("amount capped; nothing left for voucher and points")
            << u"SI01"_s << 50.0 << 500000.0 << u"UJI20K"_s << 10 << true << true << 200000.0 << 0.0
            << 100000.0 << 100000.0 << 0.0 << 0 << 0.0;
        // 50 % of 400000 would be 200000; the voucher stops at 60000.
        QTest::newRow("voucher percent up to its cap")
            << u"SI01x2"_s << 0.0 << 0.0 << u"UJIPERSEN"_s << 0 << true << true << 400000.0 << 0.0 << 0.0
            << 0.0 << 60000.0 << 0 << 340000.0;
        // The amount of 150000 leaves 50000, and the voucher takes half of that, 25000. Reckoned
        // on the gross price it would have been 60000 after the cap.
        QTest::newRow("voucher percent of what the discounts left")
            << u"SI01"_s << 0.0 << 150000.0 << u"UJIPERSEN"_s << 0 << true << true << 200000.0 << 0.0 << 0.0
            << 150000.0 << 25000.0 << 0 << 25000.0;
        // The code is trimmed and put in capitals before it is looked up.
        QTest::newRow("voucher code in lower case with blanks")
            << u"SI01"_s << 0.0 << 0.0 << u" uji20k "_s << 0 << true << true << 200000.0 << 0.0 << 0.0 << 0.0
            << 20000.0 << 0 << 180000.0;
        // 100 points are asked for but 30 are held, so 30000 comes off. Asking for too many is cut
        // down and not refused.
        QTest::newRow("points capped by the balance")
            << u"SI01"_s << 0.0 << 0.0 << QString() << 100 << true << true << 200000.0 << 0.0 << 0.0 << 0.0
            << 0.0 << 30 << 170000.0;
        // 175000 - 87500 - 85000 leaves 2500. That takes 2 whole points worth 2000, and 500 is
        // left to pay, though the patient holds 30.
        QTest::newRow("points capped by what is left, in whole points")
            << u"TW01"_s << 0.0 << 85000.0 << QString() << 30 << true << true << 175000.0 << 87500.0 << 0.0
            << 85000.0 << 0.0 << 2 << 500.0;
        // With points switched off in the settings, the 10 asked for are ignored without an error.
        QTest::newRow("points while switched off")
            << u"SI01"_s << 0.0 << 0.0 << QString() << 10 << true << false << 200000.0 << 0.0 << 0.0 << 0.0
            << 0.0 << 0 << 200000.0;
        // 550000 less 175000 SKTM is 375000; 10 % of it is 37500, leaving 337500. Then 5000, the
        // voucher's 20000 and 25 points worth 25000 come off: 287500.
        QTest::newRow("everything at once")
            << u"TW01x2,SI01"_s << 10.0 << 5000.0 << u"UJI20K"_s << 25 << true << true << 550000.0 << 175000.0
            << 37500.0 << 5000.0 << 20000.0 << 25 << 287500.0;
    }

    void quoteAppliesTheBenefitsInOrderWithTheirCaps()
    {
        QFETCH(QString, items);
        QFETCH(double, percent);
        QFETCH(double, amount);
        QFETCH(QString, voucher);
        QFETCH(int, points);
        QFETCH(bool, useSktm);
        QFETCH(bool, pointsOn);
        QFETCH(double, gross);
        QFETCH(double, sktm);
        QFETCH(double, percentAmount);
        QFETCH(double, manual);
        QFETCH(double, voucherAmount);
        QFETCH(int, pointsUsed);
        QFETCH(double, total);

        // Read, changed in one field and written back, so the rates and prefixes from addFixtures
        // stay. Done before the quote, which reads the setting.
        QJsonObject settings = db().setting(u"cashier"_s).toObject();
        settings.insert(u"points_enabled"_s, pointsOn ? 1 : 0);
        db().setSetting(u"cashier"_s, settings);

        Sale sale;
        sale.items = items;
        sale.percent = percent;
        sale.amount = amount;
        sale.voucher = voucher;
        sale.points = points;
        sale.useSktm = useSktm;
        const Counts before = counts();
        const PortalReply reply = quote(sale);
        EXPECT_REPLY_OK(reply);
        const QJsonObject data = dataOf(reply);
        QCOMPARE(data.value(u"gross_amount"_s).toDouble(), gross);
        QCOMPARE(data.value(u"sktm_discount_amount"_s).toDouble(), sktm);
        // The percent comes back as it was entered, while the rupiah fields hold what was really
        // taken off after the caps.
        QCOMPARE(data.value(u"manual_discount_percent"_s).toDouble(), percent);
        QCOMPARE(data.value(u"manual_percent_amount"_s).toDouble(), percentAmount);
        QCOMPARE(data.value(u"manual_discount_amount"_s).toDouble(), manual);
        QCOMPARE(data.value(u"voucher"_s).toObject().value(u"amount"_s).toDouble(), voucherAmount);
        // The voucher is null when no code was sent. With a code it is present even if nothing was
        // left for it and its amount is 0.
        QCOMPARE(data.value(u"voucher"_s).isNull(), voucher.isEmpty());
        QCOMPARE(data.value(u"points_used"_s).toInt(), pointsUsed);
        QCOMPARE(data.value(u"points_discount_amount"_s).toDouble(), pointsUsed * 1000.0);
        QCOMPARE(data.value(u"grand_total"_s).toDouble(), total);
        // The parts have been checked one by one; this ties their sum to the difference between
        // gross and total.
        QCOMPARE(data.value(u"discount_amount_total"_s).toDouble(), gross - total);
        QVERIFY(data.value(u"grand_total"_s).toDouble() >= 0);
        // A quote records nothing.
        QCOMPARE(counts(), before);
    }

    void quoteRefusals_data()
    {
        // Each row spoils one thing in a sale of SI01 and names the error code and the exact
        // message.
        QTest::addColumn<QString>("items");
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("voucher");
        QTest::addColumn<QString>("noRm");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");

        // The message shows the code in capitals although it was typed in small letters, so it is
        // normalised before the search.
        QTest::newRow("unknown voucher")
            << u"SI01"_s << 0.0 << 0.0 << u"ngawur"_s << fixtureNoRm << u"voucher_not_found"_s
            << u"Kode voucher NGAWUR tidak ditemukan. Periksa kembali kode voucher."_s;
        // Its last day was 13 March, one day before the clock's date.
        QTest::newRow("expired voucher")
            << u"SI01"_s << 0.0 << 0.0 << u"UJILAMA"_s << fixtureNoRm << u"voucher_not_valid"_s
            << u"Voucher UJILAMA sudah tidak berlaku."_s;
        // The same error code as for the expired voucher. The message tells them apart and gives
        // the first valid day as day/month/year.
        QTest::newRow("voucher not yet valid")
            << u"SI01"_s << 0.0 << 0.0 << u"UJINANTI"_s << fixtureNoRm << u"voucher_not_valid"_s
            << u"Voucher UJINANTI baru berlaku mulai 01/04/2026."_s;
        // The sale comes to 200000 and the voucher asks for 500000. Too small a sale is an error,
        // not a voucher that quietly counts for nothing.
        QTest::newRow("voucher minimum not met")
            << u"SI01"_s << 0.0 << 0.0 << u"UJIMIN"_s << fixtureNoRm << u"voucher_minimum_not_met"_s
            << u"Voucher UJIMIN hanya berlaku untuk transaksi minimal Rp 500.000."_s;
        // Above 100 the percent is refused, whereas an amount larger than the bill is cut to what
        // is left.
        QTest::newRow("percent above 100")
            << u"SI01"_s << 120.0 << 0.0 << QString() << fixtureNoRm << u"invalid_discount"_s
            << u"Potongan persen harus berupa angka dari 0 sampai 100."_s;
        QTest::newRow("negative percent")
            << u"SI01"_s << -1.0 << 0.0 << QString() << fixtureNoRm << u"invalid_discount"_s
            << u"Potongan persen harus berupa angka dari 0 sampai 100."_s;
        QTest::newRow("negative amount")
            << u"SI01"_s << 0.0 << -5.0 << QString() << fixtureNoRm << u"invalid_discount"_s
            << u"Potongan nominal harus berupa angka dari 0 sampai Rp 10.000.000.000."_s;
        QTest::newRow("unknown patient")
            << u"SI01"_s << 0.0 << 0.0 << QString() << u"000000"_s << u"patient_not_found"_s
            << u"Pasien dengan No. RM 000000 tidak ditemukan."_s;
        // An empty record number has an error of its own, apart from a number that belongs to
        // nobody.
        QTest::newRow("no patient") << u"SI01"_s << 0.0 << 0.0 << QString() << QString()
                                    << u"patient_required"_s << u"Pilih pasien terlebih dahulu."_s;
        QTest::newRow("no items") << QString() << 0.0 << 0.0 << QString() << fixtureNoRm
                                  << u"items_required"_s << u"Tambahkan minimal satu layanan ke transaksi."_s;
        // The text after the x gives the quantity 0, which lies below the lowest allowed.
        QTest::newRow("quantity 0") << u"SI01x0"_s << 0.0 << 0.0 << QString() << fixtureNoRm
                                    << u"invalid_quantity"_s << u"Jumlah layanan harus berupa bilangan bulat dari 1 sampai 999."_s;
    }

    void quoteRefusals()
    {
        QFETCH(QString, items);
        QFETCH(double, percent);
        QFETCH(double, amount);
        QFETCH(QString, voucher);
        QFETCH(QString, noRm);
        QFETCH(QString, error);
        QFETCH(QString, message);

        Sale sale;
        sale.items = items;
        sale.percent = percent;
        sale.amount = amount;
        sale.voucher = voucher;
        sale.noRm = noRm;
        // Sent as a quote first; the message is compared as well, since the three discount errors
        // share one code.
        const PortalReply reply = quote(sale);
        EXPECT_REFUSED(reply, 422, error);
        QCOMPARE(reply.body.value(u"message"_s).toString(), message);
        // Checkout recomputes the quote and refuses the same way.
        sale.payments = u"CASH:1000000"_s;
        // The cash is far more than the sale costs, so the payment cannot be the reason for this
        // refusal.
        EXPECT_REFUSED(checkout(sale), 422, error);
    }

    void unknownServiceIsRefused()
    {
        // Starts from a valid quote whose items are then replaced, so the rest of the request
        // stays in order.
        QJsonObject body = payload(u"quote"_s, {.items = u"SI01"_s});
        // Neither id nor a known code: there is nothing to price.
        body.insert(u"items"_s, QJsonArray{QJsonObject{{u"service_code"_s, u"XX99"_s}, {u"quantity"_s, 1}}});
        EXPECT_REFUSED(m_call->post(cashierPath, body, m_cashier), 422, u"service_not_found"_s);
        // The id decides, given as a number or as text.
        body.insert(u"items"_s, QJsonArray{QJsonObject{
                                    {u"service_catalog_id"_s, serviceId(u"SI01"_s).toVariant().toString()},
                                    {u"service_code"_s, u"TW01"_s},
                                    {u"quantity"_s, 1}}});
        const PortalReply byTextId = m_call->post(cashierPath, body, m_cashier);
        EXPECT_REPLY_OK(byTextId);
        // The id belongs to SI01 at 200000 and the code to TW01 at 175000. The gross price shows
        // which of the two was used.
        QCOMPARE(dataOf(byTextId).value(u"gross_amount"_s).toDouble(), 200000.0);
        // An action the endpoint does not know is refused with its own code and is not taken for a
        // quote.
        EXPECT_REFUSED(m_call->post(cashierPath, {{u"action"_s, u"refund"_s}}, m_cashier), 422,
                       u"unknown_action"_s);
    }

    // The rules of the payment set, checked by the portal too. SI01 costs 200000 and has no benefit.
    void checkoutPaymentRules_data()
    {
        // The first three columns describe the payment; the rest are the outcome. In a refused row
        // the amounts are fillers, as the test ends before it reads them.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("payments");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("paid");
        QTest::addColumn<double>("received");
        QTest::addColumn<double>("change");
        QTest::addColumn<double>("outstanding");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("parts");

        const QString lunas = u"LUNAS"_s;
        const QString cicilan = u"CICILAN"_s;
        // Seven days after the clock's date, an ordinary due date.
        const QString nextWeek = u"2026-03-21"_s;
        // Adds a row that expects an error and fills the result columns it does not need, so the
        // rows below show only what matters.
        auto refused = [](const char *name, const QString &type, const QString &due, const QString &payments,
                          const QString &error, const QString &message) {
            QTest::newRow(name) << type << due << payments << error << message << 0.0 << 0.0 << 0.0 << 0.0
                                << QString() << 0;
        };
        const QString over =
            u"Nominal QRIS melebihi sisa tagihan. Kembalian hanya berlaku untuk Cash / Tunai."_s;
        // 199999 of 200000: the message names the missing rupiah. The accepted row with a cent
        // short marks the other side of this limit.
        refused("full payment a rupiah short", lunas, {}, u"CASH:199999"_s, u"payment_insufficient"_s,
                u"Transaksi Lunas masih kurang Rp 1."_s);
        refused("full payment with nothing paid", lunas, {}, QString(), u"payment_insufficient"_s,
                u"Transaksi Lunas masih kurang Rp 200.000."_s);
        refused("QRIS over the bill", lunas, {}, u"QRIS:200001"_s, u"payment_invalid"_s, over);
        // The cash leaves 100000 and the QRIS line asks for 150000. A line is set against the rest
        // at its turn, and not against the whole bill.
        refused("cash first, then QRIS over the rest", lunas, {}, u"CASH:100000,QRIS:150000"_s,
                u"payment_invalid"_s, over);
        // The first line covers the bill, so the second has nothing to pay, whatever its method.
        refused("extra line on a covered bill", lunas, {}, u"CASH:200000,TRANSFER:10000"_s,
                u"payment_invalid"_s,
                u"Tagihan sudah terpenuhi. Hapus metode pembayaran tambahan yang tidak diperlukan."_s);
        // An installment must leave something open; a payment of the whole amount belongs under
        // LUNAS.
        refused("installment paying everything", cicilan, nextWeek, u"QRIS:200000"_s,
                u"installment_fully_paid"_s,
                u"Pembayaran ini melunasi tagihan. Pilih jenis transaksi Lunas."_s);
        // Cash over the total does not turn into change here: for an installment, paying
        // everything is refused first.
        refused("installment, cash over the total", cicilan, nextWeek, u"CASH:250000"_s,
                u"installment_fully_paid"_s,
                u"Pembayaran ini melunasi tagihan. Pilih jenis transaksi Lunas."_s);
        // The date is required even when nothing is paid yet.
        refused("installment without due date", cicilan, {}, QString(), u"due_date_required"_s,
                u"Pilih tanggal jatuh tempo terlebih dahulu untuk transaksi cicilan."_s);
        // One day before the clock's date. The message allows today itself.
        refused("installment due yesterday", cicilan, u"2026-03-13"_s, QString(), u"invalid_due_date"_s,
                u"Tanggal jatuh tempo tidak boleh sebelum hari ini."_s);
        // The limit is the end of the fifth year after 2026, so this is the first day refused. The
        // last row of the table shows the day before it accepted.
        refused("installment due after the fifth year", cicilan, u"2032-01-01"_s, QString(),
                u"invalid_due_date"_s, u"Tanggal jatuh tempo paling lambat 31/12/2031."_s);
        // Six rupiah would also be too little for the bill, but the number of lines is what gets
        // reported, so it is checked before the sum.
        refused("six lines", lunas, {}, u"CASH:1,CASH:1,CASH:1,CASH:1,CASH:1,CASH:1"_s, u"payment_invalid"_s,
                u"Maksimal 5 metode pembayaran dalam satu transaksi."_s);
        refused("unknown method", lunas, {}, u"GOPAY:200000"_s, u"payment_invalid"_s,
                u"Metode pembayaran \"GOPAY\" tidak dikenal."_s);
        // A line must bring in something; 0 is not taken as a line to ignore.
        refused("zero amount", lunas, {}, u"CASH:0"_s, u"payment_invalid"_s,
                u"Nominal pembayaran CASH harus berupa angka lebih dari 0."_s);
        refused("unknown type", u"TUNAI"_s, {}, u"CASH:200000"_s, u"invalid_transaction_type"_s,
                u"Jenis transaksi harus LUNAS atau CICILAN."_s);

        // Paid is what the bill took, received what the customer handed over: 250000 - 200000 =
        // 50000 in change.
        QTest::newRow("cash with change") << lunas << QString() << u"CASH:250000"_s << QString() << QString()
                                          << 200000.0 << 250000.0 << 50000.0 << 0.0 << u"PAID"_s << 1;
        // QRIS leaves 100000, and the 150000 in cash gives 50000 back. Cash comes last, because it
        // may exceed the rest.
        QTest::newRow("QRIS, then cash with change")
            << lunas << QString() << u"QRIS:100000,CASH:150000"_s << QString() << QString() << 200000.0
            << 250000.0 << 50000.0 << 0.0 << u"PAID"_s << 2;
        // Five lines are the most allowed. The first four bring 40000, so 160000 of the 200000 in
        // cash is needed and 40000 is change.
        QTest::newRow("five lines") << lunas << QString()
                                    << u"QRIS:10000,TRANSFER:10000,DEBIT:10000,CREDIT:10000,CASH:200000"_s
                                    << QString() << QString() << 200000.0 << 240000.0 << 40000.0 << 0.0
                                    << u"PAID"_s << 5;
        // The method is matched without regard to case.
        QTest::newRow("method in lower case")
            << lunas << QString() << u"qris:200000"_s << QString() << QString() << 200000.0 << 200000.0 << 0.0
            << 0.0 << u"PAID"_s << 1;
        // The cent a full payment may lack is rounded off, so the bill is settled, not left open.
        QTest::newRow("a cent short is rounded off")
            << lunas << QString() << u"CASH:199999.99"_s << QString() << QString() << 199999.99 << 199999.99
            << 0.0 << 0.0 << u"PAID"_s << 1;
        // Nothing paid is allowed for an installment: the invoice is UNPAID with the whole 200000
        // open and there is no payment to list.
        QTest::newRow("installment with nothing paid")
            << cicilan << nextWeek << QString() << QString() << QString() << 0.0 << 0.0 << 0.0 << 200000.0
            << u"UNPAID"_s << 0;
        // 200000 - 50000 leaves 150000, and the status becomes PARTIAL.
        QTest::newRow("installment with a first payment")
            << cicilan << nextWeek << u"TRANSFER:50000"_s << QString() << QString() << 50000.0 << 50000.0
            << 0.0 << 150000.0 << u"PARTIAL"_s << 1;
        QTest::newRow("installment due on the last day allowed")
            << cicilan << u"2031-12-31"_s << QString() << QString() << QString() << 0.0 << 0.0 << 0.0
            << 200000.0 << u"UNPAID"_s << 0;
    }

    void checkoutPaymentRules()
    {
        QFETCH(QString, type);
        QFETCH(QString, due);
        QFETCH(QString, payments);
        QFETCH(QString, error);
        QFETCH(QString, message);
        QFETCH(double, paid);
        QFETCH(double, received);
        QFETCH(double, change);
        QFETCH(double, outstanding);
        QFETCH(QString, status);
        QFETCH(int, parts);

        const Counts before = counts();
        // SI01 is used since its certificate has run out, so the amount to pay is exactly its
        // price of 200000.
        const PortalReply reply =
            checkout({.items = u"SI01"_s, .type = type, .due = due, .payments = payments});
        if (!error.isEmpty()) {
            EXPECT_REFUSED(reply, 422, error);
            QCOMPARE(reply.body.value(u"message"_s).toString(), message);
            // A refused checkout leaves no invoice, no payment and the points as they were, so the
            // checks come before the first write or the writes are undone.
            QCOMPARE(counts(), before);
            return;
        }
        EXPECT_REPLY_OK(reply);
        const QJsonObject data = dataOf(reply);
        QCOMPARE(data.value(u"amount_paid"_s).toDouble(), paid);
        QCOMPARE(data.value(u"amount_received"_s).toDouble(), received);
        QCOMPARE(data.value(u"change_amount"_s).toDouble(), change);
        QCOMPARE(data.value(u"outstanding_amount"_s).toDouble(), outstanding);
        QCOMPARE(data.value(u"invoice_status"_s).toString(), status);
        QCOMPARE(data.value(u"payments"_s).toArray().size(), parts);
        QCOMPARE(data.value(u"transaction_type"_s).toString(), type);
        // Without a due date the answer holds null, which toString turns into an empty text equal
        // to the empty column.
        QCOMPARE(data.value(u"due_at"_s).toString(), due);
        const Counts after = counts();
        QCOMPARE(after.invoices, before.invoices + 1);
        // One payment row for the whole sale, however many lines it has, and none when nothing was
        // paid.
        QCOMPARE(after.payments, before.payments + (parts > 0 ? 1 : 0));

        // The stored invoice agrees with the answer, and cash parts add up: received = amount + change.
        const QJsonObject invoice = *BillingRecords::invoice(db(), portaljson::integer(data.value(u"invoice_id"_s)));
        QCOMPARE(invoice.value(u"outstanding_amount"_s).toDouble(), outstanding);
        QCOMPARE(invoice.value(u"paid_amount"_s).toDouble(), paid);
        QCOMPARE(invoice.value(u"status"_s).toString(), status);
        for (const QJsonValue &value : data.value(u"payments"_s).toArray()) {
            const QJsonObject part = value.toObject();
            QCOMPARE(part.value(u"amount_received"_s).toDouble(),
                     part.value(u"amount"_s).toDouble() + part.value(u"change_amount"_s).toDouble());
            // Change is given on cash parts alone, even when cash and other methods are mixed in
            // one sale.
            if (part.value(u"method"_s).toString() != u"CASH"_s)
                QCOMPARE(part.value(u"change_amount"_s).toDouble(), 0.0);
        }
    }

    // The whole record of a sale with every benefit: the answer the success dialog reads, the
    // invoice and payment, the points and the shift.
    void checkoutRecordsTheSale()
    {
        // A sale made to use certificate, voucher, points and two methods at once. QRIS comes
        // first, so the change falls on the cash.
        const PortalReply reply = checkout({.items = u"TW01x2"_s,
                                            .voucher = u"UJI20K"_s,
                                            .points = 20,
                                            .payments = u"QRIS:100000,CASH:100000"_s});
        EXPECT_REPLY_OK(reply);
        const QJsonObject data = dataOf(reply);
        // 350000 gross, 175000 SKTM, 20000 voucher, 20 points: 135000.
        const QJsonObject quote = data.value(u"quote"_s).toObject();
        QCOMPARE(quote.value(u"grand_total"_s).toDouble(), 135000.0);
        QCOMPARE(quote.value(u"gross_amount"_s).toDouble(), 350000.0);
        // 175000 SKTM + 20000 voucher + 20000 for the points = 215000, which is also 350000 -
        // 135000.
        QCOMPARE(quote.value(u"discount_amount_total"_s).toDouble(), 215000.0);
        QCOMPARE(quote.value(u"voucher"_s).toObject().value(u"code"_s).toString(), u"UJI20K"_s);
        QCOMPARE(quote.value(u"points_used"_s).toInt(), 20);
        const QJsonObject item = quote.value(u"items"_s).toArray().first().toObject();
        QCOMPARE(item.value(u"service_name"_s).toString(), u"Terapi Wicara"_s);
        QCOMPARE(item.value(u"quantity"_s).toInt(), 2);
        // The price of one session before any benefit; the benefits appear in the totals and not
        // in the item.
        QCOMPARE(item.value(u"unit_price"_s).toDouble(), 175000.0);

        QCOMPARE(data.value(u"amount_paid"_s).toDouble(), 135000.0);
        QCOMPARE(data.value(u"amount_received"_s).toDouble(), 200000.0);
        // 200000 handed over for a bill of 135000 gives 65000 back.
        QCOMPARE(data.value(u"change_amount"_s).toDouble(), 65000.0);
        QCOMPARE(data.value(u"outstanding_amount"_s).toDouble(), 0.0);
        QCOMPARE(data.value(u"invoice_status"_s).toString(), u"PAID"_s);
        QCOMPARE(data.value(u"transaction_type"_s).toString(), u"LUNAS"_s);
        QCOMPARE(data.value(u"patient_name"_s).toString(), u"Uji Kasir"_s);
        QCOMPARE(data.value(u"no_rm"_s).toString(), fixtureNoRm);
        // Address and telephone were not in the request; they come from the patient's record.
        QCOMPARE(data.value(u"patient_address"_s).toString(), u"Jl. Uji No. 1"_s);
        QCOMPARE(data.value(u"patient_phone"_s).toString(), u"081200000001"_s);
        // The clock of the test down to the second, so the time is taken from the portal and not
        // from the computer.
        QCOMPARE(data.value(u"paid_at"_s).toString(), u"2026-03-14 10:30:00"_s);
        QCOMPARE(data.value(u"cashier_name"_s).toString(), u"Sari Lestari"_s);
        QCOMPARE(data.value(u"shift_code"_s).toString(), u"PAGI"_s);
        QVERIFY(data.value(u"cashier_shift_id"_s).toInt() > 0);
        QCOMPARE(data.value(u"service_name_snapshot"_s).toString(), u"Terapi Wicara"_s);
        QVERIFY(data.value(u"due_at"_s).isNull());
        // Prefix, a dash, the year in two digits and then a counter of four digits, as many as
        // transaction_digits says.
        QVERIFY(QRegularExpression(u"^TRX-NVR-26\\d{4}$"_s)
                    .match(data.value(u"transaction_no"_s).toString())
                    .hasMatch());
        // The invoice number has slashes and five digits, and a counter of its own.
        QVERIFY(QRegularExpression(u"^INV-NVR/26/\\d{5}$"_s)
                    .match(data.value(u"invoice_no"_s).toString())
                    .hasMatch());
        // Points: 20 redeemed, 10 earned on 135000 paid (10 per 100000).
        QCOMPARE(data.value(u"points_earned"_s).toInt(), 10);
        // 30 - 20 + 10 = 20. The earned points are added to the balance at once.
        QCOMPARE(data.value(u"points_balance_after"_s).toInt(), fixturePoints - 20 + 10);
        QCOMPARE(fixturePatient()->value(u"points_balance"_s).toInt(), fixturePoints - 20 + 10);
        const QJsonArray payments = data.value(u"payments"_s).toArray();
        QCOMPARE(payments.size(), 2);
        // The first line is applied in full and leaves 35000 of the 135000 for the cash.
        QCOMPARE(payments.at(0).toObject(), (QJsonObject{{u"method"_s, u"QRIS"_s},
                                                         {u"amount"_s, 100000},
                                                         {u"amount_received"_s, 100000},
                                                         {u"change_amount"_s, 0}}));
        // Of the 100000 in cash only 35000 goes to the bill; the rest is the change. The amount is
        // what was kept, not what was handed over.
        QCOMPARE(payments.at(1).toObject(), (QJsonObject{{u"method"_s, u"CASH"_s},
                                                         {u"amount"_s, 35000},
                                                         {u"amount_received"_s, 100000},
                                                         {u"change_amount"_s, 65000}}));

        // From here on the database is read, to show that the stored rows carry the same figures
        // as the answer.
        const QJsonObject invoice = *BillingRecords::invoice(db(), portaljson::integer(data.value(u"invoice_id"_s)));
        QCOMPARE(invoice.value(u"invoice_no"_s), data.value(u"invoice_no"_s));
        QCOMPARE(invoice.value(u"total_amount"_s).toDouble(), 135000.0);
        QCOMPARE(invoice.value(u"gross_amount"_s).toDouble(), 350000.0);
        QCOMPARE(invoice.value(u"voucher_code_snapshot"_s).toString(), u"UJI20K"_s);
        QCOMPARE(invoice.value(u"points_redeemed"_s).toInt(), 20);
        // The same shift stands on the invoice and, further down, on the payment.
        QCOMPARE(invoice.value(u"cashier_shift_id"_s), data.value(u"cashier_shift_id"_s));
        QCOMPARE(BillingRecords::invoiceItems(db(), portaljson::integer(invoice.value(u"id"_s)))
                     .first()
                     .toObject()
                     .value(u"quantity"_s)
                     .toInt(),
                 2);
        // The condition 1 holds for each row, and the order by id downwards with a limit of one
        // gives the payment stored last, which is the one from this sale.
        const QJsonObject payment = BillingRecords::payments(db(), u"1"_s, {}, u"p.id DESC LIMIT 1"_s).first();
        QCOMPARE(payment.value(u"transaction_no"_s), data.value(u"transaction_no"_s));
        // The stored payment keeps all three amounts, so a later report can tell the money kept
        // from the money handed over.
        QCOMPARE(payment.value(u"amount"_s).toDouble(), 135000.0);
        QCOMPARE(payment.value(u"amount_received"_s).toDouble(), 200000.0);
        QCOMPARE(payment.value(u"change_amount"_s).toDouble(), 65000.0);
        QCOMPARE(payment.value(u"cashier_shift_id"_s), data.value(u"cashier_shift_id"_s));

        // The next context shows the new balance.
        const QJsonObject context =
            dataOf(m_call->get(u"/api/v1/ms/cashier"_s, {{u"no_rm"_s, fixtureNoRm}}, m_cashier));
        QCOMPARE(context.value(u"points_balance"_s).toInt(), fixturePoints - 10);
        // This is the first sale of the shift, so its gross is this one bill.
        QCOMPARE(context.value(u"cashier_shift"_s).toObject().value(u"gross_paid"_s).toDouble(), 135000.0);
        // The cash sales count the 35000 that stay in the drawer, without the 65000 of change.
        QCOMPARE(context.value(u"cashier_shift"_s).toObject().value(u"cash_sales_amount"_s).toDouble(),
                 35000.0);
    }

    // A resend with the same Idempotency-Key gets the first answer and records nothing, even after
    // the shift closed; the key with another payload is refused; without a key every send sells.
    void repeatedIdempotencyKeyRecordsNothingNew()
    {
        // 175000 - 87500 - 5000 for the points is 82500 to pay. The 5 points make a second booking
        // visible in the balance as well as in the rows.
        const Sale sale{.items = u"TW01"_s, .points = 5, .payments = u"CASH:100000"_s};
        const PortalReply first = checkout(sale, u"0b6f1f7e-2a63-4d7c-9c39-3f0d1f7c2a11"_s);
        EXPECT_REPLY_OK(first);
        // Taken after the first sale. The repeats below must leave exactly these numbers.
        const Counts afterFirst = counts();

        const PortalReply second = checkout(sale, u"0b6f1f7e-2a63-4d7c-9c39-3f0d1f7c2a11"_s);
        QCOMPARE(second.status, 200);
        // The complete body is repeated, with the same invoice and transaction numbers.
        QCOMPARE(second.body, first.body);
        QCOMPARE(counts(), afterFirst);

        // 90000 would cover the 82500 too, so the changed payment is refused for the reused key
        // and for no other reason.
        Sale other = sale;
        other.payments = u"CASH:90000"_s;
        const PortalReply reused = checkout(other, u"0b6f1f7e-2a63-4d7c-9c39-3f0d1f7c2a11"_s);
        EXPECT_REFUSED(reused, 422, u"idempotency_key_reused"_s);
        QVERIFY(!reused.body.value(u"message"_s).toString().isEmpty());
        QCOMPARE(counts(), afterFirst);
        // Another employee with the same key learns nothing of the first sale.
        EXPECT_REFUSED(checkout(sale, u"0b6f1f7e-2a63-4d7c-9c39-3f0d1f7c2a11"_s, token(DemoSeed::ownerNo)),
                       422, u"idempotency_key_reused"_s);

        // The shift is closed between two sends, the case of a client that retries late.
        EXPECT_REPLY_OK(m_call->post(
            shiftsPath, {{u"action"_s, u"close"_s}, {u"closing_cash_actual"_s, 187500}}, m_cashier));
        // A new sale would be refused now for want of an open shift. The known key is therefore
        // looked up before the shift is checked.
        QCOMPARE(checkout(sale, u"0b6f1f7e-2a63-4d7c-9c39-3f0d1f7c2a11"_s).body, first.body);
        QCOMPARE(counts(), afterFirst);

        // Without a key, and with a new key, a send is a new sale.
        EXPECT_REPLY_OK(m_call->post(shiftsPath,
                                     {{u"action"_s, u"open"_s},
                                      {u"shift_code"_s, u"SIANG"_s},
                                      {u"employee_no"_s, DemoSeed::cashierNo},
                                      {u"password"_s, DemoSeed::defaultEmployeePassword}},
                                     m_cashier));
        // The same sale without a key twice over would sell twice: the portal does not compare the
        // content of sales by itself.
        EXPECT_REPLY_OK(checkout(sale));
        EXPECT_REPLY_OK(checkout(sale, u"another-key"_s));
        // Two more invoices, one for the sale without a key and one for the new key.
        QCOMPARE(counts().invoices, afterFirst.invoices + 2);
        // 201 characters are refused as an invalid key and not cut, as two long keys could then
        // become the same.
        EXPECT_REFUSED(checkout(sale, QString(201, u'k')), 422, u"invalid_idempotency_key"_s);
    }

    void invoiceNumbersStartAgainInANewYear()
    {
        // Two minutes before the year ends. The portal sees the new time at its next request.
        m_now = QDateTime(QDate(2026, 12, 31), QTime(23, 58));
        m_cashier = token(DemoSeed::cashierNo); // the morning's session has run out; the shift stays open
        const PortalReply december = checkout({.items = u"SI01"_s, .payments = u"CASH:200000"_s});
        EXPECT_REPLY_OK(december);
        // Its counter depends on how many invoices the seed made in that year, so the test looks
        // at the form and not at the exact number.
        const QString lastOf2026 = dataOf(december).value(u"invoice_no"_s).toString();
        QVERIFY2(QRegularExpression(u"^INV-NVR/26/\\d{5}$"_s).match(lastOf2026).hasMatch(),
                 qPrintable(lastOf2026));
        // "INV-NVR/26/" is 11 characters long, so what follows is the counter.
        QVERIFY(lastOf2026.mid(11).toInt() > 1); // the seed's invoices come first
        QVERIFY(dataOf(december).value(u"transaction_no"_s).toString().startsWith(u"TRX-NVR-26"_s));

        // Three minutes later the same login still holds, and the sale is booked under the shift
        // opened in March.
        m_now = QDateTime(QDate(2027, 1, 1), QTime(0, 1));
        const PortalReply january = checkout({.items = u"SI01"_s, .payments = u"QRIS:200000"_s});
        EXPECT_REPLY_OK(january);
        // The counter starts again at 1 with the new year, and the year in the number keeps it
        // apart from the first invoice of 2026.
        QCOMPARE(dataOf(january).value(u"invoice_no"_s).toString(), u"INV-NVR/27/00001"_s);
        // The counter of the transactions starts again too: 27 for the year, then 0001.
        QCOMPARE(dataOf(january).value(u"transaction_no"_s).toString(), u"TRX-NVR-270001"_s);
        // An installment with nothing paid still takes the next numbers.
        const PortalReply installment =
            checkout({.items = u"SI01"_s, .type = u"CICILAN"_s, .due = u"2027-02-01"_s});
        EXPECT_REPLY_OK(installment);
        QCOMPARE(dataOf(installment).value(u"invoice_no"_s).toString(), u"INV-NVR/27/00002"_s);
        // The transaction number goes up although no payment row exists, so it is not derived from
        // the payments.
        QCOMPARE(dataOf(installment).value(u"transaction_no"_s).toString(), u"TRX-NVR-270002"_s);
        QVERIFY(dataOf(installment).value(u"payment_id"_s).isNull());
    }

    void settingsNeedThePermissionAndDecideNumbersAndPoints()
    {
        // A complete set of settings that differs from the fixture's in each field. The prefix has
        // blanks and small letters on purpose.
        const QJsonObject body{{u"action"_s, u"settings"_s},   {u"points_enabled"_s, false},
                               {u"point_value_rupiah"_s, 500}, {u"earn_basis_rupiah"_s, 50000},
                               {u"earn_points"_s, 5},          {u"transaction_prefix"_s, u" kw "_s},
                               {u"transaction_digits"_s, 6}};
        // The cashier may sell but not change the settings; the message names the right that is
        // missing.
        const PortalReply refused = m_call->post(cashierPath, body, m_cashier);
        EXPECT_REFUSED(refused, 403, u"forbidden"_s);
        QVERIFY(refused.body.value(u"message"_s).toString().contains(u"Pengaturan Kasir"_s));

        const QString owner = token(DemoSeed::ownerNo);
        // Kept to show after the refusals that none of them stored a part of its settings.
        const QJsonValue saved = db().setting(u"cashier"_s);
        // Each case spoils one field of the valid body: no digits, too many digits, a blank inside
        // the prefix, a negative point value.
        for (const auto &[key, value] : {std::pair{u"transaction_digits"_s, QJsonValue(0)},
                                         std::pair{u"transaction_digits"_s, QJsonValue(11)},
                                         std::pair{u"transaction_prefix"_s, QJsonValue(u"TRX 01"_s)},
                                         std::pair{u"point_value_rupiah"_s, QJsonValue(-1)}}) {
            QJsonObject wrong = body;
            wrong.insert(key, value);
            EXPECT_REFUSED(m_call->post(cashierPath, wrong, owner), 422, u"invalid_settings"_s);
        }
        // Each field is acceptable by itself here; switched-on points with a value of 0 are
        // refused as a pair, since redeeming them would take nothing off.
        QJsonObject pointsWithoutValue = body;
        pointsWithoutValue.insert(u"points_enabled"_s, true);
        pointsWithoutValue.insert(u"point_value_rupiah"_s, 0);
        EXPECT_REFUSED(m_call->post(cashierPath, pointsWithoutValue, owner), 422, u"invalid_settings"_s);
        // Must be checked before the valid save below, which does change the setting.
        QCOMPARE(db().setting(u"cashier"_s), saved);

        const PortalReply ok = m_call->post(cashierPath, body, owner);
        EXPECT_REPLY_OK(ok);
        const QJsonObject settings = dataOf(ok).value(u"settings"_s).toObject();
        // Sent as false and stored as 0, the same form the fixture uses.
        QCOMPARE(settings.value(u"points_enabled"_s).toInt(), 0);
        QCOMPARE(settings.value(u"point_value_rupiah"_s).toInt(), 500);
        QCOMPARE(settings.value(u"earn_basis_rupiah"_s).toInt(), 50000);
        QCOMPARE(settings.value(u"earn_points"_s).toInt(), 5);
        // The blanks around it are removed and the letters put in capitals. Only a blank inside
        // the prefix is an error.
        QCOMPARE(settings.value(u"transaction_prefix"_s).toString(), u"KW"_s);
        QCOMPARE(settings.value(u"transaction_digits"_s).toInt(), 6);
        // The cashier's next context carries the same settings, so a running cashier program picks
        // them up without a new login.
        QCOMPARE(dataOf(m_call->get(u"/api/v1/ms/cashier"_s, {}, m_cashier)).value(u"settings"_s).toObject(),
                 settings);

        // The next sale follows them: prefix and six digits, no points redeemed or earned.
        const PortalReply sale = checkout({.items = u"SI01"_s, .points = 10, .payments = u"CASH:200000"_s});
        EXPECT_REPLY_OK(sale);
        QVERIFY2(QRegularExpression(u"^KW-26\\d{6}$"_s)
                     .match(dataOf(sale).value(u"transaction_no"_s).toString())
                     .hasMatch(),
                 qPrintable(dataOf(sale).value(u"transaction_no"_s).toString()));
        // 200000 paid at 5 points for each 50000 would have earned 20. Switched-off points stop
        // the earning as well as the redeeming.
        QCOMPARE(dataOf(sale).value(u"points_earned"_s).toInt(), 0);
        QCOMPARE(dataOf(sale).value(u"points_redeemed"_s).toInt(), 0);
        QCOMPARE(dataOf(sale).value(u"points_balance_after"_s).toInt(), fixturePoints);

        // An empty prefix is kept empty.
        QJsonObject noPrefix = body;
        // An empty prefix is a valid choice and not a request for the default one.
        noPrefix.insert(u"transaction_prefix"_s, QString());
        EXPECT_REPLY_OK(m_call->post(cashierPath, noPrefix, owner));
        const QString bare = dataOf(checkout({.items = u"SI01"_s, .payments = u"CASH:200000"_s}))
                                 .value(u"transaction_no"_s)
                                 .toString();
        // The dash goes together with the prefix, so the number starts directly with the year.
        QVERIFY2(QRegularExpression(u"^26\\d{6}$"_s).match(bare).hasMatch(), qPrintable(bare));
    }

    void patientsAreSearchedAndPaged()
    {
        const QString path = u"/api/v1/ms/patients.php"_s;
        const QJsonObject first = dataOf(
            m_call->get(path, {{u"q"_s, QString()}, {u"page"_s, u"1"_s}, {u"limit"_s, u"20"_s}}, m_cashier));
        // The fixture patient is one of the 61, the other 60 come from the seed.
        QCOMPARE(first.value(u"total"_s).toInt(), 61);
        // 61 patients at 20 a page make 3 full pages and a fourth with one row, which is read
        // below.
        QCOMPARE(first.value(u"pages"_s).toInt(), 4);
        QCOMPARE(first.value(u"page"_s).toInt(), 1);
        QCOMPARE(first.value(u"rows"_s).toArray().size(), 20);
        // The keys must be there even where a patient has no value for them.
        for (const QString &key : {u"id"_s, u"no_rm"_s, u"nama_pasien"_s, u"tgl_lahir"_s, u"jenis_kelamin"_s,
                                   u"no_telp"_s, u"tgl_reg"_s, u"display_guardian"_s, u"points_balance"_s})
            QVERIFY2(first.value(u"rows"_s).toArray().first().toObject().contains(key), qPrintable(key));
        const QJsonObject last =
            dataOf(m_call->get(path, {{u"page"_s, u"4"_s}, {u"limit"_s, u"20"_s}}, m_cashier));
        QCOMPARE(last.value(u"rows"_s).toArray().size(), 1);

        // By a part of the name in any case, and by the record number.
        const QString name = PatientsEndpoint::patientAt(db(), 10)->value(u"nama_pasien"_s).toString();
        // What follows the first blank of the name, in small letters. The search must then match
        // inside the name and ignore case.
        const QString part = name.section(u' ', 1).toLower();
        const QJsonObject byName = dataOf(m_call->get(path, {{u"q"_s, part}}, m_cashier));
        // Other patients may share that part of the name, so the number of hits is open, but each
        // hit must contain it.
        QVERIFY(byName.value(u"total"_s).toInt() >= 1);
        for (const QJsonValue &row : byName.value(u"rows"_s).toArray())
            QVERIFY(row.toObject().value(u"nama_pasien"_s).toString().contains(part, Qt::CaseInsensitive));
        const QJsonArray byNoRm =
            dataOf(m_call->get(path, {{u"q"_s, fixtureNoRm}}, m_cashier)).value(u"rows"_s).toArray();
        // The complete record number leads to one patient.
        QCOMPARE(byNoRm.size(), 1);
        QCOMPARE(byNoRm.first().toObject().value(u"nama_pasien"_s).toString(), u"Uji Kasir"_s);
        // Wildcards are searched as the characters they are, not as patterns.
        for (const QString &wildcard : {u"%"_s, u"_"_s, u"24000_"_s})
            QCOMPARE(dataOf(m_call->get(path, {{u"q"_s, wildcard}}, m_cashier)).value(u"total"_s).toInt(), 0);

        // With detail set, the same path returns one patient under its own key and no list.
        const QJsonObject detail =
            dataOf(m_call->get(path, {{u"detail"_s, u"1"_s}, {u"no_rm"_s, fixtureNoRm}}, m_cashier));
        QCOMPARE(detail.value(u"patient"_s).toObject().value(u"nama_pasien"_s).toString(), u"Uji Kasir"_s);
        // An unknown record number gives a null patient in a successful answer, whereas a quote
        // for the same number is refused.
        QVERIFY(dataOf(m_call->get(path, {{u"detail"_s, u"1"_s}, {u"no_rm"_s, u"000000"_s}}, m_cashier))
                    .value(u"patient"_s)
                    .isNull());

        // The therapist is logged in but may not read patients.
        EXPECT_REFUSED(m_call->get(path, {}, token(DemoSeed::therapistNo)), 403, u"forbidden"_s);
    }

    void servicesAreListedAtTheTopLevel()
    {
        // The services lie outside the ms part of the path, but still need a logged-in employee,
        // as the last check shows.
        const PortalReply reply = m_call->get(u"/api/v1/services.php"_s, {}, m_cashier);
        EXPECT_REPLY_OK(reply);
        // The list stands at the top of the body and not under data, so dataOf is not used for it.
        const QJsonArray services = reply.body.value(u"services"_s).toArray();
        QCOMPARE(services.size(), 15);
        QSet<QString> offerings;
        for (const QJsonValue &value : services) {
            const QJsonObject service = value.toObject();
            for (const QString &key :
                 {u"service_code"_s, u"service_name"_s, u"service_type_label"_s, u"offering_type"_s})
                QVERIFY2(!service.value(key).toString().isEmpty(), qPrintable(key));
            QVERIFY(service.value(u"base_price"_s).toDouble() > 0);
            // Even a service that is no package counts as at least one session.
            QVERIFY(service.value(u"session_count"_s).toInt() >= 1);
            offerings.insert(service.value(u"offering_type"_s).toString());
        }
        // Both kinds must occur and no third one: the set is compared as a whole.
        QCOMPARE(offerings, (QSet<QString>{u"PACKAGE"_s, u"NON_PACKAGE"_s}));
        EXPECT_REFUSED(m_call->get(u"/api/v1/services.php"_s), 401, u"employee_login_required"_s);
    }

    // Over HTTP with the program's client, under every path form.
    void newEndpointsAnswerUnderThreePathForms()
    {
        // Talks to the portal's address over the network stack, where PortalCaller was used
        // before. It carries the cashier's token, whose shift is open.
        const ApiClient client(m_portal->baseUrl().toString(), m_cashier);
        // The three endings in turn: ".php", a slash, and nothing.
        for (const QString &form : {u".php"_s, u"/"_s, QString()}) {
            const auto shifts = runTask(client.get(u"/api/v1/ms/cashier-shifts"_s + form,
                                                   {{u"page"_s, u"1"_s}, {u"limit"_s, u"10"_s}}));
            QVERIFY2(shifts.ok(), qPrintable(form));
            // The payload lies under data, as it does for the other endpoints here except the
            // services.
            QCOMPARE(shifts.value->value(u"data"_s).toObject().value(u"can_transact"_s), QJsonValue(true));
            const auto context =
                runTask(client.get(u"/api/v1/ms/cashier"_s + form, {{u"no_rm"_s, fixtureNoRm}}));
            QVERIFY2(context.ok(), qPrintable(form));
            QCOMPARE(context.value->value(u"data"_s).toObject().value(u"points_balance"_s).toInt(),
                     fixturePoints);
            // A POST under each form as well, since a redirect from one form to another could lose
            // the body.
            const auto quoted = runTask(
                client.post(u"/api/v1/ms/cashier"_s + form, payload(u"quote"_s, {.items = u"SI01"_s})));
            QVERIFY2(quoted.ok(), qPrintable(form));
            QCOMPARE(quoted.value->value(u"data"_s).toObject().value(u"grand_total"_s).toDouble(), 200000.0);
            // Here the success of the call is enough; the content is checked in the tests before.
            QVERIFY2(runTask(client.get(u"/api/v1/services"_s + form)).ok(), qPrintable(form));
            QVERIFY2(runTask(client.get(u"/api/v1/ms/patients"_s + form, {{u"q"_s, fixtureNoRm}})).ok(),
                     qPrintable(form));
        }
        // A refusal reaches the program with the portal's own message.
        const auto wrongVoucher = runTask(
            client.post(cashierPath, payload(u"quote"_s, {.items = u"SI01"_s, .voucher = u"NGAWUR"_s})));
        // The failure must be the client's own exception type; for any other kind of failure the
        // optional is empty and the next line fails.
        const std::optional<ApiException> error = failureAs<ApiException>(wrongVoucher);
        QVERIFY(error);
        // A missing status becomes 0, so the comparison fails cleanly and does not read an empty
        // optional.
        QCOMPARE(error->statusCode().value_or(0), 422);
        // The text written by the portal arrives unchanged, so the program can show it to the
        // cashier as it is.
        QCOMPARE(error->message(), u"Kode voucher NGAWUR tidak ditemukan. Periksa kembali kode voucher."_s);
    }
};

// Runs the tests with a QCoreApplication, whose event loop the HTTP calls of the last test rely
// on, and without a user interface.
QTEST_GUILESS_MAIN(TestCashierPortal)
#include "test_cashier_portal.moc"
