// The road of a therapy package on "Detail Layanan Pasien" against the demo portal, through the
// real shell: every group, a validation draft confirmed against the counter's invoice, visits
// recorded until the package reaches its target (the row turns yellow and the banner counts it),
// the session history listing those visits, graduation requested and seen pending, a package
// continued (the recurring dialog's hand-over), and the editor. Then, on a clinic-scale portal,
// that each group's page fills with its records and that quick switching shows only the last
// group (how soon a page fills is measured by bench_patient_services).
// With NOLVARI_SHOTS_DIR set, every step is also saved there as a picture.

#include "app/nolvari_zadeduduro_app.h"
#include "core/session/session_controller.h"
#include "demo_portal.h"
#include "demo_seed.h"
#include "pages/patient_services/decision_dialog.h"
#include "pages/patient_services/follow_up_dialog.h"
#include "pages/patient_services/patient_service_editor_dialog.h"
#include "pages/patient_services/patient_services_page.h"
#include "pages/patient_services/session_history_dialog.h"
#include "pages/patient_services/validation_dialog.h"
#include "pages/schedules/recurring_schedule_dialog.h"
#include "screens/main_shell.h"
#include "support/memory_secret_backend.h"
#include "support/task_runner.h"
#include "ui/busy_indicator.h"
#include "ui/fitted_table_view.h"
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Scans the top-level windows by object name and passes over hidden ones, so a dialog that was
// closed but not yet destroyed is not taken for an open one. The first visible match ends the
// search; qobject_cast turns it into null when it is not a T, so null means either no such window
// yet or one of another class. Opening a dialog takes time, so callers poll this inside a QTRY
// macro.
template<typename T = QWidget> T *visibleTopLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return qobject_cast<T *>(widget);
    return nullptr;
}

// Does nothing when NOLVARI_SHOTS_DIR is unset or the widget is null, so tests call it freely
// without changing their outcome. The folder is made on demand, and the name is given without its
// extension.
void shot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("NOLVARI_SHOTS_DIR");
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    // Pending layout and paint events run first, so that the picture shows the state the test has
    // just reached.
    QApplication::processEvents();
    widget->grab().save(QDir(folder).filePath(name + u".png"_s));
}

// Climbs to the window of whatever widget is given, so a page can be passed although the notice
// lies elsewhere in the window. The message is read from the accessible name. With several visible
// notices the last one found wins; with none the text is empty, which makes a comparison in a QTRY
// macro simply try again.
QString noticeOf(QWidget *window)
{
    QString text;
    for (const QWidget *notice : window->window()->findChildren<QWidget *>(u"notice"_s))
        if (notice->isVisible())
            text = notice->accessibleName();
    return text;
}

// Looks only through the rows the model holds at this moment and returns -1 when the id is not
// among them. The tests use that -1 as proof that a record has left a group. The index is also
// used as the table's row, so it holds only until the next load and must be asked for again after
// one.
int rowOf(PatientServicesPage *page, qint64 id)
{
    const QList<QJsonObject> &rows = page->model()->rows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).value(u"id"_s).toInteger() == id)
            return i;
    return -1;
}

// The buttons of a row sit in a widget placed on column 10 of the table, not in the model. Callers
// search the returned widget for a button at once, so the row must be one that is present: a row
// of -1 gives an invalid index and a null widget.
QWidget *actionCellOf(PatientServicesPage *page, int row)
{
    return page->table()->indexWidget(page->table()->model()->index(row, 10));
}

} // namespace

// Each of the two tests starts a portal, a controller and a window of its own, so neither needs
// the other to have run. Only the temporary settings folder is shared; as a member it lives until
// the last test is over, and init() empties the settings before each test.
class TestEndToEndPatientServices : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    // Clears the field before typing, so that text already in it cannot end up in front of the new
    // one. Keys are sent one by one, so validators and change signals act as they do for a person
    // at the keyboard.
    static void type(QWidget *root, const QString &name, const QString &text)
    {
        auto *input = root->findChild<QLineEdit *>(name);
        QVERIFY2(input, qPrintable(name));
        input->clear();
        QTest::keyClicks(input, text);
    }

    // Takes the window from an empty start to the shell: restore the session, pair the computer
    // with the clinic, then log in the employee. Pairing and login both run asynchronously, so
    // after each click the screen is awaited before anything is typed into the next form. The
    // controller must be the one that root was built on, since restoring it is what root reacts
    // to.
    void logIn(NolvariZadeduduroApp &root, SessionController &controller, const QString &employeeNo)
    {
        root.resize(1440, 900);
        root.show();
        QVERIFY(runTask(controller.restore(), 10s).ok());
        type(&root, u"clinicCodeInput"_s, DemoSeed::clinicCode);
        type(&root, u"integrationPasswordInput"_s, DemoSeed::defaultIntegrationPassword);
        QTest::mouseClick(root.findChild<BusyButton *>(u"pairButton"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), NolvariZadeduduroApp::Screen::Login, 10000);
        type(&root, u"employeeIdInput"_s, employeeNo);
        type(&root, u"passwordInput"_s, DemoSeed::defaultEmployeePassword);
        QTest::mouseClick(root.findChild<BusyButton *>(u"loginButton"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(root.currentScreen(), NolvariZadeduduroApp::Screen::Shell, 10000);
    }

    // Switches the page to a group and returns when its rows are there. "pending" is chosen in a
    // combo box, the other keys by a button named "group_" plus the key. After the wait it checks
    // that the filter is the one asked for and that the load left no error, so the callers can
    // read the rows straight away.
    static void chooseGroup(PatientServicesPage *page, const QString &key)
    {
        if (key == u"pending"_s) {
            auto *box = page->findChild<QComboBox *>(u"groupSelect"_s);
            box->setCurrentIndex(box->findData(key));
            // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
            // user. Without this line the box would show the new entry as if set by program, and a
            // page listening for the user's choice would not load the group.
            Q_EMIT box->activated(box->currentIndex());
        } else {
            QTest::mouseClick(page->findChild<QPushButton *>(u"group_"_s + key), Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!page->model()->isLoading(), 10000);
        QCOMPARE(page->model()->statusFilter(), key);
        QVERIFY2(page->model()->errorMessage().isEmpty(), qPrintable(page->model()->errorMessage()));
    }

private Q_SLOTS:
    // Each road pairs a new computer with a portal of its own.
    void init() { QSettings(u"NOLVARI"_s, u"Zadeduduro System"_s).clear(); }

    // Runs once, before the first init(). The settings path has to be moved to the temporary
    // folder before any QSettings object is made, because setPath() does not affect objects that
    // already exist.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.filePath(u"settings"_s));
        Theme::applyAppTheme(*qApp);
    }

    // Follows one package by its id from validation to a graduation request, then a second, seeded
    // one into its next package. The parts build on each other: the draft is read while the
    // validation group is open, the visits need the package to be active, and the search for the
    // seeded package leaves out the first one, which by then also awaits its follow-up.
    void packageRoad()
    {
        DemoPortal portal;
        DemoPortalOptions portalOptions;
        // Port 0 lets the system choose a free port, so runs side by side do not collide. The real
        // address is known only after start(), which is why the server URL is read from baseUrl()
        // below.
        portalOptions.port = 0;
        QString error;
        QVERIFY2(portal.start(portalOptions, &error), qPrintable(error));
        SessionController::Options options;
        options.defaultServerUrl = portal.baseUrl().toString();
        SessionController controller(SecurePairingStore(std::make_shared<MemorySecretBackend>()), options);
        NolvariZadeduduroApp root(&controller);
        logIn(root, controller, DemoSeed::ownerNo);
        auto *shell = root.findChild<MainShell *>();
        QVERIFY(shell);
        QTest::mouseClick(shell->findChild<QWidget *>(u"nav_patient-services"_s), Qt::LeftButton);
        auto *page = qobject_cast<PatientServicesPage *>(shell->currentPage());
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->model()->isLoading(), 10000);
        QCOMPARE(page->model()->statusFilter(), u"active"_s);
        // One seeded package already waits for its follow-up. The count is the baseline for later:
        // it must be 2 once this road's own package has reached its target.
        QCOMPARE(page->model()->followUpPending(), 1);
        QVERIFY(page->findChild<QLabel *>(u"followUpBanner"_s)->isVisible());
        shot(&root, u"01-group-active"_s);

        // ---- every group -------------------------------------------------------------------------
        const QStringList groups = {u"graduated"_s, u"stopped"_s, u"history"_s, u"pending"_s,
                                    u"validation"_s};
        // Picture 01 is already taken, so the five groups get 02 to 06, padded to two digits: the
        // first becomes "02-group-graduated" and the last "06-group-validation". "validation"
        // stands last in the list because the next part looks for its draft in the rows left on
        // the page.
        int number = 2;
        for (const QString &group : groups) {
            chooseGroup(page, group);
            QVERIFY2(!page->model()->rows().isEmpty(), qPrintable(group));
            shot(&root, u"%1-group-%2"_s.arg(number++, 2, 10, QLatin1Char('0')).arg(group));
        }

        // ---- validate the draft against the counter's invoice --------------------------------------
        QJsonObject draft;
        for (const QJsonObject &row : page->model()->rows())
            if (row.value(u"service_code"_s).toString() == u"PKFT4"_s)
                draft = row;
        QVERIFY(!draft.isEmpty());
        const qint64 serviceId = draft.value(u"id"_s).toInteger();
        const qint64 invoiceId = draft.value(u"ledger_invoice_id"_s).toInteger();
        // The amount arrives as a JSON number, that is a double. Rounding it to a whole number
        // gives digits that can be typed, and the same value is compared with the paid amount
        // after validation.
        const qint64 paid = qRound64(draft.value(u"ledger_paid_amount"_s).toDouble());
        QVERIFY(invoiceId > 0 && paid > 0);
        QPushButton *validate =
            actionCellOf(page, rowOf(page, serviceId))->findChild<QPushButton *>(u"validateButton"_s);
        QVERIFY(validate && validate->isEnabled());
        QTest::mouseClick(validate, Qt::LeftButton);
        ValidationDialog *validation = nullptr;
        // The macro repeats the assignment until it yields a dialog, so afterwards the pointer is
        // the opened window. The same form serves for each dialog below.
        QTRY_VERIFY((validation = visibleTopLevel<ValidationDialog>(u"validationDialog"_s)));
        // The draft holds no payment of its own: the cashier's figure is typed, and without its
        // invoice it cannot be confirmed.
        QCOMPARE(validation->paidField()->text(), QString());
        QTest::keyClicks(validation->paidField(), QString::number(paid));
        QTest::mouseClick(validation->confirmButton(), Qt::LeftButton);
        // The refused confirmation leaves the dialog open with the amount still typed, so only the
        // invoice and the notes are added before the second click.
        QTRY_COMPARE(validation->errorText(),
                     u"Masukkan ID invoice kasir untuk pembayaran yang sudah terjadi."_s);
        QTest::keyClicks(validation->invoiceField(), QString::number(invoiceId));
        QTest::keyClicks(validation->notesField(), u"Cocok dengan kwitansi kasir."_s);
        shot(validation, u"07-validation-dialog"_s);
        QTest::mouseClick(validation->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleTopLevel(u"validationDialog"_s), 10000);
        QTRY_COMPARE(noticeOf(page), u"Validasi tersimpan. Layanan dipindahkan ke Pasien Aktif."_s);
        QTRY_VERIFY_WITH_TIMEOUT(!page->model()->isLoading(), 10000);
        // The record must be gone from the validation group as well as present in the active one,
        // otherwise the move would have left it listed twice.
        QCOMPARE(rowOf(page, serviceId), -1);

        // ---- visits until the package reaches its target ------------------------------------------
        chooseGroup(page, u"active"_s);
        int row = rowOf(page, serviceId);
        QVERIFY(row >= 0);
        QJsonObject record = page->model()->rows().at(row);
        QCOMPARE(record.value(u"status"_s).toString(), u"active"_s);
        // The typed amount has become the payment of the package itself; the draft had shown it
        // only as the cashier's figure.
        QCOMPARE(record.value(u"paid_amount"_s).toDouble(), double(paid));
        const int target = record.value(u"sessions_target"_s).toInt();
        const int done = record.value(u"sessions_completed"_s).toInt();
        QCOMPARE(target, 4);
        QVERIFY(done < target);
        QList<qint64> visitIds;
        // Posts just the visits that are missing: were 1 of the 4 sessions done, i would run over
        // 1, 2 and 3 and three visits would be made. The body names the patient and no package, so
        // it is up to the portal to count each visit towards this one. runTask() waits for one
        // answer before the next visit is sent.
        for (int i = done; i < target; ++i) {
            QCoro::Task<QJsonObject> visit = controller.api().post(
                u"/api/v1/ms/visits.php"_s, JsonBody{{u"no_rm"_s, draft.value(u"no_rm"_s)},
                                                     {u"registration_mode"_s, u"PATIENT_ONLY"_s},
                                                     {u"source_method"_s, u"MANUAL_PATIENT"_s}});
            const TaskResult<QJsonObject> answer = runTask(std::move(visit), 10s);
            QVERIFY(answer.ok());
            visitIds.append(answer.value->value(u"data"_s).toObject().value(u"id"_s).toInteger());
        }
        // The visits went to the portal past the page, so its model still holds the old figures.
        // Choosing the group again loads them anew, and the row is then looked up afresh because a
        // load may place it elsewhere.
        QTest::mouseClick(page->findChild<QPushButton *>(u"group_active"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->model()->isLoading(), 10000);
        row = rowOf(page, serviceId);
        record = page->model()->rows().at(row);
        QCOMPARE(record.value(u"follow_up_state"_s).toString(), u"pending"_s);
        QCOMPARE(page->model()->followUpPending(), 2);
        auto *rows = qobject_cast<QStandardItemModel *>(page->table()->model());
        // The table tells that the target is reached in two ways, by the yellow brush of the row's
        // first cell and by the label in column 7. Both are read from the view's model, so this
        // checks what is shown and not just the record behind it.
        QCOMPARE(rows->index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color().rgb(),
                 QColor(0xF7, 0xC8, 0x43).rgb());
        QCOMPARE(rows->index(row, 7).data().toString(), u"SESI HABIS"_s);
        QVERIFY(page->findChild<QLabel *>(u"followUpBanner"_s)->text().contains(u"2 detail layanan"_s));
        shot(&root, u"08-active-at-target"_s);
        // The action buttons stand in the table's far columns, so it is scrolled to its right end
        // for one picture and back to 0 for the ones that follow.
        page->table()->horizontalScrollBar()->setValue(page->table()->horizontalScrollBar()->maximum());
        shot(&root, u"08b-active-actions"_s);
        page->table()->horizontalScrollBar()->setValue(0);

        // ---- the session history lists those visits -----------------------------------------------
        QTest::mouseClick(actionCellOf(page, row)->findChild<QPushButton *>(u"historyButton"_s),
                          Qt::LeftButton);
        SessionHistoryDialog *history = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((history = visibleTopLevel<SessionHistoryDialog>(u"sessionHistoryDialog"_s)),
                                 10000);
        const QList<QLabel *> dates = history->findChildren<QLabel *>(u"sessionDate"_s);
        // The history covers the whole package, so its size is the target and not the number of
        // visits made here. Sessions done earlier come first; the entries from index done onwards
        // are this test's visits and must carry today's day, written with two digits such as "05".
        QCOMPARE(dates.size(), target);
        const QString today = QLocale(QLocale::Indonesian).toString(QDate::currentDate(), u"dd"_s);
        for (int i = done; i < target; ++i)
            QVERIFY2(dates.at(i)->text().startsWith(today), qPrintable(dates.at(i)->text()));
        QCOMPARE(history->findChildren<QWidget *>(u"sessionPill"_s).size(), target);
        shot(history, u"09-session-history"_s);
        history->accept();

        // ---- request graduation from the follow-up, and see it pending ------------------------------
        QPushButton *decide = actionCellOf(page, row)->findChild<QPushButton *>(u"followUpButton"_s);
        QVERIFY(decide && decide->isEnabled());
        QTest::mouseClick(decide, Qt::LeftButton);
        FollowUpDialog *followUp = nullptr;
        QTRY_VERIFY((followUp = visibleTopLevel<FollowUpDialog>(u"followUpDialog"_s)));
        shot(followUp, u"10-follow-up"_s);
        QTest::mouseClick(followUp->findChild<QPushButton *>(u"graduateButton"_s), Qt::LeftButton);
        DecisionDialog *decision = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((decision = visibleTopLevel<DecisionDialog>(u"decisionDialog"_s)), 10000);
        QCOMPARE(decision->decision(), u"GRADUATE_PATIENT"_s);
        // The button in the follow-up has already fixed the decision. The reason is typed and sent
        // only once the options are loaded, so the request goes out from a form that is complete.
        QTRY_VERIFY(!decision->isLoadingOptions());
        QTest::keyClicks(decision->reasonField(), u"Target terapi fisik tercapai, orang tua setuju."_s);
        shot(decision, u"11-decision-request"_s);
        QTest::mouseClick(decision->submitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleTopLevel(u"decisionDialog"_s), 10000);
        // The request's number differs from run to run, so only the text before and after it is
        // compared.
        QTRY_VERIFY(noticeOf(page).startsWith(u"Pengajuan APR-LYN-"_s));
        QVERIFY(
            noticeOf(page).endsWith(u" sudah dikirim. Periksa antrean approval sesuai kewenangan server."_s));
        QTRY_VERIFY_WITH_TIMEOUT(!page->model()->isLoading(), 10000);
        // Nothing was applied: the package still waits for its follow-up, and is listed pending.
        QCOMPARE(page->model()->rows().at(rowOf(page, serviceId)).value(u"follow_up_state"_s).toString(),
                 u"pending"_s);
        chooseGroup(page, u"pending"_s);
        // The package is in this group because of its open request, while the check above found it
        // still among the active ones.
        QVERIFY(rowOf(page, serviceId) >= 0);
        shot(&root, u"12-pending-with-request"_s);

        // ---- continue the seeded package: the next one waits for validation ---------------------------
        chooseGroup(page, u"active"_s);
        // Two active packages await their follow-up here, and this road's own is one of them since
        // its graduation is only requested. Leaving out serviceId makes the seeded one the match;
        // 0 stays when there is none, and the check after the loop stops the test.
        qint64 seeded = 0;
        for (const QJsonObject &candidate : page->model()->rows())
            if (candidate.value(u"follow_up_state"_s).toString() == u"pending"_s &&
                candidate.value(u"id"_s).toInteger() != serviceId)
                seeded = candidate.value(u"id"_s).toInteger();
        QVERIFY(seeded > 0);
        QTest::mouseClick(
            actionCellOf(page, rowOf(page, seeded))->findChild<QPushButton *>(u"followUpButton"_s),
            Qt::LeftButton);
        QTRY_VERIFY((followUp = visibleTopLevel<FollowUpDialog>(u"followUpDialog"_s)));
        QTest::keyClicks(followUp->noteField(), u"Orang tua menyetujui lanjut Paket 2."_s);
        QTest::mouseClick(followUp->findChild<QPushButton *>(u"continueButton"_s), Qt::LeftButton);
        QDialog *ask = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((ask = visibleTopLevel<QDialog>(u"scheduleNextDialog"_s)), 10000);
        QCOMPARE(noticeOf(page), u"Pasien dilanjutkan ke Paket 2."_s);
        QCOMPARE(rowOf(page, seeded), -1); // archived: no longer among the active ones
        QTest::mouseClick(ask->findChild<QPushButton *>(u"yesButton"_s), Qt::LeftButton);
        // "Atur Jadwal" opens the recurring dialog on the package that "Lanjut" has just opened.
        schedules::RecurringScheduleDialog *plan = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (plan = visibleTopLevel<schedules::RecurringScheduleDialog>(u"recurringScheduleDialog"_s)),
            10000);
        // The setters below work on the package's data, so the dialog must have its context and
        // not merely have stopped loading.
        QTRY_VERIFY_WITH_TIMEOUT(!plan->isLoading() && plan->hasContext(), 10000);
        QVERIFY(plan->continuation());
        QCOMPARE(plan->windowTitle(), u"Penjadwalan Paket Lanjutan"_s);
        // The seeded package was not planned here, so there is no old pattern to reuse: a new one.
        plan->setContinuationMode(u"new_pattern"_s);
        // A new pattern has to offer at least one slot, because slot 0 is filled in next.
        QVERIFY(!plan->pattern().isEmpty());
        plan->setSlotProvider(0, 1);
        plan->setSlotTimes(0, QTime(16, 0), QTime(17, 0));
        // This portal has no fixed clock, so the start is counted from today; a week ahead keeps
        // the meetings out of the past on whatever day the test runs.
        plan->setStartDate(QDate::currentDate().addDays(7));
        // 0 sessions done out of 4 asks for four meetings, the number counted in the database
        // below.
        plan->setSessions(u"0"_s, u"4"_s);
        QTest::mouseClick(plan->saveButton(), Qt::LeftButton);
        QWidget *report = nullptr;
        // If no report appears, the dialog's own error message is printed, which tells why the
        // plan was not saved.
        QTRY_VERIFY2_WITH_TIMEOUT((report = visibleTopLevel<QWidget>(u"recurringResultDialog"_s)),
                                  qPrintable(plan->errorMessage()), 15000);
        QVERIFY(plan->savedData().value(u"continuation_applied"_s).toBool());
        QTest::mouseClick(report->findChild<QPushButton *>(u"okButton"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleTopLevel(u"recurringScheduleDialog"_s), 10000);
        // One next package, not a second one made by the plan, and the four meetings belong to it.
        const QList<QJsonObject> nextPackages = portal.database().rows(
            u"SELECT id, package_no FROM patient_services WHERE previous_patient_service_id = ?"_s, {seeded});
        QCOMPARE(nextPackages.size(), 1);
        QCOMPARE(nextPackages.first().value(u"package_no"_s).toInt(), 2);
        // The meetings are reached through their plan, so the count takes in only those planned
        // for the new package and not others the patient may have.
        QCOMPARE(
            portal.database()
                .scalar(
                    u"SELECT count(*) FROM schedules s JOIN schedule_plans p ON p.id = s.schedule_plan_id "
                    "WHERE p.patient_service_id = ?"_s,
                    {nextPackages.first().value(u"id"_s).toInteger()})
                .toInt(),
            4);
        chooseGroup(page, u"validation"_s);
        bool next = false;
        // One matching row is enough, wherever it stands: it must both come from the follow-up and
        // be package 2. The flag gathers the answer over the rows, so a later row that does not
        // match cannot undo it.
        for (const QJsonObject &candidate : page->model()->rows())
            next |= candidate.value(u"source_system"_s).toString() == u"ZADEDUDURO_SYSTEM_FOLLOW_UP"_s &&
                    candidate.value(u"package_no"_s).toInt() == 2;
        QVERIFY(next);

        // ---- the editor --------------------------------------------------------------------------------
        chooseGroup(page, u"active"_s);
        QTest::mouseClick(actionCellOf(page, 0)->findChild<QPushButton *>(u"editButton"_s), Qt::LeftButton);
        PatientServiceEditorDialog *editor = nullptr;
        QTRY_VERIFY((editor = visibleTopLevel<PatientServiceEditorDialog>(u"patientServiceEditor"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isLoadingOptions(), 10000);
        // The service is locked while an existing record is edited and free for a new one, as
        // checked after the add button. Both dialogs share one object name; rejecting the first
        // hides it, so the second search cannot find it again.
        QVERIFY(!editor->serviceBox()->isEnabled());
        shot(editor, u"13-editor-edit"_s);
        editor->reject();
        QTest::mouseClick(page->findChild<QPushButton *>(u"addPatientServiceButton"_s), Qt::LeftButton);
        QTRY_VERIFY((editor = visibleTopLevel<PatientServiceEditorDialog>(u"patientServiceEditor"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isLoadingOptions(), 10000);
        QVERIFY(editor->serviceBox()->isEnabled());
        shot(editor, u"14-editor-new"_s);
        editor->reject();
    }

    // A busy clinic's portal: each group's page fills the table with that group's records, and
    // quick switching shows only the last group. How soon a page fills is timed in
    // bench_patient_services.
    void largeClinicGroups()
    {
        DemoPortal portal;
        DemoPortalOptions portalOptions;
        portalOptions.port = 0;
        portalOptions.seed = DemoSeed::Scale::Large;
        QString error;
        QVERIFY2(portal.start(portalOptions, &error), qPrintable(error));
        SessionController::Options options;
        options.defaultServerUrl = portal.baseUrl().toString();
        SessionController controller(SecurePairingStore(std::make_shared<MemorySecretBackend>()), options);
        NolvariZadeduduroApp root(&controller);
        logIn(root, controller, DemoSeed::ownerNo);
        auto *shell = root.findChild<MainShell *>();
        QTest::mouseClick(shell->findChild<QWidget *>(u"nav_patient-services"_s), Qt::LeftButton);
        auto *page = qobject_cast<PatientServicesPage *>(shell->currentPage());
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->model()->isLoading(), 20000);

        // What each group holds at clinic scale, as the portal stores it, and how its rows read.
        const QHash<QString, QString> stored = {{u"validation"_s, u"validation"_s},
                                                {u"active"_s, u"active"_s},
                                                {u"graduated"_s, u"graduated"_s},
                                                {u"stopped"_s, u"stopped"_s},
                                                {u"history"_s, u"completed"_s}};
        // Some groups read in more than one way. An active row, for example, says "SESI HABIS"
        // instead of "AKTIF" once its visits have reached the target, as in the road above.
        const QHash<QString, QStringList> labels = {{u"validation"_s, {u"VALIDATION"_s}},
                                                    {u"active"_s, {u"AKTIF"_s, u"SESI HABIS"_s}},
                                                    {u"graduated"_s, {u"LULUS"_s}},
                                                    {u"stopped"_s, {u"BERHENTI"_s}},
                                                    {u"history"_s, {u"ARSIP PAKET"_s, u"SELESAI"_s}}};
        for (const QString &group :
             {u"validation"_s, u"active"_s, u"graduated"_s, u"stopped"_s, u"history"_s}) {
            chooseGroup(page, group);
            // The expected size is read from the portal's database, a source independent of the
            // answer that the model got, and compared with the model's total.
            const qint64 expected = portal.database()
                                        .scalar(u"SELECT count(*) FROM patient_services WHERE status = ?"_s,
                                                {stored.value(group)})
                                        .toLongLong();
            // A page holds 20 rows, so more than 60 records guarantee that page 3 is full. With
            // 61, pages 1 to 3 hold 20 each and page 4 holds one.
            QVERIFY2(expected > 60, qPrintable(group));
            QCoro::Task<void> load = page->model()->load(3);
            QVERIFY(runTask(std::move(load), 10s).ok());
            QVERIFY2(page->model()->errorMessage().isEmpty(), qPrintable(page->model()->errorMessage()));
            QCOMPARE(page->model()->total(), expected);
            QCOMPARE(page->model()->page(), 3);
            QCOMPARE(page->model()->rows().size(), 20);
            // The model and the table are counted separately: rows left over from the page shown
            // before would make the table longer than 20.
            QCOMPARE(page->table()->model()->rowCount(), 20);
            for (int row = 0; row < 20; ++row) {
                const QString label = page->table()->model()->index(row, 7).data().toString();
                QVERIFY2(labels.value(group).contains(label), qPrintable(group + u": "_s + label));
            }
        }
        shot(&root, u"15-large-history"_s);

        // Quick switching: four groups chosen in a row, only the last answer shows.
        for (const QString &group : {u"active"_s, u"stopped"_s, u"history"_s})
            QTest::mouseClick(page->findChild<QPushButton *>(u"group_"_s + group), Qt::LeftButton);
        // Nothing waits between these clicks, so the earlier requests can still be under way when
        // the last group is chosen.
        QTest::mouseClick(page->findChild<QPushButton *>(u"group_graduated"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->model()->isLoading(), 10000);
        // Every earlier answer has arrived: each exchange closes its connection once read.
        QTRY_COMPARE_WITH_TIMEOUT(portal.activeConnections(), 0, 10000);
        // Checked only after the connections have closed: by then a late answer for an earlier
        // group has had its chance to replace the rows. The rows are tested one by one as well,
        // because the filter alone could be right over another group's records.
        QCOMPARE(page->model()->statusFilter(), u"graduated"_s);
        for (const QJsonObject &row : page->model()->rows())
            QCOMPARE(row.value(u"follow_up_state"_s).toString(), u"graduated"_s);
        QVERIFY(page->findChild<QPushButton *>(u"group_graduated"_s)->isChecked());
    }
};

QTEST_MAIN(TestEndToEndPatientServices)
#include "test_e2e_patient_services.moc"
