/*
 * Plays one continuous counter session through the whole program window, with a small TCP proxy
 * between the program and the demo portal so that the answer to a checkout can be lost on purpose.
 * The program talks only to the proxy, while the test reads the portal's database directly to see
 * what was really recorded. The steps form a chain: the shift opened first allows the sales, the
 * sales decide the expected cash, and the close report must agree with both. Documents go to a
 * recording print service and are read back as text.
 */
#include "../documents/pdf_text.h"
#include "app/nolvari_zadeduduro_app.h"
#include "core/format/format.h"
#include "core/session/session_controller.h"
#include "demo_portal.h"
#include "demo_seed.h"
#include "pages/cashier/cashier_page.h"
#include "pages/cashier/checkout_success_dialog.h"
#include "pages/cashier/due_date_dialog.h"
#include "pages/cashier/patient_picker_dialog.h"
#include "pages/cashier/payment_calculation.h"
#include "pages/cashier/payment_panel.h"
#include "pages/cashier/picker_list.h"
#include "pages/cashier/resend_confirm_dialog.h"
#include "pages/cashier/service_picker_dialog.h"
#include "pages/cashier_shift/cashier_shift_page.h"
#include "pages/payments/recorded_transaction_dialog.h"
#include "screens/main_shell.h"
#include "support/memory_secret_backend.h"
#include "support/recording_print_service.h"
#include "support/task_runner.h"
#include "ui/busy_indicator.h"
#include "ui/pdf_preview_dialog.h"
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Between the program and the demo portal: passes every byte through, and while dropping is
// on, lets a checkout reach the portal but closes the program's connection when the portal's
// answer comes back, as a network that fails at the worst moment does.
class DroppingProxy final : public QObject
{
public:
    // Listens on the loopback address at a free port. A failed listen is not reported here; the
    // test's setup asks isListening() before using the proxy.
    explicit DroppingProxy(quint16 upstreamPort)
        : m_upstreamPort(upstreamPort)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, &DroppingProxy::accept);
    }

    // The port is chosen when listening starts, so the address is put together on request.
    QString baseUrl() const { return u"http://127.0.0.1:%1"_s.arg(m_server.serverPort()); }
    bool isListening() const { return m_server.isListening(); }
    QString errorString() const { return m_server.errorString(); }

    // Switched on by the test just before the checkout is pressed and off again once the page has
    // noticed the loss.
    bool dropCheckoutAnswers = false;
    // Counts dropped deliveries and lets the test prove that the loss really took place.
    int droppedAnswers = 0;

private:
    // Pairs each incoming connection with one of its own to the portal and forwards bytes both
    // ways as they arrive. HTTP is not parsed; the only thing looked at is the text of the current
    // request.
    void accept()
    {
        // One newConnection signal may stand for several waiting connections, so the queue is
        // emptied.
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            // Being a child of the client socket, the upstream socket is deleted together with it.
            auto *upstream = new QTcpSocket(client);
            // Shared by both lambdas below: one collects the request's bytes, the other searches
            // them when an answer comes. Each connection has its own buffer, so parallel requests
            // do not mix.
            auto request = std::make_shared<QByteArray>();
            upstream->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
            connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream, request] {
                const QByteArray data = client->readAll();
                request->append(data);
                // May run before the upstream connection is established; QTcpSocket keeps the
                // bytes and sends them once it is connected.
                upstream->write(data);
            });
            connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream, request] {
                const QByteArray data = upstream->readAll();
                // An answer arriving means the portal already has the request, so only the news of
                // the result is lost. The search text has no blank after the colon and therefore
                // depends on the program sending compact JSON.
                if (dropCheckoutAnswers && request->contains("\"action\":\"checkout\"")) {
                    ++droppedAnswers;
                    // abort() closes at once without sending anything more, so the program sees a
                    // broken connection and not an empty answer.
                    client->abort();
                    return;
                }
                // Forgets the answered request, so that on a connection used again a later request
                // is judged by its own bytes only.
                request->clear();
                client->write(data);
            });
            // When the portal closes, the client is closed with disconnectFromHost, which first
            // sends what is still waiting to be written.
            connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    }

    QTcpServer m_server;
    quint16 m_upstreamPort;
};

// The open shift, close shift and preview dialogs are looked up by object name among all windows;
// null means not visible yet and can be polled.
QWidget *visibleTopLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

template<typename T> T *visibleChild(const QWidget &parent)
{
    for (T *child : parent.findChildren<T *>()) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

} // namespace

// A counter day against the demo portal, through the real screens: pair the computer, log in as
// the cashier, open the shift, sell two services paid with QRIS and cash with change (its answer
// lost once on the way back, then found in the transaction history instead of being sent again),
// print the receipt and the invoice, sell an installment with a due date and nothing paid, close the shift, and find both
// sales and the expected cash in the close report.
class TestEndToEndCounterDay : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    DemoPortal m_portal;
    // Created after the portal has started, because it needs the portal's port. Declared after the
    // portal, it is also destroyed before it.
    std::unique_ptr<DroppingProxy> m_proxy;
    std::shared_ptr<MemorySecretBackend> m_backend = std::make_shared<MemorySecretBackend>();
    std::shared_ptr<RecordingPrintService> m_printer = std::make_shared<RecordingPrintService>();

    // A failing check in here marks the test as failed but returns only from this helper, as the
    // Qt Test macros do.
    static void type(QWidget *root, const QString &name, const QString &text)
    {
        auto *input = root->findChild<QLineEdit *>(name);
        QVERIFY2(input, qPrintable(name));
        input->clear();
        QTest::keyClicks(input, text);
    }

    // Return is needed for the patient search; the service list narrows while typing.
    static void search(QWidget *dialog, const QString &text, bool enter)
    {
        auto *input = dialog->findChild<QLineEdit *>(u"searchInput"_s);
        input->clear();
        QTest::keyClicks(input, text);
        if (enter)
            QTest::keyClick(input, Qt::Key_Return);
    }

    // Clicks the viewport at the middle of row 0, so the list must hold at least one row when this
    // is called.
    static void clickFirstRow(QWidget *dialog)
    {
        auto *list = dialog->findChild<PickerList *>();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
    }

    // Adds one service and returns when the cart has grown by one line. The code must bring the
    // wanted service to the top of the picker, which is checked before the click.
    static void addService(CashierPage &page, const QString &code)
    {
        const qsizetype lines = page.cart().size();
        page.findChild<QPushButton *>(u"addServiceButton"_s)->click();
        ServicePickerDialog *services = nullptr;
        QTRY_VERIFY((services = visibleChild<ServicePickerDialog>(page)) != nullptr);
        search(services, code, false);
        QCOMPARE(services->shownServices().first().value(u"service_code"_s).toString(), code);
        clickFirstRow(services);
        QTRY_COMPARE(page.cart().size(), lines + 1);
    }

    // Moves to the method with the arrow keys, as someone at the keyboard would. From index 0 to a
    // target of 2 this sends Down twice, and from a higher index it sends Up. The method must be
    // the data of one of the items, and the last check shows that the page has taken the choice
    // over.
    static void chooseMethod(CashierPage &page, qsizetype line, const QString &method)
    {
        QComboBox *combo = page.paymentPanel()->methodInput(line);
        const int target = combo->findData(method);
        combo->setFocus();
        while (combo->currentIndex() < target)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > target)
            QTest::keyClick(combo, Qt::Key_Up);
        QCOMPARE(page.paymentLines().at(line).method, method);
    }

    static void typeAmount(CashierPage &page, qsizetype line, const QString &text)
    {
        QLineEdit *input = page.paymentPanel()->amountInput(line);
        input->setFocus();
        // Selects the old amount so that the typed text replaces it; the page fills in amounts on
        // its own.
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, text);
        QCOMPARE(page.paymentLines().at(line).amount, text);
    }

    // One document from a dialog with print buttons to the recording print service; its text.
    template<typename Dialog>
    QString print(Dialog *dialog, const QString &button)
    {
        // The number of jobs is taken first so the same helper works for the first and any later
        // document. Since a QString is returned, failures come back as a text in angle brackets,
        // which the caller's contains() checks then reject and print.
        const qsizetype jobs = m_printer->jobs.size();
        // Dialog is a template parameter, and calling findChild with a template argument on it
        // directly would need the template keyword; the cast to QWidget avoids that.
        static_cast<QWidget *>(dialog)->findChild<QPushButton *>(button)->click();
        PdfPreviewDialog *preview = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    return (preview =
                                static_cast<PdfPreviewDialog *>(visibleTopLevel(u"pdfPreviewDialog"_s)));
                },
                10000) ||
            !QTest::qWaitFor([&] { return !preview->pdf().isEmpty(); }, 10000))
            return u"<no preview>"_s;
        preview->findChild<QAbstractButton *>(u"printButton"_s)->click();
        // Waits for the recorded job as well as for the preview to finish, so it is not closed in
        // the middle of printing.
        if (!QTest::qWaitFor([&] { return m_printer->jobs.size() == jobs + 1 && !preview->isPrinting(); },
                             5000))
            return u"<no job>"_s;
        preview->reject();
        // The dialog behind the preview must have finished too, because the caller may print a
        // second document from it right away.
        if (!QTest::qWaitFor([&] { return !AppPdfPreviewDialog::isOpen() && !dialog->isPrinting(); }, 5000))
            return u"<preview stays>"_s;
        return readPdf(m_printer->jobs.last().job.pdf).allText();
    }

private Q_SLOTS:
    // Only the surroundings are prepared here: settings path, theme, recording printer, portal and
    // proxy. Pairing and login are left to the test, as they are part of the day it plays. The
    // proxy comes last because it forwards to the port the portal has just been given.
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        Theme::applyAppTheme(*qApp);
        PrintService::setCurrent(m_printer);
        DemoPortalOptions options;
        options.port = 0;
        QString error;
        QVERIFY2(m_portal.start(options, &error), qPrintable(error));
        m_proxy = std::make_unique<DroppingProxy>(m_portal.port());
        QVERIFY2(m_proxy->isListening(), qPrintable(m_proxy->errorString()));
    }

    void cleanupTestCase() { PrintService::setCurrent(nullptr); }

    // One long slot on purpose of its data: shift, patient, cart and totals carry over from
    // section to section, so a failure in one ends the rest.
    void counterDay()
    {
        // ---- pair and log in as the cashier ---------------------------------------------------
        SessionController::Options sessionOptions;
        // The program is given the proxy's address, so its requests, including the checkout, pass
        // through the place where an answer can be dropped.
        sessionOptions.defaultServerUrl = m_proxy->baseUrl();
        SessionController controller(SecurePairingStore(m_backend), sessionOptions);
        // The window keeps a pointer to the controller; being declared after it, it is destroyed
        // first.
        NolvariZadeduduroApp root(&controller);
        root.resize(1366, 900);
        root.show();
        QVERIFY(runTask(controller.restore(), 10s).ok());
        // The secret store is still empty, so restoring must lead to the pairing screen.
        QCOMPARE(root.currentScreen(), NolvariZadeduduroApp::Screen::Pairing);
        type(&root, u"clinicCodeInput"_s, DemoSeed::clinicCode);
        type(&root, u"integrationPasswordInput"_s, DemoSeed::defaultIntegrationPassword);
        QTest::mouseClick(root.findChild<BusyButton *>(u"pairButton"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), NolvariZadeduduroApp::Screen::Login, 10000);
        type(&root, u"employeeIdInput"_s, DemoSeed::cashierNo);
        type(&root, u"passwordInput"_s, DemoSeed::defaultEmployeePassword);
        QTest::mouseClick(root.findChild<BusyButton *>(u"loginButton"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), NolvariZadeduduroApp::Screen::Shell, 10000);
        auto *shell = root.findChild<MainShell *>();
        QVERIFY(shell);

        // ---- open the shift with 500.000 in the drawer ---------------------------------------
        QTest::mouseClick(shell->findChild<QWidget *>(u"nav_cashier-shift"_s), Qt::LeftButton);
        auto *shiftPage = qobject_cast<CashierShiftPage *>(shell->currentPage());
        QVERIFY(shiftPage);
        QTRY_VERIFY_WITH_TIMEOUT(!shiftPage->isLoading(), 10000);
        QTest::mouseClick(shiftPage->findChild<QPushButton *>(u"openShiftButton"_s), Qt::LeftButton);
        QWidget *openDialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((openDialog = visibleTopLevel(u"openShiftDialog"_s)), 10000);
        type(openDialog, u"employeeNoInput"_s, DemoSeed::cashierNo);
        type(openDialog, u"passwordInput"_s, DemoSeed::defaultEmployeePassword);
        type(openDialog, u"openingCashInput"_s, u"500000"_s);
        auto *confirmOpen = openDialog->findChild<QPushButton *>(u"openShiftConfirmButton"_s);
        // The button is waited for because a click on a disabled button would simply do nothing.
        QTRY_VERIFY(confirmOpen->isEnabled());
        QTest::mouseClick(confirmOpen, Qt::LeftButton);
        // The button is looked up anew on each try and tested for null first, as it may not exist
        // until the page shows the open shift.
        QTRY_VERIFY_WITH_TIMEOUT(shiftPage->findChild<QPushButton *>(u"closeShiftButton"_s) &&
                                     shiftPage->findChild<QPushButton *>(u"closeShiftButton"_s)->isVisible(),
                                 10000);

        // ---- the first sale: two services, QRIS and cash with change ---------------------------
        QTest::mouseClick(shell->findChild<QWidget *>(u"nav_cashier"_s), Qt::LeftButton);
        auto *page = qobject_cast<CashierPage *>(shell->currentPage());
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->cashierCanTransact() && !page->isLoadingServices(), 10000);

        const QString noRm = u"240001"_s;
        QTest::mouseClick(page->findChild<QWidget *>(u"patientBox"_s), Qt::LeftButton, {}, QPoint(30, 20));
        PatientPickerDialog *patients = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (patients = visibleChild<PatientPickerDialog>(*page)) && !patients->isLoading(), 10000);
        search(patients, noRm, true);
        QTRY_VERIFY_WITH_TIMEOUT(!patients->isLoading() && !patients->rows().isEmpty() &&
                                     patients->rows().first().value(u"no_rm"_s).toString() == noRm,
                                 10000);
        clickFirstRow(patients);
        QTRY_COMPARE_WITH_TIMEOUT(page->patientNoRm(), noRm, 5000);
        addService(*page, u"TW01"_s);
        addService(*page, u"FT01"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isCalculating() && page->quote(), 10000);
        const double total = page->quote()->value(u"grand_total"_s).toDouble();
        // QRIS takes 100000 of the total, so there must be more than that for a cash part to
        // remain.
        QVERIFY2(total > 100000, qPrintable(QString::number(total)));

        // QRIS 100.000, the rest in cash rounded up to the next 50.000 and 50.000 more.
        const double cashDue = total - 100000;
        // With a total of 360000 the cash due is 260000; divided by 50000 that is 5.2, rounded up
        // to 6, giving 300000, and 50000 more makes 350000 received and 90000 change. The extra
        // 50000 keeps the change above zero even when the cash due is an exact multiple.
        const double cashReceived = std::ceil(cashDue / 50000) * 50000 + 50000;
        const double change = cashReceived - cashDue;
        chooseMethod(*page, 0, u"QRIS"_s);
        QCOMPARE(page->paymentLines().first().amount, Cashier::totalAsAmount(total)); // filled with the total
        typeAmount(*page, 0, u"100000"_s);
        QTest::mouseClick(page->findChild<QPushButton *>(u"addPaymentButton"_s), Qt::LeftButton);
        chooseMethod(*page, 1, u"CASH"_s);
        // Converted to a whole number first, so that a large double is not written in exponent
        // form.
        typeAmount(*page, 1, QString::number(qint64(cashReceived)));
        QCOMPARE(page->paymentPanel()->findChild<QLabel *>(u"calcChange"_s)->text(), idr(change));

        // The portal's tables may already hold rows, so both counts are taken before the sale and
        // compared as differences.
        const qsizetype paymentsBefore = m_portal.database().count(u"payments"_s);
        const qsizetype invoicesBefore = m_portal.database().count(u"invoices"_s);

        // The portal records the sale but its answer is lost on the way back.
        m_proxy->dropCheckoutAnswers = true;
        QTest::mouseClick(page->findChild<QPushButton *>(u"checkoutButton"_s), Qt::LeftButton);
        // The page must end in the state where the outcome is unknown, which is neither success
        // nor an ordinary refusal.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isCheckingOut() && page->isCheckoutOutcomeUnknown(), 15000);
        m_proxy->dropCheckoutAnswers = false;
        // At least one, because the counter rises with every delivery that is dropped.
        QVERIFY(m_proxy->droppedAnswers >= 1);
        QVERIFY2(page->pageMessage().contains(u"Riwayat Transaksi"_s), qPrintable(page->pageMessage()));
        // The cart is kept while the portal already has the payment: exactly the situation in
        // which sending the sale again could record it twice.
        QCOMPARE(page->cart().size(), 2);
        QCOMPARE(m_portal.database().count(u"payments"_s), paymentsBefore + 1);
        const QJsonArray keys = [this] {
            QJsonArray found;
            for (const QJsonObject &record : m_portal.database().rows(u"SELECT key FROM idempotency_keys"_s))
                found.append(record.value(u"key"_s));
            return found;
        }();
        // This is the size of the whole table, not a difference. The same count is checked again
        // after the second press.
        QCOMPARE(keys.size(), 1);

        // Pressed again: the sale is found in the transaction history, shown with its number and
        // amount for the cashier to say it is the lost one, and not sent a second time.
        QTest::mouseClick(page->findChild<QPushButton *>(u"checkoutButton"_s), Qt::LeftButton);
        RecordedTransactionDialog *found = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((found = visibleChild<RecordedTransactionDialog>(*page)) != nullptr, 10000);
        // The dialog offering to send the sale again must stay away when a matching transaction
        // has been found.
        QVERIFY(!visibleChild<ResendConfirmDialog>(*page));
        const QJsonObject first = found->transaction();
        const QString saleNo = first.value(u"transaction_no"_s).toString();
        QVERIFY(!saleNo.isEmpty());
        // The cashier can still say that the transaction found is a different one.
        QVERIFY(found->findChild<QPushButton *>(u"notTheLostSaleButton"_s)->isVisible());
        QVERIFY2(found->findChild<QLabel *>(u"recordedMessage"_s)->text().startsWith(
                     u"Transaksi serupa: "_s + saleNo),
                 qPrintable(found->findChild<QLabel *>(u"recordedMessage"_s)->text()));
        // The recorded amount is the price of the sale and not the money handed over; the change
        // is kept in a field of its own.
        QCOMPARE(first.value(u"amount"_s).toDouble(), total);
        QCOMPARE(first.value(u"change_amount"_s).toDouble(), change);
        // Payments, invoices and keys are unchanged since the first press, so the second press
        // only looked the sale up.
        QCOMPARE(m_portal.database().count(u"payments"_s), paymentsBefore + 1);
        QCOMPARE(m_portal.database().count(u"invoices"_s), invoicesBefore + 1);
        QCOMPARE(m_portal.database().count(u"idempotency_keys"_s), 1);

        // The receipt and the invoice, from the invoice's detail, to the recording print service.
        const QString receipt = print(found, u"printReceiptButton"_s);
        QVERIFY2(receipt.contains(saleNo), qPrintable(receipt));
        QVERIFY2(receipt.contains(idr(change).mid(3)), qPrintable(receipt));
        // The receipt must show everything handed over, cash and QRIS together: 350000 + 100000
        // gives 450.000 in the example above. mid(3) drops the "Rp ".
        QVERIFY2(receipt.contains(idr(cashReceived + 100000).mid(3)), qPrintable(receipt));
        const QString invoice = print(found, u"printInvoiceButton"_s);
        QVERIFY2(invoice.contains(first.value(u"display_invoice_no"_s).toString()), qPrintable(invoice));
        // The methods appear in the order of the payment lines, QRIS first.
        QVERIFY2(invoice.contains(u"QRIS + CASH"_s), qPrintable(invoice));
        QVERIFY2(invoice.contains(u"Terapi Wicara"_s) && invoice.contains(u"Fisioterapi Anak"_s),
                 qPrintable(invoice));
        QCOMPARE(m_printer->jobs.size(), 2);
        found->findChild<QPushButton *>(u"doneButton"_s)->click();
        QTRY_VERIFY(page->cart().isEmpty());
        QVERIFY(page->pageMessage().startsWith(u"Transaksi ini sudah tercatat: "_s + saleNo));
        // Finishing empties the cart but keeps the patient, which is why the second sale goes
        // straight to adding a service.
        QCOMPARE(page->patientNoRm(), noRm);
        QVERIFY(!page->isCheckoutOutcomeUnknown());
        CheckoutSuccessDialog *dialog = nullptr;

        // ---- the second sale: an installment with a due date and nothing paid ----------------
        addService(*page, u"AS01"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isCalculating() && page->quote(), 10000);
        const double installmentTotal = page->quote()->value(u"grand_total"_s).toDouble();
        // The due date is chosen only after switching the sale to an installment.
        QTest::mouseClick(page->findChild<QPushButton *>(u"installmentButton"_s), Qt::LeftButton);
        QTest::mouseClick(page->findChild<QPushButton *>(u"dueDateButton"_s), Qt::LeftButton);
        DueDateDialog *due = nullptr;
        QTRY_VERIFY((due = visibleChild<DueDateDialog>(*page)) != nullptr);
        QTest::mouseClick(due->findChild<QPushButton *>(u"pickButton"_s), Qt::LeftButton);
        // The date offered by the dialog is accepted as it stands, and it must be seven days from
        // today.
        QTRY_COMPARE(page->dueDate().value_or(QDate()), QDate::currentDate().addDays(7));
        QTest::mouseClick(page->findChild<QPushButton *>(u"checkoutButton"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleChild<CheckoutSuccessDialog>(*page)) != nullptr, 10000);
        const QJsonObject second = dialog->data();
        const QString installmentNo = second.value(u"transaction_no"_s).toString();
        QCOMPARE(dialog->findChild<QLabel *>(u"successTitle"_s)->text(), u"Cicilan Berhasil Disimpan"_s);
        // With nothing paid the whole total stays outstanding, and the list of payments is an
        // empty array.
        QCOMPARE(second.value(u"outstanding_amount"_s).toDouble(), installmentTotal);
        QCOMPARE(second.value(u"due_at"_s).toString(), Cashier::ymd(QDate::currentDate().addDays(7)));
        QCOMPARE(second.value(u"payments"_s).toArray(), QJsonArray());
        QCOMPARE(m_portal.database().count(u"payments"_s), paymentsBefore + 1); // nothing paid
        dialog->findChild<QPushButton *>(u"doneButton"_s)->click();
        QTRY_VERIFY(page->cart().isEmpty());

        // ---- close the shift and read the close report ---------------------------------------
        const double expectedCash = 500000 + cashDue;
        QTest::mouseClick(shell->findChild<QWidget *>(u"nav_cashier-shift"_s), Qt::LeftButton);
        // The current page is asked for again after navigating, instead of relying on the pointer
        // from the first visit.
        shiftPage = qobject_cast<CashierShiftPage *>(shell->currentPage());
        QVERIFY(shiftPage);
        QTRY_VERIFY_WITH_TIMEOUT(
            !shiftPage->isLoading() && shiftPage->findChild<QPushButton *>(u"closeShiftButton"_s), 10000);
        QTest::mouseClick(shiftPage->findChild<QPushButton *>(u"closeShiftButton"_s), Qt::LeftButton);
        QWidget *closeDialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((closeDialog = visibleTopLevel(u"closeShiftDialog"_s)), 10000);
        // The counted cash is typed as exactly the expected amount. That is the opening 500000
        // plus the cash due, because the change leaves the drawer again: 350000 received less
        // 90000 change adds 260000 and gives 760000. QRIS and the unpaid installment add no cash.
        type(closeDialog, u"closingCashInput"_s, QString::number(qint64(expectedCash)));
        QTest::mouseClick(closeDialog->findChild<QPushButton *>(u"closeShiftConfirmButton"_s),
                          Qt::LeftButton);
        PdfPreviewDialog *report = nullptr;
        // Closing the shift brings up the report by itself; no print button is pressed for it.
        QTRY_VERIFY_WITH_TIMEOUT(
            (report = static_cast<PdfPreviewDialog *>(visibleTopLevel(u"pdfPreviewDialog"_s))) != nullptr,
            15000);
        QTRY_VERIFY_WITH_TIMEOUT(!report->pdf().isEmpty(), 15000);
        const QString text = readPdf(report->pdf()).allText();
        QVERIFY2(text.contains(saleNo), qPrintable(text));
        // The installment must be listed although no money was taken for it.
        QVERIFY2(text.contains(installmentNo), qPrintable(text));
        // The report writes rupiah without the blank: "Kas Seharusnya Rp760.000".
        QVERIFY2(text.contains(u"Kas Seharusnya "_s + idr(expectedCash).remove(u' ')), qPrintable(text));
        report->reject();
        QTRY_VERIFY(!AppPdfPreviewDialog::isOpen());

        // The portal agrees: the shift expected what went into the drawer, once.
        const QList<QJsonObject> shifts = m_portal.database().rows(u"SELECT * FROM cashier_shifts"_s);
        // The table may hold other shifts, so this one is recognised by being closed, by its
        // opening cash and by a closing time that starts with today's date. The amounts are
        // doubles and are compared within 0.005.
        const auto closed = std::find_if(shifts.cbegin(), shifts.cend(), [](const QJsonObject &shift) {
            return valueText(shift.value(u"status"_s)).toLower() == u"closed"_s &&
                   std::abs(shift.value(u"opening_cash"_s).toDouble() - 500000) < 0.005 &&
                   shift.value(u"closed_at"_s)
                       .toString()
                       .startsWith(QDate::currentDate().toString(Qt::ISODate));
        });
        QVERIFY(closed != shifts.cend());
        // Had the lost sale been recorded twice, its cash would be counted twice here.
        QCOMPARE(closed->value(u"expected_cash"_s).toDouble(), expectedCash);
    }
};

// Sets up the QApplication and runs setup, the day and cleanup in turn. The include below brings
// in the moc code for the test class; DroppingProxy has no Q_OBJECT and needs none.
QTEST_MAIN(TestEndToEndCounterDay)
#include "test_e2e_counter_day.moc"
