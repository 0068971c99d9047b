#pragma once

#include "core/api/api_client.h"
#include "pages/sktm/sktm_model.h"

#include <QWidget>

class EmptyState;
class ErrorState;
class FittedTableView;
class PageHeader;
class QStackedWidget;
class QStandardItemModel;
class SearchToolbar;

// "Data SKTM": the low-income certificates registered in the portal, with their period, discount
// and covered services, read only and searched by record number, name or certificate number.
class SktmPage final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int servicesWidth = 320;

    explicit SktmPage(ApiClient api, QWidget *parent = nullptr);
    ~SktmPage() override;

    SktmModel *model() const { return m_model; }

private:
    void render();
    void rebuildRows();

    SktmModel *m_model;
    int m_builtRevision = -1;
    PageHeader *m_header;
    SearchToolbar *m_search;
    QStackedWidget *m_states;
    ErrorState *m_errorState;
    EmptyState *m_emptyState;
    FittedTableView *m_table;
    QStandardItemModel *m_rows;
};
