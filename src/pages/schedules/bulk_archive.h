#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

// The data of "Kelola & Arsipkan Jadwal": the schedules of one or more patients, loaded page by
// page after the portal has proved it speaks archive interface 1.0.11; the ticked ones (at most a
// hundred) archived with one reason and verified twice before success is reported.
namespace schedules {

inline constexpr int bulkArchiveLimit = 100;
inline constexpr int bulkLoadLimit = 500;
inline constexpr int bulkPageLimit = 15;

// Rows of reschedule history can be seen but not archived.
bool canArchiveRow(const QJsonObject &row);
// The rows a filter shows: from today on when upcomingOnly, from the since date when it is valid.
QList<QJsonObject> visibleArchiveRows(const QList<QJsonObject> &rows, const QDate &today, const QDate &since,
                                      bool upcomingOnly);
// "16 Mar 2026  08:00 · Salsa Kusuma · Terapi Wicara".
QString archiveRowTitle(const QJsonObject &row);
// "RM 240004 · Sesi 3 / 8 · Status attended · KUNJUNGAN TETAP ADA".
QString archiveRowSubtitle(const QJsonObject &row);
// The answer of bulk_archive proves that exactly this many schedules were archived.
bool bulkAnswerVerified(const QJsonObject &data, int count);
// The archive status lists every id, and no other.
bool bulkStatusVerified(const QJsonObject &data, const QList<qint64> &ids);

class BulkArchiveModel final : public QObject
{
    Q_OBJECT

public:
    BulkArchiveModel(ApiClient api, QList<QJsonObject> patients, QObject *parent = nullptr);

    const QList<QJsonObject> &patients() const { return m_patients; }
    const QList<QJsonObject> &rows() const { return m_rows; }
    const QSet<qint64> &selection() const { return m_selection; }
    bool isLoading() const { return m_loading; }
    bool isArchiving() const { return m_archiving; }
    bool serverVerified() const { return m_verified; }
    bool truncated() const { return m_truncated; }
    const QString &errorMessage() const { return m_error; }
    QDate since() const { return m_since; }
    bool upcomingOnly() const { return m_upcomingOnly; }
    QList<QJsonObject> visible() const;
    // Whether every visible archivable row is ticked (and there is one).
    bool allVisibleSelected() const;
    bool canSelectVisible() const;
    void setToday(const QDate &today) { m_today = today; }
    QDate today() const { return m_today; }

    QCoro::Task<void> load();
    void setUpcomingOnly(bool on);
    void setSince(const QDate &date);
    // Ticks or unticks one row; a tick beyond the hundredth is refused.
    void setSelected(qint64 id, bool selected);
    // "Pilih jadwal terlihat" / "Batal pilih terlihat".
    void toggleVisible();
    // The checks before the question: the message that stops it, or empty.
    QString archiveProblem(const QString &reason) const;
    // Sends the ticked ids and verifies twice; failures raise ApiException with the message.
    QCoro::Task<void> archive(QString reason);
    void setError(const QString &error);

Q_SIGNALS:
    void changed();

private:
    ApiClient m_api;
    QList<QJsonObject> m_patients;
    QList<QJsonObject> m_rows;
    QSet<qint64> m_selection;
    QDate m_today = QDate::currentDate();
    QDate m_since;
    bool m_upcomingOnly = false;
    bool m_loading = true;
    bool m_archiving = false;
    bool m_verified = false;
    bool m_truncated = false;
    QString m_error;
};

} // namespace schedules
