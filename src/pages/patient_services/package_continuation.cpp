#include "pages/patient_services/package_continuation.h"

#include "pages/schedules/recurring_schedule_dialog.h"

#include <QWidget>

using namespace Qt::Literals::StringLiterals;

QCoro::Task<bool> openPackageContinuation(QWidget *parent, ApiClient api, QJsonObject record)
{
    // "Lanjut" has already opened the next package on the portal, waiting for validation: the plan
    // schedules that one, linked to the package that ended, instead of opening a third.
    QJsonObject package = record;
    package.insert(u"patient_id"_s, record.value(u"patient_external_id"_s));
    const QJsonValue next = record.value(u"next_patient_service_id"_s);
    if (!next.isNull() && !next.isUndefined() && !(next.isString() && next.toString().isEmpty())) {
        package.insert(u"id"_s, next);
        package.insert(u"previous_patient_service_id"_s, record.value(u"id"_s));
        package.insert(u"status"_s, u"validation"_s);
        package.insert(u"package_no"_s, record.value(u"package_no"_s).toInteger() + 1);
    }
    QCoro::Task<bool> opening =
        schedules::openRecurringContinuation(parent, std::move(api), std::move(package));
    co_return co_await std::move(opening);
}
