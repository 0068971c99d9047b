#pragma once

#include "core/api/api_client.h"
#include "pages/services/services_model.h"

#include <QWidget>

class EmptyState;
class ErrorState;
class FittedTableView;
class QLabel;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;

// "Data Layanan": the clinic's services and packages with their prices and contents, read only;
// the catalogue itself is kept in the portal.
class ServicesPage final : public QWidget
{
    Q_OBJECT

public:
    explicit ServicesPage(ApiClient api, QWidget *parent = nullptr);
    ~ServicesPage() override;

    ServicesModel *model() const { return m_model; }

    static constexpr int componentsWidth = 300;

private:
    void render();
    void rebuildRows();

    ServicesModel *m_model;
    int m_builtRevision = -1;
    QPushButton *m_refreshButton;
    QStackedWidget *m_states;
    ErrorState *m_errorState;
    EmptyState *m_emptyState;
    QWidget *m_listView;
    QLabel *m_countLabel;
    FittedTableView *m_table;
    QStandardItemModel *m_rows;
};
