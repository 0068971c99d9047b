#pragma once

#include "core/api/api_client.h"
#include "pages/schedules/bulk_archive.h"

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>
#include <QList>

class BusyButton;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace schedules {

// "Kelola & Arsipkan Jadwal": many schedules of one or more patients hidden at once with one
// reason, for example the rest of an old package. Closes with Accepted only after the portal has
// proved twice that exactly the ticked schedules are archived.
class BulkArchiveDialog final : public QDialog
{
    Q_OBJECT

public:
    BulkArchiveDialog(ApiClient api, QList<QJsonObject> patients, QWidget *parent = nullptr);
    ~BulkArchiveDialog() override;

    BulkArchiveModel *model() const { return m_model; }
    QListWidget *list() const { return m_list; }
    BusyButton *archiveButton() const { return m_archive; }
    // Asks before archiving (the question is skipped by tests that answer it themselves).
    void setConfirmation(std::function<QCoro::Task<bool>(QString, QString)> confirm);

    void reject() override;

private:
    QCoro::Task<void> archive();
    QCoro::Task<bool> ask(QString title, QString text);
    QCoro::Task<void> pickSince();
    void render();

    BulkArchiveModel *m_model;
    std::function<QCoro::Task<bool>(QString, QString)> m_confirm;
    bool m_rendering = false;
    QLabel *m_serverStatus;
    QPushButton *m_upcomingChip;
    QPushButton *m_sinceButton;
    QPushButton *m_resetSince;
    QPushButton *m_selectVisible;
    QLabel *m_truncated;
    QLabel *m_error;
    QStackedWidget *m_listStack;
    QListWidget *m_list;
    QPlainTextEdit *m_reason;
    QLabel *m_count;
    QPushButton *m_cancel;
    BusyButton *m_archive;
};

} // namespace schedules
