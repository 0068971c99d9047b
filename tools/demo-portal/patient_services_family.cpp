#include "portal_families.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A patient's service (a single service or a package) and its validation. A recurring plan opens
// both: the service waits in the "validation" status with one pending validation until staff confirm
// its price and what was paid; the confirmation links the payment's invoice and makes it active.
// A continuation is a new row whose previous_patient_service_id names the finished package.
const QList<PortalMigration> migrations = {
    {1,
     u"patient services and their validations"_s,
     {
         u"CREATE TABLE patient_services (id INTEGER PRIMARY KEY, "
         "patient_id INTEGER NOT NULL REFERENCES patients(id), no_rm TEXT NOT NULL, "
         "patient_name_snapshot TEXT NOT NULL, service_catalog_id INTEGER REFERENCES services(id), "
         "service_code TEXT NOT NULL, service_name TEXT NOT NULL, offering_type TEXT NOT NULL DEFAULT "
         "'SINGLE', "
         "package_no INTEGER NOT NULL DEFAULT 1 CHECK (package_no >= 1), "
         "previous_patient_service_id INTEGER REFERENCES patient_services(id), "
         "status TEXT NOT NULL DEFAULT 'validation' "
         "CHECK (status IN ('validation', 'active', 'completed', 'graduated', 'stopped')), "
         "started_at TEXT NOT NULL, sessions_target INTEGER NOT NULL CHECK (sessions_target > 0), "
         "sessions_completed_at_start INTEGER NOT NULL DEFAULT 0 CHECK (sessions_completed_at_start >= 0), "
         "service_price_snapshot REAL CHECK (service_price_snapshot >= 0), "
         "paid_amount REAL NOT NULL DEFAULT 0 CHECK (paid_amount >= 0), "
         "invoice_id INTEGER REFERENCES invoices(id), notes TEXT, "
         "version INTEGER NOT NULL DEFAULT 1, created_at TEXT NOT NULL, validated_at TEXT, ended_at TEXT)"_s,
         u"CREATE INDEX patient_services_status ON patient_services (status, started_at)"_s,
         u"CREATE INDEX patient_services_patient ON patient_services (patient_id, service_code, package_no)"_s,
         u"CREATE TABLE patient_service_validations (id INTEGER PRIMARY KEY, "
         "patient_service_id INTEGER NOT NULL REFERENCES patient_services(id), "
         "status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'confirmed', 'cancelled')), "
         "suggested_price REAL, version INTEGER NOT NULL DEFAULT 1, created_at TEXT NOT NULL, "
         "confirmed_at TEXT, confirmed_by INTEGER, confirmed_price REAL, confirmed_paid_amount REAL, "
         "invoice_id INTEGER REFERENCES invoices(id))"_s,
         u"CREATE INDEX patient_service_validations_status ON patient_service_validations (status, created_at)"_s,
         u"CREATE UNIQUE INDEX patient_service_validations_pending ON patient_service_validations "
         "(patient_service_id) WHERE status = 'pending'"_s,
     }},
};

} // namespace

PortalFamily patientServicesFamily()
{
    return {u"patient_services"_s, migrations, nullptr, nullptr};
}
