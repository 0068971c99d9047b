/*
 * Sends malformed, oversized and out-of-range requests to a demo portal and checks that each is
 * refused with the expected status and leaves the database as it was. The helpers build one sound
 * checkout and swap a single field in it, so that a refusal can be traced to that field. One
 * portal, one clock and one cashier session with an open shift are shared by the cases, which run
 * in the order of their declaration. A typical case takes a snapshot with records(), posts the bad
 * body, and compares a second snapshot with the first. The last case calls the cashier arithmetic
 * directly and then raises the points settings through the endpoint, which later cases would feel.
 */
#include "cashier_rules.h"
#include "patients_endpoint.h"
#include "portal_caller.h"
#include "raw_http.h"

#include <QJsonArray>
#include <QTest>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString cashierPath = u"/api/v1/ms/cashier.php"_s;
const QString shiftsPath = u"/api/v1/ms/cashier-shifts.php"_s;
// Salsa Kusuma: an active certificate on TW01 and 120 points.
const QString holderNoRm = u"240004"_s;

// The sound sale from which the bad bodies are derived. It must stay acceptable to the portal:
// checkoutRefusesBadFields posts it unchanged after each refusal and expects success.
QJsonObject checkoutBody()
{
    return {{u"action"_s, u"checkout"_s},
            {u"no_rm"_s, holderNoRm},
            {u"patient_name"_s, u"Salsa Kusuma"_s},
            {u"use_sktm"_s, true},
            {u"items"_s, QJsonArray{QJsonObject{{u"service_code"_s, u"OT01"_s}, {u"quantity"_s, 1}}}},
            {u"manual_discount_percent"_s, 0},
            {u"manual_discount_amount"_s, 0},
            {u"voucher_code"_s, QString()},
            {u"points_redeem"_s, 0},
            {u"transaction_type"_s, u"LUNAS"_s},
            {u"notes"_s, QString()},
            {u"payments"_s, QJsonArray{QJsonObject{{u"method"_s, u"CASH"_s}, {u"amount"_s, 200000}}}}};
}

// Starts from a line that is valid by itself, so inserting an existing key such as quantity
// replaces its value and leaves one fault in the body. The new list replaces the old one whole.
QJsonObject withItem(const QString &key, const QJsonValue &value)
{
    QJsonObject body = checkoutBody();
    QJsonObject item{{u"service_code"_s, u"OT01"_s}, {u"quantity"_s, 1}};
    item.insert(key, value);
    body.insert(u"items"_s, QJsonArray{item});
    return body;
}

// Replaces one top-level field. The body is built anew on each call, so one row's change cannot
// reach another.
QJsonObject with(const QString &key, const QJsonValue &value)
{
    QJsonObject body = checkoutBody();
    body.insert(key, value);
    return body;
}

// Takes a QJsonValue rather than a number because the rows also pass a word and an object as the
// amount.
QJsonObject paying(const QJsonValue &amount)
{
    return with(u"payments"_s, QJsonArray{QJsonObject{{u"method"_s, u"CASH"_s}, {u"amount"_s, amount}}});
}

} // namespace

// Bad input is refused with a clear Indonesian message and changes nothing; no request number
// makes the arithmetic overflow.
class TestPortalInput : public QObject
{
    Q_OBJECT

private:
    // The portal's clock: the lambda handed to startDemoPortal reads this field, so assigning it
    // moves the portal's time. It is declared before m_portal and therefore outlives it.
    QDateTime m_now;
    std::unique_ptr<DemoPortal> m_portal;
    // Built from *m_portal, so it has to be released before the portal is.
    std::unique_ptr<PortalCaller> m_call;
    // The token of the employee who opened the shift. Checkouts that are meant to succeed are sent
    // with it.
    QString m_cashier;

    // What a refused request must leave as it was.
    QJsonObject records()
    {
        // The snapshot is keyed by table name, which is why a table can be left out by removing
        // its key. Two snapshots are then compared by value.
        QJsonObject snapshot = databaseSnapshot(m_portal->database());
        // Logins and pairings of the test itself are not what is being checked.
        for (const QString &table : {u"employee_sessions"_s, u"device_pairings"_s})
            snapshot.remove(table);
        return snapshot;
    }

private Q_SLOTS:
    // One portal for every case: a refusal changes nothing, which each case checks, so the cases
    // do not disturb each other. The overflow case, which changes the settings, comes last.
    void initTestCase()
    {
        // A fixed moment keeps date-dependent results, such as whether a certificate is active,
        // the same on whatever day the test runs.
        m_now = QDateTime(QDate(2026, 3, 14), QTime(10, 30));
        m_portal = startDemoPortal([this] { return m_now; });
        m_call = std::make_unique<PortalCaller>(*m_portal);
        // Two steps in a fixed order: pairing the device yields a token, and the employee login
        // needs that token to give the session token kept here.
        m_cashier = m_call->login(m_call->pair(u"Kasir"_s), DemoSeed::cashierNo);
        // The sales in the later cases need an open shift. If this check fails, Qt Test skips the
        // test functions, so the cause shows up once instead of as a long list of refused sales.
        const PortalReply opened = m_call->openMorningShift(m_cashier, DemoSeed::cashierNo);
        QVERIFY2(opened.status == 200, qPrintable(describeReply(opened)));
    }

    void cleanupTestCase()
    {
        // Released in the reverse order of creation, since the caller was made from the portal.
        m_call.reset();
        m_portal.reset();
    }

    void checkoutRefusesBadFields_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");

        const QString quantity = u"Jumlah layanan harus berupa bilangan bulat dari 1 sampai 999."_s;
        QTest::newRow("quantity as a word") << withItem(u"quantity"_s, u"dua"_s) << u"invalid_quantity"_s << quantity;
        // Truncating 2.7 would give 2, a quantity within range, so the fraction has to be noticed
        // before any conversion to an integer.
        QTest::newRow("fractional quantity") << withItem(u"quantity"_s, 2.7) << u"invalid_quantity"_s << quantity;
        // 9e15 is a whole number that a double holds exactly (it lies below 2^53), so the integer
        // test passes it and the upper limit has to stop it.
        QTest::newRow("quantity 9e15") << withItem(u"quantity"_s, 9e15) << u"invalid_quantity"_s << quantity;
        QTest::newRow("quantity 1e16 as text") << withItem(u"quantity"_s, u"1e16"_s) << u"invalid_quantity"_s
                                               << quantity;
        // One more than the limit of 999, which pins the boundary itself.
        QTest::newRow("quantity 1000") << withItem(u"quantity"_s, 1000) << u"invalid_quantity"_s << quantity;
        QTest::newRow("quantity a list") << withItem(u"quantity"_s, QJsonArray{2}) << u"invalid_quantity"_s
                                         << quantity;
        QTest::newRow("percent as a word")
            << with(u"manual_discount_percent"_s, u"abc"_s) << u"invalid_discount"_s
            << u"Potongan persen harus berupa angka dari 0 sampai 100."_s;
        // Half a percent over the limit: rounding or truncating to a whole number before the
        // comparison could let it through as 100.
        QTest::newRow("percent above 100") << with(u"manual_discount_percent"_s, 100.5) << u"invalid_discount"_s
                                           << u"Potongan persen harus berupa angka dari 0 sampai 100."_s;
        QTest::newRow("discount amount as a word")
            << with(u"manual_discount_amount"_s, u"abc"_s) << u"invalid_discount"_s
            << u"Potongan nominal harus berupa angka dari 0 sampai Rp 10.000.000.000."_s;
        // 1e11 is ten times the ceiling of 10,000,000,000 named in the message.
        QTest::newRow("discount amount beyond the ceiling")
            << with(u"manual_discount_amount"_s, 1e11) << u"invalid_discount"_s
            << u"Potongan nominal harus berupa angka dari 0 sampai Rp 10.000.000.000."_s;
        // A number that is too large gets invalid_amount, while a value that is no number at all,
        // as in the next two rows, gets payment_invalid.
        QTest::newRow("cash of 1e300") << paying(1e300) << u"invalid_amount"_s
                                       << u"Nominal pembayaran CASH paling banyak Rp 10.000.000.000."_s;
        QTest::newRow("cash as a word") << paying(u"seratus ribu"_s) << u"payment_invalid"_s
                                        << u"Nominal pembayaran CASH harus berupa angka lebih dari 0."_s;
        QTest::newRow("cash as an object") << paying(QJsonObject{{u"nilai"_s, 1}}) << u"payment_invalid"_s
                                           << u"Nominal pembayaran CASH harus berupa angka lebih dari 0."_s;
        QTest::newRow("points below zero")
            << with(u"points_redeem"_s, -1) << u"invalid_number"_s
            << u"Poin yang dipakai harus berupa bilangan bulat dari 0 sampai 1.000.000.000."_s;
        QTest::newRow("points beyond any balance")
            << with(u"points_redeem"_s, 1e13) << u"invalid_number"_s
            << u"Poin yang dipakai harus berupa bilangan bulat dari 0 sampai 1.000.000.000."_s;
        // One character over the limit of 1,000. The voucher row below does the same with 65
        // against 64.
        QTest::newRow("note of 1001 characters") << with(u"notes"_s, QString(1001, u'a')) << u"text_too_long"_s
                                                 << u"Catatan paling banyak 1.000 karakter."_s;
        QTest::newRow("long voucher code") << with(u"voucher_code"_s, QString(65, u'V')) << u"text_too_long"_s
                                           << u"Kode voucher paling banyak 64 karakter."_s;
        QTest::newRow("items not a list") << with(u"items"_s, u"OT01"_s) << u"invalid_type"_s
                                          << u"Daftar layanan harus berupa daftar."_s;
        QTest::newRow("item not an object") << with(u"items"_s, QJsonArray{u"OT01"_s}) << u"invalid_type"_s
                                            << u"Setiap layanan harus berupa objek."_s;
        QTest::newRow("record number an object") << with(u"no_rm"_s, QJsonObject{{u"no"_s, 1}})
                                                 << u"invalid_type"_s << u"No. RM harus berupa teks."_s;
        QTest::newRow("certificate switch a word") << with(u"use_sktm"_s, u"mungkin"_s) << u"invalid_type"_s
                                                   << u"Pakai SKTM harus bernilai ya atau tidak."_s;
        QTest::newRow("payments not a list") << with(u"payments"_s, u"CASH"_s) << u"payment_invalid"_s
                                             << u"Data pembayaran harus berupa daftar metode pembayaran."_s;
        // The second line alone is the sound payment, so a handler that merely skipped the bad
        // first line would accept this sale.
        QTest::newRow("payment line not an object")
            << with(u"payments"_s, QJsonArray{u"CASH"_s, QJsonObject{{u"method"_s, u"CASH"_s}, {u"amount"_s, 200000}}})
            << u"payment_invalid"_s << u"Setiap metode pembayaran harus berupa objek."_s;
        // A missing quantity is refused like a wrong one and is not taken as 1.
        QTest::newRow("item without quantity")
            << with(u"items"_s, QJsonArray{QJsonObject{{u"service_code"_s, u"OT01"_s}}}) << u"invalid_quantity"_s
            << quantity;
        QTest::newRow("unknown action") << with(u"action"_s, u"hapus"_s) << u"unknown_action"_s
                                        << u"Aksi kasir tidak dikenal: hapus."_s;
        QTest::newRow("action a list") << with(u"action"_s, QJsonArray{1}) << u"invalid_type"_s
                                       << u"Aksi harus berupa teks."_s;
    }

    void checkoutRefusesBadFields()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QString, error);
        QFETCH(QString, message);
        // The row's name makes the key different for each row. That matters because the sale at
        // the end is recorded under it, and a key used again with another body is refused.
        const QByteArray key = QByteArray("uji-") + QTest::currentDataTag();
        // Taken for each row, not once for the class, because the sale at the end of the previous
        // row has added records.
        const QJsonObject before = records();
        const PortalReply reply = m_call->post(cashierPath, body, m_cashier, {{"Idempotency-Key", key}});
        EXPECT_REFUSED(reply, 422, error);
        QCOMPARE(reply.body.value(u"message"_s).toString(), message);
        // Has to come before the sound sale below, which does write.
        QCOMPARE(records(), before);
        // The quote refuses the fields it reads the same way (it has no payments and no note).
        if (body.value(u"action"_s) == u"checkout"_s && !error.startsWith(u"payment"_s) &&
            error != u"invalid_amount"_s && body.value(u"notes"_s).toString().isEmpty()) {
            // The fetched body is a local copy, so changing its action leaves the data row alone.
            // Rows with a wrong action do not get here, because the condition asks for checkout.
            body.insert(u"action"_s, u"quote"_s);
            EXPECT_REFUSED(m_call->post(cashierPath, body, m_cashier), 422, error);
        }
        // The sound sale goes through afterwards with the same key: the refusal kept nothing.
        EXPECT_REPLY_OK(m_call->post(cashierPath, checkoutBody(), m_cashier, {{"Idempotency-Key", key}}));
    }

    void shiftAndSettingsRefuseBadFields_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("employee");
        QTest::addColumn<QString>("error");

        const QJsonObject close{{u"action"_s, u"close"_s}, {u"closing_cash_actual"_s, 100000}};
        // Copies the valid closing request and changes or adds one field. closing_note, for
        // instance, is absent from the base and gets added.
        auto closing = [&close](const QString &key, const QJsonValue &value) {
            QJsonObject body = close;
            body.insert(key, value);
            return body;
        };
        QTest::newRow("counted cash of 1e300") << shiftsPath << closing(u"closing_cash_actual"_s, 1e300)
                                               << DemoSeed::cashierNo << u"invalid_amount"_s;
        QTest::newRow("counted cash a word") << shiftsPath << closing(u"closing_cash_actual"_s, u"banyak"_s)
                                             << DemoSeed::cashierNo << u"invalid_amount"_s;
        QTest::newRow("closing note of 5000 characters")
            << shiftsPath << closing(u"closing_note"_s, QString(5000, u'n')) << DemoSeed::cashierNo
            << u"text_too_long"_s;
        QTest::newRow("unknown shift action") << shiftsPath << QJsonObject{{u"action"_s, u"tutup"_s}}
                                              << DemoSeed::cashierNo << u"unknown_action"_s;
        const QJsonObject settings{{u"action"_s, u"settings"_s}, {u"points_enabled"_s, true},
                                   {u"point_value_rupiah"_s, 1000}, {u"earn_basis_rupiah"_s, 100000}};
        // The same for the settings request. The base has no earn_points, so the row that sets it
        // adds the field.
        auto setting = [&settings](const QString &key, const QJsonValue &value) {
            QJsonObject body = settings;
            body.insert(key, value);
            return body;
        };
        QTest::newRow("earn points 1e12") << cashierPath << setting(u"earn_points"_s, 1e12) << DemoSeed::ownerNo
                                          << u"invalid_settings"_s;
        QTest::newRow("point value beyond the ceiling")
            << cashierPath << setting(u"point_value_rupiah"_s, 2e10) << DemoSeed::ownerNo << u"invalid_settings"_s;
        QTest::newRow("points switch a word")
            << cashierPath << setting(u"points_enabled"_s, u"kadang"_s) << DemoSeed::ownerNo << u"invalid_type"_s;
    }

    void shiftAndSettingsRefuseBadFields()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, employee);
        QFETCH(QString, error);
        // Cashier rows reuse the shared session. Owner rows pair and log in afresh, and do so
        // before the snapshot, so that just the refused request lies between the two snapshots.
        const QString token = employee == DemoSeed::cashierNo
                                  ? m_cashier
                                  : m_call->login(m_call->pair(u"Pemilik"_s), employee);
        const QJsonObject before = records();
        const PortalReply reply = m_call->post(path, body, token);
        EXPECT_REFUSED(reply, 422, error);
        // These rows carry no expected wording, so it is enough that some message is there.
        QVERIFY(!reply.body.value(u"message"_s).toString().isEmpty());
        // An unchanged database also means the shift is still open, which the sales in the later
        // cases depend on.
        QCOMPARE(records(), before);
    }

    // Tokens and permissions are checked before the body is looked at.
    void strangersAreRefusedBeforeTheirInputIsRead()
    {
        const QJsonObject before = records();
        // This body would earn a 422 from a signed-in cashier. Getting 401 instead shows that the
        // missing token is noticed first.
        EXPECT_REFUSED(m_call->post(cashierPath, withItem(u"quantity"_s, u"dua"_s)), 401,
                       u"employee_login_required"_s);
        EXPECT_REFUSED(m_call->post(cashierPath, checkoutBody(), u"0"_s.repeated(64)), 401,
                       u"invalid_employee_token"_s);
        // The snapshot was taken before this login, and the comparison below still holds because
        // records() leaves out the session and pairing tables. The sale itself is sound, so the
        // 403 can come from the employee's role alone.
        const QString therapist = m_call->login(m_call->pair(u"Terapi"_s), DemoSeed::therapistNo);
        EXPECT_REFUSED(m_call->post(cashierPath, checkoutBody(), therapist), 403, u"forbidden"_s);
        QCOMPARE(records(), before);
    }

    // A 5 MB note never reaches the handler: the server refuses the body by its length.
    void hugeBodyIsRefusedByTheServer()
    {
        // 5 * 1024 * 1024 is 5,242,880 characters, before the rest of the body is added.
        QJsonObject body = with(u"notes"_s, QString(5 * 1024 * 1024, u'n'));
        const QJsonObject before = records();
        // The request carries a valid cashier token, so a missing login cannot be what stops it.
        RawConnection connection(m_portal->port());
        connection.send(httpRequest("POST", cashierPath.toLatin1(), jsonBody(body),
                                    {"Authorization: Bearer " + m_cashier.toLatin1()}));
        const RawResponse response = connection.next(10000);
        QCOMPARE(response.status, 413);
        QCOMPARE(records(), before);
    }

    // Texts that a strict JSON reader refuses are refused before anything is stored, whichever
    // route receives them: QJsonDocument itself takes a raw control character inside a string and
    // an escaped surrogate without its partner. Escaped controls and whole pairs are fine.
    void textsStrictJsonRefusesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");

        // The marker goes in before serialising and is swapped afterwards in the finished bytes.
        // Putting the text into the QJsonObject would not do: the serialiser would escape a raw
        // newline and the bad byte would never be sent.
        const QByteArray sale = jsonBody(with(u"notes"_s, u"@@"_s));
        // replace() works in place, so it is run on a copy and the template keeps its marker.
        const auto note = [&sale](const QByteArray &text) { return QByteArray(sale).replace("@@", text); };
        const QByteArray cashier = cashierPath.toLatin1();
        // Here C++ turns \n into a real newline byte inside the JSON string. Two rows further down
        // the doubled backslash sends the two characters backslash and n, which is valid JSON, and
        // the sale goes through.
        QTest::newRow("raw newline in a note") << cashier << true << note("satu\ndua") << 422;
        QTest::newRow("raw tab in a note") << cashier << true << note("satu\tdua") << 422;
        QTest::newRow("escaped newline in a note") << cashier << true << note("satu\\ndua") << 200;
        // A JSON escape takes exactly four hex digits, so this is the high surrogate D800 followed
        // by an ordinary b, not by a low surrogate.
        QTest::newRow("lone high surrogate") << cashier << true << note("a\\ud800b") << 422;
        QTest::newRow("lone low surrogate") << cashier << true << note("\\udc00") << 422;
        // The pair D83D DE00 combines to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, a single valid
        // character.
        QTest::newRow("whole surrogate pair") << cashier << true << note("\\ud83d\\ude00") << 200;
        // Damages a field name instead of a value, so checking the values alone is not enough. The
        // next row puts the fault in an object nested within a list.
        QTest::newRow("lone surrogate in a key")
            << cashier << true << QByteArray(sale).replace("\"notes\"", "\"n\\ud800\"") << 422;
        QTest::newRow("lone surrogate in a list")
            << cashier << true << QByteArray(sale).replace("\"OT01\"", "\"\\ud800\"") << 422;
        // Sent without a token, as this is the request a device makes to get its first one.
        QTest::newRow("raw newline in a pairing")
            << QByteArray("/api/v1/auth/clinic-login.php") << false
            << QByteArray("{\"clinic_code\":\"NVR0001\",\"password\":\"demo-integrasi\",\"device_name\":\"a\nb\"}")
            << 422;
    }

    void textsStrictJsonRefusesAreRefused()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, signedIn);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const QJsonObject before = records();
        QList<QByteArray> headers;
        if (signedIn)
            headers.append("Authorization: Bearer " + m_cashier.toLatin1());
        RawConnection connection(m_portal->port());
        connection.send(httpRequest("POST", path, body, headers));
        const RawResponse response = connection.next(30000);
        // The body is printed on a mismatch, since it tells which rule refused the request.
        QVERIFY2(response.status == status, response.body.constData());
        // Accepted rows record a sale, so an unchanged database is expected just for the refused
        // ones.
        if (status == 422) {
            QCOMPARE(response.json().value(u"error"_s).toString(), u"invalid_text"_s);
            QVERIFY(!response.json().value(u"message"_s).toString().isEmpty());
            QCOMPARE(records(), before);
        }
    }

    // The points arithmetic stays within range however large the figures it is given.
    void pointsNeverOverflow()
    {
        // Calls the rules directly with figures the endpoint would refuse, such as a quantity far
        // above 999, so the arithmetic has to hold without the input checks in front of it.
        CashierRules::QuoteFacts facts;
        facts.pointsBalance = std::numeric_limits<qint64>::max();
        facts.settings = {{u"points_enabled"_s, 1}, {u"point_value_rupiah"_s, 1}};
        facts.today = m_now.date();
        CashierRules::QuoteRequest request;
        // The line comes to about 1e17 * 1e9 = 1e26 rupiah, far beyond the 9.2e18 that a qint64
        // can hold. With a point worth 1 rupiah, neither the total nor the balance limits the
        // points, which leaves maxPoints as the limit.
        request.items.append({QJsonObject{{u"service_code"_s, u"X"_s}, {u"base_price"_s, 1e17}}, 999'999'999});
        request.pointsRequested = std::numeric_limits<qint64>::max();
        const CashierRules::Quote quote = CashierRules::computeQuote(request, facts);
        QVERIFY(quote.pointsUsed >= 0);
        QCOMPARE(quote.pointsUsed, CashierRules::maxPoints);
        QVERIFY(quote.grandTotal > 0);

        // Each rupiah spent would earn 1e12 points, so even a modest sum passes the cap.
        const QJsonObject generous{{u"points_enabled"_s, 1}, {u"earn_basis_rupiah"_s, 1},
                                   {u"earn_points"_s, 1'000'000'000'000LL}};
        QCOMPARE(CashierRules::pointsEarned(1e300, generous), CashierRules::maxPoints);
        // NaN fails every ordered comparison, so a plain upper and lower bound would not catch it.
        // It has to earn nothing.
        QCOMPARE(CashierRules::pointsEarned(std::nan(""), generous), 0);
        // 250000 holds two full steps of 100000, and 2 * 10 = 20. The half step left over earns
        // nothing; counted in proportion it would make 25.
        QCOMPARE(CashierRules::pointsEarned(250000, {{u"points_enabled"_s, 1},
                                                     {u"earn_basis_rupiah"_s, 100000},
                                                     {u"earn_points"_s, 10}}),
                 20);

        // 9.3e18 is just above the largest qint64, about 9.22e18, so formatting by way of that
        // type would give a wrong figure.
        QCOMPARE(CashierRules::rupiah(9.3e18), u"Rp 9.300.000.000.000.000.000"_s);
        // The fraction is rounded away and the minus sign stands before the currency.
        QCOMPARE(CashierRules::rupiah(-1500.4), u"-Rp 1.500"_s);
        // Just the beginning is compared, because a double carries about 17 significant digits and
        // the rest of the 301 would be noise.
        QVERIFY(CashierRules::rupiah(1e300).startsWith(u"Rp 1"_s));

        // Through the endpoint with the highest settings allowed: the balance is capped, not wrapped.
        const QString owner = m_call->login(m_call->pair(u"Pemilik"_s), DemoSeed::ownerNo);
        // With a basis of 1 rupiah, one rupiah already earns maxPoints, so the points the patient
        // holds before the sale push the sum over the cap.
        EXPECT_REPLY_OK(m_call->post(cashierPath,
                                     {{u"action"_s, u"settings"_s},
                                      {u"points_enabled"_s, true},
                                      {u"point_value_rupiah"_s, 1},
                                      {u"earn_basis_rupiah"_s, 1},
                                      {u"earn_points"_s, CashierRules::maxPoints}},
                                     owner));
        const PortalReply sold = m_call->post(cashierPath, paying(200000), m_cashier);
        EXPECT_REPLY_OK(sold);
        QCOMPARE(dataOf(sold).value(u"points_balance_after"_s).toInteger(), CashierRules::maxPoints);
        // Reads the stored balance as well, so that a capped figure in the answer cannot hide a
        // larger one in the database.
        QCOMPARE(PatientsEndpoint::patientByNoRm(m_portal->database(), holderNoRm)->value(u"points_balance"_s).toInteger(),
                 CashierRules::maxPoints);
    }
};

// No window is needed, so the test runs on a QCoreApplication. The moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPortalInput)
#include "test_portal_input.moc"
