#pragma once

#include "portal_database.h"

#include <QList>
#include <QString>

class DemoSeeder;
class PortalContext;
class PortalRouter;

// An endpoint family: its tables (numbered migrations of its own), its routes and its part of
// the seed. Families are listed once, in portalFamilies(); migrations and seeds run in that order,
// so a family may refer to the tables and seeded records of the families before it.
struct PortalFamily
{
    QString name;
    QList<PortalMigration> migrations;
    void (*registerRoutes)(PortalRouter &router, PortalContext &context) = nullptr;
    void (*seed)(DemoSeeder &seeder) = nullptr;
};

// Each family's own file defines its entry.
PortalFamily identityFamily();        // identity_family.cpp: clinic, roles, employees, pairings, sessions
PortalFamily servicesFamily();        // services_family.cpp: the service catalogue and the therapists
PortalFamily patientsFamily();        // patients_family.cpp: patients, SKTM certificates, visits
PortalFamily billingFamily();         // billing_family.cpp: invoices, their items, payments, their parts
PortalFamily patientServicesFamily(); // patient_services_family.cpp: patient services, validations
PortalFamily cashierFamily();         // cashier_family.cpp: shifts, vouchers, attendance, idempotency keys
PortalFamily schedulesFamily();       // schedules_family.cpp: therapy schedules
PortalFamily dashboardFamily();       // dashboard_endpoint.cpp: no tables of its own

const QList<PortalFamily> &portalFamilies();
