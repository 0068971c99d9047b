// "Pengeluaran Klinik" without widgets: the month's data read leniently, the texts of a failed
// load naming the server and the endpoint, input refused until a load succeeds, voiding, a new
// entry moving the page to its month, the server choice and the request identifier.

#include "core/api/api_exception.h"
#include "core/state_error.h"
#include "pages/expenses/expenses_model.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString expensesPath = u"/api/v1/ms/expenses.php"_s;

QJsonObject monthAnswer()
{
    return {{u"ok"_s, true},
            {u"data"_s,
             QJsonObject{{u"rows"_s, QJsonArray{QJsonObject{{u"id"_s, 3},
                                                            {u"description"_s, u"Tinta printer"_s},
                                                            {u"amount"_s, 150000},
                                                            {u"source_system"_s, u"ZADEDUDURO_SYSTEM"_s}},
                                                u"bukan rekaman"_s}},
                         {u"categories"_s, QJsonArray{QJsonObject{{u"category"_s, u"SUPPLIES"_s},
                                                                  {u"total_amount"_s, 150000}}}},
                         {u"annual"_s, QJsonArray{u"1250000.5"_s, 0, u"x"_s, 300000}},
                         {u"summary"_s, QJsonObject{{u"amount"_s, u"150000"_s}, {u"count"_s, u"1"_s}}}}}};
}

QCoro::Task<bool> confirm(bool answer)
{
    co_return answer;
}

QCoro::Task<std::optional<QDate>> edited(std::optional<QDate> date)
{
    co_return date;
}

} // namespace

class TestExpensesModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;

    ApiClient client() const
    {
        ApiClientOptions options;
        options.responseStartTimeout = 3s;
        return ApiClient(m_portal->baseUrl(), u"token"_s, options);
    }

    std::unique_ptr<ExpensesModel> loadedModel(const QString &coreUrl = {})
    {
        auto model = std::make_unique<ExpensesModel>(client(), coreUrl, QDate(2026, 3, 14));
        if (!runTask(model->load(), 5s).ok())
            return nullptr;
        return model;
    }

private Q_SLOTS:
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
    }

    void readsTheMonthLeniently()
    {
        m_portal->onGet(expensesPath, ScriptedAnswer::json(monthAnswer()));
        auto model = loadedModel();
        QVERIFY(model);
        QCOMPARE(m_portal->lastRequest().query, (QList<std::pair<QString, QString>>{{u"month"_s, u"2026-03"_s}}));
        QVERIFY(model->isLoaded());
        QVERIFY(model->canInput());
        QCOMPARE(model->rows().size(), 1);
        QCOMPARE(model->categories().size(), 1);
        QCOMPARE(model->annual(), (QList<double>{1250000.5, 0, 0, 300000, 0, 0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(model->amount(), 150000.0);
        QCOMPARE(model->count(), 1);
        QCOMPARE(model->sourceText(), u"Sumber data: Vevozivi Reruvo · "_s + m_portal->baseUrl());
        QCOMPARE(model->firstMonth(), QDate(2020, 1, 1));
        QCOMPARE(model->lastMonth(), QDate(2027, 12, 1));
    }

    void aFailedLoadNamesTheServer_data()
    {
        QTest::addColumn<ScriptedAnswer>("reply");
        QTest::addColumn<QString>("pattern");
        const QString endpoint = u"http://127\\.0\\.0\\.1:\\d+/api/v1/ms/expenses\\.php"_s;
        QTest::newRow("404") << ScriptedAnswer::text(404, "Not Found")
                             << u"^Endpoint pengeluaran belum terpasang di Vevozivi Reruvo\\. Alamat: "_s + endpoint +
                                    u"\\. Periksa file endpoint di hosting yang tepat, lalu tekan Refresh\\. Jangan input ulang sebelum koneksi berhasil\\. \\(HTTP 404\\)$"_s;
        QTest::newRow("route_not_found")
            << ScriptedAnswer::json(QJsonObject{{u"ok"_s, false}, {u"error"_s, u"route_not_found"_s}}, 400)
            << u"^Endpoint pengeluaran belum terpasang di Vevozivi Reruvo\\."_s;
        QTest::newRow("401") << ScriptedAnswer::json(QJsonObject{{u"ok"_s, false}, {u"message"_s, u"x"_s}}, 401)
                             << u"^Sesi karyawan untuk Vevozivi Reruvo ditolak \\(HTTP 401\\)\\. .* Endpoint: "_s + endpoint + u"$"_s;
        QTest::newRow("403") << ScriptedAnswer::json(QJsonObject{{u"ok"_s, false}, {u"message"_s, u"x"_s}}, 403)
                             << u"^Akses pengeluaran ditolak \\(HTTP 403\\)\\. .*Endpoint: "_s + endpoint + u"$"_s;
        QTest::newRow("503") << ScriptedAnswer::json(QJsonObject{{u"ok"_s, false}, {u"message"_s, u"Tabel belum ada."_s}}, 503)
                             << u"^Layanan pengeluaran belum siap \\(HTTP 503\\)\\. .* Detail: Tabel belum ada\\.$"_s;
        QTest::newRow("500") << ScriptedAnswer::json(QJsonObject{{u"ok"_s, false}, {u"message"_s, u"Database sibuk."_s}}, 500)
                             << u"^Koneksi Vevozivi Reruvo gagal \\(HTTP 500\\)\\. Database sibuk\\.\\. Endpoint: "_s + endpoint + u"$"_s;
        QTest::newRow("no answer") << ScriptedAnswer::closeConnection()
                                   << u"^Koneksi Vevozivi Reruvo gagal\\. .*Endpoint: "_s + endpoint + u"$"_s;
    }
    void aFailedLoadNamesTheServer()
    {
        QFETCH(ScriptedAnswer, reply);
        QFETCH(QString, pattern);
        m_portal->onGet(expensesPath, reply);
        auto model = std::make_unique<ExpensesModel>(client(), QString(), QDate(2026, 3, 14));
        QVERIFY(runTask(model->load(), 10s).ok());
        QVERIFY2(QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption)
                     .match(model->errorMessage())
                     .hasMatch(),
                 qPrintable(model->errorMessage()));
        QVERIFY(!model->isLoaded());
        QVERIFY(!model->canInput());
    }

    void otherFailuresAreNamedToo()
    {
        const Expenses::Server server{ApiClient(u"https://portal.example"_s, QString()), u"Vevozivi Reruvo"_s,
                                      u"https://portal.example"_s};
        QCOMPARE(Expenses::humanizeError(StateError(u"Font hilang."_s), server),
                 u"Tidak dapat memuat data pengeluaran dari Vevozivi Reruvo. Detail: Font hilang.. Endpoint: https://portal.example/api/v1/ms/expenses.php"_s);
    }

    void aCoreApiAddressIsCheckedOnce_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain https") << u"https://core.nolvari.id/"_s << true;
        QTest::newRow("http") << u"http://core.nolvari.id"_s << false;
        QTest::newRow("a query") << u"https://core.nolvari.id/?x=1"_s << false;
        QTest::newRow("user info") << u"https://admin:rahasia@core.nolvari.id"_s << false;
        QTest::newRow("a fragment") << u"https://core.nolvari.id/#a"_s << false;
        QTest::newRow("no host") << u"https://"_s << false;
    }
    void aCoreApiAddressIsCheckedOnce()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        const ApiClient session(m_portal->baseUrl(), u"employee-token"_s);
        const Expenses::Server server = Expenses::chooseServer(session, address);
        QCOMPARE(server.label, u"Core REST API"_s);
        QCOMPARE(server.client.has_value(), valid);
        if (valid) {
            QCOMPARE(server.address, u"https://core.nolvari.id"_s);
            QCOMPARE(server.client->accessToken(), u"employee-token"_s);
            return;
        }
        // Every load fails with the configuration message, inside the connection text.
        ExpensesModel model(session, address, QDate(2026, 3, 14));
        QVERIFY(runTask(model.load(), 5s).ok());
        QVERIFY(model.errorMessage().startsWith(
            u"Koneksi Core REST API gagal. Konfigurasi Core API tidak valid. Gunakan URL HTTPS server tanpa parameter.. Endpoint: "_s));
        QVERIFY(m_portal->requests().isEmpty());
    }

    void voidingAsksThenSendsThenReloads()
    {
        m_portal->onGet(expensesPath, ScriptedAnswer::json(monthAnswer()));
        m_portal->onPost(expensesPath, ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}, {u"data"_s, QJsonObject()}}));
        auto model = loadedModel();
        QVERIFY(model);
        const QJsonObject record = model->rows().first();
        model->setVoidConfirmation([](QJsonObject) { return confirm(false); });
        QVERIFY(runTask(model->voidExpense(record), 5s).ok());
        QVERIFY(m_portal->requestsTo(expensesPath).size() == 1);

        model->setVoidConfirmation([](QJsonObject) { return confirm(true); });
        QVERIFY(runTask(model->voidExpense(record), 5s).ok());
        const RecordedRequest voided = m_portal->requestsTo(expensesPath).at(1);
        QCOMPARE(voided.method, QByteArray("POST"));
        QCOMPARE(*voided.json, (QJsonObject{{u"action"_s, u"void"_s}, {u"id"_s, 3}}));
        QVERIFY(QTest::qWaitFor([&] { return m_portal->requestsTo(expensesPath).size() == 3 && !model->isLoading(); }, 5000));

        // A record of another system, or a voided one, is never sent.
        QVERIFY(runTask(model->voidExpense({{u"id"_s, 4}, {u"source_system"_s, u"ORVANTA_PUSAT"_s}}), 5s).ok());
        QVERIFY(runTask(model->voidExpense({{u"id"_s, 5}, {u"source_system"_s, u"ZADEDUDURO_SYSTEM"_s},
                                             {u"voided_at"_s, u"2026-03-02 10:00:00"_s}}), 5s).ok());
        QCOMPARE(m_portal->requestsTo(expensesPath).size(), 3);

        m_portal->onPost(expensesPath, ScriptedAnswer::json(QJsonObject{{u"ok"_s, false}, {u"message"_s, u"Sudah ditutup."_s}}, 422));
        QStringList notices;
        connect(model.get(), &ExpensesModel::noticePosted, this, [&notices](const QString &text) { notices.append(text); });
        QVERIFY(runTask(model->voidExpense(record), 5s).ok());
        QCOMPARE(notices, QStringList{u"Gagal membatalkan: Sudah ditutup."_s});
    }

    void inputWaitsForASuccessfulLoad()
    {
        m_portal->onGet(expensesPath, ScriptedAnswer::text(404, "Not Found"));
        auto model = std::make_unique<ExpensesModel>(client(), QString(), QDate(2026, 3, 14));
        int editorsOpened = 0;
        model->setEditor([&editorsOpened](ApiClient) {
            ++editorsOpened;
            return edited(QDate(2026, 1, 20));
        });
        model->setVoidConfirmation([](QJsonObject) { return confirm(true); });
        QVERIFY(runTask(model->load(), 5s).ok());
        QVERIFY(runTask(model->createExpense(), 5s).ok());
        QVERIFY(runTask(model->voidExpense({{u"id"_s, 1}, {u"source_system"_s, u"ZADEDUDURO_SYSTEM"_s}}), 5s).ok());
        QCOMPARE(editorsOpened, 0);
        QCOMPARE(m_portal->requests().size(), 1);
    }

    void aSavedEntryMovesThePageToItsMonth()
    {
        m_portal->onGet(expensesPath, ScriptedAnswer::json(monthAnswer()));
        auto model = loadedModel();
        QVERIFY(model);
        model->setEditor([](ApiClient) { return edited(QDate(2026, 1, 20)); });
        QVERIFY(runTask(model->createExpense(), 5s).ok());
        QCOMPARE(model->month(), QDate(2026, 1, 1));
        QVERIFY(QTest::qWaitFor([&] { return !model->isLoading(); }, 5000));
        QCOMPARE(m_portal->lastRequest().queryValue(u"month"_s), u"2026-01"_s);

        // Cancelled: nothing moves.
        model->setEditor([](ApiClient) { return edited(std::nullopt); });
        const qsizetype requests = m_portal->requests().size();
        QVERIFY(runTask(model->createExpense(), 5s).ok());
        QCOMPARE(m_portal->requests().size(), requests);
    }

    void entriesAreChecked_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("two decimals") << u"150000.5"_s << true;
        QTest::newRow("padded") << u" 150000 "_s << true;
        QTest::newRow("three decimals") << u"150000.555"_s << false;
        QTest::newRow("zero") << u"0"_s << false;
        QTest::newRow("zero with decimals") << u"0.00"_s << false;
        QTest::newRow("twelve digits") << u"999999999999"_s << true;
        QTest::newRow("thirteen digits") << u"1234567890123"_s << false;
        QTest::newRow("a comma") << u"150,5"_s << false;
    }
    void entriesAreChecked()
    {
        QFETCH(QString, amount);
        QFETCH(bool, accepted);
        Expenses::Entry entry{QDate(2026, 3, 14), u"SUPPLIES"_s, u"Tinta"_s, amount, u"CASH"_s, {}, {}};
        QCOMPARE(Expenses::entryRefusal(entry).isEmpty(), accepted);
        entry.description = u"   "_s;
        QCOMPARE(Expenses::entryRefusal(entry), Expenses::formMessage);
    }

    void theCreateRequestSendsTheAmountAsTyped()
    {
        const Expenses::Entry entry{QDate(2026, 3, 5), u"UTILITIES"_s, u" Listrik "_s, u" 150000.5 "_s,
                                    u"TRANSFER"_s, u" PLN "_s, u" NT-1 "_s};
        const QJsonObject body = Expenses::createBody(entry, u"EXP_1_ab"_s);
        QCOMPARE(body, (QJsonObject{{u"action"_s, u"create"_s}, {u"request_id"_s, u"EXP_1_ab"_s},
                                    {u"expense_date"_s, u"2026-03-05"_s}, {u"category"_s, u"UTILITIES"_s},
                                    {u"amount"_s, u"150000.5"_s}, {u"description"_s, u"Listrik"_s},
                                    {u"payment_method"_s, u"TRANSFER"_s}, {u"vendor_name"_s, u"PLN"_s},
                                    {u"receipt_no"_s, u"NT-1"_s}}));
    }

    void requestIdentifiersAreFreshAndWellFormed()
    {
        const QString id = Expenses::newRequestId(1773475200123456);
        QVERIFY2(QRegularExpression(u"^EXP_1773475200123456_[0-9a-f]{24}$"_s).match(id).hasMatch(), qPrintable(id));
        QVERIFY(QRegularExpression(u"^EXP_[0-9]{16}_[0-9a-f]{24}$"_s).match(Expenses::newRequestId()).hasMatch());
        QVERIFY(Expenses::newRequestId(1) != Expenses::newRequestId(1));
    }

    void barsAndLabels()
    {
        QCOMPARE(Expenses::barFractions(QList<double>(12, 0.0)), QList<double>(12, Expenses::barStub));
        const QList<double> bars = Expenses::barFractions({0, 500000, 1000000});
        QCOMPARE(bars, (QList<double>{Expenses::barStub, 0.5, 1.0}));
        QCOMPARE(Expenses::categoryLabel(u"RENT"_s), u"Sewa / Bangunan"_s);
        QCOMPARE(Expenses::categoryLabel(u"GIFTS"_s), u"GIFTS"_s);
        QCOMPARE(Expenses::shortMonth(8), u"Agu"_s);
    }
};

QTEST_GUILESS_MAIN(TestExpensesModel)
#include "test_expenses_model.moc"
