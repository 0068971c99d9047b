// The invoice list's view and dialogs, offscreen: the table's cells, buttons and row menu as the
// model's rows give them, the states of the card, the payment dialog's calculator and labels and
// what it sends, the detail and confirmation dialogs, and the editor with its pickers stood in.

#include "billing_fixture.h"
#include "pages/invoices/billing_widgets.h"
#include "pages/invoices/invoice_detail_dialog.h"
#include "pages/invoices/invoice_editor_dialog.h"
#include "pages/invoices/invoices_page.h"
#include "pages/invoices/payment_dialog.h"
#include "pages/invoices/payment_posted_dialog.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"
#include "ui/empty_state.h"
#include "ui/error_state.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace billingfixture;

namespace {

// Finds a descendant at any depth by object name and type. The result is null when no object of
// type T has that name, and most callers dereference it at once, so renaming an object in a dialog
// crashes its test here instead of failing a comparison. A few checks use the null on purpose, to
// show that a widget was never built.
template<typename T>
T *child(const QObject &parent, const QString &name)
{
    return parent.findChild<T *>(name);
}

// Stands in for a picker dialog. Nothing is awaited in it, so no event loop has to deliver the
// choice. The record is taken by value because the coroutine then owns its copy, whatever becomes
// of the lambda or temporary it came from.
QCoro::Task<std::optional<QJsonObject>> picked(std::optional<QJsonObject> record)
{
    co_return record;
}

// The date picker's counterpart of picked(); nullopt is the answer of a picker that gave no date.
QCoro::Task<std::optional<QDate>> pickedDate(std::optional<QDate> date)
{
    co_return date;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before each test.
// Pages and dialogs are locals of their test, so they are destroyed before init() replaces the
// portal their client talks to.
class TestInvoicesPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;

    // Reads the address of the current portal, so it may be called only once init() has run. The 3
    // s limit is below the 5 s that openPage() waits, so a request that gets no answer can end as
    // an error while the test is still waiting.
    ApiClient client() const
    {
        ApiClientOptions options;
        options.responseStartTimeout = 3s;
        return ApiClient(m_portal->baseUrl(), u"token"_s, options);
    }

    // Returns the page once its first load has ended, or null after 5 s, which is why callers
    // check the pointer before using it. A failed load counts as ended too: the error panel's test
    // gets its page this way. Script the portal's answer before calling.
    std::unique_ptr<InvoicesPage> openPage(bool payments = true)
    {
        auto page = std::make_unique<InvoicesPage>(client(), payments, true, true);
        // A definite size matters to the checks that follow: cell rectangles and the width left
        // for the row buttons depend on it.
        page->resize(1400, 860);
        page->show();
        if (!QTest::qWaitFor([&] { return !page->model()->isLoading(); }, 5000))
            return nullptr;
        return page;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Moves the standard locations to test folders, so a run doesn't read or write the user's
        // own application data there.
        QStandardPaths::setTestModeEnabled(true);
        Theme::applyAppTheme(*qApp);
    }

    void init()
    {
        // A new portal for each test drops the scripted answers and the recorded requests of the
        // one before. Checks such as "no request was sent" or "two saves" count on this. If the
        // check below fails, Qt Test skips the test function.
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
    }

    void theTableShowsTheRowsAndTheirActions()
    {
        // Row 1 owes 900000 - 300000 = 600000, shown as "Rp 600.000" in the balance column. Its
        // due date is set relative to today because the expected text counts days: two days back
        // gives "TERLAMBAT 2 HARI", and five days ahead in row 2 gives "H-5".
        QJsonObject overdue = invoice(1, u"CICILAN"_s, 900000, 300000);
        overdue.insert(u"due_at"_s, QDate::currentDate().addDays(-2).toString(u"yyyy-MM-dd"_s));
        // The status is in lower case here on purpose: the type column must still show "CICILAN".
        // With nothing paid and no receipt available, this is also the row that must lack the
        // receipt button, hence one such button for two rows.
        QJsonObject later = invoice(2, u"cicilan"_s, 500000, 0, 0);
        later.insert(u"due_at"_s, QDate::currentDate().addDays(5).toString(u"yyyy-MM-dd"_s));
        later.insert(u"receipt_available"_s, false);
        m_portal->onGet(paymentsPath, ScriptedAnswer::json(page({overdue, later}, 1, 1, 2, 2)));
        auto page = openPage();
        QVERIFY(page);
        QVERIFY(child<QWidget>(*page, u"listView"_s)->isVisible());
        QCOMPARE(child<QLabel>(*page, u"summaryLabel"_s)->text(), u"2 tagihan"_s);
        QCOMPARE(child<QPushButton>(*page, u"unpaidViewButton"_s)->text(), u"Tagihan Belum Lunas (2)"_s);
        QVERIFY(child<QPushButton>(*page, u"unpaidViewButton"_s)->isChecked());

        const QAbstractItemModel *rows = page->table()->model();
        QCOMPARE(rows->rowCount(), 2);
        const QModelIndex due = rows->index(0, InvoicesPage::DueColumn);
        QCOMPARE(due.data(BillingWidgets::SecondLineRole).toString(), u"TERLAMBAT 2 HARI"_s);
        QCOMPARE(due.data(BillingWidgets::SecondLineColorRole).value<QColor>(), QColor(0xB9, 0x1C, 0x1C));
        QCOMPARE(rows->index(1, InvoicesPage::DueColumn).data(BillingWidgets::SecondLineRole).toString(), u"H-5"_s);
        QCOMPARE(rows->index(1, InvoicesPage::TypeColumn).data().toString(), u"CICILAN"_s);
        QCOMPARE(rows->index(0, InvoicesPage::PatientColumn).data(BillingWidgets::SecondLineRole).toString(),
                 u"RM 240001"_s);
        QCOMPARE(rows->index(0, InvoicesPage::BalanceColumn).data().toString(), u"Rp 600.000"_s);

        // Receipt only with a payment; every open row may be paid.
        QCOMPARE(page->findChildren<QPushButton *>(u"detailButton"_s).size(), 2);
        QCOMPARE(page->findChildren<QPushButton *>(u"printReceiptButton"_s).size(), 1);
        QCOMPARE(page->findChildren<QPushButton *>(u"payButton"_s).size(), 2);
        for (QPushButton *button : page->findChildren<QPushButton *>(u"payButton"_s))
            QVERIFY(!button->accessibleName().isEmpty());
        // The row buttons keep their full width: none is squeezed in its cell.
        for (QPushButton *button : page->findChildren<QPushButton *>(QString())) {
            // An empty name makes findChildren() return buttons of every name, so those outside
            // the table have to be filtered out. A row button sits in a container widget that is
            // itself a child of the viewport, so its grandparent is the viewport. If that nesting
            // changes, the filter matches nothing and the width check passes without testing
            // anything.
            if (button->parentWidget() && button->parentWidget()->parentWidget() == page->table()->viewport())
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        }
    }

    void withoutTheRightToPayNoRowOffersIt()
    {
        // The row still has an open balance of 600000 and is one that gets a pay button elsewhere,
        // so only the flag given to openPage() can account for the missing button.
        m_portal->onGet(paymentsPath, ScriptedAnswer::json(page({invoice(1, u"CICILAN"_s, 900000, 300000)}, 1, 1, 1)));
        auto page = openPage(false);
        QVERIFY(page);
        QVERIFY(page->findChildren<QPushButton *>(u"payButton"_s).isEmpty());
    }

    void theRowMenuListsItsEntriesInOrder()
    {
        m_portal->onGet(paymentsPath, ScriptedAnswer::json(page({invoice(1, u"CICILAN"_s, 900000, 300000)}, 1, 1, 1)));
        auto page = openPage();
        QVERIFY(page);
        QStringList entries;
        // The timer has to be started before the signal is emitted. The entries are compared right
        // after the emit, so the emit must not return until the menu has closed; the timer fires
        // while the menu is open, collects its entries and closes it. Without the close, the test
        // would stay in the menu.
        QTimer::singleShot(100, this, [&entries] {
            // An open menu is a window of its own, so it is looked for among the top-level
            // widgets. Separators are recorded as "|", which makes the grouping part of the
            // comparison as well as the order.
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *menu = qobject_cast<QMenu *>(widget);
                if (!menu || !menu->isVisible())
                    continue;
                for (QAction *action : menu->actions())
                    entries.append(action->isSeparator() ? u"|"_s : action->text());
                menu->close();
            }
        });
        // visualRect() answers in viewport coordinates, which is what a table's context menu
        // signal carries. Emitting the signal directly avoids depending on how the platform turns
        // a right click into a menu request.
        const QRect cell = page->table()->visualRect(page->table()->model()->index(0, InvoicesPage::PatientColumn));
        Q_EMIT page->table()->customContextMenuRequested(cell.center());
        QCOMPARE(entries, (QStringList{u"Lihat Detail"_s, u"Salin No. Invoice"_s, u"|"_s, u"Cetak Invoice"_s,
                                       u"Cetak Kwitansi"_s, u"|"_s, u"Bayar Cicilan"_s}));
    }

    void thePaidViewOffersToGoOnScanning()
    {
        m_portal->onGet(paymentsPath, ScriptedAnswer::json(page(paidRows(1, {}), 1, 9, 180)));
        auto page = openPage();
        QVERIFY(page);
        // Taken before the switch, because both views use the same empty state widget and its icon
        // is changed in place.
        const Icons::Code unpaidIcon = child<EmptyState>(*page, u"emptyState"_s)->icon();
        QTest::mouseClick(child<QPushButton>(*page, u"paidViewButton"_s), Qt::LeftButton);
        // Both conditions are needed: loading had already ended before the click, so waiting for
        // that alone could pass while the unpaid view is still up.
        QVERIFY(QTest::qWaitFor([&] { return page->model()->isPaidView() && !page->model()->isLoading(); }, 5000));
        QVERIFY(child<QWidget>(*page, u"emptyView"_s)->isVisible());
        QCOMPARE(child<EmptyState>(*page, u"emptyState"_s)->titleLabel()->text(),
                 u"Belum ditemukan cicilan pada data yang diperiksa"_s);
        // The paid view's empty state has its own icon (a seal), not the unpaid view's.
        QVERIFY(child<EmptyState>(*page, u"emptyState"_s)->icon() != unpaidIcon);
        QVERIFY(child<QPushButton>(*page, u"continueScanButton"_s)->isVisible());
        // Counted after loading has ended, so the difference belongs to the click alone. The
        // comparison is exact: with 4 requests before, the test wants 7 after, and neither 6 nor 8
        // will do.
        const qsizetype asked = m_portal->requests().size();
        child<QPushButton>(*page, u"continueScanButton"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return m_portal->requests().size() == asked + 3 && !page->model()->isLoading(); }, 5000));
    }

    void aFailureShowsTheErrorPanel()
    {
        // The panel must show the message from the answer's body, not a general text for status
        // 500.
        m_portal->onGet(paymentsPath, ScriptedAnswer::json(failure(u"db_error"_s, u"Database sedang sibuk."_s), 500));
        auto page = openPage();
        QVERIFY(page);
        auto *error = child<ErrorState>(*page, u"errorView"_s);
        QVERIFY(error->isVisible());
        QCOMPARE(error->message(), u"Database sedang sibuk."_s);
        // Replaces the failing answer before retry is clicked, so the same request now succeeds.
        // The fixture's page() needs its namespace here because the local variable of that name
        // hides it.
        m_portal->onGet(paymentsPath,
                        ScriptedAnswer::json(billingfixture::page({invoice(1, u"CICILAN"_s, 900000, 300000)}, 1, 1, 1)));
        error->retryButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return child<QWidget>(*page, u"listView"_s)->isVisible(); }, 5000));
    }

    // ---- the payment dialog ----------------------------------------------------------------------

    void thePaymentDialogCalculatesAsTyped()
    {
        // The amount field starts with the open balance: 250000 - 100000 = 150000.
        PaymentDialog dialog(client(), invoice(7, u"CICILAN"_s, 250000, 100000));
        // Shown before the checks, since isVisible() is false for every child of a hidden dialog.
        // The test that the second method's row is hidden would then pass for the wrong reason.
        dialog.show();
        auto *amount = child<QLineEdit>(dialog, u"amountInput1"_s);
        QCOMPARE(amount->text(), u"150000"_s);
        QCOMPARE(child<QLabel>(dialog, u"amountLabel1"_s)->text(), u"Uang diterima 1"_s);
        QVERIFY(!child<QWidget>(dialog, u"secondMethodRow"_s)->isVisible());
        QCOMPARE(child<QLabel>(dialog, u"invoiceBalance"_s)->text(), u"Sisa tagihan: Rp 150.000"_s);

        // Selecting all makes the typed text replace the prefilled 150000 instead of being added
        // to it. The dot is read as a thousands separator, so 200.000 is 200000: 150000 goes to
        // the invoice, which leaves 0 open, and 200000 - 150000 = 50000 is change.
        amount->selectAll();
        QTest::keyClicks(amount, u"200.000"_s);
        QCOMPARE(child<QLabel>(dialog, u"changeLabel"_s)->text(), u"Kembalian: Rp 50.000"_s);
        QCOMPARE(child<QLabel>(dialog, u"appliedLabel"_s)->text(), u"Masuk ke tagihan: Rp 150.000"_s);
        QCOMPARE(child<QLabel>(dialog, u"remainingLabel"_s)->text(), u"Sisa tagihan: Rp 0"_s);
        QVERIFY(child<QFrame>(dialog, u"calculatorBox"_s)->property("hasChange").toBool());

        // A non-cash method: the label follows at once and the calculator names the method.
        child<QComboBox>(dialog, u"methodInput1"_s)->setCurrentText(u"QRIS"_s);
        // The amount is still 200000 against a balance of 150000. In cash the surplus was change;
        // with QRIS the same figures are an error, and the box's hasChange property has to go back
        // to false.
        QCOMPARE(child<QLabel>(dialog, u"amountLabel1"_s)->text(), u"Nominal bayar 1"_s);
        QCOMPARE(child<QLabel>(dialog, u"calculationError"_s)->text(),
                 u"Nominal QRIS melebihi sisa tagihan. Kembalian hanya berlaku untuk Cash / Tunai."_s);
        QVERIFY(!child<QFrame>(dialog, u"calculatorBox"_s)->property("hasChange").toBool());

        // The second method: shown once ticked, and saving without its amount is refused unsent.
        child<QComboBox>(dialog, u"methodInput1"_s)->setCurrentText(u"CASH"_s);
        // 100000 is below the balance of 150000, so the first method is in order and the refusal
        // can only come from the second, whose amount is left untouched.
        amount->selectAll();
        QTest::keyClicks(amount, u"100000"_s);
        child<QCheckBox>(dialog, u"secondMethodCheck"_s)->setChecked(true);
        QVERIFY(child<QWidget>(dialog, u"secondMethodRow"_s)->isVisible());
        QCOMPARE(child<QLabel>(dialog, u"amountLabel2"_s)->text(), u"Nominal bayar 2"_s);
        child<QPushButton>(dialog, u"savePaymentButton"_s)->click();
        QCOMPARE(child<QLabel>(dialog, u"dialogError"_s)->text(), u"Nominal pembayaran harus lebih dari 0."_s);
        QVERIFY(m_portal->requests().isEmpty());
        QVERIFY(dialog.isVisible());
    }

    void thePaymentDialogPostsWhatWasTyped()
    {
        // The scripted answer splits the 200000 handed over into 150000 paid and 50000 change, the
        // same split the calculator makes.
        m_portal->onPost(paymentsPath, ScriptedAnswer::json(answer(payment(u"TRX-NVR-260050"_s, 150000, u"CASH"_s, 50000))));
        PaymentDialog dialog(client(), invoice(7, u"CICILAN"_s, 250000, 100000));
        dialog.show();
        auto *amount = child<QLineEdit>(dialog, u"amountInput1"_s);
        amount->selectAll();
        QTest::keyClicks(amount, u"Rp 200.000"_s);
        child<QCheckBox>(dialog, u"secondMethodCheck"_s)->setChecked(false);
        QTest::keyClicks(child<QWidget>(dialog, u"notesInput"_s), u" dibayar ayah "_s);
        child<QPushButton>(dialog, u"savePaymentButton"_s)->click();
        // A new dialog's result is Rejected, so Accepted can't be seen before the answer has
        // arrived and been taken.
        QVERIFY(QTest::qWaitFor([&] { return dialog.result() == QDialog::Accepted && !dialog.isVisible(); }, 5000));
        const RecordedRequest &posted = m_portal->lastRequest();
        QCOMPARE(posted.path, paymentsPath);
        // The whole body is compared, so an extra key fails the test as well. The amount sent is
        // what was received, 200000, and not the 150000 that goes to the invoice. The "Rp" and the
        // dot are gone, the notes are trimmed, and the unticked second method adds no entry.
        QCOMPARE(*posted.json, (QJsonObject{{u"invoice_id"_s, 7},
                                            {u"notes"_s, u"dibayar ayah"_s},
                                            {u"payments"_s, QJsonArray{QJsonObject{{u"method"_s, u"CASH"_s},
                                                                                   {u"amount"_s, 200000}}}}}));
        QVERIFY(!posted.header("Idempotency-Key").isEmpty());
        QCOMPARE(dialog.model()->postedPayment()->value(u"transaction_no"_s).toString(), u"TRX-NVR-260050"_s);
    }

    void aRefusedPaymentKeepsTheDialogOpen()
    {
        m_portal->onPost(paymentsPath, ScriptedAnswer::json(failure(u"cashier_shift_closed"_s,
                                                                    u"Shift Kasir belum dibuka."_s), 409));
        PaymentDialog dialog(client(), invoice(7, u"CICILAN"_s, 250000, 100000));
        dialog.show();
        // Saves the prefilled 150000 as it stands, so the refusal comes from the portal and not
        // from the dialog's own checks.
        child<QPushButton>(dialog, u"savePaymentButton"_s)->click();
        // Waiting for the message as well keeps the test from passing on a moment when no save is
        // running yet. The button must be enabled again afterwards so that the cashier can retry.
        QVERIFY(QTest::qWaitFor([&] { return !dialog.model()->isSaving() && !dialog.model()->errorMessage().isEmpty(); }, 5000));
        QCOMPARE(child<QLabel>(dialog, u"dialogError"_s)->text(), u"Shift Kasir belum dibuka."_s);
        QVERIFY(dialog.isVisible());
        QVERIFY(child<QPushButton>(dialog, u"savePaymentButton"_s)->isEnabled());
    }

    // After a payment whose answer was lost, closing the dialog is a choice: it may be recorded.
    void closingAfterALostAnswerAsksFirst()
    {
        m_portal->onPost(paymentsPath, ScriptedAnswer::neverRespond());
        ApiClientOptions options;
        // Shortened so that the save gives up well within the 5 s wait below. The portal receives
        // the request but stays silent, which is what leaves the outcome unknown.
        options.responseStartTimeout = 700ms;
        PaymentDialog dialog(ApiClient(m_portal->baseUrl(), u"token"_s, options),
                             invoice(7, u"CICILAN"_s, 250000, 100000));
        dialog.show();
        child<QPushButton>(dialog, u"savePaymentButton"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return !dialog.model()->isSaving() && dialog.model()->isOutcomeUnknown(); }, 5000));

        // reject() is virtual, so calling it through QDialog still runs the dialog's own handling,
        // and the question appears instead of a plain close.
        static_cast<QDialog &>(dialog).reject(); // Batal, Escape or the close button
        QDialog *question = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (question = dialog.findChild<QDialog *>(u"confirmDialog"_s)) && question->isVisible(); }, 2000));
        QCOMPARE(child<QLabel>(*question, u"dialogTitle"_s)->text(), u"Tutup Pembayaran?"_s);
        // The question may be deleted once it is answered. A QPointer turns null then, where the
        // raw pointer would dangle, so the wait accepts either a deleted or a hidden question.
        QPointer<QDialog> asked = question;
        child<QPushButton>(*question, u"noButton"_s)->click(); // "Kembali"
        QTRY_VERIFY(!asked || !asked->isVisible());
        QCoreApplication::processEvents(); // what the answer started runs to its end
        QVERIFY(dialog.isVisible());

        static_cast<QDialog &>(dialog).reject(); // Batal, Escape or the close button
        QVERIFY(QTest::qWaitFor([&] {
            // Looked up again because the first question may be gone. Requiring it to be visible
            // also rules out an answered one that has not been deleted yet.
            question = dialog.findChild<QDialog *>(u"confirmDialog"_s);
            return question && question->isVisible();
        }, 2000));
        child<QPushButton>(*question, u"yesButton"_s)->click(); // "Tutup"
        // Rejected is also the result a dialog starts with, so it is the hidden dialog that proves
        // the close.
        QVERIFY(QTest::qWaitFor([&] { return !dialog.isVisible() && dialog.result() == QDialog::Rejected; }, 2000));
    }

    // ---- detail and confirmation -----------------------------------------------------------------

    void theDetailListsItemsAndPayments()
    {
        // The third argument is the change and comes on top of the amount: 300000 + 20000 is the
        // "Diterima Rp 320.000" expected below. A payment with change gets three lines, while the
        // benefit without change gets two.
        QJsonObject withChange = payment(u"TRX-2"_s, 300000, u"CASH"_s, 20000);
        QJsonObject benefit = payment(u"TRX-1"_s, 0, u"BENEFIT"_s);
        benefit.insert(u"synthetic"_s, u"1"_s);
        benefit.remove(u"cashier_name"_s);
        benefit.remove(u"shift_code"_s);
        QJsonObject record = detail(3, {withChange, benefit});
        // An amount paid at opening is what brings up the openingPaidLine widget; the settled
        // invoice below, which doesn't set one, must not have it.
        record.insert(u"opening_paid_amount"_s, 200000);
        record.insert(u"items"_s, QJsonArray{QJsonObject{{u"description"_s, u"Terapi Wicara"_s},
                                                         {u"unit_price"_s, 175000},
                                                         {u"subtotal"_s, 175000}}});
        InvoiceDetailDialog dialog(record, true);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), u"Detail INV-NVR/26/00003"_s);
        QCOMPARE(InvoiceDetailDialog::paymentTitle(benefit), u"Pelunasan Benefit · Rp 0"_s);
        QCOMPARE(InvoiceDetailDialog::paymentLines(withChange, record).size(), 3);
        QCOMPARE(InvoiceDetailDialog::paymentLines(withChange, record).at(1),
                 u"Diterima Rp 320.000 · Kembalian Rp 20.000"_s);
        // The invoice's cashier and shift stand in for the payment's own.
        QCOMPARE(InvoiceDetailDialog::paymentLines(benefit, record),
                 (QStringList{u"02 Mar 2026, 11:00 · BENEFIT"_s, u"Kasir: Sari Lestari · PAGI"_s}));
        // The item gives no quantity, and the subtitle counts it as 1: 1 × 175.000.
        QCOMPARE(InvoiceDetailDialog::itemSubtitle(record.value(u"items"_s).toArray().first().toObject()),
                 u"1 × Rp 175.000"_s);
        QCOMPARE(dialog.findChildren<QWidget *>(u"paymentCard"_s).size(), 2);
        QVERIFY(child<QWidget>(dialog, u"openingPaidLine"_s));

        auto *pay = child<QPushButton>(dialog, u"payButton"_s);
        QVERIFY(pay);
        // The detail dialog takes no payment itself. It closes as accepted with payRequested()
        // set, and the payment is left to its caller. click() runs its handlers before it returns,
        // so the result can be read without waiting.
        pay->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.payRequested());
    }

    void aSettledInvoiceOffersNoPayment()
    {
        // The second constructor argument is true, as in the test above where the button exists,
        // so the zero balance is what removes it. The past due date must not bring it back.
        QJsonObject record = detail(3, {});
        record.insert(u"outstanding_amount"_s, 0);
        record.insert(u"due_at"_s, u"2026-03-01"_s);
        InvoiceDetailDialog dialog(record, true);
        QVERIFY(!child<QPushButton>(dialog, u"payButton"_s));
        QVERIFY(child<QLabel>(dialog, u"noPayments"_s));
        QVERIFY(!child<QWidget>(dialog, u"openingPaidLine"_s));
    }

    void theConfirmationShowsChangeOnlyWhenThereIsSome()
    {
        const QJsonObject record = detail(3, {});
        // Received is amount plus change, 150000 + 50000 = 200000. The balance row takes
        // outstanding_after from the payment, and 0 has to be shown as "Rp 0" rather than treated
        // as absent.
        QJsonObject paid = payment(u"TRX-5"_s, 150000, u"CASH"_s, 50000);
        paid.insert(u"outstanding_after"_s, 0);
        QCOMPARE(PaymentPostedDialog::rows(record, paid),
                 (QList<PaymentPostedDialog::Row>{{u"No. Transaksi"_s, u"TRX-5"_s},
                                                  {u"Invoice"_s, u"INV-NVR/26/00003"_s},
                                                  {u"Masuk Pembayaran"_s, u"Rp 150.000"_s},
                                                  {u"Uang Diterima"_s, u"Rp 200.000"_s},
                                                  {u"Kembalian"_s, u"Rp 50.000"_s},
                                                  {u"Sisa Tagihan"_s, u"Rp 0"_s},
                                                  {u"Kasir"_s, u"Sari Lestari"_s},
                                                  {u"Shift"_s, u"PAGI"_s}}));
        // A payment with only a number and an amount. Without change, received equals the amount,
        // and the change row is left out, so the balance moves up to index 4 and 7 rows remain of
        // 8. With no outstanding_after, the balance can't be read from the payment alone, and
        // cashier and shift still get their rows.
        QJsonObject exact{{u"transaction_no"_s, u"TRX-6"_s}, {u"amount"_s, 100000}};
        const QList<PaymentPostedDialog::Row> rows = PaymentPostedDialog::rows(record, exact);
        QCOMPARE(rows.at(3), (PaymentPostedDialog::Row{u"Uang Diterima"_s, u"Rp 100.000"_s}));
        QCOMPARE(rows.at(4), (PaymentPostedDialog::Row{u"Sisa Tagihan"_s, u"Rp 500.000"_s}));
        QCOMPARE(rows.size(), 7);
    }

    // ---- the editor --------------------------------------------------------------------------------

    void theEditorSavesThePickedPatientAndService()
    {
        m_portal->onPost(invoicesPath, ScriptedAnswer::json(answer(detail(40, {}))));
        InvoiceEditorDialog dialog(client());
        dialog.setToday(QDate(2026, 3, 14));
        const QJsonObject patient{{u"no_rm"_s, u"240001"_s}, {u"nama_pasien"_s, u"Alya Putri"_s}};
        // The half rupiah is deliberate. The price field keeps it as "150000.50", while the
        // summary rounds it up to "Rp 150.001".
        const QJsonObject service{{u"id"_s, 7}, {u"service_name"_s, u"Terapi Wicara"_s},
                                  {u"service_code"_s, u"TW01"_s}, {u"service_type_label"_s, u"Terapi"_s},
                                  {u"base_price"_s, 150000.5}};
        dialog.setPickers([patient] { return picked(patient); }, [service] { return picked(service); },
                          [](QDate start) {
                              // Gives a date only when asked with the expected start. Any other
                              // start yields nullopt, the form gets no due date, and the wait
                              // after the click on dueDateField fails.
                              return pickedDate(start == QDate(2026, 3, 21) ? std::optional(QDate(2031, 3, 5))
                                                                            : std::nullopt);
                          });
        dialog.show();

        // Saving the empty form is refused with a message about the patient. Picking one must then
        // clear that message, which the check after the patient click relies on.
        child<QPushButton>(dialog, u"saveInvoiceButton"_s)->click();
        QCOMPARE(dialog.errorMessage(), u"Pilih pasien dari Data Pasien terlebih dahulu."_s);
        child<QPushButton>(dialog, u"patientField"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return dialog.form().patient.has_value(); }, 2000));
        QVERIFY(dialog.errorMessage().isEmpty());
        child<QPushButton>(dialog, u"serviceField"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return dialog.form().service.has_value(); }, 2000));
        QCOMPARE(child<QLineEdit>(dialog, u"priceInput"_s)->text(), u"150000.50"_s);
        QVERIFY(child<QLineEdit>(dialog, u"priceInput"_s)->isReadOnly());
        QCOMPARE(child<QLabel>(dialog, u"summaryPrice"_s)->text(), u"Rp 150.001"_s);

        auto *paid = child<QLineEdit>(dialog, u"paidBeforeInput"_s);
        // Replaces whatever the field held. The dot and the x are dropped while typing, leaving
        // 50000, which is more than nothing and less than the price, hence the opening status
        // CICILAN.
        paid->selectAll();
        QTest::keyClicks(paid, u"50.000x"_s); // digits only
        QCOMPARE(paid->text(), u"50000"_s);
        QCOMPARE(child<QLabel>(dialog, u"summaryStatus"_s)->text(), u"Status awal: CICILAN"_s);

        child<QPushButton>(dialog, u"dueDateField"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return dialog.form().dueDate.has_value(); }, 2000));
        QCOMPARE(child<QLabel>(dialog, u"dueDateText"_s)->text(), u"05 Mar 2031"_s);
        QVERIFY(child<QToolButton>(dialog, u"clearDueDateButton"_s)->isVisible());

        child<QPushButton>(dialog, u"saveInvoiceButton"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return dialog.result() == QDialog::Accepted; }, 5000));
        // The due date shown as "05 Mar 2031" is sent as "2031-03-05", and the amount as a number
        // rather than the typed text.
        const QJsonObject body = *m_portal->lastRequest().json;
        QCOMPARE(body.value(u"due_at"_s).toString(), u"2031-03-05"_s);
        QCOMPARE(body.value(u"opening_paid_amount"_s).toDouble(), 50000.0);
        QCOMPARE(body.value(u"no_rm"_s).toString(), u"240001"_s);
    }

    // A save whose answer was lost is sent again with the same key (the portal answers with the
    // invoice it made), and closing the form in between is a choice.
    void aLostSaveIsSentAgainWithItsKey()
    {
        // The sequence gives each POST its own answer: the first is left hanging, the second
        // succeeds. A single scripted answer couldn't show both the loss and the repeat.
        m_portal->scriptSequence("POST", invoicesPath,
                                 {ScriptedAnswer::neverRespond(), ScriptedAnswer::json(answer(detail(40, {})))});
        ApiClientOptions options;
        options.responseStartTimeout = 700ms;
        InvoiceEditorDialog dialog(ApiClient(m_portal->baseUrl(), u"token"_s, options));
        const QJsonObject patient{{u"no_rm"_s, u"240001"_s}, {u"nama_pasien"_s, u"Alya Putri"_s}};
        const QJsonObject service{{u"id"_s, 7}, {u"service_name"_s, u"Terapi Wicara"_s},
                                  {u"service_code"_s, u"TW01"_s}, {u"base_price"_s, 150000}};
        dialog.setPickers([patient] { return picked(patient); }, [service] { return picked(service); },
                          [](QDate) { return pickedDate(std::nullopt); });
        dialog.show();
        child<QPushButton>(dialog, u"patientField"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return dialog.form().patient.has_value(); }, 2000));
        child<QPushButton>(dialog, u"serviceField"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return dialog.form().service.has_value(); }, 2000));

        child<QPushButton>(dialog, u"saveInvoiceButton"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return !dialog.isSaving() && dialog.isOutcomeUnknown(); }, 5000));
        QVERIFY(dialog.errorMessage().contains(u"Tagihan mungkin sudah dibuat"_s));

        static_cast<QDialog &>(dialog).reject();
        QDialog *question = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (question = dialog.findChild<QDialog *>(u"confirmDialog"_s)) && question->isVisible(); }, 2000));
        QCOMPARE(child<QLabel>(*question, u"dialogTitle"_s)->text(), u"Tutup Form Tagihan?"_s);
        QPointer<QDialog> asked = question;
        child<QPushButton>(*question, u"noButton"_s)->click(); // "Kembali"
        QTRY_VERIFY(!asked || !asked->isVisible());
        QCoreApplication::processEvents(); // what the answer started runs to its end
        QVERIFY(dialog.isVisible());

        // Nothing was edited since the lost save, so this click sends the same form again.
        child<QPushButton>(dialog, u"saveInvoiceButton"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return dialog.result() == QDialog::Accepted; }, 5000));
        const QList<RecordedRequest> saves = m_portal->requestsTo(invoicesPath);
        QCOMPARE(saves.size(), 2);
        // Checked first because two missing keys would also compare equal. The bodies are compared
        // too: a repeated key is only right for a request with the same content.
        QVERIFY(!saves.first().header("Idempotency-Key").isEmpty());
        QCOMPARE(saves.last().header("Idempotency-Key"), saves.first().header("Idempotency-Key"));
        QCOMPARE(*saves.last().json, *saves.first().json);
    }

    void aClearedDueDateIsSentAsNull()
    {
        // The refusal keeps the dialog open, so one save shows both what was sent and what stays
        // in the form.
        m_portal->onPost(invoicesPath, ScriptedAnswer::json(failure(u"price_mismatch"_s, u"Harga berubah."_s), 422));
        InvoiceEditorDialog dialog(client());
        dialog.setPickers([] { return picked(QJsonObject{{u"no_rm"_s, u"240001"_s}}); },
                          [] { return picked(QJsonObject{{u"id"_s, 7}, {u"service_name"_s, u"X"_s}, {u"base_price"_s, 1000}}); },
                          [](QDate) { return pickedDate(QDate(2027, 1, 1)); });
        dialog.show();
        for (const QString &field : {u"patientField"_s, u"serviceField"_s, u"dueDateField"_s})
            child<QPushButton>(dialog, field)->click();
        // The due date is the last of the three fields clicked, and these pickers answer without
        // waiting for anything.
        QVERIFY(QTest::qWaitFor([&] { return dialog.form().dueDate.has_value(); }, 2000));
        child<QToolButton>(dialog, u"clearDueDateButton"_s)->click();
        QCOMPARE(child<QLabel>(dialog, u"dueDateText"_s)->text(), u"Tidak ditentukan"_s);
        child<QPushButton>(dialog, u"saveInvoiceButton"_s)->click();
        QVERIFY(QTest::qWaitFor([&] { return !dialog.isSaving() && !dialog.errorMessage().isEmpty(); }, 5000));
        // An absent key reads as undefined, for which isNull() is false. The check therefore needs
        // due_at to be in the body with an explicit null.
        QVERIFY(m_portal->lastRequest().json->value(u"due_at"_s).isNull());
        // The server's refusal stays in the editor with what was entered.
        QCOMPARE(dialog.errorMessage(), u"Harga berubah."_s);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.form().service.has_value());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestInvoicesPage)
#include "test_invoices_page.moc"
