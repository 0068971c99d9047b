#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// "Riwayat Transaksi" without widgets: one row per transaction number, searched and paged by
// the portal; only the page shown is held, however long the history is. Reprinting a row's
// invoice or receipt reads the invoice detail first and goes to the printer through functions
// the page hands in.
class PaymentsModel final : public QObject
{
    Q_OBJECT

public:
    using InvoicePrinter = std::function<QCoro::Task<void>(QJsonObject detail)>;
    using ReceiptPrinter = std::function<QCoro::Task<void>(QJsonObject detail, QJsonObject payment)>;

    explicit PaymentsModel(ApiClient api, QObject *parent = nullptr);
    ~PaymentsModel() override;

    void setPrinters(InvoicePrinter invoice, ReceiptPrinter receipt);

    const ApiClient &api() const { return m_api; }
    const QString &searchText() const { return m_search; }
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    const QString &errorMessage() const { return m_error; }
    const QList<QJsonObject> &rows() const { return m_rows; }
    int rowsRevision() const { return m_rowsRevision; }
    qint64 total() const { return m_total; }
    int page() const { return m_page; }
    int pages() const { return m_pages; }

    QString summaryText() const;
    QString pageText() const;
    bool canGoPrevious() const { return m_page >= 2; }
    bool canGoNext() const { return m_page < m_pages; }

    // "LUNAS" when the row names no type, else its type upper-cased.
    static QString typeLabel(const QJsonObject &transaction);
    // The row's invoice ("invoice_id"); a row without one (0) offers no printing.
    static qint64 invoiceIdOf(const QJsonObject &transaction);
    static QString shiftText(const QJsonObject &transaction);

    void reload();
    void setSearchText(const QString &text);
    void submitSearch();
    void previousPage();
    void nextPage();

    QCoro::Task<void> printInvoice(QJsonObject transaction);
    QCoro::Task<void> printReceipt(QJsonObject transaction);

    QCoro::Task<void> load(std::optional<int> targetPage = std::nullopt);

Q_SIGNALS:
    void changed();
    void noticePosted(const QString &text);

private:
    void startLoad(std::optional<int> targetPage);

    ApiClient m_api;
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
    int m_sequence = 0;
};
