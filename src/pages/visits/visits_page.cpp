/*
 * Draws the visits page and connects its widgets to a VisitsModel that holds all the state. User
 * input goes to the model, the model emits changed(), and render() brings the widgets in line with
 * it. The model reaches back through two callbacks, which open the patient picker and the
 * confirmation dialog and await their results. Table rows are rebuilt only when the model's
 * revision differs from the one last built. The constructor makes its connections before it starts
 * the first load, so no change is missed.
 */
#include "pages/visits/visits_page.h"

#include "core/format/format.h"
#include "pages/visits/manual_patient_picker_dialog.h"
#include "pages/visits/rm_visit_registration_dialog.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_await.h"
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

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int rowHeight = 54;
// Room that the table adds to every column's content; the services column takes what is left of
// the width and ends long names with an ellipsis, so that all eight columns fit a desk's screen.
constexpr int columnPadding = 12;
constexpr int serviceMinimumWidth = 90;
constexpr Icons::Code arrowForwardIcon = 0xe5c8;
constexpr Icons::Code personAddIcon = 0xe7fe;
const QColor successGreen{0x1E, 0x7B, 0x3A};

// The order is that of the header labels set in the constructor. ColumnCount must stay last: it
// sizes the model and the item list of each row.
enum Column
{
    DateColumn,
    RegistrationColumn,
    PatientColumn,
    TypeColumn,
    ServiceColumn,
    StaffColumn,
    StatusColumn,
    SourceColumn,
    ColumnCount
};

// The caller owns the item until appendRow() hands it to the model. Items are editable by default
// in Qt, so that is switched off for this read-only list.
QStandardItem *cell(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    item->setEditable(false);
    return item;
}

// The tone travels as an int in the item's data under PillToneRole, next to the label, so the row
// code decides the tone and a delegate does the painting.
QStandardItem *pill(const QString &label, bool positive)
{
    QStandardItem *item = cell(label);
    item->setData(static_cast<int>(positive ? TableCells::Tone::Positive : TableCells::Tone::Neutral),
                  TableCells::PillToneRole);
    return item;
}

} // namespace

// The client is used twice: the page keeps one for the dialogs it opens, and the model gets one
// for its requests. The model and the row model have the page as parent; most widgets start
// without one and get it when the layouts below take them in. The error state's button calls
// reload(), which asks for the current page again instead of going back to the first.
VisitsPage::VisitsPage(ApiClient api, QString pairedClinicCode, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_model(new VisitsModel(std::move(api), std::move(pairedClinicCode), this))
    , m_scanInput(new QLineEdit)
    , m_scanAction(new QStackedWidget)
    , m_scanButton(Theme::iconButton(arrowForwardIcon, u"Proses scan"_s))
    , m_scanBusy(new BusyIndicator(22, 3))
    , m_manualButton(Theme::outlinedButton(u"Input Manual"_s, personAddIcon))
    , m_scanMessage(new QLabel)
    , m_search(new SearchToolbar(u"Cari pasien, registrasi, layanan atau petugas..."_s))
    , m_states(new QStackedWidget)
    , m_errorState(new ErrorState(QString(), [this] { m_model->reload(); }))
    , m_emptyState(new EmptyState(u"Belum ada kunjungan"_s, u"Tidak ada data sesuai pencarian."_s,
                                  Icons::EventAvailable))
    , m_listView(new QWidget)
    , m_totalLabel(new QLabel)
    , m_pageLabel(new QLabel)
    , m_table(new FittedTableView(ServiceColumn, columnPadding))
    , m_rows(new QStandardItemModel(0, ColumnCount, this))
    , m_previousButton(Theme::outlinedButton(u"Sebelumnya"_s, Icons::ChevronLeft))
    , m_nextButton(Theme::outlinedButton(u"Selanjutnya"_s, Icons::ChevronRight))
{
    setObjectName(u"visitsPage"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *header = new PageHeader(
        u"Data Kunjungan"_s,
        u"Riwayat kunjungan dibaca langsung dari Rekam Medis. Di Zadeduduro System petugas cukup memilih pasien, memeriksa Nama dan No. RM, lalu menyimpan kunjungan awal. Detail kunjungan dilengkapi selanjutnya di website Rekam Medis."_s);

    // The scan panel: where the scanner types.
    HardShadowFrame *scanCard = Theme::makeCard(nullptr, true);
    scanCard->setObjectName(u"scanPanel"_s);
    scanCard->setFillColor(Theme::White);
    auto *badge = new HardShadowFrame;
    badge->setFillColor(Theme::Accent);
    badge->setBorderWidth(1.5);
    badge->setRadius(3);
    badge->setFixedSize(48, 48);
    auto *badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new Icons::IconLabel(Icons::QrCodeScanner, 28, Theme::Ink), 0, Qt::AlignCenter);
    QLabel *scanTitle = Theme::headingLabel(u"Scan KIP Pasien"_s, 18, 900);
    scanTitle->setObjectName(u"scanTitle"_s);
    auto *scanText = Theme::mutedLabel(
        u"Arahkan scanner USB ke QR/Barcode KIP. Setelah pasien ditemukan, cukup cocokkan Nama dan No. RM sebelum menyimpan kunjungan awal."_s);
    scanText->setWordWrap(true);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(scanTitle);
    titles->addWidget(scanText);
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(badge, 0, Qt::AlignTop);
    top->addLayout(titles, 1);

    auto *scanLabel = Theme::fieldLabel(u"Scan KIP / masukkan No. RM"_s);
    m_scanInput->setObjectName(u"scanInput"_s);
    m_scanInput->setPlaceholderText(u"NV-KIP|NVR0001|000001|... atau 000001"_s);
    m_scanInput->setAccessibleName(u"Scan KIP / masukkan No. RM"_s);
    m_scanInput->addAction(Icons::icon(Icons::QrCodeScanner, Theme::Ink), QLineEdit::LeadingPosition);
    m_scanInput->setMinimumHeight(44);
    m_scanInput->setFont(Theme::body(16, 700));
    scanLabel->setBuddy(m_scanInput);
    m_scanButton->setObjectName(u"processScanButton"_s);
    m_scanButton->setAccessibleName(u"Proses scan"_s);
    m_scanButton->setIconSize(QSize(26, 26));
    m_scanBusy->setObjectName(u"scanBusy"_s);
    m_scanBusy->setAccessibleName(u"Memproses scan"_s);
    // The button is page 0 of this stack and the busy indicator page 1; render() picks them by
    // these numbers, so the order of the two addWidget() calls must stay.
    m_scanAction->addWidget(m_scanButton);
    auto *busyHolder = new QWidget;
    auto *busyLayout = new QHBoxLayout(busyHolder);
    busyLayout->setContentsMargins(0, 0, 0, 0);
    busyLayout->addWidget(m_scanBusy, 0, Qt::AlignCenter);
    m_scanAction->addWidget(busyHolder);
    // A fixed size keeps the row from shifting when the button gives way to the indicator.
    m_scanAction->setFixedSize(44, 44);
    m_manualButton->setObjectName(u"manualVisitButton"_s);
    m_manualButton->setMinimumHeight(44);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(8);
    fieldRow->addWidget(m_scanInput, 1);
    fieldRow->addWidget(m_scanAction);
    fieldRow->addSpacing(6);
    fieldRow->addWidget(m_manualButton);

    m_scanMessage->setObjectName(u"scanMessage"_s);
    m_scanMessage->setWordWrap(true);
    m_scanMessage->setFont(Theme::body(14, 800));
    // Lets the user copy an error text out of the label.
    m_scanMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *scanLayout = new QVBoxLayout(scanCard);
    scanLayout->setContentsMargins(20, 18, 20, 18);
    scanLayout->setSpacing(10);
    scanLayout->addLayout(top);
    scanLayout->addSpacing(4);
    scanLayout->addWidget(scanLabel);
    scanLayout->addLayout(fieldRow);
    scanLayout->addWidget(m_scanMessage);

    m_search->setObjectName(u"visitSearch"_s);
    m_search->input()->setAccessibleName(u"Cari kunjungan"_s);
    m_search->button()->setAccessibleName(u"Cari"_s);

    // The list card.
    auto *loadingView = new QWidget;
    loadingView->setObjectName(u"loadingView"_s);
    loadingView->setMinimumHeight(220);
    auto *loadingLayout = new QVBoxLayout(loadingView);
    auto *indicator = new BusyIndicator;
    indicator->setAccessibleName(u"Memuat data kunjungan"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);
    m_errorState->setObjectName(u"visitsError"_s);
    m_emptyState->setObjectName(u"visitsEmpty"_s);

    m_totalLabel->setObjectName(u"totalLabel"_s);
    m_totalLabel->setFont(Theme::body(15, 900));
    m_pageLabel->setObjectName(u"pageLabel"_s);
    m_pageLabel->setFont(Theme::body(13, 700));
    m_pageLabel->setStyleSheet(u"color: %1;"_s.arg(Theme::Muted.name()));
    auto *summary = new QHBoxLayout;
    summary->addWidget(m_totalLabel);
    summary->addStretch(1);
    summary->addWidget(m_pageLabel);

    m_table->setObjectName(u"visitsTable"_s);
    m_table->setAccessibleName(u"Daftar kunjungan"_s);
    m_table->setModel(m_rows);
    TableCells::setUpList(m_table, rowHeight);
    // The second line of a patient cell is the record number that rebuildRows() stores under
    // SecondLineRole.
    m_table->setItemDelegateForColumn(PatientColumn, new TableCells::TwoLineDelegate(m_table));
    // This is the column named to FittedTableView as the one that gives way, so its width must not
    // follow the length of a service name.
    m_table->setItemDelegateForColumn(ServiceColumn,
                                      new TableCells::FixedWidthDelegate(serviceMinimumWidth, m_table));
    m_table->setItemDelegateForColumn(StatusColumn, new TableCells::PillDelegate(m_table));
    m_table->setItemDelegateForColumn(SourceColumn, new TableCells::PillDelegate(m_table));
    // One label for each entry of Column, in the same order; a new column needs a label here and a
    // cell in rebuildRows().
    m_rows->setHorizontalHeaderLabels({u"Tanggal"_s, u"Registrasi"_s, u"Pasien"_s, u"Jenis"_s, u"Layanan"_s,
                                       u"Petugas"_s, u"Status"_s, u"Sumber"_s});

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
    // The loading view must be added first, because render() selects it by index 0. The other
    // three are selected by pointer, so their order is free.
    m_states->addWidget(loadingView);
    m_states->addWidget(m_errorState);
    m_states->addWidget(m_emptyState);
    m_states->addWidget(m_listView);
    HardShadowFrame *listCard = PageFrame::card(m_states, u"visitsCard"_s);
    PageFrame::scrollingPage(this, PageFrame::column({header, scanCard, m_search, listCard}, u"visitsContent"_s),
                             u"visitsScroll"_s);

    // Enter from the scanner (or the keyboard) submits the field's text as it is at that moment.
    connect(m_scanInput, &QLineEdit::returnPressed, this,
            [this] { QCoro::connect(m_model->scanKip(m_scanInput->text()), this, [] {}); });
    // Every keystroke reaches the model, whose changed() leads to render(). By then the field and
    // the model hold the same text, so nothing is written back.
    connect(m_scanInput, &QLineEdit::textChanged, m_model, &VisitsModel::setScanText);
    // Passes no text, so the model uses the text it has stored, which the connection above keeps
    // equal to the field.
    connect(m_scanButton, &QToolButton::clicked, this,
            [this] { QCoro::connect(m_model->scanKip(), this, [] {}); });
    connect(m_manualButton, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_model->manualVisit(), this, [] {}); });
    // Typing only stores the search text; the request goes out when the toolbar emits searched.
    connect(m_search->input(), &QLineEdit::textChanged, m_model, &VisitsModel::setSearchText);
    connect(m_search, &SearchToolbar::searched, m_model, &VisitsModel::search);
    // The number is not checked here. The bounds are kept by render(), which disables this button
    // when the list has no previous page and the other one when it has no next page.
    connect(m_previousButton, &QPushButton::clicked, this,
            [this] { m_model->showPage(m_model->list().page - 1); });
    connect(m_nextButton, &QPushButton::clicked, this,
            [this] { m_model->showPage(m_model->list().page + 1); });

    // Until these two callbacks are set, the model's defaults cancel every check-in. Capturing the
    // page is fine for as long as the model lives, since the page is its parent.
    m_model->setRegistrationDisplay(
        [this](VisitsModel::Registration registration) { return showRegistration(std::move(registration)); });
    m_model->setPatientPicker([this] { return pickPatient(); });
    connect(m_model, &VisitsModel::changed, this, &VisitsPage::render);
    connect(m_model, &VisitsModel::scanFocusRequested, this, [this] {
        // setFocus() on a disabled field would not give it the keyboard. At the end of a check-in
        // the model emits changed() first, so render() has already enabled the field when this
        // runs.
        if (m_scanInput->isEnabled())
            m_scanInput->setFocus(Qt::OtherFocusReason);
    });

    // The model starts out as loading, so this first drawing shows the loading view and no empty
    // list flashes up before the first answer.
    render();
    m_model->search();
}

VisitsPage::~VisitsPage() = default;

void VisitsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show event also comes each time the user returns to the page. Only the first one moves the
    // focus, so that later visits leave it where it was.
    if (m_focusedOnce)
        return;
    m_focusedOnce = true;
    // After the first frame, so that the shell's own focus handling does not take it back.
    QTimer::singleShot(0, this, [this] {
        if (m_scanInput->isEnabled())
            m_scanInput->setFocus(Qt::OtherFocusReason);
    });
}

// Opens the confirmation and gives true only when it was accepted. A rejected dialog and a wait
// that ended without a result both count as not saved.
QCoro::Task<bool> VisitsPage::showRegistration(VisitsModel::Registration registration)
{
    // The dialog is a child of the page and is destroyed with it if the page closes during the
    // wait. The QPointer then reads null, which keeps deleteLater() from being called on a dead
    // object.
    QPointer dialog = new RmVisitRegistrationDialog(
        m_api, std::move(registration.patient), std::move(registration.reminders), registration.title,
        registration.sourceMethod, registration.foreignClinicCode, this);
    const std::optional<int> result = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    // An empty optional never equals a value, so no separate test for a missing result is needed.
    // No member of the page is used after the wait, as the page may be gone.
    co_return result == QDialog::Accepted;
}

// Gives the chosen patient, or nothing when the picker was cancelled or vanished with the page;
// the model takes nothing as the end of the check-in.
QCoro::Task<std::optional<QJsonObject>> VisitsPage::pickPatient()
{
    QPointer dialog = new ManualPatientPickerDialog(m_api, this);
    const std::optional<int> result = co_await openAndWait(dialog);
    std::optional<QJsonObject> chosen;
    // The choice is copied out before deleteLater() is called, and only from a dialog that still
    // exists and was accepted.
    if (dialog && result == QDialog::Accepted)
        chosen = dialog->chosenPatient();
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}

void VisitsPage::rebuildRows()
{
    // Noting the revision here keeps later calls of render() from building the same rows again.
    m_builtRevision = m_model->rowsRevision();
    // removeRows() keeps the header labels, which clear() would remove together with the rows.
    m_rows->removeRows(0, m_rows->rowCount());
    for (const QJsonObject &row : m_model->list().rows) {
        // Starts as a list of null pointers, one for each column, which the lines below fill by
        // column name. The order of these lines therefore does not decide where a cell appears.
        QList<QStandardItem *> items(ColumnCount);
        items[DateColumn] = cell(fmtDate(row.value(u"tgl_kunjungan"_s)));
        items[RegistrationColumn] = cell(compactName(row.value(u"no_registrasi"_s)));
        const QString name = compactName(row.value(u"patient_name"_s));
        const QString record = u"RM "_s + compactName(row.value(u"no_rm"_s));
        items[PatientColumn] = cell(name);
        items[PatientColumn]->setData(record, TableCells::SecondLineRole);
        // The record number sits in a custom role that a screen reader does not read, so name and
        // number are joined here, as in "Budi, RM 000001".
        items[PatientColumn]->setData(QString(name + u", "_s + record), Qt::AccessibleTextRole);
        items[TypeColumn] = cell(compactName(row.value(u"visit_type_label"_s)));
        items[ServiceColumn] = cell(compactName(row.value(u"display_service"_s)));
        // The column may cut a long name short with an ellipsis; the tooltip shows the cell's text
        // in full.
        items[ServiceColumn]->setToolTip(items[ServiceColumn]->text());
        items[StaffColumn] = cell(compactName(row.value(u"petugas_name"_s)));
        const QString status = compactName(row.value(u"status"_s));
        // The label shows the compacted status, but the tone is decided on the raw value in upper
        // case, so "dilayani" and "Dilayani" both give a positive pill.
        items[StatusColumn] =
            pill(status, valueText(row.value(u"status"_s)).toUpper().contains(u"DILAYANI"_s));
        // The tone depends on the source's key, not on its label, and must match exactly,
        // including case. A label can be reworded without changing the colour.
        items[SourceColumn] = pill(compactName(row.value(u"source_label"_s)),
                                   valueText(row.value(u"source_key"_s)) == u"zadeduduro"_s);
        // The model takes ownership of the items here, and removeRows() deletes them at the next
        // rebuild.
        m_rows->appendRow(items);
    }
    // Runs once after the last row, because the column widths depend on the content of all rows.
    m_table->refit();
}

// Safe to call at any time and as often as needed: it reads everything from the model and keeps no
// state besides the built revision.
void VisitsPage::render()
{
    // changed() also comes for each typed character and each step of a check-in. Rebuilding only
    // for a new revision spares the work and keeps the table's selection and scroll position.
    if (m_builtRevision != m_model->rowsRevision())
        rebuildRows();
    const bool busy = m_model->isBusy();
    // setText() moves the cursor to the end, so writing an equal text would disturb someone who is
    // typing in the middle. The texts differ after a check-in has cleared the model's text, and
    // then the field is emptied here.
    if (m_scanInput->text() != m_model->scanText())
        m_scanInput->setText(m_model->scanText());
    // The keyboard is parked on the page while a check-in runs: a disabled field would pass it to
    // the next field, where a scanner's second Enter (or the next card) would land.
    if (busy && m_scanInput->hasFocus())
        setFocus(Qt::OtherFocusReason);
    m_scanInput->setEnabled(!busy);
    m_scanButton->setEnabled(!busy);
    m_manualButton->setEnabled(!busy);
    m_scanAction->setCurrentIndex(busy ? 1 : 0);

    const QString message = m_model->scanMessage();
    // A hidden label takes no room in the layout, so the panel is shorter when there is nothing to
    // report.
    m_scanMessage->setVisible(!message.isEmpty());
    m_scanMessage->setText(message);
    m_scanMessage->setStyleSheet(
        u"color: %1;"_s.arg((m_model->scanMessageIsSuccess() ? successGreen : Theme::Error).name()));
    m_scanMessage->setProperty("success", m_model->scanMessageIsSuccess());

    const PagedList &list = m_model->list();
    // The first state that applies wins: loading, then error, then empty, then the list. After a
    // failed reload the model still holds the former rows, but the error covers them.
    if (m_model->isLoading())
        m_states->setCurrentIndex(0);
    else if (!m_model->errorMessage().isEmpty()) {
        m_errorState->setMessage(m_model->errorMessage());
        m_states->setCurrentWidget(m_errorState);
    } else if (list.rows.isEmpty())
        m_states->setCurrentWidget(m_emptyState);
    else
        m_states->setCurrentWidget(m_listView);
    m_totalLabel->setText(QString::number(list.total) + u" kunjungan"_s);
    m_pageLabel->setText(u"Halaman "_s + QString::number(list.page) + u" / "_s + QString::number(list.pages));
    // While a page loads, the list still carries the old page number. Two quick clicks on page 2
    // would both ask for page 3, so both buttons stay off until the answer is in.
    const bool loading = m_model->isLoading();
    m_previousButton->setEnabled(!loading && list.hasPrevious());
    m_nextButton->setEnabled(!loading && list.hasNext());
}
