#pragma once

#include "identity_store.h"
#include "portal_database.h"

#include <QDateTime>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// The demo clinic: one clinic, employees whose roles show the permission rules, patients,
// services, therapists, payments and today's schedules and visits. Dates are laid out around the
// day the database is made, so a fresh demo always has a "today".
namespace DemoSeed {

inline const QString clinicCode = QStringLiteral("NVR0001");
inline const QString clinicName = QStringLiteral("Klinik Tumbuh Kembang NOLVARI");
inline const QString defaultIntegrationPassword = QStringLiteral("demo-integrasi");
inline const QString defaultEmployeePassword = QStringLiteral("demo1234");

// Employee IDs of the seeded accounts.
inline const QString ownerNo = QStringLiteral("2618100001");
inline const QString cashierNo = QStringLiteral("2618100007");
inline const QString frontDeskNo = QStringLiteral("2618100012");
inline const QString therapistNo = QStringLiteral("2618100015"); // no permission at all
inline const QString inactiveNo = QStringLiteral("2618100021");
inline const QString noAccessNo = QStringLiteral("2618100023"); // Zadeduduro access not enabled

// Every permission key that the program asks for.
QStringList allPermissions();

enum class Scale {
    Clinic, // the demo clinic of the README
    Large,  // years of a busy clinic, for benchmarks
};

} // namespace DemoSeed

// What every family's seed shares: the database, the day the seed is laid around, the scale, one
// random source with a fixed start (the same demo every time) and look-ups of seeded records.
class DemoSeeder
{
public:
    DemoSeeder(PortalDatabase &database, const QDateTime &now, DemoSeed::Scale scale,
               QString integrationPassword, QString employeePassword);

    PortalDatabase &db() { return m_db; }
    IdentityStore &identity() { return m_identity; }
    DemoSeed::Scale scale() const { return m_scale; }
    bool large() const { return m_scale == DemoSeed::Scale::Large; }
    const QDate &today() const { return m_today; }
    const QString &integrationPassword() const { return m_integrationPassword; }
    const QString &employeePassword() const { return m_employeePassword; }

    int pick(int count) { return static_cast<int>(m_random.bounded(count)); }
    QDateTime at(int dayOffset, int hour, int minute) const
    {
        return QDateTime(m_today.addDays(dayOffset), QTime(hour, minute));
    }

    // The patient in the given place of the register (0 is the first), as the endpoints read it.
    QJsonObject patient(int index);
    qint64 patientCount();
    QJsonObject service(const QString &code);
    PortalEmployee employee(const QString &employeeNo);

private:
    PortalDatabase &m_db;
    IdentityStore m_identity;
    DemoSeed::Scale m_scale;
    QDate m_today;
    QString m_integrationPassword;
    QString m_employeePassword;
    QRandomGenerator m_random;
};
