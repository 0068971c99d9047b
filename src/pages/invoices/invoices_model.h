#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// "Tagihan & Cicilan" without widgets: the two views of the invoice list, their loads and pages,
// and the flows of the row actions (detail, printing, payment, a new invoice).
//
// The open invoices ("Tagihan Belum Lunas") are paged by the portal. The installments paid off
// ("Cicilan Lunas") are sifted by the model out of the portal's list of paid invoices, at most
// three portal pages per load so that the portal is not flooded; what was found is kept per
// search text, so moving between pages already found costs no request, and the cashier continues
// the scan explicitly. Loads are numbered and only the latest one changes the state.
//
// The steps that need the person or the printer (the dialogs and the preview) are functions that
// the page hands in; without them the model does nothing there.
class InvoicesModel final : public QObject
{
    Q_OBJECT

public:
    // The payment dialog's outcome: the posted payment, or the history row of a payment that had
    // been recorded already (shown to the cashier by then).
    struct PaymentResult
    {
        QJsonObject payment;
        bool alreadyRecorded = false;
    };
    // How the detail dialog was closed.
    enum class DetailOutcome { Closed, Changed, PayRequested };

    using PaymentTaker = std::function<QCoro::Task<std::optional<PaymentResult>>(QJsonObject invoice)>;
    using PostedDisplay = std::function<QCoro::Task<void>(QJsonObject detail, QJsonObject payment)>;
    using DetailDisplay = std::function<QCoro::Task<DetailOutcome>(QJsonObject detail, bool mayTakePayments)>;
    using InvoiceCreator = std::function<QCoro::Task<bool>()>;
    using InvoicePrinter = std::function<QCoro::Task<void>(QJsonObject detail)>;
    using ReceiptPrinter = std::function<QCoro::Task<void>(QJsonObject detail, QJsonObject payment)>;

    // Invoices a load may show at most (the portal's pages and the found installments alike).
    static constexpr int pageSize = 20;
    // Portal pages the paid view examines at most per load.
    static constexpr int scanRequestsPerLoad = 3;

    InvoicesModel(ApiClient api, bool mayTakePayments, bool mayCreateInvoices, QObject *parent = nullptr);
    ~InvoicesModel() override;

    void setPaymentTaker(PaymentTaker taker);
    void setPostedDisplay(PostedDisplay display);
    void setDetailDisplay(DetailDisplay display);
    void setInvoiceCreator(InvoiceCreator creator);
    void setPrinters(InvoicePrinter invoice, ReceiptPrinter receipt);

    const ApiClient &api() const { return m_api; }
    bool mayTakePayments() const { return m_mayTakePayments; }
    bool mayCreateInvoices() const { return m_mayCreateInvoices; }

    // ---- state ----------------------------------------------------------------------------------

    const QString &view() const { return m_view; }
    bool isPaidView() const;
    const QString &searchText() const { return m_search; }
    bool isLoading() const { return m_loading; }
    // An action (detail, print, payment) is running; the row actions wait.
    bool isBusy() const { return m_busy; }
    const QString &errorMessage() const { return m_error; }
    const QList<QJsonObject> &rows() const { return m_rows; }
    // Grows whenever the rows change, so that a view rebuilds its table only then.
    int rowsRevision() const { return m_rowsRevision; }
    qint64 total() const { return m_total; }
    int page() const { return m_page; }
    int pages() const { return m_pages; }
    qint64 openCount() const { return m_openCount; }
    // The paid view's scan has examined the portal's list to its end.
    bool isScanFinished() const { return m_scanFinished; }
    // Portal pages the paid view has asked for since its cache was started.
    int nextServerPage() const { return m_nextServerPage; }

    // Texts and switches of the view, from the state.
    QString summaryText() const;
    QString pageText() const;
    bool canGoPrevious() const;
    bool canGoNext() const;
    // "Muat cicilan lain": the paid view's scan can go on and the page is not full.
    bool canLoadMoreInstallments() const;
    // The empty state: title, message, and whether it offers to continue the scan.
    QString emptyTitle() const;
    QString emptyMessage() const;
    bool emptyOffersScan() const;
    // The label of the open view in the switch: "Tagihan Belum Lunas (n)".
    QString openViewLabel() const;

    // ---- what the user does ---------------------------------------------------------------------

    // The current page again.
    void reload();
    void setSearchText(const QString &text);
    // Searches the text typed (page 1, the paid view starts its scan anew).
    void submitSearch();
    void switchView(const QString &view);
    void previousPage();
    void nextPage();
    // "Muat cicilan lain" / "Lanjutkan cari cicilan lunas": the current page again, the scan
    // continuing from what was found.
    void continueScan();

    // Row actions. Failures become notices; the list stays as it was.
    QCoro::Task<void> openDetail(QJsonObject invoice);
    QCoro::Task<void> printInvoice(QJsonObject invoice);
    QCoro::Task<void> printLatestReceipt(QJsonObject invoice);
    QCoro::Task<void> payInvoice(QJsonObject invoice);
    QCoro::Task<void> createInvoice();
    // The number to copy for "Salin No. Invoice"; empty when there is none (nothing is copied).
    static QString invoiceNumberToCopy(const QJsonObject &invoice);

    // The load itself, for tests that wait for it: an optional target page, and whether the paid
    // view's cache is dropped first.
    QCoro::Task<void> load(std::optional<int> targetPage = std::nullopt, bool resetPaid = false);

Q_SIGNALS:
    void changed();
    void noticePosted(const QString &text);

private:
    void startLoad(std::optional<int> targetPage, bool resetPaid = false);
    QCoro::Task<void> payFlow(QJsonObject invoice);
    // Marks an action as running; false when another one is.
    bool beginAction();
    void endAction();

    ApiClient m_api;
    bool m_mayTakePayments;
    bool m_mayCreateInvoices;
    PaymentTaker m_takePayment;
    PostedDisplay m_showPosted;
    DetailDisplay m_showDetail;
    InvoiceCreator m_createInvoice;
    InvoicePrinter m_printInvoice;
    ReceiptPrinter m_printReceipt;

    QString m_search;
    bool m_loading = true;
    bool m_busy = false;
    QString m_error;
    QList<QJsonObject> m_rows;
    int m_rowsRevision = 0;
    qint64 m_total = 0;
    int m_page = 1;
    int m_pages = 1;
    qint64 m_openCount = 0;
    QString m_view;

    // The paid view's scan: the installments found, for which search, where it goes on.
    QList<QJsonObject> m_paidCache;
    std::optional<QString> m_paidCacheQuery;
    int m_nextServerPage = 1;
    bool m_scanFinished = false;

    int m_sequence = 0;
};
