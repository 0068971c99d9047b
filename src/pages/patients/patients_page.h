#pragma once

#include "core/api/api_client.h"
#include "pages/patients/patients_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QWidget>

class BusyIndicator;
class EmptyState;
class ErrorState;
class FittedTableView;
class QLabel;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class SearchToolbar;

// "Data Pasien": the register of the clinic's medical record, read only. The search looks in
// record numbers, names, identity numbers and telephones as the user types; a right-click on a
// row (or the menu key) offers the full record ("Detail Pasien") and the patient card ("KIP"),
// which also has a button in every row. Enter on a row opens the record.
class PatientsPage final : public QWidget
{
    Q_OBJECT

public:
    explicit PatientsPage(ApiClient api, QWidget *parent = nullptr);
    ~PatientsPage() override;

    PatientsModel *model() const { return m_model; }
    FittedTableView *table() const { return m_table; }
    // The quick menu while it is open (tests choose from it).
    QMenu *quickMenu() const;

    // Opens the quick menu of the row under the point, given in the table's own coordinates; false
    // when the point is on the heading or below the last row.
    bool openQuickMenuAt(const QPoint &tablePosition);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> showDetailDialog(QJsonObject record);
    void openQuickMenu(int row, const QPoint &globalPosition);
    void render();
    void rebuildRows();
    void updateRowHighlight();
    int hoveredRow() const { return m_hoveredRow; }
    int selectedRow() const;

    PatientsModel *m_model;
    int m_builtRevision = -1;
    int m_hoveredRow = -1;

    SearchToolbar *m_search;
    QStackedWidget *m_states;
    BusyIndicator *m_loadingIndicator;
    ErrorState *m_errorState;
    EmptyState *m_emptyState;
    QWidget *m_listView;
    QLabel *m_totalLabel;
    QLabel *m_pageLabel;
    FittedTableView *m_table;
    QStandardItemModel *m_rows;
    QPushButton *m_previousButton;
    QPushButton *m_nextButton;
    QList<QPushButton *> m_cardButtons;
    QPointer<QMenu> m_menu;

    friend class PatientRowDelegate;
};
