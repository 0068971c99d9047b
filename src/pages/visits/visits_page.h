#pragma once

#include "core/api/api_client.h"
#include "pages/visits/visits_model.h"

#include <QCoroTask>
#include <QWidget>

class BusyIndicator;
class EmptyState;
class ErrorState;
class FittedTableView;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QToolButton;
class SearchToolbar;

// "Data Kunjungan", the desk's check-in: a USB scanner types a patient card's payload into the
// scan field and presses Enter (a record number typed by hand works the same), or "Input Manual"
// finds the patient by name; the confirmation shows the patient and the reminders and saves the
// visit, and the keyboard goes back to the scan field for the next card. Below, the visits of the
// medical record, searched and paged.
class VisitsPage final : public QWidget
{
    Q_OBJECT

public:
    // pairedClinicCode: the clinic of this computer, to recognise cards of other clinics.
    explicit VisitsPage(ApiClient api, QString pairedClinicCode = QString(), QWidget *parent = nullptr);
    ~VisitsPage() override;

    VisitsModel *model() const { return m_model; }
    QLineEdit *scanInput() const { return m_scanInput; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<bool> showRegistration(VisitsModel::Registration registration);
    QCoro::Task<std::optional<QJsonObject>> pickPatient();
    void render();
    void rebuildRows();

    ApiClient m_api;
    VisitsModel *m_model;
    int m_builtRevision = -1;
    bool m_focusedOnce = false;

    QLineEdit *m_scanInput;
    QStackedWidget *m_scanAction;
    QToolButton *m_scanButton;
    BusyIndicator *m_scanBusy;
    QPushButton *m_manualButton;
    QLabel *m_scanMessage;
    SearchToolbar *m_search;
    QStackedWidget *m_states;
    ErrorState *m_errorState;
    EmptyState *m_emptyState;
    QWidget *m_listView;
    QLabel *m_totalLabel;
    QLabel *m_pageLabel;
    FittedTableView *m_table;
    QStandardItemModel *m_rows;
    QPushButton *m_previousButton;
    QPushButton *m_nextButton;
};
