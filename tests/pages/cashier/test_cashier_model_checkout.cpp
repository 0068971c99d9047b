// The checkout of the cashier model without a widget: the rules a checkout is held to, a refused
// and a recorded checkout, the next sale, and a checkout whose answer is lost, sent again with the
// same Idempotency-Key only after the cashier confirms it, and never when the sale changed while
// the question was open.

#include "cashier_model_harness.h"
#include "support/task_runner.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <cmath>

using namespace cashiermodel;

Q_DECLARE_METATYPE(Lines)

class TestCashierModelCheckout : public Harness
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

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

    // Change above the bill and above Rp 1.000.000 is far more likely a slip of the fingers than
    // money handed back: the cashier confirms it, seeing the change, before anything is sent.
    void largeChangeIsConfirmedBeforeSending_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<double>("change");
        QTest::newRow("ordinary change") << u"200000"_s << false << 25000.0;
        QTest::newRow("above the bill but small") << u"400000"_s << false << 225000.0;
        QTest::newRow("exactly one million") << u"1.175.000"_s << false << 1000000.0;
        QTest::newRow("just above one million") << u"1.175.001"_s << true << 1000001.0;
        QTest::newRow("three zeros too many") << u"Rp 1.750.000.000"_s << true << 1749825000.0;
    }
    void largeChangeIsConfirmedBeforeSending()
    {
        QFETCH(QString, received);
        QFETCH(bool, asked);
        QFETCH(double, change);
        auto model = readyModel(1, {0});
        QVERIFY(model);
        enterLines(*model, {line(u"CASH"_s, received)});

        // Declined: nothing goes out and the amount stays for the cashier to correct.
        m_counter->confirmChange = false;
        QVERIFY(runTask(model->checkout(), 10s).ok());
        QCOMPARE(m_counter->changeQuestions.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(m_counter->changeQuestions.first(), std::make_pair(change, 175000.0));
            QVERIFY(m_clinic->checkouts().isEmpty());
            QCOMPARE(model->paymentLines().first().amount, received);
            QCOMPARE(model->cart().size(), 1);
            QVERIFY(model->pageMessage().isEmpty());

            // Confirmed: the sale goes out as typed.
            m_counter->confirmChange = true;
            QVERIFY(runTask(model->checkout(), 10s).ok());
            QCOMPARE(m_counter->changeQuestions.size(), 2);
        }
        QCOMPARE(m_clinic->checkouts().size(), 1);
        QCOMPARE(m_counter->sales.first().value(u"change_amount"_s).toDouble(), change);
    }

    // Without the page nobody can confirm such change, so the sale is not sent.
    void withoutAConfirmationLargeChangeIsNotSent()
    {
        auto model = readyModel(1, {0});
        QVERIFY(model);
        model->setChangeConfirmation({});
        enterLines(*model, {line(u"CASH"_s, u"5.000.000"_s)});
        QVERIFY(runTask(model->checkout(), 10s).ok());
        QVERIFY(m_clinic->checkouts().isEmpty());
        QCOMPARE(model->paymentLines().first().amount, u"5.000.000"_s);
    }

    // A quote with cents (12.25 % off Rp 175.000 is Rp 153.562,50) fills a single QRIS line with
    // exactly that, in the Indonesian form, and the sale goes through without retyping.
    void aFractionalTotalFillsTheQrisLineExactly()
    {
        auto model = readyModel(1, {0});
        QVERIFY(model);
        model->setPaymentLines({PaymentPart{u"QRIS"_s, QString()}});
        m_clinic->overrideNextTotals({153562.5});
        model->scheduleAutoQuote(true);
        QVERIFY(quoted(*model));
        QCOMPARE(model->displayedTotal(), 153562.5);
        QCOMPARE(model->paymentLines().first().amount, u"153.562,50"_s);
        const Cashier::PaymentCalculation calculation = model->paymentCalculation(model->displayedTotal());
        QCOMPARE(calculation.error, QString());
        QCOMPARE(calculation.applied, 153562.5);
        QCOMPARE(calculation.remaining, 0.0);

        QVERIFY(runTask(model->checkout(), 10s).ok());
        QCOMPARE(model->pageMessage(), QString());
        QCOMPARE(m_clinic->checkouts().size(), 1);
        QCOMPARE(m_clinic->checkouts().first().jsonValue(u"payments"_s).toArray(),
                 (QJsonArray{QJsonObject{{u"method"_s, u"QRIS"_s}, {u"amount"_s, 153562.5}}}));
        QCOMPARE(m_counter->sales.size(), 1);
    }

    // A checkout asked for while the quote is being superseded (the cashier typed a discount
    // while the checkout's own quote was on its way) waits for the newer quote and sends the
    // sale with it, instead of returning without a word. The answers come in the order the test
    // opens them.
    void aCheckoutWhoseQuoteIsSupersededUsesTheNewerOne()
    {
        auto model = readyModel(1, {0});
        QVERIFY(model);
        enterLines(*model, {line(u"QRIS"_s, u"100000"_s), line(u"CASH"_s, u"100000"_s)});
        model->setDiscountPercent(u"0"_s);
        QVERIFY(!model->quote());

        auto gate = std::make_shared<AnswerGate>();
        m_clinic->holdQuotes(gate);
        const qsizetype quotes = m_clinic->quotes().size();
        QCoro::Task<void> checkingOut = model->checkout();
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), quotes + 1, 5000);

        model->setDiscountPercent(u"10"_s);
        m_clinic->holdQuotes(nullptr);
        gate->open();
        QVERIFY(runTask(std::move(checkingOut), 10s).ok());

        QCOMPARE(model->pageMessage(), QString());
        QCOMPARE(m_clinic->checkouts().size(), 1);
        QCOMPARE(m_clinic->checkouts().first().jsonValue(u"manual_discount_percent"_s).toDouble(), 10.0);
        QCOMPARE(m_counter->sales.size(), 1);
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
        auto slow = std::make_shared<AnswerGate>();
        m_clinic->holdCheckouts(slow);

        QCoro::Task<void> first = model->checkout();
        QVERIFY(model->isCheckingOut());
        // A second checkout while one runs sends nothing more.
        QVERIFY(runTask(model->checkout(), 5s).ok());
        QVERIFY(model->isCheckingOut());
        slow->open();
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
        QTest::addColumn<QString>("opening");
        // A request that went out and lost its answer says so first: "cannot connect" would read as
        // if nothing had been sent.
        QTest::newRow("connection closed without an answer")
            << int(Clinic::Loss::CloseConnection) << u"Jawaban server hilang"_s;
        QTest::newRow("no answer in time") << int(Clinic::Loss::NeverRespond) << connectionPrefix;
    }
    void lostAnswerIsResentWithTheSameKey()
    {
        QFETCH(int, loss);
        QFETCH(QString, opening);
        auto model = readyModel(1, {0}, 1500ms);
        QVERIFY(model);
        model->editPaymentAmount(0, u"200000"_s);

        m_clinic->setCheckoutLoss(Clinic::Loss(loss));
        QVERIFY(runTask(model->checkout(), 10s).ok());
        m_clinic->setCheckoutLoss(Clinic::Loss::None);
        QVERIFY(!model->isCheckingOut());
        QVERIFY2(model->pageMessage().startsWith(opening), qPrintable(model->pageMessage()));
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

    // "Transaksi Baru" while the checkout waits for its answer: the sale and its key stay, so a
    // lost answer is still known as lost and the same sale is never sent under a new key.
    void aNewTransactionWaitsForTheCheckoutOnItsWay()
    {
        auto model = readyModel(1, {0}, 1500ms);
        QVERIFY(model);
        model->editPaymentAmount(0, u"200000"_s);
        m_clinic->setCheckoutLoss(Clinic::Loss::NeverRespond);
        auto checkout = model->checkout();
        QTRY_VERIFY_WITH_TIMEOUT(!m_clinic->checkouts().isEmpty(), 5000);
        QVERIFY(model->isCheckingOut());
        model->resetTransaction(false);
        QCOMPARE(model->cart().size(), 1);
        QVERIFY(runTask(std::move(checkout), 10s).ok());
        m_clinic->setCheckoutLoss(Clinic::Loss::None);
        QVERIFY(model->isCheckoutOutcomeUnknown());
        QCOMPARE(model->cart().size(), 1);
        QCOMPARE(model->paymentLines().first().amount, u"200000"_s);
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
};

QTEST_GUILESS_MAIN(TestCashierModelCheckout)
#include "test_cashier_model_checkout.moc"
