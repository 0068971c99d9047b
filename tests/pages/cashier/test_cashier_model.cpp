// The sale at the counter without a widget: the cashier model against a scripted portal. The
// context and its path forms, the payload, the cart, the debounced and numbered quotes and the
// single payment line that follows the quote. The checkout has tests of its own
// (test_cashier_model_checkout); the page's tests prove that its widgets reach all of these.

#include "cashier_model_harness.h"
#include "support/task_runner.h"
#include "support/timers.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <cmath>

using namespace cashiermodel;

Q_DECLARE_METATYPE(Lines)

class TestCashierModel : public Harness
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before and cleanup after every test function, and again for every row of
    // a data table, so each row gets its own set-up.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // ---- the context ---------------------------------------------------------------------------

    void locksUnlessTheShiftFlagIsTheBooleanTrue_data()
    {
        // Only the JSON boolean true opens the counter. Values that merely look true, such as the
        // text "true" or the number 1, keep it locked, as do null and a missing flag.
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
        // The key is removed first so that the absent row really lacks it, whatever the prepared
        // context holds. The context must be set before the model is opened, as the model loads it
        // on opening.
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
            // The task ends without an error although nothing was sent: the refusal is told
            // through pageMessage alone, so a caller cannot learn it from the task's result.
            QCOMPARE(model->pageMessage(), u"Shift Kasir belum dibuka."_s);
            model->resetTransaction();
            QVERIFY(runTask(model->checkout(), 5s).ok());
            QCOMPARE(model->pageMessage(), u"Shift Kasir belum dibuka."_s);
            // The lock works before the network: neither request reached the portal, so the portal
            // was not the one to refuse it.
            QCOMPARE(m_clinic->quotes().size(), 0);
            QCOMPARE(m_clinic->checkouts().size(), 0);
        }
    }

    void theContextQueryNamesThePatient()
    {
        auto model = openModel();
        QVERIFY(loaded(*model));
        // No patient is chosen when the model opens, and the first request then carries no query
        // at all, not empty parameters.
        QCOMPARE(m_clinic->contextRequests().first().query.size(), 0);
        QVERIFY(choosePatient(*model, 0));
        // The comparison covers the order too: the record number comes before the name. Choosing a
        // patient makes a new context request, which is why the last one is read.
        QCOMPARE(m_clinic->contextRequests().last().query,
                 (QList<std::pair<QString, QString>>{{u"no_rm"_s, u"000812"_s},
                                                     {u"patient_name"_s, u"Alya Putri Ramadhani"_s}}));
        QCOMPARE(model->pointsBalance(), 120);
        QCOMPARE(model->context()->value(u"sktm"_s).toArray().size(), 1);
    }

    void cashierRequestsFallBackOnlyForNotFound_data()
    {
        // The last column says whether the model goes on to the second form of the path or stops
        // at the first answer.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("movesOn");
        QTest::newRow("404") << 404 << u"not_found"_s << true;
        // The error code counts even when the status is not 404: a 400 with route_not_found also
        // means that the path is unknown.
        QTest::newRow("route_not_found code on 400") << 400 << u"route_not_found"_s << true;
        // A server failure says nothing about the path. Asking again elsewhere would hide the real
        // message, so the model stops here.
        QTest::newRow("server failure") << 500 << u"db_error"_s << false;
    }
    void cashierRequestsFallBackOnlyForNotFound()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(bool, movesOn);
        // The first path gives the scripted refusal while the path with the slash at its end would
        // answer well. Whether the second is asked thus depends only on the model's own decision.
        m_portal->onGet(cashierPath,
                        ScriptedAnswer::json(QJsonObject{{u"ok"_s, false},
                                                         {u"error"_s, error},
                                                         {u"message"_s, u"Layanan kasir sedang gangguan."_s}},
                                             status));
        m_portal->onGet(u"/api/v1/ms/cashier/"_s, ok(openContext(QString())));
        auto model = openModel();
        // Both loading flags are awaited because they go down after a failure as well. In the row
        // with status 500 no good context ever arrives to wait for.
        QVERIFY(
            QTest::qWaitFor([&] { return !model->isLoadingContext() && !model->isLoadingServices(); }, 5000));

        // Only cashier paths are collected, since the model also loads the services. The exact
        // lists below then show the order of the attempts and that none is repeated.
        QStringList cashierPaths;
        for (const RecordedRequest &request : m_portal->requests()) {
            if (request.path.startsWith(u"/api/v1/ms/cashier"_s))
                cashierPaths << request.path;
        }
        if (movesOn) {
            // Each path is asked once, the plain one first. The refusal of the first leaves no
            // message behind once the second has answered.
            QCOMPARE(cashierPaths, (QStringList{cashierPath, u"/api/v1/ms/cashier/"_s}));
            QVERIFY(model->cashierCanTransact());
            QVERIFY(model->pageMessage().isEmpty());
        } else {
            // One request and no more. The portal's own message is shown and the counter stays
            // locked, because no context has allowed transactions.
            QCOMPARE(cashierPaths, QStringList{cashierPath});
            QCOMPARE(model->pageMessage(), u"Layanan kasir sedang gangguan."_s);
            QVERIFY(!model->cashierCanTransact());
        }
    }

    void aLaterContextWinsOverASlowerEarlierOne()
    {
        // The two contexts differ only in their points, 1 and 2, so the balance tells which of
        // them the model has taken.
        QJsonObject first = openContext(QString());
        first.insert(u"points_balance"_s, 1);
        QJsonObject second = openContext(QString());
        second.insert(u"points_balance"_s, 2);
        auto slower = std::make_shared<AnswerGate>();
        // The first answer is held behind the gate and the second comes at once, which turns the
        // order of the answers round without relying on timing.
        m_portal->scriptSequence("GET", cashierPath, {ok(first).heldBy(slower), ok(second)});
        auto model = openModel();
        // The first request must have reached the portal before the reload. Otherwise it would not
        // be certain that the held answer belongs to the earlier request.
        QTRY_COMPARE_WITH_TIMEOUT(m_portal->requestsTo(cashierPath).size(), 1, 5000);
        model->reloadContext();
        QTRY_VERIFY_WITH_TIMEOUT(model->context().has_value(), 5000);
        QCOMPARE(model->pointsBalance(), 2);
        // Now the older answer arrives with a balance of 1. It must be recognised as outdated,
        // leave the 2 in place and not bring back the loading state.
        slower->open();
        QVERIFY(m_portal->waitForAnswersHandled());
        QCOMPARE(model->pointsBalance(), 2);
        QVERIFY(!model->isLoadingContext());
    }

    // ---- patient, cart and payload -------------------------------------------------------------

    void payloadCarriesTheSaleInTheAgreedShape()
    {
        // The first argument picks the patient and the list picks services from the catalogue.
        // Here these are patient 000812 and the services with the ids 11 and 12.
        auto model = readyModel(0, {0, 1});
        QVERIFY(model);
        model->setVoucherCode(u"  HEMAT10  "_s);
        model->scheduleAutoQuote(true);
        QVERIFY(quoted(*model));

        const QJsonObject body = m_clinic->quotes().last().json.value();
        // Both key lists are sorted because only the set of keys matters here. It is compared
        // exactly, so a due_at in a sale paid in full would fail the test.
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
        // take() returns the action and removes it in one step. With the action gone from both
        // bodies, everything else has to be equal.
        QCOMPARE(checkout.take(u"action"_s), QJsonValue(u"checkout"_s));
        QJsonObject quoteBody = body;
        quoteBody.remove(u"action"_s);
        QCOMPARE(checkout, quoteBody);
    }

    void typedAmountsAreReadAsTheCashierMeansThem_data()
    {
        // The field column chooses the setter and the key column names the payload entry in which
        // the number must turn up.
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
        // The dot has two meanings, told apart by what follows it: three digits make a group, so
        // "150.000" is 150000, while "150.5" in the next row stays a decimal.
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
        // The set-up has already caused quotes, so the test counts from here instead of expecting
        // a fixed total.
        const auto before = m_clinic->quotes().size();
        // The setters share one signature, so a pointer to a member function can hold any of them.
        // A field that is neither amount nor percent falls through to the points.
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
        // A copy of service 11 with a text id is put at index 1, so picking entries 0 and 1 adds
        // what is really one service twice, under different names.
        QJsonArray services = catalogue();
        services.insert(1, service(u"11"_s, u"TW-01"_s, u"Terapi Wicara (paket ulang)"_s, u"Terapi"_s,
                                   u"Sesi"_s, 175000));
        m_portal->onGet(servicesPath,
                        ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}, {u"services"_s, services}}));
        auto model = readyModel(1, {0, 1});
        QVERIFY(model);
        // Both picks land on one line with quantity 2. The id is sent as the number 11, as in the
        // record that was added first.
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
        // The revision is only required to grow, so the test does not depend on how many steps one
        // change takes.
        const int revision = model->cartRevision();
        const auto before = m_clinic->quotes().size();
        model->changeQuantity(0, 1);
        QVERIFY(model->cartRevision() > revision);
        // Without the typing delay: nothing waits out the pause (bench_counter_latency measures
        // how soon the quote leaves).
        const QTimer *debounce = model->findChild<QTimer *>();
        // remainingTime is -1 for a stopped timer and 0 for one that is due, so both pass. Only a
        // pause still running gives a positive number.
        QVERIFY2(!debounce || debounce->remainingTime() <= 0, "a cart change waits for the typing pause");
        QTRY_COMPARE(m_clinic->quotes().size(), before + 1);
        QVERIFY(quoted(*model));
        QCOMPARE(m_clinic->quotes().last().json->value(u"items"_s).toArray().first()[u"quantity"_s].toInt(),
                 2);

        // The quantity never goes below 1; lines out of range change nothing.
        model->changeQuantity(0, -5);
        // The quantity was 2, and 2 - 5 would be -3. It stops at 1 and the line stays; only
        // removeLine takes a line out.
        QCOMPARE(model->cart().first().quantity, 1);
        // There is one line, at index 0, so both 3 and -1 are out of range, one on each side.
        model->changeQuantity(3, 1);
        model->removeLine(-1);
        QCOMPARE(model->cart().size(), 1);
        // The step from 2 back to 1 has asked for a quote as well. It has to be finished before
        // the requests are counted again, or it would be mixed up with the next one.
        QVERIFY(quoted(*model));

        const auto sent = m_clinic->quotes().size();
        // Removing the last line ends the sale's price at once: the old quote goes, the
        // calculating state ends and no timer is left that could still send something.
        model->removeLine(0);
        QVERIFY(model->cart().isEmpty());
        QVERIFY(!model->quote());
        QVERIFY(!model->isCalculating());
        QVERIFY(hasNoRunningTimer(*model));
        QCOMPARE(model->displayedTotal(), 0.0);
        // A quote for the empty cart would have left before the next cart's one.
        QCoreApplication::processEvents();
        addService(*model, 0);
        QVERIFY(quoted(*model));
        // Just one more request than before the removal: the one for the newly added service. A
        // quote for the empty cart would have made it two.
        QCOMPARE(m_clinic->quotes().size(), sent + 1);
        QCOMPARE(m_clinic->quotes().last().json->value(u"items"_s).toArray().size(), 1);
    }

    void choosingAnotherPatientKeepsTheCartAndDropsVoucherAndPoints()
    {
        auto model = readyModel(0, {0, 2});
        QVERIFY(model);
        model->setVoucherCode(u"HEMAT10"_s);
        model->setPointsRedeem(u"50"_s);
        // Waiting for a quote that carries the 50 points proves that they were part of the sale.
        // Otherwise finding them gone later would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(m_clinic->quotes().last().json->value(u"points_redeem"_s).toInt() == 50,
                                 3000);
        QVERIFY(quoted(*model));

        QVERIFY(choosePatient(*model, 1));
        // A voucher and points belong to the patient chosen before, so they are cleared with the
        // change. The two services stay, since they do not depend on the patient.
        QCOMPARE(model->voucherCode(), QString());
        QCOMPARE(model->pointsRedeem(), QString());
        QCOMPARE(model->cart().size(), 2);

        // The test waits for the first quote with the new record number, because a quote sent
        // before the change could still be the last one recorded.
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

    // The context that choosing a patient asks for may come back after the cashier has added a
    // service, seen the quote and typed the money. It changes nothing the quote was asked with,
    // so the quote and the typed amount stay and no second quote goes out. The context's answer
    // is held until the test lets it go, so the order is the same on any machine.
    void aLateContextKeepsTheQuoteAndTheTypedMoney()
    {
        auto model = readyModel(0, {0});
        QVERIFY(model);
        // The gate goes in before the patient is changed, so the context request made by that
        // change is the one that is held.
        auto gate = std::make_shared<AnswerGate>();
        m_clinic->holdContexts(gate);
        const qsizetype contexts = m_clinic->contextRequests().size();
        // The model's method is called directly here, because the context must still be on its way
        // when the test goes on.
        model->choosePatient(patients().at(1).toObject());
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->contextRequests().size(), contexts + 1, 5000);
        QVERIFY(model->isLoadingContext());

        // The cart change asks for a quote at once and does not wait for the context. The quote
        // already carries the new patient's number.
        addService(*model, 2);
        QVERIFY(quoted(*model));
        QCOMPARE(m_clinic->quotes().last().jsonValue(u"no_rm"_s).toString(), u"000655"_s);
        model->editPaymentAmount(0, u"500000"_s);
        const qsizetype quotes = m_clinic->quotes().size();
        // The whole quote is kept, not just its total, so that the check after the context has
        // arrived notices any replacement.
        const std::optional<QJsonObject> quote = model->quote();

        gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(!model->isLoadingContext(), 5000);
        QCOMPARE(model->pointsBalance(), 45); // the new patient's context is there
        QCOMPARE(model->quote(), quote);
        QCOMPARE(model->paymentLines().first().amount, u"500000"_s);
        QVERIFY(!model->isCalculating());
        // An equal number of requests would not be enough by itself, as a quote could still be
        // waiting out its pause. With no timer running, none is pending.
        QVERIFY(hasNoRunningTimer(*model));
        QCOMPARE(m_clinic->quotes().size(), quotes);

        // The gate is taken away so that later context requests are answered at once and cannot
        // hold up the checkout.
        m_clinic->holdContexts(nullptr);
        // The checkout uses the amount typed before the context came. The text "500000" is sent as
        // the number 500000 in the single payment.
        QVERIFY(runTask(model->checkout(), 10s).ok());
        QCOMPARE(model->pageMessage(), QString());
        QCOMPARE(m_clinic->checkouts().size(), 1);
        QCOMPARE(m_clinic->checkouts().first().jsonValue(u"payments"_s).toArray().first()[u"amount"_s].toDouble(),
                 500000.0);
    }

    // A context that changes what the quote sends (another shift) asks for the quote again, but
    // what the cashier typed stays; only a line that the program itself filled with the old
    // total is filled again with the new one.
    void aChangedContextRequotesWithoutTouchingTypedMoney()
    {
        auto model = readyModel(1, {0});
        QVERIFY(model);
        // The amount counts as typed by the cashier because it comes in through editPaymentAmount.
        // That is what protects it from the quotes that follow.
        model->editPaymentAmount(0, u"200000"_s);
        // The context is for the same patient and differs in the shift code. The code is part of
        // what a quote sends, so the last quote no longer matches the sale.
        QJsonObject context = openContext(u"000655"_s);
        QJsonObject shift = openShift();
        shift.insert(u"shift_code"_s, u"SIANG"_s);
        context.insert(u"cashier_shift"_s, shift);
        m_clinic->setContext(context);
        const qsizetype quotes = m_clinic->quotes().size();
        model->reloadContext();
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), quotes + 1, 5000);
        QVERIFY(quoted(*model));
        QCOMPARE(m_clinic->quotes().last().jsonValue(u"shift_code"_s).toString(), u"SIANG"_s);
        QCOMPARE(model->paymentLines().first().amount, u"200000"_s);

        // A QRIS line filled by the program follows the new total.
        model->setPaymentLines({PaymentPart{u"QRIS"_s, QString()}});
        // The line was set with no amount, so the next quote fills it with its total, 175000. From
        // then on the amount is the program's own and not the cashier's.
        model->scheduleAutoQuote(true);
        QVERIFY(quoted(*model));
        QCOMPARE(model->paymentLines().first().amount, u"175000"_s);
        shift.insert(u"shift_code"_s, u"MALAM"_s);
        context.insert(u"cashier_shift"_s, shift);
        m_clinic->setContext(context);
        // The next total is forced to 150000 so that it differs from the 175000 already in the
        // line. With equal totals, a line that was never refilled would pass unnoticed.
        m_clinic->overrideNextTotals({150000});
        model->reloadContext();
        // The quote is recognised by its shift code, because the one sent before with SIANG is
        // still the last in the list until the new one arrives.
        QTRY_VERIFY_WITH_TIMEOUT(m_clinic->quotes().last().jsonValue(u"shift_code"_s).toString() == u"MALAM"_s, 5000);
        QVERIFY(quoted(*model));
        QCOMPARE(model->paymentLines().first().amount, u"150000"_s);
    }

    // The portal prices with what only the context holds (the patient's SKTM, the point settings):
    // a refresh asks for the quote again although the request is the same, and keeps the money
    // the cashier typed. (A context answering a change of patient does not: see above.)
    void aRefreshRequotesWhatOnlyTheContextChanged()
    {
        auto model = readyModel(1, {0});
        QVERIFY(model);
        model->editPaymentAmount(0, u"200000"_s);
        QJsonObject withSktm = openContext(u"000655"_s);
        // A certificate is not part of the request body, so this change can reach the price only
        // through the portal.
        withSktm.insert(u"sktm"_s, QJsonArray{QJsonObject{{u"sktm_no"_s, u"SKTM/2026/020"_s}}});
        m_clinic->setContext(withSktm);
        const qsizetype quotes = m_clinic->quotes().size();
        // The body is kept to show afterwards that the second request is the same to the last key.
        // A model that compared only bodies would have skipped the quote.
        const QJsonObject asked = m_clinic->quotes().last().json.value();
        model->reloadContext();
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), quotes + 1, 5000);
        QVERIFY(quoted(*model));
        QCOMPARE(m_clinic->quotes().last().json.value(), asked);
        QCOMPARE(model->paymentLines().first().amount, u"200000"_s);
    }

    // A quote asked for the patient chosen before must not be shown for the one chosen now, even
    // when it comes back before the new patient's context does.
    void choosingAPatientDropsTheQuoteOnItsWay()
    {
        auto model = readyModel(0, {0});
        QVERIFY(model);
        // Two gates let the test choose the order of the answers: first the old quote, then the
        // new patient's context.
        auto quoteGate = std::make_shared<AnswerGate>();
        auto contextGate = std::make_shared<AnswerGate>();
        m_clinic->holdQuotes(quoteGate);
        const qsizetype quotes = m_clinic->quotes().size();
        model->changeQuantity(0, 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), quotes + 1, 5000);
        // Taking the gate away affects only quotes sent from now on. The one already sent stays
        // held by the gate it was given.
        m_clinic->holdQuotes(nullptr);

        m_clinic->holdContexts(contextGate);
        const qsizetype contexts = m_clinic->contextRequests().size();
        model->choosePatient(patients().at(1).toObject());
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->contextRequests().size(), contexts + 1, 5000);
        // The calculating state ends with the choice of the patient, not with the arrival of the
        // old answer, which may still take a while.
        QVERIFY(!model->isCalculating());

        // The old patient's answer arrives now and is dropped.
        quoteGate->open();
        // Waiting until the answer has been handled matters: checked earlier, the missing quote
        // might only mean that the answer had not come yet.
        QVERIFY(m_portal->waitForAnswersHandled());
        QVERIFY(!model->quote());
        QVERIFY(!model->isCalculating());

        contextGate->open();
        // Two more than at the start: the dropped quote of the old patient and one for the new
        // patient, sent once the context is there.
        QTRY_VERIFY_WITH_TIMEOUT(m_clinic->quotes().size() == quotes + 2, 5000);
        QVERIFY(quoted(*model));
        QCOMPARE(m_clinic->quotes().last().jsonValue(u"no_rm"_s).toString(), u"000655"_s);
        // The first patient has a certificate in the context; the quote now shown has no such
        // discount, so it was priced for the patient chosen last.
        QCOMPARE(model->quote()->value(u"sktm_discount_amount"_s).toDouble(), 0.0);
    }

    // ---- automatic quote -----------------------------------------------------------------------

    void typingWaitsForThePauseBeforeOneQuote()
    {
        auto model = readyModel(0, {0});
        QVERIFY(model);
        const auto before = m_clinic->quotes().size();
        // Each key starts the pause again and sends nothing; how long the pause lasts and how soon
        // after it the quote leaves is measured in bench_counter_latency.
        for (const QString &typed : {u"1"_s, u"12"_s}) {
            model->setDiscountPercent(typed);
            // The model counts as calculating from the first key, before anything is sent, and the
            // old quote is gone. A price for other input is thus never shown as the current one.
            QVERIFY(model->isCalculating());
            QVERIFY(!model->quote());
            QVERIFY(!hasNoRunningTimer(*model));
            QCOMPARE(m_clinic->quotes().size(), before);
        }
        // After the last key the single timer runs out and one request leaves. The count is
        // checked again after the answer, in case another key had sent its own quote.
        QTRY_COMPARE(m_clinic->quotes().size(), before + 1);
        QVERIFY(quoted(*model));
        QVERIFY(hasNoRunningTimer(*model));
        QCOMPARE(m_clinic->quotes().size(), before + 1);
        // The quote reads the field when it is sent, so it carries 12 and not the 1 of the first
        // key.
        QCOMPARE(m_clinic->quotes().last().json->value(u"manual_discount_percent"_s).toDouble(), 12.0);
    }

    void aTenDigitAmountSendsOneQuote()
    {
        auto model = readyModel(0, {0, 5});
        QVERIFY(model);
        const auto before = m_clinic->quotes().size();
        type(*model, &CashierModel::setDiscountAmount, u"1250000000"_s);
        QVERIFY(quoted(*model));
        QVERIFY(hasNoRunningTimer(*model));
        // Ten digits lead to one request. The timer check before it makes sure that no second
        // request is still waiting to leave.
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
        auto earlier = std::make_shared<AnswerGate>();
        m_clinic->holdQuotes(earlier);
        // The next two quotes get these totals in the order in which they are sent. 111 and 222
        // are unlike any price of the catalogue, so the total shows which answer was used.
        m_clinic->overrideNextTotals({111, 222});
        model->setDiscountPercent(u"1"_s);
        // The first quote must have left before the next change. Both changes within one pause
        // would be joined into a single request and there would be no earlier answer to drop.
        QTRY_COMPARE(m_clinic->quotes().size(), before + 1);
        m_clinic->holdQuotes(nullptr);
        model->setDiscountPercent(u"10"_s);
        QTRY_COMPARE(m_clinic->quotes().size(), before + 2);
        QVERIFY(quoted(*model));
        // The second quote was answered while the first was still held, so its total of 222 is on
        // show before the older 111 arrives.
        QCOMPARE(model->displayedTotal(), 222.0);
        // The earlier answer arrives now and changes nothing.
        earlier->open();
        QVERIFY(m_portal->waitForAnswersHandled());
        QCOMPARE(model->displayedTotal(), 222.0);
        QVERIFY(!model->isCalculating());
    }

    void onlyTheLatestQuoteEndsCalculating()
    {
        auto model = readyModel(0, {0});
        QVERIFY(model);
        const auto before = m_clinic->quotes().size();
        auto first = std::make_shared<AnswerGate>();
        auto second = std::make_shared<AnswerGate>();
        m_clinic->holdQuotes(first);
        m_clinic->overrideNextTotals({111, 222});
        model->setDiscountPercent(u"1"_s);
        QTRY_COMPARE(m_clinic->quotes().size(), before + 1);
        // The gate is changed after the first request has left, so each quote waits at its own
        // gate and the test can release them one at a time.
        m_clinic->holdQuotes(second);
        model->setDiscountPercent(u"10"_s);

        // The first answer comes while the second quote waits: it is dropped and the model keeps
        // calculating.
        first->open();
        // Had this answer been taken for the current one, the model would show 111 or stop
        // calculating although the second quote had not been answered.
        QVERIFY(m_portal->waitForAnswersHandled());
        QVERIFY(!model->quote());
        QVERIFY(model->isCalculating());

        // ... and while the second quote runs.
        QTRY_COMPARE(m_clinic->quotes().size(), before + 2);
        QVERIFY(!model->quote());
        QVERIFY(model->isCalculating());
        second->open();
        QVERIFY(quoted(*model));
        QCOMPARE(model->displayedTotal(), 222.0);
    }

    void theEventLoopRunsWhileAQuoteTakesThreeSeconds()
    {
        auto model = readyModel(0, {0});
        QVERIFY(model);
        auto slow = std::make_shared<AnswerGate>();
        // The gate keeps the quote out for as long as the test needs, so no real delay has to be
        // waited for.
        m_clinic->holdQuotes(slow);
        const auto before = m_clinic->quotes().size();

        // The event loop keeps turning while the quote is out: timers fire, the model still
        // calculates. How long it may stand still is measured in bench_counter_latency.
        int beats = 0;
        QTimer heartbeat;
        heartbeat.setInterval(5);
        // The beats are counted by the same event loop that drives the model. If the model blocked
        // while waiting for its answer, the count would stand still.
        connect(&heartbeat, &QTimer::timeout, this, [&beats] { ++beats; });
        model->changeQuantity(0, 1);
        QTRY_COMPARE(m_clinic->quotes().size(), before + 1);
        // The timer starts only when the request has reached the portal, so the beats counted all
        // fall into the time of waiting.
        heartbeat.start();
        QVERIFY(model->isCalculating());
        // Twenty beats of 5 ms mean about a tenth of a second during which the event loop was
        // free.
        QTRY_VERIFY(beats >= 20);
        QVERIFY(model->isCalculating());
        QVERIFY(!model->quote());
        slow->open();
        QTRY_VERIFY(!model->isCalculating() && model->quote());
        heartbeat.stop();
    }

    void singlePaymentLineFollowsTheQuote()
    {
        auto model = readyModel(0, {0});
        QVERIFY(model);
        // One line, not cash and without an amount, is the case in which the program fills in the
        // total by itself.
        model->setPaymentLines({PaymentPart{u"QRIS"_s, QString()}});
        model->changeQuantity(0, 1);
        QVERIFY(quoted(*model));
        // The expected text comes from totalAsAmount, the total written as a payment amount, so
        // the test does not depend on how many digits or signs that form uses.
        QCOMPARE(model->paymentLines().first().amount, Cashier::totalAsAmount(model->displayedTotal()));

        // Every requote empties the single line first and fills it again with the new total.
        model->setDiscountPercent(u"10"_s);
        // The line is emptied in the same call that changes the discount, before any answer. The
        // old total therefore cannot be paid while the new one is being worked out.
        QVERIFY(model->paymentLines().first().amount.isEmpty());
        QVERIFY(quoted(*model));
        // A discount above zero shows that the new quote did include the 10 percent. Otherwise the
        // line could have been filled again with the unchanged total.
        QVERIFY(model->quote()->value(u"manual_percent_amount"_s).toDouble() > 0);
        QCOMPARE(model->paymentLines().first().amount, Cashier::totalAsAmount(model->displayedTotal()));

        // A single cash line waits for the money really received.
        model->setPaymentLines({PaymentPart{u"CASH"_s, QString()}});
        model->setDiscountPercent(u"5"_s);
        QVERIFY(quoted(*model));
        // An amount filled in by the program would claim that the exact sum had been handed over,
        // so the cash line stays empty even after a good quote.
        QVERIFY(model->paymentLines().first().amount.isEmpty());

        // With two lines nothing is cleared or filled.
        model->setPaymentLines({PaymentPart{u"QRIS"_s, u"1000"_s}, PaymentPart{u"CASH"_s, u"5000"_s}});
        model->setDiscountPercent(u"0"_s);
        QVERIFY(model->isCalculating());
        QVERIFY(quoted(*model));
        // Two lines mean that the cashier is splitting the payment. The program cannot know how,
        // so 1000 and 5000 stay even though they do not add up to the total.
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
        // A refusal ends the calculating state just as a quote does, but leaves no quote behind.
        // Code that waits for a price must look at quoteError as well.
        QVERIFY(!model->isCalculating());
        QVERIFY(!model->quote());
        // An automatic quote may fail while the cashier is still typing, so its error stays with
        // the quote and does not become a message for the whole page.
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
        // Both the patient and the services are missing here, and the patient is named first. The
        // message about the cart comes only once a patient is there.
        QVERIFY(runTask(model->requestQuote(), 5s).ok());
        QCOMPARE(model->pageMessage(), u"Pilih pasien terlebih dahulu."_s);
        QVERIFY(choosePatient(*model, 2));
        // Choosing a patient with an empty cart starts no quote, neither at once nor after the
        // pause.
        QVERIFY(!model->isCalculating());
        QVERIFY(runTask(model->requestQuote(), 5s).ok());
        QCOMPARE(model->pageMessage(), u"Tambahkan minimal satu layanan ke transaksi."_s);
        // The two refused requests never left the model, so the portal has seen no quote in this
        // test.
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
        // The gate goes in before the quote is asked for, so the reset happens while the request
        // is really on its way.
        auto late = std::make_shared<AnswerGate>();
        m_clinic->holdQuotes(late);
        model->scheduleAutoQuote(true);
        // readyModel has already sent quotes without a voucher, so the test waits for the one that
        // carries it. That one is the held quote.
        QTRY_VERIFY(!m_clinic->quotes().isEmpty() &&
                    m_clinic->quotes().last().json->value(u"voucher_code"_s).toString() == u"HEMAT10"_s);
        QVERIFY(model->isCalculating());
        // Two lines with content, so that the return to a single default line can be seen. Notes,
        // type and date are changed for the same reason.
        model->setPaymentLines({PaymentPart{u"QRIS"_s, u"5000"_s}, PaymentPart{}});
        model->setNotes(u"Titip kwitansi"_s);
        model->chooseTransactionType(Cashier::Installment);
        model->setDueDate(QDate::currentDate().addDays(3));
        const int revision = model->cartRevision();

        model->resetTransaction();
        QVERIFY(!model->patient());
        QVERIFY(model->cart().isEmpty());
        // The revision goes on counting through a reset and does not start again at 0. Whoever
        // compares it with an earlier value still sees that the cart has changed.
        QVERIFY(model->cartRevision() > revision);
        QVERIFY(!model->quote());
        QVERIFY(!model->isCalculating());
        // The context survives because it holds the counter's shift and not only the sale; the
        // next sale can start without waiting for the portal.
        QVERIFY(model->context().has_value());
        QVERIFY(model->notes().isEmpty());
        QVERIFY(!model->dueDate());
        QCOMPARE(model->transactionType(), u"LUNAS"_s);
        QCOMPARE(model->paymentLines(), (Lines{PaymentPart{}}));
        for (const QString &typed :
             {model->discountPercent(), model->discountAmount(), model->voucherCode(), model->pointsRedeem()})
            QVERIFY(typed.isEmpty());

        late->open();
        // The quote of the old sale comes back to a model without patient and cart. It must not
        // bring back a price or the calculating state.
        QVERIFY(m_portal->waitForAnswersHandled());
        QVERIFY(!model->quote());
        QVERIFY(!model->isCalculating());
    }

    // Answers, timers and requests that outlive the model must find nothing to touch (run under
    // the sanitizers, this is where a dangling coroutine shows).
    void destroyingTheModelWithWorkInFlightIsSafe()
    {
        auto model = readyModel(0, {0});
        QVERIFY(model);
        // One gate holds both the quote and the context, so both answers are released together
        // once the model is gone.
        auto inFlight = std::make_shared<AnswerGate>();
        m_clinic->holdQuotes(inFlight);
        m_clinic->holdContexts(inFlight);
        const auto before = m_clinic->quotes().size();
        const auto contexts = m_clinic->contextRequests().size();
        model->changeQuantity(0, 1);
        QTRY_COMPARE(m_clinic->quotes().size(), before + 1);
        // This starts the typing pause. The model is thus destroyed with a quote on its way, a
        // second one waiting for the timer and a context request open.
        model->setDiscountPercent(u"5"_s);
        model->reloadContext();
        QTRY_COMPARE(m_clinic->contextRequests().size(), contexts + 1);

        // The spy lives on the stack and not in the model, so it can still be asked after the
        // model has been destroyed.
        QSignalSpy destroyed(model.get(), &QObject::destroyed);
        model.reset();
        // The model is gone as soon as reset() returns. A request that kept it alive would leave
        // the signal missing here.
        QCOMPARE(destroyed.size(), 1);
        inFlight->open();
        // The answers have to be handled before the test ends, otherwise a late use of the
        // destroyed model could slip past it.
        QVERIFY(m_portal->waitForAnswersHandled());
        // The debounced quote never went out; the answers in flight arrived to nobody.
        QCOMPARE(m_clinic->quotes().size(), before + 1);
    }
};

// No widgets are used, so a main with a QCoreApplication is enough for the timers and the
// requests. The moc file follows because the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCashierModel)
#include "test_cashier_model.moc"
