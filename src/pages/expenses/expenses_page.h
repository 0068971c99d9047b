#pragma once

#include "core/api/api_client.h"
#include "pages/expenses/expenses_model.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QWidget>

class ExpenseBarChart;
class MetricCard;
class PageHeader;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// "Pengeluaran Klinik": the clinic's paid costs month by month: the month's total, its number
// of entries and costs per category, the year's bars from January to December, and the month's
// entries, each of which this program made can be voided. New entries come from the editor. Input
// stays off until the month has been read, so that nothing is entered against a server that does
// not answer.
class ExpensesPage final : public QWidget
{
    Q_OBJECT

public:
    explicit ExpensesPage(ApiClient api, QWidget *parent = nullptr);
    // For tests: a Core API address and a day other than the build's and today.
    ExpensesPage(ApiClient api, const QString &coreApiUrl, const QDate &today, QWidget *parent = nullptr);
    ~ExpensesPage() override;

    ExpensesModel *model() const { return m_model; }
    ExpenseBarChart *chart() const { return m_chart; }

private:
    QCoro::Task<void> chooseMonth();
    QCoro::Task<bool> confirmVoid(QJsonObject record);
    QCoro::Task<std::optional<QDate>> openEditor(ApiClient client);

    void build();
    void render();
    void rebuildLists();
    QWidget *expenseLine(const QJsonObject &record);

    ExpensesModel *m_model;
    int m_builtRevision = -1;

    PageHeader *m_header = nullptr;
    QPushButton *m_monthButton = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QPushButton *m_inputButton = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_source = nullptr;
    QFrame *m_errorCard = nullptr;
    QLabel *m_errorText = nullptr;
    QLabel *m_unverified = nullptr;
    MetricCard *m_amountCard = nullptr;
    MetricCard *m_countCard = nullptr;
    MetricCard *m_categoryCard = nullptr;
    QLabel *m_chartTitle = nullptr;
    ExpenseBarChart *m_chart = nullptr;
    QVBoxLayout *m_categoryList = nullptr;
    QLabel *m_historyTitle = nullptr;
    QVBoxLayout *m_historyList = nullptr;
    QList<QPushButton *> m_voidButtons;
};
