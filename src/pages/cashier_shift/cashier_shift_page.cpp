/*
 * Shows the cashier shift page as one scrolling column of attendance, shift and history cards,
 * drawn from a CashierShiftModel that the page owns. Control runs in a loop: a click or shortcut
 * calls the model, the model emits changed, and render brings the widgets up to date. Render does
 * the cheap part on every call (visibility, enabled states, the error text) and has the cards
 * built anew when the model's data revision differs from the one last built. The builders leave
 * pointers to the buttons they create in members, and render and F9 work through these, so the
 * pointers have to be reset before the cards they belong to are thrown away. Opening and closing a
 * shift are coroutines that wait for a dialog first and then hand its fields to the model.
 */
#include "pages/cashier_shift/cashier_shift_page.h"

#include "core/api/api_number.h"
#include "core/format/format.h"
#include "core/json/paged_list.h"
#include "pages/cashier_shift/cashier_shift_model.h"
#include "pages/cashier_shift/close_cashier_shift_dialog.h"
#include "pages/cashier_shift/open_cashier_shift_dialog.h"
#include "ui/busy_indicator.h"
#include "ui/cashier_shift_printing_ui.h"
#include "ui/cell_grid_layout.h"
#include "ui/dialog_await.h"
#include "ui/empty_state.h"
#include "ui/fitted_table_view.h"
#include "ui/flow_layout.h"
#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"
#include "ui/metric_card.h"
#include "ui/notice.h"
#include "ui/page_header.h"
#include "ui/status_pill.h"
#include "ui/theme.h"
#include "ui/table_cell_delegates.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int pageMargin = 24;
constexpr int cardSpacing = 18;
constexpr int metricSpacing = 12;
constexpr int historyRowHeight = 46;

// Icons of this page that the shared set does not name.
constexpr Icons::Code fingerprintIcon = 0xe90d;
constexpr Icons::Code storefrontIcon = 0xea12;
constexpr Icons::Code historyIcon = 0xe889;
constexpr Icons::Code lockOpenIcon = 0xe898;
constexpr Icons::Code savingsIcon = 0xe2eb;
constexpr Icons::Code localAtmIcon = 0xe53e;
constexpr Icons::Code factCheckIcon = 0xf0c5;

// Message boxes of this page come in three tones.
enum class Tone
{
    Danger,
    Warning,
    Information
};

// The tone picks the fill, while text and border share the ink colour. The same tone is kept as a
// dynamic property, so it can be read back from the label without parsing its style sheet. The
// label has no parent until a layout takes it.
QLabel *messageBox(const QString &text, Tone tone, const QString &objectName)
{
    const QColor background = tone == Tone::Danger    ? Theme::ErrorBox
                              : tone == Tone::Warning ? Theme::Accent
                                                      : Theme::Blue;
    auto *box = new QLabel(text);
    box->setObjectName(objectName);
    box->setWordWrap(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setProperty("tone", tone == Tone::Danger    ? u"danger"_s
                             : tone == Tone::Warning ? u"warning"_s
                                                     : u"info"_s);
    // Both values go in through one arg call: %1 is the fill, and %2 is filled in twice, for the
    // text and for the border.
    box->setStyleSheet(
        u"QLabel { background-color: %1; color: %2; border: 1px solid %2; border-radius: 3px;"
        u" padding: 9px 12px; font-weight: 600; }"_s.arg(background.name(), Theme::Ink.name()));
    return box;
}

// A count as the portal sent it, "0" when it sent none.
QString countText(const QJsonValue &value)
{
    const QString text = valueText(value);
    return text.isEmpty() ? u"0"_s : text;
}

// Takes the first text that is not blank: the name, then the code, then the fallback. A shift_name
// of "  " with a shift_code of "P1" gives "P1", because the name is trimmed before it is tested.
QString shiftTitle(const QJsonObject &shift, const QString &fallback)
{
    const QString name = valueText(shift.value(u"shift_name"_s)).trimmed();
    if (!name.isEmpty())
        return name;
    const QString code = valueText(shift.value(u"shift_code"_s)).trimmed();
    return code.isEmpty() ? fallback : code;
}

// The title row of a card: an icon in a small box, a title (and a line under it) and, at the
// right, whatever the card puts there.
QHBoxLayout *cardHeading(Icons::Code icon, const QColor &iconFill, const QString &title,
                         const QString &objectName, QLabel *subtitle = nullptr)
{
    auto *badge = new HardShadowFrame;
    badge->setFillColor(iconFill);
    badge->setBorderWidth(1.5);
    badge->setRadius(3);
    badge->setFixedSize(42, 42);
    auto *badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new Icons::IconLabel(icon, 24, Theme::Ink), 0, Qt::AlignCenter);

    QLabel *heading = Theme::headingLabel(title, 18, 900);
    heading->setObjectName(objectName);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(heading);
    // The subtitle is handed over here: it becomes a child of the card once the row is part of the
    // card's layout. Without one, the title stands alone beside the badge.
    if (subtitle)
        texts->addWidget(subtitle);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    // The texts take all the spare width, so a widget the caller appends to the row afterwards,
    // such as a status pill, ends up at the right edge.
    row->addLayout(texts, 1);
    return row;
}

// One attendance figure: a small label over its value, at least 170 wide.
QWidget *tile(const QString &label, const QString &value, const QString &objectName)
{
    auto *box = new HardShadowFrame;
    box->setObjectName(objectName);
    box->setFillColor(Theme::White);
    box->setBorderWidth(1);
    box->setRadius(3);
    box->setMinimumWidth(170);
    auto *caption = new QLabel(label);
    caption->setFont(Theme::body(12, 700));
    caption->setProperty("role", u"muted"_s);
    auto *text = new QLabel(value);
    text->setObjectName(u"tileValue"_s);
    text->setFont(Theme::body(14, 800));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 9, 12, 9);
    column->setSpacing(3);
    column->addWidget(caption);
    column->addWidget(text);
    return box;
}

// The history table: as high as its rows (the page scrolls, the table only sideways), read-only,
// with its columns fitted to their contents and index widgets.
FittedTableView *historyTable(int fillColumn)
{
    auto *table = new FittedTableView(fillColumn, 4);
    TableCells::setUpList(table, historyRowHeight);
    // Tab does not stop at the table itself, which is read-only and has nothing to edit.
    table->setFocusPolicy(Qt::NoFocus);
    return table;
}

// The order is the column order on screen. The header labels in buildHistoryCard are listed by
// position and must follow it. HistoryColumnCount has to stay last: it is 10 here and sizes both
// the model and the item list of a row.
enum HistoryColumn
{
    DateColumn,
    ShiftColumn,
    OpenedColumn,
    ClosedColumn,
    TransactionsColumn,
    CashColumn,
    NonCashColumn,
    VarianceColumn,
    StatusColumn,
    ActionColumn,
    HistoryColumnCount
};

// An index widget that keeps its content centred vertically in the row, at the left.
QWidget *cellWidget(QWidget *content)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(8, 0, 8, 0);
    // The alignment keeps the content at its own size; without it the layout would stretch a pill
    // or button over the cell.
    row->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
    return holder;
}

// Opens one of the shift dialogs and hands back what it collected; nothing when it was cancelled
// or went away with the page.
template<typename ShiftDialog>
QCoro::Task<std::optional<QJsonObject>> collectFields(QPointer<ShiftDialog> dialog)
{
    // The dialog is a child of the page, so it can be destroyed during this wait. The QPointer is
    // null from then on, which is why it is tested again before each use below.
    const std::optional<int> result = co_await openAndWait(dialog);
    std::optional<QJsonObject> fields;
    // An empty result compares unequal to Accepted, so a wait that ended without a result counts
    // as a cancel. The fields are copied out before the dialog is scheduled for deletion.
    if (dialog && result == QDialog::Accepted)
        fields = dialog->fields();
    // Deleted later rather than at once, since this coroutine may have been resumed from within
    // one of the dialog's own signals.
    if (dialog)
        dialog->deleteLater();
    co_return fields;
}

} // namespace

// The widgets come first, then the connections, then a first render, and the load last, so that
// whatever the load reports finds everything in place. The model is a child of the page and goes
// away with it.
CashierShiftPage::CashierShiftPage(ApiClient api, QWidget *parent)
    : QWidget(parent)
    , m_model(new CashierShiftModel(std::move(api), this))
{
    setObjectName(u"cashierShiftPage"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_refreshButton = Theme::outlinedButton(u"Refresh"_s, Icons::Refresh);
    m_refreshButton->setObjectName(u"refreshButton"_s);
    // Connected straight to the model without a check, because render disables the button while
    // something loads or runs.
    connect(m_refreshButton, &QPushButton::clicked, m_model, &CashierShiftModel::reload);
    m_header = new PageHeader(
        u"Shift Kasir"_s,
        u"Buka shift sebelum transaksi. Absensi tidak menjadi syarat; pembukaan shift wajib diverifikasi dengan ID Karyawan dan password Vevozivi Reruvo yang memiliki akses Zadeduduro System. Satu ID Karyawan hanya boleh memiliki satu Shift Kasir aktif di satu waktu, termasuk jika dicoba dibuka dari komputer lain."_s,
        {m_refreshButton});

    m_errorBox = messageBox(QString(), Tone::Danger, u"pageError"_s);
    // Stays in the column for good; render fills and shows it when the model has an error message
    // and hides it when that message is empty.
    m_errorBox->hide();

    m_loadingView = new QWidget;
    m_loadingView->setObjectName(u"loadingView"_s);
    m_loadingView->setMinimumHeight(240);
    auto *loadingLayout = new QVBoxLayout(m_loadingView);
    auto *indicator = new BusyIndicator;
    indicator->setObjectName(u"loadingIndicator"_s);
    indicator->setAccessibleName(u"Memuat"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);

    // A server without the shift module: one card that says what to install.
    m_notReadyView = new QWidget;
    m_notReadyView->setObjectName(u"notReadyView"_s);
    {
        HardShadowFrame *card = Theme::makeCard();
        card->setObjectName(u"notReadyCard"_s);
        auto *message = Theme::mutedLabel(
            u"Import upgrade_finance_cashier_shift_attendance_v1_laragon.sql pada database orvanta_datacenter, lalu Refresh."_s);
        message->setObjectName(u"notReadyMessage"_s);
        // Selectable so that the file and database names can be copied from the message.
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(20, 18, 20, 20);
        column->setSpacing(10);
        column->addLayout(cardHeading(Icons::LockClock, Theme::Accent, u"Modul Shift Kasir belum siap"_s,
                                      u"notReadyTitle"_s));
        column->addWidget(message);
        auto *outer = new QVBoxLayout(m_notReadyView);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(card);
    }

    // One scrolling column: the header and the error box stay with the cards they belong to.
    auto *content = new QWidget;
    content->setObjectName(u"cashierShiftContent"_s);
    // Kept as a member because rebuildContent puts the cards into this column later, right after
    // the not-ready view.
    m_cardsColumn = new QVBoxLayout(content);
    m_cardsColumn->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    m_cardsColumn->setSpacing(cardSpacing);
    m_cardsColumn->addWidget(m_header);
    m_cardsColumn->addWidget(m_errorBox);
    m_cardsColumn->addWidget(m_loadingView);
    m_cardsColumn->addWidget(m_notReadyView);
    // Takes up the height left over, so short content stays at the top instead of being spread
    // over the page.
    m_cardsColumn->addStretch(1);
    m_contentView = new QScrollArea;
    m_contentView->setObjectName(u"cashierShiftScroll"_s);
    m_contentView->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport. The tiles and metric cards depend on this to
    // wrap, since the horizontal scroll bar is switched off.
    m_contentView->setWidgetResizable(true);
    m_contentView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // It scrolls to the control that Tab reaches; it is no Tab stop of its own.
    m_contentView->setFocusPolicy(Qt::NoFocus);
    m_contentView->setWidget(content);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_contentView);

    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    // Works while the focus is on the page or on a widget inside it, unlike F9 below, which
    // listens in the whole window.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] {
        // The shortcut does not pass through the refresh button, so it repeats the condition under
        // which render enables that button.
        if (!m_model->isLoading() && !m_model->isBusy())
            m_model->reload();
    });
    // F9 is the page's main step from anywhere in the window: open the shift, or close it.
    auto *mainStep = new QShortcut(QKeySequence(Qt::Key_F9), this);
    mainStep->setContext(Qt::WindowShortcut);
    connect(mainStep, &QShortcut::activated, this, [this] {
        // After a build one of the two is null, as the shift card has either the open or the close
        // button. The visibility test makes F9 do nothing while the cards are hidden for loading
        // or a missing module, and the enabled test does the same while an action runs. A click is
        // used so that key and mouse take the same path, and the return keeps one key press to one
        // action.
        for (QPushButton *button : {m_openButton, m_closeButton}) {
            if (button && button->isVisible() && button->isEnabled()) {
                button->click();
                return;
            }
        }
    });

    // The close report goes to the preview over this page; the notices float at its bottom.
    m_model->setReportPrinter([this](QJsonObject report) {
        return CashierShiftPrinting::printCloseReport(this, std::move(report));
    });
    connect(m_model, &CashierShiftModel::noticePosted, this,
            [this](const QString &text) { showNotice(this, text); });
    connect(m_model, &CashierShiftModel::changed, this, &CashierShiftPage::render);

    // The model starts out as loading, so this first call shows the busy indicator and not the
    // card about the missing module.
    render();
    m_model->reload();
}

CashierShiftPage::~CashierShiftPage() = default;

// Tests the widest case first: 900 gives 4, 899 gives 2 and 559 gives 1. Three is left out, so the
// four figures fill their rows evenly at every width.
int CashierShiftPage::metricColumns(int width)
{
    if (width >= 900)
        return 4;
    if (width >= 560)
        return 2;
    return 1;
}

// Runs from the click to the end of the request: check, dialog, then the model. The page is not
// updated here; the new data arrives through the model's changed signal and render.
QCoro::Task<void> CashierShiftPage::openShift()
{
    // Checked before the dialog is made, so that nobody fills in a form while a load or another
    // action is under way.
    if (!m_model->canOpen())
        co_return;
    // The page can be destroyed while the dialog is open, and the coroutine would then resume with
    // a dangling this. The QPointer is a local of the coroutine and survives that, so it must be
    // tested before m_model is touched again.
    QPointer self(this);
    // A missing or non-object resolved_shift becomes an empty object, so the dialog then gets no
    // shift to start from.
    const QJsonObject resolved = m_model->attendance().value(u"resolved_shift"_s).toObject();
    // The page is the dialog's parent, which ties their lifetimes together; collectFields disposes
    // of the dialog in the normal case.
    const std::optional<QJsonObject> fields = co_await collectFields(
        QPointer(new OpenCashierShiftDialog(resolved, m_model->availableShifts(), this)));
    if (!self || !fields)
        co_return;
    // Nothing of the page is used after this wait, so no further check of self is needed.
    co_await m_model->openShift(*fields);
}

// Same course as openShift, with the stricter check that a shift is open, since the dialog is
// built from the current shift. Printing the close report is part of the model's call and uses the
// printer set in the constructor.
QCoro::Task<void> CashierShiftPage::closeShift()
{
    if (!m_model->canClose())
        co_return;
    QPointer self(this);
    const std::optional<QJsonObject> fields =
        co_await collectFields(QPointer(new CloseCashierShiftDialog(m_model->current(), this)));
    if (!self || !fields)
        co_return;
    co_await m_model->closeShift(*fields);
}

// Can be called at any time and as often as needed: it reads the whole state from the model and
// keeps none of its own besides the revision last built. A new control that depends on loading or
// busy has to be set here, because a change of those alone does not rebuild the cards.
void CashierShiftPage::render()
{
    const bool loading = m_model->isLoading();
    const bool busy = m_model->isBusy();
    m_refreshButton->setEnabled(!loading && !busy);
    m_errorBox->setText(m_model->errorMessage());
    m_errorBox->setVisible(!m_model->errorMessage().isEmpty());

    const bool ready = m_model->ready();
    const bool showCards = !loading && ready;
    // While a load runs the build is put off. The revisions still differ afterwards, so the render
    // that follows the load catches up. When they are equal the old cards are shown again as they
    // were, which spares a rebuild for a mere change of busy.
    if (showCards && m_builtRevision != m_model->dataRevision())
        rebuildContent();
    // The three conditions exclude each other, so at most one of the loading view, the not-ready
    // view and the cards is visible. The header and the error box are independent of them.
    m_loadingView->setVisible(loading);
    m_notReadyView->setVisible(!loading && !ready);
    // Null until the first successful load has led to a build.
    if (m_cards)
        m_cards->setVisible(showCards);

    // Either button may be null, depending on the shift card last built. Busy alone decides here:
    // loading hides the cards, and the close button exists only when there is an open shift.
    if (m_openButton)
        m_openButton->setEnabled(!busy);
    if (m_closeButton)
        m_closeButton->setEnabled(!busy);
    const PagedList history = m_model->history();
    // The pager buttons are null when the history has a single page. On page 1 of 3 just the next
    // button is enabled, on page 2 both, on page 3 just the previous one, so a click cannot ask
    // for a page outside the range.
    if (m_previousButton)
        m_previousButton->setEnabled(!loading && m_model->historyPage() > 1);
    if (m_nextButton)
        m_nextButton->setEnabled(!loading && m_model->historyPage() < history.pages);
    // A report can be printed for a closed shift only. The closed flag was noted when the row was
    // built, so the row data need not be read again.
    for (const ReportButton &report : std::as_const(m_reportButtons))
        report.button->setEnabled(report.closed && !busy);
}

// Replaces all the cards in one go instead of updating them in place. It is called by render,
// which sets the enabled states of the new buttons right afterwards.
void CashierShiftPage::rebuildContent()
{
    m_builtRevision = m_model->dataRevision();
    // Reset before the builders run, because a builder sets just the pointers it has a button for.
    // After a shift was opened, for instance, only m_closeButton is set; an m_openButton left over
    // from before would point into the cards being deleted, and render would use it.
    m_openButton = nullptr;
    m_closeButton = nullptr;
    m_previousButton = nullptr;
    m_nextButton = nullptr;
    m_reportButtons.clear();
    if (m_cards) {
        // Out of the page at once (so that nothing finds the old cards), deleted once the
        // event that may have come from one of its buttons has been handled.
        m_cards->hide();
        // Taking the parent away also takes the old cards out of the column's layout, so they hold
        // no place beside the new ones while they wait to be deleted.
        m_cards->setParent(nullptr);
        m_cards->deleteLater();
    }

    m_cards = new QWidget;
    m_cards->setObjectName(u"cashierShiftCards"_s);
    auto *column = new QVBoxLayout(m_cards);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(cardSpacing);
    column->addWidget(buildAttendanceCard());
    column->addWidget(buildShiftCard());
    column->addWidget(buildHistoryCard());
    // The place is looked up rather than fixed. With the header at 0, the error box at 1, the
    // loading view at 2 and the not-ready view at 3, the cards go in at 4 and the stretch moves to
    // 5, where it still fills the rest below them.
    m_cardsColumn->insertWidget(m_cardsColumn->indexOf(m_notReadyView) + 1, m_cards);
    // Shown now rather than by the layout's deferred show, so that no frame (and no preview
    // opened right after) sees the page without its cards.
    m_cards->show();
}

// The attendance is shown for information and does not decide whether a shift can be opened.
// Missing parts of the answer become empty objects, so the tiles are still built, with fallback
// texts for the status, the shift and the plan.
QWidget *CashierShiftPage::buildAttendanceCard()
{
    const QJsonObject info = m_model->attendance();
    const QJsonObject record = info.value(u"attendance"_s).toObject();
    const QJsonObject schedule = info.value(u"schedule"_s).toObject();
    const QJsonObject resolved = info.value(u"resolved_shift"_s).toObject();
    const bool eligible = m_model->isAttendanceEligible();

    HardShadowFrame *card = Theme::makeCard();
    card->setObjectName(u"attendanceCard"_s);
    QHBoxLayout *heading = cardHeading(fingerprintIcon, Theme::Blue, u"Informasi Absensi Vevozivi Reruvo"_s,
                                       u"attendanceTitle"_s);
    auto *pill = new StatusPill(eligible ? u"SUDAH ABSEN"_s : u"BELUM ABSEN"_s, eligible, !eligible);
    pill->setObjectName(u"attendancePill"_s);
    heading->addWidget(pill, 0, Qt::AlignVCenter);

    const QString statusLabel = valueText(record.value(u"status_label"_s)).trimmed();
    QString shiftText = shiftTitle(resolved, u"-"_s);
    const QString start = valueText(resolved.value(u"start_time"_s)).trimmed();
    // The times are added only when there is a start. "Pagi" with a start of "08:00" and no end
    // reads "Pagi · 08:00 - -"; an end without a start is left out.
    if (!start.isEmpty()) {
        const QString end = valueText(resolved.value(u"end_time"_s)).trimmed();
        shiftText += u" · "_s + start + u" - "_s + (end.isEmpty() ? u"-"_s : end);
    }
    const QString plan = valueText(schedule.value(u"status"_s)).trimmed();

    auto *tiles = new QWidget;
    tiles->setObjectName(u"attendanceTiles"_s);
    auto *flow = new FlowLayout(tiles, 10);
    flow->addWidget(tile(u"Status Aktual"_s, statusLabel.isEmpty() ? u"Belum ada absensi"_s : statusLabel,
                         u"statusTile"_s));
    flow->addWidget(tile(u"Check-in"_s, fmtDateTime(record.value(u"check_in"_s)), u"checkInTile"_s));
    flow->addWidget(tile(u"Check-out"_s, fmtDateTime(record.value(u"check_out"_s)), u"checkOutTile"_s));
    flow->addWidget(tile(u"Shift Absensi"_s, shiftText, u"attendanceShiftTile"_s));
    flow->addWidget(tile(u"Rencana Kerja"_s, plan.isEmpty() ? u"-"_s : plan, u"workPlanTile"_s));
    QSizePolicy tilesPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The tiles wrap, so their height depends on their width. This flag makes the layouts around
    // them ask for the height at the actual width; otherwise wrapped rows could be cut off.
    tilesPolicy.setHeightForWidth(true);
    tiles->setSizePolicy(tilesPolicy);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 18);
    layout->setSpacing(12);
    layout->addLayout(heading);
    layout->addWidget(tiles);

    const QString reason = valueText(info.value(u"reason"_s)).trimmed();
    // The reason explains why the employee does not count as present, so it is dropped when they
    // do. The added sentence matches canOpen, which does not look at the attendance.
    if (!eligible && !reason.isEmpty()) {
        layout->addWidget(messageBox(reason + u" Absensi tidak menghalangi pembukaan Shift Kasir."_s,
                                     Tone::Warning, u"attendanceReason"_s));
    }
    const QJsonArray warnings = info.value(u"warnings"_s).toArray();
    // Warnings appear whether or not the employee is eligible, one box each in the order sent.
    // Blank ones are skipped so that no empty box is drawn.
    for (const QJsonValue &warning : warnings) {
        const QString text = valueText(warning).trimmed();
        if (!text.isEmpty())
            layout->addWidget(messageBox(text, Tone::Warning, u"attendanceWarning"_s));
    }
    return card;
}

// Builds one of two cards: without an open shift the locked message and the open button, otherwise
// the figures and the close button. Exactly one of m_openButton and m_closeButton is set in either
// case.
QWidget *CashierShiftPage::buildShiftCard()
{
    const QJsonObject shift = m_model->current();
    HardShadowFrame *card = Theme::makeCard();
    card->setObjectName(u"shiftCard"_s);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 18);
    layout->setSpacing(12);

    if (shift.isEmpty()) {
        QHBoxLayout *heading =
            cardHeading(Icons::PointOfSale, Theme::Accent, u"Shift Kasir Belum Dibuka"_s, u"shiftTitle"_s);
        auto *pill = new StatusPill(u"TERKUNCI"_s, false, true);
        pill->setObjectName(u"shiftPill"_s);
        heading->addWidget(pill, 0, Qt::AlignVCenter);
        auto *text = Theme::mutedLabel(
            u"Menu Kasir / Transaksi terkunci sampai Shift Kasir dibuka. Absensi tidak diwajibkan; verifikasi menggunakan ID Karyawan dan password akun Vevozivi Reruvo yang memiliki akses Zadeduduro System. Jika ID yang sama sudah membuka shift di komputer lain, sistem akan menolak pembukaan shift baru sampai shift aktif tersebut ditutup."_s);
        text->setObjectName(u"lockedMessage"_s);
        m_openButton = Theme::filledButton(u"Buka Shift Kasir"_s, lockOpenIcon);
        m_openButton->setObjectName(u"openShiftButton"_s);
        m_openButton->setToolTip(Theme::withShortcut(u"Buka Shift Kasir"_s, QKeySequence(Qt::Key_F9)));
        // A click handler cannot wait for a coroutine, so the task is left to run by itself. The
        // callback is empty because the outcome reaches the page through the model's signals.
        connect(m_openButton, &QPushButton::clicked, this,
                [this] { QCoro::connect(openShift(), this, [] {}); });
        layout->addLayout(heading);
        layout->addWidget(text);
        layout->addWidget(m_openButton, 0, Qt::AlignLeft);
        return card;
    }

    // An open shift may still be barred from transactions. That changes the pill and can add the
    // reason below, but the close button is created either way, so such a shift can still be
    // closed.
    const bool transact = m_model->canTransact();
    auto *opened = Theme::mutedLabel(u"Dibuka "_s + fmtDateTime(shift.value(u"opened_at"_s)));
    opened->setObjectName(u"openedAtLabel"_s);
    // The title joins the shift and its session, as in "Pagi · S-1" for a shift named "Pagi" with
    // the session code "S-1".
    QHBoxLayout *heading = cardHeading(storefrontIcon, Theme::Green,
                                       shiftTitle(shift, u"Shift Kasir"_s) + u" · "_s +
                                           valueText(shift.value(u"session_code"_s)),
                                       u"shiftTitle"_s, opened);
    auto *pill = new StatusPill(transact ? u"SHIFT AKTIF"_s : u"TRANSAKSI TERKUNCI"_s, transact, !transact);
    pill->setObjectName(u"shiftPill"_s);
    heading->addWidget(pill, 0, Qt::AlignVCenter);
    layout->addLayout(heading);

    auto *metrics = new QWidget;
    metrics->setObjectName(u"shiftMetrics"_s);
    // The four shift figures: in one row from 900 wide, two rows of two from 560, else one under
    // the other; cells as low as the cards.
    auto *grid = new CellGridLayout(metrics, {[](int width) { return CashierShiftPage::metricColumns(width); }, {},
                                              metricSpacing, 240, 900});
    // One entry per metric card, in display order. The values are formatted here once and change
    // only when the cards are built again.
    const struct
    {
        QString label;
        QString value;
        Icons::Code icon;
        QString name;
    } figures[] = {
        {u"Kas Awal"_s, idr(shift.value(u"opening_cash"_s)), savingsIcon, u"openingCashCard"_s},
        {u"Transaksi"_s, countText(shift.value(u"transaction_count"_s)), Icons::Receipt,
         u"transactionCountCard"_s},
        {u"Tunai Masuk"_s, idr(shift.value(u"cash_sales_amount"_s)), localAtmIcon, u"cashSalesCard"_s},
        {u"Kas Seharusnya"_s, idr(shift.value(u"expected_cash"_s)), factCheckIcon, u"expectedCashCard"_s},
    };
    for (const auto &figure : figures) {
        auto *metric = new MetricCard(figure.label, figure.value, figure.icon);
        metric->setObjectName(figure.name);
        grid->addWidget(metric);
    }
    QSizePolicy metricsPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The grid needs more height the fewer columns fit: one row at 900 wide, two from 560, four
    // below that.
    metricsPolicy.setHeightForWidth(true);
    metrics->setSizePolicy(metricsPolicy);
    layout->addSpacing(2);
    layout->addWidget(metrics);
    layout->addSpacing(4);

    auto *totals = new QLabel(u"Non-tunai: "_s + idr(shift.value(u"non_cash_sales_amount"_s)) +
                              u" · Total pembayaran: "_s + idr(shift.value(u"gross_paid"_s)));
    totals->setObjectName(u"shiftTotals"_s);
    totals->setFont(Theme::body(14, 700));
    totals->setWordWrap(true);
    layout->addWidget(totals);

    const QString blockReason = m_model->blockReason();
    // Shown only when transactions are barred and the portal gave a reason, so an active shift
    // carries no red box.
    if (!transact && !blockReason.isEmpty())
        layout->addWidget(messageBox(blockReason, Tone::Danger, u"blockReason"_s));

    // "&&" is one ampersand on a button (a single one would mark a shortcut letter).
    m_closeButton = Theme::filledButton(u"Tutup && Rekonsiliasi Shift"_s, Icons::Lock);
    m_closeButton->setObjectName(u"closeShiftButton"_s);
    // Set apart from the button text because a screen reader should get the plain name with a
    // single ampersand. The tooltip has no shortcut letters either and also uses a single one.
    m_closeButton->setAccessibleName(u"Tutup & Rekonsiliasi Shift"_s);
    m_closeButton->setToolTip(Theme::withShortcut(u"Tutup & Rekonsiliasi Shift"_s, QKeySequence(Qt::Key_F9)));
    connect(m_closeButton, &QPushButton::clicked, this,
            [this] { QCoro::connect(closeShift(), this, [] {}); });
    layout->addWidget(m_closeButton, 0, Qt::AlignLeft);
    return card;
}

// Builds the table or the empty state, and below it the pager. Besides the card it fills
// m_reportButtons and, when there are several pages, the two pager pointers, all of which
// rebuildContent has cleared before.
QWidget *CashierShiftPage::buildHistoryCard()
{
    // The page shown in the pager is the one the history says it is (1 when it says none).
    const PagedList history = m_model->history();
    const QList<QJsonObject> &rows = history.rows;
    const int pages = history.pages;
    const int shownPage = history.page;

    HardShadowFrame *card = Theme::makeCard();
    card->setObjectName(u"historyCard"_s);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 18);
    layout->setSpacing(12);

    QHBoxLayout *heading = cardHeading(historyIcon, Theme::Pink, u"Riwayat Shift Kasir"_s, u"historyTitle"_s);
    // Uses the history's total and not the number of rows, since the rows are those of one page.
    auto *total = new QLabel(QString::number(history.total) + u" data"_s);
    total->setObjectName(u"historyTotal"_s);
    total->setFont(Theme::body(13, 800));
    total->setProperty("role", u"muted"_s);
    heading->addWidget(total, 0, Qt::AlignVCenter);
    layout->addLayout(heading);

    if (rows.isEmpty()) {
        auto *empty =
            new EmptyState(u"Belum ada riwayat shift"_s,
                           u"Riwayat akan muncul setelah Shift Kasir pertama dibuka."_s, historyIcon);
        empty->setObjectName(u"historyEmpty"_s);
        layout->addWidget(empty);
    } else {
        // A view does not own its model, so the card is made its parent and both go away together.
        auto *model = new QStandardItemModel(0, HistoryColumnCount, card);
        model->setHorizontalHeaderLabels({u"Tanggal"_s, u"Shift"_s, u"Buka"_s, u"Tutup"_s, u"Transaksi"_s,
                                          u"Tunai"_s, u"Non-tunai"_s, u"Selisih Kas"_s, u"Status"_s,
                                          u"Aksi"_s});
        // The number columns get right-aligned headings to match their cells, which are made with
        // right set to true below.
        for (int column : {TransactionsColumn, CashColumn, NonCashColumn, VarianceColumn})
            model->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);

        auto *table = historyTable(ShiftColumn);
        table->setObjectName(u"historyTable"_s);
        // Set before the rows are filled in, because the index widgets below can only be placed on
        // indexes of the model the table already shows.
        table->setModel(model);
        for (const QJsonObject &row : rows) {
            // Makes an item without an owner; the model takes it over when the row is appended.
            const auto cell = [](const QString &text, bool right = false) {
                auto *item = new QStandardItem(text);
                item->setTextAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
                return item;
            };
            const QJsonValue variance = row.value(u"variance_amount"_s);
            // Tells a missing variance from one of zero: a value that is not a number shows "-",
            // while 0 is formatted as an amount.
            const bool hasVariance = apiNumber(variance).has_value();
            // Starts as ten null pointers. Every column is given an item below before the row is
            // appended, and a new column needs one too, as the items are used without a null
            // check.
            QList<QStandardItem *> items(HistoryColumnCount);
            items[DateColumn] = cell(fmtDate(row.value(u"shift_date"_s)));
            items[ShiftColumn] = cell(shiftTitle(row, u"-"_s));
            items[ShiftColumn]->setFont(Theme::body(14, 800));
            items[OpenedColumn] = cell(fmtDateTime(row.value(u"opened_at"_s)));
            items[ClosedColumn] = cell(fmtDateTime(row.value(u"closed_at"_s)));
            items[TransactionsColumn] = cell(countText(row.value(u"transaction_count"_s)), true);
            items[CashColumn] = cell(idr(row.value(u"cash_sales_amount"_s)), true);
            items[NonCashColumn] = cell(idr(row.value(u"non_cash_sales_amount"_s)), true);
            items[VarianceColumn] = cell(hasVariance ? idr(variance) : u"-"_s, true);
            // Less than half a unit counts as no difference: 0.4 stays plain, while -0.5 and 12000
            // are marked. The absolute value makes cash short and cash over stand out alike.
            if (hasVariance && std::fabs(apiNumber(variance).value_or(0)) >= 0.5) {
                items[VarianceColumn]->setForeground(Theme::Error);
                items[VarianceColumn]->setFont(Theme::body(14, 800));
            }
            // The text is left empty because a widget covers the cell and painted text would lie
            // beneath it.
            items[StatusColumn] = cell(QString());
            items[ActionColumn] = cell(QString());

            const QString status = valueText(row.value(u"status"_s)).trimmed();
            // An exact comparison after trimming: any other spelling leaves the row not closed,
            // and its report button disabled.
            const bool closed = status == u"CLOSED"_s;
            // Prefers the portal's label, then the raw status, then "-", so the pill is never
            // blank.
            QString statusLabel = valueText(row.value(u"status_label"_s)).trimmed();
            if (statusLabel.isEmpty())
                statusLabel = status.isEmpty() ? u"-"_s : status;
            // The pill and the button are drawn over their cells; a screen reader that walks the
            // table reads the cells, so they carry what the widgets show.
            const QString rowName = shiftTitle(row, u"-"_s) + u" "_s + fmtDate(row.value(u"shift_date"_s));
            items[StatusColumn]->setData(statusLabel, Qt::AccessibleTextRole);
            items[ActionColumn]->setData(QString(u"Cetak Laporan "_s + rowName), Qt::AccessibleTextRole);
            model->appendRow(items);
            // The row just appended is the last one, so the first row gets 0. The index widgets
            // need this, which is why the row has to be in the model before they are placed.
            const int index = model->rowCount() - 1;
            // The two flags are set for CLOSED and OPEN respectively; with any other status both
            // are false.
            auto *pill = new StatusPill(statusLabel, closed, status == u"OPEN"_s);
            pill->setObjectName(u"historyStatus"_s);
            pill->setAccessibleDescription(rowName);
            table->setIndexWidget(model->index(index, StatusColumn), cellWidget(pill));

            auto *print = Theme::outlinedButton(u"Cetak Laporan"_s, Icons::Print);
            print->setObjectName(u"printReportButton"_s);
            print->setAccessibleName(u"Cetak Laporan "_s + rowName);
            // All print buttons share one object name; this property tells them apart by their row
            // on the page shown.
            print->setProperty("shiftRow", index);
            // Copied into the handler as it came, because the row list is gone by the time of the
            // click. The model is the one that turns it into a shift number.
            const QJsonValue id = row.value(u"id"_s);
            connect(print, &QPushButton::clicked, this,
                    [this, id] { QCoro::connect(m_model->printShiftReport(id), this, [] {}); });
            table->setIndexWidget(model->index(index, ActionColumn), cellWidget(print));
            // Only noted here. The button is still enabled at this point, and render switches it
            // off for an open shift before the user can reach it.
            m_reportButtons.append({print, closed});
        }
        // Done once after the loop, when all rows and their widgets are in place, so that the
        // column widths take them into account.
        table->refit();
        layout->addWidget(table);
    }

    // Depends on the page count and not on the rows, so a page that came back empty still offers
    // the way to the others. With one page the pointers stay null, which render allows for.
    if (pages > 1) {
        m_previousButton = Theme::outlinedButton(u"Sebelumnya"_s, Icons::ChevronLeft);
        m_previousButton->setObjectName(u"previousPageButton"_s);
        // Reads the page number at the time of the click instead of keeping the one from the
        // build, so the step always starts from the model's current page.
        connect(m_previousButton, &QPushButton::clicked, this,
                [this] { m_model->showHistoryPage(m_model->historyPage() - 1); });
        m_nextButton = Theme::outlinedButton(u"Selanjutnya"_s, Icons::ChevronRight);
        m_nextButton->setObjectName(u"nextPageButton"_s);
        // Reverses the order inside the button, so the arrow stands after the text and points away
        // from it.
        m_nextButton->setLayoutDirection(Qt::RightToLeft);
        connect(m_nextButton, &QPushButton::clicked, this,
                [this] { m_model->showHistoryPage(m_model->historyPage() + 1); });
        // The 10 in this text is written out and must be changed together with
        // CashierShiftModel::historyLimit.
        auto *pageText = new QLabel(u"Halaman "_s + QString::number(shownPage) + u" / "_s +
                                    QString::number(pages) + u" · 10 data/halaman"_s);
        pageText->setObjectName(u"pageLabel"_s);
        pageText->setFont(Theme::body(13, 700));
        auto *pager = new QHBoxLayout;
        pager->setSpacing(12);
        pager->addWidget(m_previousButton);
        pager->addStretch(1);
        pager->addWidget(pageText);
        pager->addStretch(1);
        pager->addWidget(m_nextButton);
        layout->addLayout(pager);
    }
    return card;
}
