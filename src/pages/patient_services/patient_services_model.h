#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// "Detail Layanan Pasien" without widgets: one page of patient service records of the chosen
// group, the permission flags that came with it and the follow-up count; for the validation group
// on a portal without its endpoint, the scheduled patients instead (read only).
class PatientServicesModel final : public QObject
{
    Q_OBJECT

public:
    static constexpr int pageSize = 20;

    explicit PatientServicesModel(ApiClient api, QObject *parent = nullptr);
    ~PatientServicesModel() override;

    const ApiClient &api() const { return m_api; }

    bool isLoading() const { return m_loading; }
    const QString &errorMessage() const { return m_error; }
    const QList<QJsonObject> &rows() const { return m_rows; }
    bool schedulePreviewMode() const { return m_schedulePreviewMode; }
    const QList<QJsonObject> &scheduledPatients() const { return m_scheduledPatients; }
    qint64 total() const { return m_total; }
    int page() const { return m_page; }
    int pages() const { return m_pages; }
    const QString &statusFilter() const { return m_statusFilter; }
    qint64 followUpPending() const { return m_followUpPending; }
    bool canFollowUp() const { return m_canFollowUp; }
    bool followUpUpgradeReady() const { return m_followUpUpgradeReady; }
    bool canManage() const { return m_canManage; }
    bool canRequestDecision() const { return m_canRequestDecision; }
    // Grows whenever the rows (or scheduled patients) are replaced.
    int rowsRevision() const { return m_revision; }

    void setSearchText(const QString &text) { m_searchText = text; }
    const QString &searchText() const { return m_searchText; }
    // Chooses a group (an empty key means "active") and loads its first page.
    void selectGroup(const QString &key);
    // Fire-and-forget loads for the view: page n, or the current page.
    void reload(std::optional<int> target = std::nullopt);

    // Loads page `target` (the current page when absent) of the chosen group. A load started
    // later drops the answer of this one.
    QCoro::Task<void> load(std::optional<int> target = std::nullopt);

Q_SIGNALS:
    void changed();

private:
    ApiClient m_api;
    QString m_searchText;
    bool m_loading = true;
    QString m_error;
    QList<QJsonObject> m_rows;
    bool m_schedulePreviewMode = false;
    QList<QJsonObject> m_scheduledPatients;
    qint64 m_total = 0;
    int m_page = 1;
    int m_pages = 1;
    QString m_statusFilter = QStringLiteral("active");
    qint64 m_followUpPending = 0;
    bool m_canFollowUp = false;
    bool m_followUpUpgradeReady = true;
    bool m_canManage = false;
    bool m_canRequestDecision = false;
    int m_revision = 0;
    int m_sequence = 0;
};
