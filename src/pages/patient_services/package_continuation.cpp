#include "pages/patient_services/package_continuation.h"

#include "core/json/api_values.h"
#include "pages/schedules/recurring_schedule_dialog.h"

#include <QWidget>

using namespace Qt::Literals::StringLiterals;

QJsonObject continuationPackage(const QJsonObject &record)
{
    // "Lanjut" has already opened the next package on the portal, waiting for validation: the plan
    // schedules that one, linked to the package that ended, and never asks for another new one.
    // When the answer named no next package, the link still goes out without it and the portal
    // refuses it plainly; asking for a new package there would give the patient two.
    QJsonObject package = record;
    package.insert(u"patient_id"_s, record.value(u"patient_external_id"_s));
    const QJsonValue next = record.value(u"next_patient_service_id"_s);
    const bool named =
        !next.isNull() && !next.isUndefined() && !(next.isString() && next.toString().isEmpty());
    package.insert(u"id"_s, named ? next : QJsonValue());
    package.insert(u"previous_patient_service_id"_s, record.value(u"id"_s));
    package.insert(u"status"_s, u"validation"_s);
    package.insert(u"package_no"_s, apiInt(record.value(u"package_no"_s)) + 1);
    return package;
}

QCoro::Task<bool> openPackageContinuation(QWidget *parent, ApiClient api, QJsonObject record)
{
    QCoro::Task<bool> opening =
        schedules::openRecurringContinuation(parent, std::move(api), continuationPackage(record));
    co_return co_await std::move(opening);
}
