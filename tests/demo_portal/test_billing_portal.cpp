/*
 * Drives the payments, invoices and expenses endpoints of a demo portal and compares their answers
 * with figures read straight from the portal's database. QTest runs init before each test function
 * and each data row, so a test starts from a newly seeded portal, a clock fixed at 14 March 2026,
 * 09:30, and two logged-in employees. Small helpers build the requests and hand back either the
 * whole reply or its data object. No shift is open after init: a test that wants a payment
 * accepted has to open the morning shift first. Refusals are checked together with row counts, to
 * show that nothing was written.
 */
#include "cashier_shift_endpoint.h"
#include "expenses_endpoint.h"
#include "patients_endpoint.h"
#include "payments_endpoint.h"
#include "portal_caller.h"
#include "portal_json.h"
#include "services_endpoint.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The tests post and read through the .php form of each path; everyPathFormServesTheList shows
// that the payments list also answers with a trailing slash and with no suffix.
const QString paymentsPath = u"/api/v1/ms/payments.php"_s;
const QString invoicesPath = u"/api/v1/ms/invoices.php"_s;
const QString expensesPath = u"/api/v1/ms/expenses.php"_s;

// Builds the payments array of a request in the order given. The order matters, because the portal
// works through the lines one by one: a TRANSFER of 1200000 followed by CASH 20000 is refused on a
// balance of 1200000, since the first line has already covered it.
QJsonArray parts(std::initializer_list<std::pair<QString, double>> lines)
{
    QJsonArray list;
    for (const auto &[method, amount] : lines)
        list.append(QJsonObject{{u"method"_s, method}, {u"amount"_s, amount}});
    return list;
}

// Takes one field out of each row as text and keeps the row order. The tests compare such a list
// with a sorted copy of itself to prove the order of an answer, or search it for one number.
QStringList texts(const QJsonArray &rows, const QString &key)
{
    QStringList values;
    for (const QJsonValue &row : rows)
        values.append(portaljson::text(row.toObject().value(key)));
    return values;
}

} // namespace

// The billing endpoints of the demo portal: the invoice work list in its two categories, the
// invoice detail, payments on invoices (shift, rules, idempotency, the shift's figures), the
// transaction history, invoices made by hand, and the clinic expenses.
class TestBillingPortal : public QObject
{
    Q_OBJECT

private:
    // The portal's clock: the lambda given to startDemoPortal reads this member whenever the
    // portal asks for the time. The dates written into the tests, such as tomorrow being
    // 2026-03-15, depend on the value set in init.
    QDateTime m_now;
    std::unique_ptr<DemoPortal> m_portal;
    // Built on the portal object, so it is created after m_portal and released before it.
    std::unique_ptr<PortalCaller> m_call;
    // The owner reads the lists and posts invoices and expenses; the cashier takes payments. Both
    // tokens belong to one portal and are fetched anew in init, since the portal is replaced for
    // each test.
    QString m_owner;
    QString m_cashier;

    PortalDatabase &db() { return m_portal->database(); }

    // Pairs a device and then logs the employee in on it. Each call pairs again, so a test can
    // hold the tokens of several employees side by side.
    QString token(const QString &employeeNo) { return m_call->login(m_call->pair(u"Kasir Depan"_s), employeeNo); }

    // Reads one page of the work list as the owner. The status is not looked at here, so a refused
    // request shows up in the caller as missing rows or counts.
    QJsonObject billing(const QString &category, const QString &q = {}, int page = 1, int limit = 20)
    {
        const PortalReply reply = m_call->get(paymentsPath,
                                              {{u"view"_s, u"billing"_s},
                                               {u"category"_s, category},
                                               {u"q"_s, q},
                                               {u"page"_s, QString::number(page)},
                                               {u"limit"_s, QString::number(limit)}},
                                              m_owner);
        return dataOf(reply);
    }

    // The same for the transaction history, with a fixed limit of 20 rows a page.
    QJsonObject history(const QString &q = {}, int page = 1)
    {
        return dataOf(m_call->get(
            paymentsPath,
            {{u"view"_s, u"transactions"_s}, {u"q"_s, q}, {u"page"_s, QString::number(page)}, {u"limit"_s, u"20"_s}},
            m_owner));
    }

    // The open installment due in eight days (a package, Rp 1.200.000 left).
    QJsonObject openInvoice()
    {
        // The invoice is recognised by the amount still open, not by an id. It is therefore found
        // only until something is paid on it: after a payment of 300000 the balance is 900000 and
        // this returns an empty object. Tests that pay twice keep the id from the first call.
        const QJsonArray rows = billing(u"unpaid"_s).value(u"rows"_s).toArray();
        for (const QJsonValue &row : rows)
            if (portaljson::number(row.toObject().value(u"outstanding_amount"_s)) == 1200000)
                return row.toObject();
        return {};
    }

    // Posts one payment on an invoice, as the cashier unless another token is given. The reply is
    // returned unchecked, because half of the callers expect a refusal.
    PortalReply pay(const QJsonValue &invoiceId, const QJsonArray &lines, const QString &key = {},
                    const QString &employeeToken = {})
    {
        QHash<QByteArray, QByteArray> headers;
        // Without a key the header is left out altogether, not sent empty.
        if (!key.isEmpty())
            headers.insert("Idempotency-Key", key.toUtf8());
        return m_call->post(paymentsPath,
                            {{u"invoice_id"_s, invoiceId}, {u"notes"_s, u"cicilan kedua"_s}, {u"payments"_s, lines}},
                            employeeToken.isEmpty() ? m_cashier : employeeToken, headers);
    }

    // Counts rows of the payments table. A refused or repeated payment must leave the number as it
    // was, an accepted one raises it by one however many parts it has.
    qint64 paymentCount() { return db().count(u"payments"_s); }

private Q_SLOTS:
    // A failed check in here makes QTest skip the test function, so no test runs with an empty
    // token.
    void init()
    {
        // The time has to be set before the portal starts, because the seed and the logins may
        // already ask for it.
        m_now = QDateTime(QDate(2026, 3, 14), QTime(9, 30));
        m_portal = startDemoPortal([this] { return m_now; });
        m_call = std::make_unique<PortalCaller>(*m_portal);
        m_owner = token(DemoSeed::ownerNo);
        m_cashier = token(DemoSeed::cashierNo);
        QVERIFY(!m_owner.isEmpty() && !m_cashier.isEmpty());
    }

    void cleanup()
    {
        // The caller goes first, since it was built on the portal that the next line destroys.
        m_call.reset();
        m_portal.reset();
    }

    // ---- the work list ---------------------------------------------------------------------------

    void openInvoicesComeByDueDateWithTheirCount()
    {
        // Page 1 with the default limit of 20. The comparisons of rows with the count and the
        // total hold as long as the open invoices fit on that one page.
        const QJsonObject data = billing(u"unpaid"_s);
        const QJsonArray rows = data.value(u"rows"_s).toArray();
        QCOMPARE(data.value(u"counts"_s).toObject().value(u"unpaid"_s).toInt(), rows.size());
        QCOMPARE(data.value(u"total"_s).toInt(), rows.size());
        QVERIFY(rows.size() >= 4);
        // The dates are text with the year first, so sorting them as text sorts them by time.
        QStringList due = texts(rows, u"due_at"_s);
        QStringList sorted = due;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(due, sorted);
        // Overdue, due today and due later are all seeded.
        QVERIFY(due.contains(portaljson::dateText(m_now.date())));
        // The list has just been shown to be sorted, so its first entry is the earliest date and
        // its last entry the latest.
        QVERIFY(due.first() < portaljson::dateText(m_now.date()));
        QVERIFY(due.last() > portaljson::dateText(m_now.date()));
        // The bar is half a cent and not zero, so a remainder left over from floating-point
        // arithmetic fails here and does not pass for an open balance.
        for (const QJsonValue &row : rows)
            QVERIFY(portaljson::number(row.toObject().value(u"outstanding_amount"_s)) > 0.005);
    }

    void paidInvoicesArePagedLatestFirstAndSearchable()
    {
        // A small page of 5, to have more than one page. Its page count is used again at the end
        // for the request beyond the last page.
        const QJsonObject first = billing(u"paid"_s, {}, 1, 5);
        QCOMPARE(first.value(u"rows"_s).toArray().size(), 5);
        QVERIFY(first.value(u"pages"_s).toInt() > 1);
        // Up to 100 rows at once, so the order is checked across the borders of the small pages
        // too.
        const QJsonObject all = billing(u"paid"_s, {}, 1, 100);
        const QStringList paidAt = texts(all.value(u"rows"_s).toArray(), u"last_paid_at"_s);
        QStringList sorted = paidAt;
        // Newest first, as text. Two invoices paid at the same moment compare equal, so their
        // order among themselves does not matter.
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        QCOMPARE(paidAt, sorted);
        // The settled installments are among them, typed as installments.
        QVERIFY(texts(all.value(u"rows"_s).toArray(), u"transaction_type"_s).count(u"CICILAN"_s) >= 2);

        // Any paid invoice would do; the fourth exists because the page of 5 was full. Its
        // complete number must find that invoice and no other.
        const QString number = portaljson::text(all.value(u"rows"_s).toArray().at(3).toObject().value(u"invoice_no"_s));
        const QJsonArray found = billing(u"paid"_s, number).value(u"rows"_s).toArray();
        QCOMPARE(found.size(), 1);
        QCOMPARE(portaljson::text(found.first().toObject().value(u"invoice_no"_s)), number);
        // A page beyond the end comes back as the last page.
        QCOMPARE(billing(u"paid"_s, {}, 999, 5).value(u"page"_s).toInt(), first.value(u"pages"_s).toInt());
    }

    void everyPathFormServesTheList()
    {
        for (const QString &path : {u"/api/v1/ms/payments.php"_s, u"/api/v1/ms/payments/"_s, u"/api/v1/ms/payments"_s}) {
            const PortalReply reply = m_call->get(path, {{u"view"_s, u"billing"_s}, {u"category"_s, u"unpaid"_s}}, m_owner);
            EXPECT_REPLY_OK(reply);
        }
    }

    void readersNeedABillingPermission()
    {
        // The front desk is logged in but lacks the right, which gives 403. The last request
        // carries no employee token at all and gets 401 with another code, so a client can tell a
        // missing login from a missing right.
        const QString frontDesk = token(DemoSeed::frontDeskNo);
        EXPECT_REFUSED(m_call->get(paymentsPath, {{u"view"_s, u"billing"_s}}, frontDesk), 403, u"forbidden"_s);
        EXPECT_REFUSED(m_call->get(paymentsPath, {{u"view"_s, u"transactions"_s}}, frontDesk), 403, u"forbidden"_s);
        EXPECT_REFUSED(m_call->get(paymentsPath, {{u"view"_s, u"billing"_s}}), 401, u"employee_login_required"_s);
    }

    void detailHoldsItemsAndPaymentsLatestFirst()
    {
        // The installment settled in two payments.
        const QJsonArray paid = billing(u"paid"_s, {}, 1, 100).value(u"rows"_s).toArray();
        // There is no break in the loop, so the last invoice with two payments is kept. Any of
        // them serves, and the check after the loop makes sure there was one.
        QJsonObject settled;
        for (const QJsonValue &row : paid)
            if (portaljson::integer(row.toObject().value(u"payment_count"_s)) == 2)
                settled = row.toObject();
        QVERIFY(!settled.isEmpty());
        // The same path answers with a single invoice when invoice_id is given in place of a view.
        // The id travels as text because it is a query parameter.
        const QJsonObject detail = dataOf(m_call->get(paymentsPath, {{u"invoice_id"_s, portaljson::text(settled.value(u"id"_s))}}, m_owner));
        QCOMPARE(detail.value(u"items"_s).toArray().size(), 1);
        const QJsonArray payments = detail.value(u"payments"_s).toArray();
        QCOMPARE(payments.size(), 2);
        // Strictly later: two payments with the same time would fail here, so the seeded ones must
        // lie apart.
        QVERIFY(portaljson::text(payments.at(0).toObject().value(u"paid_at"_s)) >
                portaljson::text(payments.at(1).toObject().value(u"paid_at"_s)));
        // Only the presence of the key is asked for; its value may be null.
        QVERIFY(payments.at(0).toObject().contains(u"shift_code"_s));
        QCOMPARE(payments.at(0).toObject().value(u"parts"_s).toArray().size(), 1);

        EXPECT_REFUSED(m_call->get(paymentsPath, {{u"invoice_id"_s, u"999999"_s}}, m_owner), 404, u"invoice_not_found"_s);
    }

    // ---- payments on invoices ------------------------------------------------------------------

    void aPaymentNeedsTheEmployeesOpenShift()
    {
        // The invoice is a payable one, which the next line makes sure of. The missing shift is
        // then the one reason left for the refusal.
        const QJsonObject invoice = openInvoice();
        QVERIFY(!invoice.isEmpty());
        const qint64 before = paymentCount();
        // A closed shift is a conflict with the present state and gives 409, unlike the 422 of a
        // payment that breaks a rule.
        EXPECT_REFUSED(pay(invoice.value(u"id"_s), parts({{u"CASH"_s, 100000}})), 409, u"cashier_shift_closed"_s);
        QCOMPARE(paymentCount(), before);
    }

    void aPaymentIsBookedToTheShiftWithItsChange()
    {
        // Fetched before the payment, because openInvoice looks for the unpaid balance that the
        // payment is about to clear.
        const QJsonObject invoice = openInvoice();
        EXPECT_REPLY_OK(m_call->openMorningShift(m_cashier, DemoSeed::cashierNo));
        // 700000 in cash and 500000 by transfer make exactly 1200000, so the bill is settled with
        // no change and nothing is left open.
        const PortalReply reply = pay(invoice.value(u"id"_s), parts({{u"CASH"_s, 700000}, {u"TRANSFER"_s, 500000}}));
        EXPECT_REPLY_OK(reply);
        const QJsonObject payment = dataOf(reply);
        QCOMPARE(payment.value(u"amount"_s).toDouble(), 1200000.0);
        QCOMPARE(payment.value(u"change_amount"_s).toDouble(), 0.0);
        QCOMPARE(payment.value(u"outstanding_after"_s).toDouble(), 0.0);
        QCOMPARE(payment.value(u"shift_code"_s).toString(), u"PAGI"_s);
        QCOMPARE(payment.value(u"notes"_s).toString(), u"cicilan kedua"_s);
        // Read from the database and not from the answer, to show that the payment was also
        // written to the invoice.
        const QJsonObject after = *BillingRecords::invoice(db(), portaljson::integer(invoice.value(u"id"_s)));
        QCOMPARE(after.value(u"status"_s).toString(), u"PAID"_s);
        QCOMPARE(after.value(u"outstanding_amount"_s).toDouble(), 0.0);

        // The shift's figures and its close report count it: the cash as cash, the transfer not.
        const std::optional<QJsonObject> open =
            CashierShiftEndpoint::openShiftOf(db(), db().scalar(u"SELECT id FROM employees WHERE employee_no = ?"_s,
                                                                {DemoSeed::cashierNo})
                                                        .toLongLong());
        // openShiftOf wants the employee's row id, which the SELECT above finds from the employee
        // number. Without this check an empty optional would be dereferenced below.
        QVERIFY(open.has_value());
        const CashierShiftEndpoint::ShiftFigures figures =
            CashierShiftEndpoint::figuresOf(db(), portaljson::integer(open->value(u"id"_s)));
        // The shift was opened a moment ago in this test, so its figures are those of this one
        // payment. The split shows that the sums go by the parts of a payment and not by the
        // payment as a whole.
        QCOMPARE(figures.cashSales, 700000.0);
        QCOMPARE(figures.nonCashSales, 500000.0);
        const QJsonObject report = CashierShiftEndpoint::shiftReport(db(), *open, DemoSeed::clinicName);
        QVERIFY(texts(report.value(u"payments"_s).toArray(), u"transaction_no"_s)
                    .contains(payment.value(u"transaction_no"_s).toString()));

        // Settled: a further payment is refused.
        EXPECT_REFUSED(pay(invoice.value(u"id"_s), parts({{u"CASH"_s, 1000}})), 422, u"invoice_settled"_s);
    }

    void paymentRulesAreTheCalculators_data()
    {
        // Each row is paid on the invoice with 1200000 open. A row with a message expects a
        // refusal, and its applied and change columns are then not read.
        QTest::addColumn<QJsonArray>("lines");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<double>("applied");
        QTest::addColumn<double>("change");
        // Of 1250000 in cash, 1200000 is applied and 50000 goes back as change.
        QTest::newRow("cash above the balance gives change")
            << parts({{u"CASH"_s, 1250000}}) << QString() << 1200000.0 << 50000.0;
        // The same amount as in the cash row, by QRIS: there is no change for a payment without
        // cash, so the extra 50000 is an error.
        QTest::newRow("non-cash above the balance")
            << parts({{u"QRIS"_s, 1250000}})
            << u"Nominal QRIS melebihi sisa tagihan. Kembalian hanya berlaku untuk Cash / Tunai."_s << 0.0 << 0.0;
        // The transfer brings the balance to 0. The cash line after it is refused although cash
        // may exceed a balance, because there is no balance left for it to pay.
        QTest::newRow("a part after the balance is covered")
            << parts({{u"TRANSFER"_s, 1200000}, {u"CASH"_s, 20000}})
            << u"Tagihan sudah terpenuhi. Hapus metode pembayaran tambahan yang tidak diperlukan."_s << 0.0 << 0.0;
        // A part payment is accepted without an equal remainder being named: 200000 is applied and
        // 1000000 stays open.
        QTest::newRow("part of the balance") << parts({{u"DEBIT"_s, 200000}}) << QString() << 200000.0 << 0.0;
    }
    void paymentRulesAreTheCalculators()
    {
        QFETCH(QJsonArray, lines);
        QFETCH(QString, message);
        QFETCH(double, applied);
        QFETCH(double, change);
        // Needed in each row, as each row has a portal of its own with no shift open.
        EXPECT_REPLY_OK(m_call->openMorningShift(m_cashier, DemoSeed::cashierNo));
        const qint64 before = paymentCount();
        const PortalReply reply = pay(openInvoice().value(u"id"_s), lines);
        if (!message.isEmpty()) {
            EXPECT_REFUSED(reply, 422, u"payment_invalid"_s);
            // The refusals in this table share one error code, so the text is what tells which
            // rule applied.
            QCOMPARE(reply.body.value(u"message"_s).toString(), message);
            QCOMPARE(paymentCount(), before);
            return;
        }
        EXPECT_REPLY_OK(reply);
        QCOMPARE(dataOf(reply).value(u"amount"_s).toDouble(), applied);
        QCOMPARE(dataOf(reply).value(u"change_amount"_s).toDouble(), change);
        // One payment row more, also proof that the count above would have noticed a refused
        // payment being stored.
        QCOMPARE(paymentCount(), before + 1);
    }

    void aResendWithTheSameKeyRecordsOnePayment()
    {
        EXPECT_REPLY_OK(m_call->openMorningShift(m_cashier, DemoSeed::cashierNo));
        // The id is kept because after the first payment 900000 is open and openInvoice would no
        // longer find the invoice.
        const QJsonValue id = openInvoice().value(u"id"_s);
        const qint64 before = paymentCount();
        const PortalReply first = pay(id, parts({{u"CASH"_s, 300000}}), u"key-1"_s);
        // Same key and same body. Booked a second time, it would take another 300000 off the
        // balance.
        const PortalReply again = pay(id, parts({{u"CASH"_s, 300000}}), u"key-1"_s);
        EXPECT_REPLY_OK(first);
        EXPECT_REPLY_OK(again);
        // The whole body must match, transaction number included, so a client that lost the first
        // answer sees no difference.
        QCOMPARE(again.body, first.body);
        QCOMPARE(paymentCount(), before + 1);
        // A key stands for one request. With 100000 in place of 300000 it is another request and
        // is refused, neither booked nor answered with the first payment.
        EXPECT_REFUSED(pay(id, parts({{u"CASH"_s, 100000}}), u"key-1"_s), 422, u"idempotency_key_reused"_s);
        QCOMPARE(paymentCount(), before + 1);
    }

    void takingPaymentsNeedsItsPermission()
    {
        // No shift is open for this employee either, yet the answer is 403 and not the 409 of a
        // closed shift: the right is checked first.
        const QString frontDesk = token(DemoSeed::frontDeskNo);
        EXPECT_REFUSED(pay(openInvoice().value(u"id"_s), parts({{u"CASH"_s, 1000}}), {}, frontDesk), 403,
                       u"forbidden"_s);
    }

    // ---- the history ---------------------------------------------------------------------------

    void historyListsEachTransactionOnceNewestFirst()
    {
        const QJsonObject page = history();
        const QJsonArray rows = page.value(u"rows"_s).toArray();
        // Holds for the seeded data, where the number of history entries equals the number of
        // payment rows. A checkout without money adds an entry that has no payment, as the next
        // test shows.
        QCOMPARE(page.value(u"total"_s).toInt(), paymentCount());
        // A full page, so the seed must hold at least 20 transactions.
        QVERIFY(rows.size() == 20);
        const QStringList at = texts(rows, u"event_at"_s);
        QStringList sorted = at;
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        QCOMPARE(at, sorted);
        // The newest entry stands for the rest. Each listed field must give some text, numbers
        // such as amount and invoice_id included.
        const QJsonObject row = rows.first().toObject();
        for (const QString &key : {u"transaction_no"_s, u"display_invoice_no"_s, u"patient_name"_s, u"no_rm"_s,
                                   u"methods"_s, u"cashier_name"_s, u"amount"_s, u"invoice_id"_s})
            QVERIFY2(!portaljson::text(row.value(key)).isEmpty(), qPrintable(key));

        // Every number once, over all pages.
        QStringList numbers;
        // All pages are read again from the first, using the page count of the first answer.
        for (int p = 1; p <= page.value(u"pages"_s).toInt(); ++p)
            numbers += texts(history({}, p).value(u"rows"_s).toArray(), u"transaction_no"_s);
        // The rows of all pages add up to the total, and the set below has as many members as the
        // list. Together this means no entry is missing and none appears on two pages.
        QCOMPARE(numbers.size(), page.value(u"total"_s).toInt());
        QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), numbers.size());

        const QString invoiceNo = portaljson::text(row.value(u"display_invoice_no"_s));
        // An invoice can have several payments, so more than one hit is fine as long as each one
        // belongs to that invoice.
        const QJsonArray found = history(invoiceNo).value(u"rows"_s).toArray();
        QVERIFY(!found.isEmpty());
        for (const QJsonValue &hit : found)
            QCOMPARE(portaljson::text(hit.toObject().value(u"display_invoice_no"_s)), invoiceNo);
    }

    void aCheckoutWithoutMoneyIsInTheHistoryFromItsInvoice()
    {
        // A fully certified patient: the benefit covers the whole bill, nothing is paid.
        EXPECT_REPLY_OK(m_call->openMorningShift(m_cashier, DemoSeed::cashierNo));
        // Counted after the shift is opened and before the sale, so the difference is due to the
        // checkout alone.
        const qint64 before = history().value(u"total"_s).toInt();
        // An empty list of payments is accepted for LUNAS here because the total is 0. With any
        // amount left to pay it would be refused as insufficient.
        const PortalReply sale = m_call->post(u"/api/v1/ms/cashier.php"_s,
                                              {{u"action"_s, u"checkout"_s},
                                               {u"no_rm"_s, u"240022"_s},
                                               {u"items"_s, QJsonArray{QJsonObject{{u"service_code"_s, u"TP01"_s}, {u"quantity"_s, 1}}}},
                                               {u"transaction_type"_s, u"LUNAS"_s},
                                               {u"payments"_s, QJsonArray()}},
                                              m_cashier);
        EXPECT_REPLY_OK(sale);
        QCOMPARE(history().value(u"total"_s).toInt(), before + 1);
        // The transaction number finds the entry although no money was taken.
        const QJsonArray found = history(dataOf(sale).value(u"transaction_no"_s).toString()).value(u"rows"_s).toArray();
        QCOMPARE(found.size(), 1);
        const QJsonObject row = found.first().toObject();
        // The entry leads to the invoice, and BENEFIT stands where the payment methods would be. A
        // history built from the payment rows alone would lack this sale.
        QCOMPARE(row.value(u"invoice_id"_s), dataOf(sale).value(u"invoice_id"_s));
        QCOMPARE(row.value(u"methods"_s).toString(), u"BENEFIT"_s);
        QCOMPARE(row.value(u"amount"_s).toDouble(), 0.0);
    }

    // ---- invoices made by hand -----------------------------------------------------------------

    void anOlderBillIsBroughtInWithWhatWasPaid()
    {
        const QJsonObject service = *ServicesEndpoint::serviceByCode(db(), u"PKFT4"_s);
        const QJsonObject patient = *PatientsEndpoint::patientAt(db(), 30);
        // The catalogue price is the reference for all bills below; the amounts are chosen
        // relative to it, so the test does not depend on its value.
        const double price = service.value(u"base_price"_s).toDouble();
        // Makes a bill with one item. The total and the item's price come from the same argument
        // and so agree with each other, which leaves the catalogue price as the one thing a wrong
        // amount can contradict.
        const auto body = [&](double unitPrice, double opening, const QJsonValue &due) {
            return QJsonObject{
                {u"no_rm"_s, patient.value(u"no_rm"_s)},
                {u"patient_name"_s, patient.value(u"nama_pasien"_s)},
                {u"service_name"_s, service.value(u"service_name"_s)},
                {u"total_amount"_s, unitPrice},
                {u"opening_paid_amount"_s, opening},
                {u"items"_s, QJsonArray{QJsonObject{{u"service_catalog_id"_s, service.value(u"id"_s)},
                                                    {u"service_code"_s, u"PKFT4"_s},
                                                    {u"quantity"_s, 1},
                                                    {u"unit_price"_s, unitPrice},
                                                    {u"discount_amount"_s, 0}}}},
                {u"due_at"_s, due},
                {u"notes"_s, u"dari buku kas"_s}};
        };
        // 1000 below the catalogue price is refused even for the owner: the price is looked up and
        // not taken from the request.
        EXPECT_REFUSED(m_call->post(invoicesPath, body(price - 1000, 0, QJsonValue()), m_owner), 422,
                       u"price_mismatch"_s);
        // One rupiah more paid than billed. The opening amount may equal the total, as the settled
        // bill further down does, but not exceed it.
        EXPECT_REFUSED(m_call->post(invoicesPath, body(price, price + 1, QJsonValue()), m_owner), 422,
                       u"opening_paid_exceeds"_s);
        // This bill is otherwise acceptable, so the refusal comes from the missing right.
        EXPECT_REFUSED(m_call->post(invoicesPath, body(price, 0, QJsonValue()), token(DemoSeed::frontDeskNo)), 403,
                       u"forbidden"_s);

        const PortalReply made = m_call->post(invoicesPath, body(price, 200000, u"2031-03-05"_s), m_owner);
        EXPECT_REPLY_OK(made);
        const QJsonObject invoice = dataOf(made);
        // The request names no transaction type. It follows from the money: part of the price is
        // still open, so the invoice is an installment with status PARTIAL.
        QCOMPARE(invoice.value(u"transaction_type"_s).toString(), u"CICILAN"_s);
        QCOMPARE(invoice.value(u"status"_s).toString(), u"PARTIAL"_s);
        QCOMPARE(invoice.value(u"opening_paid_amount"_s).toDouble(), 200000.0);
        QCOMPARE(invoice.value(u"paid_amount"_s).toDouble(), 200000.0);
        QCOMPARE(invoice.value(u"outstanding_amount"_s).toDouble(), price - 200000);
        QCOMPARE(invoice.value(u"due_at"_s).toString(), u"2031-03-05"_s);
        // The opening amount counts towards paid_amount but is not stored as a payment, so the
        // invoice has none to list.
        QCOMPARE(invoice.value(u"payments"_s).toArray().size(), 0);
        QVERIFY(texts(billing(u"unpaid"_s).value(u"rows"_s).toArray(), u"invoice_no"_s)
                    .contains(invoice.value(u"invoice_no"_s).toString()));

        // Paid in full before the system: settled at once, without a due date.
        const QJsonObject settled = dataOf(m_call->post(invoicesPath, body(price, price, QJsonValue()), m_owner));
        // Opening amount and total are equal here, so nothing is open and the type becomes LUNAS.
        QCOMPARE(settled.value(u"status"_s).toString(), u"PAID"_s);
        QCOMPARE(settled.value(u"transaction_type"_s).toString(), u"LUNAS"_s);

        // Saved again with its key after a lost answer: the first invoice comes back, no second
        // one is made; the key with another bill is refused.
        const QHash<QByteArray, QByteArray> key{{"Idempotency-Key", "tagihan-7f3c"}};
        const qint64 before = db().count(u"invoices"_s);
        // An open balance with a null due date is accepted for an invoice made by hand, unlike an
        // installment sold at the cashier.
        const QJsonObject first = dataOf(m_call->post(invoicesPath, body(price, 100000, QJsonValue()), m_owner, key));
        const QJsonObject again = dataOf(m_call->post(invoicesPath, body(price, 100000, QJsonValue()), m_owner, key));
        QCOMPARE(again.value(u"invoice_no"_s), first.value(u"invoice_no"_s));
        // The count also guards the comparison above it: had neither post made an invoice, two
        // missing numbers would compare equal there.
        QCOMPARE(db().count(u"invoices"_s), before + 1);
        // The opening amount differs, 50000 in place of 100000, so the key now stands for another
        // bill.
        EXPECT_REFUSED(m_call->post(invoicesPath, body(price, 50000, QJsonValue()), m_owner, key), 422,
                       u"idempotency_key_reused"_s);
        QCOMPARE(db().count(u"invoices"_s), before + 1);
    }

    // ---- expenses ------------------------------------------------------------------------------

    void aMonthHasItsEntriesCategoriesAndYear()
    {
        const QJsonObject data =
            dataOf(m_call->get(expensesPath, {{u"month"_s, u"2026-03"_s}}, m_owner));
        const QJsonArray rows = data.value(u"rows"_s).toArray();
        QVERIFY(rows.size() >= 3);
        // The sum and the number of entries that are not voided, worked out here by hand. The
        // summary, the categories and the month's figure of the year are then held against them.
        double live = 0;
        int liveCount = 0;
        bool voidedSeen = false;
        for (const QJsonValue &value : rows) {
            const QJsonObject row = value.toObject();
            QVERIFY(portaljson::text(row.value(u"expense_date"_s)).startsWith(u"2026-03"_s));
            // A live entry has voided_at as JSON null. If the key were missing, the value would be
            // undefined, which isNull does not accept, and the entry would count as voided.
            if (row.value(u"voided_at"_s).isNull()) {
                live += row.value(u"amount"_s).toDouble();
                ++liveCount;
            } else {
                voidedSeen = true;
            }
        }
        // Without a voided entry in the month, the sums would agree even if the portal counted
        // voided entries, and the test would prove nothing about them.
        QVERIFY(voidedSeen);
        const QJsonObject summary = data.value(u"summary"_s).toObject();
        QCOMPARE(summary.value(u"count"_s).toInt(), liveCount);
        QCOMPARE(summary.value(u"amount"_s).toDouble(), live);
        double perCategory = 0;
        for (const QJsonValue &category : data.value(u"categories"_s).toArray())
            perCategory += category.toObject().value(u"total_amount"_s).toDouble();
        // The amounts are added in another order than above; QCOMPARE allows doubles a small
        // relative difference, so rounding does not matter.
        QCOMPARE(perCategory, live);
        const QJsonArray annual = data.value(u"annual"_s).toArray();
        // One figure a month, counted from 0: index 2 is March and must equal the live sum, index
        // 11 is December, which lies ahead of the clock and is 0.
        QCOMPARE(annual.size(), 12);
        QCOMPARE(annual.at(2).toDouble(), live);
        QVERIFY(annual.at(1).toDouble() > 0); // February of the seeded year
        QCOMPARE(annual.at(11).toDouble(), 0.0);

        // Month 13 has the right form but does not exist; it is refused and not answered with an
        // empty month.
        EXPECT_REFUSED(m_call->get(expensesPath, {{u"month"_s, u"2026-13"_s}}, m_owner), 422, u"invalid_month"_s);
        // Expenses are money out of the clinic: the cashier without the reports right is refused.
        EXPECT_REFUSED(m_call->get(expensesPath, {{u"month"_s, u"2026-03"_s}}, m_cashier), 403, u"forbidden"_s);
    }

    void aRepeatedRequestIdRecordsNothingNew()
    {
        // The request id is part of the body, where payments and invoices carry their key in a
        // header. The amount is sent as text and comes back as the number 150000.5.
        const QJsonObject entry{{u"action"_s, u"create"_s},       {u"request_id"_s, u"EXP_1_abcdef0123456789abcdef01"_s},
                                {u"expense_date"_s, u"2026-03-10"_s}, {u"category"_s, u"SUPPLIES"_s},
                                {u"amount"_s, u"150000.5"_s},     {u"description"_s, u"Tinta printer"_s},
                                {u"payment_method"_s, u"CASH"_s}, {u"vendor_name"_s, u"Toko ATK"_s},
                                {u"receipt_no"_s, u"NT-9"_s}};
        const qint64 before = db().count(u"expenses"_s);
        const PortalReply first = m_call->post(expensesPath, entry, m_owner);
        EXPECT_REPLY_OK(first);
        QCOMPARE(dataOf(first).value(u"amount"_s).toDouble(), 150000.5);
        // Marks the entry as made in this system, which is what later allows it to be voided.
        QCOMPARE(dataOf(first).value(u"source_system"_s).toString(), ExpensesEndpoint::ownSource);
        const PortalReply again = m_call->post(expensesPath, entry, m_owner);
        EXPECT_REPLY_OK(again);
        // The repeat succeeds and names the entry of the first request, so a client may send again
        // after a lost answer.
        QCOMPARE(dataOf(again).value(u"id"_s), dataOf(first).value(u"id"_s));
        QCOMPARE(db().count(u"expenses"_s), before + 1);

        // A copy that differs in the amount alone. The same request id with other content is
        // refused, and the stored entry is not overwritten.
        QJsonObject changed = entry;
        changed.insert(u"amount"_s, u"99000"_s);
        EXPECT_REFUSED(m_call->post(expensesPath, changed, m_owner), 422, u"request_id_reused"_s);
        QCOMPARE(db().count(u"expenses"_s), before + 1);
    }

    void anEntryIsChecked_data()
    {
        // Each row names one field of a valid entry, the bad value for it and the error code
        // expected.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("code");
        // Two decimals are the limit being tested: 150000.555 has three, while 150000.5 is
        // accepted in the test above.
        QTest::newRow("three decimals") << u"amount"_s << QJsonValue(u"150000.555"_s) << u"invalid_amount"_s;
        QTest::newRow("zero") << u"amount"_s << QJsonValue(u"0.00"_s) << u"invalid_amount"_s;
        // Refused for its length; the value itself is a plain positive number.
        QTest::newRow("thirteen digits") << u"amount"_s << QJsonValue(u"1234567890123"_s) << u"invalid_amount"_s;
        // The clock stands at 14 March 2026, so this is the first day in the future.
        QTest::newRow("tomorrow") << u"expense_date"_s << QJsonValue(u"2026-03-15"_s) << u"invalid_expense_date"_s;
        // The last day before the earliest year allowed.
        QTest::newRow("before 2020") << u"expense_date"_s << QJsonValue(u"2019-12-31"_s) << u"invalid_expense_date"_s;
        QTest::newRow("unknown category") << u"category"_s << QJsonValue(u"GIFTS"_s) << u"invalid_category"_s;
        // Blanks alone count as no description.
        QTest::newRow("no description") << u"description"_s << QJsonValue(u"  "_s) << u"description_required"_s;
        QTest::newRow("no request id") << u"request_id"_s << QJsonValue(QString()) << u"invalid_request_id"_s;
    }
    void anEntryIsChecked()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, code);
        QJsonObject entry{{u"action"_s, u"create"_s},       {u"request_id"_s, u"EXP_2_00112233445566778899aabb"_s},
                          {u"expense_date"_s, u"2026-03-10"_s}, {u"category"_s, u"RENT"_s},
                          {u"amount"_s, u"1000"_s},         {u"description"_s, u"Sewa"_s},
                          {u"payment_method"_s, u"TRANSFER"_s}};
        // Replaces the valid value under that key. The other fields stay acceptable, so the code
        // in the answer can only stem from this one.
        entry.insert(key, value);
        const qint64 before = db().count(u"expenses"_s);
        EXPECT_REFUSED(m_call->post(expensesPath, entry, m_owner), 422, code);
        QCOMPARE(db().count(u"expenses"_s), before);
    }

    void onlyOwnEntriesAreVoidedAndThenCountNowhere()
    {
        // Reads the month afresh on each call, so it can be compared before and after the void.
        const auto month = [this] { return dataOf(m_call->get(expensesPath, {{u"month"_s, u"2026-03"_s}}, m_owner)); };
        const QJsonObject before = month();
        QJsonObject own;
        QJsonObject foreign;
        // Picks one entry made in this system and one from another source. The conditional chooses
        // which of the two variables is assigned, and the last entry of each kind stays.
        for (const QJsonValue &value : before.value(u"rows"_s).toArray()) {
            const QJsonObject row = value.toObject();
            // An entry that is already voided is in no sum, so voiding it could not show a change.
            if (!row.value(u"voided_at"_s).isNull())
                continue;
            (row.value(u"source_system"_s).toString() == ExpensesEndpoint::ownSource ? own : foreign) = row;
        }
        QVERIFY(!own.isEmpty() && !foreign.isEmpty());
        // Refused with 403 because of where the entry comes from; the owner has the right to void,
        // as the next request shows.
        EXPECT_REFUSED(m_call->post(expensesPath, {{u"action"_s, u"void"_s}, {u"id"_s, foreign.value(u"id"_s)}}, m_owner),
                       403, u"expense_foreign"_s);
        const PortalReply voided =
            m_call->post(expensesPath, {{u"action"_s, u"void"_s}, {u"id"_s, own.value(u"id"_s)}}, m_owner);
        EXPECT_REPLY_OK(voided);
        QVERIFY(!dataOf(voided).value(u"voided_at"_s).isNull());
        // Sent again (a lost answer): the first void stays.
        EXPECT_REPLY_OK(m_call->post(expensesPath, {{u"action"_s, u"void"_s}, {u"id"_s, own.value(u"id"_s)}}, m_owner));
        const QJsonObject after = month();
        const QJsonObject was = before.value(u"summary"_s).toObject();
        const QJsonObject now = after.value(u"summary"_s).toObject();
        // Down by one although the void was sent twice, so the second request took nothing off
        // again.
        QCOMPARE(now.value(u"count"_s).toInt(), was.value(u"count"_s).toInt() - 1);
        QCOMPARE(now.value(u"amount"_s).toDouble(),
                 was.value(u"amount"_s).toDouble() - own.value(u"amount"_s).toDouble());
        // The entry stays in the list with its mark; it leaves the sums and not the record.
        QCOMPARE(after.value(u"rows"_s).toArray().size(), before.value(u"rows"_s).toArray().size());
    }
};

// Supplies main with a QCoreApplication and no user interface. The moc file is included below
// because a class with Q_OBJECT declared in a .cpp file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestBillingPortal)
#include "test_billing_portal.moc"
