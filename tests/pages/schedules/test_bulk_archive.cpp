// The bulk archive's data against a scripted portal, without widgets: the capability check, the
// page-by-page load with its limits, the selection limit, and the two proofs that an archive must
// give before it counts.

#include "core/api/api_exception.h"
#include "pages/schedules/bulk_archive.h"
#include "schedules_fixture.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using namespace schedules;
using namespace schedulesfixture;

namespace {

// A portal that passes the capability check. The test of an old portal changes the version alone,
// so its refusal can only come from there.
const QJsonObject capabilities{{u"archive_api_version"_s, u"1.0.11"_s},
                               {u"migration_ready"_s, true},
                               {u"can_archive_attended"_s, true}};

// Page `page` of a patient with `total` schedules, 50 a page; ids start at `first`.
QJsonObject patientPage(int first, int total, int page)
{
    QJsonArray rows;
    // The last page is cut at the total: for 120 schedules page 3 runs from 100 to 119, and page 4
    // has no rows. Row i is dated i days after 1 January 2026, whatever its id, and the tests of
    // sorting and of upcoming rows rely on that.
    for (int i = (page - 1) * 50; i < std::min(total, page * 50); ++i)
        rows.append(QJsonObject{{u"id"_s, first + i},
                                {u"schedule_date"_s, QDate(2026, 1, 1).addDays(i).toString(Qt::ISODate)},
                                {u"start_time"_s, u"08:00:00"_s},
                                {u"status"_s, u"scheduled"_s}});
    // Rounds up: 300 schedules give 349 / 50 = 6 pages, 3 give one, and none give zero pages.
    return {{u"rows"_s, rows}, {u"page"_s, page}, {u"pages"_s, (total + 49) / 50}};
}

} // namespace

// Each test fills the members below and then drives a real model through a real client. The
// portal's handlers read those members when a request arrives, so a test may set them after init()
// has registered the handlers.
class TestBulkArchive : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;
    // Per no_rm: the first id and the number of schedules.
    QHash<QString, std::pair<int, int>> m_patients;
    // The data part of the answer to the archive POST; it stays empty unless a test fills it.
    QJsonObject m_archiveAnswer;
    QJsonObject m_statusAnswer;

    // Takes the address of the current portal, so it may be called only between init() and
    // cleanup(). The short timeout keeps a missing answer from stalling the run.
    ApiClient api() const
    {
        ApiClientOptions options;
        options.responseStartTimeout = 3s;
        return ApiClient(m_portal->baseUrl(), u"employee-token"_s, options);
    }

    int requestsWithMode(const QString &mode) const
    {
        int count = 0;
        // A request without a mode yields an empty optional, which never equals a filled one, so
        // such requests are not counted.
        for (const RecordedRequest &request : m_portal->requestsTo(schedulesEndpoint))
            count += request.queryValue(u"mode"_s) == std::optional(mode) ? 1 : 0;
        return count;
    }

    // Gives back the model whether or not the load succeeded: the result is dropped on purpose, so
    // that a test can inspect what a refused load leaves behind.
    std::unique_ptr<BulkArchiveModel> loadedModel(const QStringList &patients)
    {
        QList<QJsonObject> records;
        for (const QString &noRm : patients)
            records.append({{u"no_rm"_s, noRm}});
        auto model = std::make_unique<BulkArchiveModel>(api(), records);
        // Pinned before the load, so that what counts as upcoming does not depend on the clock of
        // the machine.
        model->setToday(QDate(2026, 3, 14));
        (void)runTask(model->load(), 20s);
        return model;
    }

private Q_SLOTS:
    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        m_patients.clear();
        m_archiveAnswer = {};
        m_statusAnswer = {};
        // Only the two archive modes are told apart; any other GET is answered as a page of one
        // patient's schedules.
        m_portal->scriptHandler("GET", schedulesEndpoint, [this](const RecordedRequest &request) {
            const QString mode = request.queryValue(u"mode"_s).value_or(QString());
            if (mode == u"archive_capabilities"_s)
                return ScriptedAnswer::json(answer(capabilities));
            if (mode == u"archive_status"_s)
                return ScriptedAnswer::json(answer(m_statusAnswer));
            // An unknown no_rm gives the pair 0 and 0, hence an empty answer with zero pages
            // instead of an error.
            const auto [first, total] = m_patients.value(request.queryValue(u"no_rm"_s).value_or(QString()));
            return ScriptedAnswer::json(answer(patientPage(first, total, request.queryValue(u"page"_s)->toInt())));
        });
        m_portal->scriptHandler("POST", schedulesEndpoint,
                                [this](const RecordedRequest &) { return ScriptedAnswer::json(answer(m_archiveAnswer)); });
    }

    // The models are locals of the test slots and are gone by now, so the portal outlives its
    // clients.
    void cleanup() { m_portal.reset(); }

    void anOldPortalIsRefusedBeforeAnythingLoads()
    {
        // Version 1.0.9 is a telling choice: compared as text it would rank above 1.0.11, because
        // 9 sorts after 1. Only a comparison number by number refuses it.
        m_portal->scriptHandler("GET", schedulesEndpoint, [](const RecordedRequest &) {
            return ScriptedAnswer::json(answer({{u"archive_api_version"_s, u"1.0.9"_s}, {u"migration_ready"_s, true},
                                                {u"can_archive_attended"_s, true}}));
        });
        // The patient does have schedules, so the empty rows below prove that nothing was loaded,
        // not that there was nothing to load.
        m_patients.insert(u"240004"_s, {1, 3});
        const auto model = loadedModel({u"240004"_s});
        QVERIFY(!model->serverVerified());
        QVERIFY(model->rows().isEmpty());
        QVERIFY(model->errorMessage().startsWith(u"Server Portal belum menggunakan PATCH arsip v1.0.11."_s));
        QVERIFY(!model->canSelectVisible());
    }

    void loadingStopsAtItsLimits()
    {
        // 300 each: the first loads fully, the second stops after four pages at 500, the third
        // loads nothing.
        m_patients.insert(u"A"_s, {1, 300});
        m_patients.insert(u"B"_s, {1001, 300});
        m_patients.insert(u"C"_s, {2001, 300});
        // The order of the patients decides who is cut: A takes six pages for 300 rows, B four
        // pages for the remaining 200, which makes the ten requests below, and C is never asked
        // for.
        const auto model = loadedModel({u"A"_s, u"B"_s, u"C"_s});
        QVERIFY(model->serverVerified());
        QCOMPARE(model->rows().size(), 500);
        QVERIFY(model->truncated());
        QCOMPARE(requestsWithMode(u"patient_detail"_s), 10);

        // A patient of sixteen pages stops at 500 rows, before the fifteen-page limit.
        m_portal->clearRequests();
        m_patients.insert(u"D"_s, {5001, 800});
        // A new model starts counting from zero, so the rows loaded above do not use up its limit.
        const auto long_ = loadedModel({u"D"_s});
        QCOMPARE(requestsWithMode(u"patient_detail"_s), 10);
        QVERIFY(long_->truncated());

        // Exactly 500 in ten full pages: all of it is there, nothing is missing.
        m_portal->clearRequests();
        // The boundary case: the limit is reached on page 10 of 10, so reaching 500 alone must not
        // be reported as truncated.
        m_patients.insert(u"E"_s, {9001, 500});
        const auto exact = loadedModel({u"E"_s});
        QCOMPARE(exact->rows().size(), 500);
        QVERIFY(!exact->truncated());
    }

    void theSameScheduleIsListedOnceAndSorted()
    {
        m_patients.insert(u"A"_s, {1, 3});
        m_patients.insert(u"B"_s, {2, 3}); // ids 2 and 3 again
        // A brings ids 1 to 3 and B ids 2 to 4, which makes four different schedules. Dropping the
        // repeated ones is not a truncation.
        const auto model = loadedModel({u"A"_s, u"B"_s});
        QCOMPARE(model->rows().size(), 4);
        QVERIFY(!model->truncated());
        QStringList dates;
        for (const QJsonObject &row : model->rows())
            dates.append(row.value(u"schedule_date"_s).toString());
        // ISO dates sort as text in calendar order, so a plain string sort is enough to check
        // against.
        QStringList sorted = dates;
        sorted.sort();
        QCOMPARE(dates, sorted);
    }

    void theSelectionStopsAtAHundred()
    {
        m_patients.insert(u"A"_s, {1, 150});
        const auto model = loadedModel({u"A"_s});
        // With 150 rows on view, ticking them all fills the selection to its limit and leaves 50
        // unticked, which is why allVisibleSelected() stays false below.
        model->toggleVisible();
        QCOMPARE(model->selection().size(), 100);
        model->setSelected(150, true);
        QCOMPARE(model->selection().size(), 100);
        QVERIFY(!model->allVisibleSelected());
        model->setUpcomingOnly(true); // from 14 March: day 72 on
        // 1 January plus 72 days is 14 March, so the rows with ids 73 to 150 remain, 78 in all.
        // The row dated today counts as upcoming.
        QCOMPARE(model->visible().size(), 150 - 72);
    }

    void rowsOfRescheduleHistoryCannotBeTicked()
    {
        // The status permit comes with a rescheduled_at here, and such a row is kept out of the
        // archive and says so in its subtitle.
        const QJsonObject moved{{u"id"_s, 9}, {u"status"_s, u"permit"_s}, {u"rescheduled_at"_s, u"2026-03-01 10:00:00"_s}};
        QVERIFY(!canArchiveRow(moved));
        QVERIFY(archiveRowSubtitle(moved).endsWith(u" \u00B7 RIWAYAT RESCHEDULE DILINDUNGI"_s));
        // An attended row may be archived, in contrast to the one above; its subtitle adds that
        // the visit itself remains.
        const QJsonObject attended{{u"id"_s, 10}, {u"status"_s, u"attended"_s}, {u"no_rm"_s, u"240004"_s},
                                   {u"session_no"_s, 3}, {u"session_target"_s, 8}};
        QCOMPARE(archiveRowSubtitle(attended), u"RM 240004 \u00B7 Sesi 3 / 8 \u00B7 Status attended \u00B7 KUNJUNGAN TETAP ADA"_s);
        QVERIFY(canArchiveRow(attended));
    }

    void anArchiveCountsOnlyWhenBothProofsHold_data()
    {
        QTest::addColumn<int>("deletedCount");
        QTest::addColumn<QJsonArray>("archivedIds");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("statusRequests");
        // The proof has to match ids by value: the portal may send 1 and 2 as text and 3 as a
        // number.
        QTest::newRow("verified, ids as text") << 3 << QJsonArray{u"1"_s, u"2"_s, 3} << QString() << 1;
        // The ids would be complete here, so only the count can fail. It is checked first, and the
        // status is then not even asked for.
        QTest::newRow("one fewer deleted") << 2 << QJsonArray{1, 2, 3}
                                           << u"Penghapusan tidak terverifikasi. Mohon muat ulang data."_s << 0;
        // The count is right but id 3 is missing from the status, so the second proof fails after
        // one status request.
        QTest::newRow("status misses one")
            << 3 << QJsonArray{1, 2}
            << u"Server belum membuktikan semua jadwal terarsip. Muat ulang dahulu; jangan ulangi sebelum memeriksa statusnya."_s
            << 1;
    }

    void anArchiveCountsOnlyWhenBothProofsHold()
    {
        QFETCH(int, deletedCount);
        QFETCH(QJsonArray, archivedIds);
        QFETCH(QString, message);
        QFETCH(int, statusRequests);
        m_patients.insert(u"A"_s, {1, 3});
        // Version and verification are right in each case, which leaves the count and the ids as
        // the only things that can fail.
        m_archiveAnswer = {{u"archived"_s, true}, {u"deleted_count"_s, deletedCount},
                           {u"archive_api_version"_s, u"1.0.11"_s}, {u"verification"_s, u"not_in_active_schedule"_s}};
        m_statusAnswer = {{u"archive_api_version"_s, u"1.0.11"_s}, {u"verification"_s, u"not_in_active_schedule"_s},
                          {u"archived_ids"_s, archivedIds}};
        const auto model = loadedModel({u"A"_s});
        // Ticked out of order on purpose: the body checked below must list the ids as 1, 2, 3 all
        // the same.
        for (qint64 id : {3, 1, 2})
            model->setSelected(id, true);
        // With its spaces this reason is exactly eight characters long, without them four, so it
        // is refused only if the spaces are trimmed before counting.
        QCOMPARE(model->archiveProblem(u"  lama  "_s), u"Isi alasan yang jelas (minimal 8 karakter)."_s);
        // Eight characters after trimming is the shortest reason that passes.
        QCOMPARE(model->archiveProblem(u" 12345678 "_s), QString());
        const TaskResult<void> result = runTask(model->archive(u"Sisa paket lama"_s), 10s);
        QVERIFY(result.finished);
        // Holds after a failed archive too, otherwise the model would stay busy for good.
        QVERIFY(!model->isArchiving());
        // An empty message in the table stands for the case that succeeds.
        if (message.isEmpty()) {
            QVERIFY(result.ok());
        } else {
            const std::optional<ApiException> failure = failureAs<ApiException>(result);
            QVERIFY(failure.has_value());
            QCOMPARE(failure->message(), message);
        }
        QCOMPARE(requestsWithMode(u"archive_status"_s), statusRequests);
        // The GET requests for pages and status go to the same path, so the POST requests have to
        // be picked out.
        const QList<RecordedRequest> posts = [this] {
            QList<RecordedRequest> found;
            for (const RecordedRequest &request : m_portal->requestsTo(schedulesEndpoint))
                if (request.method == "POST")
                    found.append(request);
            return found;
        }();
        // One POST in each case: a proof that fails must not make the model send the archive
        // again.
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().jsonValue(u"schedule_ids"_s).toArray(), (QJsonArray{1, 2, 3}));
        QCOMPARE(posts.first().jsonValue(u"reason"_s).toString(), u"Sisa paket lama"_s);
    }
};

// The model needs an event loop for its requests but no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestBulkArchive)
#include "test_bulk_archive.moc"
