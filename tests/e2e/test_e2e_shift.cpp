/*
 * Takes a cashier's shift from opening to the close report on the real page, with a portal owned
 * by the test object as the server. loggedInController pairs and logs in through controller calls,
 * so only the shift page and its dialogs are driven like a user would. Each controller gets a
 * secret backend of its own, which makes two of them act as two computers that meet only at the
 * portal. The dialogs are top-level windows, found by object name once they are visible, and the
 * opening cash typed in the first one decides the difference expected in the last.
 */
#include "core/api/path_fallback.h"
#include "core/session/session_controller.h"
#include "demo_portal.h"
#include "demo_seed.h"
#include "pages/cashier_shift/cashier_shift_page.h"
#include "support/memory_secret_backend.h"
#include "support/task_runner.h"
#include "ui/pdf_preview_dialog.h"
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Skips hidden windows, so a closed dialog that has not been deleted yet is not taken for the next
// one of the same name. Null means "not there yet", which lets callers poll it inside QTRY_VERIFY.
QWidget *visibleTopLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

// A cashier's shift against the demo portal: a wrong password is refused, the shift opens, a
// second open for the same employee from another computer is refused, and closing with a
// counted cash that differs shows the close report.
class TestEndToEndShift : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    // Holds the one shift state that both controllers see, which is why the second open can
    // collide with the first.
    DemoPortal m_portal;

    // A paired, logged-in controller of its own: another computer of the clinic.
    std::unique_ptr<SessionController> loggedInController()
    {
        SessionController::Options options;
        options.defaultServerUrl = m_portal.baseUrl().toString();
        auto controller = std::make_unique<SessionController>(
            SecurePairingStore(std::make_shared<MemorySecretBackend>()), options);
        // Restore, pairing and login run in this order, and the first that fails gives null, which
        // the caller has to check. QVERIFY does not fit here: it leaves with a plain return, and
        // this function returns a value.
        if (!runTask(controller->restore(), 10s).ok())
            return nullptr;
        auto paired = runTask(controller->pairDevice(u"NVR0001"_s, DemoSeed::defaultIntegrationPassword,
                                                     m_portal.baseUrl().toString()),
                              20s);
        // The value is read only after ok() has confirmed that the task ended without a failure; a
        // false value then counts as a failed pairing as well.
        if (!paired.ok() || !*paired.value)
            return nullptr;
        auto login = runTask(controller->login(DemoSeed::cashierNo, DemoSeed::defaultEmployeePassword), 20s);
        if (!login.ok() || !*login.value)
            return nullptr;
        return controller;
    }

    // Fills the open dialog and confirms it, but does not wait for the portal's answer. The caller
    // decides whether a refusal or an open shift should follow.
    static void fillOpenDialog(const QString &password)
    {
        QWidget *dialog = nullptr;
        // The macro evaluates its expression again until it is true, so the assignment inside
        // leaves dialog pointing at the window that was found.
        QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleTopLevel(u"openShiftDialog"_s)), 10000);
        auto *employee = dialog->findChild<QLineEdit *>(u"employeeNoInput"_s);
        // Clearing makes the typed number the whole text, whatever the dialog had put there
        // beforehand.
        employee->clear();
        QTest::keyClicks(employee, DemoSeed::cashierNo);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(u"passwordInput"_s), password);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(u"openingCashInput"_s), u"500000"_s);
        auto *confirm = dialog->findChild<QPushButton *>(u"openShiftConfirmButton"_s);
        // A click on a disabled button does nothing, and the test would fail only later, at a wait
        // far from the cause.
        QTRY_VERIFY(confirm->isEnabled());
        QTest::mouseClick(confirm, Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        Theme::applyAppTheme(*qApp);
        DemoPortalOptions options;
        options.port = 0;
        QString error;
        QVERIFY2(m_portal.start(options, &error), qPrintable(error));
    }

    void openRefuseSecondOpenAndClose()
    {
        auto controller = loggedInController();
        QVERIFY(controller);
        // Declared after the controller whose api() it uses, so it is destroyed before it.
        CashierShiftPage page(controller->api());
        page.resize(1280, 900);
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(!page.isLoading(), 10000);
        QCOMPARE(page.errorMessage(), QString());

        // A wrong password: the portal's message, and no shift.
        QTest::mouseClick(page.findChild<QPushButton *>(u"openShiftButton"_s), Qt::LeftButton);
        fillOpenDialog(u"salah-sandi"_s);
        QTRY_COMPARE_WITH_TIMEOUT(page.errorMessage(), u"ID Karyawan atau password tidak sesuai."_s, 10000);
        // The visible open button is the proof that the refused attempt left no shift behind.
        QVERIFY(page.findChild<QPushButton *>(u"openShiftButton"_s)->isVisible());

        QTest::mouseClick(page.findChild<QPushButton *>(u"openShiftButton"_s), Qt::LeftButton);
        fillOpenDialog(DemoSeed::defaultEmployeePassword);
        // The close button may not exist until a shift is open, so the first half keeps the second
        // from calling isVisible() on null.
        QTRY_VERIFY_WITH_TIMEOUT(page.findChild<QPushButton *>(u"closeShiftButton"_s) &&
                                     page.findChild<QPushButton *>(u"closeShiftButton"_s)->isVisible(),
                                 10000);
        // The message of the refused attempt must be gone once an open succeeds.
        QCOMPARE(page.errorMessage(), QString());

        // The same cashier on another computer cannot open a second shift.
        auto other = loggedInController();
        QVERIFY(other);
        // The request repeats the shift code that the page shows as current, with the right
        // password, so that the open shift is what is left to refuse. Only the opening cash
        // differs from the first open.
        const QJsonObject open{{u"action"_s, u"open"_s},
                               {u"shift_code"_s, page.pageData()
                                                    .value(u"current"_s)
                                                    .toObject()
                                                    .value(u"shift_code"_s)
                                                    .toString()},
                               {u"employee_no"_s, DemoSeed::cashierNo},
                               {u"password"_s, DemoSeed::defaultEmployeePassword},
                               {u"opening_cash"_s, 100000}};
        const auto second = runTask(postWithFallback(other->api(), pathForms(u"/api/v1/ms/cashier-shifts"_s), open,
                                                     movesOnForNotFoundOrUnknownRoute),
                                    20s);
        // The request has to fail, and with an ApiException: a null refusal stops the test before
        // the message and code are read.
        const auto refusal = failureAs<ApiException>(second);
        QVERIFY2(refusal, "a second open shift must be refused");
        QVERIFY(!refusal->message().isEmpty());
        // The exact check is on the error code, while the message only has to be non-empty.
        // value_or turns a missing code into an ordinary mismatch.
        QCOMPARE(refusal->errorCode().value_or(QString()), u"cashier_shift_already_open"_s);

        // Closing with less cash than expected shows the close report.
        QTest::mouseClick(page.findChild<QPushButton *>(u"closeShiftButton"_s), Qt::LeftButton);
        QWidget *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleTopLevel(u"closeShiftDialog"_s)), 10000);
        // The shift was opened with 500000, so a counted 485000 leaves a difference of 15000. The
        // label is searched for "15.000", with a dot between the thousands, and any sign or
        // currency around it is left free.
        QTest::keyClicks(dialog->findChild<QLineEdit *>(u"closingCashInput"_s), u"485000"_s);
        QTRY_VERIFY(dialog->findChild<QLabel *>(u"differenceLabel"_s)->text().contains(u"15.000"_s));
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"closeShiftConfirmButton"_s), Qt::LeftButton);

        QWidget *preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = visibleTopLevel(u"pdfPreviewDialog"_s)), 15000);
        QVERIFY(preview->windowTitle().startsWith(u"Preview Laporan Tutup Shift"_s));
        // The window can be visible before its document is there, so the bytes get a wait of their
        // own.
        QTRY_VERIFY_WITH_TIMEOUT(!static_cast<PdfPreviewDialog *>(preview)->pdf().isEmpty(), 15000);
        static_cast<QDialog *>(preview)->reject();
        QTRY_VERIFY(!AppPdfPreviewDialog::isOpen());
        // With the report dismissed, the page must offer opening again, which shows that the shift
        // really ended.
        QTRY_VERIFY(page.findChild<QPushButton *>(u"openShiftButton"_s)->isVisible());
    }
};

QTEST_MAIN(TestEndToEndShift)
#include "test_e2e_shift.moc"
