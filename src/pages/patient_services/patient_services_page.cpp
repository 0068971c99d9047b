/*
 * Shows patient service records in a table with group buttons, search and paging, and runs the
 * dialogs that change them. The constructor builds the widgets once; after that each changed() of
 * the model leads to render(), which copies the model's state into them and rebuilds a table only
 * when the model's revision has moved. User input goes the other way: it asks the model for a
 * load, or starts a coroutine that opens a dialog, sends a request where needed and reloads the
 * list on success. These coroutines can outlive the page, so they hold a QPointer to it and test
 * it after waiting. Row buttons and menus work on their own copies of the record, not on a row
 * number.
 */
#include "pages/patient_services/patient_services_page.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "core/json/record_read.h"
#include "pages/invoices/confirm_dialog.h"
#include "pages/patient_services/decision_dialog.h"
#include "pages/patient_services/follow_up_dialog.h"
#include "pages/patient_services/package_continuation.h"
#include "pages/patient_services/patient_service_dialog_parts.h"
#include "pages/patient_services/patient_service_editor_dialog.h"
#include "pages/patient_services/patient_service_requests.h"
#include "pages/patient_services/patient_service_rules.h"
#include "pages/patient_services/schedule_preview_dialog.h"
#include "pages/patient_services/session_history_dialog.h"
#include "pages/patient_services/validation_dialog.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_await.h"
#include "ui/drag_scroll.h"
#include "ui/empty_state.h"
#include "ui/error_state.h"
#include "ui/fitted_table_view.h"
#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/page_header.h"
#include "ui/search_toolbar.h"
#include "ui/table_cell_delegates.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace PatientServiceParts;
namespace Rules = PatientServiceRules;

namespace {

constexpr int pageMargin = 24;
constexpr int rowHeight = 64;
constexpr int columnPadding = 24;
// Carries the whole JSON record on the patient column's item. The context menu and the action
// cells read it back from there, so it has to differ from the TableCells roles set on the same
// item.
constexpr int RecordRole = Qt::UserRole + 60;

// The order is also the order of the header labels set in the constructor, so a new column needs
// its label at the same place. ColumnCount sizes the model and the item list of each row.
enum Column
{
    PatientColumn,
    PackageColumn,
    ServiceColumn,
    ProgressColumn,
    PriceColumn,
    PaidColumn,
    RemainingColumn,
    StatusColumn,
    StartColumn,
    SourceColumn,
    ActionColumn,
    ColumnCount
};

// Columns of the read-only table of scheduled patients. As in the main table, order and header
// labels have to agree, and PreviewCount has to stay last.
enum PreviewColumn
{
    PreviewPatient,
    PreviewRm,
    PreviewTotal,
    PreviewUpcoming,
    PreviewNext,
    PreviewAction,
    PreviewCount
};

// The caller receives an item without an owner; it belongs to the model once setItem() has taken
// it. Editing is switched off because changes go through the dialogs.
QStandardItem *cell(const QString &text, bool bold = false)
{
    auto *item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    item->setEditable(false);
    if (bold)
        item->setFont(Theme::body(14, 800));
    return item;
}

// The first line is the item's text and the second travels in a role for the delegate. A screen
// reader gets both in one string, such as "Paket 2, Terapi"; with an empty second line it gets the
// first alone.
QStandardItem *twoLines(const QString &first, const QString &second)
{
    QStandardItem *item = cell(first, true);
    if (!second.isEmpty())
        item->setData(second, TableCells::SecondLineRole);
    item->setData(second.isEmpty() ? first : QString(first + u", "_s + second), Qt::AccessibleTextRole);
    return item;
}

// The view does not own the model passed in; both row models are children of the page. The table
// itself has no parent until a layout or stack takes it.
FittedTableView *makeTable(const QString &name, const QString &accessibleName, int fill,
                           QStandardItemModel *rows)
{
    auto *table = new FittedTableView(fill, columnPadding);
    table->setObjectName(name);
    table->setAccessibleName(accessibleName);
    table->setModel(rows);
    TableCells::setUpList(table, rowHeight, QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

// Text set on the label is read as HTML, which the icon spans from iconHtml() need. Any plain text
// added to it must therefore be free of markup characters or be escaped.
QLabel *banner(const QColor &color, double alpha, const QString &name)
{
    QLabel *label = noteBox(QString(), color, alpha, name);
    label->setTextFormat(Qt::RichText);
    label->setFont(Theme::body(13.5, 600));
    return label;
}

// Writes the icon as a character of the icon font, so it shows as an icon only in a label with
// rich text. The non-breaking space keeps it on the same line as the first word after it.
QString iconHtml(Icons::Code code)
{
    return u"<span style=\"font-family: 'Material Icons'; font-size: 18px;\">%1</span>&nbsp;"_s.arg(
        Icons::glyph(code));
}

} // namespace

// Widgets made here without a parent get one when a layout, stack or scroll area takes them. Texts
// that depend on the model are left to render(), so they are set in one place for the first
// display and for later changes.
PatientServicesPage::PatientServicesPage(ApiClient api, QWidget *parent)
    : QWidget(parent)
    , m_model(new PatientServicesModel(std::move(api), this))
    , m_header(new PageHeader(
          u"Detail Layanan Pasien"_s,
          u"Data dasar dapat dikelola dari Zadeduduro System. Riwayat sesi tetap mengikuti Data "
          "Kunjungan Rekam Medis."_s))
    , m_addButton(Theme::filledButton(u"Tambah Detail Layanan"_s, Icons::Add))
    , m_infoBanner(banner(Theme::Green, 0.42, u"infoBanner"_s))
    , m_followUpBanner(new QWidget)
    , m_followUpText(banner(Theme::Accent, 1.0, u"followUpBanner"_s))
    , m_search(new SearchToolbar(u"Cari No. RM, pasien, kode/nama layanan..."_s))
    , m_groupBox(new QComboBox)
    , m_states(new QStackedWidget)
    , m_errorState(new ErrorState(QString(), [this] { m_model->reload(); }))
    , m_emptyState(new EmptyState(QString(), QString(), Icons::Assignment))
    , m_summary(new QLabel)
    , m_hint(Theme::mutedLabel(QString()))
    , m_pageLabel(new QLabel)
    , m_rows(new QStandardItemModel(0, ColumnCount, this))
    , m_previewBanner(banner(Theme::Accent, 0.34, u"previewBanner"_s))
    , m_previewSummary(new QLabel)
    , m_previewStates(new QStackedWidget)
    , m_previewRows(new QStandardItemModel(0, PreviewCount, this))
{
    setObjectName(u"patientServicesPage"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    m_table = makeTable(u"patientServicesTable"_s, u"Daftar detail layanan pasien"_s, PatientColumn, m_rows);
    m_previewTable =
        makeTable(u"schedulePreviewList"_s, u"Pasien terjadwal"_s, PreviewPatient, m_previewRows);

    m_addButton->setObjectName(u"addPatientServiceButton"_s);
    m_header->addActionWidget(m_addButton);
    // No record means a new one: openEditor() tells adding from editing by whether the optional
    // holds a value.
    connect(m_addButton, &QPushButton::clicked, this, [this] { run(openEditor(std::nullopt)); });

    m_followUpBanner->setObjectName(u"followUpBannerBox"_s);
    auto *followUpLayout = new QVBoxLayout(m_followUpBanner);
    followUpLayout->setContentsMargins(0, 0, 0, 0);
    followUpLayout->addWidget(m_followUpText);

    auto *groupRow = new QHBoxLayout;
    groupRow->setSpacing(8);
    // Takes the first five groups only; "pending" is offered in the drop-down alone. The buttons
    // are appended in the order of groups(), and render() relies on that when it compares button i
    // with group i.
    for (int i = 0; i < 5; ++i) {
        const Rules::GroupText &group = Rules::groups().at(i);
        QPushButton *button = Theme::segmentButton(group.label);
        button->setObjectName(u"group_"_s + group.key);
        button->setCheckable(true);
        button->setAccessibleName(u"Kelompok "_s + group.label);
        // The key is copied into the handler because the group reference ends with the loop pass.
        // The signal is clicked, which setChecked() does not emit, so render() can mark a button
        // without starting a load.
        connect(button, &QPushButton::clicked, this, [this, key = group.key] { m_model->selectGroup(key); });
        m_groupButtons.append(button);
        groupRow->addWidget(button);
    }
    groupRow->addStretch(1);

    m_search->setObjectName(u"patientServicesSearch"_s);
    m_search->input()->setAccessibleName(u"Cari detail layanan"_s);
    m_search->button()->setAccessibleName(u"Cari"_s);
    m_groupBox->setObjectName(u"groupSelect"_s);
    m_groupBox->setAccessibleName(u"Kelompok"_s);
    m_groupBox->setMinimumHeight(42);
    for (const Rules::GroupText &group : Rules::groups())
        m_groupBox->addItem(group.label, group.key);
    // The activated signal comes from a user's choice and not from setCurrentIndex(). With
    // currentIndexChanged, render() would start another load each time it moved the box to the
    // model's group.
    connect(m_groupBox, &QComboBox::activated, this,
            [this](int index) { m_model->selectGroup(m_groupBox->itemData(index).toString()); });
    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(10);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_groupBox);
    // Typing only stores the text; it does not load. The next load of whatever kind uses it, so a
    // group button pressed after typing also filters by the new text.
    connect(m_search->input(), &QLineEdit::textChanged, m_model, &PatientServicesModel::setSearchText);
    connect(m_search, &SearchToolbar::searched, this, [this] { m_model->reload(1); });

    // The states of the list card.
    auto *loadingView = new QWidget;
    loadingView->setObjectName(u"loadingView"_s);
    loadingView->setMinimumHeight(240);
    auto *loadingLayout = new QVBoxLayout(loadingView);
    auto *indicator = new BusyIndicator;
    indicator->setAccessibleName(u"Memuat detail layanan pasien"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);
    m_errorState->setObjectName(u"patientServicesError"_s);
    m_emptyState->setObjectName(u"patientServicesEmpty"_s);

    // Called once for the list and once for the preview. Both pairs of buttons are collected in
    // lists, so that render() can enable them together whichever view is on show.
    const auto pager = [this](QVBoxLayout *into) {
        auto *row = new QHBoxLayout;
        QPushButton *previous = Theme::outlinedButton(u"Sebelumnya"_s, Icons::ChevronLeft);
        QPushButton *next = Theme::outlinedButton(u"Selanjutnya"_s, Icons::ChevronRight);
        previous->setObjectName(u"previousPage"_s);
        next->setObjectName(u"nextPage"_s);
        // The page number is not checked here. The limits come from render(), which disables the
        // button on page 1 and during a load, and disables its neighbour on the last page.
        connect(previous, &QPushButton::clicked, this, [this] { m_model->reload(m_model->page() - 1); });
        connect(next, &QPushButton::clicked, this, [this] { m_model->reload(m_model->page() + 1); });
        row->addStretch(1);
        row->addWidget(previous);
        row->addWidget(next);
        into->addLayout(row);
        m_previousButtons.append(previous);
        m_nextButtons.append(next);
    };

    auto *listView = new QWidget;
    listView->setObjectName(u"listView"_s);
    auto *listLayout = new QVBoxLayout(listView);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(10);
    auto *summaryRow = new QHBoxLayout;
    m_summary->setObjectName(u"listSummary"_s);
    m_summary->setFont(Theme::body(15, 800));
    m_hint->setObjectName(u"listHint"_s);
    m_pageLabel->setObjectName(u"pageLabel"_s);
    summaryRow->addWidget(m_summary);
    summaryRow->addWidget(m_hint, 1);
    summaryRow->addWidget(m_pageLabel);
    listLayout->addLayout(summaryRow);
    // The delegates match what rebuildRows() puts in: the first three columns carry a second line
    // and the status column a pill tone. The other columns pass no inner delegate.
    for (int column = 0; column < ColumnCount; ++column) {
        QStyledItemDelegate *inner = nullptr;
        if (column == PatientColumn || column == PackageColumn || column == ServiceColumn)
            inner = new TableCells::TwoLineDelegate;
        else if (column == StatusColumn)
            inner = new TableCells::PillDelegate;
        m_table->setItemDelegateForColumn(
            column,
            new TableCells::TintedDelegate(m_table, inner, column == ServiceColumn ? 260 - columnPadding : 0));
    }
    m_rows->setHorizontalHeaderLabels({u"Pasien"_s, u"Paket"_s, u"Kode / Layanan"_s, u"Progress Sesi"_s,
                                       u"Harga"_s, u"Dibayar"_s, u"Sisa Tagihan"_s, u"Status"_s, u"Mulai"_s,
                                       u"Sumber"_s, u"Aksi"_s});
    // Compact buttons, so that a row's actions fit their 470 pixels.
    m_table->setStyleSheet(u"QWidget#actionCell QPushButton { padding: 3px 8px; font-size: 12.5px; }"
                           "QWidget#actionCell QPushButton#decisionButton { padding-right: 22px; }"
                           "QWidget#actionCell QPushButton::menu-indicator { subcontrol-origin: padding; "
                           "subcontrol-position: right center; right: 6px; }"_s);
    // "Klik kiri-tahan untuk drag tabel": a left drag on the rows moves the wide table sideways.
    DragScroll::install(m_table);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        // A menu request need not come from a point over a row, for example when the menu key is
        // used. The current row then stands in, and without one there is no menu.
        QModelIndex index = m_table->indexAt(position);
        if (!index.isValid())
            index = m_table->currentIndex();
        if (!index.isValid())
            return;
        // The record sits on the patient column's item only, so it is read from there whichever
        // cell was clicked.
        const QJsonObject record = m_rows->index(index.row(), PatientColumn).data(RecordRole).toJsonObject();
        // Without a row under the pointer, the menu opens at the middle of the current cell. Both
        // points are in viewport coordinates, because a scroll area reports menu positions that
        // way, hence the viewport's mapToGlobal().
        const QPoint at =
            m_table->indexAt(position).isValid() ? position : m_table->visualRect(index).center();
        showDetailContextMenu(record, m_table->viewport()->mapToGlobal(at));
    });
    listLayout->addWidget(m_table);
    pager(listLayout);
    listLayout->addStretch(1);

    // The read-only preview of scheduled patients, for a portal without the validation queue.
    auto *previewView = new QWidget;
    previewView->setObjectName(u"schedulePreview"_s);
    auto *previewLayout = new QVBoxLayout(previewView);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(10);
    m_previewBanner->setText(u"MODE PRATINJAU JADWAL (BACA SAJA). Endpoint Validasi Layanan belum dipasang "
                             u"di Zavize Diveve. Daftar di "
                             "bawah berasal dari Penjadwalan Layanan, mencakup pasien lama maupun baru; "
                             "BUKAN daftar draf yang sudah "
                             "ditentukan sebagai menunggu validasi. Harga, saldo pembayaran, serta tombol "
                             "Data Sudah Benar baru dapat "
                             "digunakan setelah backend validasi dan sinkronisasi database tersedia."_s);
    previewLayout->addWidget(m_previewBanner);
    m_previewSummary->setObjectName(u"previewSummary"_s);
    m_previewSummary->setFont(Theme::body(14, 700));
    previewLayout->addWidget(m_previewSummary);
    m_previewRows->setHorizontalHeaderLabels({u"Pasien"_s, u"No. RM"_s, u"Jumlah Jadwal"_s, u"Mendatang"_s,
                                              u"Tanggal Berikutnya"_s, u"Pemeriksaan"_s});
    m_previewTable->setItemDelegateForColumn(PreviewPatient,
                                             new TableCells::FixedWidthDelegate(245, m_previewTable));
    // The table is page 0 and the empty message page 1; render() chooses between them by these
    // numbers.
    m_previewStates->addWidget(m_previewTable);
    auto *previewEmpty = new EmptyState(
        u"Tidak ada pasien terjadwal pada pencarian ini"_s,
        u"Ubah kata kunci pencarian atau periksa data di menu Penjadwalan Layanan."_s, Icons::CalendarMonth);
    previewEmpty->setObjectName(u"previewEmpty"_s);
    m_previewStates->addWidget(previewEmpty);
    previewLayout->addWidget(m_previewStates);
    pager(previewLayout);
    previewLayout->addStretch(1);

    // The order fixes the numbers used in render(): 0 loading, 1 error, 2 empty, 3 list, 4
    // preview. A view inserted between them would shift the later ones.
    m_states->addWidget(loadingView);
    m_states->addWidget(m_errorState);
    m_states->addWidget(m_emptyState);
    m_states->addWidget(listView);
    m_states->addWidget(previewView);
    HardShadowFrame *card = Theme::makeCard();
    card->setObjectName(u"patientServicesCard"_s);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(18, 16, 18, 18);
    cardLayout->addWidget(m_states);

    auto *content = new QWidget;
    content->setObjectName(u"patientServicesContent"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    column->setSpacing(16);
    column->addWidget(m_header);
    column->addWidget(m_infoBanner);
    column->addWidget(m_followUpBanner);
    column->addLayout(groupRow);
    column->addLayout(searchRow);
    column->addWidget(card);
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"patientServicesScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The page itself scrolls only up and down; sideways movement is left to the wide table, which
    // can be dragged.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // Connected before the first load, because the model emits changed() as soon as a load starts.
    // The render() before it already shows the loading view, since a new model counts as loading.
    connect(m_model, &PatientServicesModel::changed, this, &PatientServicesPage::render);
    render();
    m_model->reload(1);
}

PatientServicesPage::~PatientServicesPage() = default;

// Starts work nobody waits for. With the page as context, the empty callback is not called once
// the page is gone, but the coroutine itself may still resume; that is why the tasks check their
// own QPointer.
void PatientServicesPage::run(QCoro::Task<void> task)
{
    QCoro::connect(std::move(task), this, [] {});
}

// Builds the buttons of one row from the record and the permission flags. The flags arrive with
// the same answer as the rows, and a successful load rebuilds the rows, so the cell and its flags
// belong together.
QWidget *PatientServicesPage::actionCell(const QJsonObject &record)
{
    const Rules::Permissions permissions{m_model->canManage(), m_model->canFollowUp(),
                                         m_model->canRequestDecision()};
    auto *box = new QWidget;
    box->setObjectName(u"actionCell"_s);
    box->setMaximumWidth(470);
    box->setAutoFillBackground(false);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(6);
    // Minimum and maximum are both 36, which fixes the height within the 64-pixel row whatever the
    // style would prefer. Returning the button lets the call wrap its creation.
    const auto small = [](QPushButton *button) {
        button->setMinimumHeight(36);
        button->setMaximumHeight(36);
        button->setAutoDefault(false);
        return button;
    };
    // Rows waiting for validation offer this one action and return early, so history, edit,
    // requests and follow-up do not appear there.
    if (m_model->statusFilter() == Rules::ValidationGroup) {
        QPushButton *validate = small(Theme::filledButton(u"Validasi Data"_s, Glyph::Verified));
        validate->setObjectName(u"validateButton"_s);
        // In this group the model sets the flag for an account that may validate or manage, so an
        // account with only the validation right can use the button too.
        validate->setEnabled(m_model->canManage());
        connect(validate, &QPushButton::clicked, this, [this, record] { run(validateService(record)); });
        layout->addWidget(validate);
        layout->addStretch(1);
        return box;
    }
    QPushButton *history = small(Theme::outlinedButton(u"Riwayat"_s, Glyph::History));
    history->setObjectName(u"historyButton"_s);
    connect(history, &QPushButton::clicked, this, [this, record] { run(showSessionHistory(record)); });
    layout->addWidget(history);
    // Both must hold: the account's right to manage and a record that the rules let be edited
    // directly.
    if (permissions.canManage && Rules::isEditableDirectly(record)) {
        QPushButton *edit = small(Theme::outlinedButton(u"Edit"_s, Icons::Edit));
        edit->setObjectName(u"editButton"_s);
        connect(edit, &QPushButton::clicked, this, [this, record] { run(openEditor(record)); });
        layout->addWidget(edit);
    }
    // The rules return an empty list when the account may not send requests or nothing applies,
    // and then the button is left out altogether.
    const QList<Rules::MenuEntry> decisions = Rules::decisionEntries(record, permissions);
    if (!decisions.isEmpty()) {
        QPushButton *requests = small(Theme::outlinedButton(u"Pengajuan"_s, Glyph::Approval));
        requests->setObjectName(u"decisionButton"_s);
        requests->setToolTip(u"Pengajuan untuk Approval Center"_s);
        // The button is made the menu's parent because setMenu() does not take ownership. The menu
        // thus goes away with its row when the table is rebuilt.
        auto *menu = new QMenu(requests);
        menu->setObjectName(u"decisionMenu"_s);
        for (const Rules::MenuEntry &entry : decisions)
            menu->addAction(entry.label, this,
                            [this, record, value = entry.value] { runMenuValue(record, value); });
        requests->setMenu(menu);
        layout->addWidget(requests);
    }
    // Shows at most one sign: a button for "pending", a badge for "continued" or "stopped". Any
    // other state, including the "-" of an absent value, adds nothing.
    const QString state = Rules::followUpState(record);
    if (state == u"pending"_s) {
        QPushButton *decide = small(Theme::filledButton(u"Tindak Lanjut"_s, Glyph::Folder));
        decide->setObjectName(u"followUpButton"_s);
        // Without the right the button stays visible but disabled, so the reader still sees that
        // the record waits for a decision.
        decide->setEnabled(permissions.canFollowUp);
        connect(decide, &QPushButton::clicked, this, [this, record] { run(followUp(record)); });
        layout->addWidget(decide);
    } else if (state == u"continued"_s || state == u"stopped"_s) {
        auto *badge = new QLabel(iconHtml(state == u"continued"_s ? Icons::Check : Glyph::Block) +
                                 (state == u"continued"_s ? u"Sudah lanjut"_s : u"Ditutup"_s));
        badge->setObjectName(u"followUpBadge"_s);
        badge->setTextFormat(Qt::RichText);
        badge->setStyleSheet(
            u"QLabel { border: 2px solid %1; background: %2; padding: 2px 8px; font-weight: 700; }"_s.arg(
                Theme::Ink.name(), Theme::Neutral.name()));
        layout->addWidget(badge);
    }
    layout->addStretch(1);
    // A right-click on the cell opens the row's menu like any other cell.
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is relative to the box, so the box and not the table turns it into a screen
    // position. The record is a copy, independent of the row's items.
    connect(box, &QWidget::customContextMenuRequested, this, [this, record, box](const QPoint &position) {
        showDetailContextMenu(record, box->mapToGlobal(position));
    });
    return box;
}

// Replaces the rows with the model's current page in three passes: empty rows, then their items,
// then the action widgets, which need the stored records to be in place.
void PatientServicesPage::rebuildRows()
{
    // The table fits itself to every insertion: the rows go in with one insertion, then the cells.
    m_rows->setRowCount(0);
    m_rows->setRowCount(static_cast<int>(m_model->rows().size()));
    int rowIndex = 0;
    for (const QJsonObject &record : m_model->rows()) {
        // The list starts with null pointers, so each column needs an item before the tint loop
        // below goes through them all.
        QList<QStandardItem *> items(ColumnCount);
        items[PatientColumn] = twoLines(compactName(record.value(u"patient_name_snapshot"_s)),
                                        u"RM "_s + compactName(record.value(u"no_rm"_s)));
        items[PatientColumn]->setData(record, RecordRole);
        const QString packageName = compactName(record.value(u"package_name"_s));
        // compactName() gives "-" for an absent name; that is turned into an empty second line, so
        // the cell shows the package number alone.
        items[PackageColumn] =
            twoLines(Rules::packageText(record), packageName == u"-"_s ? QString() : packageName);
        const QString service = compactName(record.value(u"service_code"_s)) + u" · "_s +
                                compactName(record.value(u"service_name"_s));
        items[ServiceColumn] =
            twoLines(service, u"ID Detail: "_s + compactName(record.value(u"external_service_id"_s)));
        items[ServiceColumn]->setToolTip(service);
        items[ProgressColumn] = cell(Rules::progressText(record), true);
        items[PriceColumn] = cell(idr(record.value(u"service_price_snapshot"_s)));
        items[PaidColumn] = cell(idr(record.value(u"paid_amount"_s)));
        items[RemainingColumn] = cell(idr(Rules::remainingAmount(record)));
        items[StatusColumn] = cell(Rules::statusLabel(record));
        // Positive is asked first and wins if a record counts as both; a record that is neither
        // gets the neutral tone.
        items[StatusColumn]->setData(
            static_cast<int>(Rules::statusPositive(record)  ? TableCells::Tone::Positive
                             : Rules::statusWarning(record) ? TableCells::Tone::Warning
                                                            : TableCells::Tone::Neutral),
            TableCells::PillToneRole);
        items[StartColumn] = cell(fmtDate(record.value(u"started_at"_s)));
        items[SourceColumn] = cell(Rules::sourceLabel(record.value(u"source_system"_s)));
        items[ActionColumn] = cell(QString());
        // The tint goes on each item of the row, so it runs across all columns. A record without a
        // tone has an invalid colour and keeps the normal background.
        const Rules::Rgba tone = Rules::rowBackground(record);
        if (tone.valid) {
            QColor color(tone.red, tone.green, tone.blue);
            color.setAlphaF(static_cast<float>(tone.alpha));
            for (QStandardItem *item : items)
                item->setBackground(color);
        }
        for (int column = 0; column < ColumnCount; ++column)
            m_rows->setItem(rowIndex, column, items.at(column));
        ++rowIndex;
    }
    // Fixed widths the columns keep whatever they hold.
    for (int row = 0; row < m_rows->rowCount(); ++row)
        m_table->setIndexWidget(
            m_rows->index(row, ActionColumn),
            actionCell(m_rows->index(row, PatientColumn).data(RecordRole).toJsonObject()));
    // The rows were inserted empty, so the fit made at that moment knew nothing of their contents;
    // it is repeated now that items and buttons are in place.
    m_table->refit();
}

// Fills the preview table the way rebuildRows() fills the main one, but each row gets a single
// button that opens the patient's schedule.
void PatientServicesPage::rebuildPreview()
{
    m_previewRows->setRowCount(0);
    m_previewRows->setRowCount(static_cast<int>(m_model->scheduledPatients().size()));
    int rowIndex = 0;
    for (const QJsonObject &row : m_model->scheduledPatients()) {
        QList<QStandardItem *> items(PreviewCount);
        items[PreviewPatient] = cell(compactName(row.value(u"patient_name_snapshot"_s)), true);
        items[PreviewRm] = cell(compactName(row.value(u"no_rm"_s)));
        // The count passes through a number, so text that is not a whole number shows as 0 and "3"
        // stays 3. An absent count is already 0.
        items[PreviewTotal] =
            cell(QString::number(Rules::completedText(row.value(u"total_schedules"_s)).toLongLong()));
        items[PreviewUpcoming] = cell(Rules::completedText(row.value(u"upcoming_count"_s)));
        items[PreviewNext] = cell(fmtDate(row.value(u"next_schedule_date"_s)));
        items[PreviewAction] = cell(QString());
        for (int column = 0; column < PreviewCount; ++column)
            m_previewRows->setItem(rowIndex, column, items.at(column));
        ++rowIndex;
    }
    const QList<QJsonObject> &rows = m_model->scheduledPatients();
    for (int i = 0; i < rows.size(); ++i) {
        // Copied for the button's handler, which can run long after this loop, when the reference
        // into the model's list no longer holds.
        const QJsonObject row = rows.at(i);
        QPushButton *look = Theme::outlinedButton(u"Lihat Jadwal"_s, Icons::CalendarMonth);
        look->setObjectName(u"previewScheduleButton"_s);
        look->setMaximumHeight(36);
        connect(look, &QPushButton::clicked, this, [this, row] {
            // Nothing waits for this dialog: open() returns at once, and the dialog deletes itself
            // when closed. It only needs the medical record number and the name.
            auto *dialog = new PatientServiceSchedulePreviewDialog(
                m_model->api(), valueText(row.value(u"no_rm"_s)),
                compactName(row.value(u"patient_name_snapshot"_s)), this);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        });
        m_previewTable->setIndexWidget(m_previewRows->index(i, PreviewAction), look);
    }
    m_previewTable->refit();
}

// Brings the widgets in line with the model and can run at any time, also in the middle of a load.
// It must not start a load itself, or each changed() would lead to another.
void PatientServicesPage::render()
{
    const bool manage = m_model->canManage();
    const QString group = m_model->statusFilter();
    // changed() is also emitted when a load begins, while the revision grows only when new data
    // has arrived. Comparing the two avoids rebuilding the tables for nothing and leaves the old
    // rows in place after a failure.
    if (m_builtRevision != m_model->rowsRevision()) {
        m_builtRevision = m_model->rowsRevision();
        if (m_model->schedulePreviewMode())
            rebuildPreview();
        else
            rebuildRows();
    }
    m_addButton->setVisible(manage);
    m_infoBanner->setText(
        manage ? iconHtml(Icons::Edit) + u"PENJADWALAN → VALIDASI LAYANAN → PASIEN AKTIF. Harga dan "
                                         u"pembayaran yang sudah terjadi diperiksa "
                                         "pada tahap validasi. Sesi hadir berasal dari Data Kunjungan RME, "
                                         "bukan jumlah jadwal yang dibuat. "
                                         "Pengajuan mengikuti kewenangan Approval Internal Zavize Diveve."_s
               : iconHtml(Icons::Visibility) + u"READ ONLY — akun ini dapat melihat Detail Layanan dan "
                                               u"Riwayat Sesi. Perubahan data dasar hanya "
                                               "untuk role yang diberi kewenangan."_s);
    m_followUpBanner->setVisible(m_model->followUpPending() > 0);
    m_followUpText->setText(
        iconHtml(Glyph::Bell) + QString::number(m_model->followUpPending()) +
        u" detail layanan sudah mencapai target sesi dan belum ditindaklanjuti. Baris berwarna "
        "kuning perlu keputusan LANJUT, LULUS, atau BERHENTI."_s);
    // Button i stands for group i. With "pending" chosen no key matches, so none of the buttons is
    // checked and only the drop-down shows the choice.
    for (int i = 0; i < m_groupButtons.size(); ++i) {
        QPushButton *button = m_groupButtons.at(i);
        button->setChecked(Rules::groups().at(i).key == group);
    }
    // An unknown group gives -1, which leaves the drop-down without a selection.
    const int comboIndex = m_groupBox->findData(group);
    if (comboIndex != m_groupBox->currentIndex())
        m_groupBox->setCurrentIndex(comboIndex);

    const Rules::GroupText &texts = Rules::group(group);
    m_emptyState->setTitle(texts.emptyTitle);
    m_emptyState->setMessage(texts.emptyText);
    m_summary->setText(QString::number(m_model->total()) + u" data"_s);
    m_hint->setText(
        manage ? u"Klik kiri-tahan untuk drag tabel · klik kanan untuk Riwayat, Edit, atau Pengajuan."_s
               : u"Klik kiri-tahan untuk drag tabel · klik kanan data untuk Riwayat Sesi."_s);
    m_pageLabel->setText(u"Halaman %1 / %2"_s.arg(m_model->page()).arg(m_model->pages()));
    m_previewSummary->setText(u"%1 pasien memiliki data penjadwalan · halaman %2 / %3"_s.arg(m_model->total())
                                  .arg(m_model->page())
                                  .arg(m_model->pages()));
    m_previewStates->setCurrentIndex(m_model->scheduledPatients().isEmpty() ? 1 : 0);
    // Going back needs page 2 or later, going on needs a page below the last. On page 1 of 3 only
    // the next button works, on 3 of 3 only the previous one, and during a load neither.
    for (QPushButton *button : std::as_const(m_previousButtons))
        button->setEnabled(!m_model->isLoading() && m_model->page() >= 2);
    for (QPushButton *button : std::as_const(m_nextButtons))
        button->setEnabled(!m_model->isLoading() && m_model->page() < m_model->pages());
    m_search->button()->setEnabled(!m_model->isLoading());

    // The order of the tests is the priority: loading hides an older error, and an error hides the
    // rows. The preview is tested before the empty state because the model clears its rows in that
    // mode, which would otherwise read as an empty group.
    int state = 3;
    if (m_model->isLoading())
        state = 0;
    else if (!m_model->errorMessage().isEmpty()) {
        m_errorState->setMessage(m_model->errorMessage());
        state = 1;
    } else if (group == Rules::ValidationGroup && m_model->schedulePreviewMode())
        state = 4;
    else if (m_model->rows().isEmpty())
        state = 2;
    // The card is as high as the state it shows, not as the tallest of them.
    for (int i = 0; i < m_states->count(); ++i)
        m_states->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                           i == state ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_states->setCurrentIndex(state);
    // The size policies have just changed which view counts for the height, so the surrounding
    // layout is told to ask again.
    m_states->updateGeometry();
}

// Offers the actions the rules allow for the record under the flags of this moment. The menu lives
// on the stack, which works because exec() returns only after it has closed.
void PatientServicesPage::showDetailContextMenu(const QJsonObject &record, const QPoint &globalPosition)
{
    const Rules::Permissions permissions{m_model->canManage(), m_model->canFollowUp(),
                                         m_model->canRequestDecision()};
    QMenu menu(this);
    menu.setObjectName(u"rowMenu"_s);
    for (const Rules::MenuEntry &entry : Rules::contextMenuEntries(record, permissions)) {
        QAction *action = menu.addAction(entry.label);
        action->setObjectName(entry.value);
        action->setEnabled(entry.enabled);
        // Each action holds its own copy of record and value, so it still acts on the record that
        // was clicked if a load replaces the rows while the menu is open.
        connect(action, &QAction::triggered, this,
                [this, record, value = entry.value] { runMenuValue(record, value); });
    }
    menu.exec(globalPosition);
}

// Common end of the context menu and the request menu. Three values lead to their own tasks; the
// rest are translated into a request type, for example "graduate" into "GRADUATE_PATIENT". A value
// without a type does nothing.
void PatientServicesPage::runMenuValue(const QJsonObject &record, const QString &value)
{
    if (value == u"history"_s)
        run(showSessionHistory(record));
    else if (value == u"edit"_s)
        run(openEditor(record));
    else if (value == u"follow_up"_s)
        run(followUp(record));
    else if (!Rules::decisionTypeOf(value).isEmpty())
        run(requestDecision(record, Rules::decisionTypeOf(value)));
}

// Fetches the history first and opens the dialog only with an answer, so a failed request ends in
// a notice. The record is taken by value, as in the other tasks here: a reference could dangle
// once the coroutine has suspended.
QCoro::Task<void> PatientServicesPage::showSessionHistory(QJsonObject record)
{
    QPointer self(this);
    try {
        QCoro::Task<QJsonObject> task =
            PatientServiceRequests::sessionHistory(m_model->api(), valueText(record.value(u"id"_s)));
        const QJsonObject answer = co_await std::move(task);
        if (!self)
            co_return;
        // The dialog is a child of the page and disappears with it. The QPointer then turns null,
        // which is why it is tested again after the wait.
        QPointer<SessionHistoryDialog> dialog =
            new SessionHistoryDialog(answer.value(u"data"_s).toObject(), this);
        co_await openAndWait(dialog);
        if (dialog)
            dialog->deleteLater();
    } catch (const std::exception &error) {
        if (self)
            showNotice(this, ::errorText(error));
    }
}

// Takes a finished package to its decision: ask in a dialog, send the choice, reload, and for a
// continued package offer to schedule the next one. Graduation leaves this path and becomes an
// approval request.
QCoro::Task<void> PatientServicesPage::followUp(QJsonObject record)
{
    // Checked here as well as on the button, because the context menu leads to the same task and
    // the flags may have changed since the row was built.
    if (!m_model->canFollowUp()) {
        showNotice(this, u"Akun ini tidak memiliki kewenangan tindak lanjut paket."_s);
        co_return;
    }
    if (!m_model->followUpUpgradeReady()) {
        showNotice(this, u"Import SQL upgrade Detail Layanan Pasien Follow-up terlebih dahulu."_s);
        co_return;
    }
    // Allows one follow-up at a time. The task gives control back while it waits, so a second
    // press could otherwise open a second dialog; it returns silently instead. The flag stays set
    // until scheduling is over too.
    if (m_followingUp)
        co_return;
    QPointer self(this);
    m_followingUp = true;
    // Cleared on every way out, also when the page closes meanwhile.
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_followingUp = false;
    });
    QPointer<FollowUpDialog> dialog = new FollowUpDialog(record, m_model->canRequestDecision(), this);
    const std::optional<int> result = co_await openAndWait(dialog);
    // The choice is copied out before the dialog is released. It stays empty if the user cancels
    // or the dialog has vanished, and then nothing is sent.
    std::optional<FollowUpDialog::Choice> choice;
    if (dialog) {
        if (result == QDialog::Accepted)
            choice = dialog->choice();
        dialog->deleteLater();
    }
    if (!self || !choice)
        co_return;
    // Graduating is not sent as a follow-up: it opens the same request dialog as the "Pengajuan"
    // menu, which also reports its own result.
    if (choice->action == u"graduate"_s) {
        QCoro::Task<void> task = requestDecision(record, u"GRADUATE_PATIENT"_s);
        co_await std::move(task);
        co_return;
    }
    try {
        QCoro::Task<QJsonObject> task = PatientServiceRequests::followUp(
            m_model->api(), record.value(u"id"_s), choice->action, choice->note);
        const QJsonObject answer = co_await std::move(task);
        if (!self)
            co_return;
        const QJsonObject data = answer.value(u"data"_s).toObject();
        // Any action other than "continue" is reported as stopped, since graduation has already
        // left the task above.
        const bool continued = choice->action == u"continue"_s;
        // With 3 in the answer the notice reads "Paket 3."; without a number it reads "Paket
        // berikutnya."
        const QJsonValue next = data.value(u"next_package_no"_s);
        showNotice(this, continued ? u"Pasien dilanjutkan ke Paket "_s +
                                         (isPresent(next) ? valueText(next) : u"berikutnya"_s) + u"."_s
                                   : u"Layanan pasien ditandai BERHENTI."_s);
        // Awaited, so the list behind the question already shows the new state. A failing load
        // does not reach the catch below, because the model turns it into its own error message.
        QCoro::Task<void> reload = m_model->load(1);
        co_await std::move(reload);
        if (!self || !continued)
            co_return;
        QPointer<ConfirmDialog> ask =
            new ConfirmDialog(u"Atur jadwal paket lanjutan?"_s,
                              u"Paket lanjutan sudah dibuat. Anda dapat menggunakan pola jadwal sebelumnya "
                              u"atau memilih pola baru. "
                              "Riwayat lama tetap tersimpan."_s,
                              u"Nanti"_s, u"Atur Jadwal"_s, Icons::CalendarMonth, false, this);
        ask->setObjectName(u"scheduleNextDialog"_s);
        const std::optional<int> asked = co_await openAndWait(ask);
        if (ask)
            ask->deleteLater();
        // Declining or closing the question ends the task here. The follow-up has been sent by
        // then, so only the scheduling is left for later.
        if (!self || asked != QDialog::Accepted)
            co_return;
        QCoro::Task<void> schedule = scheduleNextPackage(record, data);
        co_await std::move(schedule);
    } catch (const std::exception &error) {
        if (self)
            showNotice(this, ::errorText(error));
    }
}

// Joins the old record with the portal's answer for the scheduling dialog: patient, service,
// package number and session target come from the old package, only the new record's id from the
// answer.
QCoro::Task<void> PatientServicesPage::scheduleNextPackage(QJsonObject record, QJsonObject data)
{
    QPointer self(this);
    // What the recurring dialog needs to schedule the new package as the old one's continuation.
    QJsonObject continuation{
        {u"id"_s, record.value(u"id"_s)},
        {u"no_rm"_s, record.value(u"no_rm"_s)},
        {u"patient_name_snapshot"_s, record.value(u"patient_name_snapshot"_s)},
        {u"patient_external_id"_s, record.value(u"patient_external_id"_s)},
        {u"service_code"_s, record.value(u"service_code"_s)},
        {u"service_name"_s, record.value(u"service_name"_s)},
        {u"package_no"_s, record.value(u"package_no"_s)},
        {u"sessions_target"_s, record.value(u"sessions_target"_s)},
        {u"next_patient_service_id"_s, isPresent(data.value(u"next_patient_service_id"_s))
                                           ? data.value(u"next_patient_service_id"_s)
                                           : data.value(u"patient_service_id"_s)},
    };
    // The result tells whether something was scheduled. Only then is the first page loaded again;
    // after a cancelled dialog the list stays as it is.
    QCoro::Task<bool> task = openPackageContinuation(this, m_model->api(), std::move(continuation));
    const bool scheduled = co_await std::move(task);
    if (self && scheduled) {
        QCoro::Task<void> reload = m_model->load(1);
        co_await std::move(reload);
    }
}

// Opens the request dialog for one decision type and confirms with the code the portal returned.
// No data means that no request was sent, and the list is left alone.
QCoro::Task<void> PatientServicesPage::requestDecision(QJsonObject record, QString type)
{
    QPointer self(this);
    QCoro::Task<std::optional<QJsonObject>> task =
        showPatientServiceDecision(this, m_model->api(), std::move(type), record);
    const std::optional<QJsonObject> data = co_await std::move(task);
    if (!self || !data)
        co_return;
    showNotice(this, u"Pengajuan "_s + compactName(data->value(u"request_code"_s)) +
                         u" sudah dikirim. Periksa antrean approval sesuai kewenangan server."_s);
    // Without a page number the current page is loaded again, so the user stays where the request
    // was made, unlike after an edit or a validation.
    m_model->reload();
}

// Lets the user check a waiting record and reloads after a save. The chosen group does not change,
// so the list still shows the validation queue, now from its first page.
QCoro::Task<void> PatientServicesPage::validateService(QJsonObject record)
{
    QPointer self(this);
    QCoro::Task<bool> task = showPatientServiceValidationDialog(this, m_model->api(), std::move(record));
    const bool saved = co_await std::move(task);
    if (!self || !saved)
        co_return;
    showNotice(this, u"Validasi tersimpan. Layanan dipindahkan ke Pasien Aktif."_s);
    m_model->reload(1);
}

// Serves both adding and editing: without a record the editor starts a new one. Only a saved
// dialog leads to a notice and a reload.
QCoro::Task<void> PatientServicesPage::openEditor(std::optional<QJsonObject> record)
{
    QPointer self(this);
    // Noted before the record is moved into the dialog call, since the notice after the wait still
    // has to tell the two cases apart.
    const bool editing = record.has_value();
    QCoro::Task<bool> task = showPatientServiceEditor(this, m_model->api(), std::move(record));
    const bool saved = co_await std::move(task);
    if (!self || !saved)
        co_return;
    showNotice(this, editing ? u"Detail layanan pasien berhasil diperbarui."_s
                             : u"Detail layanan pasien berhasil ditambahkan."_s);
    // Returns to the first page, so a user who edited on page 4 finds the list at its beginning,
    // within the same group and search.
    m_model->reload(1);
}
