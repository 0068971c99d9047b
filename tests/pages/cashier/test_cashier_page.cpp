// The cashier page offscreen: that its widgets reach the model (the pickers, the cart controls,
// the inputs, the header buttons) and that it draws the model's state where the cashier reads it
// (the locked panel, the patient, the figures, the messages), in both layouts. The flows
// themselves are tested on the model (test_cashier_model).

#include "cashier_fixture.h"
#include "pages/cashier/affix_line_edit.h"
#include "pages/cashier/cashier_page.h"
#include "pages/cashier/patient_picker_dialog.h"
#include "pages/cashier/payment_panel.h"
#include "pages/cashier/picker_list.h"
#include "pages/cashier/point_settings_dialog.h"
#include "pages/cashier/service_picker_dialog.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"
#include "support/timers.h"
#include "ui/status_pill.h"
#include "ui/theme.h"
#include "ui/wheel_guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace cashierfixture;

namespace {

// Looks through the whole widget subtree, not just direct children. Qt reports a widget visible
// only when its ancestors are shown too, so a hidden dialog that still exists as a child is
// skipped. Callers therefore read null as "not open (yet)" or "closed again" and can poll with it.
template<typename T> T *visibleChild(const QWidget &parent)
{
    for (T *child : parent.findChildren<T *>()) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

// A missing label gives a marker string instead of a crash, so the failing QCOMPARE prints what
// went wrong. The text of a hidden label is returned as well; tests that care whether the cashier
// sees it must also ask shown().
QString text(const QWidget &page, const QString &name)
{
    const auto *label = page.findChild<QLabel *>(name);
    return label ? label->text() : u"<missing>"_s;
}

// False both for a hidden widget and for one that does not exist. A check for !shown() thus proves
// only that nothing is on screen under that name; it does not prove that the name is right.
bool shown(const QWidget &page, const QString &name)
{
    const auto *widget = page.findChild<QWidget *>(name);
    return widget && widget->isVisible();
}

// Returns null when no line edit has the name. Callers dereference the result straight away, so
// renaming an input in the page crashes these tests rather than failing them softly.
QLineEdit *input(const QWidget &page, const QString &name)
{
    return page.findChild<QLineEdit *>(name);
}

} // namespace

// Each test builds its page as a local variable, so the page is gone before cleanup() takes the
// scripted portal away. The usual path is openPage(), then loaded() for the first context and
// catalogue, then actions on widgets, then quoted() before any figure is compared. Waiting is done
// by polling with an event loop, because answers and timers arrive only while events are
// processed.
class TestCashierPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;
    // Built on *m_portal, so it has to go first. cleanup() resets it before the portal, and the
    // declaration order gives the same sequence when the test object itself is destroyed.
    std::unique_ptr<Clinic> m_clinic;

    // Returns as soon as the page is shown, while its first requests may still be on their way;
    // callers wait with loaded(). Whatever the clinic should answer on opening must be set before
    // this call. The default width of 1280 lies above the 1100 limit and so gives the side-by-side
    // layout.
    std::unique_ptr<CashierPage> openPage(QSize size = {1280, 860}, bool canChangeSettings = false)
    {
        // Eight seconds is longer than the 5000 ms waits of the helpers, so an answer that does
        // not come fails the helper's wait before the client's own timeout can turn it into an
        // error message.
        ApiClientOptions options;
        options.responseStartTimeout = 8s;
        auto page = std::make_unique<CashierPage>(
            ApiClient(m_portal->baseUrl(), u"employee-token"_s, options), canChangeSettings);
        page->resize(size);
        page->show();
        return page;
    }

    // Says only that the context is there and the catalogue request has ended, not that the
    // catalogue came: catalogueFailureIsThePageMessage passes this wait with an empty service
    // list.
    static bool loaded(const CashierPage &page)
    {
        return QTest::qWaitFor([&] { return page.model()->context() && !page.model()->isLoadingServices(); },
                               5000);
    }

    // Whether the model's next quote waits out the typing pause.
    static bool quoteDebounceWaits(const CashierPage &page)
    {
        // Takes the first QTimer found below the model, so a second timer there could be mistaken
        // for the pause. QTimer::remainingTime() is -1 when the timer is inactive and 0 when it is
        // overdue, hence only a value above 0 counts as waiting.
        const QTimer *debounce = page.model()->findChild<QTimer *>();
        return debounce && debounce->remainingTime() > 0;
    }

    // The model is calculating from the first typed letter, not just from the moment the request
    // leaves, so calling this right after typing waits through the pause and the answer. It does
    // not accept an old quote that is still held while a new one is pending.
    static bool quoted(const CashierPage &page)
    {
        return QTest::qWaitFor(
            [&] { return !page.model()->isCalculating() && page.model()->quote().has_value(); }, 5000);
    }

    // Picks a row of the patient picker as a cashier does: a click on the patient box, then on
    // the row once the search has answered.
    static bool pickPatient(CashierPage &page, int row)
    {
        auto *box = page.findChild<QWidget *>(u"patientBox"_s);
        if (!box)
            return false;
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(30, 20));
        PatientPickerDialog *dialog = nullptr;
        // The dialog is looked up again at each poll because it may not exist yet on the first
        // one. The wait ends only when the list is longer than the wanted row, which keeps the
        // at(row) below in range: row 1 needs at least two rows.
        if (!QTest::qWaitFor(
                [&] {
                    dialog = visibleChild<PatientPickerDialog>(page);
                    return dialog && !dialog->isLoading() && dialog->rows().size() > row;
                },
                5000))
            return false;
        // Read before the click, because the click closes the dialog and its rows may be gone with
        // it.
        const QString noRm = dialog->rows().at(row).value(u"no_rm"_s).toString();
        auto *list = dialog->findChild<PickerList *>();
        // A scroll area receives its mouse events on the viewport, so the click goes there and not
        // to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(row).center());
        // Waits for the choice and the closed dialog, but not for the context request the choice
        // triggers. A test that reads the points balance or the SKTM after this has to wait for
        // that answer itself.
        return QTest::qWaitFor(
            [&] { return page.model()->patientNoRm() == noRm && !visibleChild<PatientPickerDialog>(page); },
            3000);
    }

    // Adds a catalogue row through the dialog. Unlike pickPatient() it waits only for the dialog
    // to be visible, since the picker sends no request of its own and shows what the model has
    // already loaded. The page must therefore have passed loaded().
    static bool pickService(CashierPage &page, int row)
    {
        auto *button = page.findChild<QPushButton *>(u"addServiceButton"_s);
        if (!button || !button->isEnabled())
            return false;
        // The revision, not the cart size, shows that the pick arrived: picking the same service
        // twice leaves one line with quantity 2, so the size stays 1 while the revision grows.
        const int revision = page.model()->cartRevision();
        button->click();
        ServicePickerDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = visibleChild<ServicePickerDialog>(page)) != nullptr; },
                             3000))
            return false;
        auto *list = dialog->findChild<PickerList *>();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(row).center());
        return QTest::qWaitFor([&] { return page.model()->cartRevision() > revision; }, 3000);
    }

    // A page with an open shift, the given patient and services (chosen on the model: the
    // pickers have tests of their own), and its first quote shown.
    std::unique_ptr<CashierPage> readyPage(int patientRow, QList<int> serviceRows, QSize size = {1280, 860})
    {
        // QVERIFY returns without a value and cannot be used in a function that returns a pointer.
        // Failures come back as null instead, and each caller checks the page with QVERIFY before
        // using it.
        auto page = openPage(size);
        if (!loaded(*page))
            return nullptr;
        CashierModel *model = page->model();
        // Counted before the patient is chosen, so the wait below cannot end on the context that
        // was loaded at opening. The page has sent one request by then; the wait needs a second
        // one and its answer.
        const qsizetype contexts = m_clinic->contextRequests().size();
        model->choosePatient(patients().at(patientRow).toObject());
        if (!QTest::qWaitFor(
                [&] { return m_clinic->contextRequests().size() > contexts && !model->isLoadingContext(); },
                5000))
            return nullptr;
        // The rows are indexes into the loaded catalogue, in the order the cart lines will have.
        // An empty list would leave nothing to quote, and quoted() below would run into its
        // timeout.
        for (int row : serviceRows)
            model->addService(model->services().at(row));
        if (!quoted(*page))
            return nullptr;
        return page;
    }

private Q_SLOTS:
    // Runs once for the whole class. The wheel guard is installed on the application and not on a
    // page, and theWheelScrollsPastAPaymentMethodWithoutFocus depends on it. The cast holds
    // because QTEST_MAIN creates a QApplication in a widgets test.
    void initTestCase()
    {
        auto &app = *static_cast<QApplication *>(QCoreApplication::instance());
        Theme::applyAppTheme(app);
        WheelGuard::install(app);
    }

    // Qt Test calls this before each test function and also before each data row. The request log
    // therefore starts empty, which lets tests compare absolute counts, such as 2 context requests
    // after one reload.
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
        m_clinic = std::make_unique<Clinic>(*m_portal);
    }

    // Also runs after a failed test. The clinic goes before the portal it was built on.
    void cleanup()
    {
        m_clinic.reset();
        m_portal.reset();
    }

    // ---- opening, locked panel ----------------------------------------------------------------

    void thePillAndThePanelFollowTheShift_data()
    {
        // The column holds a QJsonValue so that the JSON type survives: the boolean true and the
        // text "true" are different rows with opposite results.
        QTest::addColumn<QJsonValue>("flag");
        QTest::addColumn<bool>("unlocked");
        QTest::newRow("boolean true") << QJsonValue(true) << true;
        QTest::newRow("text true") << QJsonValue(u"true"_s) << false;
    }
    // Only a real JSON true unlocks the page. The text "true" has to leave it locked, so reading
    // the flag through a string or any other loose conversion would fail the second row.
    void thePillAndThePanelFollowTheShift()
    {
        QFETCH(QJsonValue, flag);
        QFETCH(bool, unlocked);
        QJsonObject context = openContext(QString());
        // Everything else in the context stays that of an open shift, so the flag alone decides
        // between the two panels.
        context.insert(u"cashier_can_transact"_s, flag);
        m_clinic->setContext(context);

        auto page = openPage();
        QVERIFY(loaded(*page));
        QCOMPARE(shown(*page, u"lockedPanel"_s), !unlocked);
        QCOMPARE(shown(*page, u"salePanel"_s), unlocked);
        const auto *pill = page->findChild<StatusPill *>(u"shiftPill"_s);
        QCOMPARE(pill->label(), unlocked ? u"SHIFT AKTIF"_s : u"SHIFT TERKUNCI"_s);
        QCOMPARE(pill->backgroundColor(), StatusPill::colorFor(unlocked, !unlocked));
        QCOMPARE(page->findChild<QPushButton *>(u"newTransactionButton"_s)->isEnabled(), unlocked);
        QCOMPARE(page->findChild<QPushButton *>(u"addServiceButton"_s)->isEnabled(), unlocked);
        if (!unlocked)
            QCOMPARE(text(*page, u"lockedReason"_s), u"Shift Kasir belum dibuka."_s);
    }

    void lockedPanelShowsTheReasonAndLeadsToTheShift()
    {
        m_clinic->setContext(lockedContext());
        auto page = openPage();
        QVERIFY(loaded(*page));
        QCOMPARE(text(*page, u"lockedTitle"_s), u"KASIR TERKUNCI"_s);
        QCOMPARE(text(*page, u"lockedReason"_s), u"Shift Kasir belum dibuka untuk ID Karyawan ini."_s);
        QCOMPARE(text(*page, u"lockedAttendance"_s), u"Absensi: Hadir \u00B7 Check-in 05 Agu 2026, 07:52"_s);

        // The page does not change pages itself; it only emits the signal, and the spy counts that
        // one click emits it once.
        QSignalSpy toShift(page.get(), &CashierPage::shiftPageRequested);
        page->findChild<QPushButton *>(u"openShiftPageButton"_s)->click();
        QCOMPARE(toShift.size(), 1);

        // The shift is opened elsewhere; checking again unlocks the page.
        m_clinic->setContext(std::nullopt);
        // Clearing the scripted context makes the clinic answer with its own, open one. The page
        // learns of it only by asking again, so the counts are exact: one request on opening, a
        // second from this button, a third from the header's button.
        page->findChild<QPushButton *>(u"recheckShiftButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(page->model()->cashierCanTransact(), 5000);
        QVERIFY(shown(*page, u"salePanel"_s));
        QCOMPARE(m_clinic->contextRequests().size(), 2);
        // So does the header's button.
        page->findChild<QPushButton *>(u"refreshShiftButton"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->contextRequests().size(), 3, 5000);
    }

    // A context with nothing but the flag. The attendance line has to fall back to "Belum ada" and
    // "-" instead of showing empty gaps.
    void attendanceWithoutRecordSaysSo()
    {
        m_clinic->setContext(QJsonObject{{u"cashier_can_transact"_s, false}});
        auto page = openPage();
        QVERIFY(loaded(*page));
        QCOMPARE(text(*page, u"lockedAttendance"_s), u"Absensi: Belum ada \u00B7 Check-in -"_s);
    }

    void catalogueFailureIsThePageMessage()
    {
        // Replaces the catalogue answer before the page opens, because the page asks for its
        // services on opening. The text in the body of the 500 answer is what must reach the
        // cashier, not a general HTTP error.
        m_portal->onGet(
            servicesPath,
            ScriptedAnswer::json(
                QJsonObject{{u"ok"_s, false}, {u"message"_s, u"Katalog layanan belum dapat dimuat."_s}},
                500));
        auto page = openPage();
        QVERIFY(loaded(*page));
        QCOMPARE(page->model()->pageMessage(), u"Katalog layanan belum dapat dimuat."_s);
        QVERIFY(shown(*page, u"pageMessageBox"_s));
        QCOMPARE(text(*page, u"pageMessage"_s), u"Katalog layanan belum dapat dimuat."_s);
        QVERIFY(page->model()->services().isEmpty());
        // The page stays usable: the picker opens on an empty catalogue.
        QVERIFY(page->findChild<QPushButton *>(u"addServiceButton"_s)->isEnabled());
    }

    // ---- patient and cart ----------------------------------------------------------------------

    void patientBoxShowsThePatientPointsAndSktm()
    {
        auto page = openPage();
        QVERIFY(loaded(*page));
        QVERIFY(shown(*page, u"patientPrompt"_s));
        QCOMPARE(text(*page, u"patientPrompt"_s), u"Klik untuk cari dan pilih pasien"_s);
        QVERIFY(!shown(*page, u"patientSktmBox"_s));

        QVERIFY(pickPatient(*page, 0));
        // The count comes first: once the second request is out, the context that contains "sktm"
        // is the chosen patient's. Checking the labels right after pickPatient() could still read
        // the context without a patient.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_clinic->contextRequests().size() == 2 && page->model()->context()->contains(u"sktm"_s), 5000);
        QCOMPARE(m_clinic->contextRequests().last().queryValue(u"no_rm"_s), u"000812"_s);
        QCOMPARE(text(*page, u"patientAvatar"_s), u"A"_s);
        QCOMPARE(text(*page, u"patientName"_s), u"Alya Putri Ramadhani"_s);
        QCOMPARE(text(*page, u"patientLine"_s), u"RM 000812 \u00B7 Saldo poin 120"_s);
        QVERIFY(shown(*page, u"patientSktmBox"_s));
        QCOMPARE(text(*page, u"patientSktmCount"_s), u"1 SKTM aktif ditemukan untuk pasien ini."_s);
        QCOMPARE(text(*page, u"patientSktmLead"_s), u"Layanan yang mendapatkan SKTM:"_s);
        QStringList chips;
        // Only visible chips are collected, since findChildren() also returns hidden ones that may
        // be left from an earlier state.
        for (const QLabel *chip : page->findChildren<QLabel *>(u"sktmServiceChip"_s)) {
            if (chip->isVisible())
                chips << chip->text();
        }
        QCOMPARE(chips, (QStringList{u"Terapi Wicara"_s, u"Okupasi Terapi"_s}));
        QCOMPARE(text(*page, u"sktmTitle"_s), u"SKTM aktif \u00B7 potongan otomatis"_s);
        // Points: the balance after the input, enabled by the settings.
        auto *points = page->findChild<AffixLineEdit *>(u"pointsInput"_s);
        QVERIFY(points->isEnabled());
        // The balance behind the input must agree with the 120 in the patient line, as both come
        // from the same context.
        QCOMPARE(points->suffix(), u"/ 120"_s);
        QVERIFY(!shown(*page, u"pointsNote"_s));

        // Another patient through "Ganti": voucher and points typed for the first are cleared.
        QTest::keyClicks(input(*page, u"voucherInput"_s), u"HEMAT10"_s);
        QTest::keyClicks(input(*page, u"pointsInput"_s), u"5"_s);
        page->findChild<QPushButton *>(u"changePatientButton"_s)->click();
        PatientPickerDialog *dialog = nullptr;
        // rowRect(1) makes sense only once the search has answered, so the wait covers the loading
        // as well as the dialog.
        QTRY_VERIFY((dialog = visibleChild<PatientPickerDialog>(*page)) && !dialog->isLoading());
        auto *list = dialog->findChild<PickerList *>();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(1).center());
        QTRY_COMPARE(page->model()->patientNoRm(), u"000655"_s);
        // Compared without a retry: both inputs must be empty as soon as the new number is in the
        // model. The balance further down needs the new patient's context from the portal and so
        // gets a longer wait.
        QCOMPARE(input(*page, u"voucherInput"_s)->text(), QString());
        QCOMPARE(input(*page, u"pointsInput"_s)->text(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(text(*page, u"patientLine"_s), u"RM 000655 \u00B7 Saldo poin 45"_s, 5000);
        QVERIFY(!shown(*page, u"patientSktmBox"_s));
        QCOMPARE(text(*page, u"sktmTitle"_s), u"SKTM otomatis"_s);
    }

    // The settings in the context decide about the input, not the patient: no patient is chosen
    // here, and the field is already off and carries its note.
    void pointsStayOffUnlessTheSettingsEnableThem()
    {
        QJsonObject context = openContext(QString());
        context.insert(u"settings"_s, pointSettings(0));
        m_clinic->setContext(context);
        auto page = openPage();
        QVERIFY(loaded(*page));
        QVERIFY(!input(*page, u"pointsInput"_s)->isEnabled());
        QVERIFY(shown(*page, u"pointsNote"_s));
        QCOMPARE(text(*page, u"pointsNote"_s), u"Belum aktif"_s);
    }

    void theServicePickerAddsToTheCart()
    {
        auto page = openPage();
        QVERIFY(loaded(*page));
        QVERIFY(pickPatient(*page, 1));
        QVERIFY(pickService(*page, 5));
        QVERIFY(pickService(*page, 5));
        QCOMPARE(page->model()->cart().size(), 1);
        QCOMPARE(page->model()->cart().first().quantity, 2);
        QCOMPARE(page->findChildren<QWidget *>(u"cartLine"_s).size(), 1);
        QVERIFY(quoted(*page));
        // The last quote is read because a quote for the first pick may have left earlier with
        // quantity 1. The quantity has to travel within a single item.
        QCOMPARE(m_clinic->quotes().last().json->value(u"items"_s).toArray().first()[u"quantity"_s].toInt(),
                 2);
    }

    void cancellingThePickersChangesNothing()
    {
        auto page = readyPage(0, {0});
        QVERIFY(page);
        // Taken after the first quote has been shown, so a later difference can come only from the
        // two pickers.
        const auto requests = m_portal->requests().size();
        page->findChild<QPushButton *>(u"addServiceButton"_s)->click();
        ServicePickerDialog *services = nullptr;
        QTRY_VERIFY((services = visibleChild<ServicePickerDialog>(*page)) != nullptr);
        services->findChild<QPushButton *>(u"cancelButton"_s)->click();
        QTRY_VERIFY(!visibleChild<ServicePickerDialog>(*page));

        page->findChild<QPushButton *>(u"changePatientButton"_s)->click();
        // This local hides the fixture's patients() until the end of the function.
        PatientPickerDialog *patients = nullptr;
        QTRY_VERIFY((patients = visibleChild<PatientPickerDialog>(*page)) != nullptr);
        // The search has to finish before the dialog is rejected; otherwise its request might not
        // yet be in the count that is compared at the end.
        QTRY_VERIFY(!patients->isLoading());
        patients->reject();
        QTRY_VERIFY(!visibleChild<PatientPickerDialog>(*page));
        // Nothing is in flight or waiting to go.
        QVERIFY(m_portal->waitForAnswersHandled());
        QVERIFY(hasNoRunningTimer(*page->model()));
        QVERIFY(!page->model()->isCalculating());
        QVERIFY(!page->model()->isLoadingContext());

        QCOMPARE(page->model()->patientNoRm(), u"000812"_s);
        QCOMPARE(page->model()->cart().size(), 1);
        QVERIFY(page->model()->quote().has_value());
        // Only the patient search went out.
        QCOMPARE(m_portal->requests().size(), requests + 1);
        QCOMPARE(m_portal->lastRequest().path, patientsPath);
    }

    void cartLineControlsRequoteAtOnce()
    {
        auto page = readyPage(1, {5});
        QVERIFY(page);
        // Looked up anew at each use instead of being kept, because a cart change may replace the
        // row's widgets and leave an old pointer dangling.
        auto line = [&] {
            return page->findChild<QWidget *>(u"cartLine"_s);
        };
        QCOMPARE(line()->findChild<QLabel *>(u"cartLineName"_s)->text(), u"Asesmen Tumbuh Kembang"_s);
        QCOMPARE(line()->findChild<QLabel *>(u"cartLineDetail"_s)->text(), u"ASM-01 \u00B7 Rp 350.000"_s);
        // At quantity 1 the line cannot go lower; removing it has a button of its own. The
        // decrease button comes back at quantity 2, as checked below.
        QVERIFY(!line()->findChild<QToolButton *>(u"decreaseButton"_s)->isEnabled());
        QCOMPARE(line()->findChild<QToolButton *>(u"decreaseButton"_s)->toolTip(), u"Kurangi"_s);

        const auto before = m_clinic->quotes().size();
        line()->findChild<QToolButton *>(u"increaseButton"_s)->click();
        // Without the typing delay (bench_counter_latency measures how soon the quote leaves).
        QVERIFY2(!quoteDebounceWaits(*page), "a cart change waits for the typing pause");
        QTRY_COMPARE(m_clinic->quotes().size(), before + 1);
        QVERIFY(quoted(*page));
        QTRY_COMPARE(line()->findChild<QLabel *>(u"quantityLabel"_s)->text(), u"2"_s);
        // Two times Rp 350.000.
        QCOMPARE(line()->findChild<QLabel *>(u"cartLineGross"_s)->text(), u"Rp 700.000"_s);
        QVERIFY(line()->findChild<QToolButton *>(u"decreaseButton"_s)->isEnabled());

        line()->findChild<QToolButton *>(u"decreaseButton"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->quotes().size(), before + 2, 2000);
        QVERIFY(quoted(*page));
        QCOMPARE(page->model()->cart().first().quantity, 1);

        // Removing the last line clears the quote and sends nothing.
        line()->findChild<QToolButton *>(u"removeButton"_s)->click();
        QTRY_VERIFY(page->model()->cart().isEmpty());
        QCOMPARE(m_clinic->quotes().size(), before + 2);
        QCOMPARE(text(*page, u"quoteStatusText"_s),
                 u"Total akan dihitung otomatis setelah pasien dan layanan dipilih."_s);
        QVERIFY(shown(*page, u"cartEmpty"_s));
        // A removed row may still be found for a moment if its deletion is deferred, so a hidden
        // one counts as gone too.
        QVERIFY(!page->findChild<QWidget *>(u"cartLine"_s) ||
                !page->findChild<QWidget *>(u"cartLine"_s)->isVisible());
        QCOMPARE(text(*page, u"totalValue"_s), u"Rp 0"_s);
    }

    // ---- inputs and the quote ------------------------------------------------------------------

    void typingWaitsForThePauseAndShowsTheCalculation()
    {
        auto page = readyPage(0, {0});
        QVERIFY(page);
        const auto before = m_clinic->quotes().size();
        QTest::keyClicks(input(*page, u"discountPercentInput"_s), u"12"_s);
        QCOMPARE(page->model()->discountPercent(), u"12"_s);
        QVERIFY(page->model()->isCalculating());
        QCOMPARE(text(*page, u"quoteStatusText"_s), u"Menghitung total otomatis..."_s);
        QVERIFY(shown(*page, u"quoteBusy"_s));
        // No request may have left yet although the status already says it is calculating. After
        // the pause exactly one goes out for the two keystrokes: "1" and "12" each start the
        // pause, and only the final 12 is sent.
        QCOMPARE(m_clinic->quotes().size(), before);
        QVERIFY(quoted(*page));
        QCOMPARE(m_clinic->quotes().size(), before + 1);
        QCOMPARE(m_clinic->quotes().last().json->value(u"manual_discount_percent"_s).toDouble(), 12.0);
        QCOMPARE(text(*page, u"quoteStatusText"_s),
                 u"Total sudah diperbarui otomatis setiap ada perubahan potongan atau benefit."_s);
        QVERIFY(!shown(*page, u"quoteBusy"_s));
    }

    void enterInTheVoucherQuotesAtOnce()
    {
        auto page = readyPage(0, {0});
        QVERIFY(page);
        const auto before = m_clinic->quotes().size();
        // The 20 ms between the letters resemble real typing and leave a pause running when Return
        // comes. Return must send at once and stop that pause, or a second quote for the same code
        // would follow.
        QTest::keyClicks(input(*page, u"voucherInput"_s), u"HEMAT10"_s, Qt::NoModifier, 20);
        QTest::keyClick(input(*page, u"voucherInput"_s), Qt::Key_Return);
        // At once, not after the typing pause (bench_counter_latency measures how soon).
        QVERIFY2(!quoteDebounceWaits(*page), "Enter waits for the typing pause");
        QTRY_COMPARE(m_clinic->quotes().size(), before + 1);
        QVERIFY(quoted(*page));
        // The typed letters' pause was cancelled: no second quote is waiting to go.
        QVERIFY(hasNoRunningTimer(*page->model()));
        QCOMPARE(m_clinic->quotes().size(), before + 1);
    }

    void aRefusedQuoteShowsUnderTheDiscountsAndAnAskedOneOverThePage()
    {
        auto page = readyPage(0, {0});
        QVERIFY(page);
        QTest::keyClicks(input(*page, u"voucherInput"_s), u"SALAH99"_s);
        QTest::keyClick(input(*page, u"voucherInput"_s), Qt::Key_Return);
        const QString message = u"Voucher SALAH99 tidak ditemukan atau sudah tidak berlaku."_s;
        // Polled on the model's error and not through quoted(), which would time out here: a
        // refused quote leaves no quote to wait for.
        QTRY_COMPARE_WITH_TIMEOUT(page->model()->quoteError(), message, 3000);
        QVERIFY(shown(*page, u"quoteError"_s));
        QCOMPARE(text(*page, u"quoteError"_s), message);
        QVERIFY(!shown(*page, u"pageMessageBox"_s));
        QCOMPARE(text(*page, u"quoteStatusText"_s),
                 u"Total akan dihitung otomatis setelah pasien dan layanan dipilih."_s);

        // The same refusal, but now from a quote that was asked for explicitly, so it also appears
        // in the page's message box. The task itself ends ok, because the refusal is reported
        // through the model's state and not as a failed task.
        QVERIFY(runTask(page->model()->requestQuote(), 5s).ok());
        QVERIFY(shown(*page, u"pageMessageBox"_s));
        QCOMPARE(text(*page, u"pageMessage"_s), message);

        // Cleared the way a cashier does, then typed anew: both go.
        input(*page, u"voucherInput"_s)->selectAll();
        // With the old code selected, the first typed letter replaces it, so the edit passes
        // through real key events just as a cashier's would.
        QTest::keyClicks(input(*page, u"voucherInput"_s), u"HEMAT10"_s);
        QTest::keyClick(input(*page, u"voucherInput"_s), Qt::Key_Return);
        QVERIFY(quoted(*page));
        QVERIFY(!shown(*page, u"quoteError"_s));
        QVERIFY(!shown(*page, u"pageMessageBox"_s));
    }

    void summaryShowsThePortalsFigures()
    {
        auto page = readyPage(0, {0, 5});
        QVERIFY(page);
        // Before any discount: SKTM on Terapi Wicara only.
        QCOMPARE(text(*page, u"subtotalRowValue"_s), u"Rp 525.000"_s);
        QVERIFY(shown(*page, u"sktmDiscountRow"_s));
        // The two services cost Rp 525.000 together. Asesmen Tumbuh Kembang is Rp 350.000 of that,
        // which leaves Rp 175.000 for Terapi Wicara; the SKTM takes half of it, Rp 87.500, and
        // nothing from the other service.
        QCOMPARE(text(*page, u"sktmDiscountRowValue"_s), u"-Rp 87.500"_s);
        QCOMPARE(text(*page, u"sktmApplied"_s), u"Potongan SKTM diterapkan: Rp 87.500"_s);
        for (const QString &row :
             {u"percentDiscountRow"_s, u"amountDiscountRow"_s, u"voucherRow"_s, u"pointsRow"_s})
            QVERIFY2(!shown(*page, row), qPrintable(row));

        // Every input reaches the quote.
        QTest::keyClicks(input(*page, u"discountPercentInput"_s), u"10"_s);
        // Typed with prefix and thousands dot on purpose: the quote must carry the number 7500,
        // not 7.5 and not a text.
        QTest::keyClicks(input(*page, u"discountAmountInput"_s), u"Rp 7.500"_s);
        QTest::keyClicks(input(*page, u"pointsInput"_s), u"20"_s);
        QTest::keyClicks(input(*page, u"voucherInput"_s), u"HEMAT10"_s);
        QTest::keyClick(input(*page, u"voucherInput"_s), Qt::Key_Return);
        QVERIFY(quoted(*page));

        const QJsonObject sent = m_clinic->quotes().last().json.value();
        QCOMPARE(sent.value(u"manual_discount_percent"_s).toDouble(), 10.0);
        QCOMPARE(sent.value(u"manual_discount_amount"_s).toDouble(), 7500.0);
        QCOMPARE(sent.value(u"points_redeem"_s).toInt(), 20);
        QCOMPARE(sent.value(u"voucher_code"_s).toString(), u"HEMAT10"_s);
        // The expected answer is worked out from the body that was really sent, so the whole quote
        // can be compared, and a figure changed on its way into the model would show. The rows
        // below then only test how the page prints it.
        const QJsonObject expected = quoteFor(sent);
        QCOMPARE(*page->model()->quote(), expected);
        // The caption is taken to be the row's first label. Putting another label before it in the
        // page would break these checks.
        auto rowLabel = [&](const QString &row) {
            return page->findChild<QWidget *>(row)->findChildren<QLabel *>().first()->text();
        };
        QCOMPARE(rowLabel(u"percentDiscountRow"_s), u"Potongan 10%"_s);
        // The portal gives the discount as a positive amount; the summary shows it as a deduction,
        // hence the minus sign.
        QCOMPARE(text(*page, u"percentDiscountRowValue"_s),
                 idr(-expected.value(u"manual_percent_amount"_s).toDouble()));
        QCOMPARE(rowLabel(u"amountDiscountRow"_s), u"Potongan nominal"_s);
        QCOMPARE(text(*page, u"amountDiscountRowValue"_s), u"-Rp 7.500"_s);
        QCOMPARE(rowLabel(u"voucherRow"_s), u"Voucher HEMAT10"_s);
        QCOMPARE(text(*page, u"voucherRowValue"_s), idr(-expected[u"voucher"_s][u"amount"_s].toDouble()));
        QCOMPARE(rowLabel(u"pointsRow"_s), u"Poin (20 poin)"_s);
        // 20 points at Rp 1.000 each.
        QCOMPARE(text(*page, u"pointsRowValue"_s), u"-Rp 20.000"_s);
        QCOMPARE(text(*page, u"totalValue"_s), idr(expected.value(u"grand_total"_s).toDouble()));
    }

    void sktmThatCoversNoChosenServiceSaysSo()
    {
        // The patient has an active SKTM, but the only service in the cart is not among the two it
        // covers. The page must explain this instead of showing a row with zero or spreading the
        // discount to other services.
        auto page = readyPage(0, {5});
        QVERIFY(page);
        QCOMPARE(
            text(*page, u"sktmApplied"_s),
            u"SKTM pasien aktif, tetapi layanan di transaksi belum cocok dengan layanan SKTM. Potongan tidak diterapkan ke layanan lain. Layanan SKTM: Terapi Wicara, Okupasi Terapi"_s);
        QVERIFY(!shown(*page, u"sktmDiscountRow"_s));
    }

    // ---- header actions ------------------------------------------------------------------------

    void newTransactionEmptiesTheInputsAndPanels()
    {
        auto page = readyPage(0, {0, 1});
        QVERIFY(page);
        for (const QString &name :
             {u"discountPercentInput"_s, u"discountAmountInput"_s, u"voucherInput"_s, u"pointsInput"_s})
            QTest::keyClicks(input(*page, name), u"5"_s);
        // Makes sure a quote is still pending when the button is clicked, so the test also covers
        // that a new transaction drops it. The checks after the click use no retry: the reset has
        // to be complete when the click returns.
        QVERIFY(page->model()->isCalculating());

        page->findChild<QPushButton *>(u"newTransactionButton"_s)->click();
        QVERIFY(!page->model()->patient());
        QVERIFY(page->model()->cart().isEmpty());
        QVERIFY(!page->model()->isCalculating());
        for (const QString &name :
             {u"discountPercentInput"_s, u"discountAmountInput"_s, u"voucherInput"_s, u"pointsInput"_s})
            QVERIFY2(input(*page, name)->text().isEmpty(), qPrintable(name));
        QVERIFY(shown(*page, u"patientPrompt"_s));
        QVERIFY(shown(*page, u"cartEmpty"_s));
        QCOMPARE(text(*page, u"totalValue"_s), u"Rp 0"_s);
    }

    void settingsAreOfferedOnlyWithThePermission()
    {
        auto page = openPage();
        QVERIFY(loaded(*page));
        // Without the permission the button is not created at all, rather than shown disabled.
        QVERIFY(!page->findChild<QPushButton *>(u"cashierSettingsButton"_s));
    }

    void savedSettingsReloadTheContext()
    {
        // Before the context has come, the clinic's settings are unknown: nothing to edit yet.
        auto gate = std::make_shared<AnswerGate>();
        // Set before the page opens, because the first context request leaves on opening. While
        // the gate is closed the button exists but cannot be used.
        m_clinic->holdContexts(gate);
        auto page = openPage({1280, 860}, true);
        QTRY_VERIFY(page->findChild<QPushButton *>(u"cashierSettingsButton"_s));
        QVERIFY(!page->findChild<QPushButton *>(u"cashierSettingsButton"_s)->isEnabled());
        gate->open();
        m_clinic->holdContexts(nullptr);
        QVERIFY(loaded(*page));
        // The log is emptied after loading, so the single context request expected below can only
        // be the reload after saving, and the first request to the cashier path has to be the
        // POST.
        m_portal->clearRequests();
        auto *button = page->findChild<QPushButton *>(u"cashierSettingsButton"_s);
        QVERIFY(button && button->isVisible());
        QTRY_VERIFY(button->isEnabled());
        button->click();
        PointSettingsDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = visibleChild<PointSettingsDialog>(*page)) != nullptr);
        QVERIFY(dialog->findChild<QAbstractButton *>(u"pointsEnabledSwitch"_s)->isChecked());
        QCOMPARE(dialog->findChild<QLineEdit *>(u"pointValueInput"_s)->text(), u"1000"_s);

        m_portal->onPost(cashierPath, ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}}));
        dialog->findChild<QPushButton *>(u"saveButton"_s)->click();
        // The dialog closes by itself once the portal has accepted the settings; only then is the
        // reload looked for.
        QTRY_VERIFY_WITH_TIMEOUT(!visibleChild<PointSettingsDialog>(*page), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_clinic->contextRequests().size(), 1, 5000);
        const QList<RecordedRequest> posts = m_portal->requestsTo(cashierPath);
        QCOMPARE(posts.first().method, QByteArray("POST"));
        QCOMPARE(posts.first().jsonValue(u"action"_s), QJsonValue(u"settings"_s));
    }

    // ---- layout --------------------------------------------------------------------------------

    void panelsStandSideBySideFromElevenHundred()
    {
        auto page = openPage({1100, 800});
        QVERIFY(loaded(*page));
        QVERIFY(page->isSideBySide());
        QVERIFY(shown(*page, u"saleScroll"_s));
        QVERIFY(shown(*page, u"summaryScroll"_s));
        QVERIFY(!shown(*page, u"stackedView"_s));
        // These pointers are used again after each resize. That works because a layout change
        // moves the same two panels instead of building new ones, which also keeps what the
        // cashier has typed.
        const QWidget *sale = page->findChild<QWidget *>(u"salePanel"_s);
        const QWidget *summary = page->findChild<QWidget *>(u"summaryPanel"_s);
        // The panels sit in different scroll areas, so their positions can be compared only in the
        // page's coordinates.
        QVERIFY(sale->mapTo(page.get(), QPoint()).x() < summary->mapTo(page.get(), QPoint()).x());
        // Seven parts to four.
        const double ratio = double(sale->width()) / summary->width();
        // Seven to four is 1.75. The range around it leaves room for margins and rounding.
        QVERIFY2(ratio > 1.5 && ratio < 2.0, qPrintable(QString::number(ratio)));

        // One pixel below the limit: 1100 is still side by side, 1099 is stacked. The way back to
        // 1400 is tested too, since the panels have to return to their own columns and become
        // visible again.
        page->resize(1099, 800);
        QTRY_VERIFY(!page->isSideBySide());
        QVERIFY(shown(*page, u"stackedView"_s));
        QVERIFY(!shown(*page, u"saleScroll"_s));
        QVERIFY(summary->mapTo(page.get(), QPoint()).y() > sale->mapTo(page.get(), QPoint()).y());
        QVERIFY(summary->isVisible() && sale->isVisible());

        page->resize(1400, 800);
        QTRY_VERIFY(page->isSideBySide());
        QVERIFY(sale->isVisible() && summary->isVisible());
    }

    // Answers, timers and dialogs that outlive the page must find nothing to touch (run under
    // the sanitizers, this is where a dangling coroutine shows).
    // A wheel notch over the payment method while the cashier scrolls the summary scrolls the
    // page and leaves the method alone; only once the box has the focus does the wheel change it.
    void theWheelScrollsPastAPaymentMethodWithoutFocus()
    {
        // 900 is below the 1100 limit and so gives the stacked view; the height of 620 is too
        // small for all of it, so there is something to scroll.
        auto page = readyPage(1, {0}, {900, 620});
        QVERIFY(page);
        QVERIFY(!page->isSideBySide());
        auto *scroll = page->findChild<QScrollArea *>(u"stackedView"_s);
        QVERIFY(scroll && scroll->verticalScrollBar()->maximum() > 0);
        QComboBox *method = page->paymentPanel()->methodInput(0);
        QVERIFY(method);
        scroll->ensureWidgetVisible(method);
        QTRY_VERIFY(method->isVisible());
        // Moves the bar up a little so that it does not stand at its maximum. There a downward
        // notch could not raise the value, and the test would fail although the wheel went to the
        // right place.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() - 40);
        page->findChild<QPushButton *>(u"refreshShiftButton"_s)->setFocus();
        QVERIFY(!method->hasFocus());
        // Qt::StrongFocus means Tab and click but not the wheel. With Qt::WheelFocus the notch
        // itself would give the box the focus and then change the method.
        QCOMPARE(method->focusPolicy(), Qt::StrongFocus);

        // A delta of 120 is one notch, and a negative one turns downwards. Sending through
        // QApplication lets application-wide event filters see the event and lets Qt pass it on to
        // the parents when the box does not take it, as with a real wheel.
        const auto notch = [method](int delta) {
            const QPointF at = QPointF(method->rect().center());
            QWheelEvent wheel(at, method->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(method, &wheel);
        };
        const int before = scroll->verticalScrollBar()->value();
        notch(-120);
        QCOMPARE(page->model()->paymentLines().first().method, u"CASH"_s);
        QCOMPARE(method->currentData().toString(), u"CASH"_s);
        QVERIFY2(scroll->verticalScrollBar()->value() > before,
                 qPrintable(u"%1 -> %2"_s.arg(before).arg(scroll->verticalScrollBar()->value())));

        // With the focus, the wheel is the box's.
        method->setFocus();
        QTRY_VERIFY(method->hasFocus());
        const int scrolled = scroll->verticalScrollBar()->value();
        // The same notch now moves the selection on from CASH to QRIS, and the scroll bar must
        // stay where it was: one event may not do both.
        notch(-120);
        QCOMPARE(page->model()->paymentLines().first().method, u"QRIS"_s);
        QCOMPARE(scroll->verticalScrollBar()->value(), scrolled);
    }

    // Rows made after the page (cart lines, payment lines) are reached with Tab where they are
    // drawn, not after everything else on the page.
    void tabGoesThroughTheRowsWhereTheyAre()
    {
        auto page = readyPage(1, {0, 2});
        QVERIFY(page);
        // Adds a second payment line after the page was built, which is the case where Qt would by
        // default put the new widgets at the end of the Tab order.
        page->model()->addPayment();
        // Without an active window QApplication::focusWidget() is null and every comparison below
        // would fail.
        page->activateWindow();
        QTRY_VERIFY(page->isActiveWindow());
        QTRY_COMPARE(page->paymentPanel()->lineCount(), 2);
        QTRY_VERIFY(page->paymentPanel()->methodInput(1)->isVisible());
        const auto tabFrom = [](QWidget *start) {
            start->setFocus();
            QTest::keyClick(start, Qt::Key_Tab);
            return QApplication::focusWidget();
        };
        const QList<QToolButton *> increases = page->findChildren<QToolButton *>(u"increaseButton"_s);
        QCOMPARE(increases.size(), 2);
        // The first stop in the cart is the increase button, because the decrease button is
        // disabled at quantity 1 and Tab skips disabled widgets.
        QCOMPARE(tabFrom(page->findChild<QPushButton *>(u"addServiceButton"_s)), increases.first());
        const QList<QToolButton *> removes = page->findChildren<QToolButton *>(u"removeButton"_s);
        QCOMPARE(tabFrom(removes.last()), page->findChild<QWidget *>(u"discountPercentInput"_s));

        // From the last field of the sale straight to the payment: the scrolling columns are no
        // Tab stops where nothing would show the focus.
        QVERIFY(page->isSideBySide());
        QCOMPARE(tabFrom(page->findChild<QWidget *>(u"pointsInput"_s)), page->findChild<QWidget *>(u"fullPaymentButton"_s));
        QCOMPARE(tabFrom(page->findChild<QPushButton *>(u"installmentButton"_s)),
                 page->paymentPanel()->methodInput(0));
        QCOMPARE(tabFrom(page->paymentPanel()->methodInput(0)), page->paymentPanel()->amountInput(0));
        QCOMPARE(tabFrom(page->paymentPanel()->amountInput(0)), page->paymentPanel()->removeButton(0));
        QCOMPARE(tabFrom(page->paymentPanel()->removeButton(0)), page->paymentPanel()->methodInput(1));
    }

    void closingThePageWithWorkInFlightIsSafe()
    {
        auto page = readyPage(0, {0});
        QVERIFY(page);
        // One gate holds the quote, the context and the patient search, so all three answers can
        // be released together after the page is gone.
        auto inFlight = std::make_shared<AnswerGate>();
        m_clinic->holdQuotes(inFlight);
        m_clinic->holdContexts(inFlight);
        const auto before = m_clinic->quotes().size();
        page->findChild<QWidget *>(u"cartLine"_s)->findChild<QToolButton *>(u"increaseButton"_s)->click();
        QTRY_COMPARE(m_clinic->quotes().size(), before + 1);
        // Starts a second quote that is still in its typing pause, beside the one already held at
        // the portal.
        QTest::keyClicks(input(*page, u"discountPercentInput"_s), u"5"_s);
        // The handler keeps its own copy of the shared pointer, so the gate lives as long as the
        // handler may be called.
        m_portal->scriptHandler("GET", patientsPath, [inFlight](const RecordedRequest &) {
            return ok(QJsonObject{{u"rows"_s, patients()}}).heldBy(inFlight);
        });
        page->findChild<QPushButton *>(u"changePatientButton"_s)->click();
        // A QPointer becomes null when its object is destroyed, so it can show below that the open
        // dialog went with the page; a plain pointer would dangle.
        QPointer<PatientPickerDialog> picker;
        QTRY_VERIFY((picker = visibleChild<PatientPickerDialog>(*page)) != nullptr);
        const auto contexts = m_clinic->contextRequests().size();
        page->model()->reloadContext();
        QTRY_COMPARE(m_clinic->contextRequests().size(), contexts + 1);
        QTRY_COMPARE(m_portal->requestsTo(patientsPath).size(), 1);

        // The page has to die before the gate opens. In the other order the answers would reach a
        // live page and nothing of the teardown would be tested.
        page.reset();
        QVERIFY(picker.isNull());
        inFlight->open();
        QVERIFY(m_portal->waitForAnswersHandled());
        // The debounced quote never went out; the answers in flight arrived to nobody.
        QCOMPARE(m_clinic->quotes().size(), before + 1);
        QCOMPARE(m_portal->requestsTo(patientsPath).size(), 1);
    }

    // Writes pictures for a person to look at and compares nothing with them. It is skipped unless
    // the environment variable names a folder, which is created if needed.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("NOLVARI_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NOLVARI_SCREENSHOT_DIR is not set");
        QVERIFY(QDir().mkpath(folder));

        m_clinic->setContext(lockedContext());
        // One width on each side of the 1100 limit, so both layouts are captured.
        for (const int width : {1280, 1000}) {
            auto page = openPage({width, 800}, true);
            QVERIFY(loaded(*page));
            // Gives outstanding layout and paint events time to run before the picture is taken.
            QTest::qWait(100);
            QVERIFY(page->grab().save(folder + u"/cashier_locked_%1.png"_s.arg(width)));
        }

        m_clinic->setContext(std::nullopt);
        for (const int width : {1280, 1000}) {
            auto page = readyPage(0, {0, 5, 1}, {width, 900});
            QVERIFY(page);
            page->findChildren<QWidget *>(u"cartLine"_s)
                .first()
                ->findChild<QToolButton *>(u"increaseButton"_s)
                ->click();
            QVERIFY(quoted(*page));
            QTest::keyClicks(input(*page, u"discountPercentInput"_s), u"5"_s);
            QTest::keyClicks(input(*page, u"pointsInput"_s), u"20"_s);
            QTest::keyClicks(input(*page, u"voucherInput"_s), u"HEMAT10"_s);
            QTest::keyClick(input(*page, u"voucherInput"_s), Qt::Key_Return);
            QVERIFY(quoted(*page));
            QTest::qWait(100);
            QVERIFY(page->grab().save(folder + u"/cashier_cart_%1.png"_s.arg(width)));
            if (width == 1000) {
                auto *scroll = page->findChild<QScrollArea *>(u"stackedView"_s);
                // Grabbing the page shows only the part scrolled into view; grabbing the scroll
                // area's inner widget renders the stacked content in full height.
                QVERIFY(scroll->widget()->grab().save(folder + u"/cashier_cart_1000_full.png"_s));
            }
        }

        auto page = openPage({1280, 800});
        QVERIFY(loaded(*page));
        QTest::qWait(100);
        QVERIFY(page->grab().save(folder + u"/cashier_empty_1280.png"_s));
    }
};

// The class is declared in a .cpp file, so its generated meta-object code has to be included by
// hand below, after the class.
QTEST_MAIN(TestCashierPage)
#include "test_cashier_page.moc"
