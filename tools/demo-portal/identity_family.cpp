/*
 * Defines the tables for the clinic, its staff and their sign-ins, and fills them for a fresh
 * demo. The schema steps, the routes and the seed are bundled into one family record, which the
 * portal uses to migrate the database, register the endpoints and, when no clinic exists, run the
 * seed. The seed goes from roles to the clinic to its employees, since employees refer to the
 * clinic by id.
 */
#include "auth_endpoints.h"
#include "demo_seed.h"
#include "portal_families.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Step 2 alters the table that step 1 creates instead of changing step 1, so a file that already
// has the first schema can be brought forward; later changes belong in a new step too. Sessions
// hang on their pairing through ON DELETE CASCADE, so deleting a pairing takes its sessions along
// where foreign keys are enforced. The one-clinic trigger acts on inserts only; a file that
// already holds two clinics is caught by the count in DemoPortal::openDatabase().
const QList<PortalMigration> migrations = {
    {1,
     u"clinic, roles, employees, pairings, sessions, settings and counters"_s,
     {
         u"CREATE TABLE clinics (id INTEGER PRIMARY KEY, clinic_code TEXT NOT NULL UNIQUE COLLATE NOCASE, "
         "clinic_name TEXT NOT NULL, active INTEGER NOT NULL DEFAULT 1, integration_password TEXT NOT NULL)"_s,
         u"CREATE TABLE roles (code TEXT PRIMARY KEY, label TEXT NOT NULL, permissions TEXT NOT NULL DEFAULT '[]')"_s,
         u"CREATE TABLE employees (id INTEGER PRIMARY KEY, clinic_id INTEGER NOT NULL REFERENCES clinics(id), "
         "employee_no TEXT NOT NULL UNIQUE, full_name TEXT NOT NULL, unit_name TEXT NOT NULL DEFAULT '', "
         "role_code TEXT NOT NULL, active INTEGER NOT NULL DEFAULT 1, zadeduduro_access INTEGER NOT NULL DEFAULT 1, "
         "password TEXT NOT NULL, failed_logins INTEGER NOT NULL DEFAULT 0, locked_until TEXT)"_s,
         // Only digests of the tokens are kept; a stolen database file opens no session.
         u"CREATE TABLE device_pairings (id INTEGER PRIMARY KEY, clinic_id INTEGER NOT NULL REFERENCES clinics(id), "
         "token_sha256 TEXT NOT NULL UNIQUE, device_name TEXT NOT NULL, paired_at TEXT NOT NULL)"_s,
         u"CREATE TABLE employee_sessions (id INTEGER PRIMARY KEY, "
         "employee_id INTEGER NOT NULL REFERENCES employees(id), "
         "pairing_id INTEGER NOT NULL REFERENCES device_pairings(id) ON DELETE CASCADE, "
         "token_sha256 TEXT NOT NULL UNIQUE, device_name TEXT, created_at TEXT NOT NULL, expires_at TEXT NOT NULL)"_s,
         u"CREATE INDEX employee_sessions_pairing ON employee_sessions (pairing_id)"_s,
         u"CREATE INDEX employee_sessions_expiry ON employee_sessions (expires_at)"_s,
         u"CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)"_s,
         u"CREATE TABLE sequences (name TEXT PRIMARY KEY, value INTEGER NOT NULL)"_s,
     }},
    {2,
     u"pairing lock, one clinic"_s,
     {
         // Wrong integration passwords lock pairing like wrong employee passwords lock an account.
         u"ALTER TABLE clinics ADD COLUMN failed_logins INTEGER NOT NULL DEFAULT 0"_s,
         u"ALTER TABLE clinics ADD COLUMN locked_until TEXT"_s,
         // No record carries its clinic: a second clinic would see and change the first one's
         // patients, payments and reports. The portal holds one clinic, and the file says so too.
         u"CREATE TRIGGER clinics_only_one BEFORE INSERT ON clinics WHEN (SELECT count(*) FROM clinics) > 0 "
         "BEGIN SELECT RAISE(ABORT, 'portal demo hanya memuat satu klinik'); END"_s,
     }},
};

void seed(DemoSeeder &seeder)
{
    IdentityStore &identity = seeder.identity();
    // The roles differ so that permission checks can be seen at work: the owner has every listed
    // key, the cashier lacks "reports" and is therefore refused by the expenses endpoint, and the
    // therapist has none.
    for (const PortalRole &role : QList<PortalRole>{
             {u"owner"_s, u"Pemilik Klinik"_s, DemoSeed::allPermissions()},
             {u"cashier"_s,
              u"Kasir"_s,
              {u"dashboard"_s, u"transactions"_s, u"invoices"_s, u"payments"_s, u"patients"_s}},
             {u"front_desk"_s, u"Front Desk"_s, {u"patients"_s, u"visits"_s}},
             {u"therapist"_s, u"Terapis"_s, {}},
         })
        identity.addRole(role);

    PortalClinic clinic;
    clinic.code = DemoSeed::clinicCode;
    clinic.name = DemoSeed::clinicName;
    // The password is passed through PasswordHash::make() before it reaches the store.
    clinic.integrationPassword = PasswordHash::make(seeder.integrationPassword());
    // The id returned here must be kept, because each employee row needs it for its clinic_id.
    clinic.id = identity.addClinic(clinic);

    // The flags default to true, so only the exceptions spell them out.
    struct EmployeeSeed
    {
        QString no, name, unit, role;
        bool active = true;
        bool access = true;
    };
    // The last two accounts each fail one condition: the first is inactive but has access, the
    // second is active but has none. That way each refusal can be tried separately.
    const QList<EmployeeSeed> seeds = {
        {DemoSeed::ownerNo, u"dr. Ratna Widyasari"_s, u"Manajemen"_s, u"owner"_s},
        {DemoSeed::cashierNo, u"Sari Lestari"_s, u"Keuangan"_s, u"cashier"_s},
        {DemoSeed::frontDeskNo, u"Dimas Pratama"_s, u"Front Office"_s, u"front_desk"_s},
        {DemoSeed::therapistNo, u"Ayu Kartika"_s, u"Terapi Wicara"_s, u"therapist"_s},
        {DemoSeed::inactiveNo, u"Bagus Santoso"_s, u"Keuangan"_s, u"cashier"_s, false, true},
        {DemoSeed::noAccessNo, u"Nur Aini"_s, u"Administrasi"_s, u"front_desk"_s, true, false},
    };
    for (const EmployeeSeed &seed : seeds) {
        PortalEmployee employee;
        employee.clinicId = clinic.id;
        employee.employeeNo = seed.no;
        employee.fullName = seed.name;
        employee.unitName = seed.unit;
        employee.roleCode = seed.role;
        employee.active = seed.active;
        employee.zadeduduroAccess = seed.access;
        // All seeded accounts share the seeder's employee password, hashed anew for each one.
        employee.password = PasswordHash::make(seeder.employeePassword());
        identity.addEmployee(employee);
    }

    // The clinic's counter settings: numbering, and points worth Rp 1.000 each, 10 for every
    // Rp 100.000 paid.
    seeder.db().setSetting(u"cashier"_s, QJsonObject{
                                             {u"invoice_prefix"_s, u"INV-NVR"_s},
                                             {u"transaction_prefix"_s, u"TRX-NVR"_s},
                                             {u"transaction_digits"_s, 4},
                                             {u"points_enabled"_s, 1},
                                             {u"point_value_rupiah"_s, 1000},
                                             {u"earn_basis_rupiah"_s, 100000},
                                             {u"earn_points"_s, 10},
                                         });
}

} // namespace

PortalFamily identityFamily()
{
    // DemoPortal passes the name to migrate() together with the steps, so the two belong together.
    // It also accepts a family without routes or a seed; this one has both.
    return {u"identity"_s, migrations, AuthEndpoints::registerRoutes, seed};
}
