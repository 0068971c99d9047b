#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QWidget>

class EmptyState;
class ErrorState;
class HardShadowFrame;
class MetricCard;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QStandardItemModel;
class QTableView;
class StatusPill;

namespace Icons {
class IconLabel;
}

// The first page of the main window: today's figures of the clinic, the state of the link to
// the medical-records system and the latest payments, all computed by the portal in one answer.
class DashboardPage final : public QWidget
{
    Q_OBJECT

public:
    explicit DashboardPage(ApiClient api, QWidget *parent = nullptr);
    ~DashboardPage() override;

    // Loads the figures again; the page shows only its progress indicator meanwhile.
    void reload();

    bool isLoading() const { return m_loading; }
    const QString &errorMessage() const { return m_error; }

    // The figures' grid: columns for a page of the given width and the cards' width-to-height
    // ratio for a number of columns.
    static int metricColumns(int pageWidth);
    static qreal metricAspectRatio(int columns);

private:
    QCoro::Task<void> load();
    void render();
    void renderContent();
    QWidget *buildContent();
    QWidget *buildConnectionCard();
    QWidget *buildRecentCard();

    ApiClient m_api;
    bool m_loading = true;
    QString m_error;
    QJsonObject m_data;
    // Numbers the loads so that the answer of a superseded one is dropped.
    int m_sequence = 0;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_loadingView = nullptr;
    ErrorState *m_errorView = nullptr;
    QScrollArea *m_contentView = nullptr;

    QWidget *m_metricGrid = nullptr;
    MetricCard *m_revenueCard = nullptr;
    MetricCard *m_transactionsCard = nullptr;
    MetricCard *m_openInvoicesCard = nullptr;
    MetricCard *m_schedulesCard = nullptr;
    MetricCard *m_visitsCard = nullptr;
    MetricCard *m_patientsCard = nullptr;

    HardShadowFrame *m_connectionBadge = nullptr;
    Icons::IconLabel *m_connectionIcon = nullptr;
    QLabel *m_connectionTitle = nullptr;
    QLabel *m_connectionMessage = nullptr;
    StatusPill *m_latencyPill = nullptr;

    QStandardItemModel *m_recentModel = nullptr;
    QTableView *m_recentTable = nullptr;
    EmptyState *m_recentEmpty = nullptr;
};
