#pragma once

#include "core/api/api_client.h"
#include "pages/invoices/invoices_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>

class EmptyState;
class ListCard;
class PageHeader;
class QButtonGroup;
class QPushButton;
class QStandardItemModel;
class QTableView;
class SearchToolbar;

// "Tagihan & Cicilan": the work list of invoices paid in installments or still owing, in two
// views (open invoices, installments paid off), with the row actions: the detail, the invoice
// and latest receipt printed, an installment paid, and, with the right to, a new invoice.
// Invoices paid in full at once belong to the transaction history, which the header links to.
//
// The list and its flows are the InvoicesModel's; this view draws from it and opens the dialogs
// and the preview when the model asks.
class InvoicesPage final : public QWidget
{
    Q_OBJECT

public:
    // mayTakePayments: the session's "payments"; mayCreateInvoices: its "invoices";
    // mayOpenHistory: whether the header offers the transaction history.
    InvoicesPage(ApiClient api, bool mayTakePayments, bool mayCreateInvoices, bool mayOpenHistory = false,
                 QWidget *parent = nullptr);
    ~InvoicesPage() override;

    InvoicesModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }

    // The table's columns.
    enum Column {
        DateColumn,
        DueColumn,
        InvoiceColumn,
        PatientColumn,
        TypeColumn,
        PriceColumn,
        TotalColumn,
        PaidColumn,
        BalanceColumn,
        StatusColumn,
        CashierColumn,
        ActionColumn,
        ColumnCount
    };

Q_SIGNALS:
    // "Riwayat Transaksi" in the header.
    void historyRequested();

private:
    QCoro::Task<std::optional<InvoicesModel::PaymentResult>> takePayment(QJsonObject invoice);
    QCoro::Task<void> showPosted(QJsonObject detail, QJsonObject payment);
    QCoro::Task<InvoicesModel::DetailOutcome> showDetail(QJsonObject detail, bool mayTakePayments);
    QCoro::Task<bool> createInvoice();

    void render();
    void fillTable();
    void showRowMenu(const QPoint &position);
    void runAction(QCoro::Task<void> action);
    void copyInvoiceNumber(const QJsonObject &invoice);

    InvoicesModel *m_model;
    int m_filledRevision = -1;

    PageHeader *m_header = nullptr;
    QButtonGroup *m_viewChoice = nullptr;
    QPushButton *m_paidButton = nullptr;
    QPushButton *m_unpaidButton = nullptr;
    SearchToolbar *m_search = nullptr;
    ListCard *m_card = nullptr;
    QWidget *m_emptyView = nullptr;
    EmptyState *m_empty = nullptr;
    QPushButton *m_continueScanButton = nullptr;
    QPushButton *m_moreButton = nullptr;
    QStandardItemModel *m_rows = nullptr;
    QTableView *m_table = nullptr;
    QList<QPushButton *> m_rowButtons;
};
