// The patient register without widgets, against a scripted portal: the list query and its paging,
// the search as the user types (one request per pause) and at once on Enter, superseded answers,
// failures that keep the rows, the chosen row, the full record for the detail, the clinic's
// identity from the employee session, and the card opened one at a time.

#include "core/state_error.h"
#include "pages/patients/patients_model.h"
#include "patients_fixture.h"
#include "support/scripted_portal.h"
#include "support/timers.h"
#include "support/task_runner.h"

#include <QCoroSignal>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace patientsfixture;

namespace {

// Stands in for the detail dialog and the card dialog: records what they were given and stays
// "open" until the test closes it, or fails like an identity that cannot be stored.
class Stand final : public QObject
{
    Q_OBJECT

public:
    QList<QJsonObject> records;
    QList<QStringList> cards; // code, name, record number
    // When true, the display coroutines end right after recording; when false, they stay suspended
    // until close() is called.
    bool closeAtOnce = true;
    // Makes showCard throw after it has recorded the card, so a failed card still counts as one
    // attempt.
    bool failCard = false;

    // Resumes the coroutines waiting on the signal at this moment. A call before one is waiting is
    // lost, so a test first waits for the recorded card.
    void close() { Q_EMIT closed(); }

Q_SIGNALS:
    void closed();
};

// The parameters are taken by value because the coroutine may stay suspended after its caller has
// returned; a reference could then dangle. The record is stored before the wait, so a test can see
// it while the display is still "open".
QCoro::Task<void> showRecord(QPointer<Stand> display, QJsonObject record)
{
    display->records.append(record);
    if (!display->closeAtOnce)
        co_await qCoro(display.data(), &Stand::closed);
}

// The card is recorded first, then the failure is raised, then the wait begins. The exception
// travels through the task to the model that awaits it, which has to turn it into a notice.
QCoro::Task<void> showCard(QPointer<Stand> display, QString code, QString name, PatientKipData data)
{
    display->cards.append({code, name, data.medicalRecordNumber});
    if (display->failCard)
        throw StateError(u"Penyimpanan lokal tidak dapat ditulis."_s);
    if (!display->closeAtOnce)
        co_await qCoro(display.data(), &Stand::closed);
}

} // namespace

// The tests run the real model and its HTTP client against a local scripted portal, and only the
// two displays are replaced. A test scripts the answers, calls the model, lets the event loop run
// until the model settles, and then checks both the model's state and the requests the portal
// recorded.
class TestPatientsModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;
    // Replaced before each test together with the portal. The models are locals of the test
    // functions, so they are gone by the time init() swaps these two.
    std::unique_ptr<Stand> m_display;

    // Building a model sends nothing; tests that count requests or expect none rely on that.
    std::unique_ptr<PatientsModel> makeModel()
    {
        ApiClientOptions options;
        options.responseStartTimeout = 3s;
        auto model = std::make_unique<PatientsModel>(ApiClient(m_portal->baseUrl(), u"token"_s, options));
        QPointer<Stand> display = m_display.get();
        // The two lambdas are ordinary functions that hand on a task, not coroutines themselves.
        // Their captured pointer is copied into the parameters of showRecord or showCard, so
        // nothing depends on the lambda staying alive during the wait.
        model->setDetailDisplay(
            [display](QJsonObject record) { return showRecord(display, std::move(record)); });
        model->setCardDisplay([display](QString code, QString name, PatientKipData data) {
            return showCard(display, std::move(code), std::move(name), std::move(data));
        });
        return model;
    }

    // Returns null when the first load does not settle within five seconds. QVERIFY cannot be used
    // here because it returns without a value, so the callers check the pointer before they use
    // it.
    std::unique_ptr<PatientsModel> loadedModel(const QJsonObject &answer)
    {
        m_portal->onGet(listPath, ScriptedAnswer::json(answer));
        auto model = makeModel();
        model->search();
        if (!QTest::qWaitFor([&] { return !model->isLoading(); }, 5000))
            return nullptr;
        return model;
    }

    // Requests for a full record go to the same path and would distort the counts, so those with a
    // "detail" parameter are left out.
    QList<RecordedRequest> listRequests() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : m_portal->requestsTo(listPath))
            if (!request.queryValue(u"detail"_s))
                found.append(request);
        return found;
    }

    // Takes the first argument of each emission, which for noticePosted is the text shown to the
    // user.
    static QStringList texts(const QSignalSpy &spy)
    {
        QStringList texts;
        for (const QList<QVariant> &arguments : spy)
            texts.append(arguments.at(0).toString());
        return texts;
    }

private Q_SLOTS:
    // Runs before every test and every data row, so scripts, recorded requests and the display's
    // switches do not carry over.
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
        m_display = std::make_unique<Stand>();
    }

    // ---- the list ------------------------------------------------------------------------------

    void loadsAPageWithTheTrimmedSearch()
    {
        // The portal answers page 2 although page 1 is asked for, so the checks show that the page
        // number is taken from the answer.
        m_portal->onGet(listPath, ScriptedAnswer::json(listAnswer(threePatients(), u"2"_s, u"3"_s, u"41"_s)));
        auto model = makeModel();
        model->setSearchText(u"  salsa "_s);
        model->search();
        QTRY_VERIFY(!model->isLoading());
        const QList<RecordedRequest> requests = listRequests();
        QCOMPARE(requests.size(), 1);
        // Compares the whole query, so an added, missing or reordered parameter fails too. A new
        // search starts at page 1 and asks for 20 rows.
        QCOMPARE(requests.first().query,
                 (QList<std::pair<QString, QString>>{
                     {u"q"_s, u"salsa"_s}, {u"page"_s, u"1"_s}, {u"limit"_s, u"20"_s}}));
        // Numbers sent as texts are read as numbers.
        QCOMPARE(model->list().page, 2);
        QCOMPARE(model->list().pages, 3);
        QCOMPARE(model->list().total, 41);
        QCOMPARE(model->list().rows.size(), 3);
        // Page 2 of 3 has a neighbour on both sides.
        QVERIFY(model->list().hasPrevious());
        QVERIFY(model->list().hasNext());
    }

    void unreadableNumbersFallBack()
    {
        // The page is a word that is no number, while "pages" and "total" are taken out of the
        // answer altogether. Page and pages then fall back to 1 and the total to 0, even though
        // three rows arrived.
        QJsonObject answer = listAnswer(threePatients(), u"dua"_s, QJsonValue(), QJsonValue());
        QJsonObject data = answer.value(u"data"_s).toObject();
        data.remove(u"total"_s);
        data.remove(u"pages"_s);
        answer.insert(u"data"_s, data);
        auto model = loadedModel(answer);
        QVERIFY(model);
        QCOMPARE(model->list().page, 1);
        QCOMPARE(model->list().pages, 1);
        QCOMPARE(model->list().total, 0);
        QVERIFY(!model->list().hasPrevious());
        QVERIFY(!model->list().hasNext());
    }

    void pagingAsksForTheNeighbouringPage()
    {
        // This script answers page 2 of 3 to any request, whatever page is asked for.
        auto model = loadedModel(listAnswer(threePatients(), 2, 3));
        QVERIFY(model);
        model->showPage(model->list().page + 1);
        QTRY_VERIFY(!model->isLoading());
        QCOMPARE(listRequests().last().queryValue(u"page"_s).value_or(QString()), u"3"_s);
        model->reload();
        QTRY_VERIFY(!model->isLoading());
        // Page 3 was asked for, but the answer said page 2 again, and reload() asks for the page
        // the list holds, not the one last requested.
        QCOMPARE(listRequests().last().queryValue(u"page"_s).value_or(QString()), u"2"_s);
    }

    void aFailureKeepsTheRowsAndTellsWhy()
    {
        auto model = loadedModel(listAnswer(threePatients()));
        QVERIFY(model);
        // A new script for the same path takes the place of the one that loadedModel() set, so the
        // next request fails.
        m_portal->onGet(listPath,
                        ScriptedAnswer::json(QJsonObject{{u"ok"_s, false},
                                                         {u"error"_s, u"db_down"_s},
                                                         {u"message"_s, u"Database RM sedang sibuk."_s}},
                                             503));
        model->reload();
        QTRY_VERIFY(!model->isLoading());
        // The portal's own message is shown, not the error code or the status 503. The rows of the
        // first load stay beside it.
        QCOMPARE(model->errorMessage(), u"Database RM sedang sibuk."_s);
        QCOMPARE(model->list().rows.size(), 3);
    }

    void typingSendsOneRequestPerPause()
    {
        m_portal->onGet(listPath, ScriptedAnswer::json(listAnswer(threePatients())));
        auto model = makeModel();
        // Keys one after the other, each inside the pause the one before started: nothing leaves
        // until the typing stops.
        for (const QString &text : {u"s"_s, u"sa"_s, u"sal"_s, u"sals"_s, u"salsa"_s}) {
            model->setSearchText(text);
            QVERIFY(model->isSearchPending());
            QCOMPARE(listRequests().size(), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(listRequests().size(), 1, 2000);
        QCOMPARE(listRequests().first().queryValue(u"q"_s).value_or(QString()), u"salsa"_s);
        // The first load must be over before the next step, or the check that nothing is loading
        // would see this request instead of a new one.
        QTRY_VERIFY(!model->isLoading());
        // A trailing blank changes nothing that is sent: no second request.
        model->setSearchText(u"salsa "_s);
        QTRY_VERIFY(!model->isSearchPending()); // the pause has run out
        QVERIFY(!model->isLoading());
        QCOMPARE(listRequests().size(), 1);
        // Enter does not wait for the pause.
        model->setSearchText(u"salsa k"_s);
        // The search goes out at once although the pause begun by the text above is still running,
        // and it has to cancel that pause.
        model->search();
        QCOMPARE(listRequests().size(), 1); // the request is on its way, not yet received
        QTRY_COMPARE(listRequests().size(), 2);
        // The pause that the typing started is over with the search: no second request waits.
        QVERIFY(!model->isSearchPending());
        // A timer left running would later send the same text again. The pending flag alone does
        // not show that, so the model's timers are checked as well.
        QVERIFY(hasNoRunningTimer(*model));
        QTRY_VERIFY(!model->isLoading());
        QCOMPARE(listRequests().size(), 2);
    }

    void aSupersededAnswerIsDropped()
    {
        // Holds back the answer to the first search until the test opens it. It is shared because
        // the handler and the test both need it.
        auto slower = std::make_shared<AnswerGate>();
        m_portal->scriptHandler("GET", listPath, [slower](const RecordedRequest &request) {
            if (request.queryValue(u"q"_s) == u"lambat"_s)
                return ScriptedAnswer::json(listAnswer({patient(u"240009"_s, u"Lambat"_s)})).heldBy(slower);
            return ScriptedAnswer::json(listAnswer({patient(u"240002"_s, u"Salsa Kusuma"_s)}));
        });
        auto model = makeModel();
        model->setSearchText(u"lambat"_s);
        model->search();
        model->setSearchText(u"salsa"_s);
        model->search();
        // Loading ends with the newer answer while the older one is still held, so the flag
        // follows the latest search only.
        QTRY_VERIFY(!model->isLoading());
        // Both requests must have reached the portal before the gate opens, otherwise there would
        // be no late answer to drop.
        QTRY_COMPARE(listRequests().size(), 2);
        slower->open();
        // Lets the late answer run its course first. Without this wait the checks below could pass
        // merely because it had not come yet.
        QVERIFY(m_portal->waitForAnswersHandled());
        QCOMPARE(model->list().rows.size(), 1);
        QCOMPARE(model->list().rows.first().value(u"nama_pasien"_s).toString(), u"Salsa Kusuma"_s);
        QVERIFY(!model->isLoading());
    }

    void onlyRowsWithAKeyAreChosen()
    {
        auto model = makeModel();
        QSignalSpy changed(model.get(), &PatientsModel::changed);
        // The id does not stand in for an empty record number, the same rule as for the row key.
        // The refusal leaves the selection empty and emits nothing.
        QVERIFY(!model->selectPatient(QJsonObject{{u"no_rm"_s, u""_s}, {u"id"_s, 9}}));
        QVERIFY(model->selectedKey().isEmpty());
        QVERIFY(model->selectPatient(patient(u"240002"_s, u"Salsa"_s)));
        QCOMPARE(model->selectedKey(), u"240002"_s);
        // Choosing the row that is already chosen reports false and does not signal again, so the
        // three calls give one change.
        QVERIFY(!model->selectPatient(patient(u"240002"_s, u"Salsa"_s)));
        QCOMPARE(changed.size(), 1);
    }

    // ---- the detail ----------------------------------------------------------------------------

    void detailShowsTheFullRecord_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("shownName");
        // The usual form: the record lies under data.patient.
        QTest::newRow("under patient")
            << QJsonObject{{u"ok"_s, true},
                           {u"data"_s,
                            QJsonObject{{u"patient"_s, QJsonObject{{u"no_rm"_s, u"240002"_s},
                                                                   {u"nama_pasien"_s, u"Salsa Lengkap"_s},
                                                                   {u"agama"_s, u"Islam"_s}}}}}}
            << u"Salsa Lengkap"_s;
        // A null patient means that the fields lie directly in "data".
        QTest::newRow("data itself when patient is null")
            << QJsonObject{{u"ok"_s, true},
                           {u"data"_s, QJsonObject{{u"patient"_s, QJsonValue::Null},
                                                   {u"no_rm"_s, u"240002"_s},
                                                   {u"nama_pasien"_s, u"Salsa Data"_s}}}}
            << u"Salsa Data"_s;
        // An empty record is treated as no record, and the row the user clicked is shown. This is
        // not a failure, so no notice appears.
        QTest::newRow("empty record: the row")
            << QJsonObject{{u"ok"_s, true}, {u"data"_s, QJsonObject{{u"patient"_s, QJsonObject()}}}}
            << u"Salsa Kusuma"_s;
    }
    void detailShowsTheFullRecord()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, shownName);
        auto model = makeModel();
        // One handler serves both kinds of request and tells them apart by the "detail" parameter,
        // as both share the path.
        m_portal->scriptHandler("GET", listPath, [answer](const RecordedRequest &request) {
            return request.queryValue(u"detail"_s) ? ScriptedAnswer::json(answer)
                                                   : ScriptedAnswer::json(listAnswer(threePatients()));
        });
        QSignalSpy notices(model.get(), &PatientsModel::noticePosted);
        // The row's record number has blanks around it, and the query checked below must carry it
        // trimmed.
        QVERIFY(runTask(model->showDetail(patient(u" 240002 "_s, u"Salsa Kusuma"_s)), 5s).ok());
        const RecordedRequest request = m_portal->requestsTo(listPath).last();
        QCOMPARE(request.query,
                 (QList<std::pair<QString, QString>>{{u"detail"_s, u"1"_s}, {u"no_rm"_s, u"240002"_s}}));
        QCOMPARE(m_display->records.size(), 1);
        QCOMPARE(m_display->records.first().value(u"nama_pasien"_s).toString(), shownName);
        QVERIFY(notices.isEmpty());
    }

    void detailFailureShowsTheRowWithANotice()
    {
        auto model = makeModel();
        // The connection is dropped without an answer, so the model has no message from the portal
        // and uses its own text.
        m_portal->onGet(listPath, ScriptedAnswer::closeConnection());
        QSignalSpy notices(model.get(), &PatientsModel::noticePosted);
        const QJsonObject row = patient(u"240002"_s, u"Salsa Kusuma"_s);
        QVERIFY(runTask(model->showDetail(row), 10s).ok());
        QCOMPARE(
            texts(notices),
            QStringList{
                u"Detail lengkap Rekam Medis belum dapat dibaca. Menampilkan data pasien yang tersedia."_s});
        // The whole object is compared: the dialog gets the row from the list unchanged.
        QCOMPARE(m_display->records, QList<QJsonObject>{row});
    }

    void detailWithoutRecordNumberAsksNothing()
    {
        auto model = makeModel();
        QSignalSpy notices(model.get(), &PatientsModel::noticePosted);
        // A blank record number ends the call before any request, and the id 4 is not used in its
        // place. Neither the portal nor the display is reached.
        QVERIFY(runTask(model->showDetail(QJsonObject{{u"no_rm"_s, u"  "_s}, {u"id"_s, 4}}), 5s).ok());
        QCOMPARE(texts(notices), QStringList{u"No. Rekam Medis pasien belum tersedia."_s});
        QVERIFY(m_portal->requests().isEmpty());
        QVERIFY(m_display->records.isEmpty());
    }

    // ---- the clinic and the card ---------------------------------------------------------------

    void clinicIdentityTriesTheSessionForms()
    {
        // The address is tried with .php, then with a trailing slash, then without one. A refusal
        // and an answer whose code is blank both lead on to the next form.
        auto model = makeModel();
        // The first form is missing, the second answers without a code, the third names the clinic.
        m_portal->onGet(sessionPath,
                        ScriptedAnswer::json(QByteArray(R"({"ok":false,"error":"route_not_found"})"), 404));
        m_portal->onGet(u"/api/v1/auth/employee-session/"_s, ScriptedAnswer::json(session(u" "_s, u"X"_s)));
        m_portal->onGet(u"/api/v1/auth/employee-session"_s,
                        ScriptedAnswer::json(session(u" nvr0001 "_s, u""_s)));
        QVERIFY(runTask(model->ensureClinicIdentity(), 10s).ok());
        // The code is trimmed but keeps its lower case, and the empty name is replaced by a fixed
        // default.
        QCOMPARE(model->clinicCode(), u"nvr0001"_s);
        QCOMPARE(model->clinicName(), u"Klinik NOLVARI"_s);
        QCOMPARE(m_portal->requests().size(), 3);
        // Read once: a second card asks nothing.
        QVERIFY(runTask(model->ensureClinicIdentity(), 5s).ok());
        // The count stays at 3 because the identity found is kept in the model.
        QCOMPARE(m_portal->requests().size(), 3);
    }

    void clinicIdentityFailures_data()
    {
        QTest::addColumn<bool>("codeless");
        QTest::addColumn<QString>("message");
        // When all forms are refused, the portal's message reaches the notice; when all answer
        // without a code, the model has a message of its own.
        QTest::newRow("every form refused") << false << u"Sesi karyawan berakhir. Silakan masuk kembali."_s;
        QTest::newRow("every form without a code") << true << u"Identitas klinik tidak tersedia."_s;
    }
    void clinicIdentityFailures()
    {
        QFETCH(bool, codeless);
        QFETCH(QString, message);
        // All three forms get the same answer, so none of them can rescue the lookup.
        for (const QString &path :
             {sessionPath, u"/api/v1/auth/employee-session/"_s, u"/api/v1/auth/employee-session"_s})
            m_portal->onGet(path, codeless ? ScriptedAnswer::json(session(QString(), u"Klinik"_s))
                                           : ScriptedAnswer::json(QJsonObject{{u"ok"_s, false},
                                                                              {u"error"_s, u"expired"_s},
                                                                              {u"message"_s, message}},
                                                                  401));
        auto model = makeModel();
        QSignalSpy notices(model.get(), &PatientsModel::noticePosted);
        QVERIFY(runTask(model->showKip(patient(u"240002"_s, u"Salsa"_s)), 10s).ok());
        QCOMPARE(texts(notices), QStringList{u"KIP pasien belum dapat dibuka. "_s + message});
        QVERIFY(m_display->cards.isEmpty());
        // The flag must fall after a failure too, or no further card could be opened.
        QVERIFY(!model->isOpeningCard());
        QVERIFY(model->clinicCode().isEmpty());
    }

    void cardOpensWithTheClinicAndOneAtATime()
    {
        m_portal->onGet(sessionPath, ScriptedAnswer::json(session(u"NVR0001"_s, u"Klinik Tumbuh Kembang"_s)));
        auto model = makeModel();
        m_display->closeAtOnce = false;
        // The task is kept so that the test can wait for its end later. With closeAtOnce off it
        // stays suspended in showCard, as it would behind an open dialog.
        QCoro::Task<void> first = model->showKip(patient(u"240002"_s, u"Salsa"_s));
        QTRY_COMPARE(m_display->cards.size(), 1);
        QVERIFY(model->isOpeningCard());
        // A second click while the first card is open does nothing.
        QVERIFY(runTask(model->showKip(patient(u"240003"_s, u"Bima"_s)), 5s).ok());
        QCOMPARE(m_display->cards.size(), 1);
        QCOMPARE(m_display->cards.first(),
                 (QStringList{u"NVR0001"_s, u"Klinik Tumbuh Kembang"_s, u"240002"_s}));
        m_display->close();
        // The flag may fall only when the card has been closed, so the first task is run to its
        // end before the check.
        QVERIFY(runTask(std::move(first), 5s).ok());
        QVERIFY(!model->isOpeningCard());
    }

    void cardFailuresBecomeNotices_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<QString>("notice");
        // The id 4 does not replace the empty record number on a card either, and the display is
        // not reached.
        QTest::newRow("no record number")
            << QJsonObject{{u"no_rm"_s, u""_s}, {u"id"_s, 4}, {u"nama_pasien"_s, u"Tanpa RM"_s}} << false
            << u"KIP pasien belum dapat dibuka. No. Rekam Medis pasien belum tersedia."_s;
        QTest::newRow("identity cannot be stored")
            << patient(u"240002"_s, u"Salsa"_s) << true
            << u"KIP pasien belum dapat dibuka. Penyimpanan lokal tidak dapat ditulis."_s;
    }
    void cardFailuresBecomeNotices()
    {
        QFETCH(QJsonObject, row);
        QFETCH(bool, failing);
        QFETCH(QString, notice);
        m_portal->onGet(sessionPath, ScriptedAnswer::json(session(u"NVR0001"_s, u"Klinik"_s)));
        m_display->failCard = failing;
        auto model = makeModel();
        QSignalSpy notices(model.get(), &PatientsModel::noticePosted);
        QVERIFY(runTask(model->showKip(row), 5s).ok());
        QCOMPARE(texts(notices), QStringList{notice});
        QVERIFY(!model->isOpeningCard());
        // The failing display recorded its card before it threw, while a row without a record
        // number stops earlier.
        QCOMPARE(m_display->cards.size(), failing ? 1 : 0);
    }
};

// The stand replaces both dialogs, so a core application is enough; it supplies the event loop
// that the network and the coroutines need.
QTEST_GUILESS_MAIN(TestPatientsModel)
#include "test_patients_model.moc"
