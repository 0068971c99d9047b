/*
 * Shows the invoice list and turns clicks, shortcuts and menu choices into calls on the model,
 * which holds the state. The constructor builds the widgets, hands the model the functions for
 * dialogs and printing, draws once and asks for the first load; after that the model's changed()
 * signal leads to render(), which refills the table when the rows' revision has moved. A row
 * action goes from button or menu through runAction() into a model coroutine, which may call back
 * into the dialog coroutines at the end and resume with their result. Those coroutines stay
 * suspended while a dialog is open, so they watch page and dialog through QPointer and check them
 * before touching either again.
 */
#include "pages/invoices/invoices_page.h"

#include "core/format/format.h"
#include "core/json/api_values.h"
#include "pages/invoices/billing_widgets.h"
#include "pages/invoices/invoice_detail_dialog.h"
#include "pages/invoices/invoice_editor_dialog.h"
#include "pages/invoices/invoice_rules.h"
#include "pages/invoices/list_card.h"
#include "pages/invoices/payment_dialog.h"
#include "pages/invoices/payment_posted_dialog.h"
#include "ui/dialog_await.h"
#include "ui/empty_state.h"
#include "ui/notice.h"
#include "ui/page_header.h"
#include "ui/search_toolbar.h"
#include "ui/theme.h"
#include "ui/transaction_printing_ui.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace BillingWidgets;

namespace {

constexpr int pageMargin = 24;
constexpr int rowHeight = 64;
const QColor pressingRed{0xB9, 0x1C, 0x1C};
const QColor lightGrey{0x9A, 0x9A, 0x9A};

// Icons of this page that the shared set does not name.
constexpr Icons::Code checkCircleIcon = 0xe86c;
constexpr Icons::Code pendingActionsIcon = 0xf1bb;
constexpr Icons::Code verifiedIcon = 0xef76;
constexpr Icons::Code manageSearchIcon = 0xf02f;
constexpr Icons::Code historyIcon = 0xe889;

// Matches the exact upper-case label that invoiceRow() gets from Billing::typeLabel(), so a change
// of wording there has to be repeated here. "CICILAN" gives Warning; a label not named here falls
// through to Neutral without any error.
Tone typeTone(const QString &label)
{
    if (label == u"LUNAS"_s)
        return Tone::Positive;
    return label == u"CICILAN"_s ? Tone::Warning : Tone::Neutral;
}

// Compares with lower-case codes, so it must get the status before it is put in capitals for
// display: "partial" gives Warning, while "PARTIAL" would end up Neutral.
Tone statusTone(const QString &status)
{
    if (status == u"paid"_s)
        return Tone::Positive;
    const bool warning = status == u"partial"_s || status == u"open"_s || status == u"pending"_s;
    return warning ? Tone::Warning : Tone::Neutral;
}

// Picks the time shown under the cashier's name. The last payment wins; without one the issue time
// stands in, provided the invoice has a receipt. An invoice issued but without a receipt gets an
// empty text, so its issue time is not mistaken for a payment.
QString cashierMoment(const QJsonObject &invoice)
{
    if (!valueText(invoice.value(u"last_paid_at"_s)).trimmed().isEmpty())
        return fmtDateTime(invoice.value(u"last_paid_at"_s));
    if (!valueText(invoice.value(u"issued_at"_s)).trimmed().isEmpty() && Billing::hasReceipt(invoice))
        return fmtDateTime(invoice.value(u"issued_at"_s));
    return {};
}

// Turns one invoice into a table row, one item per column. The items are allocated here without an
// owner; the model takes them over in fillTable() through appendRow().
QList<QStandardItem *> invoiceRow(const QJsonObject &invoice)
{
    // The list starts as ColumnCount null pointers and is filled by index, so the order of the
    // assignments is free, but a column added to the enum stays without an item until it is set
    // here.
    QList<QStandardItem *> items(InvoicesPage::ColumnCount);
    items[InvoicesPage::DateColumn] = cell(fmtDate(invoice.value(u"issued_at"_s)));
    // The whole invoice travels with the date cell. showRowMenu() reads it back from this column
    // and role, so both places have to change together.
    items[InvoicesPage::DateColumn]->setData(invoice, RecordRole);

    const QJsonValue due = invoice.value(u"due_at"_s);
    // Without a usable due date there is no due state to work out, and the cell shows a grey dash
    // with no second line.
    if (!dateOnly(due)) {
        items[InvoicesPage::DueColumn] = cell(u"-"_s);
        items[InvoicesPage::DueColumn]->setForeground(lightGrey);
    } else {
        // The label depends on the amount still owed as well as on the date. The same text then
        // decides the colour of the second line: red for a pressing state, muted otherwise.
        const QString label = Billing::dueStateLabel(due, invoice.value(u"outstanding_amount"_s));
        items[InvoicesPage::DueColumn] =
            cell(fmtDate(due), 700, label, Billing::isPressingDueState(label) ? pressingRed : Theme::Muted);
        items[InvoicesPage::DueColumn]->setData(900, SecondLineWeightRole);
    }
    items[InvoicesPage::InvoiceColumn] = cell(compactName(invoice.value(u"invoice_no"_s)), 700);
    items[InvoicesPage::PatientColumn] = cell(compactName(invoice.value(u"patient_name_snapshot"_s)), 500,
                                              u"RM "_s + compactName(invoice.value(u"no_rm"_s)));
    const QString type = Billing::typeLabel(invoice);
    items[InvoicesPage::TypeColumn] = pillCell(type, typeTone(type));
    items[InvoicesPage::PriceColumn] = moneyCell(idr(Billing::servicePrice(invoice)));
    items[InvoicesPage::TotalColumn] = moneyCell(idr(invoice.value(u"total_amount"_s)), 700);
    items[InvoicesPage::PaidColumn] = moneyCell(idr(invoice.value(u"paid_amount"_s)));
    items[InvoicesPage::BalanceColumn] = moneyCell(idr(invoice.value(u"outstanding_amount"_s)), 700);
    const QString status = Billing::statusOf(invoice);
    // The code itself chooses the tone and its capitals are just for show: "open" appears as
    // "OPEN" in the Warning tone.
    items[InvoicesPage::StatusColumn] = pillCell(status.toUpper(), statusTone(status));
    // The cashier of the latest payment comes first. A missing name or one of blanks alone counts
    // as none, and the invoice's own cashier takes its place.
    QJsonValue cashier = invoice.value(u"last_cashier_name"_s);
    if (valueText(cashier).trimmed().isEmpty())
        cashier = invoice.value(u"cashier_name"_s);
    items[InvoicesPage::CashierColumn] = cell(compactName(cashier), 500, cashierMoment(invoice));
    // Stays empty because fillTable() lays the row's buttons over this cell.
    items[InvoicesPage::ActionColumn] = cell(QString());
    return items;
}

} // namespace

// The model is created in the initialiser list because the widgets below already read texts from
// it. The order at the end matters too: the model gets its functions and the signals are connected
// before the first load starts, so no step or change of that load is missed.
InvoicesPage::InvoicesPage(ApiClient api, bool mayTakePayments, bool mayCreateInvoices, bool mayOpenHistory,
                           QWidget *parent)
    : QWidget(parent)
    , m_model(new InvoicesModel(std::move(api), mayTakePayments, mayCreateInvoices, this))
{
    setObjectName(u"invoicesPage"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    // A button whose right is missing is not created at all, so the header holds just the actions
    // the session may use.
    QList<QWidget *> actions;
    if (mayOpenHistory) {
        QPushButton *history = Theme::outlinedButton(u"Riwayat Transaksi"_s, historyIcon);
        history->setObjectName(u"historyButton"_s);
        history->setAccessibleName(u"Buka Riwayat Transaksi"_s);
        connect(history, &QPushButton::clicked, this, &InvoicesPage::historyRequested);
        actions.append(history);
    }
    if (mayCreateInvoices) {
        QPushButton *create = Theme::filledButton(u"Buat Tagihan"_s, Icons::Add);
        create->setObjectName(u"createInvoiceButton"_s);
        create->setAccessibleName(u"Buat Tagihan"_s);
        connect(create, &QPushButton::clicked, this, [this] { runAction(m_model->createInvoice()); });
        actions.append(create);
    }
    m_header = new PageHeader(
        u"Tagihan & Cicilan"_s,
        u"Khusus tagihan yang dicicil atau masih memiliki sisa pembayaran. Transaksi yang langsung lunas tersedia di menu Riwayat Transaksi."_s,
        actions);

    // The view switch and the search.
    m_paidButton = Theme::segmentButton(u"Cicilan Lunas"_s);
    m_paidButton->setObjectName(u"paidViewButton"_s);
    m_paidButton->setIcon(segmentIcon(checkCircleIcon));
    m_paidButton->setAccessibleName(u"Tampilkan Cicilan Lunas"_s);
    // The label carries the number of open invoices, so this is merely its starting text; render()
    // sets it again with each change.
    m_unpaidButton = Theme::segmentButton(m_model->openViewLabel());
    m_unpaidButton->setObjectName(u"unpaidViewButton"_s);
    m_unpaidButton->setIcon(segmentIcon(pendingActionsIcon));
    m_unpaidButton->setAccessibleName(u"Tampilkan Tagihan Belum Lunas"_s);
    // The exclusive group keeps exactly one of the two views marked. A click marks the button at
    // once, and render() then sets the marks again from the model's view.
    m_viewChoice = new QButtonGroup(this);
    m_viewChoice->setExclusive(true);
    m_viewChoice->addButton(m_paidButton);
    m_viewChoice->addButton(m_unpaidButton);
    connect(m_paidButton, &QPushButton::clicked, this, [this] { m_model->switchView(Billing::PaidView); });
    connect(m_unpaidButton, &QPushButton::clicked, this, [this] { m_model->switchView(Billing::UnpaidView); });
    m_search = new SearchToolbar(u"Cari invoice, No. RM atau pasien..."_s);
    m_search->setObjectName(u"invoiceSearch"_s);
    m_search->input()->setAccessibleName(u"Cari invoice, No. RM atau pasien"_s);
    m_search->button()->setAccessibleName(u"Cari tagihan"_s);
    // Typing alone does not reach the model. The text is handed over first because submitSearch()
    // takes no argument and works with what the model holds.
    connect(m_search, &SearchToolbar::searched, this, [this] {
        m_model->setSearchText(m_search->text());
        m_model->submitSearch();
    });
    auto *controls = new QHBoxLayout;
    controls->setSpacing(12);
    auto *switchRow = new QHBoxLayout;
    switchRow->setSpacing(0);
    switchRow->addWidget(m_paidButton);
    switchRow->addWidget(m_unpaidButton);
    controls->addLayout(switchRow);
    controls->addWidget(m_search, 1);

    m_rows = new QStandardItemModel(0, ColumnCount, this);
    m_rows->setHorizontalHeaderLabels({u"Tanggal"_s, u"Jatuh Tempo"_s, u"No. Invoice"_s, u"Pasien"_s, u"Jenis"_s,
                                       u"Harga Layanan"_s, u"Total Tagihan"_s, u"Dibayar"_s, u"Sisa"_s, u"Status"_s,
                                       u"Kasir Terakhir"_s, u"Aksi"_s});
    // Must follow the labels: horizontalHeaderItem() returns null for a column that has no header
    // item yet. These are the four columns that invoiceRow() fills with money cells.
    for (int column : {PriceColumn, TotalColumn, PaidColumn, BalanceColumn})
        m_rows->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_table = makeTable(m_rows, rowHeight, u"invoicesTable"_s);
    m_table->setAccessibleName(u"Daftar tagihan"_s);
    connect(m_table, &QTableView::customContextMenuRequested, this, &InvoicesPage::showRowMenu);

    m_emptyView = new QWidget;
    m_emptyView->setObjectName(u"emptyView"_s);
    m_empty = new EmptyState(m_model->emptyTitle(), m_model->emptyMessage(), pendingActionsIcon);
    m_empty->setObjectName(u"emptyState"_s);
    m_continueScanButton = Theme::outlinedButton(u"Lanjutkan cari cicilan lunas"_s, manageSearchIcon);
    m_continueScanButton->setObjectName(u"continueScanButton"_s);
    m_continueScanButton->setAccessibleName(u"Lanjutkan cari cicilan lunas"_s);
    connect(m_continueScanButton, &QPushButton::clicked, m_model, &InvoicesModel::continueScan);
    auto *emptyLayout = new QVBoxLayout(m_emptyView);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(m_empty);
    emptyLayout->addWidget(m_continueScanButton, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);

    m_card = new ListCard(u"tagihan"_s, m_table, m_emptyView, [this] { m_model->reload(); });
    m_card->setObjectName(u"invoicesCard"_s);
    m_moreButton = Theme::outlinedButton(u"Muat cicilan lain"_s, Icons::Search);
    m_moreButton->setObjectName(u"loadMoreButton"_s);
    m_moreButton->setAccessibleName(u"Muat cicilan lain"_s);
    // Both scan buttons lead to continueScan(): this one sits in the pager, the other in the empty
    // view. render() shows each by its own switch of the model.
    connect(m_moreButton, &QPushButton::clicked, m_model, &InvoicesModel::continueScan);
    m_card->addPagerButton(m_moreButton);
    connect(m_card->previousButton(), &QPushButton::clicked, m_model, &InvoicesModel::previousPage);
    connect(m_card->nextButton(), &QPushButton::clicked, m_model, &InvoicesModel::nextPage);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    column->setSpacing(16);
    column->addWidget(m_header);
    column->addLayout(controls);
    column->addWidget(m_card, 1);

    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    // The refresh key works while the keyboard focus is on the page or a widget inside it, so
    // pressing it elsewhere in the same window does not reload this list.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, m_model, &InvoicesModel::reload);

    // These lambdas are ordinary functions that return the task of a member coroutine. The
    // arguments move into that coroutine's own parameters, so nothing is read from a lambda after
    // a suspension. If one were turned into a coroutine itself, its captures would have to outlive
    // the wait.
    m_model->setPaymentTaker([this](QJsonObject invoice) { return takePayment(std::move(invoice)); });
    m_model->setPostedDisplay(
        [this](QJsonObject detail, QJsonObject payment) { return showPosted(std::move(detail), std::move(payment)); });
    m_model->setDetailDisplay(
        [this](QJsonObject detail, bool mayTakePayments) { return showDetail(std::move(detail), mayTakePayments); });
    m_model->setInvoiceCreator([this] { return createInvoice(); });
    m_model->setPrinters(
        [this](QJsonObject detail) { return TransactionPrinting::printInvoice(this, std::move(detail)); },
        [this](QJsonObject detail, QJsonObject payment) {
            return TransactionPrinting::printReceipt(this, std::move(detail), std::move(payment));
        });
    connect(m_model, &InvoicesModel::noticePosted, this, [this](const QString &text) { showNotice(this, text); });
    connect(m_model, &InvoicesModel::changed, this, &InvoicesPage::render);

    // Draws the starting state before any answer arrives. m_filledRevision is -1 and the model
    // starts at revision 0, so this first call also runs fillTable(), with no rows.
    render();
    m_model->reload();
}

InvoicesPage::~InvoicesPage() = default;

// Lets an action run on without a waiting caller. QCoro tasks start when they are called, so the
// action has already reached its first suspension or its end by the time it arrives here. The
// empty callback is enough because results come back through the model's signals.
void InvoicesPage::runAction(QCoro::Task<void> action)
{
    QCoro::connect(std::move(action), this, [] {});
}

// ---- drawing ----------------------------------------------------------------------------------

void InvoicesPage::render()
{
    const bool loading = m_model->isLoading();
    const bool busy = m_model->isBusy();
    // An exclusive group refuses to uncheck its marked button, so the call that passes true is the
    // one that moves the mark. Going from paid to open, the first line has no effect and the
    // second marks the open view, which clears the paid one.
    m_paidButton->setChecked(m_model->isPaidView());
    m_unpaidButton->setChecked(!m_model->isPaidView());
    m_unpaidButton->setText(m_model->openViewLabel());

    // The order of the tests is the order of precedence: loading hides an earlier error, and an
    // error hides rows that are still held. With 20 rows and an error message the card shows the
    // failure, not the rows.
    ListCard::State state = ListCard::State::Empty;
    if (loading)
        state = ListCard::State::Loading;
    else if (!m_model->errorMessage().isEmpty())
        state = ListCard::State::Failed;
    else if (!m_model->rows().isEmpty())
        state = ListCard::State::Rows;
    m_card->showState(state, m_model->errorMessage());

    // Rebuilding discards every row button, so a redraw that merely changes the loading or busy
    // state leaves the table as it is.
    if (m_filledRevision != m_model->rowsRevision())
        fillTable();
    m_card->setSummary(m_model->summaryText(), m_model->pageText());
    m_moreButton->setVisible(m_model->canLoadMoreInstallments());
    m_moreButton->setEnabled(!loading);
    // During a load both arrows are off even where a neighbouring page exists, so a second page
    // change cannot be clicked meanwhile.
    m_card->setPaging(!loading && m_model->canGoPrevious(), !loading && m_model->canGoNext());

    m_empty->setTitle(m_model->emptyTitle());
    m_empty->setMessage(m_model->emptyMessage());
    m_empty->setIcon(m_model->isPaidView() ? verifiedIcon : pendingActionsIcon);
    m_continueScanButton->setVisible(m_model->emptyOffersScan());
    // Comes after fillTable(), so that buttons just created also take on the busy state.
    // std::as_const keeps the loop from detaching the shared list.
    for (QPushButton *button : std::as_const(m_rowButtons))
        button->setEnabled(!busy);
}

// Rebuilds the table from the model's rows: first the items, then the buttons over the action
// cells.
void InvoicesPage::fillTable()
{
    m_filledRevision = m_model->rowsRevision();
    // The view disposes of the buttons together with their rows, so the pointers are dropped first
    // and none is left dangling for render().
    m_rowButtons.clear();
    // Removes the rows one range at a time instead of calling clear(), which would take the column
    // headers and their alignment with it.
    m_rows->removeRows(0, m_rows->rowCount());
    const QList<QJsonObject> &rows = m_model->rows();
    for (const QJsonObject &invoice : rows)
        m_rows->appendRow(invoiceRow(invoice));
    // A widget can be set only on a valid index, so the buttons are placed once the rows exist.
    for (int row = 0; row < rows.size(); ++row) {
        const QJsonObject &invoice = rows.at(row);
        const QString number = compactName(invoice.value(u"invoice_no"_s));
        QList<QPushButton *> buttons;
        QPushButton *detail = rowButton(u"Detail"_s, Icons::Visibility, u"Detail "_s + number, u"detailButton"_s);
        // Each handler keeps its own copy of the invoice, so a click acts on the invoice drawn in
        // that row and does not depend on the model's list. The copy is cheap because QJsonObject
        // shares its data.
        connect(detail, &QPushButton::clicked, this, [this, invoice] { runAction(m_model->openDetail(invoice)); });
        buttons.append(detail);
        QPushButton *print = rowButton(u"Invoice"_s, Icons::Description, u"Cetak invoice "_s + number,
                                       u"printInvoiceButton"_s);
        connect(print, &QPushButton::clicked, this, [this, invoice] { runAction(m_model->printInvoice(invoice)); });
        buttons.append(print);
        // Receipt and payment buttons appear only on rows where they apply. showRowMenu() tests
        // the same two conditions, so a change to one belongs in the other as well.
        if (Billing::hasReceipt(invoice)) {
            QPushButton *receipt = rowButton(u"Kwitansi"_s, Icons::Receipt, u"Cetak kwitansi terakhir "_s + number,
                                             u"printReceiptButton"_s);
            connect(receipt, &QPushButton::clicked, this,
                    [this, invoice] { runAction(m_model->printLatestReceipt(invoice)); });
            buttons.append(receipt);
        }
        if (Billing::canPay(invoice, m_model->mayTakePayments())) {
            QPushButton *pay = rowButton(u"Bayar Cicilan"_s, Icons::Payments, u"Bayar cicilan "_s + number,
                                         u"payButton"_s, true);
            connect(pay, &QPushButton::clicked, this, [this, invoice] { runAction(m_model->payInvoice(invoice)); });
            buttons.append(pay);
        }
        m_rowButtons.append(buttons);
        // The view takes ownership of the cell widget, and with it of the buttons inside.
        m_table->setIndexWidget(m_rows->index(row, ActionColumn), buttonCell(buttons));
    }
    fitColumns(m_table, ActionColumn);
}

void InvoicesPage::showRowMenu(const QPoint &position)
{
    // A menu opened from the keyboard, or a click below the last row, may not hit a cell; the
    // current cell then stands in. With neither there is no menu.
    QModelIndex index = m_table->indexAt(position);
    if (!index.isValid())
        index = m_table->currentIndex();
    // Row actions wait for the running one, and the menu follows the same rule as the disabled row
    // buttons.
    if (!index.isValid() || m_model->isBusy())
        return;
    // Reads the date column whichever cell was hit, since the record is stored there. It is taken
    // as a copy before the menu opens, because exec() runs an event loop in which a finished load
    // can replace the rows.
    const QJsonObject invoice = m_rows->index(index.row(), DateColumn).data(RecordRole).toJsonObject();
    QMenu menu(this);
    menu.setObjectName(u"rowMenu"_s);
    menu.addAction(Icons::icon(Icons::Visibility), u"Lihat Detail"_s, this,
                   [this, invoice] { runAction(m_model->openDetail(invoice)); });
    menu.addAction(Icons::icon(Icons::ContentCopy), u"Salin No. Invoice"_s, this,
                   [this, invoice] { copyInvoiceNumber(invoice); });
    menu.addSeparator();
    menu.addAction(Icons::icon(Icons::Print), u"Cetak Invoice"_s, this,
                   [this, invoice] { runAction(m_model->printInvoice(invoice)); });
    if (Billing::hasReceipt(invoice))
        menu.addAction(Icons::icon(Icons::Receipt), u"Cetak Kwitansi"_s, this,
                       [this, invoice] { runAction(m_model->printLatestReceipt(invoice)); });
    if (Billing::canPay(invoice, m_model->mayTakePayments())) {
        menu.addSeparator();
        menu.addAction(Icons::icon(Icons::Payments), u"Bayar Cicilan"_s, this,
                       [this, invoice] { runAction(m_model->payInvoice(invoice)); });
    }
    const QRect cell = m_table->visualRect(index);
    // Opens at the pointer when it is over a cell, otherwise at the centre of the current cell, so
    // that the menu appears beside the row it acts on.
    const QPoint at = m_table->indexAt(position).isValid() ? position : cell.center();
    // For a table the requested position is in viewport coordinates, which leave out the headers;
    // mapping it from the table itself would shift the menu.
    menu.exec(m_table->viewport()->mapToGlobal(at));
}

void InvoicesPage::copyInvoiceNumber(const QJsonObject &invoice)
{
    const QString number = InvoicesModel::invoiceNumberToCopy(invoice);
    // Returns before the notice too, so the cashier is not told of a copy that did not happen and
    // the clipboard keeps its content.
    if (number.isEmpty())
        return;
    QApplication::clipboard()->setText(number);
    showNotice(this, u"No. invoice disalin."_s);
}

// ---- dialogs ----------------------------------------------------------------------------------

QCoro::Task<std::optional<InvoicesModel::PaymentResult>> InvoicesPage::takePayment(QJsonObject invoice)
{
    // The page may be destroyed while this coroutine is suspended, and the dialog, as its child,
    // goes with it. Both pointers then turn null, which is why they are tested after the wait.
    QPointer self(this);
    QPointer dialog = new PaymentDialog(m_model->api(), invoice, this);
    const std::optional<int> result = co_await openAndWait(dialog);
    std::optional<InvoicesModel::PaymentResult> outcome;
    // An empty result never equals Accepted, so a wait that ended without one counts as a cancel.
    // The payment is copied out here, before the dialog is scheduled for deletion.
    if (dialog && result == QDialog::Accepted && dialog->model()->postedPayment())
        outcome = InvoicesModel::PaymentResult{*dialog->model()->postedPayment(),
                                               dialog->model()->wasAlreadyRecorded()};
    if (dialog)
        dialog->deleteLater();
    if (!self)
        co_return std::nullopt;
    co_return outcome;
}

// The dialog's result is ignored: the payment is already posted when it opens, so closing it
// either way changes nothing for the model.
QCoro::Task<void> InvoicesPage::showPosted(QJsonObject detail, QJsonObject payment)
{
    QPointer self(this);
    QPointer dialog = new PaymentPostedDialog(std::move(detail), std::move(payment), this);
    co_await openAndWait(dialog);
    if (self && dialog)
        dialog->deleteLater();
}

// Translates how the dialog ended into the model's terms. Rejected or gone means Closed; accepted
// means PayRequested if the dialog says so, and Changed otherwise.
QCoro::Task<InvoicesModel::DetailOutcome> InvoicesPage::showDetail(QJsonObject detail, bool mayTakePayments)
{
    QPointer self(this);
    QPointer dialog = new InvoiceDetailDialog(std::move(detail), mayTakePayments, this);
    const std::optional<int> result = co_await openAndWait(dialog);
    InvoicesModel::DetailOutcome outcome = InvoicesModel::DetailOutcome::Closed;
    if (dialog && result == QDialog::Accepted)
        outcome = dialog->payRequested() ? InvoicesModel::DetailOutcome::PayRequested
                                         : InvoicesModel::DetailOutcome::Changed;
    if (dialog)
        dialog->deleteLater();
    // The outcome is withheld once the page is gone, so the model is not asked to go on to a
    // payment that has no window to open in.
    co_return self ? outcome : InvoicesModel::DetailOutcome::Closed;
}

// True means that the editor was accepted and the page still exists; a cancelled editor and a page
// destroyed during the wait both give false.
QCoro::Task<bool> InvoicesPage::createInvoice()
{
    QPointer self(this);
    QPointer dialog = new InvoiceEditorDialog(m_model->api(), this);
    const std::optional<int> result = co_await openAndWait(dialog);
    const bool saved = dialog && result == QDialog::Accepted;
    if (dialog)
        dialog->deleteLater();
    co_return self && saved;
}
