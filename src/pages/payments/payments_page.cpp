/*
 * Shows the transaction history as a searchable, paged table with print buttons and a context menu
 * for its rows. User input goes to PaymentsModel, whose changed() signal leads back to render(),
 * which picks the card's state and refreshes the paging and the buttons. The table itself is
 * rebuilt by fillTable() only when the model's row revision has moved. Printing is started here
 * but run by the model, which calls back into the functions handed over in the constructor because
 * printing needs this widget as its parent.
 */
#include "pages/payments/payments_page.h"

#include "core/format/format.h"
#include "pages/invoices/billing_widgets.h"
#include "pages/invoices/invoice_rules.h"
#include "pages/invoices/list_card.h"
#include "ui/empty_state.h"
#include "ui/notice.h"
#include "ui/page_header.h"
#include "ui/search_toolbar.h"
#include "ui/theme.h"
#include "ui/transaction_printing_ui.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace BillingWidgets;

namespace {

constexpr int pageMargin = 24;
// Between the 62 and 72 of the design: two lines of text with room around them.
constexpr int rowHeight = 64;

// Expects the upper-cased label from PaymentsModel::typeLabel(); "cicilan" in lower case would
// come out neutral.
Tone typeTone(const QString &label)
{
    if (label == u"LUNAS"_s)
        return Tone::Positive;
    return label == u"CICILAN"_s ? Tone::Warning : Tone::Neutral;
}

// Builds the cells of one row in Column order. The list starts out with null pointers, so a column
// added to the enum needs its cell here as well.
QList<QStandardItem *> transactionRow(const QJsonObject &transaction)
{
    QList<QStandardItem *> items(PaymentsPage::ColumnCount);
    items[PaymentsPage::DateColumn] = cell(fmtDateTime(transaction.value(u"event_at"_s)));
    // The whole record travels with the date cell; showRowMenu() reads it back from this column,
    // whichever cell was clicked.
    items[PaymentsPage::DateColumn]->setData(transaction, RecordRole);
    items[PaymentsPage::TransactionColumn] = cell(compactName(transaction.value(u"transaction_no"_s)), 700);
    items[PaymentsPage::InvoiceColumn] = cell(compactName(transaction.value(u"display_invoice_no"_s)));
    items[PaymentsPage::PatientColumn] = cell(compactName(transaction.value(u"patient_name"_s)), 500,
                                              u"RM "_s + compactName(transaction.value(u"no_rm"_s)));
    const QString type = PaymentsModel::typeLabel(transaction);
    items[PaymentsPage::TypeColumn] = pillCell(type, typeTone(type));
    items[PaymentsPage::MethodColumn] = cell(compactName(transaction.value(u"methods"_s)));
    items[PaymentsPage::ShiftColumn] = cell(PaymentsModel::shiftText(transaction));
    items[PaymentsPage::CashierColumn] = cell(compactName(transaction.value(u"cashier_name"_s)));
    items[PaymentsPage::AmountColumn] = moneyCell(idr(transaction.value(u"amount"_s)), 700);
    // Left blank when fillTable() will lay buttons over the cell; a row without an invoice gets a
    // dash instead.
    items[PaymentsPage::ActionColumn] =
        cell(PaymentsModel::invoiceIdOf(transaction) > 0 ? QString() : u"-"_s);
    return items;
}

} // namespace

PaymentsPage::PaymentsPage(ApiClient api, QWidget *parent)
    : QWidget(parent)
    , m_model(new PaymentsModel(std::move(api), this))
{
    setObjectName(u"paymentsPage"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *header = new PageHeader(
        u"Riwayat Transaksi"_s,
        u"Semua transaksi lunas, cicilan, split payment, voucher, poin, dan benefit. Satu nomor transaksi dihitung satu kali."_s);
    m_search = new SearchToolbar(u"Cari transaksi, invoice, No. RM, pasien, metode atau kasir..."_s);
    m_search->setObjectName(u"transactionSearch"_s);
    m_search->input()->setAccessibleName(u"Cari transaksi, invoice, No. RM, pasien, metode atau kasir"_s);
    m_search->button()->setAccessibleName(u"Cari transaksi"_s);
    // The typed text reaches the model when the search is submitted, so paging and refreshing keep
    // to the last submitted search even if the field has been edited since.
    connect(m_search, &SearchToolbar::searched, this, [this] {
        m_model->setSearchText(m_search->text());
        m_model->submitSearch();
    });

    m_rows = new QStandardItemModel(0, ColumnCount, this);
    m_rows->setHorizontalHeaderLabels({u"Tanggal"_s, u"No. Transaksi"_s, u"Invoice"_s, u"Pasien"_s, u"Jenis"_s,
                                       u"Metode"_s, u"Shift"_s, u"Kasir"_s, u"Nominal Bayar"_s, u"Aksi"_s});
    m_rows->horizontalHeaderItem(AmountColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_table = makeTable(m_rows, rowHeight, u"transactionsTable"_s);
    m_table->setAccessibleName(u"Daftar transaksi"_s);
    connect(m_table, &QTableView::customContextMenuRequested, this, &PaymentsPage::showRowMenu);
    auto *empty = new EmptyState(u"Belum ada transaksi"_s,
                                 u"Transaksi dari Kasir dan pembayaran cicilan akan tampil di sini."_s, Icons::Receipt);
    empty->setObjectName(u"emptyState"_s);
    m_card = new ListCard(u"transaksi"_s, m_table, empty, [this] { m_model->reload(); });
    m_card->setObjectName(u"transactionsCard"_s);
    connect(m_card->previousButton(), &QPushButton::clicked, m_model, &PaymentsModel::previousPage);
    connect(m_card->nextButton(), &QPushButton::clicked, m_model, &PaymentsModel::nextPage);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    column->setSpacing(16);
    column->addWidget(header);
    column->addWidget(m_search);
    column->addWidget(m_card, 1);

    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    // Limits the refresh key to the time when the focus is on this page or one of its children, so
    // other pages in the same window do not trigger it.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, m_model, &PaymentsModel::reload);

    // The model knows no widgets, so it receives the printing as functions that supply this page
    // as the parent.
    m_model->setPrinters(
        [this](QJsonObject detail) { return TransactionPrinting::printInvoice(this, std::move(detail)); },
        [this](QJsonObject detail, QJsonObject payment) {
            return TransactionPrinting::printReceipt(this, std::move(detail), std::move(payment));
        });
    connect(m_model, &PaymentsModel::noticePosted, this, [this](const QString &text) { showNotice(this, text); });
    // Connected before the first reload, since load() emits changed() straight away to announce
    // that it has begun.
    connect(m_model, &PaymentsModel::changed, this, &PaymentsPage::render);
    // The model starts out as loading, so this first pass shows the loading state. It also fills
    // the empty table once, because m_filledRevision is -1 and the model's revision is 0.
    render();
    m_model->reload();
}

PaymentsPage::~PaymentsPage() = default;

// Starts a print without waiting for it. Errors derived from std::exception are already handled
// inside the model's coroutines, so there is nothing to do on completion.
void PaymentsPage::runAction(QCoro::Task<void> action)
{
    QCoro::connect(std::move(action), this, [] {});
}

// The order of the tests matters: loading hides an older error, and an error hides rows that the
// model still holds from the last successful load. Empty is left for a load that succeeded without
// rows.
void PaymentsPage::render()
{
    const bool loading = m_model->isLoading();
    ListCard::State state = ListCard::State::Empty;
    if (loading)
        state = ListCard::State::Loading;
    else if (!m_model->errorMessage().isEmpty())
        state = ListCard::State::Failed;
    else if (!m_model->rows().isEmpty())
        state = ListCard::State::Rows;
    m_card->showState(state, m_model->errorMessage());
    // A print also emits changed(), from within the click on its own button. Without this test the
    // table would be rebuilt then, discarding the very button being clicked.
    if (m_filledRevision != m_model->rowsRevision())
        fillTable();
    m_card->setSummary(m_model->summaryText(), m_model->pageText());
    // Paging is blocked during a load because m_page changes only with the reply; a second click
    // on next would ask for the same page again.
    m_card->setPaging(!loading && m_model->canGoPrevious(), !loading && m_model->canGoNext());
    for (QPushButton *button : std::as_const(m_rowButtons))
        button->setEnabled(!m_model->isBusy());
}

void PaymentsPage::fillTable()
{
    m_filledRevision = m_model->rowsRevision();
    // The table gives up its cell widgets together with the rows, so the pointers are dropped
    // first and render() cannot reach a deleted button.
    m_rowButtons.clear();
    m_rows->removeRows(0, m_rows->rowCount());
    const QList<QJsonObject> &rows = m_model->rows();
    for (const QJsonObject &transaction : rows)
        m_rows->appendRow(transactionRow(transaction));
    // A second pass, because setIndexWidget() needs an index of a row that is already in the
    // model. With rows for invoices 12, 0 and 15, the first and third get buttons and the middle
    // one keeps its dash.
    for (int row = 0; row < rows.size(); ++row) {
        const QJsonObject &transaction = rows.at(row);
        if (PaymentsModel::invoiceIdOf(transaction) <= 0)
            continue;
        const QString number = compactName(transaction.value(u"transaction_no"_s));
        QPushButton *invoice = rowButton(u"Invoice"_s, Icons::Description, u"Cetak invoice "_s + number,
                                         u"printInvoiceButton"_s);
        // The record is captured by value, so the click does not depend on the model's list, which
        // is replaced with the next page.
        connect(invoice, &QPushButton::clicked, this,
                [this, transaction] { runAction(m_model->printInvoice(transaction)); });
        QPushButton *receipt = rowButton(u"Kwitansi"_s, Icons::Receipt, u"Cetak kwitansi "_s + number,
                                         u"printReceiptButton"_s);
        connect(receipt, &QPushButton::clicked, this,
                [this, transaction] { runAction(m_model->printReceipt(transaction)); });
        m_rowButtons.append({invoice, receipt});
        m_table->setIndexWidget(m_rows->index(row, ActionColumn), buttonCell({invoice, receipt}));
    }
    fitColumns(m_table, ActionColumn);
}

// Serves the mouse and the menu key. A position that hits no row, such as the space below the last
// one, falls back to the current row; without a current row no menu opens.
void PaymentsPage::showRowMenu(const QPoint &position)
{
    QModelIndex index = m_table->indexAt(position);
    const bool atPointer = index.isValid();
    if (!index.isValid())
        index = m_table->currentIndex();
    if (!index.isValid())
        return;
    const QJsonObject transaction = m_rows->index(index.row(), DateColumn).data(RecordRole).toJsonObject();
    QMenu menu(this);
    menu.setObjectName(u"rowMenu"_s);
    menu.addAction(Icons::icon(Icons::ContentCopy), u"Salin No. Transaksi"_s, this,
                   [this, transaction] { copyNumber(transaction, u"transaction_no"_s, u"No. transaksi"_s); });
    menu.addAction(Icons::icon(Icons::ContentCopy), u"Salin No. Invoice"_s, this,
                   [this, transaction] { copyNumber(transaction, u"display_invoice_no"_s, u"No. invoice"_s); });
    // The same conditions under which the model would turn the print away, so the menu does not
    // offer an entry that does nothing.
    if (PaymentsModel::invoiceIdOf(transaction) >= 1 && !m_model->isBusy()) {
        menu.addSeparator();
        menu.addAction(Icons::icon(Icons::Print), u"Cetak Invoice"_s, this,
                       [this, transaction] { runAction(m_model->printInvoice(transaction)); });
        menu.addAction(Icons::icon(Icons::Receipt), u"Cetak Kwitansi"_s, this,
                       [this, transaction] { runAction(m_model->printReceipt(transaction)); });
    }
    // A menu opened for the current row appears over that row's cell, not at the position that
    // missed. Both points are in viewport coordinates, hence the mapping through the viewport.
    const QPoint at = atPointer ? position : m_table->visualRect(index).center();
    menu.exec(m_table->viewport()->mapToGlobal(at));
}

// Without a number to copy, the clipboard keeps its content and no notice claims otherwise.
void PaymentsPage::copyNumber(const QJsonObject &transaction, const QString &key, const QString &label)
{
    const QString number = Billing::copyableNumber(transaction.value(key));
    if (number.isEmpty())
        return;
    QApplication::clipboard()->setText(number);
    showNotice(this, label + u" disalin."_s);
}
