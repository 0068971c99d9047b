// The patient services page and its dialogs offscreen: the table's colours, banner and actions,
// the follow-up flow's notices, and the validation, decision and editor dialogs' checks and the
// bodies they send.

#include "pages/patient_services/decision_dialog.h"
#include "pages/patient_services/follow_up_dialog.h"
#include "pages/patient_services/package_continuation.h"
#include "pages/patient_services/patient_service_editor_dialog.h"
#include "pages/patient_services/patient_service_pickers.h"
#include "pages/patient_services/patient_services_page.h"
#include "pages/patient_services/schedule_preview_dialog.h"
#include "pages/patient_services/session_history_dialog.h"
#include "pages/patient_services/validation_dialog.h"
#include "support/accessibility_audit.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"
#include "ui/busy_indicator.h"
#include "ui/fitted_table_view.h"
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Parses a fixture into an object. Malformed text, or text whose top level is not an object, gives
// an empty object and no error, so a typo in a fixture shows up only as absent fields in the check
// that uses it.
QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// The list most tests start from. Row 0 is a package with all 8 of 8 sessions used and its
// follow-up pending; row 1 is stopped, has no package number and is paid above its price. Tests
// change a right by replacing its exact text, and QByteArray::replace leaves the list unchanged
// when the spacing differs, so the layout of these flags matters.
const QByteArray activeList = R"({"ok": true, "data": {"rows": [
    {"id": 3, "patient_name_snapshot": "Satria", "no_rm": "240005", "package_no": 1, "service_code": "PKTW8",
     "service_name": "Paket Terapi Wicara", "sessions_completed": 8, "sessions_target": 8,
     "service_price_snapshot": 1280000, "paid_amount": 640000, "status": "active", "follow_up_state": "pending",
     "editable_directly": true, "source_system": "ZADEDUDURO_SYSTEM_SCHEDULE", "started_at": "2026-01-05"},
    {"id": 7, "patient_name_snapshot": "Salsa", "no_rm": "240004", "package_no": null, "service_code": "TW01",
     "service_name": "Terapi Wicara", "sessions_completed": 2, "service_price_snapshot": 175000,
     "paid_amount": 200000, "status": "stopped", "editable_directly": true}],
    "total": 2, "page": 1, "pages": 1, "follow_up_pending": 1, "can_manage": true, "can_follow_up": false,
    "can_request_decision": false}})";

// Finds a dialog the code under test opened by itself, by object name among the top-level windows.
// Hidden windows are skipped, so a closed dialog that still exists is not taken for an open one.
// Null means either not open yet or not a T, which is why callers poll it with QTRY_VERIFY.
template<typename T = QWidget> T *openDialog(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return qobject_cast<T *>(widget);
    return nullptr;
}

// Climbs to the widget's window before searching, so it works from any widget inside it, and reads
// the notice by its accessible name. Without a notice it returns an empty string, so a comparison
// fails instead of crashing.
QString noticeText(QWidget *window)
{
    const QWidget *notice = window->window()->findChild<QWidget *>(u"notice"_s);
    return notice ? notice->accessibleName() : QString();
}

} // namespace

// Each test scripts the answers of a local portal, builds a page or dialog on client(), waits for
// its loading flag to drop, drives the widgets and then compares what they show with the requests
// the portal recorded. Answers must be scripted before the page or dialog is built, because
// building or showing it starts its loads. Tasks that wait for a dialog are started first,
// answered through the dialog and only then finished with runTask.
class TestPatientServicesPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;

    // Builds a client for the portal of the running test, so it may be called only after init()
    // has made that portal. The 3 second limit is below the 5 seconds the tests give runTask.
    ApiClient client() const
    {
        ApiClientOptions options;
        options.responseStartTimeout = 3s;
        return ApiClient(m_portal->baseUrl(), u"token"_s, options);
    }

private Q_SLOTS:
    // Runs once, before the first test. qApp is already set here because QTEST_MAIN creates the
    // application before it runs the slots.
    void initTestCase() { Theme::applyAppTheme(*qApp); }

    // Runs before every test and every data row. The new portal starts without answers or recorded
    // requests, so request counts are not carried over from the test before. When the check fails
    // here, Qt Test does not run the test itself.
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
    }

    // Runs after failed tests too, where an early return can leave a dialog open that openDialog()
    // would find in the next test. Dialogs that were locals of the test are already destroyed by
    // now, so deleteLater() reaches only those left on the heap.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(widget))
                widget->deleteLater();
        QApplication::processEvents();
    }

    void tableShowsColoursBannerAndActions()
    {
        m_portal->onGet(u"/api/v1/ms/patient-services.php"_s, ScriptedAnswer::json(activeList));
        PatientServicesPage page(client());
        page.resize(1400, 900);
        page.show();
        // The test asks for no load: the page starts it. QTRY_VERIFY keeps the event loop running
        // meanwhile, which the answer needs to arrive.
        QTRY_VERIFY(!page.model()->isLoading());
        auto *rows = qobject_cast<QStandardItemModel *>(page.table()->model());
        QCOMPARE(rows->rowCount(), 2);
        // The colour is checked in two steps because rgb() drops the alpha. The alpha is compared
        // as a whole percentage, since 0.42 has no exact value in the channel's integer storage.
        const QColor due = rows->index(0, 4).data(Qt::BackgroundRole).value<QBrush>().color();
        QCOMPARE(due.rgb(), QColor(0xF7, 0xC8, 0x43).rgb());
        QCOMPARE(qRound(due.alphaF() * 100), 42);
        const QColor stopped = rows->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color();
        QCOMPARE(stopped.rgb(), QColor(0xFF, 0xD8, 0xD3).rgb());
        // The stored status of this row is "active"; with 8 of 8 sessions done and the follow-up
        // pending, the cell shows that the sessions are used up instead.
        QCOMPARE(rows->index(0, 7).data().toString(), u"SESI HABIS"_s);
        // A null package number is shown as a label, not as an empty cell or 0.
        QCOMPARE(rows->index(1, 1).data().toString(), u"Non Paket"_s);
        // Price 175000 less 200000 paid would be -25000; an overpaid row shows nothing left to
        // pay, never a negative amount.
        QCOMPARE(rows->index(1, 6).data().toString(), u"Rp 0"_s);
        QCOMPARE(rows->index(0, 3).data().toString(), u"8 / 8"_s);

        auto *banner = page.findChild<QLabel *>(u"followUpBanner"_s);
        QVERIFY(banner->isVisible());
        QVERIFY(banner->text().contains(u"1 detail layanan sudah mencapai target sesi"_s));
        QVERIFY(page.findChild<QPushButton *>(u"addPatientServiceButton"_s)->isVisible());
        QVERIFY(page.findChild<QPushButton *>(u"group_active"_s)->isChecked());

        // Due without the right to decide: the button shows, disabled; no requests without that right.
        QWidget *cell = page.table()->indexWidget(rows->index(0, 10));
        // The buttons live in a widget set on the cell, not in the model, so they are looked up
        // through indexWidget() of the actions column.
        auto *followUp = cell->findChild<QPushButton *>(u"followUpButton"_s);
        QVERIFY(followUp && !followUp->isEnabled());
        QVERIFY(!cell->findChild<QPushButton *>(u"decisionButton"_s));
        QVERIFY(cell->findChild<QPushButton *>(u"editButton"_s));
        QVERIFY(cell->findChild<QPushButton *>(u"historyButton"_s));
    }

    // What a screen reader finds on the page and in the dialogs: every control named.
    void everyControlIsNamed()
    {
        // Works on a copy, as activeList is shared by the tests. With the right to request
        // decisions switched on, the rows also get their decision button, so the audit covers it.
        QByteArray list = activeList;
        list.replace(R"("can_request_decision": false)", R"("can_request_decision": true)");
        m_portal->onGet(u"/api/v1/ms/patient-services.php"_s, ScriptedAnswer::json(list));
        PatientServicesPage page(client());
        page.resize(1400, 900);
        page.show();
        QTRY_VERIFY(!page.model()->isLoading());
        QCOMPARE(accessibility::faults(page), QStringList());
        // The record comes from the loaded model, so this must follow the wait above. The editor
        // reads its options from the same path as the list and gets the list answer again, which
        // holds no services.
        PatientServiceEditorDialog editor(client(), page.model()->rows().at(0));
        editor.show();
        QTRY_VERIFY(!editor.isLoadingOptions());
        QCOMPARE(accessibility::faults(editor), QStringList());
        ValidationDialog validation(client(), json(R"({"validation_id": 1})"));
        validation.show();
        QCOMPARE(accessibility::faults(validation), QStringList());
    }

    // The editor's patient picker searches the register and hands back the chosen row.
    void patientPickerChoosesFromTheRegister()
    {
        m_portal->onGet(u"/api/v1/ms/patient-services.php"_s,
                        ScriptedAnswer::json(R"({"ok": true, "data": {}})"));
        // The register's two row shapes side by side: "id" with "nama_pasien", and "patient_id"
        // with "patient_name". The rows sit in a "data" array inside the answer's own "data", and
        // "pages": 2 is what makes the next page button usable.
        m_portal->onGet(u"/api/v1/ms/patients.php"_s, ScriptedAnswer::json(R"({"ok": true, "data": {"data": [
            {"id": 4, "no_rm": "240004", "nama_pasien": "Salsa"}, {"patient_id": 9, "no_rm": "240009",
             "patient_name": "Bima"}], "pages": 2}})"));
        PatientServiceEditorDialog editor(client(), std::nullopt);
        editor.show();
        QTRY_VERIFY(!editor.isLoadingOptions());
        // The click returns while the picker is open, so the test can go on and drive it; the
        // picker's choice reaches the editor later.
        editor.patientBox()->click();
        PatientServicePatientPicker *picker = nullptr;
        // The assignment is repeated on each poll until the picker is visible, which leaves the
        // pointer set for the lines below. The extra parentheses keep the assignment one macro
        // argument and mark it as intended.
        QTRY_VERIFY((picker = openDialog<PatientServicePatientPicker>(u"patientPickerDialog"_s)));
        QTRY_COMPARE(picker->list()->count(), 2);
        QCOMPARE(m_portal->lastRequest().queryValue(u"page"_s), std::optional(u"1"_s));
        // Row 1 is the one with the "patient_id" and "patient_name" keys, so this also shows that
        // the second shape is read.
        QVERIFY(picker->list()->item(1)->text().startsWith(u"Bima\nRM 240009"_s));
        QVERIFY(picker->findChild<QPushButton *>(u"nextPage"_s)->isEnabled());
        QCOMPARE(accessibility::faults(*picker), QStringList());
        QTest::keyClicks(picker->searchField(), u"bima"_s);
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
        // The scripted portal gives the same two rows whatever is searched, so the query it
        // received, not the row count, shows that the typed text was sent.
        QTRY_COMPARE(m_portal->lastRequest().queryValue(u"q"_s), std::optional(u"bima"_s));
        QTRY_COMPARE(picker->list()->count(), 2);
        // Emitting the list's signal chooses the row without depending on where it is painted or
        // whether it is scrolled into view.
        Q_EMIT picker->list()->itemClicked(picker->list()->item(1));
        QTRY_VERIFY(editor.selectedPatient().has_value());
        QCOMPARE(editor.selectedPatient()->value(u"patient_name"_s).toString(), u"Bima"_s);
        QCOMPARE(editor.patientBox()->value(), u"Bima · RM 240009"_s);
    }

    void followUpRefusedWithoutTheRightOrTheUpgrade()
    {
        QByteArray list = activeList;
        m_portal->onGet(u"/api/v1/ms/patient-services.php"_s, ScriptedAnswer::json(list));
        PatientServicesPage page(client());
        page.show();
        QTRY_VERIFY(!page.model()->isLoading());
        // A refusal is a notice and not a failed task, so the task still ends ok. It is decided
        // before any dialog opens: a dialog here would have nobody to answer it and runTask would
        // run out of time. That is also why a record with only an id is enough.
        QVERIFY(runTask(page.followUp(json(R"({"id": 3})")), 5s).ok());
        QCOMPARE(noticeText(&page), u"Akun ini tidak memiliki kewenangan tindak lanjut paket."_s);
        // Grants the right but reports the upgrade as not ready, so the second refusal is reached.
        // The follow-up tests below leave "follow_up_upgrade_ready" out altogether and still get
        // their dialog, so only an explicit false blocks.
        list.replace(R"("can_follow_up": false)",
                     R"("can_follow_up": true, "follow_up_upgrade_ready": false)");
        m_portal->onGet(u"/api/v1/ms/patient-services.php"_s, ScriptedAnswer::json(list));
        // The page keeps the rights from its last load, so the list has to be loaded again before
        // the new answer counts.
        QVERIFY(runTask(page.model()->load(1), 5s).ok());
        QVERIFY(runTask(page.followUp(json(R"({"id": 3})")), 5s).ok());
        QTRY_COMPARE(noticeText(&page),
                     u"Import SQL upgrade Detail Layanan Pasien Follow-up terlebih dahulu."_s);
    }

    void continueWithoutNextNumberAndNanti()
    {
        QByteArray list = activeList;
        list.replace(R"("can_follow_up": false)", R"("can_follow_up": true)");
        m_portal->onGet(u"/api/v1/ms/patient-services.php"_s, ScriptedAnswer::json(list));
        m_portal->onPost(u"/api/v1/ms/patient-service-follow-up.php"_s,
                         ScriptedAnswer::json(R"({"ok": true, "data": {"next_patient_service_id": 12}})"));
        PatientServicesPage page(client());
        page.show();
        QTRY_VERIFY(!page.model()->isLoading());
        // Later checks are relative to this count, so they do not depend on how many loads opening
        // the page takes.
        const int loadsBefore = m_portal->requestsTo(u"/api/v1/ms/patient-services.php"_s).size();
        // The follow-up starts here and then waits for its dialog. Running it to the end at this
        // point would block until the time limit, so it is kept and finished after both dialogs
        // are answered.
        auto task = page.followUp(page.model()->rows().at(0));
        QTRY_VERIFY(openDialog(u"followUpDialog"_s));
        auto *dialog = openDialog<FollowUpDialog>(u"followUpDialog"_s);
        QVERIFY(!dialog->findChild<QPushButton *>(u"graduateButton"_s)); // no right to send requests
        // The blanks around the note are there to be trimmed: the request below must carry "Orang
        // tua setuju" alone.
        QTest::keyClicks(dialog->noteField(), u"  Orang tua setuju  "_s);
        dialog->findChild<QPushButton *>(u"continueButton"_s)->click();
        // The scheduling dialog comes last: by the time it is visible the portal has accepted, the
        // notice is up and the list has been reloaded exactly once.
        QTRY_VERIFY(openDialog(u"scheduleNextDialog"_s));
        QCOMPARE(noticeText(&page), u"Pasien dilanjutkan ke Paket berikutnya."_s);
        QCOMPARE(m_portal->requestsTo(u"/api/v1/ms/patient-services.php"_s).size(), loadsBefore + 1);
        const RecordedRequest sent =
            m_portal->requestsTo(u"/api/v1/ms/patient-service-follow-up.php"_s).value(0);
        QCOMPARE(sent.jsonValue(u"action"_s), QJsonValue(u"continue"_s));
        QCOMPARE(sent.jsonValue(u"note"_s), QJsonValue(u"Orang tua setuju"_s));
        QCOMPARE(sent.jsonValue(u"patient_service_id"_s), QJsonValue(3));
        openDialog<QDialog>(u"scheduleNextDialog"_s)->reject(); // "Nanti": the list stays as reloaded
        // Declining the schedule lets the task end. The task is moved into runTask and must not be
        // used afterwards.
        QVERIFY(runTask(std::move(task), 5s).ok());
        QCOMPARE(m_portal->requestsTo(u"/api/v1/ms/patient-services.php"_s).size(), loadsBefore + 1);
    }

    // The package "Lanjut" opened is scheduled linked to the one that ended; a new package is never
    // asked for, even when the answer named no next package (that would give the patient two).
    void theNextPackageIsAlwaysLinked_data()
    {
        // Both columns are QJsonValue because the type is part of the case: a number, a text, null
        // and undefined all compare as different.
        QTest::addColumn<QJsonValue>("next");
        QTest::addColumn<QJsonValue>("linked");
        QTest::newRow("named") << QJsonValue(12) << QJsonValue(12);
        // An id sent as text stays text; it is not turned into a number.
        QTest::newRow("named as text") << QJsonValue(u"12"_s) << QJsonValue(u"12"_s);
        // Undefined stands for an answer without the key at all, while the default QJsonValue() is
        // null. The package is therefore expected to hold null where the record holds nothing.
        QTest::newRow("not named") << QJsonValue(QJsonValue::Undefined) << QJsonValue();
        QTest::newRow("empty") << QJsonValue(u""_s) << QJsonValue();
    }
    void theNextPackageIsAlwaysLinked()
    {
        QFETCH(QJsonValue, next);
        QFETCH(QJsonValue, linked);
        QJsonObject record = json(R"({"id": 3, "no_rm": "240005", "patient_external_id": 77, "package_no": 2,
            "status": "completed", "service_code": "PKTW8"})");
        if (!next.isUndefined())
            record.insert(u"next_patient_service_id"_s, next);
        const QJsonObject package = continuationPackage(record);
        // Reading an absent key gives undefined, which does not equal null. In the unnamed cases
        // the package must therefore contain "id" as an explicit null; leaving the key out would
        // fail here.
        QCOMPARE(package.value(u"id"_s), linked);
        // The link to the ended package is its own id, 3, and it is set whether or not the next
        // one was named.
        QCOMPARE(package.value(u"previous_patient_service_id"_s), QJsonValue(3));
        QCOMPARE(package.value(u"status"_s), QJsonValue(u"validation"_s));
        // The number is the ended package's plus one: 2 becomes 3.
        QCOMPARE(package.value(u"package_no"_s).toInteger(), 3);
        // The patient comes from "patient_external_id"; the record's "id" is that of the service,
        // not of the patient.
        QCOMPARE(package.value(u"patient_id"_s), QJsonValue(77));
    }

    void followUpFailureIsANoticeAndNoReload()
    {
        QByteArray list = activeList;
        list.replace(R"("can_follow_up": false)", R"("can_follow_up": true)");
        m_portal->onGet(u"/api/v1/ms/patient-services.php"_s, ScriptedAnswer::json(list));
        // The portal's own message is scripted together with status 500, so the notice below shows
        // that the message is used even for a server error.
        m_portal->onPost(u"/api/v1/ms/patient-service-follow-up.php"_s,
                         ScriptedAnswer::json(R"({"ok": false, "message": "Paket sudah ditutup."})", 500));
        PatientServicesPage page(client());
        page.show();
        QTRY_VERIFY(!page.model()->isLoading());
        const int loadsBefore = m_portal->requestsTo(u"/api/v1/ms/patient-services.php"_s).size();
        auto task = page.followUp(page.model()->rows().at(0));
        QTRY_VERIFY(openDialog(u"followUpDialog"_s));
        openDialog(u"followUpDialog"_s)->findChild<QPushButton *>(u"stopButton"_s)->click();
        // Clicking stop sends the request and the portal's failure ends in a notice, so the task
        // itself still finishes ok.
        QVERIFY(runTask(std::move(task), 5s).ok());
        QCOMPARE(noticeText(&page), u"Paket sudah ditutup."_s);
        // The failed request is not tried again on a second, longer path.
        QCOMPARE(m_portal->requestsTo(u"/api/v1/ms/patient-service-follow-up/"_s).size(), 0);
        // Nothing changed on the portal, so the list is left as it was loaded.
        QCOMPARE(m_portal->requestsTo(u"/api/v1/ms/patient-services.php"_s).size(), loadsBefore);
    }

    void sessionHistoryShowsTheVisits()
    {
        // This dialog is built from the answer alone and has no client, so there is nothing to
        // wait for. The three sessions cover the three date texts: an old one without a date, an
        // attended one with date and time, and one still waiting.
        SessionHistoryDialog dialog(json(R"({"patient_service": {"package_no": 2, "patient_name": "Satria",
            "no_rm": "240005", "service_code": "PKTW8", "service_name": "Paket", "sessions_completed": 1,
            "sessions_target": 8}, "summary": {"transport": "CORE_API"}, "sync_error": "Timeout RM",
            "session_records": [{"status": "legacy"}, {"status": "attended", "visit_date": "2026-03-02",
            "visit_time": "09:30:00"}, {"status": "waiting"}]})"));
        QCOMPARE(dialog.windowTitle(), u"Riwayat Sesi · Paket 2"_s);
        QVERIFY(dialog.findChild<QLabel *>(u"historyHeader"_s)->text().contains(u"1/8 sesi"_s));
        QCOMPARE(dialog.findChild<QLabel *>(u"historySync"_s)->text(),
                 u"Sinkronisasi: Core API → RM Connector"_s);
        QVERIFY(dialog.findChild<QLabel *>(u"historySyncError"_s)->text().endsWith(u"Timeout RM"_s));
        QStringList dates;
        // findChildren() returns the labels in the order they were added to their parents, which
        // is why the dates can be compared as a list in session order.
        for (QLabel *label : dialog.findChildren<QLabel *>(u"sessionDate"_s))
            dates.append(label->text());
        QCOMPARE(dates, (QStringList{u"Tanggal data lama belum tersedia"_s, u"02 Mar 2026 · 09:30"_s,
                                     u"Belum ada kunjungan"_s}));
        // None of the records carries a number, so the title is counted from the position: the
        // third record is session 3.
        QCOMPARE(dialog.findChildren<QLabel *>(u"sessionTitle"_s).value(2)->text(), u"Sesi 3"_s);
    }

    // A portal without the validation queue: the group shows the scheduled patients, read only,
    // and "Lihat Jadwal" opens the patient's schedules.
    void validationGroupFallsBackToThePreview()
    {
        m_portal->onGet(u"/api/v1/ms/patient-services.php"_s, ScriptedAnswer::json(activeList));
        // "total_schedules" is text and "upcoming_count" a number on purpose; the cell below shows
        // the text form as a plain 8. Without a "pages" field, one row of a total of 1 makes page
        // 1 of 1.
        m_portal->onGet(u"/api/v1/ms/schedules.php"_s, ScriptedAnswer::json(R"({"ok": true, "data": {"rows": [
            {"patient_name_snapshot": "Naura", "no_rm": "240010", "total_schedules": "8", "upcoming_count": 5,
             "next_schedule_date": "2026-03-16"}], "total": 1}})"));
        PatientServicesPage page(client());
        page.resize(1400, 900);
        page.show();
        QTRY_VERIFY(!page.model()->isLoading());
        // A simulated mouse click needs a visible button with a real position, hence the shown and
        // sized page.
        QTest::mouseClick(page.findChild<QPushButton *>(u"group_validation"_s), Qt::LeftButton);
        // The mode is awaited before the loading flag. The flag is already down from the first
        // load, so on its own it could pass before the preview's load has begun.
        QTRY_VERIFY(page.model()->schedulePreviewMode());
        QTRY_VERIFY(!page.model()->isLoading());
        QVERIFY(page.findChild<QWidget *>(u"schedulePreview"_s)->isVisible());
        QVERIFY(page.findChild<QLabel *>(u"previewBanner"_s)->text().startsWith(u"MODE PRATINJAU JADWAL"_s));
        QCOMPARE(page.findChild<QLabel *>(u"previewSummary"_s)->text(),
                 u"1 pasien memiliki data penjadwalan · halaman 1 / 1"_s);
        QVERIFY(!page.findChild<QPushButton *>(u"addPatientServiceButton"_s)->isVisible()); // read only
        const QAbstractItemModel *rows = page.previewTable()->model();
        QCOMPARE(rows->index(0, 2).data().toString(), u"8"_s);
        QCOMPARE(rows->index(0, 4).data().toString(), u"16 Mar 2026"_s);
        auto *look = page.previewTable()->indexWidget(rows->index(0, 5))->findChild<QPushButton *>();
        // findChild() looks only below the cell's widget, so when the button is itself the widget
        // of the cell it is not found and the widget is cast instead.
        if (!look)
            look = qobject_cast<QPushButton *>(page.previewTable()->indexWidget(rows->index(0, 5)));
        QVERIFY(look);
        look->click();
        PatientServiceSchedulePreviewDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<PatientServiceSchedulePreviewDialog>(u"schedulePreviewDialog"_s)));
        QCOMPARE(dialog->windowTitle(), u"Jadwal: Naura · RM 240010"_s);
        // The dialog asks for the schedules of this one patient by record number. The request goes
        // out asynchronously, so the last request is polled.
        QTRY_COMPARE(m_portal->lastRequest().queryValue(u"no_rm"_s), std::optional(u"240010"_s));
    }

    void schedulePreviewReadsLeniently()
    {
        // Row 0 has a target but no session number and a null "effective_status"; row 1 has both
        // statuses, and they differ. The checks below show a dash for the number, "status" as the
        // fallback, and "effective_status" first when it is filled.
        m_portal->onGet(u"/api/v1/ms/schedules.php"_s, ScriptedAnswer::json(R"({"ok": true, "data": {"rows": [
            {"schedule_date": "2026-03-02", "start_time": "09:00", "end_time": "10:00", "service_name": "Terapi Wicara",
             "session_target": 8, "provider_name": "Rina", "effective_status": null, "status": "SCHEDULED"},
            {"schedule_date": "2026-03-09", "session_no": 2, "effective_status": "HADIR", "status": "SCHEDULED"}]}})"));
        PatientServiceSchedulePreviewDialog dialog(client(), u"240005"_s, u"Satria"_s);
        QCOMPARE(dialog.windowTitle(), u"Jadwal: Satria · RM 240005"_s);
        // The dialog is never shown here; building it is enough to start its load.
        QTRY_VERIFY(!dialog.isLoading());
        const RecordedRequest request = m_portal->lastRequest();
        QCOMPARE(request.queryValue(u"mode"_s), std::optional(u"patient_detail"_s));
        QCOMPARE(request.queryValue(u"no_rm"_s), std::optional(u"240005"_s));
        QCOMPARE(dialog.total(), 2); // no "total": the rows of the page
        QCOMPARE(dialog.pagerLabel()->text(), u"2 jadwal · halaman 1/1"_s);
        const QAbstractItemModel *rows = dialog.table()->model();
        QCOMPARE(rows->index(0, 3).data().toString(), u"- / 8"_s);
        QCOMPARE(rows->index(0, 5).data().toString(), u"SCHEDULED"_s);
        QCOMPARE(rows->index(1, 5).data().toString(), u"HADIR"_s);
        QCOMPARE(rows->index(0, 1).data().toString(), u"09:00 - 10:00"_s);
    }

    // ---- validation ------------------------------------------------------------------------------

    void validationChecksInOrder()
    {
        // This draft has no payment either, yet the message is about the id: the id is checked
        // before the amounts.
        ValidationDialog noId(client(), json(R"({"service_price_snapshot": 100})"));
        QCOMPARE(noId.check(), std::optional(u"ID draf validasi tidak tersedia dari server."_s));

        // The ledger's figure is not the draft's payment: a draft without one starts without one.
        ValidationDialog dialog(client(), json(R"({"draft_id": 17, "suggested_price": "1280000.00",
            "paid_amount": null, "ledger_paid_amount": 500000, "ledger_invoice_id": 9})"));
        QCOMPARE(dialog.priceField()->text(), u"1280000"_s);
        QCOMPARE(dialog.paidField()->text(), QString());
        // An empty payment counts as 0 for what is left to pay, but the check below still refuses
        // it: nothing paid has to be typed as 0.
        QCOMPARE(dialog.remainingLabel()->text(), u"Sisa tagihan: Rp 1.280.000"_s);
        QCOMPARE(dialog.check(),
                 std::optional(u"Isi harga dan total pembayaran valid (0 sampai harga paket)."_s));
        dialog.paidField()->setText(u"500000"_s);
        QCOMPARE(dialog.remainingLabel()->text(), u"Sisa tagihan: Rp 780.000"_s);
        // Dots group thousands and the "Rp" is accepted. 1500000 is above the price of 1280000, so
        // the check refuses it, while the remainder stops at 0 instead of showing -220000.
        dialog.paidField()->setText(u"Rp 1.500.000"_s);
        QCOMPARE(dialog.check(),
                 std::optional(u"Isi harga dan total pembayaran valid (0 sampai harga paket)."_s));
        QCOMPARE(dialog.remainingLabel()->text(), u"Sisa tagihan: Rp 0"_s);
        dialog.priceField()->setText(u"Rp 1.280.000"_s);
        // The full price is the highest payment allowed, so the amounts pass now and the next
        // check, the invoice, is reached.
        dialog.paidField()->setText(u"1.280.000"_s);
        // A payment above 0 needs a numeric invoice id. "12a" is refused as a whole, not read as
        // 12, while blanks around a number, as in " 33 ", are trimmed.
        dialog.invoiceField()->setText(u"12a"_s);
        QCOMPARE(dialog.check(),
                 std::optional(u"Masukkan ID invoice kasir untuk pembayaran yang sudah terjadi."_s));
        dialog.invoiceField()->setText(u" 33 "_s);
        QCOMPARE(dialog.check(), std::nullopt);
        const QJsonObject body = dialog.confirmationBody();
        QCOMPARE(body.value(u"validation_id"_s), QJsonValue(17));
        QCOMPARE(body.value(u"service_price_snapshot"_s), QJsonValue(1280000));
        QCOMPARE(body.value(u"verified_paid_amount"_s), QJsonValue(1280000));
        QCOMPARE(body.value(u"invoice_id"_s), QJsonValue(33));
        // isNull() is false for an absent key, so the body must contain "version" as null when the
        // draft has none.
        QVERIFY(body.value(u"version"_s).isNull());

        // 0 is the lower end for the price as well as for the payment.
        dialog.priceField()->setText(u"0"_s);
        dialog.paidField()->setText(u"0"_s);
        dialog.invoiceField()->clear();
        QCOMPARE(dialog.check(), std::nullopt); // nothing paid needs no invoice
    }

    // Price and payment are compared and sent to the cent, as the portal compares the payment with
    // the invoice's: a cent above the price is above it, and cents are not rounded away.
    void validationKeepsTheCents()
    {
        // The price arrives as a number and the payment as text. Both are shown with a decimal
        // comma and two decimals, so 199999.60 keeps its last zero.
        ValidationDialog dialog(client(), json(R"({"validation_id": 5, "service_price_snapshot": 199999.99,
            "paid_amount": "199999.60"})"));
        QCOMPARE(dialog.priceField()->text(), u"199999,99"_s);
        QCOMPARE(dialog.paidField()->text(), u"199999,60"_s);
        // 199999.99 less 199999.60 is exactly 0.39; drift from binary fractions would show up
        // here.
        QCOMPARE(dialog.remainingLabel()->text(), u"Sisa tagihan: Rp 0,39"_s);
        // 200000.00 is one cent above 199999.99. Comparing in whole rupiah would round the price
        // up to 200000 and let this through.
        dialog.paidField()->setText(u"200.000"_s);
        QCOMPARE(dialog.check(),
                 std::optional(u"Isi harga dan total pembayaran valid (0 sampai harga paket)."_s));
        dialog.paidField()->setText(u"199.999,60"_s);
        dialog.invoiceField()->setText(u"12"_s);
        QCOMPARE(dialog.check(), std::nullopt);
        const QJsonObject body = dialog.confirmationBody();
        QCOMPARE(body.value(u"service_price_snapshot"_s), QJsonValue(199999.99));
        QCOMPARE(body.value(u"verified_paid_amount"_s), QJsonValue(199999.6));
        // Whole rupiah travel as integers.
        dialog.priceField()->setText(u"Rp 200.000"_s);
        // The serialized text is searched because it shows how the number is written. The closing
        // comma rules out "200000.00", and it is there because the object writes its keys sorted,
        // so "validation_id" follows.
        QVERIFY(QJsonDocument(dialog.confirmationBody())
                    .toJson(QJsonDocument::Compact)
                    .contains(R"("service_price_snapshot":200000,)"));
    }

    // A payment the portal has already used for another package is refused there; the form shows
    // why and keeps what was typed.
    void validationShowsThePortalsRefusal()
    {
        const QString message = u"Pembayaran invoice INV-1 (Rp 200.000) sudah dipakai untuk memvalidasi "
                                "Paket Fisioterapi Anak 4 Sesi Paket 1 sebesar Rp 200.000."_s;
        m_portal->onPost(u"/api/v1/ms/patient-service-validations.php"_s,
                         ScriptedAnswer::json(QJsonObject{{u"ok"_s, false},
                                                          {u"error"_s, u"invoice_payment_used"_s},
                                                          {u"message"_s, message}},
                                              409));
        // The form is otherwise valid: 200000 is within the price of 680000 and an invoice is
        // given. Its own checks pass and the refusal can come only from the portal.
        ValidationDialog dialog(client(), json(R"({"validation_id": 8, "service_price_snapshot": 680000})"));
        dialog.paidField()->setText(u"200000"_s);
        dialog.invoiceField()->setText(u"1"_s);
        dialog.show();
        // A refusal does not fail the task; it is read from errorText(), and the dialog stays
        // open.
        QVERIFY(runTask(dialog.confirm(), 5s).ok());
        QCOMPARE(dialog.errorText(), message);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.paidField()->text(), u"200000"_s);
    }

    void validationNeedsOkTrue()
    {
        // Two answers in order, both successful as HTTP. The first lacks "ok", so only the second
        // may count as a confirmation.
        m_portal->scriptSequence("POST", u"/api/v1/ms/patient-service-validations.php"_s,
                                 {ScriptedAnswer::json(QByteArray(R"({"data": {}})")),
                                  ScriptedAnswer::json(QByteArray(R"({"ok": true, "data": {}})"))});
        // With a payment of 0 no invoice is needed, so both attempts get past the form's checks
        // and reach the portal.
        ValidationDialog dialog(client(),
                                json(R"({"validation_id": 4, "version": 3, "service_price_snapshot": 500,
            "paid_amount": 0})"));
        dialog.notesField()->setPlainText(u"  dicek kasir  "_s);
        dialog.show();
        QVERIFY(runTask(dialog.confirm(), 5s).ok());
        QCOMPARE(dialog.errorText(), u"Validasi belum dikonfirmasi server."_s);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.notesField()->toPlainText(), u"  dicek kasir  "_s); // what was typed stays
        // The same form is sent again unchanged; this time "ok": true closes it as accepted.
        QVERIFY(runTask(dialog.confirm(), 5s).ok());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const RecordedRequest sent = m_portal->lastRequest();
        QCOMPARE(sent.jsonValue(u"version"_s), QJsonValue(3));
        QCOMPARE(sent.jsonValue(u"notes"_s), QJsonValue(u"dicek kasir"_s));
        QCOMPARE(m_portal->requests().size(), 2); // one path only
    }

    // ---- decision requests -----------------------------------------------------------------------

    void decisionTypesAndTheirTexts()
    {
        m_portal->onGet(u"/api/v1/ms/patient-services.php"_s, ScriptedAnswer::json(R"({"ok": true, "data": {
            "services": [{"id": 1, "service_code": "PKTW8"}, {"id": 2, "service_code": "PKOT8",
            "service_name": "Paket Okupasi"}, {"id": 3, "service_code": " PKSI8 "}]}})"));
        const QJsonObject record = json(R"({"id": 5, "service_code": "PKSI8", "status": "active"})");
        DecisionDialog removal(client(), u"DELETE_RECORD"_s, record);
        QCOMPARE(removal.decision(), u"DELETE_RECORD"_s);
        QCOMPARE(removal.reasonLabel()->text(), u"Alasan Penghapusan Permanen"_s);
        QVERIFY(removal.noteLabel()->text().startsWith(u"Penghapusan bersifat PERMANEN"_s));

        // A type the dialog does not know falls back to replacing the service, the first entry of
        // the type box.
        DecisionDialog dialog(client(), u"SOMETHING"_s, record);
        QCOMPARE(dialog.decision(), u"REPLACE_SERVICE"_s);
        QTRY_VERIFY(!dialog.isLoadingOptions());
        // The record's own service is not offered, also with blanks around its code.
        QCOMPARE(dialog.replacements().size(), 2);
        for (const QJsonObject &service : dialog.replacements())
            QVERIFY(service.value(u"service_code"_s).toString().trimmed() != u"PKSI8"_s);
        // "Evaluasi 10" has 11 characters, enough for the minimum of 10, so the error can only be
        // about the replacement.
        dialog.reasonField()->setPlainText(u"Evaluasi 10"_s);
        QVERIFY(runTask(dialog.submit(), 5s).ok());
        QCOMPARE(dialog.errorText(), u"Pilih layanan pengganti."_s);
        dialog.chooseReplacement(dialog.replacements().at(1));
        QCOMPARE(dialog.replacementBox()->value(), u"PKOT8 · Paket Okupasi"_s);
        // Going to another type and back drops the chosen replacement, so it cannot be sent along
        // with a decision made afterwards.
        dialog.typeBox()->setCurrentIndex(1);
        dialog.typeBox()->setCurrentIndex(0);
        QCOMPARE(dialog.replacementBox()->value(), u"Pilih layanan pengganti"_s);
        dialog.typeBox()->setCurrentIndex(1);
        // 13 characters as typed but 9 after trimming, so it is one short. The next reason has
        // exactly 10 after trimming.
        dialog.reasonField()->setPlainText(u"  123456789  "_s);
        QVERIFY(runTask(dialog.submit(), 5s).ok());
        QCOMPARE(dialog.errorText(), u"Alasan/hasil evaluasi minimal 10 karakter."_s);
        dialog.reasonField()->setPlainText(u" 1234567890 "_s);
        const QJsonObject body = dialog.submissionBody();
        QCOMPARE(body.value(u"decision_type"_s), QJsonValue(u"GRADUATE_PATIENT"_s));
        // Graduating the patient replaces nothing; the key is still sent, with an empty text.
        QCOMPARE(body.value(u"new_service_code"_s), QJsonValue(u""_s));
        QCOMPARE(body.value(u"reason"_s), QJsonValue(u"1234567890"_s));
        QCOMPARE(body.value(u"patient_service_id"_s), QJsonValue(5));
    }

    // ---- the editor ------------------------------------------------------------------------------

    void editorOpensFromTheRecord()
    {
        m_portal->onGet(u"/api/v1/ms/patient-services.php"_s, ScriptedAnswer::json(R"({"ok": true, "data": {
            "services": [{"id": 9, "service_code": "PKOT8", "service_name": "Paket Okupasi", "offering_type": "PACKAGE",
            "session_count": 8, "base_price": 1280000}]}})"));
        PatientServiceEditorDialog completed(
            client(), json(R"({"id": 4, "status": "completed", "started_at": "2024-03-05 08:00:00",
                "service_catalog_id": 9, "package_no": 1, "sessions_target": 4})"));
        QTRY_VERIFY(!completed.isLoadingOptions());
        // A completed record can be edited, but its status cannot be changed; saving sends it back
        // as "completed".
        QVERIFY(!completed.statusBox()->isEnabled());
        QCOMPARE(completed.statusBox()->currentText(), u"Lulus / Selesai (riwayat)"_s);
        // The time of day is cut from "started_at". The record has no tracking date of its own, so
        // that box starts from the same day.
        QCOMPARE(completed.startBox()->date(), std::optional(QDate(2024, 3, 5)));
        QCOMPARE(completed.trackingBox()->date(), std::optional(QDate(2024, 3, 5)));
        // The catalogue's entry replaces the one built from the record.
        QCOMPARE(completed.targetSessions(), std::optional(8));
        QCOMPARE(completed.saveBody().value(u"status"_s), QJsonValue(u"completed"_s));
        // An existing record keeps its patient: the box is locked here and the update body below
        // holds no "patient_id".
        QVERIFY(!completed.patientBox()->isEnabled());

        PatientServiceEditorDialog pending(client(),
                                           json(R"({"id": 5, "status": "pending", "ended_at": "2026-01-01",
            "service_catalog_id": 0, "sessions_target": 4, "package_no": 2})"));
        QTRY_VERIFY(!pending.isLoadingOptions());
        QCOMPARE(pending.targetSessions(), std::optional(4)); // catalogue id 0 matches nothing
        // "pending" is saved as "active", unlike "completed", which is kept.
        QCOMPARE(pending.saveBody().value(u"status"_s), QJsonValue(u"active"_s));
        // Clearing the end date has to be sent as an empty text. The record came with an end date,
        // and leaving the key out would not say that it was removed.
        pending.endBox()->clearButton()->click();
        const QJsonObject body = pending.saveBody();
        QCOMPARE(body.value(u"ended_at"_s), QJsonValue(u""_s));
        QCOMPARE(body.value(u"action"_s), QJsonValue(u"update"_s));
        QCOMPARE(body.value(u"id"_s), QJsonValue(5));
        QCOMPARE(body.value(u"package_no"_s), QJsonValue(u"2"_s));
        QVERIFY(!body.contains(u"patient_id"_s));
    }

    void newRecordNeedsPatientAndServiceAndFollowsThePackage()
    {
        m_portal->onGet(u"/api/v1/ms/patient-services.php"_s,
                        ScriptedAnswer::json(R"({"ok": true, "data": {}})"));
        PatientServiceEditorDialog dialog(client(), std::nullopt);
        QTRY_VERIFY(!dialog.isLoadingOptions());
        // No answer to a POST is scripted yet: the form's own checks stop both saves, first for
        // the patient and then for the service.
        QVERIFY(runTask(dialog.save(), 5s).ok());
        QCOMPARE(dialog.errorText(), u"Pilih pasien dari Data Pasien Rekam Medis."_s);
        dialog.choosePatient(json(R"({"id": 40, "no_rm": "240040", "nama_pasien": "Naura"})"));
        QVERIFY(runTask(dialog.save(), 5s).ok());
        QCOMPARE(dialog.errorText(), u"Pilih layanan dari Data Layanan."_s);
        // isVisible() is false for a field of a window that was never shown, so the dialog has to
        // be shown before the package field is checked.
        dialog.show();
        // The offering type is in lower case here and still counts as a package. Choosing it fills
        // in the target of 8 sessions and the base price.
        dialog.chooseService(json(R"({"id": 9, "service_code": "PKOT8", "offering_type": "package",
            "session_count": 8, "base_price": 1280000})"));
        QVERIFY(dialog.packageField()->isVisible());
        QCOMPARE(dialog.targetValue()->text(), u"8 sesi"_s);
        QCOMPARE(dialog.priceField()->text(), u"1280000"_s);
        // Both values are typed over to see what the change of service does to them: the package
        // number must not be sent for a service without packages, while the price must survive.
        dialog.packageField()->setText(u"3"_s);
        dialog.priceField()->setText(u"999"_s);
        dialog.chooseService(json(R"({"id": 2, "service_code": "TW01", "offering_type": "NON_PACKAGE"})"));
        QVERIFY(!dialog.packageField()->isVisible());
        QCOMPARE(dialog.priceField()->text(), u"999"_s); // no base price: the typed one stays
        const QJsonObject body = dialog.saveBody();
        // The 3 typed before is not sent, although the field was only hidden.
        QCOMPARE(body.value(u"package_no"_s), QJsonValue(u""_s));
        QCOMPARE(body.value(u"patient_id"_s), QJsonValue(40));
        QCOMPARE(body.value(u"service_catalog_id"_s), QJsonValue(2));
        QCOMPARE(body.value(u"action"_s), QJsonValue(u"create"_s));

        // Creating uses the same path as the options, so this adds an answer for POST beside the
        // one for GET. The form is complete by now, so the request goes out and the portal's
        // message is what the dialog shows.
        m_portal->onPost(u"/api/v1/ms/patient-services.php"_s,
                         ScriptedAnswer::json(R"({"ok": false, "message": "Harga tidak valid."})", 422));
        QVERIFY(runTask(dialog.save(), 5s).ok());
        QCOMPARE(dialog.errorText(), u"Harga tidak valid."_s);
        QCOMPARE(dialog.priceField()->text(), u"999"_s);
        QVERIFY(dialog.isVisible());
    }
};

// Supplies main() and runs the private slots in the order they are declared. The moc file has to
// be included after the class, because a class with Q_OBJECT in a .cpp file has its generated code
// compiled there.
QTEST_MAIN(TestPatientServicesPage)
#include "test_patient_services_page.moc"
