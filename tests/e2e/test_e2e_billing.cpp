/*
 * Drives the invoices, payments and expenses pages against a demo portal the test starts itself,
 * clicking and typing in the real widgets and then checking page models, dialogs, printed PDFs and
 * the portal's own tables. initTestCase pairs and logs in one session that both test slots share,
 * together with the portal and the recording printer, while each slot builds its own MainShell.
 * Requests are answered asynchronously, so steps that depend on the portal poll with a timeout
 * before reading state. Expected amounts are worked out from figures read at run time instead of
 * fixed totals.
 */
#include "../documents/pdf_text.h"
#include "core/format/format.h"
#include "core/session/session_controller.h"
#include "demo_portal.h"
#include "demo_seed.h"
#include "pages/expenses/expense_bar_chart.h"
#include "pages/expenses/expense_editor_dialog.h"
#include "pages/expenses/expenses_page.h"
#include "pages/invoices/confirm_dialog.h"
#include "pages/invoices/invoice_detail_dialog.h"
#include "pages/invoices/invoices_page.h"
#include "pages/invoices/payment_dialog.h"
#include "pages/invoices/payment_posted_dialog.h"
#include "pages/payments/payments_page.h"
#include "screens/main_shell.h"
#include "support/memory_secret_backend.h"
#include "support/recording_print_service.h"
#include "support/task_runner.h"
#include "ui/pdf_preview_dialog.h"
#include "ui/search_toolbar.h"
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Searches all windows of the application, for dialogs that are not looked up through a page.
// Hidden windows are skipped, and null means not there yet, so callers can poll it inside a wait.
QWidget *visibleTopLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Searches the whole subtree under the parent and takes the first visible match. Because null
// stands for both absent and hidden, the same call serves to wait for a dialog to appear and for
// it to go away.
template<typename T> T *visibleChild(const QWidget &parent)
{
    for (T *child : parent.findChildren<T *>()) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

// The row buttons carry the invoice number, payment number or expense description in their
// accessible name, which is what picks one row's button out of many alike. A hidden button counts
// as missing.
QPushButton *buttonNamed(const QWidget &parent, const QString &accessibleName)
{
    for (QPushButton *button : parent.findChildren<QPushButton *>()) {
        if (button->accessibleName() == accessibleName && button->isVisible())
            return button;
    }
    return nullptr;
}

// Each line of the dialog is a widget named postedLine with its caption in the rowLabel property
// and its amount in a child label. An unknown caption gives a marker text, so a failed comparison
// shows what went wrong.
QString rowValue(const QWidget &dialog, const QString &label)
{
    for (QWidget *line : dialog.findChildren<QWidget *>(u"postedLine"_s)) {
        if (line->property("rowLabel").toString() == label)
            return line->findChild<QLabel *>(u"value"_s)->text();
    }
    return u"<missing>"_s;
}

} // namespace

// The billing road against the demo portal, through the real screens: an installment from the
// checkout appears among the open invoices, is paid in two steps (cash, then transfer) from the
// payment dialog, moves to the paid installments, its detail lists both payments, the history
// finds it by number and reprints its receipt (read back from the PDF); an expense is entered,
// appears in its month and chart, and is voided.
class TestEndToEndBilling : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    DemoPortal m_portal;
    // An in-memory store takes the pairing secrets, so each run starts unpaired.
    std::shared_ptr<MemorySecretBackend> m_backend = std::make_shared<MemorySecretBackend>();
    std::shared_ptr<RecordingPrintService> m_printer = std::make_shared<RecordingPrintService>();
    // Held by pointer because it can only be built once the portal is running and its address is
    // known.
    std::unique_ptr<SessionController> m_controller;

    // Pays the invoice of the list's row with one method; the confirmation's remaining balance.
    QString pay(InvoicesPage &page, const QString &invoiceNo, const QString &method, const QString &amount)
    {
        // Failures come back as a text in angle brackets, since the QVERIFY macros return without
        // a value and cannot be used in a function that returns a QString. The caller's QCOMPARE
        // then fails and prints that text as the actual value.
        QPushButton *payButton = nullptr;
        // The condition fills in the button as it succeeds. It looks only while the model is
        // neither loading nor busy, so the second payment starts from a list that has settled
        // after the first.
        if (!QTest::qWaitFor([&] {
                return !page.model()->isLoading() && !page.model()->isBusy() &&
                       (payButton = buttonNamed(page, u"Bayar cicilan "_s + invoiceNo));
            }, 10000))
            return u"<no pay button>"_s;
        payButton->click();
        PaymentDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = visibleChild<PaymentDialog>(page)) != nullptr; }, 5000))
            return u"<no dialog>"_s;
        dialog->findChild<QComboBox *>(u"methodInput1"_s)->setCurrentText(method);
        auto *input = dialog->findChild<QLineEdit *>(u"amountInput1"_s);
        // Selecting first makes the typed digits replace whatever the field already holds instead
        // of being added to it.
        input->selectAll();
        QTest::keyClicks(input, amount);
        dialog->findChild<QPushButton *>(u"savePaymentButton"_s)->click();
        PaymentPostedDialog *posted = nullptr;
        if (!QTest::qWaitFor([&] { return (posted = visibleChild<PaymentPostedDialog>(page)) != nullptr; }, 10000))
            return u"<not posted: "_s + dialog->model()->errorMessage() + u">"_s;
        // Read before Done is clicked, while the confirmation is still on screen.
        const QString rest = rowValue(*posted, u"Sisa Tagihan"_s);
        posted->findChild<QPushButton *>(u"doneButton"_s)->click();
        return rest;
    }

private Q_SLOTS:
    // The settings path, the test mode and the print service are set before the session or any
    // page exists, so nothing built later picks up the user's own settings or a real printer.
    // Pairing needs the running portal, and login comes after pairing.
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        Theme::applyAppTheme(*qApp);
        PrintService::setCurrent(m_printer);
        DemoPortalOptions options;
        // Port 0 is the usual request for any free port, which is why the address is asked of the
        // portal after it has started.
        options.port = 0;
        QString error;
        QVERIFY2(m_portal.start(options, &error), qPrintable(error));

        SessionController::Options sessionOptions;
        sessionOptions.defaultServerUrl = m_portal.baseUrl().toString();
        m_controller = std::make_unique<SessionController>(SecurePairingStore(m_backend), sessionOptions);
        QVERIFY(runTask(m_controller->restore(), 10s).ok());
        const auto paired = runTask(m_controller->pairDevice(DemoSeed::clinicCode, DemoSeed::defaultIntegrationPassword,
                                                             m_portal.baseUrl().toString()),
                                    10s);
        // A task can end without an error and still carry false or no value, so both parts are
        // checked; a missing value counts as a refusal.
        QVERIFY(paired.ok() && paired.value.value_or(false));
        const auto loggedIn = runTask(m_controller->login(DemoSeed::ownerNo, DemoSeed::defaultEmployeePassword), 10s);
        QVERIFY2(loggedIn.ok() && loggedIn.value.value_or(false), qPrintable(m_controller->errorText()));
    }

    // The recording printer is withdrawn from the static print service, and the session is
    // destroyed while the portal member still exists.
    void cleanupTestCase()
    {
        PrintService::setCurrent(nullptr);
        m_controller.reset();
    }

    // The sale is prepared through the API and all later steps go through the screens. The invoice
    // number and the outstanding amount in the checkout's answer are the base of every later
    // expectation.
    void anInstallmentIsPaidOffAndReprinted()
    {
        // The shift is opened and an installment sold at the counter with nothing paid yet.
        const auto opened = runTask(m_controller->api().post(u"/api/v1/ms/cashier-shifts.php"_s,
                                                             QJsonObject{{u"action"_s, u"open"_s},
                                                                         {u"shift_code"_s, u"PAGI"_s},
                                                                         {u"employee_no"_s, DemoSeed::ownerNo},
                                                                         {u"password"_s, DemoSeed::defaultEmployeePassword},
                                                                         {u"opening_cash"_s, 300000}}),
                                    10s);
        QVERIFY(opened.ok());
        const auto sold = runTask(
            m_controller->api().post(u"/api/v1/ms/cashier.php"_s,
                                     QJsonObject{{u"action"_s, u"checkout"_s},
                                                 {u"no_rm"_s, u"240030"_s},
                                                 {u"items"_s, QJsonArray{QJsonObject{{u"service_code"_s, u"ED01"_s}, {u"quantity"_s, 1}}}},
                                                 {u"transaction_type"_s, u"CICILAN"_s},
                                                 {u"due_at"_s, QDate::currentDate().addDays(14).toString(Qt::ISODate)},
                                                 {u"payments"_s, QJsonArray()}}),
            10s);
        QVERIFY(sold.ok());
        const QJsonObject sale = sold.value->value(u"data"_s).toObject();
        const QString invoiceNo = sale.value(u"invoice_no"_s).toString();
        const double total = sale.value(u"outstanding_amount"_s).toDouble();
        // The first step pays exactly 100000, so the total has to be larger or nothing would be
        // left for the transfer.
        QVERIFY2(total > 100000, qPrintable(QString::number(total)));

        MainShell shell(m_controller.get());
        shell.resize(1440, 900);
        shell.show();
        QTest::mouseClick(shell.findChild<QWidget *>(u"nav_invoices"_s), Qt::LeftButton);
        auto *invoices = qobject_cast<InvoicesPage *>(shell.currentPage());
        QVERIFY(invoices);
        QTRY_VERIFY_WITH_TIMEOUT(!invoices->model()->isLoading(), 10000);
        QStringList open;
        // The numbers are collected into a list so that a failure prints which invoices were open.
        for (const QJsonObject &row : invoices->model()->rows())
            open.append(row.value(u"invoice_no"_s).toString());
        QVERIFY2(open.contains(invoiceNo), qPrintable(open.join(u", "_s)));

        // Two steps: cash first, the rest by transfer.
        const qsizetype paymentsBefore = m_portal.database().count(u"payments"_s);
        // With a total of 350000, the cash step must leave idr(250000), and the transfer of 250000
        // must leave "Rp 0".
        QCOMPARE(pay(*invoices, invoiceNo, u"CASH"_s, u"100000"_s), idr(total - 100000));
        // The amount goes through qint64 because QString::number on a double may switch to
        // exponent form: 1250000.0 would be typed as 1.25e+06.
        QCOMPARE(pay(*invoices, invoiceNo, u"TRANSFER"_s, QString::number(qint64(total - 100000))), u"Rp 0"_s);
        // Compared as a difference, so payments already in the demo data do not matter.
        QCOMPARE(m_portal.database().count(u"payments"_s), paymentsBefore + 2);

        // Settled: gone from the open view, among the paid installments.
        QTRY_VERIFY_WITH_TIMEOUT(!invoices->model()->isLoading() && !invoices->model()->isBusy(), 10000);
        for (const QJsonObject &row : invoices->model()->rows())
            QVERIFY(row.value(u"invoice_no"_s).toString() != invoiceNo);
        QTest::mouseClick(invoices->findChild<QPushButton *>(u"paidViewButton"_s), Qt::LeftButton);
        // Waiting for isLoading alone could succeed before the click has taken effect, so the
        // switch to the paid view is part of the condition.
        QTRY_VERIFY_WITH_TIMEOUT(invoices->model()->isPaidView() && !invoices->model()->isLoading(), 10000);
        // The invoice settled last is expected in the first row, which also fixes the order of the
        // paid view.
        QCOMPARE(invoices->model()->rows().first().value(u"invoice_no"_s).toString(), invoiceNo);

        // Its detail lists both payments, the transfer first.
        buttonNamed(*invoices, u"Detail "_s + invoiceNo)->click();
        InvoiceDetailDialog *detail = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((detail = visibleChild<InvoiceDetailDialog>(*invoices)) != nullptr, 10000);
        const QList<QWidget *> cards = detail->findChildren<QWidget *>(u"paymentCard"_s);
        QCOMPARE(cards.size(), 2);
        // Looked up without regard to visibility: on a settled invoice the pay button must not
        // exist at all.
        QVERIFY(!detail->findChild<QPushButton *>(u"payButton"_s));
        QStringList titles;
        for (QLabel *title : detail->findChildren<QLabel *>(u"paymentTitle"_s))
            titles.append(title->text());
        // The later payment comes first. Only the end of each title is compared, because the
        // payment number stands at its start.
        QVERIFY2(titles.at(0).endsWith(idr(total - 100000)) && titles.at(1).endsWith(u"Rp 100.000"_s),
                 qPrintable(titles.join(u" | "_s)));
        // Takes the part of the title before the first separator, the payment number. It is used
        // below for the search, for finding the reprint button and for checking the receipt.
        const QString transferNo = titles.at(0).section(u" · "_s, 0, 0);
        detail->findChild<QPushButton *>(u"closeButton"_s)->click();
        QTRY_VERIFY(!visibleChild<InvoiceDetailDialog>(*invoices));

        // The history finds the transfer by its number and reprints its receipt.
        QTest::mouseClick(shell.findChild<QWidget *>(u"nav_payments"_s), Qt::LeftButton);
        auto *history = qobject_cast<PaymentsPage *>(shell.currentPage());
        QVERIFY(history);
        QTRY_VERIFY_WITH_TIMEOUT(!history->model()->isLoading(), 10000);
        auto *search = history->findChild<SearchToolbar *>(u"transactionSearch"_s);
        QTest::keyClicks(search->input(), transferNo);
        QTest::keyClick(search->input(), Qt::Key_Return);
        // The unfiltered list is already loaded at this point, so the single remaining row is what
        // shows that the search has been applied.
        QTRY_VERIFY_WITH_TIMEOUT(!history->model()->isLoading() && history->model()->rows().size() == 1, 10000);
        QCOMPARE(history->model()->rows().first().value(u"display_invoice_no"_s).toString(), invoiceNo);
        buttonNamed(*history, u"Cetak kwitansi "_s + transferNo)->click();
        PdfPreviewDialog *preview = nullptr;
        // The cast is unchecked and relies on this object name belonging to a PdfPreviewDialog.
        QTRY_VERIFY_WITH_TIMEOUT((preview = static_cast<PdfPreviewDialog *>(visibleTopLevel(u"pdfPreviewDialog"_s))), 10000);
        // The window can be visible before its document is ready, so printing waits until there
        // are PDF bytes.
        QTRY_VERIFY_WITH_TIMEOUT(!preview->pdf().isEmpty(), 10000);
        preview->findChild<QAbstractButton *>(u"printButton"_s)->click();
        // An exact count works here because nothing else in this class prints before this point.
        QTRY_VERIFY_WITH_TIMEOUT(m_printer->jobs.size() == 1 && !preview->isPrinting(), 5000);
        preview->reject();
        QTRY_VERIFY(!AppPdfPreviewDialog::isOpen());
        const QString receipt = readPdf(m_printer->jobs.last().job.pdf).allText();
        QVERIFY2(receipt.contains(transferNo), qPrintable(receipt));
        QVERIFY2(receipt.contains(u"TRANSFER"_s), qPrintable(receipt));
        // mid(3) cuts off the leading "Rp ", so for "Rp 250.000" the receipt is searched for
        // "250.000" and the spacing of the currency sign does not matter.
        QVERIFY2(receipt.contains(idr(total - 100000).mid(3)), qPrintable(receipt));
    }

    // The month's sum and the number of expenses are read first, and every later check is relative
    // to them. After the void both must be back at their starting values, while the entry itself
    // stays in the list.
    void anExpenseIsEnteredChartedAndVoided()
    {
        MainShell shell(m_controller.get());
        shell.resize(1440, 900);
        shell.show();
        QTest::mouseClick(shell.findChild<QWidget *>(u"nav_expenses"_s), Qt::LeftButton);
        auto *page = qobject_cast<ExpensesPage *>(shell.currentPage());
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->model()->isLoaded(), 10000);
        const int month = QDate::currentDate().month();
        // annual() is indexed from 0 while QDate counts months from 1, so March is read at index
        // 2. The chart's bar() further down takes the month number itself.
        const double before = page->model()->annual().at(month - 1);
        const qint64 countBefore = page->model()->count();

        page->findChild<QPushButton *>(u"inputExpenseButton"_s)->click();
        ExpenseEditorDialog *editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = visibleChild<ExpenseEditorDialog>(*page)) != nullptr, 5000);
        // This description comes back below in the void button's accessible name and in the
        // confirmation text, so all three have to change together.
        QTest::keyClicks(editor->findChild<QLineEdit *>(u"descriptionInput"_s), u"Kertas HVS ujung jalan"_s);
        QTest::keyClicks(editor->findChild<QLineEdit *>(u"amountInput"_s), u"250000"_s);
        editor->findChild<QPushButton *>(u"saveExpenseButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!visibleChild<ExpenseEditorDialog>(*page), 10000);
        // The editor closing does not mean the list is reloaded, so the new count is awaited
        // before the sums are read.
        QTRY_VERIFY_WITH_TIMEOUT(page->model()->isLoaded() && page->model()->count() == countBefore + 1, 10000);
        QCOMPARE(page->model()->annual().at(month - 1), before + 250000);
        // The bar is checked through its accessible name, which spells out month and amount;
        // starting from 0 it would end in "Rp 250.000".
        QCOMPARE(page->chart()->bar(month)->accessibleName(),
                 u"Pengeluaran "_s + Expenses::shortMonth(month) + u": "_s + idr(before + 250000));

        QPushButton *voidButton = nullptr;
        QTRY_VERIFY((voidButton = buttonNamed(*page, u"Batalkan pengeluaran Kertas HVS ujung jalan"_s)) != nullptr);
        voidButton->click();
        ConfirmDialog *confirm = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((confirm = visibleChild<ConfirmDialog>(*page)) != nullptr, 5000);
        QCOMPARE(confirm->findChild<QLabel *>(u"confirmMessage"_s)->text(),
                 u"Pengeluaran Kertas HVS ujung jalan (Rp 250.000) akan dibatalkan dan tidak lagi dihitung sebagai biaya. Riwayat transaksi tetap tersimpan."_s);
        confirm->findChild<QPushButton *>(u"yesButton"_s)->click();
        // The count falls back although the row stays visible: a voided expense is left out of
        // count() and of the month's sum.
        QTRY_VERIFY_WITH_TIMEOUT(page->model()->isLoaded() && page->model()->count() == countBefore, 10000);
        QCOMPARE(page->model()->annual().at(month - 1), before);
        QVERIFY(!buttonNamed(*page, u"Batalkan pengeluaran Kertas HVS ujung jalan"_s));
        bool listedVoided = false;
        // Any subtitle with the voided mark is enough; the check is not tied to the row entered
        // above.
        for (QLabel *subtitle : page->findChildren<QLabel *>(u"expenseSubtitle"_s))
            listedVoided = listedVoided || subtitle->text().endsWith(u"· DIBATALKAN"_s);
        QVERIFY(listedVoided);
    }
};

// Creates the QApplication and runs the private slots in the order they are declared. The moc file
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestEndToEndBilling)
#include "test_e2e_billing.moc"
