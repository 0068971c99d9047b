/*
 * Sends requests to the cashier shift and checkout endpoints of a seeded demo portal and compares
 * the JSON replies with cash figures worked out by hand. Each test gets its own portal and a clock
 * the test moves itself, so times and amounts are exact. A request needs a token, which comes from
 * pairing a device and then logging an employee in on it. The long tests depend on their order:
 * open a shift, sell, close with a counted amount, then read the report back. Some checks go past
 * the endpoint to the database or the dashboard figures, so a reply is not the only evidence.
 */
#include "dashboard_endpoint.h"
#include "patients_endpoint.h"
#include "portal_caller.h"
#include "portal_json.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString shiftsPath = u"/api/v1/ms/cashier-shifts.php"_s;
const QString cashierPath = u"/api/v1/ms/cashier.php"_s;
const QString password = DemoSeed::defaultEmployeePassword;

// The opening cash is a QJsonValue rather than a number so that callers can also send numeric
// text, a negative amount or text that is no number at all. The note is fixed because the opening
// test reads it back.
QJsonObject openBody(const QString &employeeNo, const QString &employeePassword,
                     const QJsonValue &openingCash, const QString &shiftCode = u"PAGI"_s)
{
    return {{u"action"_s, u"open"_s},         {u"shift_code"_s, shiftCode},
            {u"employee_no"_s, employeeNo},   {u"password"_s, employeePassword},
            {u"opening_cash"_s, openingCash}, {u"opening_note"_s, u"kas dari brankas"_s}};
}

} // namespace

// The shift endpoint: opening with verification, one open shift per employee, closing with the
// cash reconciliation and the close report, the history.
class TestCashierShiftPortal : public QObject
{
    Q_OBJECT

private:
    // The portal reads this through the callable given to it in init, so assigning a new value
    // moves the portal's time without a restart.
    QDateTime m_now;
    std::unique_ptr<DemoPortal> m_portal;
    std::unique_ptr<PortalCaller> m_call;

    // Pairs a new device on each call, so two calls with different device names act as the same
    // employee at two computers. The status of neither step is checked here; a refused login shows
    // up as an empty token.
    QString token(const QString &employeeNo, const QString &device = u"Kasir Depan"_s)
    {
        return m_call->login(m_call->pair(device), employeeNo);
    }

    // The page size is fixed at 10, which the paging test counts on. The reply's status is not
    // checked, so a refusal surfaces in the caller as missing values.
    QJsonObject pageData(const QString &employeeToken, int page = 1)
    {
        return dataOf(m_call->get(shiftsPath, {{u"page"_s, QString::number(page)}, {u"limit"_s, u"10"_s}},
                                  employeeToken));
    }

    // Counts rows in the database itself, so a refusal that still left a shift behind is noticed
    // even when the reply looks right.
    qsizetype shiftCount() { return m_portal->database().count(u"cashier_shifts"_s); }

    // A sale of the seeded services to the first seeded patient, paid with the given lines.
    PortalReply sell(const QString &employeeToken, const QStringList &codes, const QJsonArray &payments)
    {
        // Only the code and a quantity of 1 are sent, no price. The bill is therefore worked out
        // by the portal, and the payment lines may add up to more than it, which is how the tests
        // provoke change.
        QJsonArray items;
        for (const QString &code : codes)
            items.append(QJsonObject{{u"service_code"_s, code}, {u"quantity"_s, 1}});
        // The dereference relies on the seed holding at least one patient.
        const QJsonObject patient = *PatientsEndpoint::patientAt(m_portal->database(), 0);
        return m_call->post(cashierPath,
                            {{u"action"_s, u"checkout"_s},
                             {u"no_rm"_s, patient.value(u"no_rm"_s)},
                             {u"patient_name"_s, patient.value(u"nama_pasien"_s)},
                             {u"use_sktm"_s, true},
                             {u"items"_s, items},
                             {u"transaction_type"_s, u"LUNAS"_s},
                             {u"payments"_s, payments}},
                            employeeToken);
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again for each data row, so a shift opened
    // or an account locked by one case cannot affect the next.
    void init()
    {
        // Set before the portal starts, so the clock already holds a valid time at the first read.
        // The morning hour also fixes the closing time expected further down.
        m_now = QDateTime(QDate(2026, 3, 14), QTime(7, 55));
        // The lambda captures this and not a copy of the time, which is what lets a test move
        // m_now later.
        m_portal = startDemoPortal([this] { return m_now; });
        m_call = std::make_unique<PortalCaller>(*m_portal);
    }

    void cleanup()
    {
        // The caller was built on the portal, so it goes first.
        m_call.reset();
        m_portal.reset();
    }

    void pageDataWithoutAShift()
    {
        const QJsonObject data = pageData(token(DemoSeed::cashierNo));
        // The two flags are separate: the page can be ready to use while sales are still blocked
        // for lack of an open shift.
        QCOMPARE(data.value(u"ready"_s), QJsonValue(true));
        QCOMPARE(data.value(u"can_transact"_s), QJsonValue(false));
        QVERIFY(!data.value(u"block_reason"_s).toString().isEmpty());
        QVERIFY(data.value(u"current"_s).isNull());
        // The seeded cashier checked in today for the morning shift.
        const QJsonObject attendance = data.value(u"attendance"_s).toObject();
        QCOMPARE(attendance.value(u"eligible"_s), QJsonValue(true));
        QCOMPARE(attendance.value(u"attendance"_s).toObject().value(u"status_label"_s).toString(),
                 u"Hadir"_s);
        QCOMPARE(attendance.value(u"resolved_shift"_s).toObject().value(u"shift_code"_s).toString(),
                 u"PAGI"_s);
        const QJsonArray shifts = data.value(u"available_shifts"_s).toArray();
        QVERIFY(shifts.size() >= 2);
        for (const QJsonValue &shift : shifts)
            for (const QString &key : {u"shift_code"_s, u"shift_name"_s, u"start_time"_s, u"end_time"_s})
                QVERIFY2(!shift.toObject().value(key).toString().isEmpty(), qPrintable(key));

        // The owner has not checked in: informative only, with the reason.
        const QJsonObject owner = pageData(token(DemoSeed::ownerNo)).value(u"attendance"_s).toObject();
        QCOMPARE(owner.value(u"eligible"_s), QJsonValue(false));
        QVERIFY(!owner.value(u"reason"_s).toString().isEmpty());
    }

    // Each row breaks one thing in an otherwise acceptable opening, so the expected error can only
    // come from that one field.
    void openRefusals_data()
    {
        QTest::addColumn<QString>("employeeNo");
        QTest::addColumn<QString>("employeePassword");
        QTest::addColumn<QString>("shiftCode");
        // Holding the amount as a JSON value lets one column carry both the number -1 and a piece
        // of text, and sends each with its own JSON type.
        QTest::addColumn<QJsonValue>("openingCash");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");

        const QJsonValue cash(250000);
        QTest::newRow("wrong password") << DemoSeed::cashierNo << u"salah"_s << u"PAGI"_s << cash << 401
                                        << u"invalid_employee_credentials"_s;
        // An unknown ID expects the same status and error as a wrong password, so the reply does
        // not tell which of the two was wrong.
        QTest::newRow("unknown ID") << u"2618199999"_s << password << u"PAGI"_s << cash << 401
                                    << u"invalid_employee_credentials"_s;
        // Another employee's valid credentials do not open a shift for the signed-in cashier.
        QTest::newRow("another employee")
            << DemoSeed::ownerNo << password << u"PAGI"_s << cash << 403 << u"shift_employee_mismatch"_s;
        // Missing input is a 400, here and in the next row, while a value that is present but not
        // acceptable is a 422, as in the rows after it.
        QTest::newRow("no password") << DemoSeed::cashierNo << QString() << u"PAGI"_s << cash << 400
                                     << u"employee_id_and_password_required"_s;
        QTest::newRow("no shift chosen")
            << DemoSeed::cashierNo << password << QString() << cash << 400 << u"shift_code_required"_s;
        QTest::newRow("unknown shift")
            << DemoSeed::cashierNo << password << u"MALAM"_s << cash << 422 << u"unknown_shift"_s;
        QTest::newRow("negative opening cash")
            << DemoSeed::cashierNo << password << u"PAGI"_s << QJsonValue(-1) << 422 << u"invalid_amount"_s;
        // Text as such is not the problem: another test opens a shift with the text 250000. This
        // one fails because it does not read as a number.
        QTest::newRow("opening cash not a number") << DemoSeed::cashierNo << password << u"PAGI"_s
                                                   << QJsonValue(u"Rp 1.000"_s) << 422 << u"invalid_amount"_s;
    }

    void openRefusals()
    {
        QFETCH(QString, employeeNo);
        QFETCH(QString, employeePassword);
        QFETCH(QString, shiftCode);
        QFETCH(QJsonValue, openingCash);
        QFETCH(int, status);
        QFETCH(QString, error);

        // Taken before the request, since the seed already holds shifts and only the difference
        // matters. The token is the cashier's in each row, whatever ID the body names.
        const qsizetype before = shiftCount();
        const PortalReply reply =
            m_call->post(shiftsPath, openBody(employeeNo, employeePassword, openingCash, shiftCode),
                         token(DemoSeed::cashierNo));
        EXPECT_REFUSED(reply, status, error);
        QCOMPARE(shiftCount(), before);
    }

    // The verification is a password check like the login: it counts towards the same lock.
    void wrongPasswordsAtOpeningLockTheAccount()
    {
        // Both the token and the second pairing are obtained while the account is still usable,
        // because a login is refused once it is locked.
        const QString cashier = token(DemoSeed::cashierNo);
        const QString pairing = m_call->pair(u"Kasir Belakang"_s);
        // Four wrong passwords are answered as plain credential errors. The fifth, sent after the
        // loop, is the one that already gets the locked answer.
        for (int i = 0; i < 4; ++i)
            EXPECT_REFUSED(m_call->post(shiftsPath, openBody(DemoSeed::cashierNo, u"salah"_s, 0), cashier),
                           401, u"invalid_employee_credentials"_s);
        EXPECT_REFUSED(m_call->post(shiftsPath, openBody(DemoSeed::cashierNo, u"salah"_s, 0), cashier), 423,
                       u"employee_account_temporarily_locked"_s);
        // Locked: the right password is refused at opening and at the login.
        EXPECT_REFUSED(m_call->post(shiftsPath, openBody(DemoSeed::cashierNo, password, 0), cashier), 423,
                       u"employee_account_temporarily_locked"_s);
        // The pairing itself succeeded earlier, so an empty token here comes from the login being
        // refused.
        QVERIFY(m_call->login(pairing, DemoSeed::cashierNo).isEmpty());
    }

    void oneOpenShiftPerEmployeeAlsoFromAnotherComputer()
    {
        const QString front = token(DemoSeed::cashierNo, u"Kasir Depan"_s);
        // The ID is trimmed and an amount may come as numeric text.
        const PortalReply opened = m_call->post(
            shiftsPath, openBody(u" "_s + DemoSeed::cashierNo + u" "_s, password, u"250000"_s), front);
        EXPECT_REPLY_OK(opened);
        const QJsonObject current = dataOf(opened).value(u"current"_s).toObject();
        QCOMPARE(dataOf(opened).value(u"can_transact"_s), QJsonValue(true));
        // The amount went out as text and comes back as a number. With no sales yet, the expected
        // cash equals the opening cash.
        QCOMPARE(current.value(u"opening_cash"_s).toDouble(), 250000.0);
        QCOMPARE(current.value(u"expected_cash"_s).toDouble(), 250000.0);
        QCOMPARE(current.value(u"transaction_count"_s).toInt(), 0);
        QCOMPARE(current.value(u"shift_code"_s).toString(), u"PAGI"_s);
        QCOMPARE(current.value(u"status"_s).toString(), u"OPEN"_s);
        QCOMPARE(current.value(u"opening_note"_s).toString(), u"kas dari brankas"_s);
        // The code carries the opening day as two digits each for year, month and day, so 14 March
        // 2026 gives 260314.
        QVERIFY(current.value(u"session_code"_s).toString().startsWith(u"KSR-260314-"_s));

        // The same employee on another computer is refused with a message that says where and
        // what to do; nothing is recorded.
        const qsizetype before = shiftCount();
        const QString back = token(DemoSeed::cashierNo, u"Kasir Belakang"_s);
        const PortalReply again =
            m_call->post(shiftsPath, openBody(DemoSeed::cashierNo, password, 100000), back);
        EXPECT_REFUSED(again, 409, u"cashier_shift_already_open"_s);
        const QString message = again.body.value(u"message"_s).toString();
        // The employee number, the computer the shift was opened on, its session code and the
        // instruction to close it must each appear in the message; on a mismatch the whole message
        // is printed.
        for (const QString &part : {DemoSeed::cashierNo, u"Kasir Depan"_s,
                                    current.value(u"session_code"_s).toString(), u"Tutup shift tersebut"_s})
            QVERIFY2(message.contains(part), qPrintable(message));
        QCOMPARE(shiftCount(), before);
        // The other computer sees the same open shift.
        QCOMPARE(pageData(back).value(u"current"_s).toObject().value(u"id"_s), current.value(u"id"_s));

        // Other employees are not held up by it.
        EXPECT_REPLY_OK(
            m_call->post(shiftsPath, openBody(DemoSeed::ownerNo, password, 0), token(DemoSeed::ownerNo)));

        // After closing, the cashier may open again.
        EXPECT_REPLY_OK(
            m_call->post(shiftsPath, {{u"action"_s, u"close"_s}, {u"closing_cash_actual"_s, 250000}}, back));
        // The close just above used the second computer's token although the shift was opened on
        // the first, so an open shift belongs to the employee and not to the device.
        EXPECT_REPLY_OK(m_call->post(shiftsPath, openBody(DemoSeed::cashierNo, password, 0), back));
    }

    void shiftsNeedTheTransactionsPermission()
    {
        // This employee is logged in but lacks the permission, hence 403; the request without a
        // token further down is 401. Changing one status for the other would blur the two cases.
        const PortalReply reply = m_call->get(shiftsPath, {}, token(DemoSeed::frontDeskNo));
        EXPECT_REFUSED(reply, 403, u"forbidden"_s);
        QVERIFY(reply.body.value(u"message"_s).toString().contains(u"Shift Kasir"_s));
        EXPECT_REFUSED(m_call->get(shiftsPath), 401, u"employee_login_required"_s);
    }

    // Expected cash is the opening cash plus the cash that went to bills (received less change);
    // non-cash goes to its own figure; the close stores the count and the difference and answers
    // the report, which the dashboard and a later report request agree with.
    void closeReconcilesTheCashOfTheShiftsCheckouts()
    {
        const QString cashier = token(DemoSeed::cashierNo);
        // Has to come before the opening below, as it checks that there is nothing to close yet.
        EXPECT_REFUSED(
            m_call->post(shiftsPath, {{u"action"_s, u"close"_s}, {u"closing_cash_actual"_s, 0}}, cashier),
            409, u"cashier_shift_not_open"_s);
        EXPECT_REPLY_OK(m_call->post(shiftsPath, openBody(DemoSeed::cashierNo, password, 300000), cashier));
        // A baseline, because the seeded data may already count towards today's revenue. The later
        // check compares only what the two sales added.
        const double revenueBefore = DashboardEndpoint::dashboardData(m_portal->database(), m_now.date())
                                         .value(u"metrics"_s)
                                         .toObject()
                                         .value(u"today_revenue"_s)
                                         .toDouble();

        // The clock moves 10 minutes, 10 minutes and then an hour from 07:55, which is where the
        // closing time of 09:15 in the report comes from.
        m_now = m_now.addSecs(600);
        // TW01 costs 175000: 200000 in cash gives 25000 change.
        const PortalReply first =
            sell(cashier, {u"TW01"_s}, {QJsonObject{{u"method"_s, u"CASH"_s}, {u"amount"_s, 200000}}});
        EXPECT_REPLY_OK(first);
        m_now = m_now.addSecs(600);
        // SI01 costs 200000: 150000 by QRIS and 100000 in cash, 50000 back.
        EXPECT_REPLY_OK(sell(cashier, {u"SI01"_s},
                             {QJsonObject{{u"method"_s, u"QRIS"_s}, {u"amount"_s, 150000}},
                              QJsonObject{{u"method"_s, u"CASH"_s}, {u"amount"_s, 100000}}}));

        const QJsonObject current = pageData(cashier).value(u"current"_s).toObject();
        QCOMPARE(current.value(u"transaction_count"_s).toInt(), 2);
        // The first sale leaves 200000 - 25000 = 175000 in the drawer and the second 100000 -
        // 50000 = 50000, together 225000. Adding the 300000 opening cash gives the expected
        // 525000; the 150000 by QRIS stays out of it.
        QCOMPARE(current.value(u"cash_sales_amount"_s).toDouble(), 225000.0);
        QCOMPARE(current.value(u"non_cash_sales_amount"_s).toDouble(), 150000.0);
        QCOMPARE(current.value(u"gross_paid"_s).toDouble(), 375000.0);
        QCOMPARE(current.value(u"expected_cash"_s).toDouble(), 525000.0);
        const QJsonObject metrics =
            DashboardEndpoint::dashboardData(m_portal->database(), m_now.date()).value(u"metrics"_s).toObject();
        QCOMPARE(metrics.value(u"today_revenue"_s).toDouble() - revenueBefore, 375000.0);

        m_now = m_now.addSecs(3600);
        // The count is deliberately 5000 short of the expected 525000, and the note has spaces
        // around it to show that they are trimmed.
        const PortalReply closed = m_call->post(shiftsPath,
                                                {{u"action"_s, u"close"_s},
                                                 {u"closing_cash_actual"_s, 520000},
                                                 {u"closing_note"_s, u"  kurang 5 ribu "_s}},
                                                cashier);
        EXPECT_REPLY_OK(closed);
        QCOMPARE(dataOf(closed).value(u"can_transact"_s), QJsonValue(false));
        QVERIFY(dataOf(closed).value(u"current"_s).isNull());

        const QJsonObject report = dataOf(closed).value(u"closed_shift_report"_s).toObject();
        const QJsonObject shift = report.value(u"shift"_s).toObject();
        QCOMPARE(shift.value(u"status"_s).toString(), u"CLOSED"_s);
        QCOMPARE(shift.value(u"opening_cash"_s).toDouble(), 300000.0);
        QCOMPARE(shift.value(u"expected_cash"_s).toDouble(), 525000.0);
        QCOMPARE(shift.value(u"closing_cash_actual"_s).toDouble(), 520000.0);
        // The difference is counted less expected, 520000 - 525000, so a shortage is negative and
        // a surplus would be positive.
        QCOMPARE(shift.value(u"variance_amount"_s).toDouble(), -5000.0);
        QCOMPARE(shift.value(u"closing_note"_s).toString(), u"kurang 5 ribu"_s);
        QCOMPARE(shift.value(u"transaction_count"_s).toInt(), 2);
        QCOMPARE(shift.value(u"cashier_name"_s).toString(), u"Sari Lestari"_s);
        QCOMPARE(shift.value(u"employee_no"_s).toString(), DemoSeed::cashierNo);
        QCOMPARE(shift.value(u"closed_at"_s).toString(), u"2026-03-14 09:15:00"_s);
        QCOMPARE(report.value(u"clinic_name"_s).toString(), DemoSeed::clinicName);

        const QJsonArray transactions = report.value(u"transactions"_s).toArray();
        QCOMPARE(transactions.size(), 2);
        // The first entry is the earlier sale, so the report lists transactions oldest first,
        // unlike the history.
        const QJsonObject sale = transactions.first().toObject();
        QCOMPARE(sale.value(u"transaction_no"_s), dataOf(first).value(u"transaction_no"_s));
        QCOMPARE(sale.value(u"invoice_total"_s).toDouble(), 175000.0);
        // This is what went to the bill, not the 200000 handed over.
        QCOMPARE(sale.value(u"amount_paid"_s).toDouble(), 175000.0);
        QCOMPARE(sale.value(u"invoice_status"_s).toString(), u"paid"_s);
        QCOMPARE(sale.value(u"methods"_s).toString(), u"CASH"_s);
        // One payment row per method: the split sale gives two.
        const QJsonArray payments = report.value(u"payments"_s).toArray();
        QCOMPARE(payments.size(), 3);
        // The rows hold amounts after change: 175000 + 150000 + 50000 = 375000. Summing what was
        // handed over would give 450000 instead.
        double paid = 0;
        for (const QJsonValue &payment : payments) {
            paid += payment.toObject().value(u"amount"_s).toDouble();
            for (const QString &key : {u"paid_at"_s, u"transaction_no"_s, u"patient_name"_s, u"invoice_no"_s,
                                       u"method"_s, u"cashier_name"_s, u"employee_no"_s})
                QVERIFY2(!payment.toObject().value(key).toString().isEmpty(), qPrintable(key));
        }
        QCOMPARE(paid, 375000.0);
        const QJsonArray breakdown = report.value(u"method_breakdown"_s).toArray();
        QCOMPARE(breakdown.size(), 2);
        // Whole objects are compared, so an extra key in a breakdown entry would fail the test
        // too. The order, CASH before QRIS, is also part of the check.
        QCOMPARE(breakdown.at(0).toObject(), (QJsonObject{{u"method"_s, u"CASH"_s}, {u"amount"_s, 225000}}));
        QCOMPARE(breakdown.at(1).toObject(), (QJsonObject{{u"method"_s, u"QRIS"_s}, {u"amount"_s, 150000}}));

        // The history shows it closed, and the report asked for later is the same.
        const QJsonObject newest =
            pageData(cashier).value(u"history"_s).toObject().value(u"rows"_s).toArray().first().toObject();
        QCOMPARE(newest.value(u"id"_s), shift.value(u"id"_s));
        QCOMPARE(newest.value(u"status"_s).toString(), u"CLOSED"_s);
        QCOMPARE(newest.value(u"variance_amount"_s).toDouble(), -5000.0);
        // Asks through the path without the .php ending, so both spellings have to reach the same
        // endpoint.
        const PortalReply again =
            m_call->get(u"/api/v1/ms/cashier-shifts"_s,
                        {{u"report_shift_id"_s, QString::number(shift.value(u"id"_s).toInt())}}, cashier);
        EXPECT_REPLY_OK(again);
        // The entire report is compared, not selected fields. The clock has not moved since the
        // close, so a field holding the time of the request would not be noticed here.
        QCOMPARE(dataOf(again), report);

        // A checkout after the close is refused: there is no open shift.
        EXPECT_REFUSED(
            sell(cashier, {u"TW01"_s}, {QJsonObject{{u"method"_s, u"CASH"_s}, {u"amount"_s, 175000}}}), 409,
            u"cashier_shift_closed"_s);
    }

    void closeRefusals()
    {
        const QString cashier = token(DemoSeed::cashierNo);
        EXPECT_REPLY_OK(m_call->post(shiftsPath, openBody(DemoSeed::cashierNo, password, 0), cashier));
        // Leaving the count out is refused as missing and is not taken as zero; a count of 0 has
        // to be sent explicitly.
        EXPECT_REFUSED(m_call->post(shiftsPath, {{u"action"_s, u"close"_s}}, cashier), 400,
                       u"closing_cash_required"_s);
        EXPECT_REFUSED(
            m_call->post(shiftsPath, {{u"action"_s, u"close"_s}, {u"closing_cash_actual"_s, -1}}, cashier),
            422, u"invalid_amount"_s);
        EXPECT_REFUSED(m_call->post(shiftsPath, {{u"action"_s, u"tutup"_s}}, cashier), 422,
                       u"unknown_action"_s);
        // None of the three refusals may have closed the shift, so the cashier can still sell.
        QCOMPARE(pageData(cashier).value(u"can_transact"_s), QJsonValue(true));
    }

    void reportsOfOtherCashiersNeedTheReportsPermission()
    {
        const QString owner = token(DemoSeed::ownerNo);
        const QString cashier = token(DemoSeed::cashierNo);
        const PortalReply opened = m_call->post(shiftsPath, openBody(DemoSeed::ownerNo, password, 0), owner);
        // The ID is read from the opening reply, whose status is not checked separately; a failed
        // opening would turn it into 0 and the refusal below would no longer test the owner's
        // shift.
        const QString ownerShift =
            QString::number(dataOf(opened).value(u"current"_s).toObject().value(u"id"_s).toInt());
        EXPECT_REFUSED(m_call->get(shiftsPath, {{u"report_shift_id"_s, ownerShift}}, cashier), 403,
                       u"forbidden"_s);

        // This test opens no shift for the cashier, so the row comes from the seeded history.
        const QJsonObject cashierShift =
            pageData(cashier).value(u"history"_s).toObject().value(u"rows"_s).toArray().first().toObject();
        const PortalReply report = m_call->get(
            shiftsPath, {{u"report_shift_id"_s, cashierShift.value(u"id"_s).toVariant().toString()}}, owner);
        EXPECT_REPLY_OK(report);
        QCOMPARE(dataOf(report).value(u"shift"_s).toObject().value(u"employee_no"_s).toString(),
                 DemoSeed::cashierNo);

        // A number that matches no shift is a 404, while text that is no number is a 400. The
        // owner's token is used because it may read other employees' reports, so permission does
        // not get in the way.
        EXPECT_REFUSED(m_call->get(shiftsPath, {{u"report_shift_id"_s, u"99999"_s}}, owner), 404,
                       u"cashier_shift_not_found"_s);
        EXPECT_REFUSED(m_call->get(shiftsPath, {{u"report_shift_id"_s, u"abc"_s}}, owner), 400,
                       u"invalid_shift_id"_s);
    }

    // The seeded past days of the cashier are closed shifts whose reports add up.
    void historyIsPagedTenAPageNewestFirst()
    {
        const QString cashier = token(DemoSeed::cashierNo);
        const QJsonObject first = pageData(cashier, 1).value(u"history"_s).toObject();
        const int total = first.value(u"total"_s).toInt();
        // The rest of the test needs a full first page and at least a second one, so a smaller
        // seed fails here with a clear reason.
        QVERIFY2(total > 10, "the seed should give more than one page of shifts");
        // Integer division rounded up: 23 shifts would give 32 / 10 = 3 pages, and 20 would give
        // 29 / 10 = 2.
        QCOMPARE(first.value(u"pages"_s).toInt(), (total + 9) / 10);
        QCOMPARE(first.value(u"page"_s).toInt(), 1);
        const QJsonArray rows = first.value(u"rows"_s).toArray();
        QCOMPARE(rows.size(), 10);
        // Compares neighbours as text, which follows time as long as the year comes first and each
        // part has a fixed width. Equal opening times would fail, since the comparison is strict.
        for (qsizetype i = 1; i < rows.size(); ++i)
            QVERIFY(rows.at(i - 1).toObject().value(u"opened_at"_s).toString() >
                    rows.at(i).toObject().value(u"opened_at"_s).toString());
        // Only the presence of the keys is checked, so a null value would pass.
        for (const QString &key :
             {u"id"_s, u"shift_date"_s, u"shift_name"_s, u"shift_code"_s, u"opened_at"_s, u"closed_at"_s,
              u"transaction_count"_s, u"cash_sales_amount"_s, u"non_cash_sales_amount"_s,
              u"variance_amount"_s, u"status_label"_s, u"status"_s})
            QVERIFY2(rows.first().toObject().contains(key), qPrintable(key));

        const QJsonObject last =
            pageData(cashier, first.value(u"pages"_s).toInt()).value(u"history"_s).toObject();
        // The last page holds what the full pages before it leave over: with 23 shifts on 3 pages
        // that is 23 - 20 = 3, and with 20 on 2 pages it is 10.
        QCOMPARE(last.value(u"rows"_s).toArray().size(), total - 10 * (first.value(u"pages"_s).toInt() - 1));
        // A page past the end answers the last page.
        QCOMPARE(pageData(cashier, 99).value(u"history"_s).toObject().value(u"page"_s),
                 last.value(u"page"_s));

        // Every seeded report adds up: expected = opening + cash, variance = counted - expected,
        // and the payments' total is the shift's gross.
        for (const QJsonValue &row : rows) {
            // One report is requested for each of the ten rows on the first page; older shifts are
            // not covered by these sums.
            const QJsonObject report = dataOf(m_call->get(
                shiftsPath, {{u"report_shift_id"_s, row.toObject().value(u"id"_s).toVariant().toString()}},
                cashier));
            const QJsonObject shift = report.value(u"shift"_s).toObject();
            QCOMPARE(shift.value(u"expected_cash"_s).toDouble(),
                     shift.value(u"opening_cash"_s).toDouble() +
                         shift.value(u"cash_sales_amount"_s).toDouble());
            QCOMPARE(shift.value(u"variance_amount"_s).toDouble(),
                     shift.value(u"closing_cash_actual"_s).toDouble() -
                         shift.value(u"expected_cash"_s).toDouble());
            double paid = 0;
            for (const QJsonValue &payment : report.value(u"payments"_s).toArray())
                paid += payment.toObject().value(u"amount"_s).toDouble();
            // Ties the payment rows to the shift's own total, so a payment missing from the report
            // or listed twice shows up here.
            QCOMPARE(paid, shift.value(u"gross_paid"_s).toDouble());
            QCOMPARE(report.value(u"transactions"_s).toArray().size(),
                     shift.value(u"transaction_count"_s).toInt());
        }
    }
};

// Runs the class with a core application only, so no display is needed. The moc include after it
// is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCashierShiftPortal)
#include "test_cashier_shift_portal.moc"
