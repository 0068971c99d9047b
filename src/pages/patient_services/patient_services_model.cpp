/*
 * Loads one page of a patient service group from the portal and keeps it, with its paging and
 * permission flags, as the state a view reads. A load emits changed() when it starts and again
 * when it ends, unless a later load or the model's destruction has overtaken it. Running sequence
 * numbers tell the loads apart. When the validation endpoint is missing in every form, the
 * scheduled patients are read instead and the manage and request flags are switched off.
 */
#include "pages/patient_services/patient_services_model.h"

#include "core/api/api_exception.h"
#include "core/api/path_fallback.h"
#include "core/json/api_values.h"
#include "core/json/record_read.h"
#include "pages/patient_services/patient_service_requests.h"
#include "pages/patient_services/patient_service_rules.h"

#include <QPointer>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString schedulesPath = u"/api/v1/ms/schedules.php"_s;

// Keeps a page number between 1 and 1,000,000, so 0 or -3 becomes 1 and the cast to int cannot
// overflow. The fallback passes through the same limits.
int pageOr(const QJsonValue &value, int fallback)
{
    return static_cast<int>(std::clamp<qint64>(apiInt(value, fallback), 1, 1'000'000));
}

// A flag the portal may send as a boolean, a number or a word; absent gives the fallback.
bool flagOr(const QJsonValue &value, bool fallback)
{
    return value.isUndefined() || value.isNull() ? fallback : apiBool(value);
}

} // namespace

PatientServicesModel::PatientServicesModel(ApiClient api, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
{}

PatientServicesModel::~PatientServicesModel() = default;

void PatientServicesModel::selectGroup(const QString &key)
{
    // A key of blanks counts as empty and selects "active". The choice stays in force for later
    // reloads, whatever page they ask for.
    m_statusFilter = key.trimmed().isEmpty() ? PatientServiceRules::ActiveGroup : key.trimmed();
    reload(1);
}

void PatientServicesModel::reload(std::optional<int> target)
{
    QCoro::connect(load(target), this, [] {});
}

QCoro::Task<void> PatientServicesModel::load(std::optional<int> target)
{
    QPointer self(this);
    // Two loads started in a row get, say, 4 and 5. When the answer to 4 arrives, m_sequence is 5
    // and the older load leaves without touching the state.
    const int sequence = ++m_sequence;
    const int page = target.value_or(m_page);
    // Group and search text are copied now, because both members can change while the request is
    // under way.
    const QString group = m_statusFilter;
    const QString q = m_searchText.trimmed();
    const bool validation = group == PatientServiceRules::ValidationGroup;
    m_loading = true;
    m_error.clear();
    m_schedulePreviewMode = false;
    m_scheduledPatients.clear();
    Q_EMIT changed();

    try {
        ApiQuery query{{u"q"_s, q},
                       {u"status"_s, group},
                       {u"page"_s, QString::number(page)},
                       {u"limit"_s, QString::number(pageSize)}};
        std::optional<QJsonObject> answer;
        std::optional<ApiException> missing;
        try {
            QCoro::Task<QJsonObject> task =
                getWithFallback(m_api,
                                pathForms(validation ? PatientServiceRequests::validationsPath
                                                     : PatientServiceRequests::servicesPath),
                                std::move(query), movesOnForNotFoundOrUnknownRoute);
            answer = co_await std::move(task);
        } catch (const ApiException &error) {
            // Raised by a form the rule passes over: every form was missing.
            if (!movesOnForNotFoundOrUnknownRoute(error))
                throw;
            // Only remembered here, because C++ does not allow co_await inside a catch handler;
            // the fallback request has to follow after it.
            missing = error;
        }
        // The pointer is tested first: once the model is gone, m_sequence may not be read.
        if (!self || sequence != m_sequence)
            co_return;

        if (answer) {
            const QJsonObject data = answer->value(u"data"_s).toObject();
            m_rows = readRecords(data.value(u"rows"_s));
            m_total = apiInt(data.value(u"total"_s), 0);
            m_page = pageOr(data.value(u"page"_s), 1);
            m_pages = pageOr(data.value(u"pages"_s), 1);
            m_followUpPending = apiInt(data.value(u"follow_up_pending"_s), 0);
            m_canFollowUp = apiBool(data.value(u"can_follow_up"_s));
            // Absent means the portal's database is ready for follow-ups.
            m_followUpUpgradeReady = flagOr(data.value(u"follow_up_upgrade_ready"_s), true);
            const bool manage = apiBool(data.value(u"can_manage"_s));
            m_canManage = validation ? (apiBool(data.value(u"can_validate"_s)) || manage) : manage;
            m_canRequestDecision = apiBool(data.value(u"can_request_decision"_s));
        } else if (!validation) {
            throw *missing;
        } else {
            // The portal has no validation queue yet: show what has been scheduled, read only.
            ApiQuery fallback{{u"mode"_s, u"patients"_s},
                              {u"q"_s, q},
                              {u"page"_s, QString::number(page)},
                              {u"limit"_s, QString::number(pageSize)}};
            QJsonObject scheduled;
            try {
                QCoro::Task<QJsonObject> task = m_api.get(schedulesPath, std::move(fallback));
                scheduled = co_await std::move(task);
            } catch (const std::exception &error) {
                throw ApiException(
                    u"Endpoint Validasi Layanan belum tersedia di server. Daftar pasien terjadwal "
                    "juga gagal dibaca: "_s +
                    ::errorText(error));
            }
            if (!self || sequence != m_sequence)
                co_return;
            const QJsonObject data = scheduled.value(u"data"_s).toObject();
            m_schedulePreviewMode = true;
            m_scheduledPatients = readRecords(data.value(u"rows"_s));
            m_rows.clear();
            // Without a total, the number of patients received stands in for it.
            m_total = apiInt(data.value(u"total"_s), m_scheduledPatients.size());
            m_page = pageOr(data.value(u"page"_s), 1);
            m_pages = pageOr(data.value(u"pages"_s), 1);
            m_canManage = false;
            m_canRequestDecision = false;
        }
        // Reached only on success, so after a failure the view keeps the tables it has already
        // built.
        ++m_revision;
    } catch (const std::exception &error) {
        // A stale failure is dropped as well, which leaves m_loading and m_error to the newer
        // load.
        if (!self || sequence != m_sequence)
            co_return;
        m_error = ::errorText(error);
    }
    m_loading = false;
    Q_EMIT changed();
}
