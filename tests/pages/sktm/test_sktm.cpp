// The SKTM page: how a certificate reads, the three path forms of the request, the total and the
// subtitle, and the page offscreen with its table and states.

#include "pages/sktm/sktm_model.h"
#include "pages/sktm/sktm_page.h"
#include "pages/sktm/sktm_rules.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"
#include "ui/fitted_table_view.h"
#include "ui/page_header.h"
#include "ui/table_cell_delegates.h"
#include "ui/theme.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// For fixtures only: a parse error is swallowed and gives an empty object, so a broken literal
// would be tested as a record with no fields.
QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// The rows differ on purpose: a percentage with its type, an amount whose type is in lower case,
// and a percentage given as text with no type, no services and a blank end date. The status comes
// as "active" and "ACTIVE" to show that case does not matter. There is no "total", so the count of
// 3 has to come from the rows.
const QByteArray certificates = R"({"ok": true, "data": {"rows": [
    {"patient_name": "Salsa Kusuma", "no_rm": "240004", "sktm_code": "SKTM/2026/0001", "issued_date": "2026-01-05",
     "valid_until": "2026-12-31", "discount_type": "PERCENT", "therapy_discount_percent": 50,
     "services": [{"service_name": "Terapi Wicara"}], "status": "active"},
    {"patient_name": "Arka", "no_rm": "240007", "sktm_code": "SKTM/2025/0007", "issued_date": "2025-01-05",
     "valid_until": "2025-06-30", "discount_type": "amount", "discount_amount": 75000, "services": [],
     "status": "expired"},
    {"patient_name": "Gendis", "no_rm": "240034", "sktm_code": "SKTM/2026/0006", "issued_date": "2026-02-01",
     "valid_until": " ", "therapy_discount_percent": "30", "status": "ACTIVE"}]}})";

} // namespace

class TestSktm : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;

    // Needs the portal that init() makes, so it cannot be used in a _data function's static set-up
    // or before the first init(). Each call gives a client of its own with a 3 s limit on the
    // start of an answer.
    ApiClient client() const
    {
        ApiClientOptions options;
        options.responseStartTimeout = 3s;
        return ApiClient(m_portal->baseUrl(), u"token"_s, options);
    }

private Q_SLOTS:
    void initTestCase() { Theme::applyAppTheme(*qApp); }

    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
    }

    void certificateTexts_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("validity");
        QTest::addColumn<QString>("services");
        QTest::newRow("percent without a type")
            << json(
                   R"({"therapy_discount_percent": 50, "issued_date": "2026-01-05", "valid_until": "2026-12-31",
                "services": [{"service_name": "Terapi Wicara"}, {"service_name": ""}, {"service_name": "Okupasi"}]})")
            << u"50%"_s << u"05 Jan 2026 - 31 Des 2026"_s << u"Terapi Wicara, Okupasi"_s;
        // The type is matched without regard to case: "amount" picks the rupiah form, and 75000
        // reads "Rp 75.000". An end date of blanks counts as no end, like the null in the next
        // row.
        QTest::newRow("amount in lower case, no end")
            << json(R"({"discount_type": "amount", "discount_amount": 75000, "issued_date": "2026-01-05",
                "valid_until": "  "})")
            << u"Rp 75.000"_s << u"05 Jan 2026 - Tidak dibatasi"_s << u"-"_s;
        QTest::newRow("percent absent, end null")
            << json(
                   R"({"discount_type": "PERCENT", "issued_date": "2026-01-05", "valid_until": null, "services": []})")
            << u"0%"_s << u"05 Jan 2026 - Tidak dibatasi"_s << u"-"_s;
        // The fraction is kept, with a point: "12.5" as text gives "12.5%". With no issue date the
        // start reads "-", so the first dash in the expected validity is that placeholder and the
        // second is the separator.
        QTest::newRow("fraction of a percent") << json(R"({"therapy_discount_percent": "12.5"})")
                                               << u"12.5%"_s << u"- - Tidak dibatasi"_s << u"-"_s;
    }
    void certificateTexts()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, discount);
        QFETCH(QString, validity);
        QFETCH(QString, services);
        QCOMPARE(SktmRules::discountText(record), discount);
        QCOMPARE(SktmRules::validityText(record), validity);
        QCOMPARE(SktmRules::servicesText(record), services);
    }

    // The third column is how many requests the portal may see. A 404, or a 400 whose error is
    // route_not_found, sends the model on to the next form, which makes 2; the 500 ends the
    // attempt after 1.
    void requestTriesTheThreeForms_data()
    {
        QTest::addColumn<int>("firstStatus");
        QTest::addColumn<QByteArray>("firstBody");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing .php form")
            << 404 << QByteArray(R"({"ok":false,"error":"not_found"})") << 2 << QString();
        QTest::newRow("unknown route")
            << 400 << QByteArray(R"({"ok":false,"error":"route_not_found"})") << 2 << QString();
        QTest::newRow("another failure stops")
            << 500 << QByteArray(R"({"ok":false,"message":"Server RM sibuk."})") << 1
            << u"Server RM sibuk."_s;
    }
    void requestTriesTheThreeForms()
    {
        QFETCH(int, firstStatus);
        QFETCH(QByteArray, firstBody);
        QFETCH(int, requests);
        QFETCH(QString, error);
        m_portal->onGet(u"/api/v1/ms/sktm.php"_s, ScriptedAnswer::json(firstBody, firstStatus));
        // The second form would answer with three rows in each case. In the 500 row, a count of 1
        // and no rows therefore show that the model stopped, not that it had nowhere to go.
        m_portal->onGet(u"/api/v1/ms/sktm/"_s, ScriptedAnswer::json(certificates));
        SktmModel model(client());
        model.setSearchText(u"  240004 "_s);
        // ok() holds in the 500 row too: it says that the load ran to its end, while a failure
        // from the portal is told by errorMessage().
        QVERIFY(runTask(model.load(), 5s).ok());
        QCOMPARE(int(m_portal->requests().size()), requests);
        // The search text is trimmed before it is sent, and the limit follows it. The extra
        // parentheses keep the commas of the list from splitting the macro's arguments.
        QCOMPARE(m_portal->requests().first().query,
                 (QList<std::pair<QString, QString>>{{u"q"_s, u"240004"_s}, {u"limit"_s, u"100"_s}}));
        QCOMPARE(model.errorMessage(), error);
        QCOMPARE(model.rows().size(), error.isEmpty() ? 3 : 0);
    }

    void everyFormMissingShowsTheLastMessage()
    {
        // Each form answers 404 with a message that names its own path, so the message left in the
        // model tells which form was tried last: the one without ".php" and without a closing
        // slash.
        for (const QString &path : {u"/api/v1/ms/sktm.php"_s, u"/api/v1/ms/sktm/"_s, u"/api/v1/ms/sktm"_s})
            m_portal->onGet(
                path,
                ScriptedAnswer::json(
                    QJsonObject{{u"ok"_s, false}, {u"message"_s, QString(u"Tidak ada: "_s + path)}}, 404));
        SktmModel model(client());
        QVERIFY(runTask(model.load(), 5s).ok());
        QCOMPARE(model.errorMessage(), u"Tidak ada: /api/v1/ms/sktm"_s);
    }

    void totalAndSubtitle_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("total");
        // Empty objects still count as rows, so three of them make a total of 3 when the portal
        // sends none.
        QTest::newRow("total absent: the rows")
            << QByteArray(R"({"ok":true,"data":{"rows":[{},{},{}]}})") << qint64(3);
        // A total from the portal wins over the number of rows, 140 against 1, and may come as
        // text.
        QTest::newRow("total as text")
            << QByteArray(R"({"ok":true,"data":{"rows":[{}],"total":"140"}})") << qint64(140);
        QTest::newRow("nothing") << QByteArray(R"({"ok":true,"data":{"rows":[],"total":0}})") << qint64(0);
    }
    void totalAndSubtitle()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, total);
        m_portal->onGet(u"/api/v1/ms/sktm.php"_s, ScriptedAnswer::json(answer));
        SktmModel model(client());
        QVERIFY(runTask(model.load(), 5s).ok());
        QCOMPARE(model.total(), total);
        // Below 1 the subtitle is a general sentence with no number in it; from 1 on it starts
        // with the total.
        QCOMPARE(
            SktmRules::subtitle(model.total()),
            total < 1
                ? u"Data diskon SKTM dibaca langsung dari Vevozivi Reruvo dan dipakai sebagai referensi perhitungan harga."_s
                : QString::number(total) +
                      u" data SKTM dari Vevozivi Reruvo. Data ini menjadi referensi potongan layanan di Zadeduduro System."_s);
    }

    void pageShowsTheCertificates()
    {
        m_portal->onGet(u"/api/v1/ms/sktm.php"_s, ScriptedAnswer::json(certificates));
        SktmPage page(client());
        page.resize(1280, 800);
        page.show();
        QTRY_VERIFY(!page.model()->isLoading());
        auto *table = page.findChild<FittedTableView *>(u"sktmTable"_s);
        // In the filled state the table itself is the current page of the stack, not a container
        // around it.
        QCOMPARE(page.findChild<QStackedWidget *>()->currentWidget(), table);
        QCOMPARE(table->model()->rowCount(), 3);
        // One cell answers several roles: the main text, a second line under it and the tone of
        // its pill. The display text is the default.
        const auto data = [&](int row, int column, int role = Qt::DisplayRole) {
            return table->model()->index(row, column).data(role);
        };
        QCOMPARE(data(0, 0).toString(), u"Salsa Kusuma"_s);
        QCOMPARE(data(0, 0, TableCells::SecondLineRole).toString(), u"RM 240004"_s);
        QCOMPARE(data(1, 3).toString(), u"Rp 75.000"_s);
        QCOMPARE(data(2, 2).toString(), u"01 Feb 2026 - Tidak dibatasi"_s);
        // "active" and "ACTIVE" give the same positive tone, and "expired" the neutral one. Both
        // sides are compared as int because the model hands the tone out as a plain number.
        QCOMPARE(data(0, 5, TableCells::PillToneRole).toInt(), int(TableCells::Tone::Positive));
        QCOMPARE(data(1, 5, TableCells::PillToneRole).toInt(), int(TableCells::Tone::Neutral));
        QCOMPARE(data(2, 5, TableCells::PillToneRole).toInt(), int(TableCells::Tone::Positive));
        QCOMPARE(table->horizontalHeader()->sectionSize(4), SktmPage::servicesWidth);
        QCOMPARE(
            page.findChild<PageHeader *>()->subtitleLabel()->text(),
            u"3 data SKTM dari Vevozivi Reruvo. Data ini menjadi referensi potongan layanan di Zadeduduro System."_s);

        // Enter in the search sends the trimmed text.
        auto *input = page.findChild<QLineEdit *>(u"searchInput"_s);
        QTest::keyClicks(input, u" gendis "_s);
        QTest::keyClick(input, Qt::Key_Return);
        // The Return key has to start the load at once, since this wait would otherwise pass
        // before any request and the last one would still be the page's first, without the search
        // text.
        QTRY_VERIFY(!page.model()->isLoading());
        // If the request has no "q", value_or() turns that into an empty text, so the comparison
        // fails instead of reading an empty optional.
        QCOMPARE(m_portal->lastRequest().queryValue(u"q"_s).value_or(QString()), u"gendis"_s);
    }
};

QTEST_MAIN(TestSktm)
#include "test_sktm.moc"
