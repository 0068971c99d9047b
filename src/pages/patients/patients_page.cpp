/*
 * Shows the patient register as a table inside a card that switches between loading, error, empty
 * and list views. User actions go to the model, and its changed() signal leads to render(), which
 * refreshes the page from the model's state and rebuilds the table only when the rows' revision
 * differs. The table's first column carries each row's whole JSON record, from which clicks, keys
 * and the menu take their patient. The chosen row is kept in the model by key and painted by a
 * delegate, not by the view's selection.
 */
#include "pages/patients/patients_page.h"

#include "core/format/format.h"
#include "pages/patients/patient_detail_dialog.h"
#include "pages/patients/patient_rows.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_await.h"
#include "ui/empty_state.h"
#include "ui/error_state.h"
#include "ui/fitted_table_view.h"
#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/page_frame.h"
#include "ui/page_header.h"
#include "ui/patient_card_dialog.h"
#include "ui/search_toolbar.h"
#include "ui/theme.h"
#include "ui/table_cell_delegates.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Holds the row's whole JSON object on the item in column 0; the other columns have only their
// text, so readers must ask column 0 whichever cell was hit.
constexpr int recordRole = Qt::UserRole + 1;
// Room that the table adds to every column's content. Names and guardians take what is left of
// the width (at least this much) and end with an ellipsis, so that the card button stays in view
// on a desk's screen; the whole text is in the tooltip.
constexpr int columnPadding = 12;
constexpr int nameMinimumWidth = 150;

// The values index both the items of a row and the heading labels, so a new column needs its place
// in all three. ColumnCount must stay last.
enum Column
{
    RecordNumberColumn,
    NameColumn,
    BirthColumn,
    SexColumn,
    ContactColumn,
    GuardianColumn,
    RegisteredColumn,
    CardColumn,
    ColumnCount
};

// The register's heading keeps the height that the right-click rule counts with.
class FixedHeightHeader final : public QHeaderView
{
public:
    FixedHeightHeader()
        : QHeaderView(Qt::Horizontal)
    {
        // Fixed sections cannot be dragged by the user, so the column widths stay as the program
        // sets them.
        setSectionResizeMode(QHeaderView::Fixed);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setHighlightSections(false);
        setSectionsClickable(false);
    }

    QSize sizeHint() const override { return {QHeaderView::sizeHint().width(), PatientRows::headingHeight}; }
};

QStandardItem *cell(const QString &text, bool bold = false)
{
    auto *item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Not editable, so that the double click that opens the detail does not start a cell editor.
    item->setEditable(false);
    if (bold)
        item->setFont(Theme::body(14, 800));
    return item;
}

} // namespace

// Paints the chosen row in the primary container colour and the row under the pointer lighter;
// nothing else of a row changes.
class PatientRowDelegate final : public QStyledItemDelegate
{
public:
    // A fixed width above 0 is the column's width whatever its texts need.
    PatientRowDelegate(PatientsPage *page, int fixedWidth)
        : QStyledItemDelegate(page)
        , m_page(page)
        , m_fixedWidth(fixedWidth)
    {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize natural = QStyledItemDelegate::sizeHint(option, index);
        // The height stays the natural one, as only the width is fixed. With a width of 150, a
        // long name does not widen its column's hint.
        return m_fixedWidth > 0 ? QSize(m_fixedWidth, natural.height()) : natural;
    }

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills in the state, so the flags can only be cleared after it.
        QStyledItemDelegate::initStyleOption(option, index);
        // The chosen row is the page's own, not the view's selection.
        option->state &= ~QStyle::State_Selected;
        // No focus frame is needed: moving the current cell chooses its row, and the tint shows
        // that.
        option->state &= ~QStyle::State_HasFocus;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The table's style sheet draws the cell without a background of its own, so the tint
        // goes under it.
        QColor tint = Theme::Blue;
        // The chosen row is tested first, so it keeps its stronger tint while the pointer is over
        // it.
        if (index.row() == m_page->selectedRow())
            tint.setAlphaF(0.68f);
        else if (index.row() == m_page->hoveredRow())
            tint.setAlphaF(0.28f);
        else
            tint = Qt::transparent;
        if (tint.alpha() > 0)
            painter->fillRect(option.rect, tint);
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    PatientsPage *m_page;
    int m_fixedWidth;
};

// Builds the widgets, wires them to the model and then starts the first load. The model and the
// item model have the page as parent.
PatientsPage::PatientsPage(ApiClient api, QWidget *parent)
    : QWidget(parent)
    , m_model(new PatientsModel(std::move(api), this))
    , m_search(new SearchToolbar(u"Cari No. RM, nama, identitas, telepon..."_s))
    , m_states(new QStackedWidget)
    , m_loadingIndicator(new BusyIndicator)
    , m_errorState(new ErrorState(QString(), [this] { m_model->reload(); }))
    , m_emptyState(new EmptyState(u"Pasien tidak ditemukan"_s, u"Tidak ada pasien yang sesuai pencarian."_s,
                                  Icons::People))
    , m_listView(new QWidget)
    , m_totalLabel(new QLabel)
    , m_pageLabel(new QLabel)
    , m_table(new FittedTableView(NameColumn, columnPadding))
    , m_rows(new QStandardItemModel(0, ColumnCount, this))
    , m_previousButton(Theme::outlinedButton(u"Sebelumnya"_s, Icons::ChevronLeft))
    , m_nextButton(Theme::outlinedButton(u"Selanjutnya"_s, Icons::ChevronRight))
{
    setObjectName(u"patientsPage"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *header = new PageHeader(
        u"Data Pasien"_s,
        u"Sumber resmi: database Rekam Medis. Klik kanan pada data pasien untuk membuka Detail Pasien atau KIP."_s);
    m_search->setObjectName(u"patientSearch"_s);
    m_search->input()->setAccessibleName(u"Cari pasien"_s);
    m_search->button()->setAccessibleName(u"Cari"_s);

    // The states of the list, one at a time inside the card.
    auto *loadingView = new QWidget;
    loadingView->setObjectName(u"loadingView"_s);
    loadingView->setMinimumHeight(240);
    auto *loadingLayout = new QVBoxLayout(loadingView);
    m_loadingIndicator->setObjectName(u"loadingIndicator"_s);
    m_loadingIndicator->setAccessibleName(u"Memuat data pasien"_s);
    loadingLayout->addWidget(m_loadingIndicator, 0, Qt::AlignCenter);
    m_errorState->setObjectName(u"patientsError"_s);
    m_emptyState->setObjectName(u"patientsEmpty"_s);

    m_totalLabel->setObjectName(u"totalLabel"_s);
    m_totalLabel->setFont(Theme::body(15, 900));
    m_pageLabel->setObjectName(u"pageLabel"_s);
    m_pageLabel->setFont(Theme::body(13, 700));
    m_pageLabel->setStyleSheet(u"color: %1;"_s.arg(Theme::Muted.name()));
    auto *summary = new QHBoxLayout;
    summary->addWidget(m_totalLabel);
    summary->addStretch(1);
    summary->addWidget(m_pageLabel);

    m_table->setObjectName(u"patientsTable"_s);
    m_table->setAccessibleName(u"Daftar pasien"_s);
    m_table->setHorizontalHeader(new FixedHeightHeader);
    m_table->setModel(m_rows);
    // A view does not take ownership of its delegates, so they have the page as parent. A column's
    // own delegate goes before this general one, which is why names and guardians can have a fixed
    // width.
    m_table->setItemDelegate(new PatientRowDelegate(this, 0));
    m_table->setItemDelegateForColumn(NameColumn, new PatientRowDelegate(this, nameMinimumWidth));
    m_table->setItemDelegateForColumn(GuardianColumn, new PatientRowDelegate(this, nameMinimumWidth));
    TableCells::setUpList(m_table, PatientRows::rowHeight);
    // Without tracking, moves arrive only while a button is held, and the row under the pointer
    // would not be tinted.
    m_table->setMouseTracking(true);
    m_table->viewport()->setCursor(Qt::PointingHandCursor);
    // Two filters are needed: the viewport receives the mouse events, the table itself the key
    // presses and the keyboard's menu request.
    m_table->viewport()->installEventFilter(this);
    m_table->installEventFilter(this);
    m_rows->setHorizontalHeaderLabels({u"No. RM"_s, u"Nama Pasien"_s, u"Tanggal Lahir"_s, u"JK"_s,
                                       u"Kontak"_s, u"Penanggung Jawab"_s, u"Terdaftar"_s, u"KIP"_s});

    QHBoxLayout *pager = PageFrame::pager(m_previousButton, m_nextButton);

    m_listView->setObjectName(u"listView"_s);
    auto *listLayout = new QVBoxLayout(m_listView);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(12);
    listLayout->addLayout(summary);
    listLayout->addWidget(m_table);
    listLayout->addLayout(pager);
    // The stack is as high as its tallest state; the list keeps to the top of it.
    listLayout->addStretch(1);

    // The loading view must be added first, because render() selects it by index 0.
    m_states->addWidget(loadingView);
    m_states->addWidget(m_errorState);
    m_states->addWidget(m_emptyState);
    m_states->addWidget(m_listView);

    HardShadowFrame *card = PageFrame::card(m_states, u"patientsCard"_s);
    PageFrame::scrollingPage(this, PageFrame::column({header, m_search, card}, u"patientsContent"_s),
                             u"patientsScroll"_s);

    connect(m_search, &SearchToolbar::searched, m_model, &PatientsModel::search);
    // Also the clear button's change, which is no edit: an emptied field lists everyone again.
    connect(m_search->input(), &QLineEdit::textChanged, m_model, &PatientsModel::setSearchText);
    // The page is read at the click, so it counts from the page last answered. The button is
    // disabled while there is no previous page.
    connect(m_previousButton, &QPushButton::clicked, this,
            [this] { m_model->showPage(m_model->list().page - 1); });
    connect(m_nextButton, &QPushButton::clicked, this,
            [this] { m_model->showPage(m_model->list().page + 1); });
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        m_model->selectPatient(m_rows->item(index.row(), 0)->data(recordRole).toJsonObject());
    });
    // The keyboard chooses rows as the mouse does, so the highlight shows where it is.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // The current index can become invalid when the rows are removed, and item()
                // returns null for row -1.
                if (current.isValid())
                    m_model->selectPatient(m_rows->item(current.row(), 0)->data(recordRole).toJsonObject());
            });
    // The first click of the pair has already chosen the row through clicked.
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        QCoro::connect(m_model->showDetail(m_rows->item(index.row(), 0)->data(recordRole).toJsonObject()),
                       this, [] {});
    });

    m_model->setDetailDisplay([this](QJsonObject record) { return showDetailDialog(std::move(record)); });
    m_model->setCardDisplay([this](QString code, QString name, PatientKipData data) {
        return showPatientKipDialog(std::move(code), std::move(name), this, std::move(data));
    });
    connect(m_model, &PatientsModel::noticePosted, this,
            [this](const QString &text) { showNotice(this, text); });
    // Connected before the first search, because a load emits changed() before it waits for the
    // portal.
    connect(m_model, &PatientsModel::changed, this, &PatientsPage::render);

    // The model starts out as loading, so this first pass shows the loading view.
    render();
    m_model->search();
}

PatientsPage::~PatientsPage() = default;

QMenu *PatientsPage::quickMenu() const
{
    return m_menu;
}

int PatientsPage::selectedRow() const
{
    // The row is looked up by key each time, so the choice survives a reload that moves the
    // patient, and gives -1 while the patient is not on the page shown. Of two rows with the same
    // key, the first is taken.
    const QString key = m_model->selectedKey();
    if (key.isEmpty())
        return -1;
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        if (PatientRows::patientKey(m_rows->item(row, 0)->data(recordRole).toJsonObject()) == key)
            return row;
    }
    return -1;
}

QCoro::Task<void> PatientsPage::showDetailDialog(QJsonObject record)
{
    // The dialog is a child of the page and may be destroyed with it during the wait, so the
    // pointer is checked again afterwards. The model counts the detail as open until this
    // coroutine ends.
    QPointer dialog = new PatientDetailDialog(std::move(record), this);
    co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
}

bool PatientsPage::openQuickMenuAt(const QPoint &tablePosition)
{
    // The heading counts: the rule measures from the table's top edge.
    const int y = tablePosition.y() - m_table->frameWidth();
    // The frame is taken off first: with a frame of 1, a position of 111 becomes 110, and (110 -
    // 52) / 58 = 1 is the second row. The heading and the space below the last row give no row.
    const std::optional<int> row = PatientRows::rowAtHeight(y, m_rows->rowCount());
    if (!row)
        return false;
    openQuickMenu(*row, m_table->mapToGlobal(tablePosition));
    return true;
}

void PatientsPage::openQuickMenu(int row, const QPoint &globalPosition)
{
    const QJsonObject record = m_rows->item(row, 0)->data(recordRole).toJsonObject();
    // Choosing the row first lets the highlight show which patient the menu is about.
    m_model->selectPatient(record);
    // An open menu is closed before its pointer is replaced, so that two menus do not stand side
    // by side.
    if (m_menu)
        m_menu->close();
    m_menu = new QMenu(this);
    m_menu->setObjectName(u"patientQuickMenu"_s);
    m_menu->setAccessibleName(u"Aksi pasien"_s);
    // Each opening builds a new menu, so a closed one deletes itself instead of staying a child of
    // the page.
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *detail = m_menu->addAction(Icons::icon(Icons::Visibility), u"Detail Pasien"_s);
    detail->setObjectName(u"detailAction"_s);
    QAction *card = m_menu->addAction(Icons::icon(Icons::Badge), u"KIP"_s);
    card->setObjectName(u"kipAction"_s);
    // Read once as the menu opens; should a card begin to open meanwhile, showKip() ignores the
    // second request.
    card->setEnabled(!m_model->isOpeningCard());
    // Enter at once opens the record, also when the menu came from the keyboard.
    m_menu->setActiveAction(detail);
    // The record is captured by value, since popup() returns at once and the rows may be rebuilt
    // while the menu is open.
    connect(detail, &QAction::triggered, this,
            [this, record] { QCoro::connect(m_model->showDetail(record), this, [] {}); });
    connect(card, &QAction::triggered, this,
            [this, record] { QCoro::connect(m_model->showKip(record), this, [] {}); });
    m_menu->popup(globalPosition);
}

// Returning true keeps an event from the view; what ends at the last line goes on to it, so its
// own handling of clicks and keys still works.
bool PatientsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::RightButton) {
                // The viewport starts below the heading, whereas openQuickMenuAt counts from the
                // table's outer edge, so the position is converted first.
                const QPoint inTable = m_table->viewport()->mapTo(m_table, mouse->position().toPoint());
                openQuickMenuAt(inTable);
                // Taken even where no row was hit, so a right press does not move the view's
                // current cell.
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            // rowAt() takes viewport coordinates, which the event already has, and gives -1 below
            // the last row, so the tint goes out there.
            const int row = m_table->rowAt(static_cast<QMouseEvent *>(event)->position().toPoint().y());
            // Moves within one row cause no repaint.
            if (row != m_hoveredRow) {
                m_hoveredRow = row;
                m_table->viewport()->update();
            }
            break;
        }
        case QEvent::Leave:
            // No further move arrives once the pointer is outside, so the tint has to be removed
            // here.
            m_hoveredRow = -1;
            m_table->viewport()->update();
            break;
        case QEvent::ContextMenu:
            // The right button was handled on press; only the keyboard's menu key comes here.
            return static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Mouse;
        default:
            break;
        }
    } else if (watched == m_table) {
        if (event->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
            // Without a current cell the menu opens for the first row. In an empty table 0 is not
            // below the row count, and no menu appears.
            const int row = m_table->currentIndex().isValid() ? m_table->currentIndex().row() : 0;
            if (row < m_rows->rowCount()) {
                const QRect rect = m_table->visualRect(m_rows->index(row, NameColumn));
                // There is no pointer position to go by, so the menu opens at the middle of the
                // row's name cell.
                openQuickMenu(row, m_table->viewport()->mapToGlobal(rect.center()));
            }
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Enter without a current cell passes on to the view.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_table->currentIndex().isValid()) {
                const QJsonObject record =
                    m_rows->item(m_table->currentIndex().row(), 0)->data(recordRole).toJsonObject();
                QCoro::connect(m_model->showDetail(record), this, [] {});
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Replaces all table rows with those of the model's list, and puts a card button into the last
// cell of each.
void PatientsPage::rebuildRows()
{
    // Stored before the rows change: should a change of the current row lead back to render(), the
    // revisions already match and no second rebuild starts inside this one.
    m_builtRevision = m_model->rowsRevision();
    // The buttons go with the rows they sit in, so their pointers must be dropped before the
    // removal.
    m_cardButtons.clear();
    // Removing the rows keeps the heading labels, which clear() would take away as well.
    m_rows->removeRows(0, m_rows->rowCount());
    const QList<QJsonObject> &rows = m_model->list().rows;
    for (const QJsonObject &row : rows) {
        // Starts with a null pointer for each column; the lines below fill all eight, and
        // appendRow() hands the items to the model.
        QList<QStandardItem *> items(ColumnCount);
        items[RecordNumberColumn] = cell(compactName(row.value(u"no_rm"_s)), true);
        items[RecordNumberColumn]->setData(row, recordRole);
        items[NameColumn] = cell(compactName(row.value(u"nama_pasien"_s)));
        items[NameColumn]->setToolTip(items[NameColumn]->text());
        items[BirthColumn] = cell(fmtDate(row.value(u"tgl_lahir"_s)));
        items[SexColumn] = cell(compactName(row.value(u"jenis_kelamin"_s)));
        items[ContactColumn] = cell(compactName(row.value(u"no_telp"_s)));
        items[GuardianColumn] = cell(PatientRows::guardianText(row));
        items[GuardianColumn]->setToolTip(items[GuardianColumn]->text());
        items[RegisteredColumn] = cell(fmtDate(row.value(u"tgl_reg"_s)));
        // The cell has no text because the button is laid over it.
        items[CardColumn] = cell(QString());
        m_rows->appendRow(items);

        auto *button = new QPushButton;
        button->setObjectName(u"kipButton"_s);
        Theme::setButtonVariant(button, Theme::ButtonVariant::Icon);
        button->setIcon(Icons::icon(Icons::Badge));
        button->setIconSize(QSize(22, 22));
        button->setToolTip(u"Lihat atau cetak KIP"_s);
        button->setAccessibleName(u"Lihat atau cetak KIP"_s);
        button->setAccessibleDescription(compactName(row.value(u"nama_pasien"_s)));
        button->setAutoDefault(false);
        // A click on the button does not reach the table, so it chooses the row itself. The row is
        // captured by value because the next load replaces the list.
        connect(button, &QPushButton::clicked, this, [this, row] {
            m_model->selectPatient(row);
            QCoro::connect(m_model->showKip(row), this, [] {});
        });
        auto *holder = new QWidget;
        auto *holderLayout = new QHBoxLayout(holder);
        holderLayout->setContentsMargins(6, 0, 6, 0);
        holderLayout->addWidget(button, 0, Qt::AlignCenter);
        // Possible only after appendRow(), as the index must exist. The view takes ownership of
        // the holder and the button in it.
        m_table->setIndexWidget(m_rows->index(m_rows->rowCount() - 1, CardColumn), holder);
        m_cardButtons.append(button);
    }
    // Runs once at the end, when the texts and buttons of all rows are in place.
    m_table->refit();
}

// Brings the whole page in line with the model and may be called at any time. Buttons and rows are
// not recreated when only the choice, a flag or the loading state changed.
void PatientsPage::render()
{
    if (m_builtRevision != m_model->rowsRevision())
        rebuildRows();
    const PagedList &list = m_model->list();
    // The order decides: the model keeps its old rows during a load and after a failure, so
    // loading and error must be tested before the rows are.
    if (m_model->isLoading())
        m_states->setCurrentIndex(0);
    else if (!m_model->errorMessage().isEmpty()) {
        m_errorState->setMessage(m_model->errorMessage());
        m_states->setCurrentWidget(m_errorState);
    } else if (list.rows.isEmpty())
        m_states->setCurrentWidget(m_emptyState);
    else
        m_states->setCurrentWidget(m_listView);

    // While a load runs or after it fails, these still describe the last page answered, like the
    // rows.
    m_totalLabel->setText(QString::number(list.total) + u" pasien"_s);
    m_pageLabel->setText(u"Halaman "_s + QString::number(list.page) + u" / "_s + QString::number(list.pages));
    const bool loading = m_model->isLoading();
    // Paging is locked during a load, since the next page would be counted from the old one.
    m_previousButton->setEnabled(!loading && list.hasPrevious());
    m_nextButton->setEnabled(!loading && list.hasNext());
    // One card opens at a time, so the buttons of all rows are locked together, not just the one
    // pressed.
    for (QPushButton *button : std::as_const(m_cardButtons))
        button->setEnabled(!m_model->isOpeningCard());
    // The view does not know of the chosen key, so it must be told to repaint when the choice
    // moves.
    m_table->viewport()->update();
}
