#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <optional>

class EmptyState;
class ErrorState;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace schedules {

class LinesTableModel;
class ScheduleTableView;

// All schedules of one patient, ten to a page, across services, in date order: the day, the
// hours, the service, the session, the provider and the status; holiday rows are tinted.
class ScheduledPatientDetailDialog final : public QDialog
{
    Q_OBJECT

public:
    ScheduledPatientDetailDialog(ApiClient api, QString noRm, const QString &name, QWidget *parent = nullptr);
    ~ScheduledPatientDetailDialog() override;

    bool isLoading() const { return m_loading; }
    const QString &errorMessage() const { return m_error; }
    const QList<QJsonObject> &rows() const { return m_rows; }
    int page() const { return m_page; }
    int pages() const { return m_pages; }
    qint64 total() const { return m_total; }

    void load(std::optional<int> target = std::nullopt);

Q_SIGNALS:
    void loaded();

private:
    QCoro::Task<void> fetch(std::optional<int> target);
    void render();

    ApiClient m_api;
    QString m_noRm;
    bool m_loading = true;
    QString m_error;
    QList<QJsonObject> m_rows;
    qint64 m_total = 0;
    int m_page = 1;
    int m_pages = 1;
    int m_sequence = 0;

    QStackedWidget *m_body;
    QWidget *m_loadingView;
    ErrorState *m_errorView;
    EmptyState *m_empty;
    QWidget *m_listView;
    QLabel *m_summary;
    LinesTableModel *m_model;
    ScheduleTableView *m_table;
    QLabel *m_pageLabel;
    QPushButton *m_previous;
    QPushButton *m_next;
};

} // namespace schedules
