/*
 * Drives the cashier's three dialogs on their own, without the page: two pickers and the settings
 * form. The patient picker searches through an API client against a scripted local server, so its
 * tests script an answer, open the dialog, wait for loading to end and then read rows, message or
 * result. The service picker filters a list handed to its constructor and sends no request. The
 * settings dialog saves through a function given to it, replaced here by a delayed coroutine that
 * records the body and then succeeds or throws. An answer has to be scripted before the step that
 * requests it.
 */
#include "cashier_fixture.h"
#include "core/api/api_exception.h"
#include "pages/cashier/affix_line_edit.h"
#include "pages/cashier/patient_picker_dialog.h"
#include "pages/cashier/picker_list.h"
#include "pages/cashier/point_settings_dialog.h"
#include "pages/cashier/service_picker_dialog.h"
#include "support/scripted_portal.h"
#include "ui/dialog_await.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroTimer>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace cashierfixture;

namespace {

// Turns the fixture's array into the list the service picker takes, keeping the order, which the
// filter tests rely on.
QList<QJsonObject> records(const QJsonArray &array)
{
    QList<QJsonObject> out;
    for (const QJsonValue &value : array)
        out << value.toObject();
    return out;
}

// Plays the part of the save request. The parameters are taken by value because they must live on
// in the coroutine's frame after the caller has returned; the shared list lets the test read the
// body afterwards.
QCoro::Task<QJsonObject> answerAfter(std::shared_ptr<QList<JsonBody>> sent, JsonBody body, bool fail)
{
    // Recorded before the first suspension, so the body is in the list as soon as the save has
    // been started.
    sent->append(body);
    // The pause leaves a window in which a test can look at the dialog while it is saving.
    co_await QCoro::sleepFor(150ms);
    // The exception leaves through the awaited task, as a failed request would, and its text is
    // what the dialog is expected to show.
    if (fail)
        throw ApiException(u"Pengaturan kasir gagal disimpan: digit nomor urut tidak valid."_s, 422);
    co_return QJsonObject{{u"ok"_s, true}};
}

} // namespace

class TestCashierDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;

    // Made anew for each dialog because the address belongs to the portal of the current test.
    ApiClient api() const
    {
        ApiClientOptions options;
        options.responseStartTimeout = 5s;
        return ApiClient(m_portal->baseUrl(), u"employee-token"_s, options);
    }

    // The click goes to the viewport, since that is the widget that receives the mouse in a Qt
    // item view. The row counts among the rows now listed, not those of the unfiltered data.
    static void clickRow(PickerList *list, int row)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(row).center());
    }

private Q_SLOTS:
    void initTestCase() { Theme::applyAppTheme(*static_cast<QApplication *>(QCoreApplication::instance())); }

    // A fresh portal starts with no recorded requests. The tests that count them, such as the
    // three searches or the zero of the service filter, depend on that.
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
    }

    // ---- patient picker ------------------------------------------------------------------------

    void patientPickerListsTheFirstPageAndPicksARow()
    {
        // Scripted before open(), because opening the dialog already sends the first search.
        m_portal->onGet(patientsPath, ok(QJsonObject{{u"rows"_s, patients()}}));
        PatientPickerDialog dialog(api());
        dialog.open();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isLoading(), 5000);

        const RecordedRequest &request = m_portal->lastRequest();
        QCOMPARE(request.path, patientsPath);
        // An empty search still sends q. As a list of pairs is compared, the order of the
        // parameters counts as well as their values.
        QCOMPARE(request.query, (QList<std::pair<QString, QString>>{
                                    {u"q"_s, u""_s}, {u"page"_s, u"1"_s}, {u"limit"_s, u"20"_s}}));
        QCOMPARE(dialog.rows().size(), 3);
        auto *list = dialog.findChild<PickerList *>(u"patientList"_s);
        QVERIFY(list->isVisible());
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(0)->text(), u"Alya Putri Ramadhani"_s);
        QCOMPARE(PatientPickerDialog::subtitleFor(dialog.rows().at(0)), u"RM 000812 \u00B7 081234567890"_s);
        // The third patient's subtitle has a dash in place of the phone number, so the layout
        // stays the same for each row.
        QCOMPARE(PatientPickerDialog::subtitleFor(dialog.rows().at(2)), u"RM 001207 \u00B7 -"_s);

        clickRow(list, 1);
        // One click on a row is enough to accept the dialog; there is no separate confirm step.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.selectedPatient());
        QCOMPARE(dialog.selectedPatient()->value(u"no_rm"_s), QJsonValue(u"000655"_s));
    }

    void patientPickerSearchesOnEnterAndOnTheButton()
    {
        m_portal->onGet(patientsPath, ok(QJsonObject{{u"rows"_s, patients()}}));
        PatientPickerDialog dialog(api());
        dialog.open();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isLoading(), 5000);

        // The new answer has one row where the first page had three, so the wait below can tell
        // the new result from the old one.
        m_portal->onGet(patientsPath, ok(QJsonObject{{u"rows"_s, QJsonArray{patients().at(1)}}}));
        auto *input = dialog.findChild<QLineEdit *>(u"searchInput"_s);
        // The spaces around the text are typed on purpose: the request must carry "rafa" without
        // them.
        QTest::keyClicks(input, u"  rafa "_s);
        QTest::keyClick(input, Qt::Key_Return);
        // Return in a dialog often presses a default button. Here it must start a search and leave
        // the dialog open.
        QVERIFY(dialog.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isLoading() && dialog.rows().size() == 1, 5000);
        QCOMPARE(m_portal->lastRequest().queryValue(u"q"_s), u"rafa"_s);

        input->setText(u"000812"_s);
        dialog.findChild<QPushButton *>(u"searchButton"_s)->click();
        // The opening, the Return key and the button make three requests.
        QTRY_COMPARE_WITH_TIMEOUT(m_portal->requests().size(), 3, 5000);
        QCOMPARE(m_portal->lastRequest().queryValue(u"q"_s), u"000812"_s);
        QTRY_VERIFY(!dialog.isLoading());
    }

    // The rows are those of the text searched last, even when an earlier search answers later.
    void aSlowerEarlierSearchDoesNotReplaceTheRows()
    {
        auto slower = std::make_shared<AnswerGate>();
        // One handler answers all the searches by their text. Only "alya" is held back by the
        // gate, so the later "rafa" is answered first.
        m_portal->scriptHandler("GET", patientsPath, [slower](const RecordedRequest &request) {
            const QString q = request.queryValue(u"q"_s).value_or(QString());
            if (q == u"alya"_s)
                return ok(QJsonObject{{u"rows"_s, QJsonArray{patients().at(0)}}}).heldBy(slower);
            return ok(QJsonObject{{u"rows"_s, QJsonArray{patients().at(1)}}});
        });
        PatientPickerDialog dialog(api());
        dialog.open();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isLoading(), 5000);
        auto *input = dialog.findChild<QLineEdit *>(u"searchInput"_s);
        input->setText(u"alya"_s);
        QTest::keyClick(input, Qt::Key_Return);
        input->setText(u"rafa"_s);
        QTest::keyClick(input, Qt::Key_Return);
        // Loading ends although the answer for "alya" is still held, so the state follows the
        // latest search and not the number of open requests.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isLoading(), 5000);
        QCOMPARE(dialog.rows().size(), 1);
        QCOMPARE(dialog.rows().first().value(u"no_rm"_s), QJsonValue(u"000655"_s));
        // Makes sure the earlier search really reached the portal. Otherwise opening the gate
        // would release nothing and the checks after it would pass without a late answer.
        QTRY_VERIFY(std::any_of(m_portal->requests().cbegin(), m_portal->requests().cend(),
                                [](const RecordedRequest &request) { return request.queryValue(u"q"_s) == u"alya"_s; }));
        slower->open();
        // Waits until the late answer has been dealt with; comparing the rows any sooner would say
        // nothing about its effect.
        QVERIFY(m_portal->waitForAnswersHandled());
        QCOMPARE(dialog.rows().size(), 1);
        QCOMPARE(dialog.rows().first().value(u"no_rm"_s), QJsonValue(u"000655"_s));
    }

    void patientPickerShowsAFailedSearchAndRecovers()
    {
        m_portal->onGet(patientsPath,
                        ScriptedAnswer::json(
                            QJsonObject{{u"ok"_s, false},
                                        {u"message"_s, u"Database rekam medis tidak dapat dihubungi."_s}},
                            503));
        PatientPickerDialog dialog(api());
        dialog.open();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isLoading(), 5000);
        auto *error = dialog.findChild<QLabel *>(u"pickerError"_s);
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), u"Database rekam medis tidak dapat dihubungi."_s);
        // The error takes the place of the list, so rows cannot be mistaken for the result of the
        // failed search.
        QVERIFY(!dialog.findChild<PickerList *>()->isVisible());

        // An answer without "rows" is read as an empty result and not as an error: the message
        // goes and the empty list comes back.
        m_portal->onGet(patientsPath, ok(QJsonObject{}));
        QTest::keyClick(dialog.findChild<QLineEdit *>(u"searchInput"_s), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isLoading() && dialog.errorMessage().isEmpty(), 5000);
        QVERIFY(dialog.rows().isEmpty());
        QVERIFY(dialog.findChild<PickerList *>()->isVisible());
    }

    void patientPickerCancelReturnsNothing()
    {
        m_portal->onGet(patientsPath, ok(QJsonObject{{u"rows"_s, patients()}}));
        PatientPickerDialog dialog(api());
        dialog.open();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isLoading(), 5000);
        dialog.findChild<QPushButton *>(u"cancelButton"_s)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.selectedPatient());
    }

    // ---- service picker ------------------------------------------------------------------------

    void serviceFilterMatchesCodeAndTypeIgnoringCase_data()
    {
        // Qt Test pairs this function with the test of the same name without "_data" and runs that
        // test once for each row.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("empty keeps the order") << u""_s << QStringList{u"TW-01"_s, u"OT-01"_s,   u"SI-01"_s,
                                                                       u"FT-01"_s, u"pkt-tw8"_s, u"ASM-01"_s};
        QTest::newRow("upper case finds a lower-case code") << u"PKT"_s << QStringList{u"pkt-tw8"_s};
        QTest::newRow("type label") << u"HEMAT"_s << QStringList{u"pkt-tw8"_s};
        // The search text matches inside names too, and the matches keep the catalogue's order:
        // the session first, then the package.
        QTest::newRow("name, any case") << u"terapi WICARA"_s << QStringList{u"TW-01"_s, u"pkt-tw8"_s};
        QTest::newRow("nothing") << u"renang"_s << QStringList{};
    }

    void serviceFilterMatchesCodeAndTypeIgnoringCase()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, codes);
        ServicePickerDialog dialog(records(catalogue()));
        dialog.open();
        // For the empty query this types nothing, so that row checks the list as it stands on
        // opening.
        QTest::keyClicks(dialog.findChild<QLineEdit *>(u"searchInput"_s), query);
        QStringList shown;
        for (const QJsonObject &service : dialog.shownServices())
            shown << service.value(u"service_code"_s).toString();
        QCOMPARE(shown, codes);
        QCOMPARE(dialog.findChild<PickerList *>()->count(), codes.size());
        // The filter works on the records in memory; typing must not reach the portal.
        QCOMPARE(m_portal->requests().size(), 0);
    }

    void serviceRowShowsCodeTypeOfferingAndPrice()
    {
        ServicePickerDialog dialog(records(catalogue()));
        dialog.open();
        auto *list = dialog.findChild<PickerList *>(u"serviceList"_s);
        QCOMPARE(list->item(1)->text(), u"Okupasi Terapi"_s);
        QCOMPARE(ServicePickerDialog::subtitleFor(list->recordAt(1)), u"OT-01 \u00B7 Terapi \u00B7 Sesi"_s);
        // Each missing field becomes a dash of its own, so an empty record still gives three
        // parts.
        QCOMPARE(ServicePickerDialog::subtitleFor(QJsonObject{}), u"- \u00B7 - \u00B7 -"_s);
        QCOMPARE(list->item(1)->data(Qt::UserRole + 2).toString(), u"Rp 200.000"_s);

        QTest::keyClicks(dialog.findChild<QLineEdit *>(u"searchInput"_s), u"asm"_s);
        // Row 0 of the filtered list is the last entry of the catalogue. The selection must
        // therefore come from the rows shown; taking index 0 of the full list would give TW-01.
        clickRow(list, 0);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selectedService()->value(u"service_code"_s), QJsonValue(u"ASM-01"_s));
    }

    void emptyCatalogueGivesAnEmptyList()
    {
        ServicePickerDialog dialog({});
        dialog.open();
        QCOMPARE(dialog.findChild<PickerList *>()->count(), 0);
        dialog.findChild<QPushButton *>(u"cancelButton"_s)->click();
        QVERIFY(!dialog.selectedService());
    }

    // ---- settings dialog -----------------------------------------------------------------------

    void settingsDialogShowsTheContextsSettings()
    {
        // The save function is needed to build the dialog but is not used here; this test reads
        // how the form is filled.
        PointSettingsDialog dialog(
            [](JsonBody) -> QCoro::Task<QJsonObject> {
                return answerAfter(std::make_shared<QList<JsonBody>>(), {}, false);
            },
            QJsonObject{{u"points_enabled"_s, u"1"_s},
                        {u"point_value_rupiah"_s, u"1000.00"_s},
                        {u"earn_basis_rupiah"_s, 100000},
                        {u"earn_points"_s, 10},
                        {u"transaction_prefix"_s, QJsonValue::Null}});
        QCOMPARE(dialog.width(), 520);
        // The flag arrives as the string "1" here and as the number 0 in the next test; the switch
        // has to understand both forms.
        QVERIFY(dialog.findChild<QAbstractButton *>(u"pointsEnabledSwitch"_s)->isChecked());
        // The stored "1000.00" is shown without its decimals, while the basis comes as a plain
        // number and is shown as it is.
        QCOMPARE(dialog.findChild<QLineEdit *>(u"pointValueInput"_s)->text(), u"1000"_s);
        QCOMPARE(dialog.findChild<AffixLineEdit *>(u"pointValueInput"_s)->prefix(), u"Rp "_s);
        QCOMPARE(dialog.findChild<QLineEdit *>(u"earnBasisInput"_s)->text(), u"100000"_s);
        QCOMPARE(dialog.findChild<AffixLineEdit *>(u"earnPointsInput"_s)->suffix(), u"poin"_s);
        // A null prefix falls back to TRX, and the digits, which the settings above leave out,
        // fall back to 4.
        QCOMPARE(dialog.findChild<QLineEdit *>(u"transactionPrefixInput"_s)->text(), u"TRX"_s);
        QCOMPARE(dialog.findChild<QLineEdit *>(u"transactionDigitsInput"_s)->text(), u"4"_s);
    }

    void settingsSaveSendsCleanValuesAndCloses()
    {
        auto sent = std::make_shared<QList<JsonBody>>();
        PointSettingsDialog dialog(
            [sent](JsonBody body) { return answerAfter(sent, std::move(body), false); },
            QJsonObject{{u"points_enabled"_s, 0}});
        dialog.open();
        // The switch starts off because points_enabled is 0, so one click turns it on and the body
        // must say true.
        dialog.findChild<QAbstractButton *>(u"pointsEnabledSwitch"_s)->click();
        auto *prefix = dialog.findChild<QLineEdit *>(u"transactionPrefixInput"_s);
        // The field is not empty at the start, since a missing prefix shows the default; without
        // clearing it the typed text would be mixed with that.
        prefix->clear();
        // Sent as "KWT": trimmed and in upper case. In the same way "Rp 1.000" below becomes the
        // number 1000.
        QTest::keyClicks(prefix, u"  kwt "_s);
        auto *value = dialog.findChild<QLineEdit *>(u"pointValueInput"_s);
        value->clear();
        QTest::keyClicks(value, u"Rp 1.000"_s);
        auto *digits = dialog.findChild<QLineEdit *>(u"transactionDigitsInput"_s);
        digits->clear();
        QTest::keyClicks(digits, u"5"_s);

        auto *save = dialog.findChild<QPushButton *>(u"saveButton"_s);
        save->click();
        // Checked right after the click, inside the 150 ms before the answer. Both buttons are off
        // during that time, so the save can be neither repeated nor abandoned.
        QVERIFY(dialog.isSaving());
        QVERIFY(!save->isEnabled());
        QVERIFY(!dialog.findChild<QPushButton *>(u"cancelButton"_s)->isEnabled());
        // Escape while saving does not close it.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 3000);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // One save means one body. The two earn fields were neither given nor typed, so they go
        // out as 0.
        QCOMPARE(sent->size(), 1);
        // The keys go out in the portal's documented order, not sorted.
        QCOMPARE(sent->first().toJson(),
                 QByteArray(R"({"action":"settings","points_enabled":true,"point_value_rupiah":1000,)"
                            R"("earn_basis_rupiah":0,"earn_points":0,"transaction_prefix":"KWT","transaction_digits":5})"));
    }

    void settingsFailureStaysOpenWithTheMessage()
    {
        auto sent = std::make_shared<QList<JsonBody>>();
        PointSettingsDialog dialog(
            [sent](JsonBody body) { return answerAfter(sent, std::move(body), true); }, QJsonObject{});
        dialog.open();
        dialog.findChild<QPushButton *>(u"saveButton"_s)->click();
        // The wait is for saving to end and not for the dialog to close, because a failed save
        // keeps it open.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isSaving(), 3000);
        QVERIFY(dialog.isVisible());
        auto *error = dialog.findChild<QLabel *>(u"settingsError"_s);
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), u"Pengaturan kasir gagal disimpan: digit nomor urut tidak valid."_s);
        // The button comes back after the failure, so the cashier can correct the values and try
        // again.
        QVERIFY(dialog.findChild<QPushButton *>(u"saveButton"_s)->isEnabled());
        dialog.findChild<QPushButton *>(u"cancelButton"_s)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void screenshots()
    {
        const QString folder = qEnvironmentVariable("NOLVARI_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("NOLVARI_SCREENSHOT_DIR is not set");
        QVERIFY(QDir().mkpath(folder));
        m_portal->onGet(patientsPath, ok(QJsonObject{{u"rows"_s, patients()}}));
        PatientPickerDialog patientsDialog(api());
        patientsDialog.open();
        QTRY_VERIFY_WITH_TIMEOUT(!patientsDialog.isLoading(), 5000);
        QTest::qWait(50);
        QVERIFY(patientsDialog.grab().save(folder + u"/cashier_patient_picker.png"_s));
        patientsDialog.reject();

        ServicePickerDialog servicesDialog(records(catalogue()));
        servicesDialog.open();
        QTest::qWait(50);
        QVERIFY(servicesDialog.grab().save(folder + u"/cashier_service_picker.png"_s));
        servicesDialog.reject();

        // The save is made to fail on purpose, so the picture shows the dialog with its error
        // message.
        PointSettingsDialog settingsDialog(
            [](JsonBody body) {
                return answerAfter(std::make_shared<QList<JsonBody>>(), std::move(body), true);
            },
            pointSettings());
        settingsDialog.open();
        settingsDialog.findChild<QPushButton *>(u"saveButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!settingsDialog.isSaving(), 3000);
        QTest::qWait(50);
        QVERIFY(settingsDialog.grab().save(folder + u"/cashier_settings_dialog.png"_s));
        settingsDialog.reject();
    }
};

QTEST_MAIN(TestCashierDialogs)
#include "test_cashier_dialogs.moc"
