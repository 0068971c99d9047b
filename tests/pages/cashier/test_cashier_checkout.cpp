// The payment half of the cashier page, driven through its widgets against a scripted portal:
// the rules a checkout is held to, the single line that follows the type and the method, the
// five lines, a refused checkout that keeps everything, the next sale after a success, and a
// checkout whose answer is lost, sent again with the same Idempotency-Key after a confirmation.

#include "cashier_fixture.h"
#include "pages/cashier/cashier_page.h"
#include "pages/cashier/checkout_success_dialog.h"
#include "pages/cashier/due_date_dialog.h"
#include "pages/cashier/patient_picker_dialog.h"
#include "pages/cashier/payment_panel.h"
#include "pages/cashier/picker_list.h"
#include "pages/cashier/resend_confirm_dialog.h"
#include "pages/cashier/service_picker_dialog.h"
#include "support/scripted_portal.h"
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

const QString connectionPrefix = u"Tidak dapat terhubung ke server."_s;

template<typename T> T *visibleChild(const QWidget &parent)
{
    for (T *child : parent.findChildren<T *>()) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

QString labelText(const QWidget &parent, const QString &name)
{
    const auto *label = parent.findChild<QLabel *>(name);
    return label ? label->text() : u"<missing>"_s;
}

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

    enum class Loss
    {
        None,
        CloseConnection,
        NeverRespond
    };

    std::unique_ptr<ScriptedPortal> m_portal;
    std::unique_ptr<Clinic> m_clinic;
    Loss m_loss = Loss::None;
    QList<ScriptedAnswer> m_checkoutAnswers;
    int m_sales = 0;

    // A plausible answer of the portal for a checkout body: the quote of the fixture and the lines
    // as sent.
    QJsonObject answerFor(const QJsonObject &body)
    {
        const QJsonObject quote = quoteFor(body);
        const double grand = quote.value(u"grand_total"_s).toDouble();
        double sent = 0;
        QJsonArray payments;
        for (const QJsonValue &value : body.value(u"payments"_s).toArray()) {
            const QJsonObject payment = value.toObject();
            sent += payment.value(u"amount"_s).toDouble();
            payments.append(payment);
        }
        const double paid = std::min(sent, grand);
        ++m_sales;
        return {{u"transaction_no"_s, u"TRX-26%1"_s.arg(m_sales, 4, 10, QChar(u'0'))},
                {u"invoice_no"_s, u"INV/26/%1"_s.arg(m_sales, 5, 10, QChar(u'0'))},
                {u"invoice_id"_s, m_sales},
                {u"transaction_type"_s, body.value(u"transaction_type"_s)},
                {u"patient_name"_s, body.value(u"patient_name"_s)},
                {u"no_rm"_s, body.value(u"no_rm"_s)},
                {u"amount_paid"_s, paid},
                {u"amount_received"_s, sent},
                {u"change_amount"_s, sent - paid},
                {u"outstanding_amount"_s, grand - paid},
                {u"due_at"_s, body.value(u"due_at"_s)},
                {u"paid_at"_s, u"2026-08-05 10:00:00"_s},
                {u"cashier_name"_s, u"Sari Lestari"_s},
                {u"payments"_s, payments},
                {u"quote"_s, quote}};
    }

    void scriptCheckouts()
    {
        m_portal->scriptHandler("POST", cashierPath, [this](const RecordedRequest &request) {
            const QJsonObject body = request.json.value_or(QJsonObject());
            if (body.value(u"action"_s).toString() != u"checkout"_s)
                return ok(quoteFor(body));
            if (m_loss == Loss::CloseConnection)
                return ScriptedAnswer::closeConnection();
            if (m_loss == Loss::NeverRespond)
                return ScriptedAnswer::neverRespond();
            if (!m_checkoutAnswers.isEmpty())
                return m_checkoutAnswers.takeFirst();
            return ok(answerFor(body));
        });
    }

    QList<RecordedRequest> checkouts() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : m_portal->requestsTo(cashierPath)) {
            if (request.method == "POST" && request.jsonValue(u"action"_s).toString() == u"checkout"_s)
                found.append(request);
        }
        return found;
    }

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

    static bool quoted(const CashierPage &page)
    {
        return QTest::qWaitFor([&] { return !page.isCalculating() && page.quote().has_value(); }, 5000);
    }

    // A page with an open shift, patient 000655 (no SKTM) and Terapi Wicara: a total of 175.000.
    std::unique_ptr<CashierPage> readyPage(QSize size = {1280, 900}, std::chrono::milliseconds timeout = 8s)
    {
        auto page = openPage(size, timeout);
        if (!QTest::qWaitFor([&] { return page->context() && !page->isLoadingServices(); }, 5000))
            return nullptr;

        QTest::mouseClick(page->findChild<QWidget *>(u"patientBox"_s), Qt::LeftButton, {}, QPoint(30, 20));
        PatientPickerDialog *patients = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    patients = visibleChild<PatientPickerDialog>(*page);
                    return patients && !patients->isLoading() && patients->rows().size() > 1;
                },
                5000))
            return nullptr;
        auto *patientList = patients->findChild<PickerList *>();
        QTest::mouseClick(patientList->viewport(), Qt::LeftButton, {}, patientList->rowRect(1).center());
        if (!QTest::qWaitFor([&] { return page->patientNoRm() == u"000655"_s; }, 3000))
            return nullptr;

        page->findChild<QPushButton *>(u"addServiceButton"_s)->click();
        ServicePickerDialog *services = nullptr;
        if (!QTest::qWaitFor([&] { return (services = visibleChild<ServicePickerDialog>(*page)) != nullptr; },
                             3000))
            return nullptr;
        auto *serviceList = services->findChild<PickerList *>();
        QTest::mouseClick(serviceList->viewport(), Qt::LeftButton, {}, serviceList->rowRect(0).center());
        if (!QTest::qWaitFor([&] { return page->cart().size() == 1; }, 3000) || !quoted(*page))
            return nullptr;
        return page;
    }

    static PaymentPanel *panel(const CashierPage &page) { return page.paymentPanel(); }

    // Picks a method the way the keyboard does on the closed list (which reports it as chosen).
    static void chooseMethod(const CashierPage &page, qsizetype index, const QString &method)
    {
        QComboBox *combo = panel(page)->methodInput(index);
        QVERIFY(combo);
        const int target = combo->findData(method);
        QVERIFY(target >= 0);
        combo->setFocus();
        while (combo->currentIndex() < target)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > target)
            QTest::keyClick(combo, Qt::Key_Up);
        QCOMPARE(page.paymentLines().at(index).method, method);
    }

    // Replaces what the amount input holds, as a cashier who selects it all and types.
    static void typeAmount(const CashierPage &page, qsizetype index, const QString &text)
    {
        QLineEdit *input = panel(page)->amountInput(index);
        QVERIFY(input);
        input->setFocus();
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(input, Qt::Key_Backspace);
        else
            QTest::keyClicks(input, text);
        QCOMPARE(page.paymentLines().at(index).amount, text);
    }

    static void chooseType(const CashierPage &page, const QString &type)
    {
        const QString button = type == u"CICILAN"_s ? u"installmentButton"_s : u"fullPaymentButton"_s;
        QTest::mouseClick(page.findChild<QPushButton *>(button), Qt::LeftButton);
        QCOMPARE(page.transactionType(), type);
    }

    static void pickDueDate(const CashierPage &page)
    {
        QTest::mouseClick(page.findChild<QPushButton *>(u"dueDateButton"_s), Qt::LeftButton);
        DueDateDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleChild<DueDateDialog>(page)) != nullptr);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"pickButton"_s), Qt::LeftButton);
        QTRY_VERIFY(page.dueDate().has_value());
    }

    static void enterLines(const CashierPage &page, const Lines &lines)
    {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::mouseClick(page.findChild<QPushButton *>(u"addPaymentButton"_s), Qt::LeftButton);
            QCOMPARE(page.paymentLines().size(), i + 1);
            chooseMethod(page, i, lines.at(i).method);
            typeAmount(page, i, lines.at(i).amount);
        }
    }

    static QPushButton *checkoutButton(const CashierPage &page)
    {
        return page.findChild<QPushButton *>(u"checkoutButton"_s);
    }

private Q_SLOTS:
    void initTestCase() { Theme::applyAppTheme(*static_cast<QApplication *>(QCoreApplication::instance())); }

    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
        m_clinic = std::make_unique<Clinic>(*m_portal);
        scriptCheckouts();
        m_loss = Loss::None;
        m_checkoutAnswers.clear();
    }

    void cleanup()
    {
        m_clinic.reset();
        m_portal.reset();
    }

    // ---- the rules of a checkout --------------------------------------------------------------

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

        auto page = readyPage();
        QVERIFY(page);
        chooseType(*page, type);
        if (withDueDate)
            pickDueDate(*page);
        enterLines(*page, lines);
        QVERIFY(checkoutButton(*page)->isEnabled());
        QTest::mouseClick(checkoutButton(*page), Qt::LeftButton);

        if (!refusal.isEmpty()) {
            QCOMPARE(page->pageMessage(), refusal);
            QVERIFY(shown(*page, u"pageMessageBox"_s));
            QTest::qWait(50);
            QVERIFY(checkouts().isEmpty());
            QCOMPARE(page->cart().size(), 1);
            QCOMPARE(page->paymentLines().size(), lines.size());
            return;
        }

        CheckoutSuccessDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleChild<CheckoutSuccessDialog>(*page)) != nullptr, 5000);
        QCOMPARE(checkouts().size(), 1);
        const RecordedRequest request = checkouts().first();
        QCOMPARE(request.jsonValue(u"payments"_s).toArray(), sent);
        QCOMPARE(request.jsonValue(u"transaction_type"_s).toString(), type);
        QCOMPARE(request.jsonValue(u"no_rm"_s).toString(), u"000655"_s);
        QCOMPARE(request.jsonValue(u"shift_code"_s).toString(), u"PAGI"_s);
        if (type == u"CICILAN"_s)
            QCOMPARE(request.jsonValue(u"due_at"_s).toString(),
                     Cashier::ymd(QDate::currentDate().addDays(7)));
        else
            QVERIFY(request.jsonValue(u"due_at"_s).isUndefined());
        QVERIFY(!QUuid::fromString(QString::fromLatin1(request.header("Idempotency-Key"))).isNull());
        QCOMPARE(page->pageMessage(), QString());
        dialog->findChild<QPushButton *>(u"doneButton"_s)->click();
        QTRY_VERIFY(page->cart().isEmpty());
    }

    // The calculator shows the split as it is typed, and only the cash line gives change.
    void calculatorFollowsTheLines()
    {
        auto page = readyPage();
        QVERIFY(page);
        PaymentPanel *payment = panel(*page);
        QCOMPARE(labelText(*payment, u"calcTotal"_s), u"Rp 175.000"_s);
        QVERIFY(!shown(*payment, u"calcShortRow"_s)); // nothing received yet

        typeAmount(*page, 0, u"100000"_s);
        QCOMPARE(labelText(*payment, u"calcReceived"_s), u"Rp 100.000"_s);
        QVERIFY(shown(*payment, u"calcShortRow"_s));
        QCOMPARE(labelText(*payment, u"calcShort"_s), u"Rp 75.000"_s);

        enterLines(*page, {line(u"QRIS"_s, u"100000"_s), line(u"CASH"_s, u"100000"_s)});
        QCOMPARE(labelText(*payment, u"calcReceived"_s), u"Rp 200.000"_s);
        QCOMPARE(labelText(*payment, u"calcApplied"_s), u"Rp 175.000"_s);
        QCOMPARE(labelText(*payment, u"calcChange"_s), u"Rp 25.000"_s);
        QVERIFY(!shown(*payment, u"calcShortRow"_s));
        QVERIFY(!shown(*payment, u"calcError"_s));
        // Amounts never ask for a quote.
        const qsizetype quotes = m_clinic->quotes().size();
        typeAmount(*page, 1, u"150000"_s);
        QTest::qWait(CashierPage::QuoteDebounceMs + 150);
        QCOMPARE(m_clinic->quotes().size(), quotes);

        // Swapped: the QRIS line now meets what cash left.
        chooseMethod(*page, 0, u"CASH"_s);
        chooseMethod(*page, 1, u"QRIS"_s);
        typeAmount(*page, 0, u"100000"_s);
        typeAmount(*page, 1, u"100000"_s);
        QVERIFY(shown(*payment, u"calcError"_s));
        QCOMPARE(labelText(*payment, u"calcError"_s),
                 u"Nominal QRIS melebihi sisa tagihan. Kembalian hanya berlaku untuk Cash / Tunai."_s);
    }

    // ---- a single line follows the type and the method ---------------------------------------

    void singleLineFollowsTypeAndMethod()
    {
        auto page = readyPage();
        QVERIFY(page);
        QCOMPARE(page->paymentLines().first().amount, QString()); // cash waits for the money

        chooseMethod(*page, 0, u"QRIS"_s);
        QCOMPARE(page->paymentLines().first().amount, u"175000"_s);
        QCOMPARE(panel(*page)->amountInput(0)->text(), u"175000"_s);
        chooseMethod(*page, 0, u"CASH"_s);
        QCOMPARE(page->paymentLines().first().amount, QString());
        chooseMethod(*page, 0, u"QRIS"_s);
        QCOMPARE(page->paymentLines().first().amount, u"175000"_s);

        // An installment may not start fully paid; back on a full payment the due date goes.
        chooseType(*page, u"CICILAN"_s);
        QCOMPARE(page->paymentLines().first().amount, QString());
        QVERIFY(shown(*page, u"installmentSection"_s));
        QVERIFY(!shown(*page, u"calculatorBox"_s));
        QCOMPARE(checkoutButton(*page)->text(), u"Simpan Transaksi Cicilan"_s);
        QCOMPARE(page->findChild<QPushButton *>(u"dueDateField"_s)->text(), u"Pilih tanggal jatuh tempo"_s);
        pickDueDate(*page);
        QCOMPARE(page->findChild<QPushButton *>(u"dueDateField"_s)->text(),
                 fmtDate(QJsonValue(Cashier::ymd(QDate::currentDate().addDays(7)))));
        chooseType(*page, u"LUNAS"_s);
        QVERIFY(!page->dueDate().has_value());
        QCOMPARE(page->paymentLines().first().amount, u"175000"_s);
        QVERIFY(!shown(*page, u"installmentSection"_s));
        QCOMPARE(checkoutButton(*page)->text(), u"Selesaikan Transaksi Lunas"_s);

        // A new quote empties the single line again and fills it from the new total.
        QTest::keyClicks(page->findChild<QLineEdit *>(u"discountAmountInput"_s), u"25000"_s);
        QTRY_VERIFY(page->isCalculating());
        QVERIFY(quoted(*page));
        QCOMPARE(page->paymentLines().first().amount, u"150000"_s);
    }

    void dueDatePickerBounds()
    {
        auto page = readyPage();
        QVERIFY(page);
        chooseType(*page, u"CICILAN"_s);
        const QDate today = QDate::currentDate();
        for (const QDate expected : {today.addDays(7), today.addDays(30)}) {
            QTest::mouseClick(page->findChild<QPushButton *>(u"dueDateField"_s), Qt::LeftButton);
            DueDateDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = visibleChild<DueDateDialog>(*page)) != nullptr);
            QCOMPARE(dialog->calendar()->minimumDate(), today);
            QCOMPARE(dialog->calendar()->maximumDate(), QDate(today.year() + 5, 12, 31));
            // The first time a week ahead; afterwards the date chosen before.
            QCOMPARE(dialog->selectedDate(), page->dueDate().value_or(today.addDays(7)));
            if (const QString folder = qEnvironmentVariable("NOLVARI_SCREENSHOT_DIR");
                !folder.isEmpty() && !page->dueDate() && QDir().mkpath(folder))
                QVERIFY(dialog->grab().save(folder + u"/cashier_due_date_dialog.png"_s));
            dialog->calendar()->setSelectedDate(expected);
            QTest::mouseClick(dialog->findChild<QPushButton *>(u"pickButton"_s), Qt::LeftButton);
            QTRY_COMPARE(page->dueDate().value_or(QDate()), expected);
        }
        // Cancelling keeps the date.
        QTest::mouseClick(page->findChild<QPushButton *>(u"dueDateButton"_s), Qt::LeftButton);
        DueDateDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleChild<DueDateDialog>(*page)) != nullptr);
        dialog->calendar()->setSelectedDate(today);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!visibleChild<DueDateDialog>(*page));
        QCOMPARE(page->dueDate().value_or(QDate()), today.addDays(30));
    }

    void oneToFiveLines()
    {
        auto page = readyPage();
        QVERIFY(page);
        auto *add = page->findChild<QPushButton *>(u"addPaymentButton"_s);
        QVERIFY(!panel(*page)->removeButton(0)->isVisible());
        for (int i = 1; i < Cashier::MaxPaymentLines; ++i)
            QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(page->paymentLines().size(), 5);
        QCOMPARE(page->paymentLines().last().method, u"TRANSFER"_s);
        QCOMPARE(panel(*page)->lineCount(), 5);
        QVERIFY(!add->isEnabled());
        // A sixth line cannot be added.
        add->click();
        QCOMPARE(page->paymentLines().size(), 5);

        typeAmount(*page, 2, u"30000"_s);
        QTest::mouseClick(panel(*page)->removeButton(1), Qt::LeftButton);
        QCOMPARE(page->paymentLines().size(), 4);
        QCOMPARE(page->paymentLines().at(1).amount, u"30000"_s); // the third became the second
        QCOMPARE(panel(*page)->amountInput(1)->text(), u"30000"_s);
        QVERIFY(add->isEnabled());
        while (page->paymentLines().size() > 1)
            QTest::mouseClick(panel(*page)->removeButton(0), Qt::LeftButton);
        QVERIFY(!panel(*page)->removeButton(0)->isVisible());
    }

    // ---- failure and success -----------------------------------------------------------------

    void failedCheckoutKeepsEverything()
    {
        m_checkoutAnswers = {ScriptedAnswer::json(
            QJsonObject{{u"ok"_s, false},
                        {u"error"_s, u"cashier_shift_closed"_s},
                        {u"message"_s, u"Shift Kasir sudah ditutup. Buka shift terlebih dahulu."_s}},
            409)};
        auto page = readyPage();
        QVERIFY(page);
        chooseType(*page, u"CICILAN"_s);
        pickDueDate(*page);
        enterLines(*page, {line(u"QRIS"_s, u"50000"_s), line(u"CASH"_s, u"20000"_s)});
        QTest::keyClicks(page->findChild<QPlainTextEdit *>(u"notesInput"_s), u"Bayar sisa minggu depan"_s);
        const QDate due = *page->dueDate();

        QTest::mouseClick(checkoutButton(*page), Qt::LeftButton);
        QTRY_COMPARE(page->pageMessage(), u"Shift Kasir sudah ditutup. Buka shift terlebih dahulu."_s);
        QVERIFY(!page->isCheckingOut());
        QVERIFY(!visibleChild<CheckoutSuccessDialog>(*page));
        QCOMPARE(checkouts().size(), 1);
        QCOMPARE(checkouts().first().jsonValue(u"notes"_s).toString(), u"Bayar sisa minggu depan"_s);
        // A refusal is an answer: the outcome is known, nothing was recorded.
        QVERIFY(!page->isCheckoutOutcomeUnknown());

        QCOMPARE(page->cart().size(), 1);
        QCOMPARE(page->transactionType(), u"CICILAN"_s);
        QCOMPARE(page->dueDate().value_or(QDate()), due);
        QCOMPARE(page->paymentLines().size(), 2);
        QCOMPARE(page->paymentLines().at(0).amount, u"50000"_s);
        QCOMPARE(page->paymentLines().at(1).method, u"CASH"_s);
        QCOMPARE(page->notes(), u"Bayar sisa minggu depan"_s);
        QCOMPARE(page->patientNoRm(), u"000655"_s);
        QVERIFY(page->quote().has_value());
        QVERIFY(checkoutButton(*page)->isEnabled());
    }

    void successStartsTheNextSaleForThePatient()
    {
        auto page = readyPage();
        QVERIFY(page);
        typeAmount(*page, 0, u"200000"_s);
        QTest::keyClicks(page->findChild<QPlainTextEdit *>(u"notesInput"_s), u"Titip kembalian"_s);
        const qsizetype contexts = m_clinic->contextRequests().size();

        m_portal->scriptHandler("POST", cashierPath, [this](const RecordedRequest &request) {
            const QJsonObject body = request.json.value_or(QJsonObject());
            if (body.value(u"action"_s).toString() != u"checkout"_s)
                return ok(quoteFor(body));
            // A slow answer, to see the busy button.
            return ok(answerFor(body)).withDelay(400ms);
        });
        QTest::mouseClick(checkoutButton(*page), Qt::LeftButton);
        QTRY_VERIFY(page->isCheckingOut());
        auto *button = static_cast<BusyButton *>(checkoutButton(*page));
        QVERIFY(button->isBusy());
        QVERIFY(!button->isEnabled());
        // A second click while it runs sends nothing more.
        button->click();
        CheckoutSuccessDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleChild<CheckoutSuccessDialog>(*page)) != nullptr, 5000);
        QCOMPARE(checkouts().size(), 1);
        const QByteArray firstKey = checkouts().first().header("Idempotency-Key");
        QCOMPARE(dialog->data().value(u"change_amount"_s).toDouble(), 25000.0);
        // The cart stays on screen behind the dialog until it is closed.
        QCOMPARE(page->cart().size(), 1);
        dialog->findChild<QPushButton *>(u"doneButton"_s)->click();

        QTRY_VERIFY(page->cart().isEmpty());
        QCOMPARE(page->patientNoRm(), u"000655"_s);
        QCOMPARE(page->paymentLines().size(), 1);
        QCOMPARE(page->paymentLines().first().method, u"CASH"_s);
        QCOMPARE(page->paymentLines().first().amount, QString());
        QCOMPARE(page->transactionType(), u"LUNAS"_s);
        QCOMPARE(page->notes(), QString());
        QCOMPARE(page->findChild<QPlainTextEdit *>(u"notesInput"_s)->toPlainText(), QString());
        QVERIFY(!page->quote().has_value());
        QTRY_COMPARE(m_clinic->contextRequests().size(), contexts + 1);
        QCOMPARE(m_clinic->contextRequests().last().queryValue(u"no_rm"_s).value_or(QString()), u"000655"_s);
        QVERIFY(!checkoutButton(*page)->isEnabled()); // no quote for an empty cart

        // The same sale again is a new sale: a new key.
        page->findChild<QPushButton *>(u"addServiceButton"_s)->click();
        ServicePickerDialog *services = nullptr;
        QTRY_VERIFY((services = visibleChild<ServicePickerDialog>(*page)) != nullptr);
        auto *list = services->findChild<PickerList *>();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
        QVERIFY(quoted(*page));
        typeAmount(*page, 0, u"200000"_s);
        QTest::keyClicks(page->findChild<QPlainTextEdit *>(u"notesInput"_s), u"Titip kembalian"_s);
        QTest::mouseClick(checkoutButton(*page), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleChild<CheckoutSuccessDialog>(*page)) != nullptr, 5000);
        QCOMPARE(checkouts().size(), 2);
        QCOMPARE(checkouts().at(1).json->value(u"payments"_s), checkouts().at(0).json->value(u"payments"_s));
        QVERIFY(checkouts().at(1).header("Idempotency-Key") != firstKey);
        dialog->reject();
    }

    // ---- a lost answer -----------------------------------------------------------------------

    void lostAnswerIsResentWithTheSameKey_data()
    {
        QTest::addColumn<int>("loss");
        QTest::newRow("connection closed without an answer") << int(Loss::CloseConnection);
        QTest::newRow("no answer in time") << int(Loss::NeverRespond);
    }
    void lostAnswerIsResentWithTheSameKey()
    {
        QFETCH(int, loss);
        auto page = readyPage({1280, 900}, 1500ms);
        QVERIFY(page);
        typeAmount(*page, 0, u"200000"_s);

        m_loss = Loss(loss);
        QTest::mouseClick(checkoutButton(*page), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isCheckingOut(), 10000);
        m_loss = Loss::None;
        QVERIFY2(page->pageMessage().startsWith(connectionPrefix), qPrintable(page->pageMessage()));
        QVERIFY2(page->pageMessage().contains(u"mungkin sudah tercatat"_s), qPrintable(page->pageMessage()));
        QVERIFY(page->pageMessage().contains(u"Riwayat Transaksi"_s));
        QVERIFY(page->isCheckoutOutcomeUnknown());
        QVERIFY(!visibleChild<CheckoutSuccessDialog>(*page));
        QCOMPARE(page->cart().size(), 1);
        QCOMPARE(page->paymentLines().first().amount, u"200000"_s);
        // The portal saw the request (Qt itself may send a POST again once on a fresh connection
        // that closed without an answer; the key makes that harmless too).
        const QList<RecordedRequest> lost = checkouts();
        QVERIFY(!lost.isEmpty());
        const QByteArray key = lost.first().header("Idempotency-Key");
        QVERIFY(!QUuid::fromString(QString::fromLatin1(key)).isNull());
        for (const RecordedRequest &request : lost)
            QCOMPARE(request.header("Idempotency-Key"), key);
        qInfo("requests of the lost checkout: %d", int(lost.size()));
        const QString folder = qEnvironmentVariable("NOLVARI_SCREENSHOT_DIR");
        const bool grab = !folder.isEmpty() && Loss(loss) == Loss::CloseConnection && QDir().mkpath(folder);
        if (grab)
            QVERIFY(page->grab().save(folder + u"/cashier_checkout_unknown.png"_s));

        // A changed cart: the confirmation says it would be a new sale; cancelled, nothing is sent.
        QTest::keyClicks(page->findChild<QPlainTextEdit *>(u"notesInput"_s), u"x"_s);
        QTest::mouseClick(checkoutButton(*page), Qt::LeftButton);
        ResendConfirmDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = visibleChild<ResendConfirmDialog>(*page)) != nullptr);
        QCOMPARE(labelText(*confirm, u"resendMessage"_s), ResendConfirmDialog::message(false));
        QTest::mouseClick(confirm->findChild<QPushButton *>(u"cancelButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!visibleChild<ResendConfirmDialog>(*page));
        QTest::qWait(50);
        QCOMPARE(checkouts().size(), lost.size());

        // The same cart again: confirmed, it goes with the same key and the portal answers.
        page->findChild<QPlainTextEdit *>(u"notesInput"_s)->clear();
        QCOMPARE(page->notes(), QString());
        QTest::mouseClick(checkoutButton(*page), Qt::LeftButton);
        QTRY_VERIFY((confirm = visibleChild<ResendConfirmDialog>(*page)) != nullptr);
        QCOMPARE(labelText(*confirm, u"resendMessage"_s), ResendConfirmDialog::message(true));
        if (grab)
            QVERIFY(confirm->grab().save(folder + u"/cashier_resend_confirm.png"_s));
        QTest::mouseClick(confirm->findChild<QPushButton *>(u"confirmResendButton"_s), Qt::LeftButton);
        CheckoutSuccessDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleChild<CheckoutSuccessDialog>(*page)) != nullptr, 5000);
        QCOMPARE(checkouts().size(), lost.size() + 1);
        QCOMPARE(checkouts().last().header("Idempotency-Key"), key);
        QCOMPARE(*checkouts().last().json, *lost.first().json);
        QVERIFY(!page->isCheckoutOutcomeUnknown());
        dialog->findChild<QPushButton *>(u"doneButton"_s)->click();
        QTRY_VERIFY(page->cart().isEmpty());
        QCOMPARE(page->pageMessage(), QString());
    }

    // ---- screenshots -------------------------------------------------------------------------

    void screenshots()
    {
        const QString folder = qEnvironmentVariable("NOLVARI_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NOLVARI_SCREENSHOT_DIR is not set");
        QVERIFY(QDir().mkpath(folder));

        auto page = readyPage({1280, 1000});
        QVERIFY(page);
        enterLines(*page, {line(u"QRIS"_s, u"100000"_s), line(u"CASH"_s, u"100000"_s)});
        QTest::keyClicks(page->findChild<QPlainTextEdit *>(u"notesInput"_s), u"Kembalian diberikan tunai"_s);
        QTest::qWait(100);
        QVERIFY(page->findChild<QWidget *>(u"summaryPanel"_s)
                    ->grab()
                    .save(folder + u"/cashier_payment_lunas.png"_s));
        QVERIFY(page->grab().save(folder + u"/cashier_payment_page.png"_s));

        page = readyPage({1280, 1000});
        QVERIFY(page);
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
        enterLines(*page, {line(u"TRANSFER"_s, u"75000"_s), line(u"CASH"_s, u"150000"_s)});
        QTest::qWait(100);
        QVERIFY(page->findChild<QWidget *>(u"summaryPanel"_s)
                    ->grab()
                    .save(folder + u"/cashier_payment_narrow.png"_s));
    }
};

QTEST_MAIN(TestCashierCheckout)
#include "test_cashier_checkout.moc"
