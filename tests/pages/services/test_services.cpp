// The catalogue page: how entries read, the model's request and where it takes the entries from,
// and the page offscreen with its states and "Perbarui".

#include "pages/services/services_model.h"
#include "pages/services/services_page.h"
#include "pages/services/services_rules.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"
#include "ui/fitted_table_view.h"
#include "ui/theme.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString servicesPath = u"/api/v1/services.php"_s;

// Text that does not parse, or whose top level is not an object, gives an empty object and no
// failure, so a slip in a literal shows up as a wrong text later.
QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Three elements, of which two are objects; the plain string has to be dropped, so the tests
// expect 2 entries. The second entry carries its count and price as text ("12", "1980000") where
// the first has numbers. A blank component name sits between two real ones and must vanish from
// the joined names without leaving an empty place.
const QByteArray catalogue = R"({"ok": true, "services": [
    {"service_code": "TW01", "service_name": "Terapi Wicara", "service_type_label": "Terapi Wicara",
     "offering_type": "NON_PACKAGE", "session_count": 1, "base_price": 175000, "components": []},
    {"service_code": "PKKOMBO12", "service_name": "Paket Kombinasi 12 Sesi", "service_type_label": "Paket Terapi",
     "offering_type": "PACKAGE", "session_count": "12", "base_price": "1980000",
     "components": [{"service_name": "Terapi Wicara"}, {"service_name": " "}, {"service_name": "Okupasi Terapi"}]},
    "not an entry"]})";

} // namespace

class TestServices : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;

    // Reads the address from m_portal, so it may be called only after init() has run. The 3 s
    // limit lies below the 5 s given to runTask(), which leaves the client room to give up first.
    ApiClient client() const
    {
        ApiClientOptions options;
        options.responseStartTimeout = 3s;
        return ApiClient(m_portal->baseUrl(), u"token"_s, options);
    }

private Q_SLOTS:
    void initTestCase() { Theme::applyAppTheme(*qApp); }

    // QtTest runs this before each test function and each data row, so scripted answers and
    // recorded requests do not carry over. If the check fails, the test function itself is not
    // run.
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
    }

    void entryTexts_data()
    {
        QTest::addColumn<QJsonObject>("service");
        QTest::addColumn<QString>("components");
        QTest::addColumn<QString>("sessions");
        QTest::newRow("package")
            << json(R"({"session_count": 8, "components": [{"service_name": "Terapi Wicara"},
            {"service_name": "Okupasi Terapi"}]})")
            << u"Terapi Wicara, Okupasi Terapi"_s << u"8"_s;
        QTest::newRow("components without names")
            << json(R"({"components": [{"service_name": " "}, {}, "x"]})") << u"-"_s << u"-"_s;
        // Zero is a count like any other and reads "0", while the null below and the absent count
        // above read "-".
        QTest::newRow("zero sessions") << json(R"({"session_count": 0})") << u"-"_s << u"0"_s;
        QTest::newRow("null sessions")
            << json(R"({"session_count": null, "components": null})") << u"-"_s << u"-"_s;
    }
    void entryTexts()
    {
        QFETCH(QJsonObject, service);
        QFETCH(QString, components);
        QFETCH(QString, sessions);
        QCOMPARE(ServicesRules::componentsText(service), components);
        QCOMPARE(ServicesRules::sessionCountText(service), sessions);
    }

    void entriesAreTakenFromTheTopLevelList()
    {
        m_portal->onGet(servicesPath, ScriptedAnswer::json(catalogue));
        ServicesModel model(client());
        QVERIFY(runTask(model.load(), 5s).ok());
        QCOMPARE(m_portal->lastRequest().rawQuery, QString());
        QCOMPARE(model.services().size(), 2);

        // A portal that puts them under "data" has none for this page.
        m_portal->onGet(servicesPath, ScriptedAnswer::json(QByteArray(
                                          R"({"ok":true,"data":{"services":[{"service_code":"X"}]}})")));
        // The model still holds the two entries of the first load, so the empty list also shows
        // that a load replaces entries instead of adding to them. An answer without the top-level
        // list counts as an empty catalogue, not as an error.
        QVERIFY(runTask(model.load(), 5s).ok());
        QVERIFY(model.services().isEmpty());
        QVERIFY(model.errorMessage().isEmpty());
    }

    void pageShowsTheCatalogueAndItsStates()
    {
        m_portal->onGet(servicesPath, ScriptedAnswer::json(catalogue));
        ServicesPage page(client());
        page.resize(1280, 800);
        page.show();
        // The test never calls load() itself. Loading has to be under way when show() returns, or
        // this wait would pass at once and the checks below would run before the answer.
        QTRY_VERIFY(!page.model()->isLoading());
        auto *table = page.findChild<FittedTableView *>(u"servicesTable"_s);
        auto *states = page.findChild<QStackedWidget *>();
        QCOMPARE(states->currentWidget()->objectName(), u"listView"_s);
        QCOMPARE(table->model()->rowCount(), 2);
        const auto text = [&](int row, int column) {
            return table->model()->index(row, column).data().toString();
        };
        QCOMPARE(text(1, 0), u"PKKOMBO12"_s);
        QCOMPARE(text(1, 3), u"PACKAGE"_s);
        QCOMPARE(text(1, 4), u"12"_s);
        QCOMPARE(text(1, 5), u"Rp 1.980.000"_s);
        QCOMPARE(text(1, 6), u"Terapi Wicara, Okupasi Terapi"_s);
        QCOMPARE(table->horizontalHeader()->sectionSize(6), ServicesPage::componentsWidth);
        QCOMPARE(page.findChild<QLabel *>(u"countLabel"_s)->text(), u"2 layanan"_s);

        m_portal->onGet(servicesPath, ScriptedAnswer::json(QByteArray(R"({"ok":true,"services":[]})")));
        auto *refresh = page.findChild<QPushButton *>(u"refreshButton"_s);
        QTest::mouseClick(refresh, Qt::LeftButton);
        // Checked straight after the click with no wait between, so the button has to be disabled
        // by the click itself and not when the answer comes.
        QVERIFY(!refresh->isEnabled());
        QTRY_VERIFY(!page.model()->isLoading());
        QCOMPARE(states->currentWidget()->objectName(), u"servicesEmpty"_s);

        // Scripted before the click, because the request goes out with it. The body's message has
        // to reach errorMessage() unchanged.
        m_portal->onGet(servicesPath, ScriptedAnswer::json(
                                          QByteArray(R"({"ok":false,"message":"Katalog dikunci."})"), 423));
        QTest::mouseClick(refresh, Qt::LeftButton);
        QTRY_VERIFY(!page.model()->isLoading());
        QCOMPARE(states->currentWidget()->objectName(), u"servicesError"_s);
        QCOMPARE(page.model()->errorMessage(), u"Katalog dikunci."_s);
    }
};

QTEST_MAIN(TestServices)
#include "test_services.moc"
