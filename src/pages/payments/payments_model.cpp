/*
 * Fetches the transaction history one page at a time for the current search and reprints the
 * invoice or receipt of a single row. Paging, searching and reloading all end in load(), which
 * numbers its requests so that the newest one decides what is kept. Both print coroutines share
 * m_busy, so one print runs at a time; their failures go out through noticePosted(), while a
 * failed load is kept in m_error. Progress is announced with changed(), after which a view reads
 * the getters again.
 */
#include "pages/payments/payments_model.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "core/json/api_values.h"
#include "core/json/paged_list.h"
#include "core/json/record_read.h"
#include "pages/invoices/billing_requests.h"
#include "pages/invoices/invoice_rules.h"

#include <QPointer>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Upper bound for the page asked for and for the numbers the portal returns; it also keeps m_page
// + 1 far from int overflow.
constexpr int maxPage = 1000000;

QCoro::Task<void> printNoInvoice(QJsonObject)
{
    co_return;
}

QCoro::Task<void> printNoReceipt(QJsonObject, QJsonObject)
{
    co_return;
}

} // namespace

PaymentsModel::PaymentsModel(ApiClient api, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_printInvoice(printNoInvoice)
    , m_printReceipt(printNoReceipt)
{
}

PaymentsModel::~PaymentsModel() = default;

// An empty function is replaced by one that does nothing, so the print coroutines can call their
// printer without testing it first.
void PaymentsModel::setPrinters(InvoicePrinter invoice, ReceiptPrinter receipt)
{
    m_printInvoice = invoice ? std::move(invoice) : InvoicePrinter(printNoInvoice);
    m_printReceipt = receipt ? std::move(receipt) : ReceiptPrinter(printNoReceipt);
}

QString PaymentsModel::summaryText() const
{
    return QString::number(m_total) + u" transaksi"_s;
}

QString PaymentsModel::pageText() const
{
    return u"Halaman "_s + QString::number(m_page) + u" / "_s + QString::number(m_pages);
}

QString PaymentsModel::typeLabel(const QJsonObject &transaction)
{
    const QString type = valueText(transaction.value(u"transaction_type"_s));
    return type.trimmed().isEmpty() ? u"LUNAS"_s : type.toUpper();
}

qint64 PaymentsModel::invoiceIdOf(const QJsonObject &transaction)
{
    return apiInt(transaction.value(u"invoice_id"_s));
}

QString PaymentsModel::shiftText(const QJsonObject &transaction)
{
    return compactName(firstPresent(transaction, {u"effective_shift_name"_s, u"shift_code"_s}));
}

// Runs load() without a caller waiting for it. The coroutine starts at once, so changed() has
// already been emitted when this returns.
void PaymentsModel::startLoad(std::optional<int> targetPage)
{
    QCoro::connect(load(targetPage), this, [] {});
}

void PaymentsModel::reload()
{
    startLoad(std::nullopt);
}

void PaymentsModel::setSearchText(const QString &text)
{
    m_search = text;
}

void PaymentsModel::submitSearch()
{
    startLoad(1);
}

// No bounds check is needed here: on page 1 this asks for page 0, which load() clamps back to 1.
void PaymentsModel::previousPage()
{
    startLoad(m_page - 1);
}

void PaymentsModel::nextPage()
{
    startLoad(m_page + 1);
}

QCoro::Task<void> PaymentsModel::load(std::optional<int> targetPage)
{
    QPointer self(this);
    // Taken before the first wait, so a later call makes this number stale. If search 1 is
    // answered after search 2 was sent, 1 no longer equals 2 and its reply is dropped, leaving
    // m_loading to the newer request.
    const int sequence = ++m_sequence;
    const int wanted = std::clamp(targetPage.value_or(m_page), 1, maxPage);
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();

    const ApiClient api = m_api;
    try {
        QString search = m_search.trimmed();
        const QJsonObject data = co_await Billing::transactionsPage(api, std::move(search), wanted);
        if (!self || sequence != m_sequence)
            co_return;
        // Only this page is kept: the rows of the page before are released here.
        PagedList page = PagedList::read(data);
        m_rows = std::move(page.rows);
        m_total = page.total;
        m_page = std::clamp(page.page, 1, maxPage);
        m_pages = std::clamp(page.pages, 1, maxPage);
        // Raised only when rows were replaced, so a view can tell new rows from a mere change of
        // the loading or busy state.
        ++m_rowsRevision;
    } catch (const std::exception &error) {
        if (!self || sequence != m_sequence)
            co_return;
        // The old rows, page and revision stay as they were, so a reload asks for the same page
        // again.
        m_error = ::errorText(error);
    }
    m_loading = false;
    Q_EMIT changed();
}

// Does nothing for a row without an invoice or while another print runs. m_busy is set before the
// first wait, so a second click cannot slip in, and it is cleared after success and failure alike.
QCoro::Task<void> PaymentsModel::printInvoice(QJsonObject transaction)
{
    const qint64 invoiceId = invoiceIdOf(transaction);
    if (invoiceId <= 0 || m_busy)
        co_return;
    QPointer self(this);
    m_busy = true;
    Q_EMIT changed();
    const ApiClient api = m_api;
    try {
        const QJsonObject detail = co_await Billing::invoiceDetail(api, invoiceId);
        if (!self)
            co_return;
        QCoro::Task<void> printing = m_printInvoice(detail);
        co_await std::move(printing);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        Q_EMIT noticePosted(u"Gagal mencetak invoice: "_s + ::errorText(error));
    }
    // The model may have been destroyed while the printer was waiting, so this is tested before a
    // member is touched.
    if (!self)
        co_return;
    m_busy = false;
    Q_EMIT changed();
}

// Same course as printInvoice(), but the printer also gets the payment that belongs to this row,
// worked out from the invoice detail and the transaction.
QCoro::Task<void> PaymentsModel::printReceipt(QJsonObject transaction)
{
    const qint64 invoiceId = invoiceIdOf(transaction);
    if (invoiceId <= 0 || m_busy)
        co_return;
    QPointer self(this);
    m_busy = true;
    Q_EMIT changed();
    const ApiClient api = m_api;
    try {
        const QJsonObject detail = co_await Billing::invoiceDetail(api, invoiceId);
        if (!self)
            co_return;
        QCoro::Task<void> printing = m_printReceipt(detail, Billing::transactionReceiptPayment(detail, transaction));
        co_await std::move(printing);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        Q_EMIT noticePosted(u"Gagal mencetak kwitansi: "_s + ::errorText(error));
    }
    if (!self)
        co_return;
    m_busy = false;
    Q_EMIT changed();
}
