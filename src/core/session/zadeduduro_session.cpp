/*
 * Turns the portal's login answer into a ZadeduduroSession, reading the nested clinic, employee
 * and access objects through part(). Malformed data throws before a session is returned, which
 * SessionController::login() reports as a failed login.
 */
#include "core/session/zadeduduro_session.h"

#include "core/format/format.h"
#include "core/state_error.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace {

// Tells absent from malformed: a missing or null key yields an empty object, whereas "clinic": []
// throws with the name of the key in the message.
QJsonObject part(const QJsonObject &response, const QString &key)
{
    const QJsonValue value = response.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isObject())
        throw StateError(u"Data login dari server tidak valid: \""_s + key + u"\" bukan objek."_s);
    return value.toObject();
}

} // namespace

ZadeduduroSession ZadeduduroSession::fromJson(const QJsonObject &response)
{
    const QJsonObject clinic = part(response, u"clinic"_s);
    const QJsonObject employee = part(response, u"employee"_s);
    const QJsonObject access = part(response, u"access"_s);

    ZadeduduroSession session;
    session.clinicCode = valueText(clinic.value(u"clinic_code"_s));
    session.clinicName = valueText(clinic.value(u"clinic_name"_s));
    session.employeeNo = valueText(employee.value(u"employee_no"_s));
    session.fullName = valueText(employee.value(u"full_name"_s));
    session.unitName = valueText(employee.value(u"unit_name"_s));
    session.roleLabel = valueText(access.value(u"role_label"_s));

    // A lone string such as "admin" is refused rather than read as one permission. Without a list
    // the employee has no permissions, and can() returns false.
    const QJsonValue permissions = access.value(u"permissions"_s);
    if (permissions.isArray()) {
        for (const QJsonValue &permission : permissions.toArray())
            session.permissions.append(valueText(permission));
    } else if (!permissions.isUndefined() && !permissions.isNull()) {
        throw StateError(u"Data login dari server tidak valid: \"permissions\" bukan daftar."_s);
    }
    return session;
}
