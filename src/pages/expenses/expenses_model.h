#pragma once

#include "core/api/api_client.h"
#include "pages/expenses/expense_rules.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// "Pengeluaran Klinik" without widgets: the month's entries, its total, count and costs per
// category, the year's totals per month, voiding an entry and entering a new one.
//
// Input and voiding are allowed only after the month was read successfully from the chosen
// server, so that no expense is entered against a server that cannot be reached; until then the
// figures of the last state stay, flagged as unverified.
class ExpensesModel final : public QObject
{
    Q_OBJECT

public:
    // Asks before an entry is voided.
    using VoidConfirmation = std::function<QCoro::Task<bool>(QJsonObject record)>;
    // Opens the editor with the server's client; the saved entry's date, or nothing when cancelled.
    using ExpenseEditor = std::function<QCoro::Task<std::optional<QDate>>(ApiClient client)>;

    // coreApiUrl: the Core REST API address of the build (empty: the portal).
    ExpensesModel(ApiClient session, QString coreApiUrl = Expenses::configuredCoreApiUrl(),
                  QDate today = QDate::currentDate(), QObject *parent = nullptr);
    ~ExpensesModel() override;

    void setVoidConfirmation(VoidConfirmation confirmation);
    void setEditor(ExpenseEditor editor);

    const Expenses::Server &server() const { return m_server; }
    QString sourceText() const;

    const QDate &month() const { return m_month; }
    const QDate &today() const { return m_today; }
    bool isLoading() const { return m_loading; }
    bool isLoaded() const { return m_loaded; }
    bool isBusy() const { return m_busy; }
    const QString &errorMessage() const { return m_error; }
    const QList<QJsonObject> &rows() const { return m_rows; }
    const QList<QJsonObject> &categories() const { return m_categories; }
    const QList<double> &annual() const { return m_annual; }
    double amount() const { return m_amount; }
    qint64 count() const { return m_count; }
    int revision() const { return m_revision; }
    // New entries and voiding: only while the month is read and nothing loads.
    bool canInput() const { return m_loaded && !m_loading && !m_busy; }

    // The month picker's range: 1 January 2020 to 1 December of next year.
    QDate firstMonth() const;
    QDate lastMonth() const;

    void reload();
    // The month of the date (its first day) becomes the page's month; it is read at once.
    void setMonth(const QDate &date);

    QCoro::Task<void> load();
    QCoro::Task<void> voidExpense(QJsonObject record);
    QCoro::Task<void> createExpense();

Q_SIGNALS:
    void changed();
    void noticePosted(const QString &text);

private:
    QCoro::Task<QJsonObject> get(ApiQuery query) const;
    QCoro::Task<QJsonObject> post(QJsonObject body) const;

    Expenses::Server m_server;
    VoidConfirmation m_confirmVoid;
    ExpenseEditor m_edit;
    QDate m_today;
    QDate m_month;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_busy = false;
    QString m_error;
    QList<QJsonObject> m_rows;
    QList<QJsonObject> m_categories;
    QList<double> m_annual;
    double m_amount = 0;
    qint64 m_count = 0;
    int m_revision = 0;
    int m_sequence = 0;
};
