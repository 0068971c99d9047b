/*
 * Supplies the state and look-ups that the seeds of all families share, with records read through
 * the endpoints' own functions.
 */
#include "demo_seed.h"

#include "patients_endpoint.h"
#include "services_endpoint.h"

using namespace Qt::Literals::StringLiterals;

namespace DemoSeed {

// The seeded owner role receives this whole list, so a new permission key must be added here for
// the owner to have it.
QStringList allPermissions()
{
    return {u"dashboard"_s, u"schedules"_s, u"transactions"_s,     u"reports"_s, u"invoices"_s, u"payments"_s,
            u"patients"_s,  u"services"_s,  u"patient_services"_s, u"visits"_s,  u"settings"_s};
}

} // namespace DemoSeed

DemoSeeder::DemoSeeder(PortalDatabase &database, const QDateTime &now, DemoSeed::Scale scale,
                       QString integrationPassword, QString employeePassword)
    : m_db(database)
    , m_identity(database)
    , m_scale(scale)
    , m_today(now.date())
    , m_integrationPassword(std::move(integrationPassword))
    , m_employeePassword(std::move(employeePassword))
    , m_random(20260314u)
{}

QJsonObject DemoSeeder::patient(int index)
{
    // A place with no patient gives an empty object, not an error; service() and employee() fall
    // back to an empty value likewise.
    return PatientsEndpoint::patientAt(m_db, index).value_or(QJsonObject());
}

qint64 DemoSeeder::patientCount()
{
    return m_db.count(u"patients"_s);
}

QJsonObject DemoSeeder::service(const QString &code)
{
    return ServicesEndpoint::serviceByCode(m_db, code).value_or(QJsonObject());
}

PortalEmployee DemoSeeder::employee(const QString &employeeNo)
{
    return m_identity.employeeByNo(employeeNo).value_or(PortalEmployee());
}
