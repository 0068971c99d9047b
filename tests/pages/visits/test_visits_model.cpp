// The check-in without widgets, against a scripted portal: the visit list, a scan or a typed
// record number that finds the patient and the reminders and shows the confirmation, what each
// outcome leaves in the scan panel, the one-at-a-time rule, cards of another clinic, and the
// manual check-in through the picker.

#include "core/api/api_exception.h"
#include "pages/visits/visits_model.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"
#include "visits_fixture.h"

#include <QCoroSignal>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace visitsfixture;

// Runs VisitsModel over HTTP against a ScriptedPortal, with plain coroutines where the application
// shows its dialogs. init() builds a new portal and Desk, and makeModel() ties a model to both. A
// check-in then goes from scanKip() or manualVisit() through the portal's answers to confirm() or
// pick(), which note what they received on the Desk and reply from its fields. Tests therefore
// script the portal and set those fields before starting, then compare the model's state, the
// Desk's records and the portal's request log. The metatype lets manualCheckIn_data() keep an
// optional in a test column.
Q_DECLARE_METATYPE(std::optional<QJsonObject>)

namespace {

// Stands in for the confirmation dialog and the patient picker: records what they were given,
// and answers as told, at once or when the test says so.
class Desk final : public QObject
{
    Q_OBJECT

public:
    // One entry per confirmation opened, so its size doubles as the number of dialogs shown.
    QList<VisitsModel::Registration> registrations;
    // What confirm() reports back. It is read after any wait, so a change made while the
    // confirmation is open still counts.
    bool saves = true;
    bool waitForTest = false;
    // Counted apart from chosen, so a picker that was cancelled can be told from one that never
    // opened.
    int picks = 0;
    // Without a value the picker counts as cancelled.
    std::optional<QJsonObject> chosen;

    // Wakes only a confirm() that is already waiting; an emission before that is lost. Wait for
    // the entry in registrations first.
    void finish() { Q_EMIT finished(); }

Q_SIGNALS:
    void finished();
};

// The registration is taken by value, so it stays in the coroutine while it is suspended. The Desk
// is held weakly and checked again after the wait: if it is gone, the answer is false, as for a
// cancelled dialog.
QCoro::Task<bool> confirm(QPointer<Desk> desk, VisitsModel::Registration registration)
{
    desk->registrations.append(registration);
    if (desk->waitForTest)
        co_await qCoro(desk.data(), &Desk::finished);
    co_return desk && desk->saves;
}

// Never suspends, so the model gets the chosen patient, or the cancellation, without a turn of the
// event loop.
QCoro::Task<std::optional<QJsonObject>> pick(QPointer<Desk> desk)
{
    ++desk->picks;
    co_return desk->chosen;
}

} // namespace

// Qt Test runs the private slots by name and fills the tables from the slots ending in _data.
// init() runs before each data row too, so rows share no requests or registrations.
class TestVisitsModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;
    std::unique_ptr<Desk> m_desk;

    // The default clinic is the one in most card payloads here, so those cards count as the
    // clinic's own. The 3 s response timeout is shorter than the 10 s most runTask() calls allow,
    // so an unanswered request can end as an error of the model first.
    std::unique_ptr<VisitsModel> makeModel(const QString &clinic = u"NVR0001"_s)
    {
        ApiClientOptions options;
        options.responseStartTimeout = 3s;
        auto model =
            std::make_unique<VisitsModel>(ApiClient(m_portal->baseUrl(), u"token"_s, options), clinic);
        // Both handlers capture a weak pointer by value, so the model never owns the Desk.
        QPointer<Desk> desk = m_desk.get();
        model->setRegistrationDisplay([desk](VisitsModel::Registration registration) {
            return confirm(desk, std::move(registration));
        });
        model->setPatientPicker([desk] { return pick(desk); });
        return model;
    }

    // The list and the reminders share one path. Only the reminder request carries a mode, so
    // requests without it are loads of the list.
    QList<RecordedRequest> listRequests() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : m_portal->requestsTo(visitsPath))
            if (!request.queryValue(u"mode"_s))
                found.append(request);
        return found;
    }

private Q_SLOTS:
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        // A failed check in init() makes Qt Test skip the test itself, so no test runs against a
        // portal that does not listen.
        QVERIFY(m_portal->isListening());
        m_desk = std::make_unique<Desk>();
    }

    void loadsTheVisitList()
    {
        scriptCheckIn(*m_portal);
        auto model = makeModel();
        // The blanks around the word must be gone from the request: " wicara " is sent as
        // q=wicara.
        model->setSearchText(u" wicara "_s);
        model->search();
        QTRY_VERIFY(!model->isLoading());
        QCOMPARE(listRequests().size(), 1);
        QCOMPARE(listRequests().first().query,
                 (QList<std::pair<QString, QString>>{
                     {u"q"_s, u"wicara"_s}, {u"page"_s, u"1"_s}, {u"limit"_s, u"20"_s}}));
        QCOMPARE(model->list().rows.size(), 1);
        // Replaces the answer for the same path, so the reload fails. The portal's own message
        // must appear, and the one row loaded before must stay.
        m_portal->onGet(visitsPath, ScriptedAnswer::json(
                                        QJsonObject{{u"ok"_s, false}, {u"message"_s, u"RM sibuk."_s}}, 500));
        model->reload();
        QTRY_VERIFY(!model->isLoading());
        QCOMPARE(model->errorMessage(), u"RM sibuk."_s);
        QCOMPARE(model->list().rows.size(), 1);
    }

    void aScanFindsThePatientAndSavesTheVisit()
    {
        scriptCheckIn(*m_portal);
        auto model = makeModel();
        // scanKip() is called without an argument below, so it has to take the payload from this
        // field. The third part, 240005, is the record number.
        model->setScanText(u"NV-KIP|NVR0001|240005|NV-PAT-0123"_s);
        QSignalSpy focus(model.get(), &VisitsModel::scanFocusRequested);
        QVERIFY(runTask(model->scanKip(), 10s).ok());

        // The patient, then the reminders, then the list again from page 1.
        QStringList asked;
        for (const RecordedRequest &request : m_portal->requests())
            asked.append(request.path + u'?' + request.rawQuery);
        // Comparing the whole log fixes both the order and the number of requests. The list
        // request must already have reached the portal when the task ends, since nothing waits in
        // between.
        QCOMPARE(asked, (QStringList{u"/api/v1/ms/patients.php?detail=1&no_rm=240005"_s,
                                     u"/api/v1/ms/visits.php?mode=patient_alerts&no_rm=240005"_s,
                                     u"/api/v1/ms/visits.php?q=&page=1&limit=20"_s}));
        QCOMPARE(m_desk->registrations.size(), 1);
        const VisitsModel::Registration &shown = m_desk->registrations.first();
        QCOMPARE(shown.patient, satria());
        // The confirmation gets the inner data object, not the whole answer around it.
        QCOMPARE(shown.reminders, reminders().value(u"data"_s).toObject());
        QCOMPARE(shown.title, u"Pendaftaran Kunjungan dari KIP"_s);
        QCOMPARE(shown.sourceMethod, u"KIP_SCAN"_s);
        QCOMPARE(shown.foreignClinicCode, QString());
        QCOMPARE(model->scanMessage(), u"Kunjungan berhasil dicatat ke Rekam Medis dari scan KIP pasien."_s);
        QVERIFY(model->scanMessageIsSuccess());
        QCOMPARE(model->scanText(), QString());
        QVERIFY(!model->isBusy());
        QCOMPARE(focus.size(), 1);
    }

    // The last three columns say what is left behind: the text in the scan field, the
    // confirmations opened and the list loads.
    void outcomesInTheScanPanel_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("saves");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("fieldAfter");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<int>("listLoads");
        // Cancelling is no error: the confirmation opened once, the field is emptied, no message
        // appears and the list is not loaded again.
        QTest::newRow("cancelled") << u"240005"_s << false << QString() << QString() << 1 << 0;
        QTest::newRow("nothing readable")
            << u"   "_s << true << u"Barcode/QR KIP belum terbaca."_s << u"   "_s << 0 << 0;
        // The part between the second and third bar is empty, so the card is refused before any
        // confirmation and its text stays in the field.
        QTest::newRow("card without record number")
            << u"NV-KIP|NVR0001||T"_s << true << u"Barcode/QR KIP belum terbaca."_s << u"NV-KIP|NVR0001||T"_s
            << 0 << 0;
        QTest::newRow("unknown patient")
            << u"999999"_s << true << u"Pasien tidak ditemukan di Rekam Medis."_s << u"999999"_s << 0 << 0;
    }
    void outcomesInTheScanPanel()
    {
        QFETCH(QString, input);
        QFETCH(bool, saves);
        QFETCH(QString, message);
        QFETCH(QString, fieldAfter);
        QFETCH(int, dialogs);
        QFETCH(int, listLoads);
        scriptCheckIn(*m_portal);
        m_desk->saves = saves;
        auto model = makeModel();
        // The field gets the same text as the argument; otherwise fieldAfter could not show
        // whether the text was kept or cleared.
        model->setScanText(input);
        QSignalSpy focus(model.get(), &VisitsModel::scanFocusRequested);
        QVERIFY(runTask(model->scanKip(input), 10s).ok());
        QCOMPARE(model->scanMessage(), message);
        QVERIFY(!model->scanMessageIsSuccess());
        QCOMPARE(model->scanText(), fieldAfter);
        QCOMPARE(m_desk->registrations.size(), dialogs);
        QCOMPARE(listRequests().size(), listLoads);
        QVERIFY(!model->isBusy());
        // The focus is asked for exactly once, whether the scan was cancelled, unreadable or
        // without a match.
        QCOMPARE(focus.size(), 1);
    }

    void aFailedLookupShowsThePortalsMessage()
    {
        // Only the patient path is scripted, since the check-in ends there. The answer has both an
        // error code and a message, and the message must be the one shown.
        m_portal->onGet(patientsPath, ScriptedAnswer::json(QJsonObject{{u"ok"_s, false},
                                                                       {u"error"_s, u"forbidden"_s},
                                                                       {u"message"_s, u"Akses ditolak."_s}},
                                                           403));
        auto model = makeModel();
        QVERIFY(runTask(model->scanKip(u"240005"_s), 10s).ok());
        QCOMPARE(model->scanMessage(), u"Akses ditolak."_s);
        QVERIFY(m_desk->registrations.isEmpty());
    }

    void unreadableRemindersStillOpenTheConfirmation()
    {
        scriptCheckIn(*m_portal);
        // Set after scriptCheckIn() so that it takes over the visits path. It must branch on mode,
        // because the list load after the save uses the same path and should succeed.
        m_portal->scriptHandler("GET", visitsPath, [](const RecordedRequest &request) {
            if (request.queryValue(u"mode"_s))
                return ScriptedAnswer::json(
                    QJsonObject{{u"ok"_s, false}, {u"message"_s, u"Modul pengingat mati."_s}}, 500);
            return ScriptedAnswer::json(visitList({}));
        });
        auto model = makeModel();
        QVERIFY(runTask(model->scanKip(u"240005"_s), 10s).ok());
        QCOMPARE(m_desk->registrations.size(), 1);
        // The failure travels in place of the reminders, as a single alert_error entry, so the
        // confirmation can tell it from a patient with none.
        QCOMPARE(m_desk->registrations.first().reminders,
                 (QJsonObject{{u"alert_error"_s, u"Modul pengingat mati."_s}}));
    }

    void oneCheckInAtATime()
    {
        scriptCheckIn(*m_portal);
        m_desk->waitForTest = true;
        auto model = makeModel();
        // A QCoro task starts running when it is called, up to its first suspension. That is why
        // the model is already busy on the next line.
        QCoro::Task<void> first = model->scanKip(u"NV-KIP|NVR0001|240005|T"_s);
        QVERIFY(model->isBusy());
        // Once the entry is there, confirm() is waiting for finished(), so the later finish() is
        // sure to reach it.
        QTRY_COMPARE(m_desk->registrations.size(), 1);
        // A scanner's second Enter, another scan and the manual button all do nothing now.
        QVERIFY(runTask(model->scanKip(u"NV-KIP|NVR0001|240005|T"_s), 2s).ok());
        QVERIFY(runTask(model->scanKip(u"240006"_s), 2s).ok());
        QVERIFY(runTask(model->manualVisit(), 2s).ok());
        QCOMPARE(m_desk->registrations.size(), 1);
        QCOMPARE(m_desk->picks, 0);
        QCOMPARE(m_portal->requestsTo(patientsPath).size(), 1);
        m_desk->finish();
        QVERIFY(runTask(std::move(first), 10s).ok());
        QVERIFY(!model->isBusy());
    }

    // The page closes (another menu entry) while the patient is being looked up: the lookup ends
    // quietly and nothing more is asked with the closed page's client.
    void closingThePageDuringTheLookupEndsTheCheckIn()
    {
        scriptCheckIn(*m_portal);
        auto lookup = std::make_shared<AnswerGate>();
        m_portal->onGet(patientsPath, ScriptedAnswer::json(patientAnswer(QJsonValue(satria()))).heldBy(lookup));
        auto model = makeModel();
        QCoro::Task<void> scanning = model->scanKip(u"NV-KIP|NVR0001|240005|T"_s);
        // The model may go only once the request has arrived; destroyed earlier, the test would
        // not cover a lookup in flight. The gate opens after that, so the answer meets a model
        // that no longer exists.
        QTRY_COMPARE(m_portal->requestsTo(patientsPath).size(), 1);
        model.reset();
        lookup->open();
        QVERIFY(runTask(std::move(scanning), 5s).ok());
        // The counts below mean something only after the held answer has been dealt with.
        QVERIFY(m_portal->waitForAnswersHandled());
        QCOMPARE(m_portal->requestsTo(visitsPath).size(), 0);
        QVERIFY(m_desk->registrations.isEmpty());
    }

    void aCardOfAnotherClinicIsCalledOut_data()
    {
        QTest::addColumn<QString>("paired");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("foreign");
        QTest::newRow("another clinic") << u"NVR0001"_s << u"NV-KIP|NVR0042|240005|T"_s << u"NVR0042"_s;
        // Neither the prefix nor the clinic code may depend on case: nvr0001 on the card matches
        // the paired NVR0001.
        QTest::newRow("this clinic in lower case")
            << u"NVR0001"_s << u"nv-kip|nvr0001|240005|T"_s << QString();
        QTest::newRow("typed number") << u"NVR0001"_s << u"240005"_s << QString();
        QTest::newRow("pairing unknown") << QString() << u"NV-KIP|NVR0042|240005|T"_s << QString();
    }
    void aCardOfAnotherClinicIsCalledOut()
    {
        QFETCH(QString, paired);
        QFETCH(QString, payload);
        QFETCH(QString, foreign);
        scriptCheckIn(*m_portal);
        auto model = makeModel(paired);
        QVERIFY(runTask(model->scanKip(payload), 10s).ok());
        // A card of another clinic is not refused: the confirmation opens in every row, and only
        // foreignClinicCode differs.
        QCOMPARE(m_desk->registrations.size(), 1);
        QCOMPARE(m_desk->registrations.first().foreignClinicCode, foreign);
    }

    void manualCheckIn_data()
    {
        QTest::addColumn<std::optional<QJsonObject>>("chosen");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("dialogs");
        QTest::newRow("picked and saved") << std::optional<QJsonObject>(satria())
                                          << u"Kunjungan pasien berhasil dicatat ke Rekam Medis."_s << 1;
        QTest::newRow("picker cancelled") << std::optional<QJsonObject>() << QString() << 0;
        // A record number of one blank counts as missing. Unlike a cancelled picker, this leaves a
        // message.
        QTest::newRow("picked without record number")
            << std::optional<QJsonObject>(
                   QJsonObject{{u"nama_pasien"_s, u"Tanpa RM"_s}, {u"no_rm"_s, u" "_s}})
            << u"No. RM pasien belum tersedia."_s << 0;
    }
    void manualCheckIn()
    {
        QFETCH(std::optional<QJsonObject>, chosen);
        QFETCH(QString, message);
        QFETCH(int, dialogs);
        scriptCheckIn(*m_portal);
        m_desk->chosen = chosen;
        auto model = makeModel();
        QSignalSpy focus(model.get(), &VisitsModel::scanFocusRequested);
        QVERIFY(runTask(model->manualVisit(), 10s).ok());
        QCOMPARE(m_desk->picks, 1);
        QCOMPARE(model->scanMessage(), message);
        QCOMPARE(m_desk->registrations.size(), dialogs);
        // Only the row that saves reaches the confirmation, and it alone loads the list again.
        if (dialogs == 1) {
            QCOMPARE(m_desk->registrations.first().title, u"Input Kunjungan Manual"_s);
            QCOMPARE(m_desk->registrations.first().sourceMethod, u"MANUAL_PATIENT"_s);
            QCOMPARE(listRequests().size(), 1);
        }
        QVERIFY(!model->isBusy());
        QCOMPARE(focus.size(), 1);
    }
};

// A core application is enough, because the Desk replaces every widget.
QTEST_GUILESS_MAIN(TestVisitsModel)
#include "test_visits_model.moc"
