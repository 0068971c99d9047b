// The invoice list without widgets, against a scripted portal: the open view paged by the portal,
// the paid installments sifted out of the portal's paid list three pages at a time with the scan
// kept per search text, superseded loads, failures, and the row flows (detail, printing, payment).

#include "billing_fixture.h"
#include "pages/invoices/invoices_model.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QPointer>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace billingfixture;

namespace {

// Records what the model hands to the page's dialogs and printer.
struct Stage
{
    // The lists hold the calls in the order they came, so a test can check both how often a
    // display was asked for and with what.
    QList<QJsonObject> printedInvoices;
    // The detail comes first and the payment second, here and in the posted list.
    QList<std::pair<QJsonObject, QJsonObject>> printedReceipts;
    QList<std::pair<QJsonObject, QJsonObject>> posted;
    QList<QJsonObject> paymentsAsked;
    // Set by a test before it starts a payment. Left empty, it plays a dialog that was closed
    // without a result.
    std::optional<InvoicesModel::PaymentResult> paymentResult;
    // By default the detail is merely closed; PayRequested makes it play the press on its pay
    // action.
    InvoicesModel::DetailOutcome detailOutcome = InvoicesModel::DetailOutcome::Closed;
    QList<QJsonObject> details;
};

// The arguments are taken by value because a coroutine keeps its parameters in its own frame. With
// references, a caller's temporary could be gone while the task still runs.
QCoro::Task<void> printInvoice(std::shared_ptr<Stage> stage, QJsonObject detail)
{
    stage->printedInvoices.append(detail);
    // Nothing is awaited, but this statement is what makes the function a coroutine and lets it
    // produce the task.
    co_return;
}

QCoro::Task<void> printReceipt(std::shared_ptr<Stage> stage, QJsonObject detail, QJsonObject payment)
{
    stage->printedReceipts.append({detail, payment});
    co_return;
}

// The invoice is recorded before the answer is given, so a test sees that the dialog was asked
// even when it returns nothing.
QCoro::Task<std::optional<InvoicesModel::PaymentResult>> takePayment(std::shared_ptr<Stage> stage, QJsonObject invoice)
{
    stage->paymentsAsked.append(invoice);
    co_return stage->paymentResult;
}

QCoro::Task<void> showPosted(std::shared_ptr<Stage> stage, QJsonObject detail, QJsonObject payment)
{
    stage->posted.append({detail, payment});
    co_return;
}

// The last argument is accepted to match the display's signature and is not recorded.
QCoro::Task<InvoicesModel::DetailOutcome> showDetail(std::shared_ptr<Stage> stage, QJsonObject detail, bool)
{
    stage->details.append(detail);
    co_return stage->detailOutcome;
}

} // namespace

class TestInvoicesModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;
    // Shared with the callbacks of the model, which hold their own reference, so what they record
    // can be read here after the task has ended.
    std::shared_ptr<Stage> m_stage;
    // The portal's paid list: its pages, the search each page was asked for.
    QList<QJsonArray> m_paidPages;

    // Builds a model wired to the scripted portal and to the stage. Passing false for payments
    // gives a model whose user may not take payments.
    std::unique_ptr<InvoicesModel> makeModel(bool payments = true)
    {
        ApiClientOptions options;
        // Shorter than the five seconds that settle() and the tasks are given, so a request that
        // gets no answer can end as an error before the test stops waiting.
        options.responseStartTimeout = 3s;
        auto model = std::make_unique<InvoicesModel>(ApiClient(m_portal->baseUrl(), u"token"_s, options), payments,
                                                     true);
        // The callbacks capture this local copy and not the test object, so they stay bound to the
        // stage of the test that made the model.
        const std::shared_ptr<Stage> stage = m_stage;
        model->setPrinters([stage](QJsonObject d) { return printInvoice(stage, std::move(d)); },
                           [stage](QJsonObject d, QJsonObject p) { return printReceipt(stage, std::move(d), std::move(p)); });
        model->setPaymentTaker([stage](QJsonObject i) { return takePayment(stage, std::move(i)); });
        model->setPostedDisplay([stage](QJsonObject d, QJsonObject p) { return showPosted(stage, std::move(d), std::move(p)); });
        model->setDetailDisplay([stage](QJsonObject d, bool may) { return showDetail(stage, std::move(d), may); });
        return model;
    }

    // Runs the event loop until the model stops loading and returns false after five seconds. It
    // returns true at once when no load is running, so it has to follow the call that starts one.
    static bool settle(InvoicesModel &model)
    {
        return QTest::qWaitFor([&] { return !model.isLoading(); }, 5000);
    }

    // Serves the paid list from m_paidPages: page N is m_paidPages[N-1].
    void servePaidPages()
    {
        // The handler tells three requests apart, and the order matters: a detail request is known
        // by its invoice_id and is answered first, then the unpaid list, and what is left is taken
        // as the paid list. The pages are read when a request comes in, not when the handler is
        // set.
        m_portal->scriptHandler("GET", paymentsPath, [this](const RecordedRequest &request) {
            if (request.queryValue(u"invoice_id"_s))
                return ScriptedAnswer::json(answer(detail(request.queryValue(u"invoice_id"_s)->toInt(), {})));
            if (request.queryValue(u"category"_s) == u"unpaid"_s)
                return ScriptedAnswer::json(page({invoice(1, u"CICILAN"_s, 900000, 300000)}, 1, 1, 1, 4));
            // A request without a page number counts as page 1. Numbers beyond the scripted pages
            // get an empty list instead of an index out of range.
            const int number = request.queryValue(u"page"_s).value_or(u"1"_s).toInt();
            const QJsonArray rows = number <= m_paidPages.size() ? m_paidPages.at(number - 1) : QJsonArray();
            // The total assumes the twenty rows that paidRows() makes per page: six pages give
            // 120.
            return ScriptedAnswer::json(page(rows, number, static_cast<int>(m_paidPages.size()),
                                             static_cast<int>(m_paidPages.size()) * 20, 4));
        });
    }

    // Picks the list requests of one category in the order they arrived. Its size shows how many
    // portal pages a step has cost, and requests for a detail are left out unless they carry that
    // category.
    QList<RecordedRequest> listRequests(const QString &category) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : m_portal->requestsTo(paymentsPath))
            if (request.queryValue(u"category"_s) == category)
                found.append(request);
        return found;
    }

private Q_SLOTS:
    // Runs before each test function. A new portal and a new stage keep scripted answers and
    // recorded calls of one test from counting in the next.
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        // A failure here keeps the test function from running against a portal that cannot answer.
        QVERIFY(m_portal->isListening());
        m_stage = std::make_shared<Stage>();
        m_paidPages.clear();
    }

    void openViewIsPagedByThePortal()
    {
        // The answer says page 2 of 3 although page 1 is asked for. This shows that the model
        // takes its place in the list from the portal's answer and not from its own request.
        m_portal->onGet(paymentsPath, ScriptedAnswer::json(page({invoice(1, u"CICILAN"_s, 900000, 300000),
                                                                  invoice(2, u"CICILAN"_s, 500000, 0)},
                                                                 2, 3, 45, 45)));
        auto model = makeModel();
        model->reload();
        QVERIFY(settle(*model));
        const RecordedRequest &request = m_portal->lastRequest();
        // The query is compared as an ordered list, so the order of the parameters and the empty q
        // that is still sent both belong to what is checked.
        QCOMPARE(request.query, (QList<std::pair<QString, QString>>{{u"view"_s, u"billing"_s},
                                                                     {u"q"_s, QString()},
                                                                     {u"category"_s, u"unpaid"_s},
                                                                     {u"page"_s, u"1"_s},
                                                                     {u"limit"_s, u"20"_s}}));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer token"));
        QCOMPARE(model->rows().size(), 2);
        QCOMPARE(model->page(), 2);
        QCOMPARE(model->pages(), 3);
        // This figure comes from the total of the answer, the one in the view's label from its
        // unpaid count. Both are 45 here.
        QCOMPARE(model->summaryText(), u"45 tagihan"_s);
        QCOMPARE(model->pageText(), u"Halaman 2 / 3"_s);
        QCOMPARE(model->openViewLabel(), u"Tagihan Belum Lunas (45)"_s);
        // Page 2 of 3 has a neighbour on both sides.
        QVERIFY(model->canGoPrevious() && model->canGoNext());

        // The text is sent trimmed, and the search asks for page 1 although the model stood on
        // page 2.
        model->setSearchText(u"  Alya  "_s);
        model->submitSearch();
        QVERIFY(settle(*model));
        QCOMPARE(m_portal->lastRequest().queryValue(u"q"_s), u"Alya"_s);
        QCOMPARE(m_portal->lastRequest().queryValue(u"page"_s), u"1"_s);
    }

    void paidInstallmentsAreSiftedThreePagesAtATime()
    {
        // Seven installments over the first three portal pages, more after them.
        m_paidPages = {paidRows(100, {1, 5, 9}), paidRows(200, {0, 19}), paidRows(300, {4, 8}),
                       paidRows(400, {2}), paidRows(500, {}), paidRows(600, {7})};
        servePaidPages();
        auto model = makeModel();
        // Switching the view starts the load by itself, so no reload is needed here.
        model->switchView(u"paid"_s);
        QVERIFY(settle(*model));
        // The first three pages give 3, 2 and 2 installments. Seven do not fill a page of twenty,
        // yet the scan stops after three requests instead of reading the whole list.
        QCOMPARE(listRequests(u"paid"_s).size(), 3);
        QCOMPARE(model->rows().size(), 7);
        QCOMPARE(model->summaryText(), u"7 cicilan lunas ditemukan (sementara)"_s);
        QCOMPARE(model->pageText(), u"Halaman 1 • hasil bertahap"_s);
        QVERIFY(model->canLoadMoreInstallments());
        // The page is not full, so the way on is to load more into it and not to turn to a next
        // page. The two actions exclude each other here.
        QVERIFY(!model->canGoNext());
        // Each scripted answer carries the unpaid count 4, so the label of the other view stays
        // current while the paid view is shown.
        QCOMPARE(model->openCount(), 4);
        // Place 1 on the page that starts with id 100: the paid-in-full row 100 before it has been
        // sifted out.
        QCOMPARE(model->rows().first().value(u"id"_s).toInt(), 101);

        // "Muat cicilan lain": the next three portal pages, added to the same list; the portal's
        // list ends there.
        model->continueScan();
        QVERIFY(settle(*model));
        QCOMPARE(listRequests(u"paid"_s).size(), 6);
        // The scan goes on with page 4 and ends with 6; the first three pages are not asked for
        // again.
        QCOMPARE(listRequests(u"paid"_s).last().queryValue(u"page"_s), u"6"_s);
        // The last three pages add 1, 0 and 1 to the seven found before. The page without a match
        // does not end the scan.
        QCOMPARE(model->rows().size(), 9);
        // Page 6 is the last by the portal's own page count, so the end is known without asking
        // for a seventh.
        QVERIFY(model->isScanFinished());
        QCOMPARE(model->summaryText(), u"9 cicilan lunas ditemukan"_s);
        QCOMPARE(model->pageText(), u"Halaman 1 / 1"_s);
        QVERIFY(!model->canLoadMoreInstallments());
    }

    void aFullPageOfInstallmentsGoesOnWithNext()
    {
        // Every row an installment: the first page fills from one portal page.
        QList<QJsonArray> pages;
        for (int i = 0; i < 4; ++i)
            pages.append(paidRows(100 * (i + 1), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
        m_paidPages = pages;
        // The handler reads the member, so the pages have to be stored there before the first
        // load.
        servePaidPages();
        auto model = makeModel();
        model->switchView(u"paid"_s);
        QVERIFY(settle(*model));
        // Twenty matches fill the page, so the scan stops after one request although it may read
        // three.
        QCOMPARE(listRequests(u"paid"_s).size(), 1);
        QCOMPARE(model->rows().size(), 20);
        QVERIFY(model->canGoNext()); // the scan is not finished and the page is full
        // Loading more is offered for a page that is not full; this one goes on with the next
        // page.
        QVERIFY(!model->canLoadMoreInstallments());

        model->nextPage();
        QVERIFY(settle(*model));
        // The second page costs one more request, as the rows of the first are already kept.
        QCOMPARE(listRequests(u"paid"_s).size(), 2);
        QCOMPARE(model->page(), 2);
        // The second portal page was made with ids from 200, so the first row proves that the
        // model moved on and did not repeat the first page.
        QCOMPARE(model->rows().first().value(u"id"_s).toInt(), 200);

        // Back a page: from the cache, no request.
        model->previousPage();
        QVERIFY(settle(*model));
        // The count is still 2, so the earlier page came from the rows already found.
        QCOMPARE(listRequests(u"paid"_s).size(), 2);
        QCOMPARE(model->rows().first().value(u"id"_s).toInt(), 100);

        // A search starts the scan anew from the portal's first page.
        model->setSearchText(u"Pasien"_s);
        model->submitSearch();
        QVERIFY(settle(*model));
        // The rows kept so far belong to the empty search and cannot serve the new text, so one
        // more request is made, for page 1 with the new q.
        QCOMPARE(listRequests(u"paid"_s).size(), 3);
        QCOMPARE(listRequests(u"paid"_s).last().queryValue(u"page"_s), u"1"_s);
        QCOMPARE(listRequests(u"paid"_s).last().queryValue(u"q"_s), u"Pasien"_s);
    }

    void aPageBeyondTheFoundListIsPulledBack()
    {
        // Three installments in all, which fit on one shown page.
        m_paidPages = {paidRows(100, {1, 2}), paidRows(200, {3})};
        servePaidPages();
        auto model = makeModel();
        model->switchView(u"paid"_s);
        QVERIFY(settle(*model));
        QVERIFY(model->isScanFinished());
        QCOMPARE(model->rows().size(), 3);
        QCOMPARE(listRequests(u"paid"_s).size(), 2); // the list ended on its last page
        // Page 5 does not exist in a list of three rows. The model has to come back to page 1 with
        // its rows, not show an empty page 5.
        auto result = runTask(model->load(5), 5s);
        QVERIFY(result.ok());
        QCOMPARE(model->page(), 1);
        QCOMPARE(model->rows().size(), 3);
        QCOMPARE(model->summaryText(), u"3 cicilan lunas ditemukan"_s);
    }

    void aSupersededLoadIsDropped()
    {
        // Holds back the answer to the first search until the test opens it, so the order of the
        // answers is fixed and not a matter of timing.
        auto slower = std::make_shared<AnswerGate>();
        m_portal->scriptHandler("GET", paymentsPath, [slower](const RecordedRequest &request) {
            // The search text decides which row is sent: id 1 for the slow search, id 2 for the
            // quick one. The id then shows whose answer is on display.
            const bool slow = request.queryValue(u"q"_s) == u"lambat"_s;
            ScriptedAnswer reply = ScriptedAnswer::json(
                page({invoice(slow ? 1 : 2, u"CICILAN"_s, 900000, 100)}, 1, 1, 1));
            if (slow)
                reply.heldBy(slower);
            return reply;
        });
        auto model = makeModel();
        model->setSearchText(u"lambat"_s);
        model->submitSearch();
        // The first request must have reached the portal before the second search starts.
        // Otherwise there might be no earlier load to supersede.
        QVERIFY(m_portal->waitForRequests(1));
        model->setSearchText(u"cepat"_s);
        model->submitSearch();
        // The model settles while the first answer is still held, so the dropped load must not
        // keep it in the loading state.
        QVERIFY(settle(*model));
        QCOMPARE(model->rows().first().value(u"id"_s).toInt(), 2);
        slower->open();
        // Waits until the late answer has been dealt with. Without this the next check could pass
        // merely because the answer had not arrived yet.
        QVERIFY(m_portal->waitForAnswersHandled());
        QCOMPARE(model->rows().first().value(u"id"_s).toInt(), 2);
        QVERIFY(!model->isLoading());
    }

    void aFailureShowsItsMessageAndTheViewSwitchDropsItsLoad()
    {
        // The message in the body has to reach the user, although the answer also has the HTTP
        // status 500.
        m_portal->onGet(paymentsPath, ScriptedAnswer::json(failure(u"db_error"_s, u"Database sedang sibuk."_s), 500));
        auto model = makeModel();
        model->reload();
        QVERIFY(settle(*model));
        QCOMPARE(model->errorMessage(), u"Database sedang sibuk."_s);
        QVERIFY(model->rows().isEmpty());

        // A load of the open view that answers after the switch to the paid view changes nothing.
        auto slower = std::make_shared<AnswerGate>();
        m_portal->scriptHandler("GET", paymentsPath, [slower](const RecordedRequest &request) {
            // Only the open view's answer is held back; the paid view gets its empty list at once.
            if (request.queryValue(u"category"_s) == u"unpaid"_s)
                return ScriptedAnswer::json(page({invoice(9, u"CICILAN"_s, 10, 1)}, 1, 1, 1)).heldBy(slower);
            return ScriptedAnswer::json(page({}, 1, 1, 0));
        });
        model->reload();
        // The count includes the failed request from the first part, so the second one is the load
        // now being held.
        QVERIFY(m_portal->waitForRequests(2));
        model->switchView(u"paid"_s);
        QVERIFY(settle(*model));
        slower->open();
        QVERIFY(m_portal->waitForAnswersHandled());
        // The late answer carries the invoice 9. An empty list shows that it was not put into the
        // paid view.
        QVERIFY(model->rows().isEmpty());
        // The message of the earlier failure is gone too, cleared by the loads that followed it.
        QVERIFY(model->errorMessage().isEmpty());
        QCOMPARE(model->emptyTitle(), u"Belum ada cicilan yang lunas"_s);
    }

    void aPaymentReloadsAndConfirmsThePostedOne()
    {
        const QJsonObject posted = payment(u"TRX-2"_s, 200000);
        m_portal->scriptHandler("GET", paymentsPath, [](const RecordedRequest &request) {
            // The posted TRX-2 stands second, after a TRX-3. A model that confirmed simply the
            // first payment would show the wrong one.
            if (request.queryValue(u"invoice_id"_s))
                return ScriptedAnswer::json(answer(detail(1, {payment(u"TRX-3"_s, 5), payment(u"TRX-2"_s, 200000)})));
            return ScriptedAnswer::json(page({invoice(1, u"CICILAN"_s, 900000, 300000)}, 1, 1, 1));
        });
        auto model = makeModel();
        model->reload();
        QVERIFY(settle(*model));
        // The false says that the payment is new and not one found already recorded, so its
        // confirmation is due.
        m_stage->paymentResult = InvoicesModel::PaymentResult{posted, false};
        // Forgets the first load, so that the requests looked at below can only come from the
        // payment.
        m_portal->clearRequests();
        QVERIFY(runTask(model->payInvoice(model->rows().first()), 5s).ok());
        QCOMPARE(m_stage->paymentsAsked.size(), 1);
        QCOMPARE(m_stage->posted.size(), 1);
        QCOMPARE(m_stage->posted.first().second.value(u"transaction_no"_s).toString(), u"TRX-2"_s);
        QVERIFY(settle(*model));
        // The list is read again and the detail requested.
        QStringList asked;
        // Each request is reduced to its invoice id or, failing that, its category. The order is
        // not checked, only that both kinds were made.
        for (const RecordedRequest &request : m_portal->requests())
            asked.append(request.queryValue(u"invoice_id"_s).value_or(request.queryValue(u"category"_s).value_or(QString())));
        QVERIFY(asked.contains(u"1"_s));
        QVERIFY(asked.contains(u"unpaid"_s));
        // The busy state has to be lifted at the end, not just the loading state.
        QVERIFY(!model->isBusy());
    }

    void aPaymentWhoseDetailFailsIsStillSaved()
    {
        m_portal->scriptHandler("GET", paymentsPath, [](const RecordedRequest &request) {
            // Only the detail fails, while the list still answers. This parts the fate of the
            // payment from that of its print data.
            if (request.queryValue(u"invoice_id"_s))
                return ScriptedAnswer::json(failure(u"db_error"_s, u"Database sedang sibuk."_s), 500);
            return ScriptedAnswer::json(page({invoice(1, u"CICILAN"_s, 900000, 300000)}, 1, 1, 1));
        });
        auto model = makeModel();
        model->reload();
        QVERIFY(settle(*model));
        QStringList notices;
        connect(model.get(), &InvoicesModel::noticePosted, this, [&notices](const QString &text) { notices.append(text); });
        m_stage->paymentResult = InvoicesModel::PaymentResult{payment(u"TRX-2"_s, 1), false};
        QVERIFY(runTask(model->payInvoice(model->rows().first()), 5s).ok());
        // The notice says first that the payment was saved, so that nobody takes the failure for a
        // failed payment and pays again.
        QCOMPARE(notices, QStringList{u"Pembayaran tersimpan, tetapi detail cetak gagal dimuat: Database sedang sibuk."_s});
        QVERIFY(m_stage->posted.isEmpty());

        // A payment found recorded already (shown by then) only reloads the list.
        m_stage->paymentResult = InvoicesModel::PaymentResult{payment(u"TRX-2"_s, 1), true};
        // Clears the notice of the first payment, so an empty list below speaks for the second one
        // alone.
        notices.clear();
        QVERIFY(runTask(model->payInvoice(model->rows().first()), 5s).ok());
        QVERIFY(notices.isEmpty());
        QVERIFY(m_stage->posted.isEmpty());
    }

    // The dialog closed without a result may have sent a payment whose answer was lost: the list
    // is read again, so the row shows the balance the portal holds, not the one from before.
    void aClosedPaymentDialogReadsTheListAgain()
    {
        // Counts the list requests and also lets the answer change: 300000 paid at first, 600000
        // from the second request on.
        int lists = 0;
        m_portal->scriptHandler("GET", paymentsPath, [&lists](const RecordedRequest &) {
            ++lists;
            const double paid = lists == 1 ? 300000 : 600000;
            return ScriptedAnswer::json(page({invoice(1, u"CICILAN"_s, 900000, paid)}, 1, 1, 1));
        });
        auto model = makeModel();
        model->reload();
        QVERIFY(settle(*model));
        // Plays the dialog closed without a result. The model cannot know from it whether a
        // payment was sent.
        m_stage->paymentResult = std::nullopt;
        QVERIFY(runTask(model->payInvoice(model->rows().first()), 5s).ok());
        QCOMPARE(m_stage->paymentsAsked.size(), 1);
        QVERIFY(settle(*model));
        // Exactly two: the first load and the one after the dialog.
        QCOMPARE(lists, 2);
        // The new balance reaches the row, which shows that the second answer was used and not
        // only asked for.
        QCOMPARE(model->rows().first().value(u"paid_amount"_s).toDouble(), 600000.0);
        QVERIFY(m_stage->posted.isEmpty());
        QVERIFY(!model->isBusy());
    }

    // A new invoice: saved, the notice and the unpaid list from its first page; the form closed
    // without saving (perhaps after a save whose answer was lost), the list is read again, quietly.
    void theListFollowsTheInvoiceForm_data()
    {
        // The one column is what the form reports on closing: true after a save, false otherwise.
        QTest::addColumn<bool>("created");
        QTest::newRow("saved") << true;
        QTest::newRow("closed") << false;
    }
    void theListFollowsTheInvoiceForm()
    {
        QFETCH(bool, created);
        int lists = 0;
        m_portal->scriptHandler("GET", paymentsPath, [&lists](const RecordedRequest &) {
            ++lists;
            return ScriptedAnswer::json(page({invoice(1, u"CICILAN"_s, 900000, 300000)}, 1, 1, 1));
        });
        auto model = makeModel();
        model->reload();
        QVERIFY(settle(*model));
        // The coroutine does not suspend, so it reads its capture while the call is still under
        // way. A body that waits would need its closure to outlive the wait.
        model->setInvoiceCreator([created]() -> QCoro::Task<bool> { co_return created; });
        QStringList notices;
        connect(model.get(), &InvoicesModel::noticePosted, this, [&notices](const QString &text) { notices.append(text); });
        QVERIFY(runTask(model->createInvoice(), 5s).ok());
        QVERIFY(settle(*model));
        // Both rows expect two lists, one from the first load and one after the form. Only the
        // notice below differs between them.
        QCOMPARE(lists, 2);
        QCOMPARE(notices, created ? QStringList{u"Tagihan baru berhasil disimpan."_s} : QStringList());
        QVERIFY(!model->isBusy());
    }

    void aSettledRowCannotBePaid()
    {
        // The two halves of the rule: here the row has 600000 open but the user may not take
        // payments; below the user may, but the row is settled.
        auto model = makeModel(false);
        // A result is prepared even though it should not be used, so a dialog opened by mistake
        // would run through and leave its mark on the stage.
        m_stage->paymentResult = InvoicesModel::PaymentResult{payment(u"TRX-2"_s, 1), false};
        QVERIFY(runTask(model->payInvoice(invoice(1, u"CICILAN"_s, 900000, 300000)), 5s).ok());
        auto other = makeModel(true);
        QVERIFY(runTask(other->payInvoice(invoice(2, u"CICILAN"_s, 900000, 900000)), 5s).ok());
        // Looks at the question and not at the outcome: the dialog must not even open.
        QVERIFY(m_stage->paymentsAsked.isEmpty());
    }

    void theLatestReceiptOfAVoucherInvoiceIsMadeUp()
    {
        // The detail has no payments, so the receipt can only come from a made-up record. The
        // voucher code is what turns its method into VOUCHER.
        QJsonObject record = detail(4, {});
        record.insert(u"voucher_code_snapshot"_s, u"HEMAT50K"_s);
        m_portal->onGet(paymentsPath, ScriptedAnswer::json(answer(record)));
        auto model = makeModel();
        // The row counts no payments and says that no receipt is available, yet the call goes
        // through: it asks for the detail and prints from that.
        QVERIFY(runTask(model->printLatestReceipt(invoice(4, u"LUNAS"_s, 0, 0, 0)), 5s).ok());
        QCOMPARE(m_portal->lastRequest().queryValue(u"invoice_id"_s), u"4"_s);
        QCOMPARE(m_stage->printedReceipts.size(), 1);
        QCOMPARE(m_stage->printedReceipts.first().second.value(u"methods"_s).toString(), u"VOUCHER"_s);
        QCOMPARE(m_stage->printedReceipts.first().second.value(u"amount"_s).toDouble(), 0.0);
    }

    void printFailuresBecomeNotices()
    {
        // The same refusal answers all three flows below, so the notices differ only in what the
        // model adds.
        m_portal->onGet(paymentsPath, ScriptedAnswer::json(failure(u"invoice_not_found"_s, u"Invoice #4 tidak ditemukan."_s), 404));
        auto model = makeModel();
        QStringList notices;
        connect(model.get(), &InvoicesModel::noticePosted, this, [&notices](const QString &text) { notices.append(text); });
        QVERIFY(runTask(model->printInvoice(invoice(4, u"LUNAS"_s, 1, 1)), 5s).ok());
        QVERIFY(runTask(model->printLatestReceipt(invoice(4, u"LUNAS"_s, 1, 1)), 5s).ok());
        QVERIFY(runTask(model->openDetail(invoice(4, u"LUNAS"_s, 1, 1)), 5s).ok());
        // The two print flows put their own words before the portal's message, while the detail
        // passes it on as it came. The order of the list follows the order of the calls.
        QCOMPARE(notices, (QStringList{u"Gagal mencetak invoice: Invoice #4 tidak ditemukan."_s,
                                       u"Gagal mencetak kwitansi: Invoice #4 tidak ditemukan."_s,
                                       u"Invoice #4 tidak ditemukan."_s}));
        QVERIFY(!model->isBusy());
    }

    void theDetailsPayActionStartsThePayment()
    {
        m_portal->scriptHandler("GET", paymentsPath, [](const RecordedRequest &request) {
            if (request.queryValue(u"invoice_id"_s))
                return ScriptedAnswer::json(answer(detail(1, {payment(u"TRX-1"_s, 700000)})));
            return ScriptedAnswer::json(page({invoice(1, u"CICILAN"_s, 900000, 300000)}, 1, 1, 1));
        });
        auto model = makeModel();
        // The detail reports the wish to pay when it closes, and the model has to act on it; the
        // display does not start the payment itself.
        m_stage->detailOutcome = InvoicesModel::DetailOutcome::PayRequested;
        QVERIFY(runTask(model->openDetail(invoice(1, u"CICILAN"_s, 900000, 300000)), 5s).ok());
        QCOMPARE(m_stage->details.size(), 1);
        // One detail and one payment question from a single openDetail call, so the caller does
        // not have to start the payment.
        QCOMPARE(m_stage->paymentsAsked.size(), 1);
        QCOMPARE(m_stage->paymentsAsked.first().value(u"id"_s).toInt(), 1);
    }

    void copyingTakesTheTrimmedNumber()
    {
        // The function is static, so no model or portal answer is needed. An empty result means
        // there is nothing to copy.
        QCOMPARE(InvoicesModel::invoiceNumberToCopy({{u"invoice_no"_s, u" INV-1 "_s}}), u"INV-1"_s);
        QCOMPARE(InvoicesModel::invoiceNumberToCopy({{u"invoice_no"_s, u"-"_s}}), QString());
    }
};

// The model is tested without widgets, so a core application is enough; its event loop is what
// carries the requests and the waiting.
QTEST_GUILESS_MAIN(TestInvoicesModel)
#include "test_invoices_model.moc"
