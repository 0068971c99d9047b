// The patient register offscreen against a scripted portal: the table and its summary and pager,
// the right-click menu by the table's fixed heading and row heights (and the menu key), the full
// record in the detail dialog, and the card buttons that stay off while a card is being opened.
// The requests and flows themselves are tested on the model (test_patients_model).

#include "pages/patients/patient_detail_dialog.h"
#include "pages/patients/patient_rows.h"
#include "pages/patients/patients_page.h"
#include "patients_fixture.h"
#include "support/scripted_portal.h"
#include "ui/error_state.h"
#include "ui/fitted_table_view.h"
#include "ui/patient_card_dialog.h"
#include "ui/theme.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace patientsfixture;

namespace {

// Looks for a shown window by object name. Hidden ones are skipped, as a closed dialog may live on
// until it is deleted. It gives null when nothing matches or when the match is of another type, so
// callers poll it.
template<typename T> T *visibleTopLevel(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return qobject_cast<T *>(widget);
    }
    return nullptr;
}

QString cellText(const FittedTableView *table, int row, int column)
{
    return table->model()->index(row, column).data().toString();
}

} // namespace

// The page runs with its real table, menu and dialogs, and only the portal is scripted. Tests
// reach widgets by object name, so renaming one in the page breaks them.
class TestPatientsPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    // Replaced before each test; the pages are locals of the test functions and are gone by then.
    std::unique_ptr<ScriptedPortal> m_portal;

    // Shows a page and waits for its first load, which the page starts by itself. Returns null
    // after five seconds, so callers check the pointer. The full record carries the requested
    // number, a phone only for the father and a password, for the detail test to look for.
    std::unique_ptr<PatientsPage> loadedPage(const QJsonObject &answer)
    {
        m_portal->scriptHandler("GET", listPath, [answer](const RecordedRequest &request) {
            if (request.queryValue(u"detail"_s))
                return ScriptedAnswer::json(QJsonObject{
                    {u"ok"_s, true},
                    {u"data"_s, QJsonObject{{u"patient"_s,
                                             QJsonObject{{u"no_rm"_s, request.queryValue(u"no_rm"_s).value()},
                                                         {u"nama_pasien"_s, u"Salsa Kusuma"_s},
                                                         {u"telp_ayah"_s, u"0813-1111"_s},
                                                         {u"golongan_darah"_s, u"O"_s},
                                                         {u"password"_s, u"bocor"_s}}}}}});
            return ScriptedAnswer::json(answer);
        });
        ApiClientOptions options;
        options.responseStartTimeout = 3s;
        auto page = std::make_unique<PatientsPage>(ApiClient(m_portal->baseUrl(), u"token"_s, options));
        page->resize(1280, 900);
        page->show();
        if (!QTest::qWaitFor([&] { return !page->model()->isLoading(); }, 5000))
            return nullptr;
        return page;
    }

    // The point inside the table at this height from its top edge, in the first column.
    static QPoint inTable(const PatientsPage &page, int y)
    {
        // The frame is added on both axes, so y counts from the top of the heading just as in
        // PatientRows::rowAtHeight.
        return {page.table()->frameWidth() + 20, page.table()->frameWidth() + y};
    }

private Q_SLOTS:
    // Runs once, before any page exists. Settings and standard paths are redirected so that the
    // tests neither read nor change those of the user, and the theme is set before widgets are
    // measured.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_settings.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        Theme::applyAppTheme(*qApp);
    }

    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
    }

    // Runs after a failed test as well. A dialog or menu left open, as at the end of the keyboard
    // test, could otherwise be found by the next one.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(widget) || qobject_cast<QMenu *>(widget))
                widget->close();
    }

    void drawsTheRowsTheSummaryAndThePager()
    {
        QJsonArray rows = threePatients();
        QJsonObject guarded = rows.at(1).toObject();
        guarded.insert(u"display_guardian"_s, u"-"_s);
        guarded.insert(u"penanggung_jawab"_s, u"Hendra Kusuma"_s);
        guarded.insert(u"status_pj"_s, u"Ayah"_s);
        // toObject() gave a copy, so the changed row has to be written back into the array.
        rows[1] = guarded;
        auto page = loadedPage(listAnswer(rows, 1, 3, 47));
        QVERIFY(page);
        const FittedTableView *table = page->table();
        QCOMPARE(table->model()->rowCount(), 3);
        QCOMPARE(table->model()->columnCount(), 8);
        QStringList headings;
        for (int column = 0; column < 8; ++column)
            headings.append(table->model()->headerData(column, Qt::Horizontal).toString());
        QCOMPARE(headings, (QStringList{u"No. RM"_s, u"Nama Pasien"_s, u"Tanggal Lahir"_s, u"JK"_s,
                                        u"Kontak"_s, u"Penanggung Jawab"_s, u"Terdaftar"_s, u"KIP"_s}));
        QCOMPARE(cellText(table, 1, 0), u"240002"_s);
        // The table writes the portal's 2019-08-05 with a short Indonesian month name.
        QCOMPARE(cellText(table, 1, 2), u"05 Agu 2019"_s);
        QCOMPARE(cellText(table, 1, 5), u"Hendra Kusuma \u00B7 Ayah"_s);
        // The row names no guardian, so the mother's name from the fixture is used.
        QCOMPARE(cellText(table, 0, 5), u"Indah Pratama \u00B7 Ibu"_s);
        // The right-click rule computes rows from these two constants. If the drawn heights
        // differed, a click would open the menu of another row.
        QCOMPARE(table->horizontalHeader()->height(), PatientRows::headingHeight);
        QCOMPARE(table->rowHeight(0), PatientRows::rowHeight);
        // The total comes from the answer, not from the three rows on this page.
        QCOMPARE(page->findChild<QLabel *>(u"totalLabel"_s)->text(), u"47 pasien"_s);
        QCOMPARE(page->findChild<QLabel *>(u"pageLabel"_s)->text(), u"Halaman 1 / 3"_s);
        QVERIFY(!page->findChild<QPushButton *>(u"previousPageButton"_s)->isEnabled());
        QVERIFY(page->findChild<QPushButton *>(u"nextPageButton"_s)->isEnabled());
        const QList<QPushButton *> cards = page->findChildren<QPushButton *>(u"kipButton"_s);
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards.first()->accessibleName(), u"Lihat atau cetak KIP"_s);
    }

    void emptyAndFailedListsSayWhy()
    {
        auto page = loadedPage(listAnswer(QJsonArray()));
        QVERIFY(page);
        auto *states = page->findChild<QStackedWidget *>();
        // An empty list and a failed one are different states of the same stack.
        QCOMPARE(states->currentWidget()->objectName(), u"patientsEmpty"_s);
        // The 500 answer replaces the script for later requests, so the reload fails with no rows
        // to keep on show.
        m_portal->onGet(listPath, ScriptedAnswer::json(
                                      QJsonObject{{u"ok"_s, false}, {u"message"_s, u"RM sibuk."_s}}, 500));
        page->model()->reload();
        QTRY_VERIFY(!page->model()->isLoading());
        QCOMPARE(states->currentWidget()->objectName(), u"patientsError"_s);
        QCOMPARE(page->findChild<ErrorState *>()->message(), u"RM sibuk."_s);
    }

    void rightClickOpensTheMenuOfTheRowUnderThePointer()
    {
        auto page = loadedPage(listAnswer(threePatients()));
        QVERIFY(page);
        // Height 51 is the last pixel of the heading: no menu opens.
        QVERIFY(!page->openQuickMenuAt(inTable(*page, 51)));
        QVERIFY(!page->quickMenu());
        QVERIFY(page->openQuickMenuAt(inTable(*page, 52)));
        QCOMPARE(page->model()->selectedKey(), u"240001"_s);
        QTRY_VERIFY(page->quickMenu() && page->quickMenu()->isVisible());
        page->quickMenu()->close();
        // 52 + 116 = 168 is the first pixel of the third row.
        QVERIFY(page->openQuickMenuAt(inTable(*page, 52 + 58 * 2)));
        QCOMPARE(page->model()->selectedKey(), u"240003"_s);
        page->quickMenu()->close();
        // Three rows end at 52 + 174 = 226, so this point lies below the table's last row.
        QVERIFY(!page->openQuickMenuAt(inTable(*page, 52 + 58 * 3)));

        // Through the mouse: a right button press on the second row; a left click only selects.
        QWidget *viewport = page->table()->viewport();
        // The viewport starts below the heading, so 52 is not added here: 58 + 20 = 78 lies in the
        // second row.
        QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(30, 58 + 20));
        QTRY_VERIFY(page->quickMenu() && page->quickMenu()->isVisible());
        QCOMPARE(page->model()->selectedKey(), u"240002"_s);
        QStringList entries;
        for (QAction *action : page->quickMenu()->actions())
            entries.append(action->text());
        QCOMPARE(entries, (QStringList{u"Detail Pasien"_s, u"KIP"_s}));
        page->quickMenu()->close();
        // The page lets go of its menu some time after it closes, so this has to be polled. The
        // left click below would otherwise find the old one.
        QTRY_VERIFY(!page->quickMenu());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(30, 20));
        QCOMPARE(page->model()->selectedKey(), u"240001"_s);
        QVERIFY(!page->quickMenu());
    }

    void detailFromTheMenuShowsTheWholeRecord()
    {
        auto page = loadedPage(listAnswer(threePatients()));
        QVERIFY(page);
        // 52 + 58 = 110 is the first pixel of the second row.
        QVERIFY(page->openQuickMenuAt(inTable(*page, 52 + 58)));
        QTRY_VERIFY(page->quickMenu());
        page->quickMenu()->findChild<QAction *>(u"detailAction"_s)->trigger();
        PatientDetailDialog *dialog = nullptr;
        // The assignment inside the macro is intended: the dialog appears only after the full
        // record has been fetched, so the lookup is repeated until it finds one.
        QTRY_VERIFY((dialog = visibleTopLevel<PatientDetailDialog>(u"patientDetailDialog"_s)));
        QCOMPARE(dialog->findChild<QLabel *>(u"detailSubtitle"_s)->text(),
                 u"240002 \u00B7 Salsa Kusuma \u00B7 Data Rekam Medis"_s);
        // The full record has no phone for the patient, so the father's is named.
        QCOMPARE(dialog->findChild<QLabel *>(u"primaryContact"_s)->text(), u"0813-1111 (Ayah)"_s);
        QVERIFY(dialog->findChild<QWidget *>(u"extraSection"_s));
        QStringList values;
        for (const QLabel *label : dialog->findChildren<QLabel *>(u"detailValue"_s))
            values.append(label->text());
        // The blood group is shown among the further fields, while the password that came with the
        // same record must not appear in any value.
        QVERIFY(values.contains(u"O"_s));
        QVERIFY(!values.contains(u"bocor"_s));
        QVERIFY(dialog->width() <= PatientDetailDialog::maxWidth);
        QVERIFY(dialog->height() <= PatientDetailDialog::maxHeight);

        // Two columns of cells in a wide dialog, one in a narrow one.
        const auto firstSection = dialog->findChild<QWidget *>(u"detailSection0"_s);
        // The first section has 13 rows, the first number in the sum of the rules test.
        QTRY_VERIFY(firstSection->findChildren<QWidget *>(u"detailCell"_s).size() == 13);
        // Looks the cells up anew at each poll, so the check does not hold pointers across a new
        // layout.
        const auto cells = [&] {
            return firstSection->findChildren<QWidget *>(u"detailCell"_s);
        };
        dialog->resize(PatientDetailDialog::maxWidth, PatientDetailDialog::maxHeight);
        // Equal heights mean that the first two cells stand side by side; in the narrow dialog
        // below, the second lies under the first.
        QTRY_COMPARE(cells().at(0)->y(), cells().at(1)->y());
        dialog->resize(640, 700);
        QTRY_VERIFY(cells().at(1)->y() > cells().at(0)->y());
        dialog->accept();
        // The flag stays up as long as the dialog is open and falls only after accept().
        QTRY_VERIFY(!page->model()->isOpeningDetail());
    }

    void keyboardOpensTheMenuAndTheDetail()
    {
        auto page = loadedPage(listAnswer(threePatients()));
        QVERIFY(page);
        FittedTableView *table = page->table();
        table->setFocus();
        // Moving the current cell chooses its row, with no click needed.
        table->setCurrentIndex(table->model()->index(0, 1));
        QCOMPARE(page->model()->selectedKey(), u"240001"_s);
        // The arrow keys move the chosen row.
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(page->model()->selectedKey(), u"240003"_s);
        // The event's point, at height 10, lies in the heading, where a mouse click would open
        // nothing. For the menu key the chosen row counts, not the point.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(10, 10),
                                  table->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(table, &menuKey);
        QTRY_VERIFY(page->quickMenu() && page->quickMenu()->isVisible());
        QCOMPARE(page->model()->selectedKey(), u"240003"_s);
        page->quickMenu()->close();
        // Return fetches the full record first, so the dialog is polled for.
        QTest::keyClick(table, Qt::Key_Return);
        QTRY_VERIFY(visibleTopLevel<PatientDetailDialog>(u"patientDetailDialog"_s));
    }

    void cardButtonsStayOffWhileACardOpens()
    {
        auto page = loadedPage(listAnswer(threePatients()));
        QVERIFY(page);
        // The delay keeps the session request open long enough to see the buttons switched off
        // before the card appears.
        m_portal->onGet(
            sessionPath,
            ScriptedAnswer::json(session(u"NVR0001"_s, u"Klinik Tumbuh Kembang NOLVARI"_s)).withDelay(400ms));
        const QList<QPushButton *> buttons = page->findChildren<QPushButton *>(u"kipButton"_s);
        QTest::mouseClick(buttons.at(1), Qt::LeftButton);
        // The flag is up as soon as the click returns, so there is no gap in which a second click
        // could start another card.
        QVERIFY(page->model()->isOpeningCard());
        for (QPushButton *button : buttons)
            QVERIFY(!button->isEnabled());
        PatientKipDialog *card = nullptr;
        // The card waits for the delayed session answer, hence the explicit limit of five seconds.
        QTRY_VERIFY_WITH_TIMEOUT((card = visibleTopLevel<PatientKipDialog>(u"patientKipDialog"_s)), 5000);
        QCOMPARE(card->identity().medicalRecordNumber(), u"240002"_s);
        QCOMPARE(card->identity().clinicId(), u"NVR0001"_s);
        // The first address form named the clinic, so the other two were not tried.
        QCOMPARE(m_portal->requestsTo(sessionPath).size(), 1);
        card->reject();
        QTRY_VERIFY(!page->model()->isOpeningCard());
        // These are the same button objects as before the click, so the table must switch them on
        // again rather than build new ones.
        for (QPushButton *button : buttons)
            QVERIFY(button->isEnabled());
    }
};

// Real widgets need a full QApplication, unlike the rules and model tests, which do without a GUI.
QTEST_MAIN(TestPatientsPage)
#include "test_patients_page.moc"
