/*
 * Holds the cashier shift state as the server last sent it and runs the requests that load, open,
 * close and report on a shift. The getters read m_data afresh on each call, so replacing that
 * object updates them together. load() is guarded by m_sequence, which lets a newer request or a
 * finished open or close overrule an older answer. The actions set m_busy while they run, and
 * changed() tells listeners to look again. Each coroutine checks that the model still exists after
 * waiting, before it touches a member.
 */
#include "pages/cashier_shift/cashier_shift_model.h"

#include "core/api/api_exception.h"
#include "core/api/path_fallback.h"
#include "core/format/format.h"
#include "core/json/api_values.h"
#include "core/json/record_read.h"

#include <QPointer>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString shiftsPath = u"/api/v1/ms/cashier-shifts"_s;


// Stands in when no report printer is set, so m_printReport can be called without a check.
QCoro::Task<void> printNothing(QJsonObject)
{
    co_return;
}

} // namespace

CashierShiftModel::CashierShiftModel(ApiClient api, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_printReport(printNothing)
{}

CashierShiftModel::~CashierShiftModel() = default;

void CashierShiftModel::setReportPrinter(ReportPrinter printer)
{
    m_printReport = printer ? std::move(printer) : ReportPrinter(printNothing);
}

bool CashierShiftModel::ready() const
{
    return apiBool(m_data.value(u"ready"_s));
}

bool CashierShiftModel::canTransact() const
{
    return apiBool(m_data.value(u"can_transact"_s));
}

QJsonObject CashierShiftModel::current() const
{
    return m_data.value(u"current"_s).toObject();
}

QJsonObject CashierShiftModel::attendance() const
{
    return m_data.value(u"attendance"_s).toObject();
}

bool CashierShiftModel::isAttendanceEligible() const
{
    return apiBool(attendance().value(u"eligible"_s));
}

QList<QJsonObject> CashierShiftModel::availableShifts() const
{
    return readRecords(m_data.value(u"available_shifts"_s));
}

PagedList CashierShiftModel::history() const
{
    return PagedList::read(m_data.value(u"history"_s).toObject());
}

QString CashierShiftModel::blockReason() const
{
    return valueText(m_data.value(u"block_reason"_s)).trimmed();
}

// Reads an id sent as a number or as text: 12.9 gives 12 and " 42 " gives 42. Text that is no
// whole number, null and other types give 0, which printShiftReport() refuses.
qint64 CashierShiftModel::shiftId(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = std::trunc(value.toDouble());
        // The bound stays below the largest qint64, about 9.22e18, because casting a double beyond
        // the range is undefined.
        return std::isfinite(number) && std::fabs(number) < 9e18 ? static_cast<qint64>(number) : 0;
    }
    bool ok = false;
    const qint64 id = value.toString().trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

// Inserts the action first, then the known fields in the fixed order, then whatever is left.
// Fields opening_cash, shift_code and x go in as action, shift_code, opening_cash, x. A field that
// is itself called action cannot replace the argument, since the last loop skips keys already
// present.
JsonBody CashierShiftModel::actionBody(const QString &action, const QJsonObject &fields)
{
    static const QStringList order = {
        u"shift_code"_s, u"employee_no"_s,         u"password"_s,     u"opening_cash"_s,
        u"opening_note"_s, u"closing_cash_actual"_s, u"closing_note"_s,
    };
    JsonBody body{{u"action"_s, action}};
    for (const QString &key : order) {
        if (fields.contains(key))
            body.insert(key, fields.value(key));
    }
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        if (!body.contains(it.key()))
            body.insert(it.key(), it.value());
    }
    return body;
}

QCoro::Task<QJsonObject> CashierShiftModel::get(int requestedPage, qint64 reportShiftId) const
{
    ApiQuery query;
    // A positive id asks for that shift's report and leaves paging out; with 0 the request is for
    // a page of the history.
    if (reportShiftId > 0)
        query = {{u"report_shift_id"_s, QString::number(reportShiftId)}};
    else
        query = {{u"page"_s, QString::number(requestedPage)}, {u"limit"_s, QString::number(historyLimit)}};
    return getWithFallback(m_api, pathForms(shiftsPath), std::move(query), movesOnForNotFoundOrUnknownRoute);
}

QCoro::Task<QJsonObject> CashierShiftModel::post(JsonBody body) const
{
    return postWithFallback(m_api, pathForms(shiftsPath), std::move(body), movesOnForNotFoundOrUnknownRoute);
}

void CashierShiftModel::reload()
{
    // Nobody awaits this task. load() turns a failed request into m_error itself, so the empty
    // callback has nothing to handle.
    QCoro::connect(load(), this, [] {});
}

void CashierShiftModel::showHistoryPage(int page)
{
    QCoro::connect(load(page), this, [] {});
}

void CashierShiftModel::replaceData(QJsonObject data)
{
    // A page asked for before the open or close answered describes the shift before it: its
    // answer is dropped, or the closed shift would show as open again.
    ++m_sequence;
    // The dropped load returns without clearing this flag, so it has to be cleared here or loading
    // would never end.
    m_loading = false;
    m_data = std::move(data);
    m_page = 1;
    ++m_dataRevision;
}

// Only the latest load may change the state. If page 2 runs as number 5 and page 3 starts as
// number 6, the answer to 5 sees the mismatch and leaves quietly, with m_loading still set for 6.
// A failure keeps the old data and page and only sets the error text.
QCoro::Task<void> CashierShiftModel::load(std::optional<int> requestedPage)
{
    QPointer self(this);
    const int sequence = ++m_sequence;
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();

    // Without a requested page, a reload stays on the page shown last.
    const int pageNumber = requestedPage.value_or(m_page);
    try {
        const QJsonObject answer = co_await get(pageNumber, 0);
        if (!self || sequence != m_sequence)
            co_return;
        m_data = answer.value(u"data"_s).toObject();
        m_page = PagedList::read(m_data.value(u"history"_s).toObject(), pageNumber).page;
        ++m_dataRevision;
    } catch (const std::exception &error) {
        if (!self || sequence != m_sequence)
            co_return;
        m_error = ::errorText(error);
    }
    m_loading = false;
    Q_EMIT changed();
}

// Posts the open action and takes the new state from its answer, so no further load is needed. On
// failure m_data stays as it was and m_error says why.
QCoro::Task<void> CashierShiftModel::openShift(QJsonObject fields)
{
    if (!canOpen())
        co_return;
    QPointer self(this);
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    JsonBody body = actionBody(u"open"_s, fields);
    try {
        const QJsonObject answer = co_await post(std::move(body));
        if (!self)
            co_return;
        replaceData(answer.value(u"data"_s).toObject());
        Q_EMIT noticePosted(u"Shift Kasir berhasil dibuka. Kasir / Transaksi sekarang dapat digunakan."_s);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_error = ::errorText(error);
    }
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> CashierShiftModel::closeShift(QJsonObject fields)
{
    if (!canClose())
        co_return;
    QPointer self(this);
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    JsonBody body = actionBody(u"close"_s, fields);
    try {
        const QJsonObject answer = co_await post(std::move(body));
        if (!self)
            co_return;
        QJsonObject data = answer.value(u"data"_s).toObject();
        std::optional<QJsonObject> report;
        if (data.value(u"closed_shift_report"_s).isObject()) {
            report = data.value(u"closed_shift_report"_s).toObject();
            // The report is taken out before the data is stored, so m_data keeps only the shift
            // state and the report lives for this one printing.
            data.remove(u"closed_shift_report"_s);
        }
        replaceData(std::move(data));
        Q_EMIT noticePosted(u"Shift Kasir berhasil ditutup. Laporan tutup shift siap dicetak."_s);
        // Listeners see the closed shift before printing starts, while m_busy stays set until the
        // printer has finished.
        Q_EMIT changed();

        if (report) {
            // The shift is closed whatever happens here: a report that cannot be shown is only
            // told, never shown as a failed close.
            try {
                QCoro::Task<void> printing = m_printReport(*report);
                co_await std::move(printing);
            } catch (const std::exception &error) {
                if (!self)
                    co_return;
                Q_EMIT noticePosted(u"Shift sudah berhasil ditutup, tetapi laporan belum dapat dibuka: "_s +
                                    ::errorText(error));
            }
            if (!self)
                co_return;
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_error = ::errorText(error);
    }
    m_busy = false;
    Q_EMIT changed();
}

// Fetches one shift's report and prints it without touching m_data or the history page. An
// unusable id or a running action makes it return at once. A failed fetch or print goes to m_error
// here, whereas closeShift() reports a failed print as a notice.
QCoro::Task<void> CashierShiftModel::printShiftReport(QJsonValue idValue)
{
    const qint64 id = shiftId(idValue);
    if (id <= 0 || m_busy)
        co_return;
    QPointer self(this);
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    try {
        const QJsonObject answer = co_await get(0, id);
        if (!self)
            co_return;
        QCoro::Task<void> printing = m_printReport(answer.value(u"data"_s).toObject());
        co_await std::move(printing);
        if (!self)
            co_return;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_error = ::errorText(error);
    }
    m_busy = false;
    Q_EMIT changed();
}
