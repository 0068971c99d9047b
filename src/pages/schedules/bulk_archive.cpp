/*
 * Loads the schedules of the given patients, tracks which are ticked, and archives the ticked ones
 * through the portal. The free functions judge single rows and answers; the model combines them
 * with its state. load() has to prove the portal's archive interface before it reads rows, and
 * ticking is refused until then. What is visible is computed from m_rows and the filters, while
 * m_selection holds ids apart from both. archive() sends those ids, then reads their status back
 * before it completes normally. State changes are announced through changed().
 */
#include "pages/schedules/bulk_archive.h"

#include "core/api/api_exception.h"
#include "core/api/api_number.h"
#include "core/format/format.h"
#include "core/json/api_values.h"
#include "pages/schedules/schedule_requests.h"
#include "pages/schedules/schedule_values.h"

#include <QJsonArray>
#include <QPointer>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

namespace {

// Raised by load() for any failed capability check: another version, or either flag not true.
const QString capabilityMessage =
    u"Server Portal belum menggunakan PATCH arsip v1.0.11. Perbarui PHP Portal dan pastikan SQL arsip v1.0.9 sudah aktif. Penjadwalan tidak akan diubah."_s;

// The comparison includes the JSON type, so the number 1 and the text "true" both give false.
bool isTrue(const QJsonValue &value)
{
    return value == QJsonValue(true);
}

QString textOr(const QJsonValue &value, const QString &fallback)
{
    const QString text = valueText(value);
    return text.isEmpty() ? fallback : text;
}

} // namespace

bool canArchiveRow(const QJsonObject &row)
{
    if (isTrue(row.value(u"is_history_locked"_s)) || isTrue(row.value(u"is_rescheduled"_s)) ||
        isTrue(row.value(u"has_replacement"_s)))
        return false;
    // A missing, null or empty rescheduled_at leaves the row archivable; any other text protects
    // it even when the three marks above are absent.
    const QJsonValue at = row.value(u"rescheduled_at"_s);
    return at.isUndefined() || at.isNull() || valueText(at).isEmpty();
}

QList<QJsonObject> visibleArchiveRows(const QList<QJsonObject> &rows, const QDate &today, const QDate &since,
                                      bool upcomingOnly)
{
    const QString todayText = dayText(today);
    const QString sinceText = since.isValid() ? dayText(since) : QString();
    QList<QJsonObject> visible;
    for (const QJsonObject &row : rows) {
        const QString date = valueText(row.value(u"schedule_date"_s));
        // Days are compared as text, which orders them correctly as long as both are written year
        // first: "2026-03-14" < "2026-03-16". A row without a date sorts before any day, so either
        // filter drops it.
        if (upcomingOnly && date < todayText)
            continue;
        if (!sinceText.isEmpty() && date < sinceText)
            continue;
        visible.append(row);
    }
    return visible;
}

QString archiveRowTitle(const QJsonObject &row)
{
    const QString start = valueText(row.value(u"start_time"_s));
    // "08:00:00" is cut to "08:00"; a shorter text is kept whole.
    const QString time = start.isEmpty() ? u"-"_s : start.size() >= 5 ? start.left(5) : start;
    return fmtDate(row.value(u"schedule_date"_s)) + u"  "_s + time + u" \u00B7 "_s +
           compactName(row.value(u"patient_name_snapshot"_s)) + u" \u00B7 "_s + compactName(row.value(u"service_name"_s));
}

QString archiveRowSubtitle(const QJsonObject &row)
{
    const QString status = valueText(row.value(u"status"_s));
    QString text = u"RM "_s + valueText(row.value(u"no_rm"_s)) + u" \u00B7 Sesi "_s +
                   textOr(row.value(u"session_no"_s), u"-"_s) + u" / "_s + textOr(row.value(u"session_target"_s), u"-"_s) +
                   u" \u00B7 Status "_s + status;
    if (!canArchiveRow(row))
        text += u" \u00B7 RIWAYAT RESCHEDULE DILINDUNGI"_s;
    else if (status == u"attended"_s || status == u"completed"_s)
        text += u" \u00B7 KUNJUNGAN TETAP ADA"_s;
    return text;
}

bool bulkAnswerVerified(const QJsonObject &data, int count)
{
    // With 3 ids sent, a deleted_count of 2 fails even though archived is true.
    return isTrue(data.value(u"archived"_s)) && archiveId(data.value(u"deleted_count"_s)) == count &&
           data.value(u"archive_api_version"_s) == QJsonValue(archiveApiVersion) &&
           data.value(u"verification"_s) == QJsonValue(u"not_in_active_schedule"_s);
}

bool bulkStatusVerified(const QJsonObject &data, const QList<qint64> &ids)
{
    if (data.value(u"archive_api_version"_s) != QJsonValue(archiveApiVersion) ||
        data.value(u"verification"_s) != QJsonValue(u"not_in_active_schedule"_s))
        return false;
    // A set, so a repeated id counts once. For ids 4 and 7, the answer 4, 4, 7 passes; 4, 7, 9
    // fails on size; 4, 9 has the right size but fails below because 7 is missing. This needs ids
    // without duplicates, which archive() gets from a set.
    QSet<qint64> archived;
    for (const QJsonValue &id : data.value(u"archived_ids"_s).toArray())
        archived.insert(archiveId(id));
    if (archived.size() != ids.size())
        return false;
    return std::all_of(ids.cbegin(), ids.cend(), [&archived](qint64 id) { return archived.contains(id); });
}

BulkArchiveModel::BulkArchiveModel(ApiClient api, QList<QJsonObject> patients, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_patients(std::move(patients))
{
}

QList<QJsonObject> BulkArchiveModel::visible() const
{
    return visibleArchiveRows(m_rows, m_today, m_since, m_upcomingOnly);
}

bool BulkArchiveModel::allVisibleSelected() const
{
    // Stays false when no visible row can be archived, so an empty or fully protected list does
    // not count as ticked.
    bool any = false;
    for (const QJsonObject &row : visible()) {
        if (!canArchiveRow(row))
            continue;
        any = true;
        if (!m_selection.contains(archiveId(row.value(u"id"_s))))
            return false;
    }
    return any;
}

bool BulkArchiveModel::canSelectVisible() const
{
    if (!m_verified || m_archiving)
        return false;
    const QList<QJsonObject> rows = visible();
    return std::any_of(rows.cbegin(), rows.cend(), [](const QJsonObject &row) { return canArchiveRow(row); });
}

// Rows are gathered in a local list and reach m_rows only at the end, so a request that fails
// halfway leaves m_rows and m_selection as they were.
QCoro::Task<void> BulkArchiveModel::load()
{
    QPointer self(this);
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    try {
        const ApiQuery capabilities{{u"mode"_s, u"archive_capabilities"_s}};
        const QJsonObject answer = co_await m_api.get(schedulesPath, capabilities);
        // The model may be destroyed during a wait, so self is tested after each co_await here
        // before a member is touched.
        if (!self)
            co_return;
        const QJsonObject data = answerData(answer);
        if (data.value(u"archive_api_version"_s) != QJsonValue(archiveApiVersion) ||
            !isTrue(data.value(u"migration_ready"_s)) || !isTrue(data.value(u"can_archive_attended"_s)))
            throw ApiException(capabilityMessage);
        m_verified = true;
        Q_EMIT changed();

        QList<QJsonObject> collected;
        QSet<qint64> seen;
        for (const QJsonObject &patient : std::as_const(m_patients)) {
            const QString noRm = valueText(patient.value(u"no_rm"_s)).trimmed();
            if (noRm.isEmpty())
                continue;
            // pages starts at 1 so that the first page is requested before the real count is
            // known; each answer then updates it.
            for (int page = 1, pages = 1;; ++page) {
                // A patient whose last page is in is complete, whatever the count has reached.
                if (page > pages)
                    break;
                // Tested before a request, not within a page, so the list can pass the limit: with
                // 480 rows loaded, another page of 50 is still read and gives 530. The break
                // leaves only this patient's loop; once the row limit is reached, later patients
                // stop here before their first request.
                if (collected.size() >= bulkLoadLimit || page > bulkPageLimit) {
                    m_truncated = true;
                    break;
                }
                const ApiQuery query{{u"mode"_s, u"patient_detail"_s}, {u"no_rm"_s, noRm},
                                     {u"page"_s, QString::number(page)}, {u"limit"_s, u"50"_s}};
                const QJsonObject read = co_await m_api.get(schedulesPath, query);
                if (!self)
                    co_return;
                const QJsonObject pageData = answerData(read);
                for (const QJsonObject &row : readRows(pageData.value(u"rows"_s))) {
                    const qint64 id = archiveId(row.value(u"id"_s));
                    // Rows can shift between pages while they are read, so an id already seen is
                    // skipped.
                    if (id < 1 || seen.contains(id))
                        continue;
                    seen.insert(id);
                    collected.append(row);
                }
                // A missing count means one page. The clamp keeps the value within int before the
                // cast.
                pages = int(std::clamp<qint64>(apiInt(pageData.value(u"pages"_s), 1), 1, 1'000'000));
            }
        }
        // Sorted by the text "date start id", as the list reads in time order.
        QList<std::pair<QString, QJsonObject>> keyed;
        keyed.reserve(collected.size());
        // A key looks like "2026-03-16 08:00 42". It is built before its row is moved into the
        // pair.
        for (QJsonObject &row : collected)
            keyed.append({QString(valueText(row.value(u"schedule_date"_s)) + u' ' + valueText(row.value(u"start_time"_s)) +
                                  u' ' + valueText(row.value(u"id"_s))),
                          std::move(row)});
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        collected.clear();
        for (auto &entry : keyed)
            collected.append(std::move(entry.second));
        m_rows = collected;
        m_selection.clear();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_error = errorText(error);
    }
    m_loading = false;
    Q_EMIT changed();
}

// Changes only what is shown: a ticked row that the filter hides stays in m_selection, counts
// towards the limit and is sent by archive().
void BulkArchiveModel::setUpcomingOnly(bool on)
{
    m_upcomingOnly = on;
    Q_EMIT changed();
}

void BulkArchiveModel::setSince(const QDate &date)
{
    m_since = date;
    Q_EMIT changed();
}

void BulkArchiveModel::setSelected(qint64 id, bool selected)
{
    if (m_archiving || !m_verified)
        return;
    // The list widget has already drawn the tick, so changed() is sent with nothing changed to
    // make it redraw from m_selection.
    if (selected && !m_selection.contains(id) && m_selection.size() >= bulkArchiveLimit) {
        Q_EMIT changed();
        return;
    }
    if (selected)
        m_selection.insert(id);
    else
        m_selection.remove(id);
    Q_EMIT changed();
}

void BulkArchiveModel::toggleVisible()
{
    if (!canSelectVisible())
        return;
    // Read once before the loop, because the loop alters the selection it depends on. With 120
    // archivable rows and no ticks, the first 100 in list order are ticked and 20 are left.
    const bool unselect = allVisibleSelected();
    for (const QJsonObject &row : visible()) {
        if (!canArchiveRow(row))
            continue;
        const qint64 id = archiveId(row.value(u"id"_s));
        if (unselect)
            m_selection.remove(id);
        else if (m_selection.size() < bulkArchiveLimit)
            m_selection.insert(id);
    }
    Q_EMIT changed();
}

QString BulkArchiveModel::archiveProblem(const QString &reason) const
{
    if (m_selection.size() > bulkArchiveLimit)
        return u"Maksimal 100 jadwal per proses."_s;
    // Counted after trimming, so "selesai" with spaces around it has 7 characters and is refused.
    if (reason.trimmed().size() < 8)
        return u"Isi alasan yang jelas (minimal 8 karakter)."_s;
    return {};
}

void BulkArchiveModel::setError(const QString &error)
{
    m_error = error;
    Q_EMIT changed();
}

// The caller checks the selection, the reason and the busy state first, as the dialog does; they
// are not checked again here. Rows and ticks are left as they were, on success too.
QCoro::Task<void> BulkArchiveModel::archive(QString reason)
{
    QPointer self(this);
    // A sorted copy, so that the ids sent and the ids looked up afterwards are the same list.
    QList<qint64> ids(m_selection.cbegin(), m_selection.cend());
    std::sort(ids.begin(), ids.end());
    m_archiving = true;
    m_error.clear();
    Q_EMIT changed();
    // Whatever happens, the busy state ends; a failure goes on to the dialog as it is.
    struct Done
    {
        // The destructor runs on return and on a throw, before the awaiting caller goes on, so the
        // dialog finds isArchiving() false in both cases. The pointer is null if the model is gone
        // by then.
        QPointer<BulkArchiveModel> model;
        ~Done()
        {
            if (model) {
                model->m_archiving = false;
                Q_EMIT model->changed();
            }
        }
    } done{self};
    QJsonArray list;
    QStringList texts;
    for (const qint64 id : std::as_const(ids)) {
        list.append(id);
        texts.append(QString::number(id));
    }
    const JsonBody body{{u"action"_s, u"bulk_archive"_s}, {u"schedule_ids"_s, list}, {u"reason"_s, reason.trimmed()}};
    const QJsonObject answer = co_await m_api.post(schedulesPath, body);
    if (!bulkAnswerVerified(answerData(answer), int(ids.size())))
        throw ApiException(u"Penghapusan tidak terverifikasi. Mohon muat ulang data."_s);
    const ApiQuery query{{u"mode"_s, u"archive_status"_s}, {u"ids"_s, texts.join(u',')}};
    const QJsonObject status = co_await m_api.get(schedulesPath, query);
    // The post has already been accepted at this point, which is why the message asks for a reload
    // before any repeat.
    if (!bulkStatusVerified(answerData(status), ids))
        throw ApiException(
            u"Server belum membuktikan semua jadwal terarsip. Muat ulang dahulu; jangan ulangi sebelum memeriksa statusnya."_s);
}

} // namespace schedules
