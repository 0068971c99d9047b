#pragma once

#include "core/api/api_client.h"
#include "pages/cashier_shift/cashier_shift_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

class BusyIndicator;
class PageHeader;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// "Shift Kasir": opens and closes the employee's cashier shift, shows the attendance that the
// portal records (informative only) and a paged history of shifts, from which the close report
// of any closed shift can be printed again. The cashier page stays locked until the portal
// reports an open shift for the employee; the portal also refuses a second open shift for the
// same employee ID, from any computer.
//
// The page data and the flows are the CashierShiftModel's; this view draws the cards from it,
// opens the open and close dialogs and hands the model what they collected, and shows the close
// report in the preview when the model asks.
class CashierShiftPage final : public QWidget
{
    Q_OBJECT

public:
    explicit CashierShiftPage(ApiClient api, QWidget *parent = nullptr);
    ~CashierShiftPage() override;

    CashierShiftModel *model() const { return m_model; }

    // The state as shown, read from the model, for the end-to-end roads; tests of the page itself
    // read model().
    bool isLoading() const { return m_model->isLoading(); }
    const QString &errorMessage() const { return m_model->errorMessage(); }
    const QJsonObject &pageData() const { return m_model->pageData(); }

    // Columns of the shift figures for a width: four from 900, two from 560, else one.
    static int metricColumns(int width);

private:
    QCoro::Task<void> openShift();
    QCoro::Task<void> closeShift();

    void render();
    void rebuildContent();
    QWidget *buildAttendanceCard();
    QWidget *buildShiftCard();
    QWidget *buildHistoryCard();

    CashierShiftModel *m_model;
    // The data revision whose cards are on screen; the cards are rebuilt once per change.
    int m_builtRevision = -1;

    PageHeader *m_header = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QLabel *m_errorBox = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_notReadyView = nullptr;
    QScrollArea *m_contentView = nullptr;
    // The scrolling column: header, error box, loading and not-ready views, the cards.
    QVBoxLayout *m_cardsColumn = nullptr;
    QWidget *m_cards = nullptr;

    // Controls of the built cards whose state follows the busy and loading flags.
    QPushButton *m_openButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_previousButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    struct ReportButton
    {
        QPushButton *button;
        bool closed;
    };
    QList<ReportButton> m_reportButtons;
};
