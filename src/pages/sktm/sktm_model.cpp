/*
 * Loads the certificates that match the current search text and keeps the rows, a total and an
 * error message for the page. Overlapping loads are settled by number: the newest one writes its
 * result, an older one ends silently.
 */
#include "pages/sktm/sktm_model.h"

#include "core/api/api_exception.h"
#include "core/api/api_number.h"
#include "core/api/path_fallback.h"
#include "core/json/record_read.h"

#include <QPointer>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString sktmPath = u"/api/v1/ms/sktm"_s;
} // namespace

SktmModel::SktmModel(ApiClient api, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
{}

SktmModel::~SktmModel() = default;

void SktmModel::reload()
{
    QCoro::connect(load(), this, [] {});
}

// Not a coroutine itself: it reads the search text at the call, so typing afterwards doesn't alter
// a running request.
QCoro::Task<QJsonObject> SktmModel::requestSktm() const
{
    ApiQuery query{{u"q"_s, m_searchText.trimmed()}, {u"limit"_s, QString::number(rowLimit)}};
    return getWithFallback(m_api, pathForms(sktmPath), std::move(query), movesOnForNotFoundOrUnknownRoute);
}

QCoro::Task<void> SktmModel::load()
{
    QPointer self(this);
    const int sequence = ++m_sequence;
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    try {
        const QJsonObject answer = co_await requestSktm();
        if (!self || sequence != m_sequence)
            co_return;
        const QJsonObject data = answer.value(u"data"_s).toObject();
        m_rows = readRecords(data.value(u"rows"_s));
        const std::optional<double> total = apiNumber(data.value(u"total"_s));
        // The range test comes before the cast, which is undefined for values that don't fit. A
        // total of 12.7 becomes 12; one of 1e12 or more, or none, gives the row count.
        m_total = total && std::isfinite(*total) && std::fabs(*total) < 1e12
                      ? static_cast<qint64>(std::trunc(*total))
                      : m_rows.size();
        ++m_revision;
    } catch (const std::exception &error) {
        if (!self || sequence != m_sequence)
            co_return;
        m_error = ::errorText(error);
    }
    m_loading = false;
    Q_EMIT changed();
}
