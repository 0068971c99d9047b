#pragma once

#include "portal_state.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The demo clinic: one clinic, employees whose roles show the permission rules, patients,
// services, therapists, payments and today's schedules and visits. Dates are laid out around the
// day the state is made, so a fresh demo always has a "today".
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

PortalState build(const QDateTime &now, const QString &integrationPassword, const QString &employeePassword);

} // namespace DemoSeed
