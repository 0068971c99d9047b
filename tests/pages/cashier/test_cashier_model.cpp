// The sale at the counter without a widget: the cashier model against a scripted portal. The
// context and its path forms, the payload, the debounced and numbered quotes, the single payment
// line that follows the quote, the rules of a checkout, a refused and a lost checkout, and the
// resend with the same Idempotency-Key. The page's own tests prove that its widgets reach these.

#include "cashier_fixture.h"
#include "pages/cashier/cashier_model.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <cmath>
#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace cashierfixture;
using Cashier::PaymentPart;

using Lines = QList<PaymentPart>;
Q_DECLARE_METATYPE(Lines)

namespace {

const QString connectionPrefix = u"Tidak dapat terhubung ke server."_s;

PaymentPart line(const QString &method, const QString &amount)
{
    return {method, amount};
}

// Stands in for the page's dialogs in a checkout: answers the resend question as told and keeps
// each recorded sale "on screen" until the test closes it (or at once when told so).
class Counter final : public QObject
{
    Q_OBJECT

public:
    bool resend = true;
    QList<bool> resendQuestions;          // sameSale of each question asked
    std::function<void()> duringQuestion; // what else happens while the question is open
    bool closeSalesAtOnce = true;
    QList<QJsonObject> sales;
    bool saleShown = false;

    void closeSale()
    {
        saleShown = false;
        Q_EMIT saleClosed();
    }

Q_SIGNALS:
    void saleClosed();
};

QCoro::Task<bool> askResend(QPointer<Counter> counter, bool sameSale)
{
    counter->resendQuestions.append(sameSale);
    if (counter->duringQuestion)
        counter->duringQuestion();
    co_return counter->resend;
}

QCoro::Task<void> showSale(QPointer<Counter> counter, QJsonObject sale)
{
    counter->sales.append(sale);
    if (counter->closeSalesAtOnce)
        co_return;
    counter->saleShown = true;
    co_await qCoro(counter.data(), &Counter::saleClosed);
}

} // namespace

class TestCashierModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;
    std::unique_ptr<Clinic> m_clinic;
    std::unique_ptr<Counter> m_counter;

    std::unique_ptr<CashierModel> openModel(std::chrono::milliseconds timeout = 8s)
    {
        ApiClientOptions options;
        options.responseStartTimeout = timeout;
        auto model =
            std::make_unique<CashierModel>(ApiClient(m_portal->baseUrl(), u"employee-token"_s, options));
        QPointer<Counter> counter = m_counter.get();
        model->setResendConfirmation([counter](bool sameSale) { return askResend(counter, sameSale); });
        model->setSaleDisplay([counter](QJsonObject sale) { return showSale(counter, std::move(sale)); });
        model->load();
        return model;
    }

    static bool loaded(const CashierModel &model)
    {
        return QTest::qWaitFor([&] { return model.context() && !model.isLoadingServices(); }, 5000);
    }

    static bool quoted(const CashierModel &model)
    {
        return QTest::qWaitFor([&] { return !model.isCalculating() && model.quote().has_value(); }, 5000);
    }

    // The patient of the fixture's row chosen, once its context has come back.
    bool choosePatient(CashierModel &model, int row)
    {
        const qsizetype contexts = m_clinic->contextRequests().size();
        model.choosePatient(patients().at(row).toObject());
        return QTest::qWaitFor(
            [&] { return m_clinic->contextRequests().size() > contexts && !model.isLoadingContext(); }, 5000);
    }

    static void addService(CashierModel &model, int row) { model.addService(model.services().at(row)); }

    // A model with an open shift, the given patient and services, and its first quote.
    std::unique_ptr<CashierModel> readyModel(int patientRow, QList<int> serviceRows,
                                             std::chrono::milliseconds timeout = 8s)
    {
        auto model = openModel(timeout);
        if (!loaded(*model) || !choosePatient(*model, patientRow))
            return nullptr;
        for (int row : serviceRows)
            addService(*model, row);
        if (!quoted(*model))
            return nullptr;
        return model;
    }

    // Types the text one key after the other, as textEdited reports it.
    static void type(CashierModel &model, void (CashierModel::*input)(const QString &), const QString &text,
                     int keyDelayMs = 0)
    {
        QString typed;
        for (const QChar key : text) {
            typed += key;
            (model.*input)(typed);
            if (keyDelayMs > 0)
                QTest::qWait(keyDelayMs);
        }
    }

    static void enterLines(CashierModel &model, const Lines &lines)
    {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                model.addPayment();
            model.changePaymentMethod(i, lines.at(i).method);
            model.editPaymentAmount(i, lines.at(i).amount);
        }
    }

private Q_SLOTS:
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
        m_clinic = std::make_unique<Clinic>(*m_portal);
        m_counter = std::make_unique<Counter>();
    }

    void cleanup()
    {
        m_clinic.reset();
        m_portal.reset();
        m_counter.reset();
    }

    // ---- the context ---------------------------------------------------------------------------

    void locksUnlessTheShiftFlagIsTheBooleanTrue_data()
    {
        QTest::addColumn<QJsonValue>("flag");
        QTest::addColumn<bool>("unlocked");
        QTest::newRow("boolean true") << QJsonValue(true) << true;
        QTest::newRow("text true") << QJsonValue(u"true"_s) << false;
        QTest::newRow("number 1") << QJsonValue(1) << false;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void locksUnlessTheShiftFlagIsTheBooleanTrue()
    {
        QFETCH(QJsonValue, flag);
        QFETCH(bool, unlocked);
        QJsonObject context = openContext(QString());
        context.remove(u"cashier_can_transact"_s);
        if (!flag.isUndefined())
            context.insert(u"cashier_can_transact"_s, flag);
        m_clinic->setContext(context);

        auto model = openModel();
        QVERIFY(loaded(*model));
        QCOMPARE(model->cashierCanTransact(), unlocked);
        if (!unlocked) {
            QCOMPARE(model->blockReason(), u"Shift Kasir belum dibuka."_s);
            // A quote asked for while locked says why and sends nothing; so does a checkout.
            QVERIFY(runTask(model->requestQuote(), 5s).ok());
            QCOMPARE(model->pageMessage(), u"Shift Kasir belum dibuka."_s);
            model->resetTransaction();
            QVERIFY(runTask(model->checkout(), 5s).ok());
            QCOMPARE(model->pageMessage(), u"Shift Kasir belum dibuka."_s);
            QCOMPARE(m_clinic->quotes().size(), 0);
            QCOMPARE(m_clinic->checkouts().size(), 0);
        }
    }

    void theContextQueryNamesThePatient()
    {
        auto model = openModel();
        QVERIFY(loaded(*model));
        QCOMPARE(m_clinic->contextRequests().first().query.size(), 0);
        QVERIFY(choosePatient(*model, 0));
        QCOMPARE(m_clinic->contextRequests().last().query,
                 (QList<std::pair<QString, QString>>{{u"no_rm"_s, u"000812"_s},
                                                     {u"patient_name"_s, u"Alya Putri Ramadhani"_s}}));
        QCOMPARE(model->pointsBalance(), 120);
        QCOMPARE(model->context()->value(u"sktm"_s).toArray().size(), 1);
    }

    void cashierRequestsFallBackOnlyForNotFound_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("movesOn");
        QTest::newRow("404") << 404 << u"not_found"_s << true;
        QTest::newRow("route_not_found code on 400") << 400 << u"route_not_found"_s << true;
        QTest::newRow("server failure") << 500 << u"db_error"_s << false;
    }
    void cashierRequestsFallBackOnlyForNotFound()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(bool, movesOn);
        m_portal->onGet(cashierPath,
                        ScriptedAnswer::json(QJsonObject{{u"ok"_s, false},
                                                         {u"error"_s, error},
                                                         {u"message"_s, u"Layanan kasir sedang gangguan."_s}},
                                             status));
        m_portal->onGet(u"/api/v1/ms/cashier/"_s, ok(openContext(QString())));
        auto model = openModel();
        QVERIFY(
            QTest::qWaitFor([&] { return !model->isLoadingContext() && !model->isLoadingServices(); }, 5000));

        QStringList cashierPaths;
        for (const RecordedRequest &request : m_portal->requests()) {
            if (request.path.startsWith(u"/api/v1/ms/cashier"_s))
                cashierPaths << request.path;
        }
        if (movesOn) {
            QCOMPARE(cashierPaths, (QStringList{cashierPath, u"/api/v1/ms/cashier/"_s}));
            QVERIFY(model->cashierCanTransact());
            QVERIFY(model->pageMessage().isEmpty());
        } else {
            QCOMPARE(cashierPaths, QStringList{cashierPath});
            QCOMPARE(model->pageMessage(), u"Layanan kasir sedang gangguan."_s);
            QVERIFY(!model->cashierCanTransact());
        }
    }

    void aLaterContextWinsOverASlowerEarlierOne()
    {
        QJsonObject first = openContext(QString());
        first.insert(u"points_balance"_s, 1);
        QJsonObject second = openContext(QString());
        second.insert(u"points_balance"_s, 2);
        m_portal->scriptSequence("GET", cashierPath, {ok(first).withDelay(700ms), ok(second)});
        auto model = openModel();
        QTRY_COMPARE_WITH_TIMEOUT(m_portal->requestsTo(cashierPath).size(), 1, 5000);
        model->reloadContext();
        QTRY_VERIFY_WITH_TIMEOUT(model->context().has_value(), 5000);
        QTest::qWait(900);
        QCOMPARE(model->pointsBalance(), 2);
        QVERIFY(!model->isLoadingContext());
    }

    // ---- patient, cart and payload -------------------------------------------------------------

    void payloadCarriesTheSaleInTheAgreedShape()
    {
        auto model = readyModel(0, {0, 1});
        QVERIFY(model);
        model->setVoucherCode(u"  HEMAT10  "_s);
        model->scheduleAutoQuote(true);
        QVERIFY(quoted(*model));

        const QJsonObject body = m_clinic->quotes().last().json.value();
        QStringList keys = body.keys();
        keys.sort();
        QStringList expected{u"action"_s,
                             u"no_rm"_s,
                             u"patient_name"_s,
                             u"use_sktm"_s,
                             u"items"_s,
                             u"manual_discount_percent"_s,
                             u"manual_discount_amount"_s,
                             u"voucher_code"_s,
                             u"points_redeem"_s,
                             u"transaction_type"_s,
                             u"shift_code"_s,
                             u"notes"_s};
        expected.sort();
        QCOMPARE(keys, expected);
        QCOMPARE(body.value(u"action"_s), QJsonValue(u"quote"_s));
        QCOMPARE(body.value(u"no_rm"_s), QJsonValue(u"000812"_s));
        QCOMPARE(body.value(u"patient_name"_s), QJsonValue(u"Alya Putri Ramadhani"_s));
        QCOMPARE(body.value(u"use_sktm"_s), QJsonValue(true));
        QCOMPARE(body.value(u"items"_s).toArray(), (QJsonArray{QJsonObject{{u"service_catalog_id"_s, 11},
                                                                           {u"service_code"_s, u"TW-01"_s},
                                                                           {u"quantity"_s, 1}},
                                                               QJsonObject{{u"service_catalog_id"_s, 12},
                                                                           {u"service_code"_s, u"OT-01"_s},
                                                                           {u"quantity"_s, 1}}}));
        QCOMPARE(body.value(u"manual_discount_percent"_s).toDouble(), 0.0);
        QCOMPARE(body.value(u"manual_discount_amount"_s).toDouble(), 0.0);
        QCOMPARE(body.value(u"voucher_code"_s), QJsonValue(u"HEMAT10"_s));
        QCOMPARE(body.value(u"points_redeem"_s).toInteger(), 0);
        QCOMPARE(body.value(u"transaction_type"_s), QJsonValue(u"LUNAS"_s));
        QCOMPARE(body.value(u"shift_code"_s), QJsonValue(u"PAGI"_s));
        QCOMPARE(body.value(u"notes"_s), QJsonValue(u""_s));
        // The same body is what a checkout would send, with its own action.
        QJsonObject checkout = model->payload(u"checkout"_s);
        QCOMPARE(checkout.take(u"action"_s), QJsonValue(u"checkout"_s));
        QJsonObject quoteBody = body;
        quoteBody.remove(u"action"_s);
        QCOMPARE(checkout, quoteBody);
    }

    void typedAmountsAreReadAsTheCashierMeansThem_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("sent");
        const QString amount = u"amount"_s;
        const QString percent = u"percent"_s;
        const QString points = u"points"_s;
        QTest::newRow("rupiah with dots")
            << amount << u"Rp 1.250.000"_s << u"manual_discount_amount"_s << 1250000.0;
        QTest::newRow("decimal comma percent") << percent << u"1,5"_s << u"manual_discount_percent"_s << 1.5;
        QTest::newRow("letters only") << amount << u"abc"_s << u"manual_discount_amount"_s << 0.0;
        QTest::newRow("one dot group") << amount << u"150.000"_s << u"manual_discount_amount"_s << 150000.0;
        QTest::newRow("plain decimal") << amount << u"150.5"_s << u"manual_discount_amount"_s << 150.5;
        QTest::newRow("Indonesian decimal")
            << amount << u"1.500,50"_s << u"manual_discount_amount"_s << 1500.5;
        QTest::newRow("points with a dot") << points << u"1.000"_s << u"points_redeem"_s << 1000.0;
        QTest::newRow("points with words") << points << u"12 poin"_s << u"points_redeem"_s << 12.0;
    }
    void typedAmountsAreReadAsTheCashierMeansThem()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(double, sent);
        auto model = readyModel(0, {0});
        QVERIFY(model);
        const auto before = m_clinic->quotes().size();
        const auto input = field == u"amount"_s    ? &CashierModel::setDiscountAmount
                           : field == u"percent"_s ? &CashierModel::setDiscountPercent
                                                   : &CashierModel::setPointsRedeem;
        type(*model, input, typed);
        // Asked at once rather than after the typing pause: what matters here is how it is read.
        model->scheduleAutoQuote(true);
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 1, 3000);
        const QJsonObject body = m_clinic->quotes().last().json.value();
        QCOMPARE(body.value(key).toDouble(), sent);
        if (key == u"points_redeem"_s)
            QVERIFY(body.value(key).isDouble() && body.value(key).toDouble() == std::trunc(sent));
    }

    void theSameServiceByNumberOrTextIsOneLine()
    {
        QJsonArray services = catalogue();
        services.insert(1, service(u"11"_s, u"TW-01"_s, u"Terapi Wicara (paket ulang)"_s, u"Terapi"_s,
                                   u"Sesi"_s, 175000));
        m_portal->onGet(servicesPath,
                        ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}, {u"services"_s, services}}));
        auto model = readyModel(1, {0, 1});
        QVERIFY(model);
        QCOMPARE(model->cart().size(), 1);
        QCOMPARE(model->cart().first().quantity, 2);
        const QJsonArray items = m_clinic->quotes().last().json->value(u"items"_s).toArray();
        QCOMPARE(items,
                 (QJsonArray{QJsonObject{
                     {u"service_catalog_id"_s, 11}, {u"service_code"_s, u"TW-01"_s}, {u"quantity"_s, 2}}}));
    }

    void cartChangesRequoteAtOnceAndAnEmptyCartSendsNothing()
    {
        auto model = readyModel(1, {5});
        QVERIFY(model);
        const int revision = model->cartRevision();
        const auto before = m_clinic->quotes().size();
        QElapsedTimer clock;
        clock.start();
        model->changeQuantity(0, 1);
        QVERIFY(model->cartRevision() > revision);
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 1, 2000);
        QVERIFY2(clock.elapsed() < 300, "a cart change requotes without the typing delay");
        QVERIFY(quoted(*model));
        QCOMPARE(m_clinic->quotes().last().json->value(u"items"_s).toArray().first()[u"quantity"_s].toInt(),
                 2);

        // The quantity never goes below 1; lines out of range change nothing.
        model->changeQuantity(0, -5);
        QCOMPARE(model->cart().first().quantity, 1);
        model->changeQuantity(3, 1);
        model->removeLine(-1);
        QCOMPARE(model->cart().size(), 1);
        QVERIFY(quoted(*model));

        const auto sent = m_clinic->quotes().size();
        model->removeLine(0);
        QVERIFY(model->cart().isEmpty());
        QVERIFY(!model->quote());
        QVERIFY(!model->isCalculating());
        QTest::qWait(200);
        QCOMPARE(m_clinic->quotes().size(), sent);
        QCOMPARE(model->displayedTotal(), 0.0);
    }

    void choosingAnotherPatientKeepsTheCartAndDropsVoucherAndPoints()
    {
        auto model = readyModel(0, {0, 2});
        QVERIFY(model);
        model->setVoucherCode(u"HEMAT10"_s);
        model->setPointsRedeem(u"50"_s);
        QTRY_VERIFY_WITH_TIMEOUT(m_clinic->quotes().last().json->value(u"points_redeem"_s).toInt() == 50,
                                 3000);
        QVERIFY(quoted(*model));

        QVERIFY(choosePatient(*model, 1));
        QCOMPARE(model->voucherCode(), QString());
        QCOMPARE(model->pointsRedeem(), QString());
        QCOMPARE(model->cart().size(), 2);

        QTRY_VERIFY_WITH_TIMEOUT(m_clinic->quotes().last().json->value(u"no_rm"_s).toString() == u"000655"_s,
                                 3000);
        QVERIFY(quoted(*model));
        QCOMPARE(m_clinic->contextRequests().last().queryValue(u"no_rm"_s), u"000655"_s);
        const QJsonObject body = m_clinic->quotes().last().json.value();
        QCOMPARE(body.value(u"patient_name"_s), QJsonValue(u"Muhammad Rafa Aditya"_s));
        QCOMPARE(body.value(u"voucher_code"_s), QJsonValue(u""_s));
        QCOMPARE(body.value(u"points_redeem"_s).toInt(), 0);
        QCOMPARE(body.value(u"items"_s).toArray().size(), 2);
        QCOMPARE(model->pointsBalance(), 45);
    }

    // ---- automatic quote -----------------------------------------------------------------------

    void typingWaitsForThePauseBeforeOneQuote()
    {
        auto model = readyModel(0, {0});
        QVERIFY(model);
        QElapsedTimer clock;
        clock.start();
        qint64 sentAt = -1;
        connect(m_portal.get(), &ScriptedPortal::requestReceived, model.get(),
                [&](const RecordedRequest &request) {
                    if (request.method == "POST" && sentAt < 0)
                        sentAt = clock.elapsed();
                });
        const auto before = m_clinic->quotes().size();
        model->setDiscountPercent(u"1"_s);
        QVERIFY(model->isCalculating());
        QVERIFY(!model->quote());
        QTest::qWait(80);
        model->setDiscountPercent(u"12"_s);
        const qint64 lastKey = clock.elapsed();
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 1, 3000);
        qInfo("one quote, %lld ms after the last change", sentAt - lastKey);
        QVERIFY2(sentAt - lastKey >= CashierModel::QuoteDebounceMs - 5,
                 qPrintable(u"sent %1 ms after the last key"_s.arg(sentAt - lastKey)));
        QVERIFY2(sentAt - lastKey < CashierModel::QuoteDebounceMs + 250,
                 qPrintable(u"sent %1 ms after the last key"_s.arg(sentAt - lastKey)));
        QVERIFY(quoted(*model));
        QTest::qWait(450);
        QCOMPARE(m_clinic->quotes().size(), before + 1);
        QCOMPARE(m_clinic->quotes().last().json->value(u"manual_discount_percent"_s).toDouble(), 12.0);
    }

    void aTenDigitAmountSendsOneQuote()
    {
        auto model = readyModel(0, {0, 5});
        QVERIFY(model);
        const auto before = m_clinic->quotes().size();
        type(*model, &CashierModel::setDiscountAmount, u"1250000000"_s, 40);
        QVERIFY(quoted(*model));
        QTest::qWait(500);
        QCOMPARE(m_clinic->quotes().size(), before + 1);
        QCOMPARE(m_clinic->quotes().last().json->value(u"manual_discount_amount"_s).toDouble(), 1250000000.0);
        // The portal caps the amount; the total never goes below zero.
        QCOMPARE(model->displayedTotal(), 0.0);
    }

    void aLateAnswerOfAnEarlierQuoteIsDropped()
    {
        auto model = readyModel(0, {0});
        QVERIFY(model);
        const auto before = m_clinic->quotes().size();
        m_clinic->delayNextQuotes({1200ms, 0ms});
        m_clinic->overrideNextTotals({111, 222});
        model->setDiscountPercent(u"1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 1, 3000);
        model->setDiscountPercent(u"10"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 2, 3000);
        QVERIFY(quoted(*model));
        QCOMPARE(model->displayedTotal(), 222.0);
        // The earlier answer arrives now and changes nothing.
        QTest::qWait(1300);
        QCOMPARE(model->displayedTotal(), 222.0);
        QVERIFY(!model->isCalculating());
    }

    void onlyTheLatestQuoteEndsCalculating()
    {
        auto model = readyModel(0, {0});
        QVERIFY(model);
        const auto before = m_clinic->quotes().size();
        m_clinic->delayNextQuotes({500ms, 1500ms});
        m_clinic->overrideNextTotals({111, 222});
        model->setDiscountPercent(u"1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 1, 3000);
        QElapsedTimer clock;
        clock.start();
        model->setDiscountPercent(u"10"_s);
        // The first answer comes while the second quote waits or runs: it is dropped and the
        // model keeps calculating.
        QTest::qWait(800);
        QVERIFY(!model->quote());
        QVERIFY(model->isCalculating());
        QCOMPARE(m_clinic->quotes().size(), before + 2);
        QVERIFY(quoted(*model));
        QVERIFY(clock.elapsed() >= 1500);
        QCOMPARE(model->displayedTotal(), 222.0);
    }

    void theEventLoopRunsWhileAQuoteTakesThreeSeconds()
    {
        auto model = readyModel(0, {0});
        QVERIFY(model);
        m_clinic->delayNextQuotes({3000ms});
        const auto before = m_clinic->quotes().size();

        QElapsedTimer clock;
        qint64 last = 0;
        qint64 worst = 0;
        QTimer heartbeat;
        heartbeat.setInterval(5);
        connect(&heartbeat, &QTimer::timeout, this, [&] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        model->changeQuantity(0, 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 1, 2000);
        clock.start();
        heartbeat.start();
        QVERIFY(model->isCalculating());
        QTRY_VERIFY_WITH_TIMEOUT(!model->isCalculating() && model->quote(), 6000);
        heartbeat.stop();
        const qint64 waited = clock.elapsed();
        qInfo("quote answered after %lld ms; longest pause of the event loop %lld ms", waited, worst);
        // The portal's own timer may run up to 5 % early.
        QVERIFY2(waited >= 2700, qPrintable(u"answered after %1 ms"_s.arg(waited)));
        QVERIFY2(worst < 50, qPrintable(u"the event loop stood still for %1 ms"_s.arg(worst)));
    }

    void singlePaymentLineFollowsTheQuote()
    {
        auto model = readyModel(0, {0});
        QVERIFY(model);
        model->setPaymentLines({PaymentPart{u"QRIS"_s, QString()}});
        model->changeQuantity(0, 1);
        QVERIFY(quoted(*model));
        QCOMPARE(model->paymentLines().first().amount,
                 QString::number(std::llround(model->displayedTotal())));

        // Every requote empties the single line first and fills it again with the new total.
        model->setDiscountPercent(u"10"_s);
        QVERIFY(model->paymentLines().first().amount.isEmpty());
        QVERIFY(quoted(*model));
        QVERIFY(model->quote()->value(u"manual_percent_amount"_s).toDouble() > 0);
        QCOMPARE(model->paymentLines().first().amount,
                 QString::number(std::llround(model->displayedTotal())));

        // A single cash line waits for the money really received.
        model->setPaymentLines({PaymentPart{u"CASH"_s, QString()}});
        model->setDiscountPercent(u"5"_s);
        QVERIFY(quoted(*model));
        QVERIFY(model->paymentLines().first().amount.isEmpty());

        // With two lines nothing is cleared or filled.
        model->setPaymentLines({PaymentPart{u"QRIS"_s, u"1000"_s}, PaymentPart{u"CASH"_s, u"5000"_s}});
        model->setDiscountPercent(u"0"_s);
        QVERIFY(model->isCalculating());
        QVERIFY(quoted(*model));
        QCOMPARE(model->paymentLines().first().amount, u"1000"_s);
        QCOMPARE(model->paymentLines().last().amount, u"5000"_s);
    }

    void aRefusedQuoteIsTheQuoteErrorAndOnlyAnAskedOneThePageMessage()
    {
        auto model = readyModel(0, {0});
        QVERIFY(model);
        model->setVoucherCode(u"SALAH99"_s);
        model->scheduleAutoQuote(true);
        const QString message = u"Voucher SALAH99 tidak ditemukan atau sudah tidak berlaku."_s;
        QTRY_COMPARE_WITH_TIMEOUT(model->quoteError(), message, 3000);
        QVERIFY(!model->isCalculating());
        QVERIFY(!model->quote());
        QVERIFY(model->pageMessage().isEmpty());

        // Asked for by the cashier (as checkout does), it also becomes the page message.
        QVERIFY(runTask(model->requestQuote(), 5s).ok());
        QCOMPARE(model->pageMessage(), message);

        // Correcting the voucher clears both.
        model->setVoucherCode(u"HEMAT10"_s);
        model->scheduleAutoQuote(true);
        QVERIFY(quoted(*model));
        QVERIFY(model->quoteError().isEmpty());
        QVERIFY(model->pageMessage().isEmpty());
    }

    void requestedQuotesSayWhatIsMissing()
    {
        auto model = openModel();
        QVERIFY(loaded(*model));
        QVERIFY(runTask(model->requestQuote(), 5s).ok());
        QCOMPARE(model->pageMessage(), u"Pilih pasien terlebih dahulu."_s);
        QVERIFY(choosePatient(*model, 2));
        QVERIFY(!model->isCalculating());
        QVERIFY(runTask(model->requestQuote(), 5s).ok());
        QCOMPARE(model->pageMessage(), u"Tambahkan minimal satu layanan ke transaksi."_s);
        QCOMPARE(m_clinic->quotes().size(), 0);
    }

    void resetStartsOverAndDropsTheQuoteInFlight()
    {
        auto model = readyModel(0, {0, 1});
        QVERIFY(model);
        model->setVoucherCode(u"HEMAT10"_s);
        model->setDiscountPercent(u"5"_s);
        model->setDiscountAmount(u"1000"_s);
        model->setPointsRedeem(u"3"_s);
        m_clinic->delayNextQuotes({1000ms});
        model->scheduleAutoQuote(true);
        QTRY_VERIFY(!m_clinic->quotes().isEmpty() &&
                    m_clinic->quotes().last().json->value(u"voucher_code"_s).toString() == u"HEMAT10"_s);
        QVERIFY(model->isCalculating());
        model->setPaymentLines({PaymentPart{u"QRIS"_s, u"5000"_s}, PaymentPart{}});
        model->setNotes(u"Titip kwitansi"_s);
        model->chooseTransactionType(Cashier::Installment);
        model->setDueDate(QDate::currentDate().addDays(3));
        const int revision = model->cartRevision();

        model->resetTransaction();
        QVERIFY(!model->patient());
        QVERIFY(model->cart().isEmpty());
        QVERIFY(model->cartRevision() > revision);
        QVERIFY(!model->quote());
        QVERIFY(!model->isCalculating());
        QVERIFY(model->context().has_value());
        QVERIFY(model->notes().isEmpty());
        QVERIFY(!model->dueDate());
        QCOMPARE(model->transactionType(), u"LUNAS"_s);
        QCOMPARE(model->paymentLines(), (Lines{PaymentPart{}}));
        for (const QString &typed :
             {model->discountPercent(), model->discountAmount(), model->voucherCode(), model->pointsRedeem()})
            QVERIFY(typed.isEmpty());

        QTest::qWait(1200);
        QVERIFY(!model->quote());
        QVERIFY(!model->isCalculating());
    }

    // ---- checkout ------------------------------------------------------------------------------

    // Patient 000655 (no SKTM) and Terapi Wicara: a total of 175.000.
    void checkoutRules_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("withDueDate");
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QJsonArray>("sent");

        const auto payment = [](const QString &method, double amount) {
            return QJsonObject{{u"method"_s, method}, {u"amount"_s, amount}};
        };
        QTest::newRow("cash with change") << u"LUNAS"_s << false << Lines{line(u"CASH"_s, u"200000"_s)}
                                          << QString() << QJsonArray{payment(u"CASH"_s, 200000)};
        QTest::newRow("QRIS then cash, change from the cash")
            << u"LUNAS"_s << false << Lines{line(u"QRIS"_s, u"100000"_s), line(u"CASH"_s, u"100.000"_s)}
            << QString() << QJsonArray{payment(u"QRIS"_s, 100000), payment(u"CASH"_s, 100000)};
        QTest::newRow("cash then QRIS over the remainder")
            << u"LUNAS"_s << false << Lines{line(u"CASH"_s, u"100000"_s), line(u"QRIS"_s, u"100000"_s)}
            << u"Nominal QRIS melebihi sisa tagihan. Kembalian hanya berlaku untuk Cash / Tunai."_s
            << QJsonArray();
        QTest::newRow("an extra line on a covered bill")
            << u"LUNAS"_s << false << Lines{line(u"CASH"_s, u"175000"_s), line(u"TRANSFER"_s, u"10000"_s)}
            << u"Tagihan sudah terpenuhi. Hapus metode pembayaran tambahan yang tidak diperlukan."_s
            << QJsonArray();
        QTest::newRow("one rupiah short") << u"LUNAS"_s << false << Lines{line(u"CASH"_s, u"174999"_s)}
                                          << u"Transaksi Lunas masih kurang Rp 1."_s << QJsonArray();
        QTest::newRow("one cent short passes")
            << u"LUNAS"_s << false << Lines{line(u"CASH"_s, u"174.999,99"_s)} << QString()
            << QJsonArray{payment(u"CASH"_s, 174999.99)};
        QTest::newRow("installment with nothing paid")
            << u"CICILAN"_s << true << Lines{line(u"CASH"_s, u""_s)} << QString() << QJsonArray();
        QTest::newRow("installment paying part")
            << u"CICILAN"_s << true << Lines{line(u"TRANSFER"_s, u"50000"_s)} << QString()
            << QJsonArray{payment(u"TRANSFER"_s, 50000)};
        QTest::newRow("installment paying everything")
            << u"CICILAN"_s << true << Lines{line(u"CASH"_s, u"175000"_s)}
            << u"Pembayaran ini melunasi tagihan. Pilih jenis transaksi Lunas."_s << QJsonArray();
        QTest::newRow("installment without a due date")
            << u"CICILAN"_s << false << Lines{line(u"CASH"_s, u"50000"_s)}
            << u"Pilih tanggal jatuh tempo terlebih dahulu untuk transaksi cicilan."_s << QJsonArray();
    }
    void checkoutRules()
    {
        QFETCH(QString, type);
        QFETCH(bool, withDueDate);
        QFETCH(Lines, lines);
        QFETCH(QString, refusal);
        QFETCH(QJsonArray, sent);

        auto model = readyModel(1, {0});
        QVERIFY(model);
        QCOMPARE(model->displayedTotal(), 175000.0);
        model->chooseTransactionType(type);
        const QDate due = QDate::currentDate().addDays(7);
        if (withDueDate)
            model->setDueDate(due);
        enterLines(*model, lines);
        QVERIFY(runTask(model->checkout(), 10s).ok());

        if (!refusal.isEmpty()) {
            QCOMPARE(model->pageMessage(), refusal);
            QVERIFY(m_clinic->checkouts().isEmpty());
            QVERIFY(m_counter->sales.isEmpty());
            QCOMPARE(model->cart().size(), 1);
            QCOMPARE(model->paymentLines().size(), lines.size());
            return;
        }

        QCOMPARE(m_clinic->checkouts().size(), 1);
        const RecordedRequest request = m_clinic->checkouts().first();
        QCOMPARE(request.jsonValue(u"payments"_s).toArray(), sent);
        QCOMPARE(request.jsonValue(u"transaction_type"_s).toString(), type);
        QCOMPARE(request.jsonValue(u"no_rm"_s).toString(), u"000655"_s);
        QCOMPARE(request.jsonValue(u"shift_code"_s).toString(), u"PAGI"_s);
        if (type == u"CICILAN"_s)
            QCOMPARE(request.jsonValue(u"due_at"_s).toString(), Cashier::ymd(due));
        else
            QVERIFY(request.jsonValue(u"due_at"_s).isUndefined());
        QVERIFY(!QUuid::fromString(QString::fromLatin1(request.header("Idempotency-Key"))).isNull());
        // The sale was shown; once it is closed the next one starts for the same patient.
        QCOMPARE(m_counter->sales.size(), 1);
        QCOMPARE(m_counter->sales.first().value(u"transaction_type"_s).toString(), type);
        QCOMPARE(model->pageMessage(), QString());
        QVERIFY(model->cart().isEmpty());
        QCOMPARE(model->patientNoRm(), u"000655"_s);
    }

    void aCheckoutWithoutAQuoteStopsAtTheQuotesRefusal()
    {
        auto model = readyModel(1, {0});
        QVERIFY(model);
        model->setVoucherCode(u"SALAH99"_s);
        model->scheduleAutoQuote(true);
        QTRY_VERIFY_WITH_TIMEOUT(!model->quoteError().isEmpty() && !model->isCalculating(), 3000);
        QVERIFY(model->pageMessage().isEmpty());
        enterLines(*model, {line(u"CASH"_s, u"200000"_s)});
        // The checkout asks for the quote as the cashier would: its refusal is the message.
        const auto quotes = m_clinic->quotes().size();
        QVERIFY(runTask(model->checkout(), 10s).ok());
        QCOMPARE(m_clinic->quotes().size(), quotes + 1);
        QCOMPARE(model->pageMessage(), u"Voucher SALAH99 tidak ditemukan atau sudah tidak berlaku."_s);
        QVERIFY(m_clinic->checkouts().isEmpty());
        QCOMPARE(model->paymentLines().first().amount, u"200000"_s);
    }

    void failedCheckoutKeepsEverything()
    {
        m_clinic->queueCheckoutAnswers({ScriptedAnswer::json(
            QJsonObject{{u"ok"_s, false},
                        {u"error"_s, u"cashier_shift_closed"_s},
                        {u"message"_s, u"Shift Kasir sudah ditutup. Buka shift terlebih dahulu."_s}},
            409)});
        auto model = readyModel(1, {0});
        QVERIFY(model);
        model->chooseTransactionType(Cashier::Installment);
        const QDate due = QDate::currentDate().addDays(7);
        model->setDueDate(due);
        enterLines(*model, {line(u"QRIS"_s, u"50000"_s), line(u"CASH"_s, u"20000"_s)});
        model->setNotes(u"Bayar sisa minggu depan"_s);

        QVERIFY(runTask(model->checkout(), 10s).ok());
        QCOMPARE(model->pageMessage(), u"Shift Kasir sudah ditutup. Buka shift terlebih dahulu."_s);
        QVERIFY(!model->isCheckingOut());
        QVERIFY(m_counter->sales.isEmpty());
        QCOMPARE(m_clinic->checkouts().size(), 1);
        QCOMPARE(m_clinic->checkouts().first().jsonValue(u"notes"_s).toString(),
                 u"Bayar sisa minggu depan"_s);
        // A refusal is an answer: the outcome is known, nothing was recorded.
        QVERIFY(!model->isCheckoutOutcomeUnknown());

        QCOMPARE(model->cart().size(), 1);
        QCOMPARE(model->transactionType(), u"CICILAN"_s);
        QCOMPARE(model->dueDate().value_or(QDate()), due);
        QCOMPARE(model->paymentLines(), (Lines{line(u"QRIS"_s, u"50000"_s), line(u"CASH"_s, u"20000"_s)}));
        QCOMPARE(model->notes(), u"Bayar sisa minggu depan"_s);
        QCOMPARE(model->patientNoRm(), u"000655"_s);
        QVERIFY(model->quote().has_value());

        // Sent again as it is, it is the same sale: the same key.
        const QByteArray key = m_clinic->checkouts().first().header("Idempotency-Key");
        QVERIFY(runTask(model->checkout(), 10s).ok());
        QCOMPARE(m_clinic->checkouts().size(), 2);
        QCOMPARE(m_clinic->checkouts().last().header("Idempotency-Key"), key);
        QVERIFY(m_counter->resendQuestions.isEmpty());
    }

    void successStartsTheNextSaleForThePatient()
    {
        auto model = readyModel(1, {0});
        QVERIFY(model);
        model->editPaymentAmount(0, u"200000"_s);
        model->setNotes(u"Titip kembalian"_s);
        const qsizetype contexts = m_clinic->contextRequests().size();
        m_counter->closeSalesAtOnce = false;
        m_clinic->delayCheckouts(400ms);

        QCoro::Task<void> first = model->checkout();
        QVERIFY(model->isCheckingOut());
        // A second checkout while one runs sends nothing more.
        QVERIFY(runTask(model->checkout(), 1s).ok());
        QTRY_VERIFY_WITH_TIMEOUT(m_counter->saleShown, 5000);
        QCOMPARE(m_clinic->checkouts().size(), 1);
        QVERIFY(!model->isCheckingOut());
        const QByteArray firstKey = m_clinic->checkouts().first().header("Idempotency-Key");
        QCOMPARE(m_counter->sales.first().value(u"change_amount"_s).toDouble(), 25000.0);
        // The sale stays as it was while its confirmation is open.
        QCOMPARE(model->cart().size(), 1);
        QCOMPARE(model->notes(), u"Titip kembalian"_s);

        m_counter->closeSale();
        QVERIFY(runTask(std::move(first), 5s).ok());
        QVERIFY(model->cart().isEmpty());
        QCOMPARE(model->patientNoRm(), u"000655"_s);
        QCOMPARE(model->paymentLines(), (Lines{PaymentPart{}}));
        QCOMPARE(model->transactionType(), u"LUNAS"_s);
        QCOMPARE(model->notes(), QString());
        QVERIFY(!model->quote().has_value());
        QTRY_COMPARE(m_clinic->contextRequests().size(), contexts + 1);
        QCOMPARE(m_clinic->contextRequests().last().queryValue(u"no_rm"_s).value_or(QString()), u"000655"_s);

        // The same sale again is a new sale: a new key.
        m_counter->closeSalesAtOnce = true;
        QTRY_VERIFY(!model->isLoadingContext());
        addService(*model, 0);
        QVERIFY(quoted(*model));
        model->editPaymentAmount(0, u"200000"_s);
        model->setNotes(u"Titip kembalian"_s);
        QVERIFY(runTask(model->checkout(), 10s).ok());
        QCOMPARE(m_clinic->checkouts().size(), 2);
        QCOMPARE(m_clinic->checkouts().at(1).json->value(u"payments"_s),
                 m_clinic->checkouts().at(0).json->value(u"payments"_s));
        QVERIFY(m_clinic->checkouts().at(1).header("Idempotency-Key") != firstKey);
    }

    // ---- a lost answer -------------------------------------------------------------------------

    void lostAnswerIsResentWithTheSameKey_data()
    {
        QTest::addColumn<int>("loss");
        QTest::newRow("connection closed without an answer") << int(Clinic::Loss::CloseConnection);
        QTest::newRow("no answer in time") << int(Clinic::Loss::NeverRespond);
    }
    void lostAnswerIsResentWithTheSameKey()
    {
        QFETCH(int, loss);
        auto model = readyModel(1, {0}, 1500ms);
        QVERIFY(model);
        model->editPaymentAmount(0, u"200000"_s);

        m_clinic->setCheckoutLoss(Clinic::Loss(loss));
        QVERIFY(runTask(model->checkout(), 10s).ok());
        m_clinic->setCheckoutLoss(Clinic::Loss::None);
        QVERIFY(!model->isCheckingOut());
        QVERIFY2(model->pageMessage().startsWith(connectionPrefix), qPrintable(model->pageMessage()));
        QVERIFY2(model->pageMessage().contains(u"mungkin sudah tercatat"_s),
                 qPrintable(model->pageMessage()));
        QVERIFY(model->pageMessage().contains(u"Riwayat Transaksi"_s));
        QVERIFY(model->isCheckoutOutcomeUnknown());
        QVERIFY(m_counter->sales.isEmpty());
        QCOMPARE(model->cart().size(), 1);
        QCOMPARE(model->paymentLines().first().amount, u"200000"_s);
        // The portal saw the request (Qt itself may send a POST again once on a fresh connection
        // that closed without an answer; the key makes that harmless too).
        const QList<RecordedRequest> lost = m_clinic->checkouts();
        QVERIFY(!lost.isEmpty());
        const QByteArray key = lost.first().header("Idempotency-Key");
        QVERIFY(!QUuid::fromString(QString::fromLatin1(key)).isNull());
        for (const RecordedRequest &request : lost)
            QCOMPARE(request.header("Idempotency-Key"), key);
        qInfo("requests of the lost checkout: %d", int(lost.size()));

        // A changed sale: the question says it would be a new sale; declined, nothing is sent.
        model->setNotes(u"x"_s);
        m_counter->resend = false;
        QVERIFY(runTask(model->checkout(), 10s).ok());
        QCOMPARE(m_counter->resendQuestions, QList<bool>{false});
        QCOMPARE(m_clinic->checkouts().size(), lost.size());
        QVERIFY(model->isCheckoutOutcomeUnknown());

        // The same sale again: confirmed, it goes with the same key and the portal answers.
        model->setNotes(QString());
        m_counter->resend = true;
        QVERIFY(runTask(model->checkout(), 10s).ok());
        QCOMPARE(m_counter->resendQuestions, (QList<bool>{false, true}));
        QCOMPARE(m_clinic->checkouts().size(), lost.size() + 1);
        QCOMPARE(m_clinic->checkouts().last().header("Idempotency-Key"), key);
        QCOMPARE(*m_clinic->checkouts().last().json, *lost.first().json);
        QVERIFY(!model->isCheckoutOutcomeUnknown());
        QCOMPARE(m_counter->sales.size(), 1);
        QVERIFY(model->cart().isEmpty());
        QCOMPARE(model->pageMessage(), QString());
    }

    void aSaleRequotedWhileTheQuestionIsOpenIsNotSent()
    {
        auto model = readyModel(1, {0}, 1500ms);
        QVERIFY(model);
        model->editPaymentAmount(0, u"200000"_s);
        m_clinic->setCheckoutLoss(Clinic::Loss::CloseConnection);
        QVERIFY(runTask(model->checkout(), 10s).ok());
        m_clinic->setCheckoutLoss(Clinic::Loss::None);
        QVERIFY(model->isCheckoutOutcomeUnknown());
        const qsizetype sent = m_clinic->checkouts().size();

        // While the cashier reads the question, a change asks for a new quote: what was
        // confirmed is no longer what would go out, so nothing does.
        m_counter->duringQuestion = [&model] {
            model->setDiscountPercent(u"5"_s);
        };
        QVERIFY(runTask(model->checkout(), 10s).ok());
        QCOMPARE(m_counter->resendQuestions, QList<bool>{true});
        QCOMPARE(m_clinic->checkouts().size(), sent);
        QVERIFY(model->isCheckoutOutcomeUnknown());
        QVERIFY(m_counter->sales.isEmpty());
    }

    // Without the page's functions a lost checkout is never sent again unasked.
    void withoutAConfirmationALostCheckoutStays()
    {
        auto model = readyModel(1, {0}, 1500ms);
        QVERIFY(model);
        model->setResendConfirmation({});
        model->setSaleDisplay({});
        model->editPaymentAmount(0, u"200000"_s);
        m_clinic->setCheckoutLoss(Clinic::Loss::CloseConnection);
        QVERIFY(runTask(model->checkout(), 10s).ok());
        m_clinic->setCheckoutLoss(Clinic::Loss::None);
        const qsizetype sent = m_clinic->checkouts().size();
        QVERIFY(runTask(model->checkout(), 10s).ok());
        QCOMPARE(m_clinic->checkouts().size(), sent);
        QVERIFY(model->isCheckoutOutcomeUnknown());
        QCOMPARE(model->cart().size(), 1);
    }

    // Answers, timers and requests that outlive the model must find nothing to touch (run under
    // the sanitizers, this is where a dangling coroutine shows).
    void destroyingTheModelWithWorkInFlightIsSafe()
    {
        auto model = readyModel(0, {0});
        QVERIFY(model);
        m_clinic->delayNextQuotes({600ms});
        model->changeQuantity(0, 1);
        const auto before = m_clinic->quotes().size();
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 1, 2000);
        model->setDiscountPercent(u"5"_s);
        model->reloadContext();

        QSignalSpy destroyed(model.get(), &QObject::destroyed);
        model.reset();
        QCOMPARE(destroyed.size(), 1);
        QTest::qWait(1000);
        // The debounced quote never went out; the answers in flight arrived to nobody.
        QCOMPARE(m_clinic->quotes().size(), before + 1);
    }
};

QTEST_GUILESS_MAIN(TestCashierModel)
#include "test_cashier_model.moc"
