// The payment half of the cashier page offscreen: the panel draws the lines, the calculator, the
// type and the due date from the model and hands what the cashier does back to it; the checkout
// button runs the model's checkout with the page's dialogs (the resend question and the sale's
// confirmation). The rules of a checkout and the Idempotency-Key are tested on the model.

#include "cashier_fixture.h"
#include "pages/cashier/cashier_page.h"
#include "pages/cashier/change_confirm_dialog.h"
#include "pages/cashier/checkout_success_dialog.h"
#include "pages/cashier/due_date_dialog.h"
#include "pages/cashier/payment_panel.h"
#include "pages/cashier/resend_confirm_dialog.h"
#include "support/keyboard.h"
#include "support/scripted_portal.h"
#include "support/timers.h"
#include "ui/busy_indicator.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUuid>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace cashierfixture;
using Cashier::PaymentPart;

using Lines = QList<PaymentPart>;
Q_DECLARE_METATYPE(Lines)

namespace {

// Searches the whole widget tree under the parent and gives the first child of the type that is on
// screen. Hidden dialogs of the same type are passed over, so nullptr means "none is open", and
// the QTRY_VERIFY loops poll on exactly that.
template<typename T> T *visibleChild(const QWidget &parent)
{
    for (T *child : parent.findChildren<T *>()) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

// The placeholder keeps a missing label apart from an empty one: a comparison then fails with
// "<missing>" in its output instead of crashing on a null pointer.
QString labelText(const QWidget &parent, const QString &name)
{
    const auto *label = parent.findChild<QLabel *>(name);
    return label ? label->text() : u"<missing>"_s;
}

// An absent widget and a hidden one both give false. QWidget::isVisible() also needs every
// ancestor to be shown, so a label inside a hidden section counts as not shown.
bool shown(const QWidget &parent, const QString &name)
{
    const auto *widget = parent.findChild<QWidget *>(name);
    return widget && widget->isVisible();
}

PaymentPart line(const QString &method, const QString &amount)
{
    return {method, amount};
}

} // namespace

class TestCashierCheckout : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;
    // Built on a reference to the portal, so it is declared after it and destroyed before it;
    // cleanup() keeps the same order by hand.
    std::unique_ptr<Clinic> m_clinic;

    // The timeout goes in as the client's responseStartTimeout, which lets one test shorten it.
    // The page is shown before it is handed over because the tests ask for isVisible(), which
    // stays false under a window that was not shown.
    std::unique_ptr<CashierPage> openPage(QSize size, std::chrono::milliseconds timeout)
    {
        ApiClientOptions options;
        options.responseStartTimeout = timeout;
        auto page = std::make_unique<CashierPage>(
            ApiClient(m_portal->baseUrl(), u"employee-token"_s, options), false);
        page->resize(size);
        page->show();
        return page;
    }

    // Both conditions count: a calculation that ended without a quote is no success, nor is a
    // quote while another calculation still runs. After five seconds the answer is false and the
    // caller decides what to do with it.
    static bool quoted(const CashierPage &page)
    {
        return QTest::qWaitFor(
            [&] { return !page.model()->isCalculating() && page.model()->quote().has_value(); }, 5000);
    }

    // A page with an open shift, patient 000655 (no SKTM) and Terapi Wicara: a total of 175.000.
    // Patient and service are chosen on the model; the pickers have tests of their own.
    std::unique_ptr<CashierPage> readyPage(QSize size = {1280, 900}, std::chrono::milliseconds timeout = 8s)
    {
        // A wait that runs out gives nullptr rather than failing here: QVERIFY returns without a
        // value, so it does not compile in a function that returns a page. The callers check the
        // pointer first thing with QVERIFY(page).
        auto page = openPage(size, timeout);
        CashierModel *model = page->model();
        if (!QTest::qWaitFor([&] { return page->model()->context() && !page->model()->isLoadingServices(); },
                             5000))
            return nullptr;
        // Counted before the patient is chosen. Opening the page has already loaded a context, so
        // the wait below asks for one request more than this and for the loading to end; without
        // the count it could pass on the context of the opening.
        const qsizetype contexts = m_clinic->contextRequests().size();
        model->choosePatient(patients().at(1).toObject());
        if (!QTest::qWaitFor(
                [&] { return m_clinic->contextRequests().size() > contexts && !model->isLoadingContext(); },
                5000))
            return nullptr;
        // Adding the service leads to the quote that the next line waits for. The tests rely on
        // its total of 175000 in their arithmetic.
        model->addService(model->services().first());
        if (!quoted(*page))
            return nullptr;
        return page;
    }

    static PaymentPanel *panel(const CashierPage &page) { return page.paymentPanel(); }

    // Picks a method the way the keyboard does on the closed list (which reports it as chosen).
    static void chooseMethod(const CashierPage &page, qsizetype index, const QString &method)
    {
        QComboBox *combo = panel(page)->methodInput(index);
        QVERIFY(combo);
        // Looked up by the method's code in the item data, not by the visible text. An unknown
        // code gives -1 and stops here, before the loops below would step towards a row that does
        // not exist.
        const int target = combo->findData(method);
        QVERIFY(target >= 0);
        combo->setFocus();
        while (combo->currentIndex() < target)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > target)
            QTest::keyClick(combo, Qt::Key_Up);
        // The same index addresses the row in the panel and the line in the model, so this shows
        // that the key presses reached the right line.
        QCOMPARE(page.model()->paymentLines().at(index).method, method);
    }

    // Replaces what the amount input holds, as a cashier who selects it all and types.
    static void typeAmount(const CashierPage &page, qsizetype index, const QString &text)
    {
        QLineEdit *input = panel(page)->amountInput(index);
        QVERIFY(input);
        input->setFocus();
        // Selecting everything first makes the typed text replace the old amount instead of being
        // added to it.
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        // Typing an empty string sends no key at all and would leave the old amount selected but
        // in place, so clearing needs a key of its own.
        if (text.isEmpty())
            QTest::keyClick(input, Qt::Key_Backspace);
        else
            QTest::keyClicks(input, text);
        QCOMPARE(page.model()->paymentLines().at(index).amount, text);
    }

    static void chooseType(const CashierPage &page, const QString &type)
    {
        // Anything other than CICILAN presses the full payment button; a misspelt type is then
        // caught by the comparison with the model below.
        const QString button = type == u"CICILAN"_s ? u"installmentButton"_s : u"fullPaymentButton"_s;
        QTest::mouseClick(page.findChild<QPushButton *>(button), Qt::LeftButton);
        QCOMPARE(page.model()->transactionType(), type);
    }

    // Accepts the date the dialog opens with, without touching the calendar. With no date chosen
    // before, that is today plus seven days.
    static void pickDueDate(const CashierPage &page)
    {
        QTest::mouseClick(page.findChild<QPushButton *>(u"dueDateButton"_s), Qt::LeftButton);
        DueDateDialog *dialog = nullptr;
        // The dialog is waited for rather than expected right after the click, and then looked up
        // among the page's children.
        QTRY_VERIFY((dialog = visibleChild<DueDateDialog>(page)) != nullptr);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"pickButton"_s), Qt::LeftButton);
        QTRY_VERIFY(page.model()->dueDate().has_value());
    }

    // Needs a page with exactly one payment line, which is what readyPage() gives. With two
    // entries, i = 0 fills the existing line and i = 1 presses the add button once and fills the
    // second.
    static void enterLines(const CashierPage &page, const Lines &lines)
    {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::mouseClick(page.findChild<QPushButton *>(u"addPaymentButton"_s), Qt::LeftButton);
            // Catches a page that started with more than one line, or an add button that did
            // nothing, before an amount lands in the wrong row.
            QCOMPARE(page.model()->paymentLines().size(), i + 1);
            // The method comes before the amount because changing the method of a single line
            // rewrites its amount: QRIS fills in the total and cash empties it. The other way
            // round, the typed amount could be lost.
            chooseMethod(page, i, lines.at(i).method);
            typeAmount(page, i, lines.at(i).amount);
        }
    }

    static QPushButton *checkoutButton(const CashierPage &page)
    {
        return page.findChild<QPushButton *>(u"checkoutButton"_s);
    }

private Q_SLOTS:
    // Runs once before all the tests, so each page is built with the application theme already in
    // place. The cast holds because QTEST_MAIN creates a QApplication for a widgets test.
    void initTestCase() { Theme::applyAppTheme(*static_cast<QApplication *>(QCoreApplication::instance())); }

    // Each test gets its own portal and clinic, so request counts start from zero and a held or
    // lost checkout cannot carry over into the next test.
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
        m_clinic = std::make_unique<Clinic>(*m_portal);
    }

    void cleanup()
    {
        m_clinic.reset();
        m_portal.reset();
    }

    // ---- the panel follows the model -----------------------------------------------------------

    // The calculator shows the split as it is typed, and only the cash line gives change.
    void calculatorFollowsTheLines()
    {
        auto page = readyPage();
        QVERIFY(page);
        PaymentPanel *payment = panel(*page);
        QCOMPARE(labelText(*payment, u"calcTotal"_s), u"Rp 175.000"_s);
        QVERIFY(!shown(*payment, u"calcShortRow"_s)); // nothing received yet

        // 175000 less the 100000 received leaves 75000 short, the figure expected below.
        typeAmount(*page, 0, u"100000"_s);
        QCOMPARE(labelText(*payment, u"calcReceived"_s), u"Rp 100.000"_s);
        QVERIFY(shown(*payment, u"calcShortRow"_s));
        QCOMPARE(labelText(*payment, u"calcShort"_s), u"Rp 75.000"_s);

        // The first entry overwrites the 100000 typed above and the second adds a line. QRIS takes
        // 100000 of the 175000, cash meets the other 75000 and gives back 25000: received 200000,
        // applied 175000.
        enterLines(*page, {line(u"QRIS"_s, u"100000"_s), line(u"CASH"_s, u"100000"_s)});
        QCOMPARE(labelText(*payment, u"calcReceived"_s), u"Rp 200.000"_s);
        QCOMPARE(labelText(*payment, u"calcApplied"_s), u"Rp 175.000"_s);
        QCOMPARE(labelText(*payment, u"calcChange"_s), u"Rp 25.000"_s);
        QVERIFY(!shown(*payment, u"calcShortRow"_s));
        QVERIFY(!shown(*payment, u"calcError"_s));
        // Amounts never ask for a quote.
        const qsizetype quotes = m_clinic->quotes().size();
        typeAmount(*page, 1, u"150000"_s);
        // A request may still be waiting on a timer, so an unchanged count alone would prove
        // little. With no timer running and no calculation under way, the count below is final.
        QVERIFY(hasNoRunningTimer(*page->model()));
        QVERIFY(!page->model()->isCalculating());
        QCOMPARE(m_clinic->quotes().size(), quotes);

        // Swapped: the QRIS line now meets what cash left.
        chooseMethod(*page, 0, u"CASH"_s);
        // Both lines are cash for a moment between these two steps. The amounts are typed again
        // afterwards, so the check does not depend on what the method changes left in the inputs.
        chooseMethod(*page, 1, u"QRIS"_s);
        typeAmount(*page, 0, u"100000"_s);
        typeAmount(*page, 1, u"100000"_s);
        // The lines are settled in their order: cash takes 100000 and leaves 75000, so a QRIS
        // amount of 100000 is 25000 too much. The same two amounts were accepted above with QRIS
        // first, since cash may exceed the rest.
        QVERIFY(shown(*payment, u"calcError"_s));
        QCOMPARE(labelText(*payment, u"calcError"_s),
                 u"Nominal QRIS melebihi sisa tagihan. Kembalian hanya berlaku untuk Cash / Tunai."_s);
    }

    // ---- a single line follows the type and the method ---------------------------------------

    void singleLineFollowsTypeAndMethod()
    {
        auto page = readyPage();
        QVERIFY(page);
        QCOMPARE(page->model()->paymentLines().first().amount, QString()); // cash waits for the money

        // A method that gives no change is filled with the whole total. The model and the input
        // are both compared, since either could be changed without the other.
        chooseMethod(*page, 0, u"QRIS"_s);
        QCOMPARE(page->model()->paymentLines().first().amount, u"175000"_s);
        QCOMPARE(panel(*page)->amountInput(0)->text(), u"175000"_s);
        chooseMethod(*page, 0, u"CASH"_s);
        QCOMPARE(page->model()->paymentLines().first().amount, QString());
        // Chosen a second time to show that the filling happens on each change to QRIS here and
        // not just on the first.
        chooseMethod(*page, 0, u"QRIS"_s);
        QCOMPARE(page->model()->paymentLines().first().amount, u"175000"_s);

        // An installment may not start fully paid; back on a full payment the due date goes.
        chooseType(*page, u"CICILAN"_s);
        // The 175000 that QRIS had filled in is gone after the switch to an installment, so the
        // cashier has to enter the part being paid now.
        QCOMPARE(page->model()->paymentLines().first().amount, QString());
        QVERIFY(shown(*page, u"installmentSection"_s));
        QVERIFY(!shown(*page, u"calculatorBox"_s));
        QCOMPARE(checkoutButton(*page)->text(), u"Simpan Transaksi Cicilan"_s);
        QCOMPARE(page->findChild<QPushButton *>(u"dueDateField"_s)->text(), u"Pilih tanggal jatuh tempo"_s);
        pickDueDate(*page);
        QCOMPARE(page->findChild<QPushButton *>(u"dueDateField"_s)->text(),
                 fmtDate(QJsonValue(Cashier::ymd(QDate::currentDate().addDays(7)))));
        // Going back undoes the installment as a whole: the date is dropped, the section is
        // hidden, the button text changes back and the QRIS line is filled with 175000 again.
        chooseType(*page, u"LUNAS"_s);
        QVERIFY(!page->model()->dueDate().has_value());
        QCOMPARE(page->model()->paymentLines().first().amount, u"175000"_s);
        QVERIFY(!shown(*page, u"installmentSection"_s));
        QCOMPARE(checkoutButton(*page)->text(), u"Selesaikan Transaksi Lunas"_s);

        // A new quote empties the single line again and fills it from the new total.
        QTest::keyClicks(page->findChild<QLineEdit *>(u"discountAmountInput"_s), u"25000"_s);
        // The start of the calculation has to be seen first. The old quote is still there right
        // after typing, and quoted() could accept it at once, before the discount was sent.
        QTRY_VERIFY(page->model()->isCalculating());
        QVERIFY(quoted(*page));
        // 175000 less the discount of 25000 gives 150000. The line follows because it is the only
        // one and its method is QRIS.
        QCOMPARE(page->model()->paymentLines().first().amount, u"150000"_s);
    }

    // Two rounds: the first opens with no date and picks a week ahead, the second opens on that
    // date and picks thirty days ahead. The round with thirty days shows that a date other than
    // the suggested one is taken over.
    void dueDatePickerBounds()
    {
        auto page = readyPage();
        QVERIFY(page);
        chooseType(*page, u"CICILAN"_s);
        const QDate today = QDate::currentDate();
        for (const QDate expected : {today.addDays(7), today.addDays(30)}) {
            // The date field opens the same dialog as the button next to it, which is used for the
            // cancel case below and in pickDueDate().
            QTest::mouseClick(page->findChild<QPushButton *>(u"dueDateField"_s), Qt::LeftButton);
            DueDateDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = visibleChild<DueDateDialog>(*page)) != nullptr);
            QCOMPARE(dialog->calendar()->minimumDate(), today);
            // The last day of the fifth year ahead, whatever today's day and month: any day in
            // 2030 gives 31 December 2035.
            QCOMPARE(dialog->calendar()->maximumDate(), QDate(today.year() + 5, 12, 31));
            // The first time a week ahead; afterwards the date chosen before.
            QCOMPARE(dialog->selectedDate(), page->model()->dueDate().value_or(today.addDays(7)));
            // The due date is unset in the first round only, so the picture is taken once and
            // shows the suggested date. Without the environment variable nothing is written.
            if (const QString folder = qEnvironmentVariable("NOLVARI_SCREENSHOT_DIR");
                !folder.isEmpty() && !page->model()->dueDate() && QDir().mkpath(folder))
                QVERIFY(dialog->grab().save(folder + u"/cashier_due_date_dialog.png"_s));
            dialog->calendar()->setSelectedDate(expected);
            QTest::mouseClick(dialog->findChild<QPushButton *>(u"pickButton"_s), Qt::LeftButton);
            QTRY_COMPARE(page->model()->dueDate().value_or(QDate()), expected);
        }
        // Cancelling keeps the date.
        QTest::mouseClick(page->findChild<QPushButton *>(u"dueDateButton"_s), Qt::LeftButton);
        DueDateDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleChild<DueDateDialog>(*page)) != nullptr);
        // Selects a date other than the stored one, so that a cancel which took the selection over
        // would show up as today instead of today plus thirty days.
        dialog->calendar()->setSelectedDate(today);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!visibleChild<DueDateDialog>(*page));
        QCOMPARE(page->model()->dueDate().value_or(QDate()), today.addDays(30));
    }

    void oneToFiveLines()
    {
        auto page = readyPage();
        QVERIFY(page);
        auto *add = page->findChild<QPushButton *>(u"addPaymentButton"_s);
        // The last remaining line cannot be removed, so its button is hidden; the end of this test
        // checks the same after removing the others.
        QVERIFY(!panel(*page)->removeButton(0)->isVisible());
        // Starts at 1 because the page opens with one line: four clicks make five.
        for (int i = 1; i < Cashier::MaxPaymentLines; ++i)
            QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(page->model()->paymentLines().size(), 5);
        QCOMPARE(page->model()->paymentLines().last().method, u"TRANSFER"_s);
        QCOMPARE(panel(*page)->lineCount(), 5);
        QVERIFY(!add->isEnabled());
        // A sixth line cannot be added.
        add->click();
        QCOMPARE(page->model()->paymentLines().size(), 5);

        typeAmount(*page, 2, u"30000"_s);
        // Removing the second line moves the later ones up by one, so the 30000 typed at index 2
        // is expected at index 1, in the model and in the input alike.
        QTest::mouseClick(panel(*page)->removeButton(1), Qt::LeftButton);
        QCOMPARE(page->model()->paymentLines().size(), 4);
        QCOMPARE(page->model()->paymentLines().at(1).amount, u"30000"_s); // the third became the second
        QCOMPARE(panel(*page)->amountInput(1)->text(), u"30000"_s);
        QVERIFY(add->isEnabled());
        // Buttons are looked up again on each pass because the rows move up. Three passes take the
        // four lines down to one.
        while (page->model()->paymentLines().size() > 1)
            QTest::mouseClick(panel(*page)->removeButton(0), Qt::LeftButton);
        QVERIFY(!panel(*page)->removeButton(0)->isVisible());
    }

    // ---- the checkout button --------------------------------------------------------------------

    void aRefusedCheckoutIsThePageMessage()
    {
        auto page = readyPage();
        QVERIFY(page);
        enterLines(*page, {line(u"CASH"_s, u"174999"_s)});
        // A short amount does not disable the button. The cashier can press it and is told what is
        // missing, here 175000 - 174999 = 1.
        QVERIFY(checkoutButton(*page)->isEnabled());
        QTest::mouseClick(checkoutButton(*page), Qt::LeftButton);
        // Compared without waiting: the refusal comes during the click itself, before anything is
        // sent, as the empty list of checkouts below confirms.
        QCOMPARE(page->model()->pageMessage(), u"Transaksi Lunas masih kurang Rp 1."_s);
        QVERIFY(shown(*page, u"pageMessageBox"_s));
        QCOMPARE(labelText(*page, u"pageMessage"_s), u"Transaksi Lunas masih kurang Rp 1."_s);
        QVERIFY(!page->model()->isCheckingOut());
        QVERIFY(m_clinic->checkouts().isEmpty());
        // A refusal leaves the typed amount alone, so the cashier corrects it instead of starting
        // over.
        QCOMPARE(page->model()->paymentLines().first().amount, u"174999"_s);
        QCOMPARE(panel(*page)->amountInput(0)->text(), u"174999"_s);
    }

    void aCheckoutShowsTheSaleAndThenStartsTheNext()
    {
        auto page = readyPage();
        QVERIFY(page);
        typeAmount(*page, 0, u"200000"_s);
        QTest::keyClicks(page->findChild<QPlainTextEdit *>(u"notesInput"_s), u"Titip kembalian"_s);
        QCOMPARE(page->model()->notes(), u"Titip kembalian"_s);

        // An answer held back, to see the busy button.
        auto slow = std::make_shared<AnswerGate>();
        // Has to be set before the click; otherwise the answer could arrive before the busy state
        // is looked at.
        m_clinic->holdCheckouts(slow);
        QTest::mouseClick(checkoutButton(*page), Qt::LeftButton);
        QTRY_VERIFY(page->model()->isCheckingOut());
        // The finder returns a QPushButton, and isBusy() belongs to the subclass. The cast relies
        // on the page building this button as a BusyButton.
        auto *button = static_cast<BusyButton *>(checkoutButton(*page));
        QVERIFY(button->isBusy());
        QVERIFY(!button->isEnabled());
        // A second click while it runs sends nothing more.
        button->click();
        // Opened after the second click, so that click falls inside the running checkout. The
        // single recorded checkout below shows that it sent nothing.
        slow->open();
        CheckoutSuccessDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleChild<CheckoutSuccessDialog>(*page)) != nullptr, 5000);
        QCOMPARE(m_clinic->checkouts().size(), 1);
        QCOMPARE(m_clinic->checkouts().first().jsonValue(u"notes"_s).toString(), u"Titip kembalian"_s);
        // 200000 in cash against a total of 175000.
        QCOMPARE(dialog->data().value(u"change_amount"_s).toDouble(), 25000.0);
        // The cart stays on screen behind the dialog until it is closed.
        QCOMPARE(page->findChildren<QWidget *>(u"cartLine"_s).size(), 1);
        dialog->findChild<QPushButton *>(u"doneButton"_s)->click();

        // Closing the dialog is what starts the next sale: cart, amount and notes are emptied, but
        // the patient stays chosen.
        QTRY_VERIFY(page->model()->cart().isEmpty());
        QVERIFY(shown(*page, u"cartEmpty"_s));
        QCOMPARE(page->model()->patientNoRm(), u"000655"_s);
        QCOMPARE(panel(*page)->lineCount(), 1);
        QCOMPARE(panel(*page)->amountInput(0)->text(), QString());
        QCOMPARE(page->findChild<QPlainTextEdit *>(u"notesInput"_s)->toPlainText(), QString());
        QVERIFY(!checkoutButton(*page)->isEnabled()); // no quote for an empty cart
    }

    // A slip of the fingers in the cash received shows its change in a question first; "Periksa
    // Lagi" (the default, also on Enter) goes back to the amount, the confirmation sends it.
    void largeChangeIsShownAndConfirmedFirst()
    {
        auto page = readyPage();
        QVERIFY(page);
        // The dots are read as thousands separators: 1750000000 less 175000 gives the change of
        // 1749825000 expected below.
        typeAmount(*page, 0, u"1.750.000.000"_s);
        QTest::mouseClick(checkoutButton(*page), Qt::LeftButton);
        ChangeConfirmDialog *question = nullptr;
        QTRY_VERIFY((question = visibleChild<ChangeConfirmDialog>(*page)) != nullptr);
        QCOMPARE(labelText(*question, u"changeFigure"_s), u"Kembalian Rp 1.749.825.000"_s);
        QCOMPARE(labelText(*question, u"changeMessage"_s), ChangeConfirmDialog::message(1749825000, 175000));
        QVERIFY(labelText(*question, u"changeMessage"_s).contains(u"Rp 175.000"_s));
        // Qt reports a focus widget only for the active window, so the dialog must be activated
        // before the focus can be checked and a key press sent to it.
        QVERIFY(keyboard::activate(question));
        QCOMPARE(QApplication::focusWidget(), question->findChild<QPushButton *>(u"checkAgainButton"_s));
        keyboard::press(Qt::Key_Return);
        QTRY_VERIFY(!visibleChild<ChangeConfirmDialog>(*page));
        QCoreApplication::processEvents(); // the answer reaches the checkout from the event loop
        QVERIFY(!page->model()->isCheckingOut());
        QVERIFY(m_clinic->checkouts().isEmpty());
        QCOMPARE(panel(*page)->amountInput(0)->text(), u"1.750.000.000"_s);

        // Declining is not remembered: the same amount brings the same question again, and the
        // checkout goes out after the confirmation.
        QTest::mouseClick(checkoutButton(*page), Qt::LeftButton);
        QTRY_VERIFY((question = visibleChild<ChangeConfirmDialog>(*page)) != nullptr);
        QTest::mouseClick(question->findChild<QPushButton *>(u"confirmChangeButton"_s), Qt::LeftButton);
        CheckoutSuccessDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleChild<CheckoutSuccessDialog>(*page)) != nullptr, 5000);
        QCOMPARE(m_clinic->checkouts().size(), 1);
        dialog->findChild<QPushButton *>(u"doneButton"_s)->click();
        QTRY_VERIFY(page->model()->cart().isEmpty());
    }

    void aLostAnswerAsksBeforeSendingAgain()
    {
        // The shorter timeout keeps the wait for a lost answer brief; the other tests use eight
        // seconds.
        auto page = readyPage({1280, 900}, 1500ms);
        QVERIFY(page);
        typeAmount(*page, 0, u"200000"_s);

        m_clinic->setCheckoutLoss(Clinic::Loss::CloseConnection);
        QTest::mouseClick(checkoutButton(*page), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->model()->isCheckingOut(), 10000);
        // Lifted after the whole attempt has ended, so any repeated request within that attempt
        // loses its answer as well and the outcome stays unknown.
        m_clinic->setCheckoutLoss(Clinic::Loss::None);
        QVERIFY(page->model()->isCheckoutOutcomeUnknown());
        QVERIFY(shown(*page, u"pageMessageBox"_s));
        QVERIFY2(labelText(*page, u"pageMessage"_s).startsWith(u"Jawaban server hilang"_s),
                 qPrintable(labelText(*page, u"pageMessage"_s)));
        QVERIFY(labelText(*page, u"pageMessage"_s).contains(u"Riwayat Transaksi"_s));
        QVERIFY(!visibleChild<CheckoutSuccessDialog>(*page));
        // The number of requests in the lost attempt is not fixed here. Its size serves as the
        // base for the later counts, which must stay equal after a cancel and grow by one after a
        // confirmation.
        const QList<RecordedRequest> lost = m_clinic->checkouts();
        QVERIFY(!lost.isEmpty());
        // Kept to compare with the key of the resend below.
        const QByteArray key = lost.first().header("Idempotency-Key");
        const QString folder = qEnvironmentVariable("NOLVARI_SCREENSHOT_DIR");
        const bool grab = !folder.isEmpty() && QDir().mkpath(folder);
        if (grab)
            QVERIFY(page->grab().save(folder + u"/cashier_checkout_unknown.png"_s));

        // A changed cart: the question says it would be a new sale; cancelled, nothing is sent.
        QTest::keyClicks(page->findChild<QPlainTextEdit *>(u"notesInput"_s), u"x"_s);
        QTest::mouseClick(checkoutButton(*page), Qt::LeftButton);
        ResendConfirmDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = visibleChild<ResendConfirmDialog>(*page)) != nullptr);
        QCOMPARE(labelText(*confirm, u"resendMessage"_s), ResendConfirmDialog::message(false));
        QTest::mouseClick(confirm->findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!visibleChild<ResendConfirmDialog>(*page));
        QCoreApplication::processEvents(); // the answer reaches the checkout from the event loop
        QVERIFY(!page->model()->isCheckingOut());
        QCOMPARE(m_clinic->checkouts().size(), lost.size());

        // The same cart again: confirmed, it goes with the same key and the portal answers.
        page->findChild<QPlainTextEdit *>(u"notesInput"_s)->clear();
        // With the note removed, the content equals that of the lost attempt again, which is why
        // the question now carries the message for the same sale.
        QCOMPARE(page->model()->notes(), QString());
        QTest::mouseClick(checkoutButton(*page), Qt::LeftButton);
        QTRY_VERIFY((confirm = visibleChild<ResendConfirmDialog>(*page)) != nullptr);
        QCOMPARE(labelText(*confirm, u"resendMessage"_s), ResendConfirmDialog::message(true));
        if (grab)
            QVERIFY(confirm->grab().save(folder + u"/cashier_resend_confirm.png"_s));
        QTest::mouseClick(confirm->findChild<QPushButton *>(u"confirmResendButton"_s), Qt::LeftButton);
        CheckoutSuccessDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleChild<CheckoutSuccessDialog>(*page)) != nullptr, 5000);
        QCOMPARE(m_clinic->checkouts().size(), lost.size() + 1);
        QCOMPARE(m_clinic->checkouts().last().header("Idempotency-Key"), key);
        dialog->findChild<QPushButton *>(u"doneButton"_s)->click();
        QTRY_VERIFY(page->model()->cart().isEmpty());
        // The warning about the unknown outcome goes away once the resend has been answered and
        // the dialog closed.
        QVERIFY(!shown(*page, u"pageMessageBox"_s));
    }

    // ---- screenshots -------------------------------------------------------------------------

    void screenshots()
    {
        const QString folder = qEnvironmentVariable("NOLVARI_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NOLVARI_SCREENSHOT_DIR is not set");
        QVERIFY(QDir().mkpath(folder));

        // Taller than the default page, for the pictures. The assertions here only make sure that
        // each state was reached and each file was written.
        auto page = readyPage({1280, 1000});
        QVERIFY(page);
        enterLines(*page, {line(u"QRIS"_s, u"100000"_s), line(u"CASH"_s, u"100000"_s)});
        QTest::keyClicks(page->findChild<QPlainTextEdit *>(u"notesInput"_s), u"Kembalian diberikan tunai"_s);
        // Gives the event loop time for layout and painting before the grab.
        QTest::qWait(100);
        QVERIFY(page->findChild<QWidget *>(u"summaryPanel"_s)
                    ->grab()
                    .save(folder + u"/cashier_payment_lunas.png"_s));
        QVERIFY(page->grab().save(folder + u"/cashier_payment_page.png"_s));

        // The new page is made ready while the old one still exists; the old page is destroyed by
        // the assignment.
        page = readyPage({1280, 1000});
        QVERIFY(page);
        // The type is set before the amount because switching to an installment can empty the
        // single line.
        chooseType(*page, u"CICILAN"_s);
        pickDueDate(*page);
        enterLines(*page, {line(u"CASH"_s, u"100000"_s)});
        QTest::qWait(100);
        QVERIFY(page->findChild<QWidget *>(u"summaryPanel"_s)
                    ->grab()
                    .save(folder + u"/cashier_payment_cicilan.png"_s));

        // A narrow window stacks the panels; the payment part keeps its lines readable.
        page = readyPage({900, 1000});
        QVERIFY(page);
        // The transfer takes 75000 of the 175000, cash meets the other 100000 and 50000 is change,
        // so the narrow picture has a change row to show.
        enterLines(*page, {line(u"TRANSFER"_s, u"75000"_s), line(u"CASH"_s, u"150000"_s)});
        QTest::qWait(100);
        QVERIFY(page->findChild<QWidget *>(u"summaryPanel"_s)
                    ->grab()
                    .save(folder + u"/cashier_payment_narrow.png"_s));
    }
};

// Supplies main() with a QApplication and runs the private slots as tests. The .moc file is
// included after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCashierCheckout)
#include "test_cashier_checkout.moc"
