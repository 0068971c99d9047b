// "Riwayat Transaksi" without widgets: the page request, paging and search, and which record a
// row's receipt is printed from.

#include "pages/payments/payments_model.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Runs PaymentsModel against a scripted portal and looks at three things: the requests it sends,
// the texts and rows it then offers, and what reaches its printers. init() gives each test its own
// portal and an empty Printed record. A test scripts the answers first and then calls makeModel(),
// whose printers write into that record instead of printing. Loading and printing are tasks that
// runTask() drives to their end, while paging and searching are waited for by polling the model's
// state.
const QString paymentsPath = u"/api/v1/ms/payments.php"_s;

QJsonObject ok(const QJsonObject &data)
{
    return {{u"ok"_s, true}, {u"data"_s, data}};
}

// The invoice id is a raw JSON value so that tests can pass a number, text such as "6", or null
// for a row without an invoice.
QJsonObject row(const QString &number, const QJsonValue &invoiceId)
{
    return {{u"transaction_no"_s, number}, {u"invoice_id"_s, invoiceId}, {u"event_at"_s, u"2026-03-14 09:00:00"_s},
            {u"amount"_s, 175000},         {u"effective_shift_code"_s, u"PAGI"_s}};
}

// Held by shared_ptr in the fixture, the printer lambdas and the running coroutines, so it lives
// until the last of them lets go.
struct Printed
{
    QList<QJsonObject> invoices;
    QList<std::pair<QJsonObject, QJsonObject>> receipts;
};

// Parameters are taken by value because a coroutine keeps its own copies in its frame; references
// could dangle if the caller's objects ended first.
QCoro::Task<void> printInvoice(std::shared_ptr<Printed> printed, QJsonObject detail)
{
    printed->invoices.append(detail);
    co_return;
}

QCoro::Task<void> printReceipt(std::shared_ptr<Printed> printed, QJsonObject detail, QJsonObject payment)
{
    printed->receipts.append({detail, payment});
    co_return;
}

} // namespace

class TestPaymentsModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;
    std::shared_ptr<Printed> m_printed;

    // Reads m_portal and m_printed, so init() must have run.
    std::unique_ptr<PaymentsModel> makeModel()
    {
        ApiClientOptions options;
        // Shorter than the 5 s the tests wait, so a request without an answer can fail by itself
        // before the test gives up.
        options.responseStartTimeout = 3s;
        auto model = std::make_unique<PaymentsModel>(ApiClient(m_portal->baseUrl(), u"token"_s, options));
        // The lambdas capture this local pointer rather than the fixture. They are plain functions
        // that hand it on to a coroutine, so no coroutine depends on a lambda's captures staying
        // alive.
        const std::shared_ptr<Printed> printed = m_printed;
        model->setPrinters([printed](QJsonObject d) { return printInvoice(printed, std::move(d)); },
                           [printed](QJsonObject d, QJsonObject p) { return printReceipt(printed, std::move(d), std::move(p)); });
        return model;
    }

private Q_SLOTS:
    void init()
    {
        // A new portal per test also drops the scripts and recorded requests of the test before,
        // which lastRequest() and the request count rely on.
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
        m_printed = std::make_shared<Printed>();
    }

    void pagesAndSearchesThroughThePortal()
    {
        m_portal->scriptHandler("GET", paymentsPath, [](const RecordedRequest &request) {
            const int page = request.queryValue(u"page"_s)->toInt();
            // The number repeats the requested page, so TRX-2 later proves that the rows of page 2
            // replaced those of page 1. The total is sent as text while the page counts are
            // numbers; 1001 rows at 20 a page make 51 pages.
            return ScriptedAnswer::json(ok({{u"rows"_s, QJsonArray{row(u"TRX-%1"_s.arg(page), 5)}},
                                            {u"total"_s, u"1001"_s},
                                            {u"page"_s, page},
                                            {u"pages"_s, 51}}));
        });
        auto model = makeModel();
        QVERIFY(runTask(model->load(), 5s).ok());
        // The whole query is compared, order included: an empty search is still sent as an empty
        // q.
        QCOMPARE(m_portal->lastRequest().query, (QList<std::pair<QString, QString>>{{u"view"_s, u"transactions"_s},
                                                                                    {u"q"_s, QString()},
                                                                                    {u"page"_s, u"1"_s},
                                                                                    {u"limit"_s, u"20"_s}}));
        QCOMPARE(model->summaryText(), u"1001 transaksi"_s);
        QCOMPARE(model->pageText(), u"Halaman 1 / 51"_s);
        QVERIFY(!model->canGoPrevious() && model->canGoNext());

        model->nextPage();
        // nextPage() is not awaited, so the event loop runs until loading has ended and the page
        // has really changed.
        QVERIFY(QTest::qWaitFor([&] { return !model->isLoading() && model->page() == 2; }, 5000));
        QCOMPARE(model->rows().size(), 1);
        QCOMPARE(model->rows().first().value(u"transaction_no"_s).toString(), u"TRX-2"_s);

        // A search always returns to page 1, with the trimmed text.
        model->setSearchText(u"  QRIS "_s);
        model->submitSearch();
        QVERIFY(QTest::qWaitFor([&] { return !model->isLoading(); }, 5000));
        QCOMPARE(m_portal->lastRequest().queryValue(u"q"_s), u"QRIS"_s);
        QCOMPARE(m_portal->lastRequest().queryValue(u"page"_s), u"1"_s);
    }

    void rowReaders()
    {
        // A missing type and a blank one both read as LUNAS; other types are put in upper case.
        QCOMPARE(PaymentsModel::typeLabel({}), u"LUNAS"_s);
        QCOMPARE(PaymentsModel::typeLabel({{u"transaction_type"_s, u"  "_s}}), u"LUNAS"_s);
        QCOMPARE(PaymentsModel::typeLabel({{u"transaction_type"_s, u"cicilan"_s}}), u"CICILAN"_s);
        // An id sent as text is converted, and 0 stands for a row without an invoice.
        QCOMPARE(PaymentsModel::invoiceIdOf({{u"invoice_id"_s, u"12"_s}}), 12);
        QCOMPARE(PaymentsModel::invoiceIdOf({}), 0);
        QCOMPARE(PaymentsModel::shiftText({{u"effective_shift_name"_s, u"Shift Pagi"_s}, {u"shift_code"_s, u"PAGI"_s}}),
                 u"Shift Pagi"_s);
        QCOMPARE(PaymentsModel::shiftText({{u"shift_code"_s, u"PAGI"_s}}), u"PAGI"_s);
    }

    void receiptsOfRowsWhoseNumberIsNotAmongThePayments()
    {
        // Its number differs from that of the row printed below, so the receipt cannot be found by
        // number.
        const QJsonObject latest{{u"transaction_no"_s, u"TRX-9"_s}, {u"amount"_s, 100000}};
        m_portal->scriptHandler("GET", paymentsPath, [latest](const RecordedRequest &request) {
            if (request.queryValue(u"invoice_id"_s) == u"5"_s)
                return ScriptedAnswer::json(ok({{u"invoice_no"_s, u"INV-5"_s}, {u"payments"_s, QJsonArray{latest}}}));
            return ScriptedAnswer::json(ok({{u"invoice_no"_s, u"INV-6"_s}, {u"payments"_s, QJsonArray()}}));
        });
        auto model = makeModel();
        QVERIFY(runTask(model->printReceipt(row(u"TRX-1"_s, 5)), 5s).ok());
        // The invoice's own payment is printed, with its amount of 100000, and not the row's
        // 175000.
        QCOMPARE(m_printed->receipts.last().second, latest);
        // A benefit of an invoice without payments: made up from the row.
        QVERIFY(runTask(model->printReceipt(row(u"TRX-2"_s, u"6"_s)), 5s).ok());
        const QJsonObject made = m_printed->receipts.last().second;
        QCOMPARE(made.value(u"methods"_s).toString(), u"BENEFIT"_s);
        QCOMPARE(made.value(u"transaction_no"_s).toString(), u"TRX-2"_s);
        // The row carries this value as effective_shift_code; the made-up payment holds it under
        // shift_code.
        QCOMPARE(made.value(u"shift_code"_s).toString(), u"PAGI"_s);
        // Counted after the two receipts, so the comparison below covers the invoice print alone.
        QCOMPARE(made.value(u"amount"_s).toDouble(), 175000.0);
        // A row without an invoice prints nothing and asks nothing.
        const qsizetype requests = m_portal->requests().size();
        QVERIFY(runTask(model->printInvoice(row(u"TRX-3"_s, QJsonValue())), 5s).ok());
        QCOMPARE(m_portal->requests().size(), requests);
        QVERIFY(m_printed->invoices.isEmpty());
    }

    void aFailedPrintIsANotice()
    {
        // The refusal has both an error status and a JSON message; the notice must carry the
        // portal's message behind its own prefix.
        m_portal->onGet(paymentsPath, ScriptedAnswer::json(
                                          QJsonObject{{u"ok"_s, false}, {u"message"_s, u"Invoice #5 tidak ditemukan."_s}},
                                          404));
        auto model = makeModel();
        QStringList notices;
        connect(model.get(), &PaymentsModel::noticePosted, this, [&notices](const QString &text) { notices.append(text); });
        // The task itself succeeds: the failure is reported through noticePosted, not to the
        // caller.
        QVERIFY(runTask(model->printInvoice(row(u"TRX-1"_s, 5)), 5s).ok());
        QCOMPARE(notices, QStringList{u"Gagal mencetak invoice: Invoice #5 tidak ditemukan."_s});
        // A failed print must release the busy state as well.
        QVERIFY(!model->isBusy());
    }
};

QTEST_GUILESS_MAIN(TestPaymentsModel)
#include "test_payments_model.moc"
