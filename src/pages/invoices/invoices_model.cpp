/*
 * Holds the state of the invoice list and runs its row actions as coroutines. Each change of page,
 * view or search goes through startLoad to load, which fetches an unpaid page directly but builds
 * the paid view by scanning portal pages for installments. m_sequence makes a newer load supersede
 * an older one, while m_busy lets one row action run at a time. Actions fetch the invoice detail
 * and hand it to pluggable dialogs and printers, and the signals changed and noticePosted carry
 * the results to the view.
 */
#include "pages/invoices/invoices_model.h"

#include "core/api/api_exception.h"
#include "core/json/api_values.h"
#include "core/json/paged_list.h"
#include "core/json/record_read.h"
#include "pages/invoices/billing_requests.h"
#include "pages/invoices/invoice_rules.h"

#include <QPointer>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int maxPage = 1000000;

// Takes 64 bits so that a large count is limited before it is narrowed to int.
int clampPage(qint64 page)
{
    return static_cast<int>(std::clamp<qint64>(page, 1, maxPage));
}

// Rounds up: one record more than pageSize gives 2 pages. No records still give 1, so the page
// text never reads "1 / 0".
int pagesFor(qint64 count)
{
    return clampPage((count + InvoicesModel::pageSize - 1) / InvoicesModel::pageSize);
}

// Stands in until a payment dialog is set. No result makes payFlow reload the list and stop.
QCoro::Task<std::optional<InvoicesModel::PaymentResult>> takeNoPayment(QJsonObject)
{
    co_return std::nullopt;
}

QCoro::Task<void> showNoPosting(QJsonObject, QJsonObject)
{
    co_return;
}

// Closed makes openDetail end without a reload or a payment.
QCoro::Task<InvoicesModel::DetailOutcome> showNoDetail(QJsonObject, bool)
{
    co_return InvoicesModel::DetailOutcome::Closed;
}

QCoro::Task<bool> createNothing()
{
    co_return false;
}

QCoro::Task<void> printNoInvoice(QJsonObject)
{
    co_return;
}

QCoro::Task<void> printNoReceipt(QJsonObject, QJsonObject)
{
    co_return;
}

qint64 invoiceIdOf(const QJsonObject &invoice)
{
    return apiInt(invoice.value(u"id"_s));
}

} // namespace

InvoicesModel::InvoicesModel(ApiClient api, bool mayTakePayments, bool mayCreateInvoices, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_mayTakePayments(mayTakePayments)
    , m_mayCreateInvoices(mayCreateInvoices)
    , m_takePayment(takeNoPayment)
    , m_showPosted(showNoPosting)
    , m_showDetail(showNoDetail)
    , m_createInvoice(createNothing)
    , m_printInvoice(printNoInvoice)
    , m_printReceipt(printNoReceipt)
    , m_view(Billing::UnpaidView)
{
}

InvoicesModel::~InvoicesModel() = default;

void InvoicesModel::setPaymentTaker(PaymentTaker taker)
{
    m_takePayment = taker ? std::move(taker) : PaymentTaker(takeNoPayment);
}

void InvoicesModel::setPostedDisplay(PostedDisplay display)
{
    m_showPosted = display ? std::move(display) : PostedDisplay(showNoPosting);
}

void InvoicesModel::setDetailDisplay(DetailDisplay display)
{
    m_showDetail = display ? std::move(display) : DetailDisplay(showNoDetail);
}

void InvoicesModel::setInvoiceCreator(InvoiceCreator creator)
{
    m_createInvoice = creator ? std::move(creator) : InvoiceCreator(createNothing);
}

void InvoicesModel::setPrinters(InvoicePrinter invoice, ReceiptPrinter receipt)
{
    m_printInvoice = invoice ? std::move(invoice) : InvoicePrinter(printNoInvoice);
    m_printReceipt = receipt ? std::move(receipt) : ReceiptPrinter(printNoReceipt);
}

// ---- texts of the view ------------------------------------------------------------------------

bool InvoicesModel::isPaidView() const
{
    return m_view == Billing::PaidView;
}

QString InvoicesModel::summaryText() const
{
    // The paid total counts the installments found so far, so it is marked "(sementara)" until the
    // scan has finished.
    if (isPaidView())
        return QString::number(m_total) + u" cicilan lunas ditemukan"_s + (m_scanFinished ? QString() : u" (sementara)"_s);
    return QString::number(m_total) + u" tagihan"_s;
}

QString InvoicesModel::pageText() const
{
    if (isPaidView() && !m_scanFinished)
        return u"Halaman "_s + QString::number(m_page) + u" • hasil bertahap"_s;
    return u"Halaman "_s + QString::number(m_page) + u" / "_s + QString::number(m_pages);
}

bool InvoicesModel::canGoPrevious() const
{
    return m_page >= 2;
}

bool InvoicesModel::canGoNext() const
{
    if (m_page < m_pages)
        return true;
    // A full last page of an unfinished scan may have more behind it, so going on is allowed
    // although m_pages counts only what was found.
    return isPaidView() && !m_scanFinished && m_rows.size() == pageSize;
}

bool InvoicesModel::canLoadMoreInstallments() const
{
    // The counterpart of canGoNext: while the page is not full, scanning on fills this page
    // instead of opening the next.
    return isPaidView() && !m_scanFinished && m_rows.size() < pageSize;
}

QString InvoicesModel::emptyTitle() const
{
    if (!isPaidView())
        return u"Tidak ada tagihan belum lunas"_s;
    return m_scanFinished ? u"Belum ada cicilan yang lunas"_s : u"Belum ditemukan cicilan pada data yang diperiksa"_s;
}

QString InvoicesModel::emptyMessage() const
{
    if (!isPaidView())
        return u"Transaksi cicilan dan tagihan yang masih memiliki sisa akan tampil di sini."_s;
    return m_scanFinished ? u"Pembayaran langsung lunas hanya tersedia di Riwayat Transaksi."_s
                          : u"Penyaringan dilakukan bertahap agar koneksi Core API tidak dibanjiri permintaan."_s;
}

bool InvoicesModel::emptyOffersScan() const
{
    return isPaidView() && !m_scanFinished;
}

QString InvoicesModel::openViewLabel() const
{
    return u"Tagihan Belum Lunas ("_s + QString::number(m_openCount) + u")"_s;
}

QString InvoicesModel::invoiceNumberToCopy(const QJsonObject &invoice)
{
    return Billing::copyableNumber(invoice.value(u"invoice_no"_s));
}

// ---- loading ----------------------------------------------------------------------------------

void InvoicesModel::startLoad(std::optional<int> targetPage, bool resetPaid)
{
    QCoro::connect(load(targetPage, resetPaid), this, [] {});
}

void InvoicesModel::reload()
{
    startLoad(std::nullopt);
}

// Stores the text without a request. The next load of any kind reads it, and a text that differs
// from the cached query also restarts the paid scan.
void InvoicesModel::setSearchText(const QString &text)
{
    m_search = text;
}

void InvoicesModel::submitSearch()
{
    startLoad(1, true);
}

void InvoicesModel::switchView(const QString &view)
{
    // Choosing the view already shown does nothing, so it does not throw away the scan.
    if ((view != Billing::UnpaidView && view != Billing::PaidView) || view == m_view)
        return;
    // Must be set before startLoad, because load notes the view as it starts.
    m_view = view;
    startLoad(1, true);
}

void InvoicesModel::previousPage()
{
    // On page 1 this asks for 0, which load raises back to 1.
    startLoad(m_page - 1);
}

void InvoicesModel::nextPage()
{
    startLoad(m_page + 1);
}

void InvoicesModel::continueScan()
{
    // Keeps the page and the cache, so the scan resumes at m_nextServerPage and fills up the page
    // on screen.
    startLoad(std::nullopt);
}

QCoro::Task<void> InvoicesModel::load(std::optional<int> targetPage, bool resetPaid)
{
    // The model may be destroyed during a co_await, so self is tested after each one before a
    // member is touched.
    QPointer self(this);
    // Takes a new number for each load. An older load sees the difference when its answer arrives
    // and leaves quietly; m_loading then belongs to the newer one.
    const int sequence = ++m_sequence;
    const QString view = m_view;
    const QString search = m_search.trimmed();
    const int wanted = clampPage(targetPage.value_or(m_page));
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();

    // A copy of its own, so the request does not lean on a member of a model that may be gone.
    const ApiClient api = m_api;
    // Only the latest load of the view that is still shown may change the state.
    const auto current = [&] { return self && sequence == m_sequence && view == m_view; };
    try {
        if (view == Billing::UnpaidView) {
            const QJsonObject data = co_await Billing::invoicePage(api, Billing::UnpaidView, search, wanted);
            if (!current())
                co_return;
            PagedList page = PagedList::read(data);
            m_rows = std::move(page.rows);
            m_total = page.total;
            // The page the portal answers with replaces the one asked for, so the page text
            // matches the rows.
            m_page = std::clamp(page.page, 1, maxPage);
            m_pages = std::clamp(page.pages, 1, maxPage);
            m_openCount = apiInt(data.value(u"counts"_s).toObject().value(u"unpaid"_s));
        } else {
            QList<QJsonObject> found;
            int serverPage = 1;
            bool finished = false;
            // The cache serves only the same search. A reset or another text starts again at
            // server page 1 with nothing found.
            if (!resetPaid && m_paidCacheQuery == search) {
                found = m_paidCache;
                serverPage = m_nextServerPage;
                finished = m_scanFinished;
            }
            int requests = 0;
            // Scans until the wanted page can be filled: page 3 needs three times pageSize
            // matches. The request limit ends a load early when matches are rare, and the widening
            // cast keeps the product out of int arithmetic.
            while (!finished && found.size() < static_cast<qsizetype>(wanted) * pageSize &&
                   requests < scanRequestsPerLoad) {
                const QJsonObject data = co_await Billing::invoicePage(api, Billing::PaidView, search, serverPage);
                ++requests;
                if (!current())
                    co_return;
                const QJsonValue unpaid = data.value(u"counts"_s).toObject().value(u"unpaid"_s);
                // An answer without the count leaves the last known one in place.
                if (isPresent(unpaid))
                    m_openCount = apiInt(unpaid, m_openCount);
                const QList<QJsonObject> rows = readRecords(data.value(u"rows"_s));
                for (const QJsonObject &row : rows) {
                    if (Billing::isPaidInstallment(row))
                        found.append(row);
                }
                // The scan ends on an empty page or on the last page the portal reports. With 1 as
                // the fallback, an answer without "pages" ends it too.
                finished = rows.isEmpty() || serverPage >= clampPage(apiInt(data.value(u"pages"_s), 1));
                ++serverPage;
            }
            int shown = wanted;
            // If page 1 was exactly full and the rest of the scan finds nothing more, a request
            // for page 2 goes back to 1. While the scan is unfinished the wanted page stays, so
            // that continueScan can fill it.
            if (finished && !found.isEmpty())
                shown = std::clamp(shown, 1, pagesFor(found.size()));
            m_rows = found.mid(static_cast<qsizetype>(shown - 1) * pageSize, pageSize);
            m_total = found.size();
            m_page = shown;
            m_pages = pagesFor(m_total);
            // The cache, its query, the next server page and the finished flag are stored together
            // and only after the whole loop. A load that fails or is superseded midway leaves the
            // earlier scan usable.
            m_paidCache = std::move(found);
            m_paidCacheQuery = search;
            m_nextServerPage = serverPage;
            m_scanFinished = finished;
        }
        // Raised only after a successful load; a failed one keeps the old rows and sets just the
        // error.
        ++m_rowsRevision;
    } catch (const std::exception &error) {
        // The failure of a superseded load is dropped, so it cannot cover the state of the newer
        // one.
        if (!self || sequence != m_sequence)
            co_return;
        m_error = ::errorText(error);
    }
    if (!self || sequence != m_sequence)
        co_return;
    m_loading = false;
    Q_EMIT changed();
}

// ---- row actions ------------------------------------------------------------------------------

bool InvoicesModel::beginAction()
{
    if (m_busy)
        return false;
    m_busy = true;
    Q_EMIT changed();
    return true;
}

void InvoicesModel::endAction()
{
    m_busy = false;
    Q_EMIT changed();
}

// Takes the record by value because the coroutine outlives its caller's expression; a reference
// could dangle after the first co_await. The other actions do the same.
QCoro::Task<void> InvoicesModel::openDetail(QJsonObject invoice)
{
    if (!beginAction())
        co_return;
    QPointer self(this);
    const ApiClient api = m_api;
    DetailOutcome outcome = DetailOutcome::Closed;
    try {
        const QJsonObject detail = co_await Billing::invoiceDetail(api, invoiceIdOf(invoice));
        if (!self)
            co_return;
        QCoro::Task<DetailOutcome> showing = m_showDetail(detail, m_mayTakePayments);
        outcome = co_await std::move(showing);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        Q_EMIT noticePosted(::errorText(error));
    }
    if (!self)
        co_return;
    // Comes before payFlow, which calls beginAction itself and would give up at once if the model
    // were still busy.
    endAction();
    if (outcome == DetailOutcome::Closed)
        co_return;
    // Any outcome but Closed refreshes the list. A failed detail request leaves the outcome at
    // Closed, so it posts its notice without a reload.
    reload();
    if (outcome == DetailOutcome::PayRequested)
        co_await payFlow(invoice);
}

QCoro::Task<void> InvoicesModel::printInvoice(QJsonObject invoice)
{
    if (!beginAction())
        co_return;
    QPointer self(this);
    const ApiClient api = m_api;
    try {
        const QJsonObject detail = co_await Billing::invoiceDetail(api, invoiceIdOf(invoice));
        if (!self)
            co_return;
        QCoro::Task<void> printing = m_printInvoice(detail);
        co_await std::move(printing);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // Covers a failed detail request and a failed print alike, then falls through to endAction
        // so the rows can be used again.
        Q_EMIT noticePosted(u"Gagal mencetak invoice: "_s + ::errorText(error));
    }
    if (self)
        endAction();
}

QCoro::Task<void> InvoicesModel::printLatestReceipt(QJsonObject invoice)
{
    if (!beginAction())
        co_return;
    QPointer self(this);
    const ApiClient api = m_api;
    try {
        const QJsonObject detail = co_await Billing::invoiceDetail(api, invoiceIdOf(invoice));
        if (!self)
            co_return;
        // An invoice without payments still prints, because latestReceiptPayment then builds a
        // record from the detail.
        QCoro::Task<void> printing = m_printReceipt(detail, Billing::latestReceiptPayment(detail));
        co_await std::move(printing);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        Q_EMIT noticePosted(u"Gagal mencetak kwitansi: "_s + ::errorText(error));
    }
    if (self)
        endAction();
}

QCoro::Task<void> InvoicesModel::payInvoice(QJsonObject invoice)
{
    if (!Billing::canPay(invoice, m_mayTakePayments))
        co_return;
    co_await payFlow(invoice);
}

// Runs the payment dialog, reloads the list whatever came of it, and shows the posted payment only
// for a new result. The model stays busy from the dialog to the end of that display.
QCoro::Task<void> InvoicesModel::payFlow(QJsonObject invoice)
{
    if (!beginAction())
        co_return;
    QPointer self(this);
    QCoro::Task<std::optional<PaymentResult>> taking = m_takePayment(invoice);
    const std::optional<PaymentResult> result = co_await std::move(taking);
    if (!self)
        co_return;
    // Closed without a result, the dialog may still have sent a payment whose answer was lost:
    // the list shows the balance the portal holds now, never the one from before.
    startLoad(std::nullopt, true);
    if (!result) {
        endAction();
        co_return;
    }
    // For a payment that was already recorded, the reload is enough and no posted display is
    // opened.
    if (result->alreadyRecorded) {
        endAction();
        co_return;
    }

    const ApiClient api = m_api;
    try {
        // Fetched anew after the payment, so that postedPaymentIn can look for the new transaction
        // number in it.
        const QJsonObject detail = co_await Billing::invoiceDetail(api, invoiceIdOf(invoice));
        if (!self)
            co_return;
        QCoro::Task<void> showing = m_showPosted(detail, Billing::postedPaymentIn(detail, result->payment));
        co_await std::move(showing);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The payment has already gone through here, so the notice says it is saved and only the
        // print detail failed.
        Q_EMIT noticePosted(u"Pembayaran tersimpan, tetapi detail cetak gagal dimuat: "_s + ::errorText(error));
    }
    if (self)
        endAction();
}

QCoro::Task<void> InvoicesModel::createInvoice()
{
    // The permission is tested first, because beginAction would otherwise mark the model busy with
    // nothing to release it.
    if (!m_mayCreateInvoices || !beginAction())
        co_return;
    QPointer self(this);
    QCoro::Task<bool> creating = m_createInvoice();
    const bool created = co_await std::move(creating);
    if (!self)
        co_return;
    endAction();
    if (!created) {
        // A save whose answer was lost may have made the invoice: the list shows what is there.
        startLoad(std::nullopt, true);
        co_return;
    }
    Q_EMIT noticePosted(u"Tagihan baru berhasil disimpan."_s);
    // Switches to the unpaid view and its first page whatever was shown before; the view is set
    // first because load reads it at the start.
    m_view = Billing::UnpaidView;
    startLoad(1, true);
}
