// A payment whose answer never came may still have been recorded. Before anything is sent again,
// the transaction history is searched for it: what is found is shown instead of a resend, and only
// when nothing is found is the resend offered, with the same Idempotency-Key. These tests run the
// invoice payment and the checkout against a portal that does NOT honour the key (it records
// every request it receives), so that only the look-up keeps the payment from being recorded twice.

#include "pages/cashier/cashier_model.h"
#include "pages/invoices/invoice_payment_model.h"
#include "pages/payments/transaction_lookup.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString paymentsPath = u"/api/v1/ms/payments.php"_s;
const QString cashierPath = u"/api/v1/ms/cashier.php"_s;
const QString servicesPath = u"/api/v1/services.php"_s;
const QString noRm = u"240017"_s;

QString now(int secondsFromNow = 0)
{
    return QDateTime::currentDateTime().addSecs(secondsFromNow).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QJsonObject ok(const QJsonObject &data)
{
    return {{u"ok"_s, true}, {u"data"_s, data}};
}

// What happens to the first payment request.
enum class Loss {
    AfterRecording,  // the portal recorded it, the answer was lost
    BeforeRecording, // it never reached the portal
};

// A portal that records every payment it receives, whatever its key, and lists them in its
// history (newest first); the first request of a test is lost as told, the history may be silent.
class Ledger
{
public:
    Ledger(ScriptedPortal &portal, Loss loss, const QString &postPath)
        : m_portal(portal)
        , m_loss(loss)
    {
        m_portal.scriptHandler("POST", postPath, [this](const RecordedRequest &request) {
            const QJsonObject body = request.json.value_or(QJsonObject());
            if (body.value(u"action"_s).toString() == u"quote"_s)
                return ScriptedAnswer::json(ok({{u"grand_total"_s, 175000}, {u"items"_s, QJsonArray()}}));
            keys.append(QString::fromLatin1(request.header("Idempotency-Key")));
            const bool lost = keys.size() == lostRequest;
            if (!(lost && m_loss == Loss::BeforeRecording))
                record(body);
            if (lost)
                return ScriptedAnswer::neverRespond();
            return ScriptedAnswer::json(ok(transactions.first()));
        });
        m_portal.scriptHandler("GET", paymentsPath, [this](const RecordedRequest &request) {
            ++lookups;
            if (silentHistory)
                return ScriptedAnswer::neverRespond();
            QJsonArray rows;
            for (const QJsonObject &row : transactions)
                if (row.value(u"no_rm"_s).toString() == request.queryValue(u"q"_s))
                    rows.append(row);
            // Another patient's payment of the same amount, and an older one of this patient.
            rows.append(QJsonObject{{u"transaction_no"_s, u"TRX-OTHER"_s}, {u"no_rm"_s, u"240099"_s},
                                    {u"amount"_s, 175000}, {u"event_at"_s, now()}, {u"invoice_id"_s, 5}});
            rows.append(QJsonObject{{u"transaction_no"_s, u"TRX-OLD"_s}, {u"no_rm"_s, noRm},
                                    {u"amount"_s, 175000}, {u"event_at"_s, now(-3 * 3600)}, {u"invoice_id"_s, 5}});
            // Ten minutes ago, the same amount on the same invoice: the installment before, which
            // left the balance the lost payment started from.
            rows.append(QJsonObject{{u"transaction_no"_s, u"TRX-EARLIER"_s}, {u"no_rm"_s, noRm},
                                    {u"amount"_s, 175000}, {u"event_at"_s, now(-10 * 60)}, {u"invoice_id"_s, 5},
                                    {u"outstanding_amount"_s, 175000}});
            // A colleague's payment of the same amount on the same invoice, a minute ago: it left
            // the very balance that the lost payment would have left.
            if (colleaguePayment)
                rows.append(QJsonObject{{u"transaction_no"_s, u"TRX-DESK-2"_s}, {u"no_rm"_s, noRm},
                                        {u"amount"_s, 175000}, {u"event_at"_s, now(-60)},
                                        {u"invoice_id"_s, 5}, {u"outstanding_amount"_s, 0}});
            // A sale of the same patient and amount, paid in full, rung up at another counter.
            if (otherCounterSale)
                rows.append(QJsonObject{{u"transaction_no"_s, u"TRX-COUNTER-2"_s}, {u"no_rm"_s, noRm},
                                        {u"amount"_s, 175000}, {u"event_at"_s, now(-5 * 60)},
                                        {u"invoice_id"_s, 9}, {u"outstanding_amount"_s, 0}});
            return ScriptedAnswer::json(ok({{u"rows"_s, rows}, {u"total"_s, rows.size()}, {u"page"_s, 1}, {u"pages"_s, 1}}));
        });
    }

    void record(const QJsonObject &body)
    {
        double amount = 0;
        for (const QJsonValue &part : body.value(u"payments"_s).toArray())
            amount += part.toObject().value(u"amount"_s).toDouble();
        const QJsonObject row{{u"transaction_no"_s, u"TRX-NVR-26%1"_s.arg(transactions.size() + 41, 4, 10, QLatin1Char('0'))},
                              {u"no_rm"_s, noRm},
                              {u"patient_name"_s, u"Bima Saputra"_s},
                              {u"amount"_s, std::min(amount, 175000.0)},
                              {u"event_at"_s, now()},
                              {u"invoice_id"_s, 5},
                              {u"display_invoice_no"_s, u"INV-NVR/26/00005"_s},
                              {u"outstanding_amount"_s, 175000 - std::min(amount, 175000.0)}};
        transactions.prepend(row);
    }

    QList<QJsonObject> transactions;
    QStringList keys;
    int lostRequest = 1; // the request whose answer is lost, counted from 1
    bool otherCounterSale = false;
    bool colleaguePayment = false;
    int lookups = 0;
    bool silentHistory = false;

private:
    ScriptedPortal &m_portal;
    Loss m_loss;
};

// The dialogs of the flows: the resend question (answered yes) and the recorded transaction.
struct Screen
{
    QList<bool> resendQuestions;
    QList<QJsonObject> shownRecorded;
    bool foundIsTheLostSale = true; // the cashier's answer to a row found for a lost payment
};

QCoro::Task<bool> askResend(std::shared_ptr<Screen> screen, bool same)
{
    screen->resendQuestions.append(same);
    co_return true;
}

QCoro::Task<bool> askRecorded(std::shared_ptr<Screen> screen, QJsonObject transaction)
{
    screen->shownRecorded.append(transaction);
    co_return screen->foundIsTheLostSale;
}

ApiClient clientFor(const ScriptedPortal &portal)
{
    ApiClientOptions options;
    options.responseStartTimeout = 700ms;
    return ApiClient(portal.baseUrl(), u"token"_s, options);
}

} // namespace

class TestRecordedLookup : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;
    std::shared_ptr<Screen> m_screen;

    std::unique_ptr<InvoicePaymentModel> paymentModel()
    {
        auto model = std::make_unique<InvoicePaymentModel>(
            clientFor(*m_portal), QJsonObject{{u"id"_s, 5},
                                              {u"invoice_no"_s, u"INV-NVR/26/00005"_s},
                                              {u"no_rm"_s, noRm},
                                              {u"outstanding_amount"_s, 175000}});
        const std::shared_ptr<Screen> screen = m_screen;
        model->setResendConfirmation([screen](bool same) { return askResend(screen, same); });
        model->setRecordedDisplay([screen](QJsonObject t) { return askRecorded(screen, std::move(t)); });
        model->setAmount(0, u"200000"_s); // cash with change: 175.000 goes to the bill
        return model;
    }

    std::unique_ptr<CashierModel> cashierModel()
    {
        m_portal->onGet(servicesPath,
                        ScriptedAnswer::json(QJsonObject{
                            {u"ok"_s, true},
                            {u"services"_s, QJsonArray{QJsonObject{{u"id"_s, 11},
                                                                   {u"service_code"_s, u"TW01"_s},
                                                                   {u"service_name"_s, u"Terapi Wicara"_s},
                                                                   {u"base_price"_s, 175000}}}}}));
        m_portal->onGet(cashierPath, ScriptedAnswer::json(ok({{u"cashier_can_transact"_s, true},
                                                              {u"cashier_shift"_s, QJsonObject{{u"shift_code"_s, u"PAGI"_s}}}})));
        auto model = std::make_unique<CashierModel>(clientFor(*m_portal));
        const std::shared_ptr<Screen> screen = m_screen;
        model->setResendConfirmation([screen](bool same) { return askResend(screen, same); });
        model->setRecordedDisplay([screen](QJsonObject t) { return askRecorded(screen, std::move(t)); });
        model->load();
        if (!QTest::qWaitFor([&] { return model->context() && !model->isLoadingServices(); }, 5000))
            return nullptr;
        model->choosePatient(QJsonObject{{u"no_rm"_s, noRm}, {u"nama_pasien"_s, u"Bima Saputra"_s}});
        if (!QTest::qWaitFor([&] { return !model->isLoadingContext(); }, 5000))
            return nullptr;
        model->addService(model->services().first());
        if (!QTest::qWaitFor([&] { return model->quote().has_value() && !model->isCalculating(); }, 5000))
            return nullptr;
        model->editPaymentAmount(0, u"200000"_s);
        return model;
    }

private Q_SLOTS:
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
        m_screen = std::make_shared<Screen>();
    }

    void theMatcherFindsOnlyTheLostPayment_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<bool>("match");
        const QJsonObject lost{{u"no_rm"_s, noRm}, {u"amount"_s, u"175000.00"_s}, {u"invoice_id"_s, u"5"_s},
                               {u"event_at"_s, u"2026-03-14 10:00:02"_s}, {u"outstanding_amount"_s, u"25000.00"_s}};
        const auto with = [&lost](const QString &key, const QJsonValue &value) {
            QJsonObject row = lost;
            row.insert(key, value);
            return row;
        };
        QTest::newRow("the lost payment") << lost << true;
        QTest::newRow("within half a cent") << with(u"amount"_s, 175000.004) << true;
        QTest::newRow("a cent more") << with(u"amount"_s, u"175000.01"_s) << false;
        QTest::newRow("a cent less") << with(u"amount"_s, 174999.99) << false;
        QTest::newRow("portal clock behind") << with(u"event_at"_s, u"2026-03-14 09:31:00"_s) << true;
        QTest::newRow("portal clock ahead") << with(u"event_at"_s, u"2026-03-14 10:29:00"_s) << true;
        QTest::newRow("before the half hour") << with(u"event_at"_s, u"2026-03-14 09:29:00"_s) << false;
        QTest::newRow("after the half hour") << with(u"event_at"_s, u"2026-03-14 10:31:00"_s) << false;
        QTest::newRow("two hours later") << with(u"event_at"_s, u"2026-03-14 12:00:00"_s) << false;
        QTest::newRow("another amount") << with(u"amount"_s, 175100) << false;
        QTest::newRow("another patient") << with(u"no_rm"_s, u"2400170"_s) << false;
        QTest::newRow("another invoice") << with(u"invoice_id"_s, 6) << false;
        QTest::newRow("no time") << with(u"event_at"_s, QJsonValue()) << false;
        // The installment before, of the same amount: it left a higher balance.
        QTest::newRow("another balance") << with(u"outstanding_amount"_s, 200000) << false;
        QTest::newRow("balance within half a cent") << with(u"outstanding_amount"_s, 25000.004) << true;
        QTest::newRow("balance a cent off") << with(u"outstanding_amount"_s, 25000.01) << false;
        QTest::newRow("no balance in the row") << with(u"outstanding_amount"_s, QJsonValue()) << true;
        QTest::newRow("a sale this counter saw recorded") << with(u"transaction_no"_s, u" TRX-SEEN "_s) << false;
    }
    void theMatcherFindsOnlyTheLostPayment()
    {
        QFETCH(QJsonObject, row);
        QFETCH(bool, match);
        const Payments::TransactionLookup lookup{
            noRm, 175000, 5, QDateTime(QDate(2026, 3, 14), QTime(10, 0)), 25000, {u"TRX-SEEN"_s}};
        QCOMPARE(Payments::findRecordedTransaction({row}, lookup).has_value(), match);
        // Without a patient or an amount nothing is ever matched.
        QVERIFY(!Payments::findRecordedTransaction({row}, {QString(), 175000, 5, lookup.sentAt, 25000, {}}));
        QVERIFY(!Payments::findRecordedTransaction({row}, {noRm, 0, 5, lookup.sentAt, 25000, {}}));
    }

    // A cent apart is another payment, also where binary floating point puts the difference just
    // under a cent (100000.01 - 100000.00).
    void aCentApartIsAnotherPayment()
    {
        const QJsonObject row{{u"no_rm"_s, noRm}, {u"amount"_s, 100000.01}, {u"invoice_id"_s, 5},
                              {u"event_at"_s, u"2026-03-14 10:00:02"_s}};
        const QDateTime sentAt(QDate(2026, 3, 14), QTime(10, 0));
        QVERIFY(!Payments::findRecordedTransaction({row}, {noRm, 100000.00, 5, sentAt, std::nullopt, {}}));
        QVERIFY(Payments::findRecordedTransaction({row}, {noRm, 100000.01, 5, sentAt, std::nullopt, {}}));
    }

    void anInvoicePaymentIsRecordedOnce_data()
    {
        QTest::addColumn<int>("loss");
        QTest::newRow("recorded, answer lost") << int(Loss::AfterRecording);
        QTest::newRow("lost on the way") << int(Loss::BeforeRecording);
    }
    void anInvoicePaymentIsRecordedOnce()
    {
        QFETCH(int, loss);
        Ledger ledger(*m_portal, Loss(loss), paymentsPath);
        auto model = paymentModel();
        QVERIFY(runTask(model->save(), 10s).ok());
        QVERIFY(model->isOutcomeUnknown());
        QVERIFY(model->errorMessage().contains(u"Pembayaran mungkin sudah tercatat"_s));
        QVERIFY(!model->postedPayment());

        QSignalSpy finished(model.get(), &InvoicePaymentModel::finished);
        QVERIFY(runTask(model->save(), 10s).ok());
        QCOMPARE(ledger.lookups, 1);
        QCOMPARE(ledger.transactions.size(), 1);
        QCOMPARE(finished.size(), 1);
        QVERIFY(model->postedPayment());
        if (Loss(loss) == Loss::AfterRecording) {
            // Found: shown, never sent again.
            QCOMPARE(ledger.keys.size(), 1);
            QVERIFY(m_screen->resendQuestions.isEmpty());
            QCOMPARE(m_screen->shownRecorded.size(), 1);
            QCOMPARE(m_screen->shownRecorded.first().value(u"transaction_no"_s), ledger.transactions.first().value(u"transaction_no"_s));
            QVERIFY(model->wasAlreadyRecorded());
        } else {
            // Not found: the same payment sent again with its key.
            QCOMPARE(m_screen->resendQuestions, QList<bool>{true});
            QCOMPARE(ledger.keys.size(), 2);
            QCOMPARE(ledger.keys.at(1), ledger.keys.at(0));
            QVERIFY(!ledger.keys.first().isEmpty());
            QVERIFY(m_screen->shownRecorded.isEmpty());
            QVERIFY(!model->wasAlreadyRecorded());
        }
    }

    void aSilentHistoryBlocksTheResend()
    {
        Ledger ledger(*m_portal, Loss::BeforeRecording, paymentsPath);
        auto model = paymentModel();
        QVERIFY(runTask(model->save(), 10s).ok());
        ledger.silentHistory = true;
        QVERIFY(runTask(model->save(), 10s).ok());
        QVERIFY(model->errorMessage().startsWith(u"Status pembayaran sebelumnya belum dapat diperiksa di Riwayat Transaksi: "_s));
        QVERIFY(m_screen->resendQuestions.isEmpty());
        QCOMPARE(ledger.keys.size(), 1);
        QVERIFY(model->isOutcomeUnknown());
        QVERIFY(!model->isSaving());
    }

    void aCheckoutIsRecordedOnce_data()
    {
        QTest::addColumn<int>("loss");
        QTest::newRow("recorded, answer lost") << int(Loss::AfterRecording);
        QTest::newRow("lost on the way") << int(Loss::BeforeRecording);
    }
    void aCheckoutIsRecordedOnce()
    {
        QFETCH(int, loss);
        Ledger ledger(*m_portal, Loss(loss), cashierPath);
        auto model = cashierModel();
        QVERIFY(model);
        QVERIFY(runTask(model->checkout(), 10s).ok());
        QVERIFY(model->isCheckoutOutcomeUnknown());

        QVERIFY(runTask(model->checkout(), 10s).ok());
        QCOMPARE(ledger.lookups, 1);
        QCOMPARE(ledger.transactions.size(), 1);
        if (Loss(loss) == Loss::AfterRecording) {
            QCOMPARE(ledger.keys.size(), 1);
            QVERIFY(m_screen->resendQuestions.isEmpty());
            QCOMPARE(m_screen->shownRecorded.size(), 1);
            QVERIFY(model->pageMessage().startsWith(u"Transaksi ini sudah tercatat: TRX-NVR-260041"_s));
            // The sale is over: the next one starts for the same patient.
            QVERIFY(model->cart().isEmpty());
            QCOMPARE(model->patientNoRm(), noRm);
            QVERIFY(!model->isCheckoutOutcomeUnknown());
        } else {
            QCOMPARE(m_screen->resendQuestions, QList<bool>{true});
            QCOMPARE(ledger.keys.size(), 2);
            QCOMPARE(ledger.keys.at(1), ledger.keys.at(0));
            QVERIFY(m_screen->shownRecorded.isEmpty());
        }
    }

    // A colleague took the same payment on the same invoice a minute before: the history cannot
    // tell it from the lost one, so the cashier is shown it as a candidate and says, as at the
    // counter. Kept, nothing is sent; called another payment, the lost one goes again with its key.
    void theCashierSaysWhetherAFoundPaymentIsTheLostOne_data()
    {
        QTest::addColumn<bool>("isTheLostPayment");
        QTest::newRow("it is the lost payment") << true;
        QTest::newRow("a colleague's payment") << false;
    }
    void theCashierSaysWhetherAFoundPaymentIsTheLostOne()
    {
        QFETCH(bool, isTheLostPayment);
        Ledger ledger(*m_portal, Loss::BeforeRecording, paymentsPath);
        ledger.colleaguePayment = true;
        m_screen->foundIsTheLostSale = isTheLostPayment;
        auto model = paymentModel();
        QVERIFY(runTask(model->save(), 10s).ok());
        QVERIFY(model->isOutcomeUnknown());
        QSignalSpy finished(model.get(), &InvoicePaymentModel::finished);
        QVERIFY(runTask(model->save(), 10s).ok());
        QCOMPARE(m_screen->shownRecorded.size(), 1);
        QCOMPARE(m_screen->shownRecorded.first().value(u"transaction_no"_s).toString(), u"TRX-DESK-2"_s);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!model->isOutcomeUnknown());
        if (isTheLostPayment) {
            QCOMPARE(ledger.keys.size(), 1);
            QVERIFY(m_screen->resendQuestions.isEmpty());
            QVERIFY(model->wasAlreadyRecorded());
            QCOMPARE(model->postedPayment()->value(u"transaction_no"_s).toString(), u"TRX-DESK-2"_s);
        } else {
            QCOMPARE(m_screen->resendQuestions, QList<bool>{true});
            QCOMPARE(ledger.keys.size(), 2);
            QCOMPARE(ledger.keys.at(1), ledger.keys.at(0));
            QCOMPARE(ledger.transactions.size(), 1);
            QVERIFY(!model->wasAlreadyRecorded());
            QCOMPARE(model->postedPayment()->value(u"transaction_no"_s),
                     ledger.transactions.first().value(u"transaction_no"_s));
        }
    }

    // The same sale twice at one counter, the second one lost on its way: the first, recorded a
    // moment ago with the same patient, amount and balance, is not taken for the lost one.
    void aLostCheckoutIsNotTakenForTheSaleBefore()
    {
        Ledger ledger(*m_portal, Loss::BeforeRecording, cashierPath);
        ledger.lostRequest = 2;
        auto model = cashierModel();
        QVERIFY(model);
        QVERIFY(runTask(model->checkout(), 10s).ok());
        QCOMPARE(ledger.transactions.size(), 1);
        QVERIFY(!model->isCheckoutOutcomeUnknown());

        model->addService(model->services().first());
        QVERIFY(QTest::qWaitFor([&] { return model->quote().has_value() && !model->isCalculating(); }, 5000));
        model->editPaymentAmount(0, u"200000"_s);
        QVERIFY(runTask(model->checkout(), 10s).ok());
        QVERIFY(model->isCheckoutOutcomeUnknown());
        QVERIFY(runTask(model->checkout(), 10s).ok());
        QCOMPARE(ledger.lookups, 1);
        QVERIFY(m_screen->shownRecorded.isEmpty());
        QCOMPARE(m_screen->resendQuestions, QList<bool>{true});
        QCOMPARE(ledger.transactions.size(), 2);
        QCOMPARE(ledger.keys.size(), 3);
        QCOMPARE(ledger.keys.at(2), ledger.keys.at(1));
    }

    // The history cannot tell an identical sale from another counter from the lost one: the
    // cashier is shown the row and says. Taken for the lost sale, nothing is sent; called another
    // sale, the lost one is sent again with its key after the resend question.
    void theCashierSaysWhetherAFoundSaleIsTheLostOne_data()
    {
        QTest::addColumn<bool>("isTheLostSale");
        QTest::newRow("it is the lost sale") << true;
        QTest::newRow("another sale") << false;
    }
    void theCashierSaysWhetherAFoundSaleIsTheLostOne()
    {
        QFETCH(bool, isTheLostSale);
        Ledger ledger(*m_portal, Loss::BeforeRecording, cashierPath);
        ledger.otherCounterSale = true;
        m_screen->foundIsTheLostSale = isTheLostSale;
        auto model = cashierModel();
        QVERIFY(model);
        QVERIFY(runTask(model->checkout(), 10s).ok());
        QVERIFY(model->isCheckoutOutcomeUnknown());
        QVERIFY(runTask(model->checkout(), 10s).ok());
        QCOMPARE(m_screen->shownRecorded.size(), 1);
        QCOMPARE(m_screen->shownRecorded.first().value(u"transaction_no"_s).toString(), u"TRX-COUNTER-2"_s);
        if (isTheLostSale) {
            QCOMPARE(ledger.keys.size(), 1);
            QVERIFY(m_screen->resendQuestions.isEmpty());
            QVERIFY(model->cart().isEmpty());
            QVERIFY(model->pageMessage().startsWith(u"Transaksi ini sudah tercatat: TRX-COUNTER-2"_s));
        } else {
            QCOMPARE(m_screen->resendQuestions, QList<bool>{true});
            QCOMPARE(ledger.keys.size(), 2);
            QCOMPARE(ledger.keys.at(1), ledger.keys.at(0));
            QCOMPARE(ledger.transactions.size(), 1);
        }
        QVERIFY(!model->isCheckoutOutcomeUnknown());
    }
};

QTEST_GUILESS_MAIN(TestRecordedLookup)
#include "test_recorded_lookup.moc"
