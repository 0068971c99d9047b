#pragma once

#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QStackedWidget;
class QTableView;
class EmptyState;
class SchedulesModel;

namespace schedules {

// "Pasien Terjadwal": one line per scheduled patient (ten to a page) with a tick box for
// archiving several at once, the totals, the next schedule and the row's actions; the ticked
// patients stay ticked across pages and searches. The panel draws from the model and tells the
// page what the user asked for.
class ScheduledPatientsPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit ScheduledPatientsPanel(SchedulesModel *model, QWidget *parent = nullptr);

    // Draws the rows again when they changed, and the ticks and the summary always.
    void render();
    QTableView *table() const { return m_table; }

Q_SIGNALS:
    void detailRequested(const QJsonObject &patient);
    void stagingRequested(const QJsonObject &patient);
    void continuationRequested(const QJsonObject &patient);
    void archiveRequested(const QList<QJsonObject> &patients);
    void contextMenuRequested(const QJsonObject &patient, const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildRows();
    void placeSelectAll();

    SchedulesModel *m_model;
    int m_builtRevision = -1;
    QStackedWidget *m_stack;
    EmptyState *m_empty;
    QWidget *m_listView;
    QLabel *m_total;
    QPushButton *m_manage;
    QLabel *m_pageLabel;
    QTableView *m_table;
    QStandardItemModel *m_rows;
    QCheckBox *m_selectAll;
    QList<QCheckBox *> m_ticks;
    QPushButton *m_previous;
    QPushButton *m_next;
};

} // namespace schedules
