/*
 * Declares a dialog that fetches one page at a time through load(), keeps that page's rows with
 * the total, and exposes its state through plain getters.
 */
#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>
#include <QList>

class QLabel;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class ErrorState;
class EmptyState;

// The schedules of one patient, page by page, read only: what has been planned, which proves
// neither attendance nor payment.
class PatientServiceSchedulePreviewDialog final : public QDialog
{
    Q_OBJECT

public:
    PatientServiceSchedulePreviewDialog(ApiClient api, QString noRm, QString name, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    // A reference to the member, so its contents change with m_rows; copy the list to keep it.
    const QList<QJsonObject> &rows() const { return m_rows; }
    qint64 total() const { return m_total; }
    QTableView *table() const { return m_table; }
    QLabel *pagerLabel() const { return m_pager; }

    QCoro::Task<void> load(int page);

private:
    void render();

    ApiClient m_api;
    QString m_noRm;
    // Starts true, so isLoading() reports a load even before load() is called.
    bool m_loading = true;
    QString m_error;
    QList<QJsonObject> m_rows;
    qint64 m_total = 0;
    int m_page = 1;
    int m_pages = 1;
    int m_sequence = 0;
    // These pointers have no initialiser: the constructor must set each before a getter hands it
    // out.
    QStackedWidget *m_states;
    ErrorState *m_errorState;
    EmptyState *m_empty;
    QTableView *m_table;
    QStandardItemModel *m_model;
    QLabel *m_pager;
    QPushButton *m_previous;
    QPushButton *m_next;
};
