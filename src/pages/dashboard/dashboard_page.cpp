/*
 * Loads the day's operating figures from the portal and shows them as metric cards, a connection
 * card and a table of recent payments. The constructor builds every widget once and starts the
 * first load; later reloads only put new values into the same widgets. A load stores either the
 * data or an error text and calls render(), which picks the loading, error or content view from
 * that state. A sequence number lets only the newest load change the page when several overlap.
 * The content view is filled from the stored data each time it is shown.
 */
#include "pages/dashboard/dashboard_page.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "core/json/api_values.h"
#include "core/json/record_read.h"
#include "ui/busy_indicator.h"
#include "ui/cell_grid_layout.h"
#include "ui/empty_state.h"
#include "ui/error_state.h"
#include "ui/fitted_table_view.h"
#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"
#include "ui/metric_card.h"
#include "ui/page_header.h"
#include "ui/status_pill.h"
#include "ui/theme.h"
#include "ui/table_cell_delegates.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString dashboardPath = u"/api/v1/ms/dashboard.php"_s;

constexpr int pageMargin = 24;
constexpr int sectionSpacing = 18;
constexpr int metricSpacing = 16;
constexpr int recentRowHeight = 50;

// Badge colours of the connection card: a pale green when the link works, a pale amber when
// it needs a look.
constexpr QColor paleGreen{0xDC, 0xF1, 0xE2};
constexpr QColor paleAmber{0xFF, 0xE8, 0xB3};

// Second line of the patient cell ("RM ...").
constexpr int medicalRecordRole = Qt::UserRole + 1;

// The values are the table's column positions, so their order must match the header labels in
// buildRecentCard(). ColumnCount has to stay last, because it sizes both the model and each row.
enum RecentColumn
{
    DateColumn,
    TransactionColumn,
    PatientColumn,
    MethodColumn,
    AmountColumn,
    ColumnCount
};


// A count as the portal sent it, "0" when it sent none.
QString countText(const QJsonValue &value)
{
    const QString text = valueText(value);
    return text.isEmpty() ? u"0"_s : text;
}

// The patient cell: the name in bold over "RM ..." in small muted text.
class PatientDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style first draws the cell with its text taken out, so background and selection look as
    // in other cells. The two lines are then painted over it by hand.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString name = opt.text;
        opt.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const QRect area =
            style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(2, 0, -2, 0);
        const QFont nameFont = Theme::body(14, 800);
        const QFont noteFont = Theme::body(11.5, 600);
        const QFontMetrics nameMetrics(nameFont);
        const QFontMetrics noteMetrics(noteFont);
        // The two lines and the 1 pixel between them are centred as one block. With heights of 20
        // and 16 the block is 37, so in an area 50 high it starts 6 below the top.
        const int total = nameMetrics.height() + 1 + noteMetrics.height();
        const int top = area.y() + (area.height() - total) / 2;

        // The painter is shared with the cells drawn after this one, so its pen and font must be
        // restored.
        painter->save();
        painter->setPen(Theme::Ink);
        painter->setFont(nameFont);
        painter->drawText(QRect(area.x(), top, area.width(), nameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(name, Qt::ElideRight, area.width()));
        painter->setPen(Theme::Muted);
        painter->setFont(noteFont);
        painter->drawText(
            QRect(area.x(), top + nameMetrics.height() + 1, area.width(), noteMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            noteMetrics.elidedText(index.data(medicalRecordRole).toString(), Qt::ElideRight, area.width()));
        painter->restore();
    }

    // The fonts must stay the same as in paint(), or the column is measured for other text than is
    // drawn. The wider of the two lines decides the width; the additions leave room around the
    // text.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QFontMetrics nameMetrics(Theme::body(14, 800));
        const QFontMetrics noteMetrics(Theme::body(11.5, 600));
        const int width = qMax(nameMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()),
                               noteMetrics.horizontalAdvance(index.data(medicalRecordRole).toString()));
        Q_UNUSED(option);
        return {width + 24, nameMetrics.height() + noteMetrics.height() + 14};
    }
};

// A figure card keeps its icon and texts together in the middle when its cell is taller than
// they need, rather than spreading the texts over the height.
void centreMetricCard(MetricCard *card)
{
    // Relies on the card's layout having a widget first and a nested layout second. A card built
    // in another way is left as it is, without an error.
    QLayout *row = card->layout();
    if (!row || row->count() < 2)
        return;
    if (QWidget *square = row->itemAt(0)->widget())
        row->setAlignment(square, Qt::AlignVCenter);
    if (QLayout *texts = row->itemAt(1)->layout())
        row->setAlignment(texts, Qt::AlignVCenter);
}

QLabel *cardTitle(const QString &text, const QString &objectName)
{
    QLabel *label = Theme::headingLabel(text, 18, 900);
    label->setObjectName(objectName);
    return label;
}

} // namespace

// The content must be built before render() runs, since render() may write into its cards, table
// and labels.
DashboardPage::DashboardPage(ApiClient api, QWidget *parent)
    : QWidget(parent)
    , m_api(std::move(api))
{
    setObjectName(u"dashboardPage"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_loadingView = new QWidget;
    m_loadingView->setObjectName(u"loadingView"_s);
    auto *loadingLayout = new QVBoxLayout(m_loadingView);
    auto *indicator = new BusyIndicator;
    indicator->setObjectName(u"loadingIndicator"_s);
    indicator->setAccessibleName(u"Memuat"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);

    // The error view gets reload() as its callback, so a new attempt takes the same path as the
    // refresh button.
    m_errorView = new ErrorState(QString(), [this] { reload(); });
    m_errorView->setObjectName(u"errorState"_s);

    m_contentView = new QScrollArea;
    m_contentView->setObjectName(u"dashboardScroll"_s);
    m_contentView->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so the page only ever scrolls vertically.
    m_contentView->setWidgetResizable(true);
    m_contentView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_contentView->setWidget(buildContent());

    m_stack = new QStackedLayout(this);
    m_stack->addWidget(m_loadingView);
    m_stack->addWidget(m_errorView);
    m_stack->addWidget(m_contentView);

    // The desktop's stand-in for pulling the list down.
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    // The key works only while the focus is on this page or inside it, so it does not reload the
    // dashboard from elsewhere in the window.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, &DashboardPage::reload);

    render();
    reload();
}

DashboardPage::~DashboardPage() = default;

// The limits themselves belong to the smaller count: 1350 gives three columns and 1351 four, 850
// gives two and 851 three.
int DashboardPage::metricColumns(int pageWidth)
{
    if (pageWidth > 1350)
        return 4;
    if (pageWidth > 850)
        return 3;
    return 2;
}

qreal DashboardPage::metricAspectRatio(int columns)
{
    return columns == 4 ? 2.5 : 2.1;
}

// Starts the load without waiting for it. The callback is empty because load() shows its own
// result. Calling this while a load is running is allowed; the older answer is then dropped.
void DashboardPage::reload()
{
    QCoro::connect(load(), this, [] {});
}

// Everything after the co_await may run when the page is gone or a newer load has started. The
// guarded pointer detects the first case and the sequence number the second. If load 1 answers
// after load 2 has begun, 1 no longer equals m_sequence and its answer is ignored.
QCoro::Task<void> DashboardPage::load()
{
    QPointer self(this);
    const int sequence = ++m_sequence;
    m_loading = true;
    m_error.clear();
    render();

    // The copy lives in the coroutine's own frame, so the request does not depend on a member of a
    // page that may be deleted while it waits.
    const ApiClient api = m_api;
    try {
        const QJsonObject answer = co_await api.get(dashboardPath);
        // The pointer is tested first, because m_sequence is a member and may not be read once the
        // page is deleted. Leaving here also keeps m_loading set for the newer load, which will
        // clear it.
        if (!self || sequence != m_sequence)
            co_return;
        // An answer without a "data" object gives an empty one, and the page then shows zero
        // counts and the empty table state. A failed load does not reach this line, so the earlier
        // data stays stored behind the error view.
        m_data = answer.value(u"data"_s).toObject();
    } catch (const std::exception &error) {
        // A late failure is dropped like a late answer, so it cannot put an error over the result
        // of a newer load.
        if (!self || sequence != m_sequence)
            co_return;
        m_error = ::errorText(error);
    }
    m_loading = false;
    render();
}

// Loading wins over an error and an error over content, so old figures are not shown while a load
// is running or after it failed.
void DashboardPage::render()
{
    if (m_loading) {
        m_stack->setCurrentWidget(m_loadingView);
        return;
    }
    if (!m_error.isEmpty()) {
        m_errorView->setMessage(m_error);
        m_stack->setCurrentWidget(m_errorView);
        return;
    }
    renderContent();
    m_stack->setCurrentWidget(m_contentView);
}

QWidget *DashboardPage::buildContent()
{
    auto *content = new QWidget;
    content->setObjectName(u"dashboardContent"_s);

    auto *refresh = Theme::outlinedButton(u"Perbarui"_s, Icons::Refresh);
    refresh->setObjectName(u"refreshButton"_s);
    connect(refresh, &QPushButton::clicked, this, &DashboardPage::reload);
    auto *header = new PageHeader(
        u"Dashboard"_s, u"Ringkasan operasional hari ini dari Zadeduduro System dan data terhubung."_s,
        {refresh});

    // The cards start without a value; renderContent() fills them once data has arrived.
    m_revenueCard = new MetricCard(u"Pendapatan Hari Ini"_s, QString(), Icons::Payments,
                                   u"Pembayaran berstatus posted"_s);
    m_revenueCard->setObjectName(u"revenueCard"_s);
    m_transactionsCard = new MetricCard(u"Transaksi Hari Ini"_s, QString(), Icons::Receipt);
    m_transactionsCard->setObjectName(u"transactionsCard"_s);
    m_openInvoicesCard = new MetricCard(u"Tagihan Belum Lunas"_s, QString(), Icons::RequestQuote, idr(0));
    m_openInvoicesCard->setObjectName(u"openInvoicesCard"_s);
    m_schedulesCard = new MetricCard(u"Jadwal Hari Ini"_s, QString(), Icons::CalendarToday);
    m_schedulesCard->setObjectName(u"schedulesCard"_s);
    m_visitsCard = new MetricCard(u"Kunjungan Hari Ini"_s, QString(), Icons::EventAvailable);
    m_visitsCard->setObjectName(u"visitsCard"_s);
    m_patientsCard = new MetricCard(u"Total Pasien RM"_s, QString(), Icons::People);
    m_patientsCard->setObjectName(u"patientsCard"_s);

    m_metricGrid = new QWidget;
    m_metricGrid->setObjectName(u"metricGrid"_s);
    // The column count follows the page's width, not the grid's, as the page's layout rule says.
    const QPointer<QWidget> page(this);
    // Should the grid ask for its columns when the page no longer exists, the guarded pointer
    // gives a width of 0 and so two columns.
    auto *grid = new CellGridLayout(
        m_metricGrid, {[page](int) { return DashboardPage::metricColumns(page ? page->width() : 0); },
                       [](int columns) { return DashboardPage::metricAspectRatio(columns); }, metricSpacing, 200, 600});
    // The order of this list is the order in which the cards enter the grid.
    for (MetricCard *card : {m_revenueCard, m_transactionsCard, m_openInvoicesCard, m_schedulesCard,
                             m_visitsCard, m_patientsCard}) {
        centreMetricCard(card);
        grid->addWidget(card);
    }
    // The grid's height depends on its width: six cards need two rows with three or four columns,
    // but three rows with two.
    QSizePolicy gridPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    gridPolicy.setHeightForWidth(true);
    m_metricGrid->setSizePolicy(gridPolicy);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    column->setSpacing(sectionSpacing);
    column->addWidget(header);
    column->addSpacing(4);
    column->addWidget(m_metricGrid);
    column->addSpacing(4);
    column->addWidget(buildConnectionCard());
    column->addWidget(buildRecentCard());
    // The stretch takes up spare height, so the cards stay at the top of a tall window.
    column->addStretch(1);
    return content;
}

QWidget *DashboardPage::buildConnectionCard()
{
    HardShadowFrame *card = Theme::makeCard();
    card->setObjectName(u"connectionCard"_s);

    auto *badge = new HardShadowFrame;
    badge->setObjectName(u"connectionBadge"_s);
    badge->setBorderWidth(1.5);
    badge->setRadius(3);
    badge->setFixedSize(48, 48);
    // Icon, badge colour, texts and pill are set from the portal's answer in renderContent(); what
    // is given here only holds their place.
    m_connectionIcon = new Icons::IconLabel(Icons::CloudOff, 26, Theme::Ink);
    auto *badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(m_connectionIcon, 0, Qt::AlignCenter);
    m_connectionBadge = badge;

    m_connectionTitle = Theme::headingLabel(QString(), 16, 900);
    m_connectionTitle->setObjectName(u"connectionTitle"_s);
    m_connectionMessage = Theme::mutedLabel(QString());
    m_connectionMessage->setObjectName(u"connectionMessage"_s);
    // Lets the user select and copy the connection message.
    m_connectionMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    texts->addWidget(m_connectionTitle);
    texts->addWidget(m_connectionMessage);

    m_latencyPill = new StatusPill(QString());
    m_latencyPill->setObjectName(u"latencyPill"_s);

    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(m_latencyPill, 0, Qt::AlignVCenter);
    return card;
}

QWidget *DashboardPage::buildRecentCard()
{
    HardShadowFrame *card = Theme::makeCard();
    card->setObjectName(u"recentCard"_s);

    // The model belongs to the page and stays for its lifetime; renderContent() only exchanges its
    // rows.
    m_recentModel = new QStandardItemModel(0, ColumnCount, this);
    m_recentModel->setHorizontalHeaderLabels(
        {u"Tanggal"_s, u"Transaksi"_s, u"Pasien"_s, u"Metode"_s, u"Nominal"_s});
    m_recentModel->horizontalHeaderItem(AmountColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *table = new FittedTableView(PatientColumn);
    table->setObjectName(u"recentTable"_s);
    table->setModel(m_recentModel);
    // Only the patient column needs its own delegate, as its cells hold two lines of text.
    table->setItemDelegateForColumn(PatientColumn, new PatientDelegate(table));
    TableCells::setUpList(table, recentRowHeight);
    // The list is for reading only, so keyboard focus skips it.
    table->setFocusPolicy(Qt::NoFocus);
    m_recentTable = table;

    m_recentEmpty = new EmptyState(u"Belum ada transaksi"_s,
                                   u"Pembayaran yang dibuat dari Zadeduduro System akan muncul di sini."_s,
                                   Icons::Receipt);
    m_recentEmpty->setObjectName(u"recentEmpty"_s);

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(4);
    column->addWidget(cardTitle(u"Transaksi Terbaru"_s, u"recentTitle"_s));
    column->addWidget(Theme::mutedLabel(u"Pembayaran terbaru dari tabel keuangan pusat."_s));
    column->addSpacing(10);
    // Table and empty state share this place in the card; renderContent() shows one and hides the
    // other.
    column->addWidget(m_recentTable);
    column->addWidget(m_recentEmpty);
    return card;
}

// Reads everything from m_data anew. A missing "metrics" or "rm_connection" object is read as an
// empty one, so each value falls back to what its formatter gives for an absent field.
void DashboardPage::renderContent()
{
    const QJsonObject metrics = m_data.value(u"metrics"_s).toObject();
    m_revenueCard->setValue(idr(metrics.value(u"today_revenue"_s)));
    m_transactionsCard->setValue(countText(metrics.value(u"today_transactions"_s)));
    m_openInvoicesCard->setValue(countText(metrics.value(u"open_invoices"_s)));
    // The same card shows how many invoices are open as its value and the amount still owed as its
    // note.
    m_openInvoicesCard->setNote(idr(metrics.value(u"outstanding_amount"_s)));
    m_schedulesCard->setValue(countText(metrics.value(u"today_schedules"_s)));
    m_visitsCard->setValue(countText(metrics.value(u"today_visits"_s)));
    m_patientsCard->setValue(countText(metrics.value(u"patient_total"_s)));

    const QJsonObject connection = m_data.value(u"rm_connection"_s).toObject();
    // This one flag drives the icon, badge colour, title and pill, so they cannot contradict each
    // other.
    const bool ok = apiBool(connection.value(u"ok"_s));
    m_connectionIcon->setCode(ok ? Icons::CloudDone : Icons::CloudOff);
    m_connectionBadge->setFillColor(ok ? paleGreen : paleAmber);
    m_connectionTitle->setText(ok ? u"Koneksi Rekam Medis Aktif"_s
                                  : u"Koneksi Rekam Medis Perlu Diperiksa"_s);
    m_connectionMessage->setText(compactName(connection.value(u"message"_s)));
    const QJsonValue latency = connection.value(u"latency_ms"_s);
    // A latency of 42 shows as "42 ms". When the portal sends none, or only blanks, the pill is
    // hidden instead of showing a bare unit.
    const bool hasLatency = isPresent(latency) && !valueText(latency).trimmed().isEmpty();
    m_latencyPill->setStatus(hasLatency ? valueText(latency) + u" ms"_s : QString(), ok, false);
    m_latencyPill->setVisible(hasLatency);

    const QList<QJsonObject> rows = readRecords(m_data.value(u"recent_transactions"_s));
    // Drops the old rows and deletes their items but keeps the header labels, which clear() would
    // remove as well.
    m_recentModel->setRowCount(0);
    for (const QJsonObject &record : rows) {
        const auto cell = [](const QString &text) {
            auto *item = new QStandardItem(text);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            return item;
        };
        const QString transaction = valueText(record.value(u"transaction_no"_s));
        // The list starts with one null pointer per column, so that items can be placed by column
        // name. Every column must be filled before appendRow(), which hands the items over to the
        // model.
        QList<QStandardItem *> items(ColumnCount);
        items[DateColumn] = cell(fmtDateTime(record.value(u"paid_at"_s)));
        items[TransactionColumn] = cell(transaction.isEmpty() ? u"-"_s : transaction);
        items[PatientColumn] = cell(compactName(record.value(u"patient_name"_s)));
        // Stored under its own role beside the name, where PatientDelegate finds it for the second
        // line.
        items[PatientColumn]->setData(QString(u"RM "_s + compactName(record.value(u"no_rm"_s))),
                                      medicalRecordRole);
        items[MethodColumn] = cell(compactName(record.value(u"methods"_s)));
        items[AmountColumn] = cell(idr(record.value(u"amount"_s)));
        // Replaces the left alignment that the helper gave the item, so that amounts line up under
        // their right-aligned header.
        items[AmountColumn]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        items[AmountColumn]->setFont(Theme::body(14, 800));
        m_recentModel->appendRow(items);
    }
    // Both depend on the same list, so exactly one of the two is shown.
    m_recentTable->setVisible(!rows.isEmpty());
    m_recentEmpty->setVisible(rows.isEmpty());
}
