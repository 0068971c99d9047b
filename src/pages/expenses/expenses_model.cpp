/*
 * Reads one month of expenses at a time from the chosen server and guards the two operations that
 * change them. setMonth and reload both start load, which numbers its run with m_sequence so that,
 * of overlapping reads, the newest supplies the state. voidExpense and createExpense hold m_busy
 * while they wait for the installed callbacks, then start a fresh read instead of editing m_rows
 * in place. Each of these coroutines checks a QPointer after waiting, because the model can be
 * destroyed meanwhile.
 */
#include "pages/expenses/expenses_model.h"

#include "core/api/api_exception.h"
#include "core/api/api_number.h"
#include "core/format/format.h"
#include "core/json/record_read.h"

#include <QJsonArray>
#include <QPointer>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Refuses while no confirmation is set, so that voidExpense posts nothing and merely releases
// m_busy.
QCoro::Task<bool> neverVoid(QJsonObject)
{
    co_return false;
}

QCoro::Task<std::optional<QDate>> editNothing(ApiClient)
{
    co_return std::nullopt;
}

// Figures come as numbers or texts; unreadable ones are 0.
double numberFromText(const QJsonValue &value)
{
    return apiNumber(QJsonValue(valueText(value).trimmed())).value_or(0.0);
}

// toLongLong takes no fraction: a text such as "12.5" fails and counts as 0.
qint64 wholeFromText(const QJsonValue &value)
{
    bool ok = false;
    const qint64 number = valueText(value).trimmed().toLongLong(&ok);
    return ok ? number : 0;
}

} // namespace

ExpensesModel::ExpensesModel(ApiClient session, QString coreApiUrl, QDate today, QObject *parent)
    : QObject(parent)
    , m_server(Expenses::chooseServer(session, coreApiUrl))
    , m_confirmVoid(neverVoid)
    , m_edit(editNothing)
    , m_today(today.isValid() ? today : QDate::currentDate())
    , m_month(m_today.year(), m_today.month(), 1)
    , m_annual(12, 0.0)
{
}

ExpensesModel::~ExpensesModel() = default;

void ExpensesModel::setVoidConfirmation(VoidConfirmation confirmation)
{
    m_confirmVoid = confirmation ? std::move(confirmation) : VoidConfirmation(neverVoid);
}

void ExpensesModel::setEditor(ExpenseEditor editor)
{
    m_edit = editor ? std::move(editor) : ExpenseEditor(editNothing);
}

QString ExpensesModel::sourceText() const
{
    return u"Sumber data: "_s + m_server.label + u" · "_s + m_server.address;
}

QDate ExpensesModel::firstMonth() const
{
    return {2020, 1, 1};
}

QDate ExpensesModel::lastMonth() const
{
    return {m_today.year() + 1, 12, 1};
}

// Not a coroutine: without a client it throws at the call itself, which load makes inside its try
// block, so the message ends up in m_error.
QCoro::Task<QJsonObject> ExpensesModel::get(ApiQuery query) const
{
    if (!m_server.client)
        throw ApiException(Expenses::invalidConfigurationMessage);
    return m_server.client->get(Expenses::expensesPath, std::move(query));
}

QCoro::Task<QJsonObject> ExpensesModel::post(QJsonObject body) const
{
    if (!m_server.client)
        throw ApiException(Expenses::invalidConfigurationMessage);
    return m_server.client->post(Expenses::expensesPath, std::move(body));
}

void ExpensesModel::reload()
{
    QCoro::connect(load(), this, [] {});
}

void ExpensesModel::setMonth(const QDate &date)
{
    if (!date.isValid())
        return;
    m_month = QDate(date.year(), date.month(), 1);
    reload();
}

QCoro::Task<void> ExpensesModel::load()
{
    QPointer self(this);
    const int sequence = ++m_sequence;
    m_loading = true;
    m_loaded = false;
    m_error.clear();
    Q_EMIT changed();

    try {
        ApiQuery query{{u"month"_s, Expenses::monthKey(m_month)}};
        const QJsonObject answer = co_await get(std::move(query));
        // self is tested first, since m_sequence of a destroyed model must not be read. A stale
        // run leaves m_loading alone: when run 4 answers after run 5 began, the flag belongs to
        // run 5.
        if (!self || sequence != m_sequence)
            co_return;
        const QJsonObject data = answer.value(u"data"_s).toObject();
        m_rows = readRecords(data.value(u"rows"_s));
        m_categories = readRecords(data.value(u"categories"_s));
        // A short answer leaves the remaining months at 0 and a longer one is cut at 12, so the
        // list keeps twelve entries.
        QList<double> annual(12, 0.0);
        const QJsonArray months = data.value(u"annual"_s).toArray();
        for (qsizetype i = 0; i < std::min<qsizetype>(12, months.size()); ++i)
            annual[i] = numberFromText(months.at(i));
        m_annual = annual;
        const QJsonObject summary = data.value(u"summary"_s).toObject();
        m_amount = numberFromText(summary.value(u"amount"_s));
        m_count = wholeFromText(summary.value(u"count"_s));
        m_loaded = true;
        ++m_revision;
    } catch (const std::exception &error) {
        if (!self || sequence != m_sequence)
            co_return;
        // m_loaded stays false while rows and figures of the last successful read remain;
        // m_revision is unchanged too, so the page keeps its lists.
        m_error = Expenses::humanizeError(error, m_server);
    }
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<void> ExpensesModel::voidExpense(QJsonObject record)
{
    if (!canInput() || !Expenses::canVoid(record))
        co_return;
    QPointer self(this);
    // Set before asking, so that canInput refuses a second void or a new entry while the question
    // is open.
    m_busy = true;
    Q_EMIT changed();
    QCoro::Task<bool> asking = m_confirmVoid(record);
    const bool confirmed = co_await std::move(asking);
    if (!self)
        co_return;
    bool voided = false;
    if (confirmed) {
        try {
            QJsonObject body{{u"action"_s, u"void"_s}, {u"id"_s, record.value(u"id"_s)}};
            co_await post(std::move(body));
            voided = true;
        } catch (const std::exception &error) {
            if (!self)
                co_return;
            Q_EMIT noticePosted(u"Gagal membatalkan: "_s + ::errorText(error));
        }
        if (!self)
            co_return;
    }
    m_busy = false;
    Q_EMIT changed();
    if (voided) {
        Q_EMIT noticePosted(u"Pengeluaran dibatalkan."_s);
        reload();
    }
}

QCoro::Task<void> ExpensesModel::createExpense()
{
    if (!canInput() || !m_server.client)
        co_return;
    QPointer self(this);
    m_busy = true;
    Q_EMIT changed();
    QCoro::Task<std::optional<QDate>> editing = m_edit(*m_server.client);
    const std::optional<QDate> saved = co_await std::move(editing);
    if (!self)
        co_return;
    m_busy = false;
    Q_EMIT changed();
    if (!saved)
        co_return;
    Q_EMIT noticePosted(u"Pengeluaran berhasil disimpan."_s);
    // The saved entry may lie in another month than the one shown, so the page moves there; this
    // also reads the data again.
    setMonth(*saved);
}
