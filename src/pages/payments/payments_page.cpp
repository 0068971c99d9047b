#include "pages/payments/payments_page.h"

#include "core/format/format.h"
#include "pages/invoices/billing_widgets.h"
#include "pages/invoices/invoice_rules.h"
#include "ui/busy_indicator.h"
#include "ui/empty_state.h"
#include "ui/error_state.h"
#include "ui/hard_shadow_frame.h"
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
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace BillingWidgets;

namespace {

constexpr int pageMargin = 24;
// Between the 62 and 72 of the design: two lines of text with room around them.
constexpr int rowHeight = 64;

Tone typeTone(const QString &label)
{
    if (label == u"LUNAS"_s)
        return Tone::Positive;
    return label == u"CICILAN"_s ? Tone::Warning : Tone::Neutral;
}

QList<QStandardItem *> transactionRow(const QJsonObject &transaction)
{
    QList<QStandardItem *> items(PaymentsPage::ColumnCount);
    items[PaymentsPage::DateColumn] = cell(fmtDateTime(transaction.value(u"event_at"_s)));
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
    connect(m_search, &SearchToolbar::searched, this, [this] {
        m_model->setSearchText(m_search->text());
        m_model->submitSearch();
    });

    HardShadowFrame *card = Theme::makeCard(nullptr, true);
    card->setObjectName(u"transactionsCard"_s);
    m_body = new QStackedWidget;
    m_loadingView = new QWidget;
    m_loadingView->setObjectName(u"loadingView"_s);
    auto *loadingLayout = new QVBoxLayout(m_loadingView);
    auto *indicator = new BusyIndicator;
    indicator->setAccessibleName(u"Memuat transaksi"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);
    m_errorView = new ErrorState(QString(), [this] { m_model->reload(); });
    m_errorView->setObjectName(u"errorView"_s);
    m_errorView->retryButton()->setAccessibleName(u"Muat ulang transaksi"_s);
    m_emptyView = new EmptyState(u"Belum ada transaksi"_s,
                                 u"Transaksi dari Kasir dan pembayaran cicilan akan tampil di sini."_s, Icons::Receipt);
    m_emptyView->setObjectName(u"emptyState"_s);

    m_listView = new QWidget;
    m_listView->setObjectName(u"listView"_s);
    m_summary = new QLabel;
    m_summary->setObjectName(u"summaryLabel"_s);
    m_summary->setFont(Theme::body(14, 800));
    m_pageLabel = Theme::mutedLabel(QString());
    m_pageLabel->setObjectName(u"pageLabel"_s);
    m_pageLabel->setFont(Theme::body(13, 600));
    auto *summaryRow = new QHBoxLayout;
    summaryRow->addWidget(m_summary);
    summaryRow->addStretch(1);
    summaryRow->addWidget(m_pageLabel);
    m_rows = new QStandardItemModel(0, ColumnCount, this);
    m_rows->setHorizontalHeaderLabels({u"Tanggal"_s, u"No. Transaksi"_s, u"Invoice"_s, u"Pasien"_s, u"Jenis"_s,
                                       u"Metode"_s, u"Shift"_s, u"Kasir"_s, u"Nominal Bayar"_s, u"Aksi"_s});
    m_rows->horizontalHeaderItem(AmountColumn)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_table = makeTable(m_rows, rowHeight, u"transactionsTable"_s);
    m_table->setAccessibleName(u"Daftar transaksi"_s);
    connect(m_table, &QTableView::customContextMenuRequested, this, &PaymentsPage::showRowMenu);
    m_previousButton = Theme::outlinedButton(u"Sebelumnya"_s, Icons::ChevronLeft);
    m_previousButton->setObjectName(u"previousPageButton"_s);
    m_previousButton->setAccessibleName(u"Halaman sebelumnya"_s);
    connect(m_previousButton, &QPushButton::clicked, m_model, &PaymentsModel::previousPage);
    m_nextButton = Theme::outlinedButton(u"Selanjutnya"_s, Icons::ChevronRight);
    m_nextButton->setObjectName(u"nextPageButton"_s);
    m_nextButton->setAccessibleName(u"Halaman berikutnya"_s);
    m_nextButton->setLayoutDirection(Qt::RightToLeft);
    connect(m_nextButton, &QPushButton::clicked, m_model, &PaymentsModel::nextPage);
    auto *pager = new QHBoxLayout;
    pager->addStretch(1);
    pager->addWidget(m_previousButton);
    pager->addWidget(m_nextButton);
    auto *listLayout = new QVBoxLayout(m_listView);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(12);
    listLayout->addLayout(summaryRow);
    listLayout->addWidget(m_table, 1);
    listLayout->addLayout(pager);

    m_body->addWidget(m_loadingView);
    m_body->addWidget(m_errorView);
    m_body->addWidget(m_listView);
    m_body->addWidget(m_emptyView);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 14, 16, 16);
    cardLayout->addWidget(m_body);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    column->setSpacing(16);
    column->addWidget(header);
    column->addWidget(m_search);
    column->addWidget(card, 1);

    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, m_model, &PaymentsModel::reload);

    m_model->setPrinters(
        [this](QJsonObject detail) { return TransactionPrinting::printInvoice(this, std::move(detail)); },
        [this](QJsonObject detail, QJsonObject payment) {
            return TransactionPrinting::printReceipt(this, std::move(detail), std::move(payment));
        });
    connect(m_model, &PaymentsModel::noticePosted, this, [this](const QString &text) { showNotice(this, text); });
    connect(m_model, &PaymentsModel::changed, this, &PaymentsPage::render);
    render();
    m_model->reload();
}

PaymentsPage::~PaymentsPage() = default;

void PaymentsPage::runAction(QCoro::Task<void> action)
{
    QCoro::connect(std::move(action), this, [] {});
}

void PaymentsPage::render()
{
    const bool loading = m_model->isLoading();
    if (loading)
        m_body->setCurrentWidget(m_loadingView);
    else if (!m_model->errorMessage().isEmpty())
        m_body->setCurrentWidget(m_errorView);
    else if (!m_model->rows().isEmpty())
        m_body->setCurrentWidget(m_listView);
    else
        m_body->setCurrentWidget(m_emptyView);
    m_errorView->setMessage(m_model->errorMessage());
    if (m_filledRevision != m_model->rowsRevision())
        fillTable();
    m_summary->setText(m_model->summaryText());
    m_pageLabel->setText(m_model->pageText());
    m_previousButton->setEnabled(!loading && m_model->canGoPrevious());
    m_nextButton->setEnabled(!loading && m_model->canGoNext());
    for (QPushButton *button : std::as_const(m_rowButtons))
        button->setEnabled(!m_model->isBusy());
}

void PaymentsPage::fillTable()
{
    m_filledRevision = m_model->rowsRevision();
    m_rowButtons.clear();
    m_rows->removeRows(0, m_rows->rowCount());
    const QList<QJsonObject> &rows = m_model->rows();
    for (const QJsonObject &transaction : rows)
        m_rows->appendRow(transactionRow(transaction));
    for (int row = 0; row < rows.size(); ++row) {
        const QJsonObject &transaction = rows.at(row);
        if (PaymentsModel::invoiceIdOf(transaction) <= 0)
            continue;
        const QString number = compactName(transaction.value(u"transaction_no"_s));
        QPushButton *invoice = rowButton(u"Invoice"_s, Icons::Description, u"Cetak invoice "_s + number,
                                         u"printInvoiceButton"_s);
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
    if (PaymentsModel::invoiceIdOf(transaction) >= 1 && !m_model->isBusy()) {
        menu.addSeparator();
        menu.addAction(Icons::icon(Icons::Print), u"Cetak Invoice"_s, this,
                       [this, transaction] { runAction(m_model->printInvoice(transaction)); });
        menu.addAction(Icons::icon(Icons::Receipt), u"Cetak Kwitansi"_s, this,
                       [this, transaction] { runAction(m_model->printReceipt(transaction)); });
    }
    const QPoint at = atPointer ? position : m_table->visualRect(index).center();
    menu.exec(m_table->viewport()->mapToGlobal(at));
}

void PaymentsPage::copyNumber(const QJsonObject &transaction, const QString &key, const QString &label)
{
    const QString number = Billing::copyableNumber(transaction.value(key));
    if (number.isEmpty())
        return;
    QApplication::clipboard()->setText(number);
    showNotice(this, label + u" disalin."_s);
}
