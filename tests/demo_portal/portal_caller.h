/*
 * Builds portal requests in memory and passes them straight to the portal's handle(), so a test
 * gets the reply as the return value with no socket between. Tokens chain through the calls:
 * pair() yields a device token, login() exchanges it for an employee token, and openMorningShift()
 * needs the latter. The free functions beside the class start a portal on a chosen clock, capture
 * its tables for comparison and unpack replies, while the two macros turn a reply into a test
 * verdict.
 */
#pragma once

#include "demo_portal.h"
#include "demo_seed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>
#include <memory>
#include <utility>

// Calls the portal's handlers in-process, the way its HTTP adapter does, so that tests can send
// any header and run many requests quickly. HTTP itself is covered by the tests that use ApiClient.
class PortalCaller
{
public:
    explicit PortalCaller(DemoPortal &portal)
        : m_portal(portal)
    {}

    PortalReply get(const QString &path, const QList<std::pair<QString, QString>> &query = {},
                    const QString &token = {}) const
    {
        PortalRequest request = base(QStringLiteral("GET"), path, token);
        // addQueryItem appends, so a key listed twice reaches the handler twice, in the order
        // given.
        for (const auto &[key, value] : query)
            request.query.addQueryItem(key, value);
        return m_portal.handle(request);
    }

    PortalReply post(const QString &path, const QJsonObject &body, const QString &token = {},
                     const QHash<QByteArray, QByteArray> &headers = {}) const
    {
        PortalRequest request = base(QStringLiteral("POST"), path, token);
        // An empty object still goes out as the two bytes {}, not as an empty body.
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        // Header names are lowered to match the lower-case "authorization" that base() writes, so
        // a test may pass "Idempotency-Key" in its usual spelling.
        for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
            request.headers.insert(it.key().toLower(), it.value());
        return m_portal.handle(request);
    }

    // A new pairing of a device with the demo clinic; its token.
    QString pair(const QString &deviceName) const
    {
        // The status is not checked here: a reply without an access_token string gives an empty
        // result, which the caller must test for.
        return post(QStringLiteral("/api/v1/auth/clinic-login.php"),
                    {{QStringLiteral("clinic_code"), DemoSeed::clinicCode},
                     {QStringLiteral("password"), DemoSeed::defaultIntegrationPassword},
                     {QStringLiteral("device_name"), deviceName}})
            .body.value(QStringLiteral("access_token"))
            .toString();
    }

    // The pairing token travels as the bearer token of this request; the returned token replaces
    // it in later calls. It is empty when the sign-in is refused without a token.
    QString login(const QString &pairing, const QString &employeeNo) const
    {
        return post(QStringLiteral("/api/v1/auth/employee-login.php"),
                    {{QStringLiteral("employee_id"), employeeNo},
                     {QStringLiteral("password"), DemoSeed::defaultEmployeePassword}},
                    pairing)
            .body.value(QStringLiteral("access_token"))
            .toString();
    }

    // Opens the morning shift for the signed-in employee, verified with the demo password.
    PortalReply openMorningShift(const QString &employeeToken, const QString &employeeNo) const
    {
        // The shift code must agree with the one a later checkout names, as the write-once test
        // does with PAGI.
        return post(QStringLiteral("/api/v1/ms/cashier-shifts.php"),
                    {{QStringLiteral("action"), QStringLiteral("open")},
                     {QStringLiteral("shift_code"), QStringLiteral("PAGI")},
                     {QStringLiteral("employee_no"), employeeNo},
                     {QStringLiteral("password"), DemoSeed::defaultEmployeePassword},
                     {QStringLiteral("opening_cash"), 100000}},
                    employeeToken);
    }

private:
    // An empty token leaves the authorization header out altogether, which is how a test sends an
    // unauthenticated request.
    static PortalRequest base(const QString &method, const QString &path, const QString &token)
    {
        PortalRequest request;
        request.method = method;
        request.path = path;
        if (!token.isEmpty())
            request.headers.insert("authorization", "Bearer " + token.toUtf8());
        return request;
    }

    // Held by reference, so the portal must outlive this object; a fixture owning both destroys
    // the caller first.
    DemoPortal &m_portal;
};

inline QString describeReply(const PortalReply &reply)
{
    // The body is filled in by the last arg(), so a percent sequence inside it stays as it is. It
    // is cut to 600 characters to keep failure messages readable.
    return QStringLiteral("HTTP %1 %2")
        .arg(reply.status)
        .arg(QString::fromUtf8(QJsonDocument(reply.body).toJson(QJsonDocument::Compact)).left(600));
}

inline QJsonObject dataOf(const PortalReply &reply)
{
    // A missing or non-object "data" becomes an empty object.
    return reply.body.value(QStringLiteral("data")).toObject();
}

// A demo portal on a free port whose clock is the given function.
inline std::unique_ptr<DemoPortal> startDemoPortal(std::function<QDateTime()> clock)
{
    auto portal = std::make_unique<DemoPortal>();
    // Set before start(), so that startup already runs on the given clock.
    portal->context().setClock(std::move(clock));
    DemoPortalOptions options;
    options.port = 0;
    QString error;
    if (!portal->start(options, &error))
        qWarning() << "portal did not start:" << error;
    // The pointer is non-null even after a failed start, which only logs a warning.
    return portal;
}

// Every row of every table, in the order of their keys: two snapshots are equal when nothing was
// lost or changed.
inline QJsonObject databaseSnapshot(PortalDatabase &db)
{
    QJsonObject tables;
    // SQLite's internal tables, such as sqlite_sequence, are left out, so a moved autoincrement
    // counter alone makes no difference.
    const QList<QJsonObject> names =
        db.rows(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                               "ORDER BY name"));
    for (const QJsonObject &name : names) {
        QJsonArray rows;
        const QString table = name.value(QStringLiteral("name")).toString();
        // A table name cannot be a bound parameter, hence the text substitution. JSON arrays
        // compare by position, so without a fixed order equal rows could look different; rowid
        // requires that no table is declared WITHOUT ROWID.
        for (const QJsonObject &row : db.rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table)))
            rows.append(row);
        tables.insert(table, rows);
    }
    return tables;
}

// The argument is evaluated once, so a call that writes runs once. On failure QVERIFY2 returns
// from the enclosing function, which must therefore return void.
#define EXPECT_REPLY_OK(reply)                                                                               \
    do {                                                                                                     \
        const PortalReply &reply_ = (reply);                                                                 \
        QVERIFY2(reply_.status == 200 && reply_.body.value(QStringLiteral("ok")).toBool(),                   \
                 qPrintable(describeReply(reply_)));                                                         \
    } while (false)

// toBool(true) makes a missing "ok" count as true and fail the check: {"error": "X"} alone does
// not pass, {"ok": false, "error": "X"} does when the status matches too.
#define EXPECT_REFUSED(reply, expectedStatus, expectedCode)                                                  \
    do {                                                                                                     \
        const PortalReply &reply_ = (reply);                                                                 \
        QVERIFY2(reply_.status == (expectedStatus) &&                                                        \
                     reply_.body.value(QStringLiteral("error")).toString() == (expectedCode) &&              \
                     !reply_.body.value(QStringLiteral("ok")).toBool(true),                                  \
                 qPrintable(describeReply(reply_)));                                                         \
    } while (false)
