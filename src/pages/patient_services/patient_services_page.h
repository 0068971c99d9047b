#pragma once

#include "core/api/api_client.h"
#include "pages/patient_services/patient_services_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <optional>

class EmptyState;
class ErrorState;
class FittedTableView;
class PageHeader;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class SearchToolbar;

// "Detail Layanan Pasien": the patient service records by group, with the follow-up banner, the
// row colours and the row actions (session history, editor, requests, follow-up, validation).
class PatientServicesPage final : public QWidget
{
    Q_OBJECT

public:
    explicit PatientServicesPage(ApiClient api, QWidget *parent = nullptr);
    ~PatientServicesPage() override;

    PatientServicesModel *model() const { return m_model; }
    FittedTableView *table() const { return m_table; }
    FittedTableView *previewTable() const { return m_previewTable; }

    // The row actions; each reloads the list after a change.
    QCoro::Task<void> showSessionHistory(QJsonObject record);
    QCoro::Task<void> followUp(QJsonObject record);
    QCoro::Task<void> scheduleNextPackage(QJsonObject record, QJsonObject data);
    QCoro::Task<void> requestDecision(QJsonObject record, QString type);
    QCoro::Task<void> validateService(QJsonObject record);
    QCoro::Task<void> openEditor(std::optional<QJsonObject> record);
    // The row's context menu at a screen position.
    void showDetailContextMenu(const QJsonObject &record, const QPoint &globalPosition);

private:
    void render();
    void rebuildRows();
    void rebuildPreview();
    QWidget *actionCell(const QJsonObject &record);
    void runMenuValue(const QJsonObject &record, const QString &value);
    void run(QCoro::Task<void> task);

    PatientServicesModel *m_model;
    PageHeader *m_header;
    QPushButton *m_addButton;
    QLabel *m_infoBanner;
    QWidget *m_followUpBanner;
    QLabel *m_followUpText;
    QList<QPushButton *> m_groupButtons;
    SearchToolbar *m_search;
    QComboBox *m_groupBox;
    QStackedWidget *m_states;
    ErrorState *m_errorState;
    EmptyState *m_emptyState;
    QLabel *m_summary;
    QLabel *m_hint;
    QLabel *m_pageLabel;
    FittedTableView *m_table;
    QStandardItemModel *m_rows;
    QLabel *m_previewBanner;
    QLabel *m_previewSummary;
    QStackedWidget *m_previewStates;
    FittedTableView *m_previewTable;
    QStandardItemModel *m_previewRows;
    QList<QPushButton *> m_previousButtons;
    QList<QPushButton *> m_nextButtons;
    int m_builtRevision = -1;
    // A follow-up decision is on its way: a second one for any row waits for its answer.
    bool m_followingUp = false;
};
