/*
 * Runs the API client against a scripted portal, a local server that plays back prepared answers
 * and records what reached it. A typical test scripts an answer for a path, builds a client for
 * the portal's address, drives the coroutine to its end with runTask(), and then checks both
 * sides: the value or ApiException the caller got, and the request the portal saw. Tests with a
 * _data() slot run once per table row. A test that needs a portal creates its own, so recorded
 * requests are not shared between tests.
 */
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/path_fallback.h"

#include "support/scripted_portal.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// These texts are compared literally with what the staff read, so a change of wording in the
// client has to be made here too. The line break at the end of the first one matters: what follows
// it is the detail, which connectionFailures() takes with section('\n', 1).
const QString connectionPrefix = u"Tidak dapat terhubung ke server. Periksa URL Zavize Diveve dan jaringan.\n"_s;
const QString foreignRedirect = u"Redirect API ke origin lain ditolak. Gunakan URL HTTPS tujuan secara langsung."_s;
// Begins with a blank because it follows the full stop of the non-JSON message directly; an
// excerpt of the body may come after it.
const QString redirectHint =
    u" Server melakukan redirect. Gunakan endpoint .php/direct gateway atau periksa konfigurasi HTTP/HTTPS."_s;

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// What a test does not pass stays at the client's defaults. Without a token no authorisation
// headers are expected, as headers() checks.
ApiClient clientFor(const ScriptedPortal &portal, const QString &token = {}, ApiClient::Options options = {})
{
    return ApiClient(portal.baseUrl(), token, std::move(options));
}

// Limits only the wait for the answer to start. The idle limit of the body keeps its default of 60
// s unless a test sets it as well.
ApiClient::Options withTimeout(std::chrono::milliseconds limit)
{
    ApiClient::Options options;
    options.responseStartTimeout = limit;
    return options;
}

// A port on which nothing listens: bind one, note it and let it go.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port. A return value of 0 means that listening failed, so
    // the caller has to check for it.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    // The port has to be read before close(), since a server that no longer listens reports 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// White space runs collapsed the plain way, to check the excerpt independently of Qt's helper.
QString collapseWhiteSpace(const QString &text)
{
    // Each run becomes one blank and trimmed() drops those at the ends, so "a\r\n  b\n" gives "a
    // b". The pattern is static so that it is compiled once.
    static const QRegularExpression runs(u"\\s+"_s);
    return QString(text).replace(runs, u" "_s).trimmed();
}

// The parameters are taken by value because the coroutine stays suspended after the calling
// expression has ended; references to its temporaries would dangle by then.
QCoro::Task<QList<QJsonObject>> getBoth(ApiClient client, QString first, QString second)
{
    // Tasks start at once, so both requests are in flight before the first await.
    auto a = client.get(first);
    auto b = client.get(second);
    QList<QJsonObject> results;
    // Awaiting in a fixed order puts the answer to the first path first, even when the second one
    // arrives earlier. parallelCallsShareNothing() relies on that.
    results.append(co_await std::move(a));
    results.append(co_await std::move(b));
    co_return results;
}

// Notes when the caller has been handed the answer (or the failure) of one request.
QCoro::Task<void> noteHandedOver(ApiClient client, QString path, std::shared_ptr<bool> handed)
{
    // A refusal counts as handed over just like a success, so the flag is set after the try block,
    // on both ways out. An exception of another type would leave it false and fail the task.
    try {
        co_await client.get(path);
    } catch (const ApiException &) {
    }
    *handed = true;
}

} // namespace

// QtTest finds the tests through the meta-object: each private slot is one test, and a slot named
// X_data() fills the table whose rows X() reads with QFETCH. The column names and types must
// therefore match those fetched.
class TestApiClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- address --------------------------------------------------------------------------

    void normalizeBaseUrl_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const QString bare = u"https://portal.klinik.id"_s;
        const QStringList suffixes = {
            u"/api/v1/auth/employee-login"_s, u"/api/v1/auth/employee-login.php"_s,
            u"/api/v1/auth/clinic-login"_s,   u"/api/v1/auth/clinic-login.php"_s,
            u"/api/v1/auth/clinic-session"_s, u"/api/v1/auth/clinic-session.php"_s,
            u"/api/v1"_s,
        };
        // Three rows for each suffix: as it stands, with blanks and slashes around it, and in
        // upper case. The seven suffixes give 21 rows, which all end at the bare address.
        for (const QString &suffix : suffixes) {
            QTest::addRow("suffix %s", qPrintable(suffix)) << bare + suffix << bare;
            QTest::addRow("suffix %s, slashes and spaces", qPrintable(suffix))
                << u"  "_s + bare + suffix + u"///\t"_s << bare;
            QTest::addRow("suffix %s in upper case", qPrintable(suffix)) << bare + suffix.toUpper() << bare;
        }
        QTest::newRow("bare") << bare << bare;
        QTest::newRow("bare with slash") << bare + u"/"_s << bare;
        // The suffix is recognised whatever its case, but the part that stays must not be lowered:
        // scheme and host come back as typed.
        QTest::newRow("case of the rest kept") << u"HTTPS://Portal.Klinik.ID/API/V1"_s << u"HTTPS://Portal.Klinik.ID"_s;
        QTest::newRow("sub-path kept") << u"https://klinik.id/portal/api/v1/"_s << u"https://klinik.id/portal"_s;
        // Without the last slash and the clinic-login.php suffix, /api/v1 is still at the end. The
        // row therefore demands that cutting goes on until no known suffix is left.
        QTest::newRow("stacked suffixes") << bare + u"/api/v1/api/v1/auth/clinic-login.php/"_s << bare;
        // Only the trailing slashes go. The doubled slash inside keeps the end from equalling a
        // known suffix, so the rest has to stay whole.
        QTest::newRow("doubled inner slash is no suffix") << bare + u"/api/v1//auth/clinic-session//"_s
                                                          << bare + u"/api/v1//auth/clinic-session"_s;
        // This path ends in "api/v1" but not in "/api/v1", so a match that ignored the leading
        // slash would cut a folder name in half.
        QTest::newRow("look-alike kept") << bare + u"/myapi/v1"_s << bare + u"/myapi/v1"_s;
        QTest::newRow("longer version kept") << bare + u"/api/v12"_s << bare + u"/api/v12"_s;
        QTest::newRow("other endpoint kept") << bare + u"/api/v1/auth/employee-logout"_s
                                             << bare + u"/api/v1/auth/employee-logout"_s;
        QTest::newRow("only slashes") << u"///"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void normalizeBaseUrl()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(ApiClient::normalizeBaseUrl(input), expected);
        // The constructor must reach the same result as the static function, so that an address
        // need not be normalised before a client is made from it.
        QCOMPARE(ApiClient(input, {}).baseUrl(), expected);
    }

    void uriJoinsPathAndQuery_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<ApiQuery>("query");
        QTest::addColumn<QString>("expected");
        QTest::newRow("leading slash") << u"/api/v1/ms/patients.php"_s << ApiQuery{}
                                       << u"http://127.0.0.1:8080/api/v1/ms/patients.php"_s;
        QTest::newRow("no leading slash") << u"api/v1/ms/patients.php"_s << ApiQuery{}
                                          << u"http://127.0.0.1:8080/api/v1/ms/patients.php"_s;
        QTest::newRow("query") << u"/a.php"_s << ApiQuery{{u"page"_s, u"2"_s}, {u"limit"_s, u"20"_s}}
                               << u"http://127.0.0.1:8080/a.php?page=2&limit=20"_s;
        QTest::newRow("path query kept without map") << u"/a.php?mode=daily"_s << ApiQuery{}
                                                     << u"http://127.0.0.1:8080/a.php?mode=daily"_s;
        // A query map replaces the path's own query as a whole. Joining the two would send mode
        // twice, and the server would have to choose.
        QTest::newRow("map replaces path query") << u"/a.php?mode=daily"_s << ApiQuery{{u"mode"_s, u"month"_s}}
                                                 << u"http://127.0.0.1:8080/a.php?mode=month"_s;
        // A bare plus in a query is read by PHP as a blank, so it must go out as %2B. An unescaped
        // & or = would split the pair in the wrong place, and a bare % would look like the start
        // of an escape.
        QTest::newRow("reserved characters encoded")
            << u"/a.php"_s
            << ApiQuery{{u"q"_s, u"a+b"_s}, {u"nama"_s, u"Budi & Sari"_s}, {u"x=y"_s, u"50%"_s}}
            << u"http://127.0.0.1:8080/a.php?q=a%2Bb&nama=Budi%20%26%20Sari&x%3Dy=50%25"_s;
    }
    void uriJoinsPathAndQuery()
    {
        QFETCH(QString, path);
        QFETCH(ApiQuery, query);
        QFETCH(QString, expected);
        // The base ends with a slash and some paths begin with one, yet the expected addresses
        // hold exactly one between host and path.
        const ApiClient client(u"http://127.0.0.1:8080/"_s, {});
        const QUrl url = client.uri(path, query);
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
        // hasQuery() is also true for a query that is present but empty, so this rules out even a
        // lone question mark at the end.
        if (query.isEmpty() && !path.contains(u'?'))
            QVERIFY(!url.hasQuery());
    }

    // What a PHP portal reads from the query must be exactly what the caller put in.
    void queryArrivesIntact()
    {
        ScriptedPortal portal;
        QVERIFY2(portal.isListening(), qPrintable(portal.errorString()));
        portal.onGet(u"/api/v1/ms/patients.php"_s, ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}}));
        // The values hold a separator, a plus, a colon, an accented letter, a slash and a question
        // mark. The empty value must arrive as a key with an empty text, not be dropped.
        const ApiQuery query = {{u"search"_s, u"Budi & Sari+Putra"_s},
                                {u"tanggal"_s, u"2024-01-09 07:05"_s},
                                {u"kota"_s, u"Jógja/Solo?"_s},
                                {u"kosong"_s, u""_s},
                                {u"page"_s, u"1"_s}};
        const auto result = runTask(clientFor(portal).get(u"api/v1/ms/patients.php"_s, query));
        QVERIFY(result.ok());
        QCOMPARE(portal.requests().size(), 1);
        const RecordedRequest &request = portal.lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, u"/api/v1/ms/patients.php"_s);
        QCOMPARE(request.query, query);
        // Equal decoded pairs do not show how the characters travelled, so the raw query is
        // checked too: both blanks and pluses must have gone out as percent escapes.
        QVERIFY(!request.rawQuery.contains(u' '));
        QVERIFY(!request.rawQuery.contains(u'+'));
    }

    void emptyQueryMapSendsNoQuery()
    {
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        portal.onGet(u"/x.php"_s, ScriptedAnswer::json(QJsonObject{}));
        QVERIFY(runTask(clientFor(portal).get(u"/x.php"_s, ApiQuery{})).ok());
        // The raw target is compared because a parsed path would look the same with a stray
        // question mark behind it.
        QCOMPARE(portal.lastRequest().rawTarget, QByteArray("/x.php"));
    }

    // --- headers --------------------------------------------------------------------------

    void headers_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("authorised");
        // No token and an empty token must be treated alike. Otherwise an empty one would go out
        // as "Bearer " with nothing after it, and the portal would see an invalid login instead of
        // none.
        for (const char *method : {"GET", "POST"}) {
            QTest::addRow("%s without token", method) << QByteArray(method) << QString() << false;
            QTest::addRow("%s with empty token", method) << QByteArray(method) << u""_s << false;
            QTest::addRow("%s with token", method) << QByteArray(method) << u"tok-9f8e.7d6c"_s << true;
        }
    }
    void headers()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, token);
        QFETCH(bool, authorised);
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        portal.script(method, u"/h.php"_s, ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}}));
        const ApiClient client = clientFor(portal, token);
        const auto result = runTask(method == "GET" ? client.get(u"/h.php"_s) : client.post(u"/h.php"_s, {}));
        QVERIFY(result.ok());
        const RecordedRequest &request = portal.lastRequest();
        QCOMPARE(request.method, method);
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        // The content type is expected on a GET as well, although it carries no body.
        QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(request.hasHeader("Authorization"), authorised);
        // The token travels twice, as a bearer token and in a header of its own. Either both are
        // present or neither is.
        QCOMPARE(request.hasHeader("X-Nolvari-Access-Token"), authorised);
        if (authorised) {
            QCOMPARE(request.header("Authorization"), "Bearer " + token.toUtf8());
            QCOMPARE(request.header("X-Nolvari-Access-Token"), token.toUtf8());
        }
    }

    void postSendsCompactJsonBody()
    {
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        portal.onPost(u"/api/v1/ms/cashier.php"_s, ScriptedAnswer::json(QJsonObject{{u"data"_s, 1}}));
        // The price is a text while qty is a number. As a number, 150000.50 would come out without
        // its last zero, so the client must not convert one kind into the other.
        const QJsonObject body{{u"action"_s, u"quote"_s},
                               {u"qty"_s, 2},
                               {u"harga"_s, u"150000.50"_s},
                               {u"items"_s, QJsonArray{QJsonObject{{u"id"_s, 7}}}},
                               {u"catatan"_s, u"Anak \"ceria\" — ✓"_s}};
        const auto result = runTask(clientFor(portal).post(u"/api/v1/ms/cashier.php"_s, body));
        QVERIFY(result.ok());
        QCOMPARE(result.value->value(u"data"_s).toInt(), 1);
        const RecordedRequest &request = portal.lastRequest();
        QCOMPARE(request.rawTarget, QByteArray("/api/v1/ms/cashier.php"));
        QVERIFY(request.json.has_value());
        QCOMPARE(*request.json, body);
        // Numbers stay numbers and texts stay texts, exactly as the caller built them.
        QVERIFY(request.jsonValue(u"qty"_s).isDouble());
        QVERIFY(request.jsonValue(u"harga"_s).isString());
    }

    // A body built key by key goes out in that order (QJsonObject alone would sort the keys), and
    // replacing a key keeps its place.
    void postKeepsTheOrderOfAnOrderedBody()
    {
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        portal.onPost(u"/api/v1/ms/cashier.php"_s, ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}}));
        JsonBody body;
        body.insert(u"action"_s, u"quote"_s)
            .insert(u"patient_no_rm"_s, u"RM-1"_s)
            .insert(u"items"_s, QJsonArray{QJsonObject{{u"service_id"_s, 7}, {u"qty"_s, 2}}})
            .insert(u"manual_discount_amount"_s, 1500.5)
            .insert(u"catatan"_s, u"Anak \"ceria\""_s)
            .insert(u"action"_s, u"checkout"_s);
        QVERIFY(runTask(clientFor(portal).post(u"/api/v1/ms/cashier.php"_s, body)).ok());
        const RecordedRequest &request = portal.lastRequest();
        // action was inserted first and replaced last, so "checkout" has to stand in first place.
        // The object inside items is a plain QJsonObject and comes out sorted, qty before
        // service_id, though written the other way round. The bytes are compared because a parsed
        // object would no longer show the order.
        QCOMPARE(request.body,
                 QByteArray("{\"action\":\"checkout\",\"patient_no_rm\":\"RM-1\","
                            "\"items\":[{\"qty\":2,\"service_id\":7}],\"manual_discount_amount\":1500.5,"
                            "\"catatan\":\"Anak \\\"ceria\\\"\"}"));
        QCOMPARE(*request.json, body.toObject());
    }

    // A request's own headers travel with it along every path form tried, and never replace the
    // client's content type or token.
    void postSendsExtraHeadersOnEveryPathForm()
    {
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        // Only the form with the slash is scripted, so the first form tried fails and the fallback
        // has to move on. That gives two requests on which the headers can be checked.
        portal.onPost(u"/api/v1/ms/cashier/"_s, ScriptedAnswer::json(QJsonObject{{u"data"_s, 2}}));
        // Two of the three extras collide with headers the client sets itself, and only the
        // idempotency key may get through. It has to be the same on both attempts, since a server
        // recognises a repeated write by it.
        const ApiHeaders extra{{"Idempotency-Key", "5b0c2f7e-3c1d-4e55-9a1b-0d6f1e2a3b4c"},
                               {"Authorization", "Bearer stolen"},
                               {"Content-Type", "text/plain"}};
        const auto result = runTask(postWithFallback(clientFor(portal, u"tok"_s), pathForms(u"/api/v1/ms/cashier"_s),
                                                     QJsonObject{{u"action"_s, u"checkout"_s}},
                                                     movesOnForNotFoundOrUnknownRoute, extra));
        QVERIFY(result.ok());
        QCOMPARE(result.value->value(u"data"_s).toInt(), 2);
        QCOMPARE(portal.requests().size(), 2); // ".php" answered 404, "/" answered
        for (const RecordedRequest &request : portal.requests()) {
            QCOMPARE(request.header("idempotency-key"), QByteArray("5b0c2f7e-3c1d-4e55-9a1b-0d6f1e2a3b4c"));
            QCOMPARE(request.header("authorization"), QByteArray("Bearer tok"));
            QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
        }

        // Without extra headers nothing more is sent.
        portal.clearRequests();
        QVERIFY(runTask(clientFor(portal).post(u"/api/v1/ms/cashier/"_s, {})).ok());
        QVERIFY(!portal.lastRequest().hasHeader("Idempotency-Key"));
    }

    // --- decoding -------------------------------------------------------------------------

    void decoding_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QJsonObject>("object");   // on success
        QTest::addColumn<QString>("message");      // on failure
        QTest::addColumn<int>("statusCode");       // on failure; -1 for none
        QTest::addColumn<QString>("errorCode");    // on failure; null for none

        // Both helpers fill every column, because a row must have a value for each. A success row
        // puts placeholders into the failure columns, which decoding() does not look at: it
        // returns before it reaches them.
        const auto ok = [](const char *name, int status, const QByteArray &body, const QJsonObject &object) {
            QTest::newRow(name) << status << body << true << object << QString() << -1 << QString();
        };
        // The status that was sent is also the one expected in the exception, so each failure has
        // to report it. A null code means that none may be set, whereas an empty code means that
        // one is set and is empty.
        const auto fails = [](const char *name, int status, const QByteArray &body, const QString &message,
                              const QString &code = QString()) {
            QTest::newRow(name) << status << body << false << QJsonObject() << message << status << code;
        };

        // An empty body with a status that allows none becomes {"ok":true}, so the caller still
        // gets an object. The same empty body with a 500 is a non-JSON failure further down.
        ok("204 empty", 204, QByteArray(), QJsonObject{{u"ok"_s, true}});
        ok("205 empty", 205, QByteArray(), QJsonObject{{u"ok"_s, true}});
        ok("200 object", 200, R"({"ok":true,"data":{"id":5}})",
           QJsonObject{{u"ok"_s, true}, {u"data"_s, QJsonObject{{u"id"_s, 5}}}});
        ok("201 without ok", 201, R"({"data":[]})", QJsonObject{{u"data"_s, QJsonArray{}}});
        // Only the JSON value false marks a refusal. The text "false" and the number 0 pass as
        // successes and reach the caller unchanged.
        ok("ok as text is not false", 200, R"({"ok":"false"})", QJsonObject{{u"ok"_s, u"false"_s}});
        ok("ok as zero is not false", 200, R"({"ok":0})", QJsonObject{{u"ok"_s, 0}});
        // The caller gets an object whatever JSON came, so a list, a text, a number and null are
        // placed under data. For null the key must exist and hold null.
        ok("list wrapped", 200, R"([1,{"a":2}])", QJsonObject{{u"data"_s, QJsonArray{1, QJsonObject{{u"a"_s, 2}}}}});
        ok("text wrapped", 200, R"("halo")", QJsonObject{{u"data"_s, u"halo"_s}});
        ok("number wrapped", 200, " 42 ", QJsonObject{{u"data"_s, 42}});
        ok("null wrapped", 200, "null", QJsonObject{{u"data"_s, QJsonValue::Null}});
        ok("utf-8 text", 200, R"({"nama":"Sékar ✓ 🙂"})", QJsonObject{{u"nama"_s, u"Sékar ✓ 🙂"_s}});

        // A list, an empty object and a bare "ok":false offer neither message nor code, so the
        // general failure text stands in for them.
        fails("list with 500", 500, "[1,2]", u"Permintaan gagal"_s);
        fails("empty object with 500", 500, "{}", u"Permintaan gagal"_s);
        fails("ok false without reason", 200, R"({"ok":false})", u"Permintaan gagal"_s);
        // A known code is turned into a sentence for the staff, while the raw code stays available
        // as errorCode for code that has to tell failures apart.
        fails("ok false with code", 200, R"({"ok":false,"error":"clinic_inactive"})", u"Klinik sedang tidak aktif."_s,
              u"clinic_inactive"_s);
        // A readable message goes before the translation of the code, but the code is still
        // carried along with it.
        fails("prose message passes with code", 200,
              R"({"ok":false,"message":"Shift kasir belum dibuka.","error":"shift_not_open"})",
              u"Shift kasir belum dibuka."_s, u"shift_not_open"_s);
        fails("null message falls to error", 401, R"({"message":null,"error":"invalid_employee_credentials"})",
              u"ID Karyawan atau password tidak sesuai."_s, u"invalid_employee_credentials"_s);
        // A known code standing in message is translated too. errorCode stays unset all the same,
        // because only the error key fills it.
        fails("code in message translated", 403, R"({"message":"pairing_required"})",
              u"Perangkat belum dipairing ke Zavize Diveve. Lakukan pairing klinik terlebih dahulu."_s);
        // Codes match exactly. A different spelling is an unknown code, which is shown as it came.
        fails("codes are case-sensitive", 403, R"({"error":"Clinic_Inactive"})", u"Clinic_Inactive"_s,
              u"Clinic_Inactive"_s);
        fails("route not found", 404, R"({"ok":false,"error":"route_not_found"})",
              u"Endpoint API Zavize Diveve tidak ditemukan. Pastikan source Zavize Diveve versi terbaru sudah terpasang."_s,
              u"route_not_found"_s);
        // A numeric code is turned into text, 409 into "409" and, in a later row, 1e300 into
        // "1e+300". The second is far beyond what an integer type can hold, so the conversion must
        // not go through one.
        fails("numeric error code as text", 409, R"({"error":409})", u"409"_s, u"409"_s);
        // The empty code gives no text to show, so the message falls back to the general one, yet
        // errorCode is set and holds an empty string.
        fails("empty error code gives no empty message", 200, R"({"ok":false,"error":""})", u"Permintaan gagal"_s,
              u""_s);
        // A message made of blanks counts as missing; showing it would give the user an empty box.
        fails("blank message falls to the code", 400, R"({"message":"  ","error":"clinic_inactive"})",
              u"Klinik sedang tidak aktif."_s, u"clinic_inactive"_s);
        fails("huge numeric error code", 500, R"({"error":1e300})", u"1e+300"_s, u"1e+300"_s);
        fails("ok true does not save an error status", 422, R"({"ok":true,"message":"Nominal tidak valid"})",
              u"Nominal tidak valid"_s);

        // The placeholder takes the status. An excerpt of the body follows after a blank; when
        // nothing but white space came, as in the 502 row, both the excerpt and its blank are left
        // out.
        const QString nonJson = u"Server mengembalikan respons yang bukan JSON (HTTP %1)."_s;
        fails("empty 500", 500, QByteArray(), nonJson.arg(500));
        fails("blank 502", 502, " \r\n\t ", nonJson.arg(502));
        fails("plain text", 200, "OK", nonJson.arg(200) + u" OK"_s);
        fails("short html", 503, "<h1>Service\n\n   Unavailable</h1>\n",
              nonJson.arg(503) + u" <h1>Service Unavailable</h1>"_s);
        // The hint is not tied to the statuses whose redirects are followed: a 300 gets it too,
        // between the status sentence and the excerpt.
        fails("300 gets the redirect hint", 300, "Pilih", nonJson.arg(300) + redirectHint + u" Pilih"_s);
        // A valid value with something behind it is rejected as a whole, and the entire text goes
        // into the excerpt. Reading just the first value would accept "1 2" as 1 and hide a
        // damaged answer.
        fails("garbage after json", 200, R"({"ok":true} x)", nonJson.arg(200) + u" {\"ok\":true} x"_s);
        fails("two values", 200, "1 2", nonJson.arg(200) + u" 1 2"_s);
        // A byte that is not UTF-8 fails the answer instead of ending up as a replacement
        // character inside a patient's name. Only the excerpt shows it as U+FFFD.
        fails("invalid utf-8", 200, "{\"nama\":\"\xff\"}", nonJson.arg(200) + u" {\"nama\":\"\uFFFD\"}"_s);
        // A surrogate encoded on its own and a slash in two bytes are both forbidden in UTF-8. How
        // many replacement characters such a sequence yields depends on the decoder, so the
        // expected text of these rows stops at the opening quote.
        fails("encoded surrogate", 200, "{\"nama\":\"\xed\xa0\x80\"}",
              nonJson.arg(200) + u" {\"nama\":\""_s);
        fails("overlong slash", 200, "{\"a\":\"\xc0\xaf\"}", nonJson.arg(200) + u" {\"a\":\""_s);
    }
    void decoding()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QJsonObject, object);
        QFETCH(QString, message);
        QFETCH(int, statusCode);
        QFETCH(QString, errorCode);

        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        // The answers are sent as text/plain, even those that are JSON: the client has to go by
        // the body and not by the declared type.
        portal.onGet(u"/d.php"_s, ScriptedAnswer::text(status, body, "text/plain"));
        const auto result = runTask(clientFor(portal).get(u"/d.php"_s));
        QVERIFY(result.finished);
        if (success) {
            QVERIFY(result.ok());
            QCOMPARE(*result.value, object);
            return;
        }
        const auto error = failureAs<ApiException>(result);
        QVERIFY(error.has_value());
        // Rows whose excerpt holds a replaced byte give only the start of the message.
        if (message.endsWith(u'"'))
            QVERIFY2(error->message().startsWith(message), qPrintable(error->message()));
        else
            QCOMPARE(error->message(), message);
        QCOMPARE(error->statusCode().value_or(-1), statusCode);
        // Presence is compared apart from the value, since "no code" and "an empty code" are
        // different results.
        QCOMPARE(error->errorCode().has_value(), !errorCode.isNull());
        if (!errorCode.isNull())
            QCOMPARE(*error->errorCode(), errorCode);
        // For an API failure errorText() must give the message alone, without status or code added
        // to it.
        QCOMPARE(errorText(*error), error->message());
    }

    void longHtmlPageGivesLast140CollapsedCharacters()
    {
        QByteArray html = "<!DOCTYPE html>\n<html>\n  <body>\n";
        int line = 0;
        // The loop runs a little past 3000 bytes and truncate() then cuts to exactly that length.
        // The page is plain ASCII, so the cut cannot split a character.
        while (html.size() < 3000)
            html += "\t<p>Baris   " + QByteArray::number(++line) + " dari\r\n halaman kesalahan</p>\n";
        html.truncate(3000);
        const QString collapsed = collapseWhiteSpace(QString::fromUtf8(html));
        // Guards the test itself: with 140 characters or fewer nothing would be cut, and the
        // checks below would say nothing about the limit.
        QVERIFY(collapsed.size() > 140);

        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        portal.onGet(u"/d.php"_s, ScriptedAnswer::text(502, html));
        const auto error = failureAs<ApiException>(runTask(clientFor(portal).get(u"/d.php"_s)));
        QVERIFY(error.has_value());
        const QString prefix = u"Server mengembalikan respons yang bukan JSON (HTTP 502). "_s;
        QVERIFY(error->message().startsWith(prefix));
        // The excerpt is the first 140 characters of the collapsed page, with no dots added.
        // Cutting first and collapsing afterwards would leave fewer than 140, because the page is
        // full of white space runs.
        QCOMPARE(error->message().size(), prefix.size() + 140);
        QCOMPARE(error->message().mid(prefix.size()), collapsed.left(140));
        QCOMPARE(error->statusCode(), std::optional<int>(502));
    }

    // Qt treats a 401 with a challenge as an authentication exchange of its own; the portal's
    // JSON must still come through as the failure.
    void authenticationChallengeIsDecoded()
    {
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        portal.onPost(u"/api/v1/auth/employee-login.php"_s,
                      ScriptedAnswer::json(QJsonObject{{u"ok"_s, false}, {u"error"_s, u"invalid_employee_credentials"_s}}, 401)
                          .withHeader("WWW-Authenticate", "Bearer realm=\"portal\""));
        const auto error = failureAs<ApiException>(
            runTask(clientFor(portal, u"t"_s).post(u"/api/v1/auth/employee-login.php"_s, {})));
        QVERIFY(error.has_value());
        QCOMPARE(error->message(), u"ID Karyawan atau password tidak sesuai."_s);
        QCOMPARE(error->statusCode(), std::optional<int>(401));
        QCOMPARE(error->errorCode(), std::optional<QString>(u"invalid_employee_credentials"_s));
    }

    // Qt reports a 407 as a proxy error; from the portal it is an answer like any other, and its
    // JSON is the failure, not "no connection".
    void proxyAuthenticationStatusIsDecoded()
    {
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        portal.onGet(u"/p.php"_s,
                     ScriptedAnswer::json(QJsonObject{{u"ok"_s, false},
                                                      {u"message"_s, u"Akses jaringan klinik ditolak."_s},
                                                      {u"error"_s, u"network_denied"_s}},
                                          407)
                         .withHeader("Proxy-Authenticate", "Basic realm=\"klinik\""));
        // A client that took the 407 for a failed connection would report no status at all, so the
        // checks of status and code below tell the two readings apart.
        const auto result = runTask(clientFor(portal, u"t"_s, withTimeout(3s)).get(u"/p.php"_s), 10s);
        const auto error = failureAs<ApiException>(result);
        QVERIFY(error.has_value());
        QCOMPARE(error->message(), u"Akses jaringan klinik ditolak."_s);
        QCOMPARE(error->statusCode(), std::optional<int>(407));
        QCOMPARE(error->errorCode(), std::optional<QString>(u"network_denied"_s));
    }

    // The pure decoder agrees with the wire for answers that Qt itself would not deliver as sent.
    void decodeStatusesDirectly()
    {
        QCOMPARE(ApiClient::decode(204, {}), (QJsonObject{{u"ok"_s, true}}));
        // QFAIL is reached only if decode() returns normally. The expected exception leads past it
        // to the next check.
        try {
            ApiClient::decode(204, "x");
            QFAIL("a 204 with a body that is no JSON must fail");
        } catch (const ApiException &error) {
            QCOMPARE(error.statusCode(), std::optional<int>(204));
        }
        // The same body is decoded at both edges: 299 still lies within the range of success, 199
        // lies just outside and fails although the JSON itself gives no reason.
        QCOMPARE(ApiClient::decode(299, R"({"a":1})"), (QJsonObject{{u"a"_s, 1}}));
        try {
            ApiClient::decode(199, R"({"a":1})");
            QFAIL("statuses below 200 are no success");
        } catch (const ApiException &error) {
            QCOMPARE(error.message(), u"Permintaan gagal"_s);
        }
    }

    // --- redirects ------------------------------------------------------------------------

    void postStaysPostAcrossRedirects_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");
        // All five statuses have to repeat the POST with its body. Browsers turn a POST into a GET
        // after 301, 302 or 303; here that would silently lose the checkout.
        for (const int status : {301, 302, 303, 307, 308})
            QTest::addRow("%d absolute", status) << status << QByteArray("ABSOLUTE");
        QTest::newRow("302 root-relative") << 302 << QByteArray("/api/v1/baru/cashier.php");
        // A relative location is resolved against the folder of the request: "baru/cashier.php"
        // seen from /api/v1/cashier.php gives /api/v1/baru/cashier.php. The row after it adds
        // blanks, which must be dropped before resolving.
        QTest::newRow("303 relative to folder") << 303 << QByteArray("baru/cashier.php");
        QTest::newRow("302 with blanks") << 302 << QByteArray("   /api/v1/baru/cashier.php  ");
    }
    void postStaysPostAcrossRedirects()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        // The portal's port is known only once it listens, so the table holds a marker that is
        // replaced here with the full address.
        if (location == "ABSOLUTE")
            location = portal.baseUrl().toUtf8() + "/api/v1/baru/cashier.php";
        portal.onPost(u"/api/v1/cashier.php"_s, ScriptedAnswer::redirect(status, location));
        portal.onPost(u"/api/v1/baru/cashier.php"_s, ScriptedAnswer::json(QJsonObject{{u"diterima"_s, true}}));

        const QJsonObject body{{u"action"_s, u"checkout"_s}, {u"total"_s, 250000}};
        const auto result = runTask(clientFor(portal, u"tok"_s).post(u"/api/v1/cashier.php"_s, body));
        QVERIFY(result.ok());
        QCOMPARE(result.value->value(u"diterima"_s), QJsonValue(true));
        QCOMPARE(portal.requests().size(), 2);
        const RecordedRequest &again = portal.requests().at(1);
        QCOMPARE(again.method, QByteArray("POST"));
        QCOMPARE(again.path, u"/api/v1/baru/cashier.php"_s);
        // The raw bytes of both requests are compared, so the body must have been sent again
        // complete and in the same form, not merely with the same meaning.
        QCOMPARE(again.body, portal.requests().at(0).body);
        QCOMPARE(*again.json, body);
        // The target has the same origin, so the token may go along. A redirect to another origin
        // is refused before anything is sent there.
        QCOMPARE(again.header("Authorization"), QByteArray("Bearer tok"));
    }

    void followsFiveRedirectsAndDecodesTheSixth_data()
    {
        QTest::addColumn<int>("redirects");
        QTest::addColumn<bool>("success");
        QTest::newRow("five followed") << 5 << true;
        QTest::newRow("sixth decoded") << 6 << false;
    }
    void followsFiveRedirectsAndDecodesTheSixth()
    {
        QFETCH(int, redirects);
        QFETCH(bool, success);
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        // Builds the chain r0, r1 and so on. With 5 redirects, r0 to r4 point onwards and r5
        // answers, which makes six requests. With 6, r5 points onwards as well; five hops are used
        // up by then, so its own answer is decoded and r6 is not asked.
        for (int i = 0; i < redirects; ++i) {
            ScriptedAnswer hop = ScriptedAnswer::redirect(302, "/r" + QByteArray::number(i + 1) + ".php");
            // The body gives the failure an excerpt, by which the test sees that the redirect
            // answer itself was decoded.
            hop.body = "<p>Found</p>";
            portal.onGet(u"/r%1.php"_s.arg(i), hop);
        }
        portal.onGet(u"/r%1.php"_s.arg(redirects), ScriptedAnswer::json(QJsonObject{{u"akhir"_s, true}}));

        const auto result = runTask(clientFor(portal).get(u"/r0.php"_s));
        QVERIFY(result.finished);
        if (success) {
            QVERIFY(result.ok());
            QCOMPARE(portal.requests().size(), 6);
            return;
        }
        QCOMPARE(portal.requests().size(), 6); // the end of the chain was never asked for
        QCOMPARE(portal.lastRequest().path, u"/r5.php"_s);
        const auto error = failureAs<ApiException>(result);
        QVERIFY(error.has_value());
        QCOMPARE(error->message(),
                 u"Server mengembalikan respons yang bukan JSON (HTTP 302)."_s + redirectHint + u" <p>Found</p>"_s);
        QCOMPARE(error->statusCode(), std::optional<int>(302));
    }

    void refusesRedirectToAnotherOrigin_data()
    {
        QTest::addColumn<QString>("target"); // %1 = own port, %2 = port of the other portal
        // An origin is scheme, host and port together, and each row changes just one of them.
        // localhost counts as another host although it leads to the same machine, for names are
        // compared and not the addresses behind them.
        QTest::newRow("other port") << u"http://127.0.0.1:%2/x.php"_s;
        QTest::newRow("other host name") << u"http://localhost:%1/x.php"_s;
        QTest::newRow("other scheme") << u"https://127.0.0.1:%1/x.php"_s;
        QTest::newRow("scheme-relative other port") << u"//127.0.0.1:%2/x.php"_s;
    }
    void refusesRedirectToAnotherOrigin()
    {
        QFETCH(QString, target);
        ScriptedPortal portal;
        ScriptedPortal other;
        QVERIFY(portal.isListening() && other.isListening());
        QString location = target;
        // Both ports are known only at run time. A row holds one of the two markers, so the other
        // replacement finds nothing and changes nothing.
        location.replace(u"%1"_s, QString::number(portal.port())).replace(u"%2"_s, QString::number(other.port()));
        portal.onPost(u"/a.php"_s, ScriptedAnswer::redirect(302, location.toUtf8()));
        // The target path is scripted on both portals, so a client that did follow the redirect
        // would succeed and be noticed, instead of stopping at a 404.
        portal.onPost(u"/x.php"_s, ScriptedAnswer::json(QJsonObject{}));
        other.onPost(u"/x.php"_s, ScriptedAnswer::json(QJsonObject{}));

        const auto error = failureAs<ApiException>(runTask(clientFor(portal).post(u"/a.php"_s, {})));
        QVERIFY(error.has_value());
        QCOMPARE(error->message(), foreignRedirect);
        // There is no status because the refusal is the client's own decision, not an answer of
        // the portal.
        QVERIFY(!error->statusCode().has_value());
        QCOMPARE(portal.requests().size(), 1);
        QCOMPARE(other.requests().size(), 0);
    }

    void redirectWithoutLocationIsDecoded_data()
    {
        QTest::addColumn<Headers>("headers");
        QTest::newRow("no location") << Headers{};
        QTest::newRow("empty location") << Headers{{"Location", ""}};
        QTest::newRow("blank location") << Headers{{"Location", "   "}};
    }
    void redirectWithoutLocationIsDecoded()
    {
        QFETCH(Headers, headers);
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        // With no target to go to, the 307 is treated as the final answer. Its plain text then
        // gives the non-JSON message, with the redirect hint before the excerpt.
        ScriptedAnswer answer = ScriptedAnswer::text(307, "Pindah");
        answer.headers += headers;
        portal.onGet(u"/a.php"_s, answer);
        const auto error = failureAs<ApiException>(runTask(clientFor(portal).get(u"/a.php"_s)));
        QVERIFY(error.has_value());
        QCOMPARE(error->message(),
                 u"Server mengembalikan respons yang bukan JSON (HTTP 307)."_s + redirectHint + u" Pindah"_s);
        QCOMPARE(error->statusCode(), std::optional<int>(307));
        QCOMPARE(portal.requests().size(), 1);
    }

    void redirectAnswerWithJsonIsDecodedAsFailure()
    {
        // A JSON body on a redirect without a location is a failure with its own message.
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        // The reason given in the JSON is the whole message here; the redirect hint is not added
        // to it.
        portal.onGet(u"/a.php"_s, ScriptedAnswer::json(QJsonObject{{u"error"_s, u"clinic_inactive"_s}}, 302));
        const auto error = failureAs<ApiException>(runTask(clientFor(portal).get(u"/a.php"_s)));
        QVERIFY(error.has_value());
        QCOMPARE(error->message(), u"Klinik sedang tidak aktif."_s);
        QCOMPARE(error->statusCode(), std::optional<int>(302));
    }

    // --- time limit and connection failures -----------------------------------------------

    void defaultTimeLimitIsTwentySeconds()
    {
        // The start limit is checked on bare options and on a client made without any, so that the
        // constructor cannot bring in a different value unnoticed.
        QCOMPARE(ApiClient::Options{}.responseStartTimeout, std::chrono::milliseconds(20000));
        QCOMPARE(ApiClient(u"http://x"_s, {}).options().responseStartTimeout, std::chrono::milliseconds(20000));
        QCOMPARE(ApiClient::Options{}.bodyIdleTimeout, std::chrono::milliseconds(60000));
    }

    void silentServerRunsIntoTheTimeLimit_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::newRow("never answers") << ScriptedAnswer::neverRespond();
        // The delay is ten times the limit used below, so the answer is late on a slow machine
        // too.
        QTest::newRow("answers too late") << ScriptedAnswer::json(QJsonObject{}).withDelay(3s);
    }
    void silentServerRunsIntoTheTimeLimit()
    {
        QFETCH(ScriptedAnswer, answer);
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        portal.onGet(u"/slow.php"_s, answer);
        // The client's limit of 0.3 s lies far below the 10 s allowed to runTask(), so the client
        // has to end the request itself.
        const auto result = runTask(clientFor(portal, {}, withTimeout(300ms)).get(u"/slow.php"_s), 10s);
        QVERIFY(result.finished);
        // The start limit is what ended it; how long it took is measured in bench/.
        const auto error = failureAs<ApiException>(result);
        QVERIFY(error.has_value());
        // The message gives the limit in seconds with its fraction: 300 ms must read as 0.3, not
        // be rounded to 0.
        QVERIFY2(error->message().contains(u"tidak merespons dalam 0.3 detik"_s), qPrintable(error->message()));
        QVERIFY(error.has_value());
        QVERIFY2(error->message().startsWith(connectionPrefix), qPrintable(error->message()));
        QVERIFY(error->message().size() > connectionPrefix.size());
        QVERIFY(!error->statusCode().has_value());
        QVERIFY(!error->errorCode().has_value());
    }

    void answerWithinTheLimitSucceeds()
    {
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        // 100 ms against a limit of 5 s: a delay that is noticeable but allowed must not end the
        // request early.
        portal.onGet(u"/a.php"_s, ScriptedAnswer::json(QJsonObject{{u"n"_s, 1}}).withDelay(100ms));
        const auto result = runTask(clientFor(portal, {}, withTimeout(5s)).get(u"/a.php"_s));
        QVERIFY(result.ok());
        QCOMPARE(result.value->value(u"n"_s).toInt(), 1);
    }

    void slowBodyAfterAQuickStartSucceeds()
    {
        QJsonArray rows;
        for (int i = 0; i < 60; ++i)
            rows.append(QJsonObject{{u"id"_s, i}});
        const QJsonObject expected{{u"ok"_s, true}, {u"data"_s, rows}};
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        // About 800 bytes at 40 bytes per 100 ms: the body takes at least 2 s (a busy machine only
        // makes it slower), the limit for the start of the answer is 1 s (wide enough for a busy
        // machine to see the headers in time).
        portal.onGet(u"/big.php"_s, ScriptedAnswer::json(expected).trickled(40, 100ms));
        // If the start limit kept running once the headers are in, it would strike before the body
        // is through.
        const auto result = runTask(clientFor(portal, {}, withTimeout(1000ms)).get(u"/big.php"_s), 20s);
        QVERIFY(result.ok());
        QCOMPARE(*result.value, expected);
    }

    // A body that stops coming once the answer has started (a TLS peer that sent its close
    // notice but keeps the connection open looks the same) ends with the connection message
    // instead of keeping the page busy for good; a body that keeps coming, however slowly, is read.
    void stalledBodyEndsAfterItsIdleLimit_data()
    {
        QTest::addColumn<ScriptedPortal::Transport>("transport");
        QTest::newRow("http") << ScriptedPortal::Transport::Http;
        QTest::newRow("https") << ScriptedPortal::Transport::Https;
    }
    void stalledBodyEndsAfterItsIdleLimit()
    {
        QFETCH(ScriptedPortal::Transport, transport);
        ScriptedPortal portal(transport);
        QVERIFY2(portal.isListening(), qPrintable(portal.errorString()));
        ScriptedAnswer cut;
        // The header promises 400 bytes but only 19 follow, so the client cannot take the answer
        // as complete and has to wait for more. The answer is written out raw because a regular
        // one would carry its true length.
        cut.raw = QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400\r\n\r\n"
                             "{\"ok\":true,\"data\":[");
        portal.onGet(u"/cut.php"_s, cut);
        ApiClient::Options options = withTimeout(5s);
        // Far below the start limit of 5 s, so the message shows clearly which of the two limits
        // ended the request.
        options.bodyIdleTimeout = 400ms;
        options.extraCaCertificates = portal.caCertificates();

        const auto result = runTask(clientFor(portal, {}, options).get(u"/cut.php"_s), 10s);
        QVERIFY(result.finished);
        // The body's idle limit is what ended it, not the start limit.
        const auto error = failureAs<ApiException>(result);
        QVERIFY(error.has_value());
        QVERIFY2(error->message().contains(u"berhenti mengirim jawaban selama 0.4 detik"_s), qPrintable(error->message()));
        QVERIFY(error.has_value());
        QVERIFY2(error->message().startsWith(connectionPrefix), qPrintable(error->message()));
        // There is no status although a 200 had already arrived: an answer that stops half way
        // counts as a failed connection.
        QVERIFY(!error->statusCode().has_value());

        // The limit does not cut a body that trickles in pauses shorter than it, however long the
        // whole body takes. The pauses stay far below the limit so that a busy machine, whose
        // timers fire late, still sees them as short.
        options.bodyIdleTimeout = 1500ms;
        QJsonArray rows;
        for (int i = 0; i < 60; ++i)
            rows.append(QJsonObject{{u"id"_s, i}});
        const QJsonObject expected{{u"ok"_s, true}, {u"data"_s, rows}};
        portal.onGet(u"/slow.php"_s, ScriptedAnswer::json(expected).trickled(40, 100ms));
        const auto slow = runTask(clientFor(portal, {}, options).get(u"/slow.php"_s), 20s);
        QVERIFY(slow.ok());
        QCOMPARE(*slow.value, expected);
    }

    void connectionFailures_data()
    {
        QTest::addColumn<QString>("baseUrl"); // %1 = port of the scripted portal, %2 = a closed port
        // Rows that leave this column empty have only their first line checked.
        QTest::addColumn<QString>("explained"); // the Indonesian words after the first line, if any
        QTest::newRow("refused") << u"http://127.0.0.1:%2"_s << u"Server menolak koneksi"_s;
        QTest::newRow("closed without answer")
            << u"http://127.0.0.1:%1"_s << u"Server menutup koneksi sebelum menjawab."_s;
        // An address without a host or with a scheme the client cannot use must fail like a broken
        // connection, with the same first line, so that the caller has one kind of failure to
        // handle.
        QTest::newRow("no address") << u""_s << QString();
        QTest::newRow("no host") << u"http://"_s << QString();
        QTest::newRow("unknown scheme") << u"gopher://127.0.0.1:%1"_s << QString();
    }
    void connectionFailures()
    {
        QFETCH(QString, baseUrl);
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        // Here something does listen but hangs up without a word. Staff get a different
        // explanation for that than for a refused connection.
        portal.onGet(u"/a.php"_s, ScriptedAnswer::closeConnection());
        const quint16 refused = closedPort();
        QVERIFY(refused != 0);
        QString address = baseUrl;
        // A row holds at most one of the markers and some hold none. replace() leaves those alone,
        // whereas arg() would warn about a missing place.
        address.replace(u"%1"_s, QString::number(portal.port())).replace(u"%2"_s, QString::number(refused));
        const auto result = runTask(ApiClient(address, u"t"_s, withTimeout(2s)).get(u"/a.php"_s), 10s);
        QVERIFY(result.finished);
        const auto error = failureAs<ApiException>(result);
        QVERIFY(error.has_value());
        QVERIFY2(error->message().startsWith(connectionPrefix), qPrintable(error->message()));
        QVERIFY(!error->statusCode().has_value());
        QVERIFY(!error->errorCode().has_value());
        // The staff read what happened in their language; Qt's text follows in brackets.
        QFETCH(QString, explained);
        if (!explained.isEmpty()) {
            // Takes everything after the first line break. The closing bracket at the end shows
            // that Qt's own text stands behind the explanation.
            const QString detail = error->message().section(u'\n', 1);
            QVERIFY2(detail.startsWith(explained) && detail.endsWith(u")"_s), qPrintable(detail));
        }
    }

    // --- TLS ------------------------------------------------------------------------------

    // A write's body goes to Qt as a device that is read once; every byte of it must still arrive,
    // in one request, over plain HTTP and over TLS, also when it spans many network writes.
    void postSendsTheWholeBodyOnce_data()
    {
        QTest::addColumn<ScriptedPortal::Transport>("transport");
        QTest::addColumn<int>("rows");
        QTest::newRow("http, small") << ScriptedPortal::Transport::Http << 1;
        // 300 KB do not fit into a single network write, so a body cut off after the first piece
        // would be noticed.
        QTest::newRow("http, 300 KB") << ScriptedPortal::Transport::Http << 6000;
        QTest::newRow("https, small") << ScriptedPortal::Transport::Https << 1;
        QTest::newRow("https, 300 KB") << ScriptedPortal::Transport::Https << 6000;
    }
    void postSendsTheWholeBodyOnce()
    {
        QFETCH(ScriptedPortal::Transport, transport);
        QFETCH(int, rows);
        ScriptedPortal portal(transport);
        QVERIFY2(portal.isListening(), qPrintable(portal.errorString()));
        portal.onPost(u"/api/v1/ms/payments.php"_s, ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}}));
        QJsonArray lines;
        // Each line has its own amount and note, so a lost, doubled or swapped piece of the body
        // cannot go unnoticed in the comparison.
        for (int i = 0; i < rows; ++i)
            lines.append(QJsonObject{{u"method"_s, u"CASH"_s}, {u"amount"_s, 1000 + i}, {u"note"_s, u"baris %1"_s.arg(i)}});
        const QJsonObject body{{u"invoice_id"_s, 5}, {u"payments"_s, lines}};
        ApiClient::Options options;
        // The https rows need the portal's authority among the trusted ones, or the connection
        // fails before the body is sent.
        options.extraCaCertificates = portal.caCertificates();
        const auto result = runTask(clientFor(portal, u"tok"_s, options).post(u"/api/v1/ms/payments.php"_s, body));
        QVERIFY2(result.ok(), result.error ? qPrintable(failureAs<ApiException>(result)->message()) : "");
        // More than one request would mean that the payments were sent again, and a server could
        // then book them twice.
        QCOMPARE(portal.requests().size(), 1);
        QCOMPARE(portal.lastRequest().header("Content-Length").toLongLong(), portal.lastRequest().body.size());
        QCOMPARE(*portal.lastRequest().json, body);
    }

    void httpsTrustsOnlyKnownAuthorities()
    {
        ScriptedPortal portal(ScriptedPortal::Transport::Https);
        QVERIFY2(portal.isListening(), qPrintable(portal.errorString()));
        QVERIFY(portal.baseUrl().startsWith(u"https://127.0.0.1:"_s));
        QCOMPARE(portal.caCertificates().size(), 1);
        portal.onGet(u"/s.php"_s, ScriptedAnswer::json(QJsonObject{{u"aman"_s, true}}));

        // The same server is asked twice. Without its authority the TLS handshake fails and the
        // portal records no request, so nothing of the call has reached it. With the authority in
        // the options the same path answers normally.
        const auto refused = failureAs<ApiException>(runTask(clientFor(portal).get(u"/s.php"_s)));
        QVERIFY(refused.has_value());
        QVERIFY2(refused->message().startsWith(connectionPrefix), qPrintable(refused->message()));
        QVERIFY(!refused->statusCode().has_value());
        QCOMPARE(portal.requests().size(), 0);

        ApiClient::Options options;
        options.extraCaCertificates = portal.caCertificates();
        const auto trusted = runTask(clientFor(portal, u"tok"_s, options).get(u"/s.php"_s));
        QVERIFY2(trusted.ok(), trusted.error ? qPrintable(failureAs<ApiException>(trusted)->message()) : "");
        QCOMPARE(trusted.value->value(u"aman"_s), QJsonValue(true));
        QCOMPARE(portal.requests().size(), 1);
        QCOMPARE(portal.lastRequest().header("X-Nolvari-Access-Token"), QByteArray("tok"));
    }

    // --- lifetime and parallel calls ------------------------------------------------------

    void requestOutlivesItsClient()
    {
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        portal.onGet(u"/a.php"_s, ScriptedAnswer::json(QJsonObject{{u"n"_s, 3}}).withDelay(50ms));
        // The client lives on the heap so that it can be destroyed between the start of the
        // request and the answer 50 ms later. The running task must own what it still needs and
        // not reach back into the client.
        auto client = std::make_unique<ApiClient>(portal.baseUrl(), u"tok"_s);
        auto task = client->get(u"/a.php"_s);
        client.reset();
        const auto result = runTask(std::move(task));
        QVERIFY(result.ok());
        QCOMPARE(result.value->value(u"n"_s).toInt(), 3);
        QCOMPARE(portal.lastRequest().header("Authorization"), QByteArray("Bearer tok"));
    }

    void parallelCallsShareNothing()
    {
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        // The slow path is asked first and answers last, so mixed-up answers would show as swapped
        // results.
        portal.onGet(u"/slow.php"_s, ScriptedAnswer::json(QJsonObject{{u"dari"_s, u"slow"_s}}).withDelay(300ms));
        portal.onGet(u"/fast.php"_s, ScriptedAnswer::json(QJsonObject{{u"dari"_s, u"fast"_s}}));
        const auto result = runTask(getBoth(clientFor(portal), u"/slow.php"_s, u"/fast.php"_s));
        QVERIFY(result.ok());
        QCOMPARE(result.value->at(0).value(u"dari"_s).toString(), u"slow"_s);
        QCOMPARE(result.value->at(1).value(u"dari"_s).toString(), u"fast"_s);
        QCOMPARE(portal.requests().size(), 2);
        // Two connections show that the requests really overlapped; sent one after the other, they
        // could have shared a single kept-alive connection.
        QVERIFY(portal.connectionCount() >= 2);
    }

    // --- the scripted portal itself, as the other tests rely on it ------------------------

    void portalQueuesAnswersAndRepeatsTheLast()
    {
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        // Two answers are queued for three requests. The last one is repeated once the queue is
        // used up, hence 1, 2, 2.
        portal.scriptSequence("GET", u"/q.php"_s,
                              {ScriptedAnswer::json(QJsonObject{{u"n"_s, 1}}), ScriptedAnswer::json(QJsonObject{{u"n"_s, 2}})});
        portal.scriptHandler("POST", u"/echo.php"_s, [](const RecordedRequest &request) {
            return ScriptedAnswer::json(QJsonObject{{u"echo"_s, request.jsonValue(u"x"_s)}});
        });
        const ApiClient client = clientFor(portal);
        QList<int> seen;
        for (int i = 0; i < 3; ++i) {
            const auto result = runTask(client.get(u"/q.php"_s));
            QVERIFY(result.ok());
            seen.append(result.value->value(u"n"_s).toInt());
        }
        QCOMPARE(seen, (QList<int>{1, 2, 2}));
        const auto echoed = runTask(client.post(u"/echo.php"_s, QJsonObject{{u"x"_s, u"y"_s}}));
        QVERIFY(echoed.ok());
        QCOMPARE(echoed.value->value(u"echo"_s).toString(), u"y"_s);

        // Paths match exactly: /q is not /q.php. A path that was not scripted answers 404 with a
        // code of its own, which the path fallback test above depends on.
        const auto missing = failureAs<ApiException>(runTask(client.get(u"/q"_s)));
        QVERIFY(missing.has_value());
        QCOMPARE(missing->statusCode(), std::optional<int>(404));
        QCOMPARE(missing->errorCode(), std::optional<QString>(u"route_not_found"_s));
        QCOMPARE(portal.requestsTo(u"/q.php"_s).size(), 3);
        // Three GETs, the echo and the unknown path make five; a request that ended in a 404 is
        // recorded like the others.
        QVERIFY(portal.waitForRequests(5, 10ms));
    }

    // The page tests wait for answersFinished() to know that a late answer has been dealt with:
    // the client must let a request's connection go only after its caller has the answer.
    void clientLetsTheConnectionGoOnlyAfterTheCallerHasTheAnswer_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::newRow("success") << ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}});
        QTest::newRow("late success") << ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}}).withDelay(50ms);
        QTest::newRow("refusal") << ScriptedAnswer::json(QJsonObject{{u"ok"_s, false}, {u"error"_s, u"x"_s}}, 422);
        QTest::newRow("redirect") << ScriptedAnswer::redirect(302, "/other.php");
    }
    void clientLetsTheConnectionGoOnlyAfterTheCallerHasTheAnswer()
    {
        QFETCH(ScriptedAnswer, answer);
        ScriptedPortal portal;
        QVERIFY(portal.isListening());
        portal.onGet(u"/a.php"_s, answer);
        portal.onGet(u"/other.php"_s, ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}}));
        // The flag is shared because the coroutine sets it while the signal handler below reads
        // it, and each holds its own reference.
        auto handed = std::make_shared<bool>(false);
        QList<bool> handedAtFinish;
        // Notes the flag's value at the moment an answer is reported finished. Reading it after
        // the run would show true in any case and prove nothing about the order.
        connect(&portal, &ScriptedPortal::answerFinished, this,
                [&handedAtFinish, handed](const RecordedRequest &request) {
                    if (request.path == u"/a.php"_s || request.path == u"/other.php"_s)
                        handedAtFinish.append(*handed);
                });
        QVERIFY(runTask(noteHandedOver(clientFor(portal), u"/a.php"_s, handed)).ok());
        // The task can end before the portal has noticed that the connection is gone, so the test
        // waits until as many answers are finished as were sent.
        QVERIFY(portal.waitForAnswersFinished(portal.answersSent()));
        QVERIFY(!handedAtFinish.isEmpty());
        // Only the last entry counts. In the redirect row the first hop may finish while the
        // caller is still waiting; it is the final answer's connection that has to outlast the
        // hand-over.
        QCOMPARE(handedAtFinish.constLast(), true);
    }
};

// The tests need an event loop for the network but no windows, so the main function without a GUI
// is enough. The moc file is included below because a class with Q_OBJECT is defined in this
// source file.
QTEST_GUILESS_MAIN(TestApiClient)
#include "test_api_client.moc"
