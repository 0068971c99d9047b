// The check-in page and its dialogs offscreen against a scripted portal: the confirmation with
// its reminders, the other-clinic warning and the save with its key; the manual picker; and the
// page as the scanner uses it: a payload typed at scanner speed with Enter (twice) opens one
// confirmation, the keyboard comes back to the scan field, the list and the panel show the result.

#include "pages/visits/manual_patient_picker_dialog.h"
#include "pages/visits/rm_visit_registration_dialog.h"
#include "pages/visits/visits_page.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"
#include "ui/busy_indicator.h"
#include "ui/fitted_table_view.h"
#include "ui/table_cell_delegates.h"
#include "ui/theme.h"
#include "visits_fixture.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace visitsfixture;

namespace {

// Exercises the real dialogs and the page with simulated keys and clicks, and judges them by their
// named child widgets and by the requests that reach the portal. init() starts a new portal,
// client() makes an ApiClient for it, and loadedPage() shows a page whose first list load has
// ended, so a test scripts the visits path before calling it. Dialogs are either built directly or
// opened by the page; in the second case visibleTopLevel() finds them by object name, giving null
// until one is visible, which lets callers poll it. cleanup() closes what a test leaves open, so
// the next one cannot find it.
template<typename T> T *visibleTopLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // The first visible widget of that name decides: if it is not a T, the result is null and
        // the search does not go on.
        if (widget->objectName() == name && widget->isVisible())
            return qobject_cast<T *>(widget);
    }
    return nullptr;
}

// Searches all levels below root. A null name, as confirmationWithoutReminders() passes, matches
// labels of any name.
QStringList labelTexts(const QWidget &root, const QString &name)
{
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>(name))
        texts.append(label->text());
    return texts;
}

// Holds more entries than the confirmation lists, so the lines for the rest appear too. The totals
// are written by hand beside the arrays, so change them together: 5 invoices of 100000 make the
// overdue_total of 500000.
QJsonObject fullReminders()
{
    QJsonArray invoices;
    // overdue_days runs from 0 to 4: the first invoice is due today and the other four are late,
    // which matches due_today_count 1 and past_due_count 4.
    for (int i = 1; i <= 5; ++i)
        invoices.append(QJsonObject{{u"invoice_no"_s, u"INV-%1"_s.arg(i)},
                                    {u"due_at"_s, u"2026-03-0%1"_s.arg(i)},
                                    {u"overdue_days"_s, i - 1},
                                    {u"outstanding_amount"_s, 100000}});
    QJsonArray services;
    // Only the first service has used up its sessions, 8 of 8 with 0 left. The other six stand at
    // 2 of 8 with 6 left.
    for (int i = 1; i <= 7; ++i)
        services.append(QJsonObject{{u"service_name"_s, u"Layanan %1"_s.arg(i)},
                                    {u"package_no"_s, 1},
                                    {u"sessions_completed"_s, i == 1 ? 8 : 2},
                                    {u"sessions_target"_s, 8},
                                    {u"remaining_sessions"_s, i == 1 ? 0 : 6},
                                    {u"at_session_limit"_s, i == 1},
                                    {u"status_label"_s, u"Aktif"_s}});
    return {{u"overdue_invoices"_s, invoices},
            {u"overdue_total"_s, 500000},
            {u"due_today_count"_s, 1},
            {u"past_due_count"_s, 4},
            {u"patient_services"_s, services},
            {u"session_limits"_s, QJsonArray{QJsonObject{{u"service_name"_s, u"Layanan 1"_s},
                                                         {u"package_no"_s, 1},
                                                         {u"sessions_completed"_s, 8},
                                                         {u"sessions_target"_s, 8}}}}};
}

} // namespace

class TestVisitsPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;

    // Reads the address of the current portal, so it can be called only after init() has made one.
    ApiClient client() const
    {
        ApiClientOptions options;
        options.responseStartTimeout = 3s;
        return ApiClient(m_portal->baseUrl(), u"token"_s, options);
    }

    // Returns null when the first list load has not ended within 5 s, so callers check the result
    // before using it.
    std::unique_ptr<VisitsPage> loadedPage()
    {
        auto page = std::make_unique<VisitsPage>(client(), u"NVR0001"_s);
        page->resize(1280, 900);
        page->show();
        // A widget reports keyboard focus only in the active window, and the scan tests depend on
        // that focus.
        QApplication::setActiveWindow(page.get());
        if (!QTest::qWaitFor([&] { return !page->model()->isLoading(); }, 5000))
            return nullptr;
        return page;
    }

private Q_SLOTS:
    // Runs once, before the first test, so all widgets are built with the application's theme.
    void initTestCase() { Theme::applyAppTheme(*qApp); }

    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
    }

    // Runs after a failed test as well. A dialog left visible would otherwise be found by
    // visibleTopLevel() or counted in a later test.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(widget))
                widget->close();
    }

    // ---- the confirmation ----------------------------------------------------------------------

    void confirmationShowsThePatientAndTheReminders()
    {
        // No clinic code is passed, which is why the warning about a foreign card must be missing
        // below.
        RmVisitRegistrationDialog dialog(client(), satria(), fullReminders(),
                                         u"Pendaftaran Kunjungan dari KIP"_s, u"KIP_SCAN"_s);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), u"Pendaftaran Kunjungan dari KIP"_s);
        QCOMPARE(dialog.findChild<QLabel *>(u"patientName"_s)->text(), u"Satria Setiawan"_s);
        QCOMPARE(dialog.findChild<QLabel *>(u"patientRecordNumber"_s)->text(), u"240005"_s);
        QCOMPARE(dialog.findChild<QLabel *>(u"overdueHeading"_s)->text(),
                 u"Pengingat Tagihan \u00B7 5 belum lunas \u00B7 Rp 500.000"_s);
        QCOMPARE(dialog.findChild<QLabel *>(u"overdueCounts"_s)->text(),
                 u"1 jatuh tempo hari ini \u00B7 4 sudah lewat jatuh tempo"_s);
        // Four of the five invoices get a line of their own, and the fifth is summed up as "+ 1
        // tagihan lainnya".
        QCOMPARE(labelTexts(dialog, u"overdueInvoice"_s).size(), 4);
        QCOMPARE(dialog.findChild<QLabel *>(u"overdueRest"_s)->text(), u"+ 1 tagihan lainnya"_s);
        // The seven services split into one card at its limit, five ordinary cards and one counted
        // in the line for the rest.
        QCOMPARE(dialog.findChildren<QWidget *>(u"serviceCardAtLimit"_s).size(), 1);
        QCOMPARE(dialog.findChildren<QWidget *>(u"serviceCard"_s).size(), 5);
        QCOMPARE(dialog.findChild<QLabel *>(u"servicesRest"_s)->text(), u"+ 1 layanan lainnya"_s);
        QCOMPARE(labelTexts(dialog, u"sessionLimitLine"_s).size(), 1);
        QVERIFY(!dialog.findChild<QWidget *>(u"remindersUnreadable"_s));
        QVERIFY(!dialog.findChild<QWidget *>(u"foreignCardWarning"_s));
        // The error label exists from the start and is merely hidden, whereas the reminder and
        // warning boxes are not created at all when there is nothing to show. Hence isHidden()
        // here and a null check above.
        QVERIFY(dialog.findChild<QLabel *>(u"saveError"_s)->isHidden());
    }

    void confirmationWithoutReminders()
    {
        // An alert_error entry brings up the notice about unreadable reminders, and none of the
        // three reminder boxes. The last argument is the clinic code that the warning has to name.
        RmVisitRegistrationDialog dialog(client(), satria(), QJsonObject{{u"alert_error"_s, u"Timeout"_s}},
                                         u"Input Kunjungan Manual"_s, u"MANUAL_PATIENT"_s, u"NVR0042"_s);
        dialog.show();
        QVERIFY(dialog.findChild<QWidget *>(u"remindersUnreadable"_s));
        QVERIFY(!dialog.findChild<QWidget *>(u"overdueBox"_s));
        QVERIFY(!dialog.findChild<QWidget *>(u"servicesBox"_s));
        QVERIFY(!dialog.findChild<QWidget *>(u"sessionLimitBox"_s));
        const QWidget *warning = dialog.findChild<QWidget *>(u"foreignCardWarning"_s);
        QVERIFY(warning);
        // The texts of all labels in the warning are joined, so the test does not depend on which
        // of them holds the code.
        QVERIFY(labelTexts(*warning, QString()).join(u' ').contains(u"NVR0042"_s));
    }

    // The portal can recognise a repeated save only by its idempotency key, so a retry from the
    // same dialog has to send the key of the first attempt.
    void saveSendsThePatientOnlyOnceAndKeepsTheKey()
    {
        // The first save fails; the second, with the same key, is recorded.
        m_portal->scriptSequence(
            "POST", visitsPath,
            {ScriptedAnswer::json(
                 QJsonObject{{u"ok"_s, false}, {u"message"_s, u"Rekam Medis sedang sibuk."_s}}, 503),
             ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}, {u"data"_s, QJsonObject{{u"id"_s, 9}}}})});
        // The weak pointer turns null when the dialog deletes itself on closing, which is how the
        // test sees that the second save succeeded.
        QPointer dialog =
            new RmVisitRegistrationDialog(client(), satria(), QJsonObject(), u"Input"_s, u"KIP_SCAN"_s);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        auto *save = dialog->findChild<QPushButton *>(u"saveVisitButton"_s);
        auto *cancel = dialog->findChild<QPushButton *>(u"cancelButton"_s);
        QTest::mouseClick(save, Qt::LeftButton);
        // Checked straight after the click, before the portal's answer is waited for: both buttons
        // must be disabled at once, or a second click could send another save.
        QVERIFY(dialog->isSaving());
        QVERIFY(!save->isEnabled());
        QVERIFY(!cancel->isEnabled());
        // Escape does not leave while the save is under way.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QTRY_VERIFY(!dialog->isSaving());
        QCOMPARE(dialog->errorMessage(), u"Rekam Medis sedang sibuk."_s);
        QVERIFY(dialog->findChild<QLabel *>(u"saveError"_s)->isVisible());
        // A failed save has to leave the dialog usable, for another try or for leaving.
        QVERIFY(save->isEnabled());
        QVERIFY(cancel->isEnabled());
        // Enter never saves.
        QTest::keyClick(dialog, Qt::Key_Return);
        QVERIFY(!dialog->isSaving());
        QCOMPARE(m_portal->requestsTo(visitsPath).size(), 1);

        // Read between the two saves and compared with both requests below, so a key renewed after
        // the failure would not match the first one.
        const QString key = dialog->idempotencyKey();
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        const QList<RecordedRequest> sent = m_portal->requestsTo(visitsPath);
        QCOMPARE(sent.size(), 2);
        for (const RecordedRequest &request : sent) {
            // The whole body is compared, so any further field, such as the patient's name, would
            // fail the test.
            QCOMPARE(*request.json, (QJsonObject{{u"no_rm"_s, u"240005"_s},
                                                 {u"registration_mode"_s, u"PATIENT_ONLY"_s},
                                                 {u"source_method"_s, u"KIP_SCAN"_s}}));
            QCOMPARE(QString::fromLatin1(request.header("Idempotency-Key")), key);
        }
    }

    void saveWithoutRecordNumberAsksNothing()
    {
        // The button can still be clicked without a record number. The check comes on saving and
        // must stop before any request, as the empty log shows.
        RmVisitRegistrationDialog dialog(client(), QJsonObject{{u"nama_pasien"_s, u"Tanpa RM"_s}},
                                         QJsonObject(), u"Input"_s, u"MANUAL_PATIENT"_s);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"saveVisitButton"_s), Qt::LeftButton);
        QTRY_COMPARE(dialog.errorMessage(), u"No. RM pasien belum tersedia."_s);
        QVERIFY(m_portal->requests().isEmpty());
    }

    // ---- the manual picker ---------------------------------------------------------------------

    void pickerSearchesAndReturnsTheClickedPatient()
    {
        // The search word picks the answer: "gagal" fails, "zzz" finds nothing, and anything else,
        // including the empty search on opening, gives the patients.
        m_portal->scriptHandler("GET", patientsPath, [](const RecordedRequest &request) {
            if (request.queryValue(u"q"_s) == u"gagal"_s)
                return ScriptedAnswer::json(QJsonObject{{u"ok"_s, false}, {u"message"_s, u"RM sibuk."_s}},
                                            500);
            if (request.queryValue(u"q"_s) == u"zzz"_s)
                return ScriptedAnswer::json(visitList({}));
            QJsonObject other = satria();
            other.insert(u"no_rm"_s, u"240006"_s);
            // The leading blanks test the badge, which must skip them and show a capital A. The
            // empty phone number makes the detail line fall back to the address.
            other.insert(u"nama_pasien"_s, u"  aisyah putri"_s);
            other.insert(u"no_telp"_s, u""_s);
            other.insert(u"alamat"_s, u"Jl. Melati 3"_s);
            // The third entry is a string, not an object. It has to be dropped, so rows() holds
            // two patients out of three entries.
            return ScriptedAnswer::json(visitList({satria(), other, u"bukan pasien"_s}));
        });
        QPointer dialog = new ManualPatientPickerDialog(client());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        QCOMPARE(dialog->size(),
                 QSize(ManualPatientPickerDialog::dialogWidth, ManualPatientPickerDialog::dialogHeight));
        // Nothing has been typed yet: the dialog starts a search by itself on opening, with an
        // empty q and page 1.
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(m_portal->lastRequest().query,
                 (QList<std::pair<QString, QString>>{
                     {u"q"_s, u""_s}, {u"page"_s, u"1"_s}, {u"limit"_s, u"20"_s}}));
        QCOMPARE(dialog->rows().size(), 2);
        QCOMPARE(ManualPatientPickerDialog::badgeLetter(dialog->rows().at(1)), u"A"_s);
        // The first patient has a phone number, so it follows the record number; the address is
        // used only for the second.
        QCOMPARE(ManualPatientPickerDialog::entryDetail(dialog->rows().at(0)), u"RM 240005 \u00B7 0812"_s);
        QCOMPARE(ManualPatientPickerDialog::entryDetail(dialog->rows().at(1)),
                 u"RM 240006 \u00B7 Jl. Melati 3"_s);

        auto *input = dialog->findChild<QLineEdit *>(u"pickerSearchInput"_s);
        // One stack holds the error view, the empty view and the list, so the object name of its
        // current widget tells which state is shown.
        auto *body = dialog->findChild<QStackedWidget *>();
        input->setText(u"gagal"_s);
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(body->currentWidget()->objectName(), u"pickerErrorView"_s);
        QCOMPARE(dialog->findChild<QLabel *>(u"pickerError"_s)->text(), u"RM sibuk."_s);
        // The word is changed before the retry button is clicked. Ending in the empty view proves
        // that the retry searches for what the field holds now, since repeating "gagal" would show
        // the error again.
        input->setText(u"zzz"_s);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"pickerRetryButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(body->currentWidget()->objectName(), u"pickerEmpty"_s);

        input->setText(u"satria"_s);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"pickerSearchButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isLoading());
        auto *list = dialog->findChild<QListWidget *>(u"pickerList"_s);
        QCOMPARE(body->currentWidget(), list);
        // The keyboard reaches the results: down from the field, Enter on the entry.
        QTest::keyClick(input, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 0);
        // Enter on an entry must accept the dialog exactly once; the spy is set up just before the
        // key so that it sees the signal.
        QSignalSpy accepted(dialog.data(), &QDialog::accepted);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(accepted.size(), 1);
    }

    // ---- the page ------------------------------------------------------------------------------

    void drawsTheVisitList()
    {
        // The two visits differ in their last two arguments, so each pill column can be checked
        // with one Positive and one Neutral row.
        m_portal->onGet(visitsPath,
                        ScriptedAnswer::json(visitList(
                            {visit(u"REG-1"_s, u"Satria Setiawan"_s, u"Sudah Dilayani"_s, u"zadeduduro"_s),
                             visit(u"REG-2"_s, u"Salsa"_s, u"MENUNGGU"_s, u"rekam_medis"_s)},
                            1, 2)));
        auto page = loadedPage();
        QVERIFY(page);
        const auto *table = page->findChild<FittedTableView *>(u"visitsTable"_s);
        QCOMPARE(table->model()->rowCount(), 2);
        // Reads cells through the table's model, with the roles that carry the second line and the
        // pill tone, so no drawing needs to be inspected.
        const auto data = [&](int row, int column, int role = Qt::DisplayRole) {
            return table->model()->index(row, column).data(role);
        };
        QCOMPARE(data(0, 0).toString(), u"14 Mar 2026"_s);
        QCOMPARE(data(0, 2).toString(), u"Satria Setiawan"_s);
        QCOMPARE(data(0, 2, TableCells::SecondLineRole).toString(), u"RM 240005"_s);
        QCOMPARE(data(0, 6, TableCells::PillToneRole).toInt(), int(TableCells::Tone::Positive));
        QCOMPARE(data(1, 6, TableCells::PillToneRole).toInt(), int(TableCells::Tone::Neutral));
        QCOMPARE(data(0, 7, TableCells::PillToneRole).toInt(), int(TableCells::Tone::Positive));
        QCOMPARE(data(1, 7, TableCells::PillToneRole).toInt(), int(TableCells::Tone::Neutral));
        QCOMPARE(page->findChild<QLabel *>(u"totalLabel"_s)->text(), u"2 kunjungan"_s);
        // The list stands on its first page with another one after it, so only the button for the
        // next page may be enabled.
        QVERIFY(page->findChild<QPushButton *>(u"nextPageButton"_s)->isEnabled());
        QVERIFY(!page->findChild<QPushButton *>(u"previousPageButton"_s)->isEnabled());
    }

    void aScanAtScannerSpeedOpensOneConfirmation()
    {
        scriptCheckIn(*m_portal);
        m_portal->onPost(visitsPath,
                         ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}, {u"data"_s, QJsonObject()}}));
        auto page = loadedPage();
        QVERIFY(page);
        QLineEdit *scan = page->scanInput();
        // The page has to put the focus in the scan field unasked, because a scanner types into
        // whatever holds the keyboard.
        QTRY_VERIFY(scan->hasFocus());

        // The scanner types the whole payload within a few milliseconds and ends with Enter; some
        // scanners send a second Enter. How fast the field takes the keys is measured in
        // bench_visits_scan.
        const QString payload = u"NV-KIP|NVR0001|240005|NV-PAT-0123456789ABCDEF0123456789ABCDEF"_s;
        QTest::keyClicks(scan, payload);
        QTest::keyClick(scan, Qt::Key_Return);
        // After the first Enter the scan field is disabled and may have lost the focus. The second
        // Enter therefore goes to the widget that has it now, as a real key would, and to the
        // field only if there is none.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : scan, Qt::Key_Return);
        // These checks need no waiting: the first Enter must lock the field and the manual button
        // before the lookup is answered.
        QVERIFY(page->model()->isBusy());
        QVERIFY(!scan->isEnabled());
        QVERIFY(!page->findChild<QPushButton *>(u"manualVisitButton"_s)->isEnabled());
        QCOMPARE(page->findChild<QStackedWidget *>()->currentIndex(), 1);

        RmVisitRegistrationDialog *dialog = nullptr;
        // The assignment is part of the polled condition, so dialog is looked up again on each try
        // and is set once the confirmation is visible.
        QTRY_VERIFY((dialog = visibleTopLevel<RmVisitRegistrationDialog>(u"visitRegistrationDialog"_s)));
        // A second confirmation would have come from a second lookup's answer.
        QVERIFY(m_portal->waitForAnswersHandled());
        int confirmations = 0;
        // Each comparison adds 0 or 1, and a hidden widget of the same name does not count.
        for (QWidget *widget : QApplication::topLevelWidgets())
            confirmations += widget->objectName() == u"visitRegistrationDialog"_s && widget->isVisible();
        QCOMPARE(confirmations, 1);
        QCOMPARE(dialog->findChild<QLabel *>(u"patientRecordNumber"_s)->text(), u"240005"_s);
        QCOMPARE(m_portal->requestsTo(patientsPath).size(), 1);

        QTest::mouseClick(dialog->findChild<QPushButton *>(u"saveVisitButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!page->model()->isBusy());
        // The opening list, the reminders, one save and the list again: the second Enter went nowhere.
        QStringList sent;
        for (const RecordedRequest &request : m_portal->requestsTo(visitsPath))
            sent.append(QString::fromLatin1(request.method) + u' ' + request.rawQuery);
        // The save has no query, so its entry is the method and a blank: "POST ". The order also
        // shows that the list is loaded again only after the save.
        QCOMPARE(sent, (QStringList{u"GET q=&page=1&limit=20"_s, u"GET mode=patient_alerts&no_rm=240005"_s,
                                    u"POST "_s, u"GET q=&page=1&limit=20"_s}));
        auto *message = page->findChild<QLabel *>(u"scanMessage"_s);
        QCOMPARE(message->text(), u"Kunjungan berhasil dicatat ke Rekam Medis dari scan KIP pasien."_s);
        QVERIFY(message->property("success").toBool());
        QCOMPARE(scan->text(), QString());
        QVERIFY(scan->isEnabled());
        // Asks the page for its own focus widget instead of calling hasFocus(), which would also
        // require the page to be the active window again after the dialog closed.
        QTRY_COMPARE(page->focusWidget(), scan);
    }

    void aFailedScanKeepsTheTextAndTheFocus()
    {
        scriptCheckIn(*m_portal);
        auto page = loadedPage();
        QVERIFY(page);
        QLineEdit *scan = page->scanInput();
        QTest::keyClicks(scan, u"999999"_s);
        // Started with the button instead of Enter, so the click must not keep the keyboard away
        // from the scan field afterwards.
        QTest::mouseClick(page->findChild<QToolButton *>(u"processScanButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!page->model()->isBusy());
        auto *message = page->findChild<QLabel *>(u"scanMessage"_s);
        QCOMPARE(message->text(), u"Pasien tidak ditemukan di Rekam Medis."_s);
        QVERIFY(!message->property("success").toBool());
        // The text stays so that a mistyped number can be corrected, whereas a saved visit empties
        // the field.
        QCOMPARE(scan->text(), u"999999"_s);
        QTRY_COMPARE(page->focusWidget(), scan);
        QVERIFY(!visibleTopLevel<RmVisitRegistrationDialog>(u"visitRegistrationDialog"_s));
    }

    void manualButtonOpensThePicker()
    {
        scriptCheckIn(*m_portal);
        auto page = loadedPage();
        QVERIFY(page);
        QTest::mouseClick(page->findChild<QPushButton *>(u"manualVisitButton"_s), Qt::LeftButton);
        ManualPatientPickerDialog *picker = nullptr;
        QTRY_VERIFY((picker = visibleTopLevel<ManualPatientPickerDialog>(u"manualPatientPicker"_s)));
        // The page counts as busy for as long as the picker is open, not only while a request is
        // running.
        QVERIFY(page->model()->isBusy());
        // Cancelling must release the page, return the keyboard to the scan field and leave the
        // message label hidden.
        picker->reject();
        QTRY_VERIFY(!page->model()->isBusy());
        QTRY_COMPARE(page->focusWidget(), page->scanInput());
        QVERIFY(page->findChild<QLabel *>(u"scanMessage"_s)->isHidden());
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestVisitsPage)
#include "test_visits_page.moc"
