/*
 * Builds the requests of the patient services and sends them through the shared API client. Reads
 * go through getAll and writes through postAll, which try the path forms of an endpoint in turn;
 * only the confirmation of a validation goes straight to a single path.
 */
#include "pages/patient_services/patient_service_requests.h"

#include "core/api/path_fallback.h"

using namespace Qt::Literals::StringLiterals;

namespace PatientServiceRequests {

namespace {

// Each form that answers 404 passes to the next; when all three do, the last 404 is raised (its
// message names what is missing).
QCoro::Task<QJsonObject> getAll(ApiClient api, QString base, ApiQuery query)
{
    return getWithFallback(std::move(api), pathForms(base), std::move(query), movesOnForNotFound);
}

QCoro::Task<QJsonObject> postAll(ApiClient api, QString base, QJsonObject body)
{
    // Trying the next form on a 404 sends the same body again, so this rests on a 404 meaning that
    // nothing was stored.
    return postWithFallback(std::move(api), pathForms(base), JsonBody(body), movesOnForNotFound);
}

} // namespace

QCoro::Task<QJsonObject> psGet(ApiClient api)
{
    return getAll(std::move(api), servicesPath, ApiQuery{{u"mode"_s, u"options"_s}});
}

QCoro::Task<QJsonObject> psPost(ApiClient api, QJsonObject body)
{
    return postAll(std::move(api), servicesPath, std::move(body));
}

QCoro::Task<QJsonObject> sessionHistory(ApiClient api, QString id)
{
    return getAll(std::move(api), sessionsPath, ApiQuery{{u"id"_s, id}});
}

QCoro::Task<QJsonObject> followUp(ApiClient api, QJsonValue patientServiceId, QString action, QString note)
{
    // The id stays a JSON value and goes out with the type the caller gave it, number or text.
    QJsonObject body{
        {u"patient_service_id"_s, patientServiceId}, {u"action"_s, action}, {u"note"_s, note.trimmed()}};
    return postAll(std::move(api), followUpPath, std::move(body));
}

QCoro::Task<QJsonObject> confirmValidation(ApiClient api, QJsonObject body)
{
    QJsonObject answer = co_await api.post(validationsPath + u".php"_s, JsonBody(std::move(body)));
    co_return answer;
}

} // namespace PatientServiceRequests
