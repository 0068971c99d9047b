/*
 * Lists the SKTM records in a table under a search bar, with loading, error and empty views in the
 * same card. Typing only stores the text in the model; a search, the error view's callback or the
 * opening of the page starts a load. The model reports its progress with changed(), and render()
 * updates subtitle, button and view from it, rebuilding the rows only when their revision has
 * moved.
 */
#include "pages/sktm/sktm_page.h"

#include "core/format/format.h"
#include "pages/sktm/sktm_rules.h"
#include "ui/busy_indicator.h"
#include "ui/empty_state.h"
#include "ui/error_state.h"
#include "ui/fitted_table_view.h"
#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"
#include "ui/page_frame.h"
#include "ui/page_header.h"
#include "ui/search_toolbar.h"
#include "ui/table_cell_delegates.h"
#include "ui/theme.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int rowHeight = 54;
constexpr int columnPadding = 24;

// The header labels follow this order; ColumnCount must remain last, since it gives the number of
// columns.
enum Column
{
    PatientColumn,
    CodeColumn,
    ValidityColumn,
    DiscountColumn,
    ServicesColumn,
    StatusColumn,
    ColumnCount
};

QStandardItem *cell(const QString &text, bool bold = false)
{
    auto *item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    item->setEditable(false);
    if (bold)
        item->setFont(Theme::body(14, 800));
    return item;
}

} // namespace

SktmPage::SktmPage(ApiClient api, QWidget *parent)
    : QWidget(parent)
    , m_model(new SktmModel(std::move(api), this))
    , m_header(new PageHeader(u"Data SKTM"_s, SktmRules::subtitle(0)))
    , m_search(new SearchToolbar(u"Cari No. RM, pasien atau nomor SKTM..."_s))
    , m_states(new QStackedWidget)
    , m_errorState(new ErrorState(QString(), [this] { m_model->reload(); }))
    , m_emptyState(new EmptyState(
          u"Belum ada SKTM"_s,
          u"Data SKTM dari Vevozivi Reruvo akan tampil di sini setelah tersimpan untuk klinik ini."_s,
          Icons::Description))
    , m_table(new FittedTableView(CodeColumn, columnPadding))
    , m_rows(new QStandardItemModel(0, ColumnCount, this))
{
    setObjectName(u"sktmPage"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_search->setObjectName(u"sktmSearch"_s);
    m_search->input()->setAccessibleName(u"Cari SKTM"_s);
    m_search->button()->setAccessibleName(u"Cari"_s);

    auto *loadingView = new QWidget;
    loadingView->setObjectName(u"loadingView"_s);
    loadingView->setMinimumHeight(240);
    auto *loadingLayout = new QVBoxLayout(loadingView);
    auto *indicator = new BusyIndicator;
    indicator->setAccessibleName(u"Memuat data SKTM"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);
    m_errorState->setObjectName(u"sktmError"_s);
    m_emptyState->setObjectName(u"sktmEmpty"_s);

    m_table->setObjectName(u"sktmTable"_s);
    m_table->setAccessibleName(u"Daftar SKTM"_s);
    m_table->setModel(m_rows);
    TableCells::setUpList(m_table, rowHeight);
    // Draws the name with the record number below it, which rebuildRows() stores under
    // SecondLineRole.
    m_table->setItemDelegateForColumn(PatientColumn, new TableCells::TwoLineDelegate(m_table));
    m_table->setItemDelegateForColumn(
        ServicesColumn, new TableCells::FixedWidthDelegate(servicesWidth - columnPadding, m_table));
    m_table->setItemDelegateForColumn(StatusColumn, new TableCells::PillDelegate(m_table));
    m_rows->setHorizontalHeaderLabels(
        {u"Pasien"_s, u"No. SKTM"_s, u"Berlaku"_s, u"Diskon"_s, u"Layanan"_s, u"Status"_s});

    // Must remain at index 0, by which render() shows it.
    m_states->addWidget(loadingView);
    m_states->addWidget(m_errorState);
    m_states->addWidget(m_emptyState);
    m_states->addWidget(m_table);
    HardShadowFrame *card = PageFrame::card(m_states, u"sktmCard"_s);
    PageFrame::scrollingPage(this, PageFrame::column({m_header, m_search, card}, u"sktmContent"_s), u"sktmScroll"_s);

    // Keeps the model's text current with each edit, so that reload() needs no argument and
    // searches for what the field holds.
    connect(m_search->input(), &QLineEdit::textChanged, m_model, &SktmModel::setSearchText);
    connect(m_search, &SearchToolbar::searched, m_model, &SktmModel::reload);
    connect(m_model, &SktmModel::changed, this, &SktmPage::render);
    render();
    m_model->reload();
}

SktmPage::~SktmPage() = default;

// Replaces all rows with the model's current ones. Only rows are removed, so the header labels set
// in the constructor stay.
void SktmPage::rebuildRows()
{
    m_builtRevision = m_model->rowsRevision();
    m_rows->removeRows(0, m_rows->rowCount());
    for (const QJsonObject &record : m_model->rows()) {
        QList<QStandardItem *> items(ColumnCount);
        const QString name = compactName(record.value(u"patient_name"_s));
        const QString rm = u"RM "_s + compactName(record.value(u"no_rm"_s));
        items[PatientColumn] = cell(name);
        items[PatientColumn]->setData(rm, TableCells::SecondLineRole);
        // The second line sits in a role of its own, so it is joined in here for screen readers:
        // name "A" with number 12 gives "A, RM 12".
        items[PatientColumn]->setData(QString(name + u", "_s + rm), Qt::AccessibleTextRole);
        items[CodeColumn] = cell(compactName(record.value(u"sktm_code"_s)));
        items[ValidityColumn] = cell(SktmRules::validityText(record));
        items[DiscountColumn] = cell(SktmRules::discountText(record), true);
        const QString services = SktmRules::servicesText(record);
        items[ServicesColumn] = cell(services);
        // The column has a fixed width, so the tooltip carries the full text.
        items[ServicesColumn]->setToolTip(services);
        items[StatusColumn] = cell(compactName(record.value(u"status"_s)));
        // The pill's words are the record's own status, while its tone follows isActive(). The
        // enum is stored as an int in the item's data.
        items[StatusColumn]->setData(static_cast<int>(SktmRules::isActive(record)
                                                          ? TableCells::Tone::Positive
                                                          : TableCells::Tone::Neutral),
                                     TableCells::PillToneRole);
        m_rows->appendRow(items);
    }
    m_table->refit();
}

void SktmPage::render()
{
    if (m_builtRevision != m_model->rowsRevision())
        rebuildRows();
    // The total can exceed the rows in the table, as the request asks for at most 100: 250 matches
    // may give 100 rows and a subtitle for 250. After a failed load the last total stays.
    m_header->setSubtitle(SktmRules::subtitle(m_model->total()));
    m_search->button()->setEnabled(!m_model->isLoading());
    // The checks go from loading to error to empty, so the empty message appears only after a load
    // that succeeded without rows.
    if (m_model->isLoading())
        m_states->setCurrentIndex(0);
    else if (!m_model->errorMessage().isEmpty()) {
        m_errorState->setMessage(m_model->errorMessage());
        m_states->setCurrentWidget(m_errorState);
    } else if (m_model->rows().isEmpty())
        m_states->setCurrentWidget(m_emptyState);
    else
        m_states->setCurrentWidget(m_table);
}
