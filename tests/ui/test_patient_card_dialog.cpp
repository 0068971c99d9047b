// The patient card dialog: opened through the identity store, its five actions against a
// temporary export folder, a recording print service and a recording desktop, and the rule that
// one action runs at a time.

#include "../documents/pdf_text.h"
#include "ui/theme.h"
#include "core/platform/desktop_share.h"
#include "core/state_error.h"
#include "documents/patient_kip_printing.h"
#include "support/recording_print_service.h"
#include "support/task_runner.h"
#include "ui/patient_card_dialog.h"
#include "ui/patient_card_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProgressBar>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the dialog as a user would: init() swaps in a recording printer and desktop and points
// USERPROFILE at a temporary directory, openDialog() starts the coroutine that shows the dialog,
// and click() presses a button and waits for its action to end. The checks then read the notice,
// the exported files and what the two recorders hold. Both services are process-wide, so init()
// installs new ones for each test and cleanup() removes them. The dialog must be idle and its
// coroutine finished before the parent widget goes, which sets the order of cleanup().
class RecordingDesktopShare final : public DesktopShare
{
public:
    QStringList revealed;
    // The answer reveal() gives; false plays a desktop that could not open the folder.
    bool opens = true;

    bool reveal(const QString &filePath) override
    {
        // Recorded before answering, so the path can be checked whether or not the folder "opens".
        revealed.append(filePath);
        return opens;
    }
};

// The default number holds a slash on purpose: the export tests expect it as an underscore in file
// names, RM/001 giving KIP-RM_001.
PatientKipData salsa(const QString &recordNumber = u"RM/001"_s)
{
    PatientKipData data;
    data.patientId = u"4"_s;
    data.medicalRecordNumber = recordNumber;
    data.patientName = u"Salsa Kusuma Putri Ramadhani"_s;
    data.birthDate = u"2019-08-05"_s;
    data.phone = u"0812-3456-7890"_s;
    return data;
}

// Reads the notice through its accessible name. A missing notice and one without a name both give
// an empty string, so comparing with QString() accepts either.
QString noticeText(QWidget *window)
{
    QWidget *notice = window->findChild<QWidget *>(u"notice"_s);
    return notice ? notice->accessibleName() : QString();
}

const QStringList actionButtons = {u"closeButton"_s, u"copyIdButton"_s, u"savePngButton"_s, u"sharePdfButton"_s,
                                   u"printKipButton"_s};

} // namespace

class TestPatientCardDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The cast holds because QTEST_MAIN creates a QApplication in a widgets test.
        Theme::applyAppTheme(*static_cast<QApplication *>(QCoreApplication::instance()));
    }

    void init()
    {
        QVERIFY(m_profile.isValid());
        // Set again for each test, since the save failure test points it at a plain file.
        qputenv("USERPROFILE", m_profile.path().toUtf8());
        m_printer = std::make_shared<RecordingPrintService>();
        PrintService::setCurrent(m_printer);
        m_desktop = std::make_shared<RecordingDesktopShare>();
        DesktopShare::setCurrent(m_desktop);
        m_screen = std::make_unique<QWidget>();
        m_screen->resize(1200, 900);
        m_screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
    }

    void cleanup()
    {
        if (m_dialog) {
            // Holding is switched off before the release, so that a job arriving later is not held
            // in its turn.
            m_printer->holdJobs = false;
            m_printer->release();
            // A busy dialog ignores reject(), so closing has to wait until the running action has
            // ended.
            QTRY_VERIFY(!m_dialog->isBusy());
            m_dialog->reject();
        }
        // The coroutine was given m_screen as a raw pointer. It has to end before the task and
        // then the widget are destroyed, or it could resume with a dangling parent.
        if (m_open)
            QTRY_VERIFY(m_open->finished);
        m_openTask.reset();
        m_open.reset();
        m_screen.reset();
        PrintService::setCurrent(nullptr);
        DesktopShare::setCurrent(nullptr);
        qunsetenv("USERPROFILE");
    }

    void blankRecordNumberOpensNoDialog()
    {
        // The task can be run to its end here because it fails instead of waiting for a dialog to
        // be closed.
        const TaskResult<void> result = runTask(showPatientKipDialog(u"nvr0001"_s, u"Klinik"_s, m_screen.get(),
                                                                     salsa(u"  "_s), store()));
        const auto error = failureAs<StateError>(result);
        QVERIFY(error);
        QCOMPARE(error->message(), u"No. Rekam Medis pasien belum tersedia."_s);
        QVERIFY(!m_screen->findChild<PatientKipDialog *>());
    }

    void showsTheCardWithItsChipsAndActions()
    {
        openDialog();
        QCOMPARE(m_dialog->windowTitle(), u"Kartu Identitas Pasien (KIP)"_s);
        QCOMPARE(m_dialog->width(), 760);
        const PatientKipIdentity &identity = m_dialog->identity();
        // openDialog() passes " nvr0001 ", so this also shows that the clinic code is trimmed and
        // put in upper case.
        QCOMPARE(identity.digitalPayload(), u"NV-KIP|NVR0001|RM/001|"_s + identity.token());
        QCOMPARE(m_dialog->chipTexts(),
                 (QStringList{u"Ukuran KIP 85,60 \u00D7 53,98 mm"_s, u"ID Digital "_s + identity.shortToken(),
                              u"QR KIP + Logo NOLVARI"_s, u"Export PNG resolusi tinggi"_s}));
        QVERIFY(m_dialog->cardView()->isVisible());
        // The view is wider than the card by the shadow, which is taken off before comparing.
        QCOMPARE(m_dialog->cardView()->width() - PatientKipCardView::shadowOffset, 720);
        QVERIFY(!m_dialog->findChild<QProgressBar *>(u"exportProgress"_s)->isVisible());

        // Every action is reachable from the keyboard and named for a screen reader.
        for (const QString &name : actionButtons) {
            auto *button = m_dialog->findChild<QAbstractButton *>(name);
            QVERIFY2(button, qPrintable(name));
            QVERIFY(button->isEnabled());
            QVERIFY(!button->accessibleName().isEmpty());
            QVERIFY(button->focusPolicy() & Qt::TabFocus);
        }

        // Opening again for the same patient shows the same card.
        const QString token = identity.token();
        // The token is copied before this call because closeDialog() waits until the dialog has
        // been destroyed.
        closeDialog();
        // store() builds a new store over the same prefs.ini, so an equal token cannot come from
        // memory held by the first store.
        openDialog();
        QCOMPARE(m_dialog->identity().token(), token);
    }

    void copyPutsTheFullTokenOnTheClipboard()
    {
        openDialog();
        // Emptied first, so that text left from before cannot satisfy the check.
        QGuiApplication::clipboard()->clear();
        click(u"copyIdButton"_s);
        QCOMPARE(QGuiApplication::clipboard()->text(), m_dialog->identity().token());
        QCOMPARE(noticeText(m_dialog), u"ID digital KIP berhasil disalin."_s);
    }

    void saveWritesTheHighResolutionPngAndSaysWhere()
    {
        openDialog();
        click(u"savePngButton"_s);
        const QString path = QDir::toNativeSeparators(m_profile.filePath(u"Downloads/NOLVARI KIP/KIP-RM_001.png"_s));
        QCOMPARE(noticeText(m_dialog), u"KIP PNG berhasil disimpan: "_s + path);
        const QImage picture(path);
        // The size keeps the card's proportions: 2880 × 53.98 / 85.60 is about 1816.15, hence 1816
        // rows.
        QCOMPARE(picture.size(), QSize(2880, 1816));
        // The same picture as the card draws for export.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), m_dialog->cardView()->card().renderPng());
    }

    void saveFailureIsShownAndTheDialogStaysUsable()
    {
        // A regular file stands where the profile folder should be, so no Downloads folder can be
        // created beneath it.
        const QString blocker = m_profile.filePath(u"blocked"_s);
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("USERPROFILE", blocker.toUtf8());
        openDialog();
        click(u"savePngButton"_s);
        QVERIFY2(noticeText(m_dialog).startsWith(u"KIP PNG belum dapat disimpan. Folder "_s),
                 qPrintable(noticeText(m_dialog)));
        QVERIFY(m_dialog->isVisible());
        QVERIFY(m_dialog->findChild<QAbstractButton *>(u"savePngButton"_s)->isEnabled());
    }

    void shareWritesTheCardPdfAndOpensItsFolder_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("noticeStart");
        QTest::newRow("desktop opens the folder") << true << u"PDF KIP siap dibagikan dari folder yang terbuka: "_s;
        QTest::newRow("no handler on the desktop") << false << u"PDF KIP tersimpan di "_s;
    }
    void shareWritesTheCardPdfAndOpensItsFolder()
    {
        QFETCH(bool, opens);
        QFETCH(QString, noticeStart);
        m_desktop->opens = opens;
        openDialog();
        click(u"sharePdfButton"_s);
        const QString path = QDir::toNativeSeparators(m_profile.filePath(u"Downloads/NOLVARI KIP/KIP-RM_001.pdf"_s));
        // Comparing the whole list proves one reveal call, made with the path of the PDF itself
        // and not of its folder.
        QCOMPARE(m_desktop->revealed, QStringList{path});
        QVERIFY2(noticeText(m_dialog).startsWith(noticeStart) && noticeText(m_dialog).contains(path),
                 qPrintable(noticeText(m_dialog)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const PdfText pdf = readPdf(file.readAll());
        QVERIFY(pdf.loaded);
        QCOMPARE(pdf.pageCount(), 1);
        // Page sizes are in points, 72 to the inch: 85.60 mm / 25.4 × 72 is about 242.646 and
        // 53.98 mm gives about 153.014, both within the tolerance.
        QVERIFY(qAbs(pdf.pageSizes.at(0).width() - 242.65) < 0.01);
        QVERIFY(qAbs(pdf.pageSizes.at(0).height() - 153.01) < 0.01);
    }

    void printRunsOnceWhileBusyAndSendsTheCardPage()
    {
        openDialog();
        // Set before the click, so that the job stays pending and the busy state can be examined.
        m_printer->holdJobs = true;
        auto *print = m_dialog->findChild<QAbstractButton *>(u"printKipButton"_s);
        print->click();
        print->click(); // ignored: disabled, and the busy rule holds even for a queued click
        QTRY_COMPARE(m_printer->waiting(), 1);
        QCOMPARE(m_printer->jobs.size(), 1);

        // While the print dialog is open: every button disabled, progress shown, no closing.
        QVERIFY(m_dialog->isBusy());
        for (const QString &name : actionButtons)
            QVERIFY2(!m_dialog->findChild<QAbstractButton *>(name)->isEnabled(), qPrintable(name));
        QVERIFY(m_dialog->findChild<QProgressBar *>(u"exportProgress"_s)->isVisible());
        m_dialog->reject();
        QVERIFY(m_dialog->isVisible());

        const PrintJob &job = m_printer->jobs.first().job;
        QCOMPARE(m_printer->jobs.first().parent.data(), m_dialog.data());
        QCOMPARE(job.jobName, u"KIP-RM_001.pdf"_s);
        const QSizeF page = job.pageFormat.fullRect(QPageLayout::Millimeter).size();
        QVERIFY(qAbs(page.width() - 85.60) < 0.01 && qAbs(page.height() - 53.98) < 0.01);
        QCOMPARE(job.pageFormat.margins(), QMarginsF(0, 0, 0, 0));
        const PdfText pdf = readPdf(job.pdf);
        QCOMPARE(pdf.pageCount(), 1);

        // The spy has to exist before release(), or a signal emitted during that call would be
        // missed.
        QSignalSpy finished(m_dialog.data(), &PatientKipDialog::actionFinished);
        m_printer->release();
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!m_dialog->isBusy());
        QVERIFY(print->isEnabled());
        QVERIFY(!m_dialog->findChild<QProgressBar *>(u"exportProgress"_s)->isVisible());
        // Still one job after the release: the second click was dropped, not put off until the
        // first had ended.
        QCOMPARE(m_printer->jobs.size(), 1);
        QCOMPARE(noticeText(m_dialog), QString()); // a print has no notice of its own
    }

    void printFailureIsShownWithItsPrefix()
    {
        m_printer->failure = u"Printer tidak dapat digunakan."_s;
        openDialog();
        click(u"printKipButton"_s);
        QCOMPARE(noticeText(m_dialog), u"KIP belum dapat dicetak. Printer tidak dapat digunakan."_s);
        QVERIFY(m_dialog->findChild<QAbstractButton *>(u"printKipButton"_s)->isEnabled());
    }

    void captureNeedsTheCardOnScreen()
    {
        // The card is built without a dialog and its view is never shown, which leaves visibility
        // as the condition under test.
        auto card = std::make_shared<const PatientKibCard>(
            u"Klinik"_s, salsa(), PatientKipIdentity(u"NVR0001"_s, u"RM/001"_s, u"NV-PAT-1"_s));
        PatientKipCardView hidden(card);
        try {
            hidden.capturePng();
            QFAIL("a card that is not on screen was captured");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), u"Preview KIP belum siap. Tunggu sebentar lalu coba lagi."_s);
        }
    }

private:
    PatientKipIdentityStore store() const
    {
        const QString file = m_profile.filePath(u"prefs.ini"_s);
        // The lambda captures the path by value because the store outlives this function. Each
        // call opens its own QSettings on that file.
        return PatientKipIdentityStore([file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); });
    }

    // Returns with the dialog open and its coroutine still suspended. runTask() would not do here,
    // as it keeps control until the task ends, which takes a closed dialog.
    void openDialog()
    {
        m_open = std::make_shared<TaskResult<void>>();
        m_openTask.emplace(testsupport::awaitInto<void>(
            showPatientKipDialog(u" nvr0001 "_s, u"Klinik Tumbuh Kembang NOLVARI"_s, m_screen.get(), salsa(), store()),
            m_open));
        // The assignment is part of the polled condition, so the search is repeated until the
        // dialog exists.
        QTRY_VERIFY((m_dialog = m_screen->findChild<PatientKipDialog *>()) != nullptr);
        QTRY_VERIFY(m_dialog->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog));
    }

    void closeDialog()
    {
        m_dialog->findChild<QAbstractButton *>(u"closeButton"_s)->click();
        // The coroutine's end and the dialog's destruction are awaited separately; m_dialog turns
        // null by itself once the object is deleted.
        QTRY_VERIFY(m_open->finished);
        QVERIFY(m_open->ok());
        QTRY_VERIFY(m_dialog.isNull());
    }

    // Clicks an action and waits until it has run to its end.
    void click(const QString &button)
    {
        // Created before the click, because an action may finish inside click() itself. The wait
        // also ends for an action that fails, as the failure tests rely on.
        QSignalSpy finished(m_dialog.data(), &PatientKipDialog::actionFinished);
        m_dialog->findChild<QAbstractButton *>(button)->click();
        QTRY_COMPARE(finished.size(), 1);
    }

    // One directory for the whole run: prefs.ini and exported files carry over from test to test.
    QTemporaryDir m_profile;
    std::shared_ptr<RecordingPrintService> m_printer;
    std::shared_ptr<RecordingDesktopShare> m_desktop;
    std::unique_ptr<QWidget> m_screen;
    QPointer<PatientKipDialog> m_dialog;
    // Shared with the wrapper coroutine, which writes the outcome here and sets finished last.
    std::shared_ptr<TaskResult<void>> m_open;
    std::optional<QCoro::Task<void>> m_openTask;
};

QTEST_MAIN(TestPatientCardDialog)
#include "test_patient_card_dialog.moc"
