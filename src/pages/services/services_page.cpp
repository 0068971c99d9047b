/*
 * Shows the service catalogue as a read-only table inside a card that switches between loading,
 * error, empty and list views. The model's changed() signal drives render(), which picks the view
 * and calls rebuildRows() only when the model's revision differs from the one already built. The
 * refresh button, the refresh shortcut and the error view's callback all go back to the model's
 * reload(), so new data reaches the page along one path.
 */
#include "pages/services/services_page.h"

#include "core/format/format.h"
#include "pages/services/services_rules.h"
#include "ui/busy_indicator.h"
#include "ui/empty_state.h"
#include "ui/error_state.h"
#include "ui/fitted_table_view.h"
#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"
#include "ui/page_frame.h"
#include "ui/page_header.h"
#include "ui/table_cell_delegates.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int rowHeight = 46;
// Room that the table adds to every column's content. The names take what is left of the width
// (at least this much) and end long ones with an ellipsis, so that the package contents stay in
// view on a desk's screen.
constexpr int columnPadding = 16;
constexpr int nameMinimumWidth = 180;

// The order must match the header labels set in the constructor. ColumnCount stays last because it
// sizes both the model and each row's item list.
enum Column
{
    CodeColumn,
    NameColumn,
    CategoryColumn,
    KindColumn,
    SessionsColumn,
    PriceColumn,
    ComponentsColumn,
    ColumnCount
};

// The item has no owner until appendRow() hands it to the model.
QStandardItem *cell(const QString &text, bool bold = false, bool right = false)
{
    auto *item = new QStandardItem(text);
    item->setTextAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    item->setEditable(false);
    if (bold)
        item->setFont(Theme::body(14, 800));
    return item;
}

} // namespace

ServicesPage::ServicesPage(ApiClient api, QWidget *parent)
    : QWidget(parent)
    , m_model(new ServicesModel(std::move(api), this))
    , m_refreshButton(Theme::outlinedButton(u"Perbarui"_s, Icons::Refresh))
    , m_states(new QStackedWidget)
    , m_errorState(new ErrorState(QString(), [this] { m_model->reload(); }))
    , m_emptyState(new EmptyState(u"Belum ada layanan"_s,
                                  u"Buat Data Layanan terlebih dahulu di Vevozivi Reruvo."_s,
                                  Icons::MedicalServices))
    , m_listView(new QWidget)
    , m_countLabel(new QLabel)
    , m_table(new FittedTableView(NameColumn, columnPadding))
    , m_rows(new QStandardItemModel(0, ColumnCount, this))
{
    setObjectName(u"servicesPage"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_refreshButton->setObjectName(u"refreshButton"_s);
    auto *header = new PageHeader(
        u"Data Layanan"_s,
        u"Master layanan dan harga berasal dari Vevozivi Reruvo. Perubahan master tetap dilakukan dari Vevozivi Reruvo."_s,
        {m_refreshButton});

    auto *loadingView = new QWidget;
    loadingView->setObjectName(u"loadingView"_s);
    loadingView->setMinimumHeight(240);
    auto *loadingLayout = new QVBoxLayout(loadingView);
    auto *indicator = new BusyIndicator;
    indicator->setAccessibleName(u"Memuat data layanan"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);
    m_errorState->setObjectName(u"servicesError"_s);
    m_emptyState->setObjectName(u"servicesEmpty"_s);

    m_countLabel->setObjectName(u"countLabel"_s);
    m_countLabel->setFont(Theme::body(15, 900));

    m_table->setObjectName(u"servicesTable"_s);
    m_table->setAccessibleName(u"Daftar layanan"_s);
    m_table->setModel(m_rows);
    TableCells::setUpList(m_table, rowHeight);
    m_table->setItemDelegateForColumn(NameColumn,
                                      new TableCells::FixedWidthDelegate(nameMinimumWidth, m_table));
    // The table adds its padding again, so 300 - 16 = 284 for the delegate gives a column 300 wide
    // in total.
    m_table->setItemDelegateForColumn(
        ComponentsColumn, new TableCells::FixedWidthDelegate(componentsWidth - columnPadding, m_table));
    m_rows->setHorizontalHeaderLabels({u"Kode"_s, u"Nama Layanan"_s, u"Kategori"_s, u"Jenis"_s, u"Sesi"_s,
                                       u"Harga"_s, u"Komponen Paket"_s});
    m_rows->horizontalHeaderItem(PriceColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_listView->setObjectName(u"listView"_s);
    auto *listLayout = new QVBoxLayout(m_listView);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(12);
    listLayout->addWidget(m_countLabel);
    listLayout->addWidget(m_table);
    // The loading view has to be added first: render() selects it by index 0, while the others are
    // found by their member pointers.
    m_states->addWidget(loadingView);
    m_states->addWidget(m_errorState);
    m_states->addWidget(m_emptyState);
    m_states->addWidget(m_listView);
    HardShadowFrame *card = PageFrame::card(m_states, u"servicesCard"_s);
    PageFrame::scrollingPage(this, PageFrame::column({header, card}, u"servicesContent"_s), u"servicesScroll"_s);

    connect(m_refreshButton, &QPushButton::clicked, m_model, &ServicesModel::reload);
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    // Limits the shortcut to times when the focus is on this page or one of its children.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] {
        // The shortcut stays enabled while the button is greyed out, so it checks for a running
        // load itself.
        if (!m_model->isLoading())
            m_model->reload();
    });
    connect(m_model, &ServicesModel::changed, this, &ServicesPage::render);
    // The model starts out as loading, so this first call shows the busy indicator before the
    // request is made.
    render();
    m_model->reload();
}

ServicesPage::~ServicesPage() = default;

// Refills the table from the model's list, then refits the columns to the new content.
// removeRows() keeps the header labels, which clear() on the item model would drop as well.
void ServicesPage::rebuildRows()
{
    m_builtRevision = m_model->servicesRevision();
    m_rows->removeRows(0, m_rows->rowCount());
    for (const QJsonObject &service : m_model->services()) {
        // Starts as null pointers, so each column needs its assignment below before the row is
        // appended.
        QList<QStandardItem *> items(ColumnCount);
        items[CodeColumn] = cell(compactName(service.value(u"service_code"_s)), true);
        items[NameColumn] = cell(compactName(service.value(u"service_name"_s)));
        // Long names are cut with an ellipsis; the tooltip still shows them in full.
        items[NameColumn]->setToolTip(items[NameColumn]->text());
        items[CategoryColumn] = cell(compactName(service.value(u"service_type_label"_s)));
        items[KindColumn] = cell(compactName(service.value(u"offering_type"_s)));
        items[SessionsColumn] = cell(ServicesRules::sessionCountText(service));
        items[PriceColumn] = cell(idr(service.value(u"base_price"_s)), true, true);
        const QString components = ServicesRules::componentsText(service);
        items[ComponentsColumn] = cell(components);
        items[ComponentsColumn]->setToolTip(components);
        m_rows->appendRow(items);
    }
    m_table->refit();
}

void ServicesPage::render()
{
    // The built revision starts at -1 and the model's at 0, so the first call builds. Later, the
    // start of a load or a failure sends changed() with the revision unchanged, and the rows are
    // left alone.
    if (m_builtRevision != m_model->servicesRevision())
        rebuildRows();
    m_refreshButton->setEnabled(!m_model->isLoading());
    // Loading wins over an error, and an error over an empty list. A first load that fails
    // therefore shows the error, although the list is empty too.
    if (m_model->isLoading())
        m_states->setCurrentIndex(0);
    else if (!m_model->errorMessage().isEmpty()) {
        m_errorState->setMessage(m_model->errorMessage());
        m_states->setCurrentWidget(m_errorState);
    } else if (m_model->services().isEmpty())
        m_states->setCurrentWidget(m_emptyState);
    else
        m_states->setCurrentWidget(m_listView);
    m_countLabel->setText(QString::number(m_model->services().size()) + u" layanan"_s);
}
