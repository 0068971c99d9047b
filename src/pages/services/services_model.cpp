/*
 * Fetches the service list from the portal and announces its state through changed(): at the start
 * of a load, and again when the newest one succeeds or fails.
 */
#include "pages/services/services_model.h"

#include "core/api/api_exception.h"
#include "core/json/record_read.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString servicesPath = u"/api/v1/services.php"_s;
} // namespace

ServicesModel::ServicesModel(ApiClient api, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
{}

ServicesModel::~ServicesModel() = default;

void ServicesModel::reload()
{
    QCoro::connect(load(), this, [] {});
}

QCoro::Task<void> ServicesModel::load()
{
    QPointer self(this);
    // With loads 1 and 2 in flight, only 2 still matches m_sequence afterwards, so answer 1
    // returns without touching m_loading.
    const int sequence = ++m_sequence;
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();
    const ApiClient api = m_api;
    try {
        const QJsonObject answer = co_await api.get(servicesPath);
        if (!self || sequence != m_sequence)
            co_return;
        m_services = readRecords(answer.value(u"services"_s));
        // A failure skips this, so the earlier list and its revision stay.
        ++m_revision;
    } catch (const std::exception &error) {
        if (!self || sequence != m_sequence)
            co_return;
        m_error = ::errorText(error);
    }
    m_loading = false;
    Q_EMIT changed();
}
