// The schedule dialogs offscreen, against a scripted portal: what each sends and in which order,
// what stops it from sending, that it refuses a second press and closing while it saves, keeps
// what was typed on a refusal and shows the portal's message, the holiday notice before it
// closes, the verified archive, and the pickers' search.

#include "pages/schedules/delete_schedule_dialog.h"
#include "pages/schedules/direct_schedule_dialog.h"
#include "pages/schedules/edit_schedule_dialog.h"
#include "pages/schedules/full_screen_calendar.h"
#include "pages/schedules/patient_picker.h"
#include "pages/schedules/provider_picker_dialog.h"
#include "pages/schedules/reschedule_schedule_dialog.h"
#include "pages/schedules/schedule_dialog.h"
#include "pages/schedules/schedule_inputs.h"
#include "pages/schedules/schedule_option_list.h"
#include "pages/schedules/scheduled_patient_detail_dialog.h"
#include "pages/schedules/service_picker_dialog.h"
#include "pages/schedules/status_schedule_dialog.h"
#include "pages/schedules/waitlist_dialogs.h"
#include "schedules_fixture.h"
#include "support/scripted_portal.h"
#include "ui/busy_indicator.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace schedules;
using namespace schedulesfixture;

namespace {

// Pickers and notices are windows of their own, so they are looked up among the application's
// top-level widgets rather than inside the dialog that opened them. The visibility check matters
// because a closed picker can still exist for a while under the same object name; without it a
// second opening could be matched to the first, hidden one. Returns null when no such window
// shows, which callers poll on.
QWidget *visibleTopLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    return nullptr;
}

// Gives an empty string both when the label is missing and when it is hidden, so comparing against
// a non-empty message proves the text and that the user can see it. Since isVisible() also depends
// on the window, a dialog that has closed reports no error here.
QString errorOf(QWidget *dialog)
{
    auto *label = dialog->findChild<QLabel *>(u"dialogError"_s);
    return label && label->isVisible() ? label->text() : QString();
}

// Clicks a list row by its position, as a user would. A failed QVERIFY records the failure and
// returns from this helper alone, so the calling test runs on; the tests therefore follow a choice
// with a check on the dialog's own state.
void clickEntry(OptionList *list, int row)
{
    // Until the list is shown and laid out, the row's rectangle may lie outside the viewport and
    // the click would hit nothing. Nothing scrolls here, so a row below the visible part runs into
    // the five-second limit.
    QVERIFY(QTest::qWaitFor(
        [&] { return list->isVisible() && list->viewport()->rect().contains(list->entryRect(row).center()); },
        5000));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->entryRect(row).center());
}

// Chooses a time through the input's picker, as a tap does.
void chooseTime(TimeInput *input, const QTime &time)
{
    // This call has to return while the picker is still open, because the next lines find and
    // operate it from outside. A picker that blocked in its own event loop would leave the test
    // stuck here.
    input->openPicker();
    QVERIFY(QTest::qWaitFor([] { return visibleTopLevel(u"timePickerDialog"_s) != nullptr; }, 5000));
    // The cast is unchecked and rests on the object name alone, so that name must stay reserved
    // for TimePickerDialog.
    auto *picker = static_cast<TimePickerDialog *>(visibleTopLevel(u"timePickerDialog"_s));
    picker->editor()->setTime(time);
    QTest::mouseClick(picker->findChild<QPushButton *>(u"pickButton"_s), Qt::LeftButton);
    // Compared without waiting: the input must hold the new time by the time the click on the pick
    // button has been handled.
    QCOMPARE(input->time(), time);
}

// Builds the schedule record that the change dialogs start from. The extra JSON is laid over the
// base key by key, so a test states just what differs: {"status":"rescheduled"} replaces
// "scheduled" and leaves the other fields. A null in the extra is stored as null and does not
// remove the key, which the edit test uses for start_time.
QJsonObject schedule(const char *extra = "{}")
{
    QJsonObject record = json(R"({"id":42,"patient_name_snapshot":"Salsa Kusuma","no_rm":"240004",
        "service_code":"TW01","service_name":"Terapi Wicara","therapist_employee_id":1,
        "provider_name":"Ayu Kartika, A.Md.TW","schedule_date":"2026-03-16","start_time":"08:30:00",
        "end_time":"09:30:00","notes":"-","schedule_plan_id":0,"session_no":3,"session_target":8,
        "status":"scheduled","status_note":""})");
    const QJsonObject more = json(extra);
    // insert() overwrites an existing key and adds a new one. The merge is one level deep, so a
    // nested object in the extra would replace the whole value.
    for (auto it = more.begin(); it != more.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

} // namespace

// Each test gets a fresh portal from init(), scripts the answers it needs, builds a dialog on the
// stack with api(), drives it by mouse and keyboard through widgets found by object name, then
// compares what the portal recorded. Object names, Indonesian messages and the exact request bytes
// are thus part of what these tests pin down; changing one in a dialog means changing it here as
// well.
class TestScheduleDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portalHolder;
    // Borrowed from m_portalHolder and reset with each init(); it must not be used after cleanup()
    // has destroyed the portal.
    ScriptedPortal *m_portal = nullptr;

    // Reads the current portal's address, so it can be called only after init() has run. The
    // three-second limit keeps a missing answer from holding up a test for long, while leaving
    // room for the 300 and 400 ms delays scripted below.
    ApiClient api() const
    {
        ApiClientOptions options;
        options.responseStartTimeout = 3s;
        return ApiClient(m_portal->baseUrl(), u"employee-token"_s, options);
    }

    // The schedules endpoint is also read with GET, for the archive check and a patient's
    // schedules, so saves have to be picked out by method. The result is a snapshot in the order
    // of the portal's record. first() and last() need at least one entry, hence the tests wait for
    // the dialog's reaction before they use them.
    QList<RecordedRequest> posts() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : m_portal->requestsTo(schedulesEndpoint))
            if (request.method == "POST")
                found.append(request);
        return found;
    }

private Q_SLOTS:
    // Runs once before the first test, as the theme belongs to the one application object that all
    // tests share.
    void initTestCase() { Theme::applyAppTheme(*qApp); }

    // Qt Test calls this before each test function and before each row of a data-driven one, so
    // recorded requests never carry over. Options and patients get a working answer by default; a
    // test that needs another one scripts the same endpoint again before it builds its dialog, as
    // withoutProvidersNothingCanBeSaved does.
    void init()
    {
        m_portalHolder = std::make_unique<ScriptedPortal>();
        m_portal = m_portalHolder.get();
        QVERIFY(m_portal->isListening());
        m_portal->onGet(optionsEndpoint, ScriptedAnswer::json(answer(optionsData())));
        m_portal->onGet(patientsEndpoint, ScriptedAnswer::json(answer(json(R"({"rows":[
            {"nama_pasien":"Salsa Kusuma","no_rm":"240004","no_telp":"081234","display_guardian":"Dewi Kusuma"}]})"))));
    }

    void cleanup()
    {
        // Dialogs built on a test's stack are already gone at this point; this catches windows
        // that outlived their test. deleteLater() is used instead of delete because destroying one
        // dialog also destroys its child dialogs, which could still be ahead in this list.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(widget))
                widget->deleteLater();
        // No event loop runs between tests, so the deferred deletions have to be carried out by
        // hand. They come before the portal is reset, so that no leftover dialog outlives the
        // server it talks to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_portalHolder.reset();
    }

    // ---- the schedule settings ------------------------------------------------------------------

    // While the setting is being saved, the switch cannot be turned: what is saved is what shows.
    void theSundaySwitchWaitsForTheSave()
    {
        // The delay keeps the save in flight long enough to observe. With an immediate answer the
        // dialog could close before isSaving() and the disabled switch were seen.
        m_portal->onPost(schedulesEndpoint, ScriptedAnswer::json(answer(QJsonObject())).withDelay(400ms));
        ScheduleSettingsDialog dialog(api(), false);
        dialog.show();
        auto *sunday = dialog.findChild<QCheckBox *>(u"sundaySwitch"_s);
        QVERIFY(sunday->isEnabled());
        sunday->setChecked(true);
        // The description follows the switch as soon as it is turned, before anything is saved, so
        // a screen reader reports the state that a press on save would send.
        QCOMPARE(sunday->accessibleDescription(),
                 u"Aktif: jadwal manual dan Jadwal Tetap boleh dibuat pada hari Minggu."_s);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QTRY_VERIFY(dialog.isSaving());
        QVERIFY(!sunday->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 5000);
        QCOMPARE(posts().size(), 1);
        QCOMPARE(posts().first().jsonValue(u"sunday_enabled"_s), QJsonValue(true));
    }

    // ---- the direct dialog ----------------------------------------------------------------------

    // ---- the waitlist dialogs ---------------------------------------------------------------------

    void aWaitlistAdditionSendsExactlyThreeKeys()
    {
        // Walks the whole form once: patient, then service, then notes, with a press on save in
        // between to see the refusal. The single recorded request at the end shows that the
        // refused press sent nothing.
        m_portal->onPost(waitlistEndpoint, ScriptedAnswer::json(answer({{u"id"_s, 9}})));
        WaitlistDialog dialog(api(), std::nullopt);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isLoading(), 5000);
        QVERIFY(!dialog.saveButton()->isEnabled()); // no patient yet
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"pickPatientButton"_s), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([] { return visibleTopLevel(u"schedulePatientPicker"_s) != nullptr; }, 5000));
        auto *picker = static_cast<PatientPicker *>(visibleTopLevel(u"schedulePatientPicker"_s));
        // Both conditions are needed: a load that ended without rows would satisfy the first one
        // and leave clickEntry() with nothing to click.
        QTRY_VERIFY_WITH_TIMEOUT(!picker->isLoading() && !picker->rows().isEmpty(), 5000);
        clickEntry(picker->list(), 0);
        QTRY_VERIFY(dialog.patient().has_value());
        // Without a service the dialog refuses before sending.
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        // Read straight after the click, without waiting, because this refusal comes from the
        // dialog itself. It also shows that choosing a patient was enough to enable the button;
        // the missing service is caught on pressing.
        QCOMPARE(errorOf(&dialog), u"Pilih pasien dari Data Pasien dan layanan tujuan."_s);
        QTest::mouseClick(dialog.findChild<QWidget *>(u"serviceField"_s), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([] { return visibleTopLevel(u"servicePickerDialog"_s) != nullptr; }, 5000));
        clickEntry(visibleTopLevel(u"servicePickerDialog"_s)->findChild<OptionList *>(u"serviceList"_s), 0);
        QTRY_COMPARE(dialog.serviceCode(), u"TW01"_s);
        // Typed with two spaces on either side; the request below carries "sore", so the notes are
        // trimmed before sending.
        QTest::keyClicks(dialog.findChild<QPlainTextEdit *>(u"notesInput"_s), u"  sore  "_s);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 5000);
        const QList<RecordedRequest> sent = m_portal->requestsTo(waitlistEndpoint);
        QCOMPARE(sent.size(), 1);
        // QJsonObject returns its keys sorted, so this checks which keys were sent and not their
        // order. The comparison of the body covers the order, and since it includes the closing
        // brace, a fourth key would fail there too.
        QCOMPARE(sent.first().json->keys(), (QStringList{u"no_rm"_s, u"notes"_s, u"service_code"_s}));
        QVERIFY(sent.first().body.startsWith(R"({"no_rm":"240004","service_code":"TW01","notes":"sore"})"));
    }

    void anEditedEntryKeepsAServiceNoLongerOffered()
    {
        m_portal->onPost(waitlistEndpoint, ScriptedAnswer::json(answer({})));
        // The entry names a service that the form cannot show, has "-" for notes and carries no
        // phone number. The three checks after loading cover these cases in turn: an empty service
        // field, empty notes and a dash in the patient panel.
        const QJsonObject entry = json(R"({"id":5,"no_rm":"240051","patient_name_snapshot":"Naura Putri",
            "service_code":"OLD9","service_name":"Layanan Lama","waitlist_code":"IND-2603-0005","notes":"-"})");
        WaitlistDialog dialog(api(), entry);
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isLoading(), 5000);
        // A blank field does not mean that no service is set. The code OLD9 is kept behind it and
        // goes out again in the request below, so saving an old entry does not lose its service.
        QCOMPARE(dialog.findChild<TapField *>(u"serviceField"_s)->value(), QString());
        QCOMPARE(dialog.findChild<QPlainTextEdit *>(u"notesInput"_s)->toPlainText(), QString());
        QVERIFY(dialog.findChild<InfoPanel *>(u"patientPanel"_s)->lines().last().startsWith(u"Telepon: - "_s));
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 5000);
        const RecordedRequest &sent = m_portal->requestsTo(waitlistEndpoint).first();
        // Compares a prefix without the closing brace, so the keys after service_code are left
        // open here.
        QVERIFY(sent.body.startsWith(R"({"action":"update","waitlist_id":5,"no_rm":"240051","service_code":"OLD9")"));
    }

    void aWaitlistDeletionNeedsAReason()
    {
        m_portal->onPost(waitlistEndpoint, ScriptedAnswer::json(answer({})));
        DeleteWaitlistDialog dialog(api(), waitlistData().value(u"rows"_s)[0].toObject());
        dialog.show();
        // Three spaces count as no reason. They stay in the field, and the later typing is added
        // after them, so the request, which starts its reason at "Sudah", also shows the trimming.
        QTest::keyClicks(dialog.findChild<QPlainTextEdit *>(u"reasonInput"_s), u"   "_s);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QCOMPARE(errorOf(&dialog), u"Alasan hapus inden wajib diisi."_s);
        // Refused before sending: the dialog is not waiting for any answer.
        QVERIFY(!dialog.isSaving());
        QVERIFY(m_portal->requestsTo(waitlistEndpoint).isEmpty());
        QTest::keyClicks(dialog.findChild<QPlainTextEdit *>(u"reasonInput"_s), u"Sudah terjadwal di cabang lain"_s);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 5000);
        QVERIFY(m_portal->requestsTo(waitlistEndpoint).first().body.startsWith(
            R"({"action":"delete","waitlist_id":5,"reason":"Sudah terjadwal di cabang lain"})"));
    }

    void directDialogChecksThenSendsOnce()
    {
        // Covers what the dialog refuses by itself, first with nothing chosen and then with equal
        // hours. No answer to a POST is scripted, as none should go out; the complete save is in
        // directDialogSavesShowsTheShiftAndCloses.
        DirectScheduleDialog dialog(api(), QDate(2026, 3, 19));
        dialog.show();
        QTRY_VERIFY(!dialog.isLoading());
        auto *save = dialog.saveButton();
        // Unlike the waitlist form, this one leaves the button enabled from the start and names
        // the missing choices when it is pressed.
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(errorOf(&dialog), u"Pilih pasien, layanan, dan petugas terlebih dahulu."_s);
        QVERIFY(posts().isEmpty());

        // The patient, then the service by its code, then the provider.
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"pickPatientButton"_s), Qt::LeftButton);
        QTRY_VERIFY(visibleTopLevel(u"schedulePatientPicker"_s));
        auto *patients = static_cast<PatientPicker *>(visibleTopLevel(u"schedulePatientPicker"_s));
        QTRY_VERIFY(!patients->isLoading());
        // Opening the picker already asks for the first page with an empty search, before anything
        // is typed. The list comparison fixes the order of the parameters as well as their values.
        QCOMPARE(m_portal->requestsTo(patientsEndpoint).last().query,
                 (QList<std::pair<QString, QString>>{
                     {u"q"_s, u""_s}, {u"page"_s, u"1"_s}, {u"limit"_s, u"30"_s}}));
        QCOMPARE(patients->list()->subtitleAt(0), u"RM 240004 \u00B7 Telp 081234 \u00B7 PJ Dewi Kusuma"_s);
        clickEntry(patients->list(), 0);
        QTRY_VERIFY(dialog.patient().has_value());
        QTest::mouseClick(dialog.findChild<QWidget *>(u"serviceField"_s), Qt::LeftButton);
        QTRY_VERIFY(visibleTopLevel(u"servicePickerDialog"_s));
        clickEntry(visibleTopLevel(u"servicePickerDialog"_s)->findChild<OptionList *>(), 0);
        QTRY_COMPARE(dialog.serviceCode().value_or(QString()), u"TW01"_s);
        QTest::mouseClick(dialog.findChild<QWidget *>(u"providerField"_s), Qt::LeftButton);
        QTRY_VERIFY(visibleTopLevel(u"providerPickerDialog"_s));
        // Row 1 is the second provider, whose id is 2. Choosing other than the first row shows
        // that the id comes from the clicked entry; the next test takes row 0 and sends id 1.
        clickEntry(visibleTopLevel(u"providerPickerDialog"_s)->findChild<OptionList *>(), 1);
        QTRY_COMPARE(dialog.providerId().value_or(0), 2);

        // Start and end equal: refused without a request.
        chooseTime(dialog.findChild<TimeInput *>(u"startInput"_s), QTime(9, 0));
        chooseTime(dialog.findChild<TimeInput *>(u"endInput"_s), QTime(9, 0));
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(errorOf(&dialog), u"Jam selesai harus setelah jam mulai."_s);
        QVERIFY(posts().isEmpty());
    }

    void directDialogSavesShowsTheShiftAndCloses()
    {
        // The portal reports that it moved the schedule from 19 to 26 March because of a holiday.
        // The delay gives the test time to press save again and try to close while the first
        // request is still running.
        m_portal->onPost(schedulesEndpoint,
                         ScriptedAnswer::json(answer(json(R"({"id":90,"holiday_shift":{"shifted":true,
                             "shifted_from":"2026-03-19","date":"2026-03-26","holiday":{"holiday_name":"Hari Suci Nyepi"}}})")))
                             .withDelay(300ms));
        DirectScheduleDialog dialog(api(), QDate(2026, 3, 19));
        dialog.show();
        QTRY_VERIFY(!dialog.isLoading());
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"pickPatientButton"_s), Qt::LeftButton);
        QTRY_VERIFY(visibleTopLevel(u"schedulePatientPicker"_s));
        auto *patients = static_cast<PatientPicker *>(visibleTopLevel(u"schedulePatientPicker"_s));
        QTRY_VERIFY(!patients->isLoading());
        clickEntry(patients->list(), 0);
        QTRY_VERIFY(dialog.patient().has_value());
        QTest::mouseClick(dialog.findChild<QWidget *>(u"serviceField"_s), Qt::LeftButton);
        QTRY_VERIFY(visibleTopLevel(u"servicePickerDialog"_s));
        clickEntry(visibleTopLevel(u"servicePickerDialog"_s)->findChild<OptionList *>(), 0);
        QTRY_VERIFY(dialog.serviceCode());
        QTest::mouseClick(dialog.findChild<QWidget *>(u"providerField"_s), Qt::LeftButton);
        QTRY_VERIFY(visibleTopLevel(u"providerPickerDialog"_s));
        clickEntry(visibleTopLevel(u"providerPickerDialog"_s)->findChild<OptionList *>(), 0);
        QTRY_VERIFY(dialog.providerId());
        chooseTime(dialog.findChild<TimeInput *>(u"startInput"_s), QTime(9, 30));
        chooseTime(dialog.findChild<TimeInput *>(u"endInput"_s), QTime(9, 45));
        dialog.findChild<QPlainTextEdit *>(u"notesInput"_s)->setPlainText(u"  bawa buku  "_s);

        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        // The second press and the reject() have to fall inside the running save, so the test
        // waits for that state before it tries them.
        QTRY_VERIFY(dialog.isSaving());
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton); // a second press while it runs
        // reject() is what QDialog calls for the Escape key. During a save it must leave the
        // dialog open, otherwise the answer, and the notice about the moved date, would have no
        // dialog to arrive at.
        dialog.reject();                                        // and Escape
        QVERIFY(dialog.isVisible());
        QWidget *notice = nullptr;
        // The assignment inside the condition keeps the pointer from the poll that succeeded; the
        // additional parentheses mark it as intended. The notice appears after the answer, so the
        // count of requests below is taken once the save is over.
        QTRY_VERIFY_WITH_TIMEOUT((notice = visibleTopLevel(u"holidayShiftNotice"_s)), 5000);
        QCOMPARE(posts().size(), 1);
        // The request carries the day that was asked for, 19 March, and not the shifted one, since
        // the move is the portal's decision. Hours go out as HH:mm and the notes are trimmed.
        // Comparing raw bytes also fixes the order of the keys.
        QCOMPARE(
            posts().first().body,
            QByteArray(
                R"({"no_rm":"240004","service_code":"TW01","provider_employee_id":1,"schedule_date":"2026-03-19",)"
                R"("start_time":"09:30","end_time":"09:45","notes":"bawa buku","schedule_entry_mode":"DIRECT"})"));
        QVERIFY(dialog.isVisible()); // it closes only after "OK"
        QTest::mouseClick(notice->findChild<QPushButton *>(u"okButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void aRefusalKeepsTheFormAndShowsThePortalsMessage()
    {
        // An error answer with status 422 and a readable message. The test first meets the
        // dialog's own refusal and then this one, so the portal's text has to replace the earlier
        // text in the same label.
        m_portal->onPost(schedulesEndpoint,
                         ScriptedAnswer::json(
                             failure(u"sunday_disabled"_s, u"22 Mar 2026 jatuh pada hari Minggu."_s), 422));
        // Started from a waitlist entry, the form takes patient and service from it, which leaves
        // the provider as the one choice that can be missing.
        ScheduleDialog dialog(api(), QDate(2026, 3, 22), waitlistData().value(u"rows"_s)[0].toObject());
        dialog.show();
        QTRY_VERIFY(!dialog.isLoading());
        QCOMPARE(dialog.notes(), QString()); // "-" starts empty
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QCOMPARE(errorOf(&dialog), u"Pilih petugas yang sudah terhubung dengan Rekam Medis."_s);
        QTest::mouseClick(dialog.findChild<QWidget *>(u"providerField"_s), Qt::LeftButton);
        QTRY_VERIFY(visibleTopLevel(u"providerPickerDialog"_s));
        clickEntry(visibleTopLevel(u"providerPickerDialog"_s)->findChild<OptionList *>(), 0);
        QTRY_VERIFY(dialog.providerId());
        // Any hours go: the portal decides.
        dialog.findChild<QPlainTextEdit *>(u"notesInput"_s)->setPlainText(u"slot sore"_s);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        // Waits, unlike the check after the first press, because this message arrives with the
        // portal's answer.
        QTRY_COMPARE(errorOf(&dialog), u"22 Mar 2026 jatuh pada hari Minggu."_s);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.notes(), u"slot sore"_s);
        QCOMPARE(dialog.providerId().value_or(0), 1);
        // The entry is named by waitlist_id alone; no_rm and service_code, which the direct dialog
        // sends, are absent. The list is in sorted order because that is how QJsonObject returns
        // keys.
        QCOMPARE(posts().last().json->keys(),
                 (QStringList{u"end_time"_s, u"notes"_s, u"provider_employee_id"_s, u"schedule_date"_s,
                              u"start_time"_s, u"waitlist_id"_s}));
        // The button must come back after a refusal, otherwise the kept input could not be
        // corrected and sent again.
        QVERIFY(dialog.saveButton()->isEnabled());
    }

    void withoutProvidersNothingCanBeSaved()
    {
        // Takes the place of the options answer from init(). The portal's message and the text
        // about missing providers show together, and a provider cannot be picked or saved. The
        // edit dialog behaves differently on the same failure, because its record already names a
        // provider.
        m_portal->onGet(optionsEndpoint,
                        ScriptedAnswer::json(failure(u"server_error"_s, u"Portal sedang sibuk."_s), 500));
        ScheduleDialog dialog(api(), QDate(2026, 3, 22), waitlistData().value(u"rows"_s)[0].toObject());
        dialog.show();
        QTRY_VERIFY(!dialog.isLoading());
        QCOMPARE(errorOf(&dialog), u"Portal sedang sibuk."_s);
        QVERIFY(dialog.findChild<QLabel *>(u"noProvidersText"_s)->isVisible());
        QVERIFY(!dialog.saveButton()->isEnabled());
        QVERIFY(!dialog.findChild<QWidget *>(u"providerField"_s)->isEnabled());
    }

    // ---- changing a schedule --------------------------------------------------------------------

    void editStartsFromTheRecordAndSendsTheChange()
    {
        m_portal->onGet(optionsEndpoint,
                        ScriptedAnswer::json(failure(u"server_error"_s, u"Gagal memuat."_s), 500));
        m_portal->onPost(schedulesEndpoint, ScriptedAnswer::json(answer({})));
        // Three awkward values in one record: a null start, an empty end and a plan id given as
        // text. The missing hours become 08:00 and 09:00, and "5" still counts as a recurring
        // plan, which locks the service field further down.
        EditScheduleDialog dialog(api(),
                                  schedule(R"({"start_time":null,"end_time":"","schedule_plan_id":"5"})"));
        dialog.show();
        // Read before the options have arrived, so these values come from the record and the
        // dialog's defaults alone.
        QCOMPARE(dialog.values().start, QTime(8, 0));
        QCOMPARE(dialog.values().end, QTime(9, 0));
        QCOMPARE(dialog.values().notes, QString());
        QVERIFY(dialog.saveButton()->isEnabled()); // also while the options load
        QTRY_VERIFY(!dialog.isLoading());
        // The options failed: the record's own service and provider still show and still save.
        QCOMPARE(dialog.findChild<TapField *>(u"serviceField"_s)->value(), u"TW01 \u00B7 Terapi Wicara"_s);
        QVERIFY(!dialog.findChild<QWidget *>(u"serviceField"_s)->isEnabled()); // a recurring plan's service
        QCOMPARE(dialog.findChild<TapField *>(u"providerField"_s)->value(), u"Ayu Kartika, A.Md.TW"_s);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog.isVisible());
        // The defaults that were shown are also what is saved: the hours go out as 08:00 and
        // 09:00, and the record's "-" becomes an empty note instead of being sent back.
        QCOMPARE(posts().last().body,
                 QByteArray(
                     R"({"action":"edit","schedule_id":42,"service_code":"TW01","provider_employee_id":1,)"
                     R"("schedule_date":"2026-03-16","start_time":"08:00","end_time":"09:00","notes":""})"));
    }

    void rescheduleProposesTheNextDayAndNeedsAReason()
    {
        // With "shifted" false there is nothing to announce, so the dialog closes right after the
        // answer; no notice is dismissed in this test.
        m_portal->onPost(schedulesEndpoint,
                         ScriptedAnswer::json(answer(json(R"({"holiday_shift":{"shifted":false}})"))));
        RescheduleScheduleDialog dialog(api(), schedule());
        dialog.show();
        QTRY_VERIFY(!dialog.isLoading());
        // One day after the record's 16 March. The hours stay those of the record: 08:30:00 goes
        // out as 08:30.
        QCOMPARE(dialog.values().date, QDate(2026, 3, 17));
        const QStringList lines = dialog.findChild<InfoPanel *>(u"schedulePanel"_s)->lines();
        QCOMPARE(lines.first(),
                 u"Jadwal lama 16 Mar 2026 tetap tersimpan sebagai riwayat dan akan ditandai kuning."_s);
        // Built from session_no 3 and session_target 8 of the record.
        QVERIFY(lines.last().startsWith(u"Sesi penjadwalan 3/8. "_s));
        dialog.findChild<QPlainTextEdit *>(u"reasonInput"_s)->setPlainText(u"   "_s);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QCOMPARE(errorOf(&dialog), u"Alasan reschedule wajib diisi agar riwayat jelas."_s);
        QVERIFY(posts().isEmpty());
        dialog.findChild<QPlainTextEdit *>(u"reasonInput"_s)->setPlainText(u" Pasien izin "_s);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog.isVisible());
        // No service_code is sent, since rescheduling changes the day, hours and provider. The
        // reason, entered with a space on each side, arrives trimmed.
        QCOMPARE(
            posts().last().body,
            QByteArray(
                R"({"action":"reschedule","schedule_id":42,"provider_employee_id":1,)"
                R"("schedule_date":"2026-03-17","start_time":"08:30","end_time":"09:30","reason":"Pasien izin"})"));
    }

    void statusStartsAtScheduledForARescheduledRow()
    {
        m_portal->onPost(schedulesEndpoint, ScriptedAnswer::json(answer({})));
        // The row's own status, "rescheduled", is not what the box shows; it falls back to the
        // scheduled entry.
        StatusScheduleDialog dialog(api(), schedule(R"({"status":"rescheduled","status_note":"-"})"));
        dialog.show();
        auto *combo = dialog.findChild<QComboBox *>(u"statusCombo"_s);
        QCOMPARE(combo->currentText(), u"Terjadwal"_s);
        QVERIFY(!dialog.findChild<QLabel *>(u"absenceNote"_s)->isVisible());
        // Entries are chosen by the value stored with them, which is what the request sends, so
        // the test does not depend on the translated text. The two notes exclude each other here:
        // no_show shows the absence note and hides the attendance note.
        combo->setCurrentIndex(combo->findData(u"no_show"_s));
        QVERIFY(dialog.findChild<QLabel *>(u"absenceNote"_s)->isVisible());
        QVERIFY(!dialog.findChild<QLabel *>(u"attendanceNote"_s)->isVisible());
        combo->setCurrentIndex(combo->findData(u"completed"_s));
        QVERIFY(dialog.findChild<QLabel *>(u"attendanceNote"_s)->isVisible());
        dialog.findChild<QPlainTextEdit *>(u"statusNoteInput"_s)->setPlainText(u" selesai lebih awal "_s);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(
            posts().last().body,
            QByteArray(
                R"({"action":"status","schedule_id":42,"status":"completed","status_note":"selesai lebih awal"})"));
    }

    // An absence from a recurring plan that got no replacement is told before the dialog closes;
    // one that got its replacement closes at once.
    void anAbsenceWithoutReplacementIsTold_data()
    {
        // The second column holds the text that must be shown; an empty one means that the dialog
        // closes without a notice.
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("told");
        QTest::newRow("no week free")
            << json(R"({"id":42,"status":"sick","replacement":null,
                        "replacement_note":"Jadwal pengganti otomatis belum dibuat: tidak ada slot Senin yang kosong."})")
            << u"Jadwal pengganti otomatis belum dibuat: tidak ada slot Senin yang kosong."_s;
        QTest::newRow("replacement made")
            << json(R"({"id":42,"status":"sick","replacement":{"id":77,"schedule_date":"2026-03-30"}})") << QString();
    }
    void anAbsenceWithoutReplacementIsTold()
    {
        QFETCH(QJsonObject, data);
        QFETCH(QString, told);
        m_portal->onPost(schedulesEndpoint, ScriptedAnswer::json(answer(data)));
        // The plan id makes this an appointment of a recurring plan, for which the portal reports
        // on a replacement.
        StatusScheduleDialog dialog(api(), schedule(R"({"schedule_plan_id":7})"));
        dialog.show();
        auto *combo = dialog.findChild<QComboBox *>(u"statusCombo"_s);
        combo->setCurrentIndex(combo->findData(u"sick"_s));
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        // The absence of the notice is checked after the dialog has closed, when the answer has
        // been dealt with; earlier, a notice might merely not have appeared yet.
        if (told.isEmpty()) {
            QTRY_VERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(!visibleTopLevel(u"replacementNotice"_s));
            return;
        }
        QWidget *notice = nullptr;
        // The captured pointer keeps the window found by the last poll, so it need not be looked
        // up a second time.
        QVERIFY(QTest::qWaitFor([&] { return (notice = visibleTopLevel(u"replacementNotice"_s)) != nullptr; }, 5000));
        QCOMPARE(notice->findChild<QLabel *>(u"replacementMessage"_s)->text(), told);
        QVERIFY(dialog.isVisible()); // the status dialog waits until the notice is read
        QTest::mouseClick(notice->findChild<QPushButton *>(u"okButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Offered a freed slot, the waitlist's schedule form starts on its date, hours and provider.
    void aFreedSlotFillsTheWaitlistForm_data()
    {
        // The first column is the provider of the freed slot, the second the one the form should
        // hold once the options are loaded. Provider 2 is among them and stays; provider 9 is not
        // and is dropped, while the date and hours are filled in both rows.
        QTest::addColumn<qint64>("provider");
        QTest::addColumn<qint64>("kept"); // 0: none
        QTest::newRow("an offered provider") << qint64(2) << qint64(2);
        QTest::newRow("a provider no longer offered") << qint64(9) << qint64(0);
    }
    void aFreedSlotFillsTheWaitlistForm()
    {
        QFETCH(qint64, provider);
        QFETCH(qint64, kept);
        m_portal->onPost(schedulesEndpoint, ScriptedAnswer::json(answer({})));
        const FreedSlot freed{QDate(2026, 3, 21), QTime(13, 0), QTime(14, 30), provider};
        ScheduleDialog dialog(api(), freed, waitlistData().value(u"rows"_s)[0].toObject());
        dialog.show();
        QTRY_VERIFY(!dialog.isLoading());
        QCOMPARE(dialog.day(), u"2026-03-21"_s);
        QCOMPARE(dialog.start(), QTime(13, 0));
        QCOMPARE(dialog.end(), QTime(14, 30));
        // value_or(0) maps "no provider" to 0, which matches the 0 in the data row.
        QCOMPARE(dialog.providerId().value_or(0), kept);
        // Without a provider the form would refuse to save, so the row with the dropped provider
        // ends here.
        if (!kept)
            return;
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog.isVisible());
        // The slot's values go out without having been touched: 13:00 to 14:30 on 21 March with
        // provider 2, for waitlist entry 5.
        QCOMPARE(posts().last().body,
                 QByteArray(R"({"waitlist_id":5,"provider_employee_id":2,"schedule_date":"2026-03-21","start_time":"13:00","end_time":"14:30","notes":""})"));
    }

    void archiveIsAcceptedOnlyWhenBothChecksAgree_data()
    {
        // Archiving takes two steps: the answer to the delete request, then a status request about
        // the same id. The last column counts the status requests, which shows at which step a row
        // stopped: 0 when the first answer was already refused, 1 when the second was asked for.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::addColumn<int>("statusRequests");
        const QByteArray verified =
            R"({"ok":true,"data":{"deleted":true,"archived":true,"archive_api_version":"1.0.11","deleted_count":1}})";
        const QByteArray confirmed =
            R"({"ok":true,"data":{"archive_api_version":"1.0.11","verification":"not_in_active_schedule","archived_ids":["42"]}})";
        // The archived id comes back as the text "42" while the record holds the number 42; the
        // two must be treated as equal.
        QTest::newRow("both agree, the id as text") << verified << confirmed << QString() << 1;
        // One schedule was to be archived, so a count of 2 is refused although the answer says
        // "ok" and "deleted". The status answer is scripted as good, so the refusal can come only
        // from the first check.
        QTest::newRow("two archived")
            << QByteArray(
                   R"({"ok":true,"data":{"deleted":true,"archived":true,"archive_api_version":"1.0.11","deleted_count":2}})")
            << confirmed << u"Server belum memverifikasi pengarsipan jadwal. Daftar tidak diubah."_s << 0;
        // Differs from the accepted answer in the version alone, 1.0.10 instead of 1.0.11, and
        // that is enough to refuse it.
        QTest::newRow("older interface")
            << QByteArray(
                   R"({"ok":true,"data":{"deleted":true,"archived":true,"archive_api_version":"1.0.10","deleted_count":1}})")
            << confirmed << u"Server belum memverifikasi pengarsipan jadwal. Daftar tidak diubah."_s << 0;
        // Here the first answer passes and the second contradicts it. The message differs from the
        // one above: it warns against repeating the archive, because the delete request was
        // already accepted.
        QTest::newRow("still active")
            << verified
            << QByteArray(
                   R"({"ok":true,"data":{"archive_api_version":"1.0.11","verification":"still_active","archived_ids":[]}})")
            << u"Jadwal belum terverifikasi hilang dari daftar aktif. Periksa database atau backend sebelum mengulangi arsip."_s
            << 1;
    }
    void archiveIsAcceptedOnlyWhenBothChecksAgree()
    {
        // These variables hide the fixture's answer() function inside this test, so json(answer)
        // below receives the raw bytes from the data row and not a wrapped object.
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, status);
        QFETCH(QString, error);
        QFETCH(int, statusRequests);
        m_portal->onPost(schedulesEndpoint, ScriptedAnswer::json(answer));
        m_portal->onGet(schedulesEndpoint, ScriptedAnswer::json(status));
        DeleteScheduleDialog dialog(api(), schedule());
        dialog.show();
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QCOMPARE(errorOf(&dialog), u"Alasan hapus wajib diisi."_s);
        QVERIFY(posts().isEmpty());
        dialog.findChild<QPlainTextEdit *>(u"reasonInput"_s)
            ->setPlainText(u"x"_s); // the portal judges the length
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        if (error.isEmpty()) {
            QTRY_VERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        } else {
            // On failure the dialog stays open with the message, whichever of the two checks
            // failed. Waiting for the exact text also covers the time between the two requests.
            QTRY_COMPARE(errorOf(&dialog), error);
            QVERIFY(dialog.isVisible());
        }
        QCOMPARE(posts().last().body, QByteArray(R"({"action":"delete","schedule_id":42,"reason":"x"})"));
        // The endpoint receives both kinds of request, so what remains after taking away the POSTs
        // is the number of status requests.
        QCOMPARE(m_portal->requestsTo(schedulesEndpoint).size() - posts().size(), statusRequests);
        if (statusRequests > 0)
            QCOMPARE(
                m_portal->requestsTo(schedulesEndpoint).last().query,
                (QList<std::pair<QString, QString>>{{u"mode"_s, u"archive_status"_s}, {u"ids"_s, u"42"_s}}));
    }

    // ---- pickers and the patient's schedules ----------------------------------------------------

    void pickersFilterByNameCodeAndProfession()
    {
        const QList<QJsonObject> services = {optionsData().value(u"services"_s)[0].toObject(),
                                             optionsData().value(u"services"_s)[1].toObject()};
        // Opened with "0002" as the current choice, which is the second service, so row 1 carries
        // the mark.
        ServicePickerDialog servicePicker(services, u"Pilih Layanan"_s, u"0002"_s);
        servicePicker.show();
        QVERIFY(servicePicker.list()->isCheckedAt(1));
        // Lower-case "wicara" finds "Terapi Wicara", so the search ignores case and matches inside
        // the name.
        QTest::keyClicks(servicePicker.searchInput(), u"wicara"_s);
        QCOMPARE(servicePicker.list()->count(), 1);
        QCOMPARE(servicePicker.list()->titleAt(0), u"Terapi Wicara"_s);
        // setText() replaces the earlier search, whereas more key clicks would have been appended
        // to "wicara". This time the match is on the code, which does not appear in the title.
        servicePicker.searchInput()->setText(u"0002"_s);
        QCOMPARE(servicePicker.list()->titleAt(0), u"Okupasi Terapi"_s);
        QCOMPARE(servicePicker.list()->subtitleAt(0),
                 u"Okupasi Terapi \u00B7 NON_PACKAGE \u00B7 Rp 175.000"_s);
        servicePicker.searchInput()->setText(u"tidak ada"_s);
        QVERIFY(servicePicker.findChild<QWidget *>(u"pickerEmpty"_s)->isVisible());

        const QList<QJsonObject> providers = {optionsData().value(u"providers"_s)[0].toObject(),
                                              optionsData().value(u"providers"_s)[1].toObject()};
        ProviderPickerDialog providerPicker(providers, 2);
        providerPicker.show();
        QVERIFY(providerPicker.list()->isCheckedAt(1));
        // The full name equals the shown name: no trailing part; a different one follows.
        QCOMPARE(providerPicker.list()->subtitleAt(0),
                 u"Terapis Wicara \u00B7 ID 2618100015 \u00B7 RME TERAPIS TRP-001"_s);
        QCOMPARE(
            providerPicker.list()->subtitleAt(1),
            u"Okupasi Terapis \u00B7 ID 2618100031 \u00B7 RME TERAPIS TRP-002 \u00B7 Rizky Firmansyah"_s);
        // The word matches the second provider's profession, "Okupasi Terapis", and leaves one
        // row.
        QTest::keyClicks(providerPicker.searchInput(), u"okupasi"_s);
        QCOMPARE(providerPicker.list()->count(), 1);
        QTest::mouseClick(providerPicker.findChild<QPushButton *>(u"closeButton"_s), Qt::LeftButton);
        // The picker was opened with provider 2 marked, yet closing it yields no selection. The
        // caller can thus tell "closed" from "chose the same one again" and keep what it had.
        QVERIFY(!providerPicker.selectedProvider());
    }

    // The recurring plan's pickers show what a plan is made of: the package and its sessions, the
    // patient's guardian, the provider without the full name; the patient picker asks for 40.
    void theRecurringPlansPickersSayLess()
    {
        // The record has a type and a price besides the session count; the subtitle below uses the
        // offering type and the 8 sessions and leaves out the other two.
        const QList<QJsonObject> services = {json(R"({"service_code":"0016","service_name":"SI & ABA",
            "service_type":"Terapi","offering_type":"PACKAGE","session_count":8,"base_price":1400000})")};
        ServicePickerDialog servicePicker(services, u"Pilih Layanan / Paket"_s, std::nullopt, PickerFor::RecurringPlan);
        servicePicker.show();
        QCOMPARE(servicePicker.list()->subtitleAt(0), u"PACKAGE \u00B7 target 8 sesi"_s);
        QCOMPARE(servicePicker.searchInput()->placeholderText(), u"Cari nama atau kode layanan, contoh: SI & ABA / 0016"_s);

        // The same provider whose full name is appended in the test above; for a recurring plan
        // the subtitle ends after the TRP-002 part.
        const QList<QJsonObject> providers = {optionsData().value(u"providers"_s)[1].toObject()};
        ProviderPickerDialog providerPicker(providers, std::nullopt, PickerFor::RecurringPlan);
        providerPicker.show();
        QCOMPARE(providerPicker.list()->subtitleAt(0), u"Okupasi Terapis \u00B7 ID 2618100031 \u00B7 RME TERAPIS TRP-002"_s);

        PatientPicker patientPicker(api(), PickerFor::RecurringPlan);
        patientPicker.show();
        QTRY_VERIFY(!patientPicker.isLoading());
        QCOMPARE(patientPicker.windowTitle(), u"Pilih Pasien"_s);
        QCOMPARE(m_portal->requestsTo(patientsEndpoint).last().queryValue(u"limit"_s), u"40"_s);
        // The portal's answer does contain a phone number, 081234, but this variant of the picker
        // leaves it out. The direct dialog's picker shows it from the same answer.
        QCOMPARE(patientPicker.list()->subtitleAt(0), u"RM 240004 \u00B7 PJ Dewi Kusuma"_s);
    }

    void aClosedPickerKeepsTheFirstChoice()
    {
        DirectScheduleDialog dialog(api(), QDate(2026, 3, 19));
        dialog.show();
        QTRY_VERIFY(!dialog.isLoading());
        QTest::mouseClick(dialog.findChild<QWidget *>(u"serviceField"_s), Qt::LeftButton);
        QTRY_VERIFY(visibleTopLevel(u"servicePickerDialog"_s));
        // Takes the second service, so that the value kept at the end cannot be mistaken for a
        // first-row default.
        clickEntry(visibleTopLevel(u"servicePickerDialog"_s)->findChild<OptionList *>(), 1);
        QTRY_COMPARE(dialog.serviceCode().value_or(QString()), u"0002"_s);
        QTest::mouseClick(dialog.findChild<QWidget *>(u"serviceField"_s), Qt::LeftButton);
        QTRY_VERIFY(visibleTopLevel(u"servicePickerDialog"_s));
        QTest::mouseClick(
            visibleTopLevel(u"servicePickerDialog"_s)->findChild<QPushButton *>(u"closeButton"_s),
            Qt::LeftButton);
        QTRY_VERIFY(!visibleTopLevel(u"servicePickerDialog"_s));
        // The picker is gone once its choice, or its lack of one, was taken.
        QTRY_VERIFY(!dialog.findChild<QWidget *>(u"servicePickerDialog"_s));
        // Reading the code and the field separately shows that closing the picker without a choice
        // changed neither the stored value nor what is displayed.
        QCOMPARE(dialog.serviceCode().value_or(QString()), u"0002"_s);
        QCOMPARE(dialog.findChild<TapField *>(u"serviceField"_s)->value(), u"0002 \u00B7 Okupasi Terapi"_s);
    }

    void thePatientsSchedulesPageByPage()
    {
        // One handler serves both pages by looking at the page parameter: page 1 succeeds with two
        // rows, page 2 fails. The total is given as the text "12" and must still be read as a
        // number for the summary.
        m_portal->scriptHandler("GET", schedulesEndpoint, [](const RecordedRequest &request) {
            if (request.queryValue(u"page"_s) == u"2"_s)
                return ScriptedAnswer::json(failure(u"server_error"_s, u"Portal sedang sibuk."_s), 500);
            return ScriptedAnswer::json(answer(json(R"({"rows":[
                {"schedule_date":"2026-03-19","start_time":"09:00:00","end_time":"10:00:00","service_name":"Terapi Wicara",
                 "session_no":0,"session_target":8,"provider_name":"Ayu","effective_status":"","status":"scheduled",
                 "holiday":{"holiday_name":"Hari Suci Nyepi"}},
                {"schedule_date":"2026-03-26","start_time":"09:00:00","end_time":"10:00:00","service_name":"Terapi Wicara",
                 "session_no":3,"session_target":0,"provider_name":"Ayu","status":"attended"}],
                "total":"12","page":1,"pages":2})")));
        });
        ScheduledPatientDetailDialog dialog(api(), u"240004"_s, u"Salsa Kusuma"_s);
        dialog.show();
        QTRY_VERIFY(!dialog.isLoading());
        QCOMPARE(m_portal->lastRequest().query,
                 (QList<std::pair<QString, QString>>{{u"mode"_s, u"patient_detail"_s},
                                                     {u"no_rm"_s, u"240004"_s},
                                                     {u"page"_s, u"1"_s},
                                                     {u"limit"_s, u"10"_s}}));
        QCOMPARE(dialog.windowTitle(), u"Salsa Kusuma \u00B7 RM 240004"_s);
        QVERIFY(dialog.findChild<QLabel *>(u"detailSummary"_s)
                    ->text()
                    .startsWith(u"12 jadwal ditemukan \u00B7 Halaman 1 / 2 \u00B7 10 data/halaman."_s));
        auto *table = dialog.findChild<QAbstractItemView *>(u"detailTable"_s);
        // The first column joins the weekday, the date and, on a second line, the holiday's name
        // when the row has one.
        QCOMPARE(table->model()->index(0, 0).data().toString(), u"Kamis, 19 Mar 2026\nHari Suci Nyepi"_s);
        // A session number of 0 means none and shows as a dash, even with a target of 8. The
        // second row has number 3 and target 0 and shows a plain "3", without a target.
        QCOMPARE(table->model()->index(0, 3).data().toString(), u"-"_s);
        // An effective_status that is present wins even when it is empty, so "scheduled" is not
        // shown in its place. The second row lacks the key altogether and falls back to its
        // status, "attended", shown as HADIR.
        QCOMPARE(table->model()->index(0, 5).data().toString(), QString()); // present but empty
        QCOMPARE(table->model()->index(1, 3).data().toString(), u"3"_s);
        QCOMPARE(table->model()->index(1, 5).data().toString(), u"HADIR"_s);
        QVERIFY(!dialog.findChild<QPushButton *>(u"previousPageButton"_s)->isEnabled());
        // Asks for page 2, which the handler refuses. The error then appears next to the two rows
        // of page 1, so a failed page turn does not empty the table.
        QTest::mouseClick(dialog.findChild<QPushButton *>(u"nextPageButton"_s), Qt::LeftButton);
        QTRY_VERIFY(!dialog.isLoading());
        QCOMPARE(dialog.errorMessage(), u"Portal sedang sibuk."_s);
        QCOMPARE(dialog.rows().size(), 2); // kept until a load succeeds
        QVERIFY(dialog.findChild<QWidget *>(u"detailError"_s)->isVisible());
    }
};

// Supplies main() with the QApplication that widgets need. Because the Q_OBJECT class is defined
// in this .cpp file, the generated .moc has to be included after it, or its meta-object code would
// be missing at link time.
QTEST_MAIN(TestScheduleDialogs)
#include "test_schedule_dialogs.moc"
