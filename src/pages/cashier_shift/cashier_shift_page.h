#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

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
class CashierShiftPage final : public QWidget
{
    Q_OBJECT

public:
    explicit CashierShiftPage(ApiClient api, QWidget *parent = nullptr);
    ~CashierShiftPage() override;

    // Loads the page data again, on the history page shown.
    void reload();

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    const QString &errorMessage() const { return m_error; }
    // The history page shown, from 1.
    int historyPage() const { return m_page; }
    const QJsonObject &pageData() const { return m_data; }

    // History rows per page.
    static constexpr int historyLimit = 10;
    // Columns of the shift figures for a width: four from 900, two from 560, else one.
    static int metricColumns(int width);
    // A history row's "id": a number's integer part or a text read as a whole number; 0 when
    // it is neither.
    static qint64 shiftId(const QJsonValue &value);

private:
    QCoro::Task<void> load(std::optional<int> requestedPage = std::nullopt);
    // The page data (a page number) or a shift's report (an id above 0), under the endpoint's
    // three path forms.
    QCoro::Task<QJsonObject> get(int requestedPage, qint64 reportShiftId) const;
    QCoro::Task<QJsonObject> post(QJsonObject body) const;
    QCoro::Task<void> openShift();
    QCoro::Task<void> closeShift();
    QCoro::Task<void> printShiftReport(QJsonValue id);

    bool ready() const;
    bool canTransact() const;
    // The employee's open shift; empty when there is none.
    QJsonObject current() const;
    QJsonObject attendance() const;

    void render();
    void rebuildContent();
    QWidget *buildAttendanceCard();
    QWidget *buildShiftCard();
    QWidget *buildHistoryCard();

    ApiClient m_api;
    bool m_loading = true;
    bool m_busy = false;
    QString m_error;
    QJsonObject m_data;
    int m_page = 1;
    // Numbers the loads so that the answer of a superseded one is dropped.
    int m_sequence = 0;
    // Changes whenever the data or the page do; the cards are rebuilt once per change.
    int m_dataGeneration = 0;
    int m_builtGeneration = -1;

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
