#pragma once

#include "core/api/api_client.h"
#include "core/json/paged_list.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The cashier shift page without widgets: the page data of the shift endpoint (whether the
// portal's shift module is ready, the employee's open shift, the attendance, the shifts that can
// be opened and a paged history), opening and closing a shift with what the dialogs collected,
// and the close report of a shift, printed through a function the page hands in. Loads are
// numbered so that the answer of a superseded one is dropped; one action runs at a time.
class CashierShiftModel final : public QObject
{
    Q_OBJECT

public:
    // History rows per page.
    static constexpr int historyLimit = 10;

    // Shows a close report (the shift endpoint's report object) and completes when it is closed;
    // a failure is raised (a missing font, for example).
    using ReportPrinter = std::function<QCoro::Task<void>(QJsonObject report)>;

    explicit CashierShiftModel(ApiClient api, QObject *parent = nullptr);
    ~CashierShiftModel() override;

    // Without a printer, reports are fetched but not shown.
    void setReportPrinter(ReportPrinter printer);

    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    const QString &errorMessage() const { return m_error; }
    // The history page shown, from 1.
    int historyPage() const { return m_page; }
    const QJsonObject &pageData() const { return m_data; }
    // Grows whenever the data or the page change, so that a view rebuilds its cards only then.
    int dataRevision() const { return m_dataRevision; }

    // Read from the page data.
    bool ready() const;
    bool canTransact() const;
    // The employee's open shift; empty when there is none.
    QJsonObject current() const;
    QJsonObject attendance() const;
    bool isAttendanceEligible() const;
    QList<QJsonObject> availableShifts() const;
    PagedList history() const;
    QString blockReason() const;

    // A history row's "id": a number's integer part or a text read as a whole number; 0 when
    // it is neither.
    static qint64 shiftId(const QJsonValue &value);
    // The action requests carry what a dialog collected after their "action", in the portal's
    // documented order ("shift_code", "employee_no", "password", "opening_cash", "opening_note";
    // "closing_cash_actual", "closing_note"); keys it does not know follow in their own order.
    static JsonBody actionBody(const QString &action, const QJsonObject &fields);

    // Loads the page data again, on the history page shown.
    void reload();
    // Loads the page data with this history page.
    void showHistoryPage(int page);
    // Whether a shift may be opened or closed now (nothing loads or runs; closing needs an open
    // shift).
    bool canOpen() const { return !m_busy && !m_loading; }
    bool canClose() const { return canOpen() && !current().isEmpty(); }

    // Sends what the open dialog collected; the answer's data replaces the page's.
    QCoro::Task<void> openShift(QJsonObject fields);
    // Sends what the close dialog collected; the answer's data replaces the page's and its close
    // report, when there is one, is printed.
    QCoro::Task<void> closeShift(QJsonObject fields);
    // Fetches and prints the close report of a history row's shift.
    QCoro::Task<void> printShiftReport(QJsonValue id);

Q_SIGNALS:
    void changed();
    // A short notice for the cashier ("Shift Kasir berhasil dibuka. ...").
    void noticePosted(const QString &text);

private:
    QCoro::Task<void> load(std::optional<int> requestedPage = std::nullopt);
    // The page data (a page number) or a shift's report (an id above 0), under the endpoint's
    // three path forms.
    QCoro::Task<QJsonObject> get(int requestedPage, qint64 reportShiftId) const;
    QCoro::Task<QJsonObject> post(JsonBody body) const;
    void replaceData(QJsonObject data);

    ApiClient m_api;
    ReportPrinter m_printReport;
    bool m_loading = true;
    bool m_busy = false;
    QString m_error;
    QJsonObject m_data;
    int m_page = 1;
    // Numbers the loads: an answer counts only while its number is the latest.
    int m_sequence = 0;
    int m_dataRevision = 0;
};
