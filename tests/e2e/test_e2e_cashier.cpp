/*
 * Works the cashier page on its own, without the surrounding shell, against a demo portal started
 * by the test. One slot takes the page from locked to unlocked, picks a patient and two services,
 * and then changes discount and voucher, comparing the portal's quote with what the labels show.
 * Each step builds on the state left by the previous one, and the waits look at the page's own
 * state because quotes and lists arrive asynchronously. No checkout is sent.
 */
#include "core/format/format.h"
#include "core/session/session_controller.h"
#include "demo_portal.h"
#include "patients_endpoint.h"
#include "demo_seed.h"
#include "pages/cashier/cashier_page.h"
#include "pages/cashier/patient_picker_dialog.h"
#include "pages/cashier/picker_list.h"
#include "pages/cashier/service_picker_dialog.h"
#include "support/memory_secret_backend.h"
#include "support/task_runner.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Dialogs are found as descendants of the page; hidden ones are skipped, so null can be polled
// until the dialog shows.
template<typename T> T *visibleChild(const QWidget &parent)
{
    for (T *child : parent.findChildren<T *>()) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

// A missing label yields a marker text instead of a null access, so the comparison fails with a
// readable value.
QString labelText(const QWidget &page, const QString &name)
{
    const auto *label = page.findChild<QLabel *>(name);
    return label ? label->text() : u"<missing>"_s;
}

} // namespace

// The counter's road against the demo portal: an open shift unlocks the page, a patient with an
// SKTM certificate and two services are quoted by the portal, a discount and a voucher change the
// portal's figures, and a wrong voucher brings the portal's own message.
class TestEndToEndCashier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    DemoPortal m_portal;
    std::shared_ptr<MemorySecretBackend> m_backend = std::make_shared<MemorySecretBackend>();
    std::unique_ptr<SessionController> m_controller;

    // The patient picker is searched with Return, while the service picker narrows its list as the
    // text is typed; the flag tells the two apart.
    static void search(QWidget *dialog, const QString &text, bool enter)
    {
        auto *input = dialog->findChild<QLineEdit *>(u"searchInput"_s);
        input->clear();
        QTest::keyClicks(input, text);
        if (enter)
            QTest::keyClick(input, Qt::Key_Return);
    }

    // The click goes to the viewport, since that is the widget of an item view that receives mouse
    // events and to which row rectangles refer. The list must already have a row.
    static void clickFirstRow(QWidget *dialog)
    {
        auto *list = dialog->findChild<PickerList *>();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
    }

private Q_SLOTS:
    // The portal is started before the session is built, as the session needs its address. Port 0
    // asks for any free port.
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        Theme::applyAppTheme(*qApp);
        DemoPortalOptions options;
        options.port = 0;
        QString error;
        QVERIFY2(m_portal.start(options, &error), qPrintable(error));

        SessionController::Options sessionOptions;
        sessionOptions.defaultServerUrl = m_portal.baseUrl().toString();
        m_controller = std::make_unique<SessionController>(SecurePairingStore(m_backend), sessionOptions);
        QVERIFY(runTask(m_controller->restore(), 10s).ok());
        const auto paired =
            runTask(m_controller->pairDevice(DemoSeed::clinicCode, DemoSeed::defaultIntegrationPassword,
                                             m_portal.baseUrl().toString()),
                    10s);
        QVERIFY(paired.ok() && paired.value.value_or(false));
        const auto loggedIn =
            runTask(m_controller->login(DemoSeed::cashierNo, DemoSeed::defaultEmployeePassword), 10s);
        QVERIFY2(loggedIn.ok() && loggedIn.value.value_or(false), qPrintable(m_controller->errorText()));
    }

    void quoteAPatientWithSktmAndAVoucher()
    {
        // The page receives the API and the settings permission of the logged-in cashier directly,
        // as a shell would otherwise have to provide them.
        CashierPage page(m_controller->api(), m_controller->session()->can(u"settings"_s));
        page.resize(1280, 860);
        page.show();
        // Both the context and the service list must have arrived, otherwise the locked state
        // could be read before the portal has answered.
        QTRY_VERIFY_WITH_TIMEOUT(page.context().has_value() && !page.isLoadingServices(), 10000);
        QVERIFY(!page.cashierCanTransact());
        QVERIFY(page.findChild<QWidget *>(u"lockedPanel"_s)->isVisible());

        // The shift is opened (as the shift page does), then the page checks again.
        const auto opened =
            runTask(m_controller->api().post(u"/api/v1/ms/cashier-shifts.php"_s,
                                             QJsonObject{{u"action"_s, u"open"_s},
                                                         {u"shift_code"_s, u"PAGI"_s},
                                                         {u"employee_no"_s, DemoSeed::cashierNo},
                                                         {u"password"_s, DemoSeed::defaultEmployeePassword},
                                                         {u"opening_cash"_s, 500000}}),
                    10s);
        QVERIFY(opened.ok());
        // The shift was opened behind the page's back through the API, so the page stays locked
        // until it is told to ask again.
        page.findChild<QPushButton *>(u"recheckShiftButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(page.cashierCanTransact(), 10000);
        QVERIFY(!page.cashierShift().value(u"shift_code"_s).toString().isEmpty());

        // A patient whose certificate covers speech therapy.
        const QJsonObject holder = *PatientsEndpoint::patientAt(m_portal.database(), 3);
        const QString noRm = holder.value(u"no_rm"_s).toString();
        QTest::mouseClick(page.findChild<QWidget *>(u"patientBox"_s), Qt::LeftButton, {}, QPoint(30, 20));
        PatientPickerDialog *patients = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (patients = visibleChild<PatientPickerDialog>(page)) && !patients->isLoading(), 10000);
        search(patients, noRm, true);
        // The picker already had rows before the search, so the first row must carry the wanted
        // number before it is clicked.
        QTRY_VERIFY_WITH_TIMEOUT(!patients->isLoading() && patients->rows().size() >= 1 &&
                                     patients->rows().first().value(u"no_rm"_s).toString() == noRm,
                                 10000);
        clickFirstRow(patients);
        QTRY_COMPARE_WITH_TIMEOUT(page.patientNoRm(), noRm, 5000);
        // The certificates reach the page's context separately from the patient number, so they
        // get a wait of their own.
        QTRY_VERIFY_WITH_TIMEOUT(!page.context()->value(u"sktm"_s).toArray().isEmpty(), 10000);
        QVERIFY(page.findChild<QWidget *>(u"patientSktmBox"_s)->isVisible());

        for (const QString &code : {u"TW01"_s, u"OT01"_s}) {
            page.findChild<QPushButton *>(u"addServiceButton"_s)->click();
            ServicePickerDialog *services = nullptr;
            QTRY_VERIFY((services = visibleChild<ServicePickerDialog>(page)) != nullptr);
            // No Return is sent: the next line reads the narrowed list immediately, without
            // waiting for the portal.
            search(services, code, false);
            QCOMPARE(services->shownServices().first().value(u"service_code"_s).toString(), code);
            const auto lines = page.cart().size();
            clickFirstRow(services);
            // Waiting for one more line than before makes sure the service has landed before the
            // next picker is opened.
            QTRY_COMPARE(page.cart().size(), lines + 1);
        }
        QCOMPARE(page.cart().size(), 2);
        // The quote is optional and may still be empty when no calculation is running, so both
        // conditions are needed before it is read.
        QTRY_VERIFY_WITH_TIMEOUT(!page.isCalculating() && page.quote(), 10000);
        const double sktm = page.quote()->value(u"sktm_discount_amount"_s).toDouble();
        QVERIFY2(sktm > 0, "the certificate reduces speech therapy");
        QVERIFY(page.findChild<QWidget *>(u"sktmDiscountRow"_s)->isVisible());
        // Kept as the reference for the next quote, which must come out lower with the discount
        // and the voucher applied.
        const double before = page.quote()->value(u"grand_total"_s).toDouble();

        QTest::keyClicks(page.findChild<QLineEdit *>(u"discountPercentInput"_s), u"10"_s);
        auto *voucher = page.findChild<QLineEdit *>(u"voucherInput"_s);
        QTest::keyClicks(voucher, u"TUMBUH10"_s);
        QTest::keyClick(voucher, Qt::Key_Return);
        // Typing the discount may bring a quote of its own, so the wait is for the one that names
        // the voucher.
        QTRY_VERIFY_WITH_TIMEOUT(
            !page.isCalculating() && page.quote() &&
                page.quote()->value(u"voucher"_s).toObject().value(u"code"_s).toString() == u"TUMBUH10"_s,
            10000);
        const QJsonObject quote = *page.quote();
        QVERIFY(quote.value(u"manual_percent_amount"_s).toDouble() > 0);
        QVERIFY(quote.value(u"grand_total"_s).toDouble() < before);
        QCOMPARE(labelText(page, u"totalValue"_s), idr(quote.value(u"grand_total"_s)));
        // The portal gives the voucher's amount as a positive number and the page shows it as a
        // deduction, hence the minus sign.
        QCOMPARE(labelText(page, u"voucherRowValue"_s),
                 idr(-quote.value(u"voucher"_s).toObject().value(u"amount"_s).toDouble()));

        // A picture of the page is saved only when this environment variable names a folder that
        // exists or can be created.
        const QString folder = qEnvironmentVariable("NOLVARI_SCREENSHOT_DIR");
        if (!folder.isEmpty() && QDir().mkpath(folder))
            QVERIFY(page.grab().save(folder + u"/demo-cashier.png"_s));

        voucher->clear();
        QTest::keyClicks(voucher, u"SALAH123"_s);
        QTest::keyClick(voucher, Qt::Key_Return);
        // The wording is not fixed here: the test asks for some refusal and then that the label
        // shows exactly the text the page holds.
        QTRY_VERIFY_WITH_TIMEOUT(!page.isCalculating() && !page.quoteError().isEmpty(), 10000);
        QVERIFY(page.findChild<QLabel *>(u"quoteError"_s)->isVisible());
        QCOMPARE(labelText(page, u"quoteError"_s), page.quoteError());
        qInfo("portal's refusal: %s", qPrintable(page.quoteError()));
    }
};

// Supplies the QApplication the widgets need and runs the slots; the moc include below belongs to
// the Q_OBJECT class in this source file.
QTEST_MAIN(TestEndToEndCashier)
#include "test_e2e_cashier.moc"
