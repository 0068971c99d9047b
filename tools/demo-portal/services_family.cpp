/*
 * Defines the tables for services and therapists, fills them with demo data, and hands tables,
 * routes and seeding function over as one PortalFamily. Seeding writes the service rows first, in
 * list order, and collects their names as it goes, because a package stores the names of its
 * components next to their codes. A large demo then derives further services from the single ones
 * before the therapists are written. The service rows are inserted without an id, so SQLite
 * numbers them in insert order and the catalogue, sorted by id, follows the seed list.
 */
#include "demo_seed.h"
#include "portal_families.h"
#include "services_endpoint.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace {

// NOCASE applies to the UNIQUE check and to lookups alike: "tw01" and "TW01" cannot both exist,
// and either spelling finds the same row. "components" and "service_codes" hold JSON arrays as
// text, so the database does not check the codes inside them against the services table.
const QList<PortalMigration> migrations = {
    {1,
     u"service catalogue and therapists"_s,
     {
         u"CREATE TABLE services (id INTEGER PRIMARY KEY, service_code TEXT NOT NULL UNIQUE COLLATE NOCASE, "
         "service_name TEXT NOT NULL, service_type_label TEXT, offering_type TEXT NOT NULL, "
         "session_count INTEGER NOT NULL DEFAULT 1, base_price REAL NOT NULL CHECK (base_price >= 0), "
         "duration_minutes INTEGER, components TEXT NOT NULL DEFAULT '[]', active INTEGER NOT NULL DEFAULT 1)"_s,
         u"CREATE TABLE therapists (id INTEGER PRIMARY KEY, therapist_name TEXT NOT NULL, profession TEXT, "
         "service_codes TEXT NOT NULL DEFAULT '[]', active INTEGER NOT NULL DEFAULT 1)"_s,
     }},
};

struct ServiceSeed
{
    QString code;
    QString name;
    QString typeLabel;
    int sessions; // 0 for a single service
    double price;
    QStringList components;
};

// Single services stand before the packages built from them, since a component's name is looked up
// among the entries already passed. A package placed above its component would be stored with an
// empty component name.
const QList<ServiceSeed> serviceSeeds = {
    {u"TW01"_s, u"Terapi Wicara"_s, u"Terapi Wicara"_s, 0, 175000, {}},
    {u"OT01"_s, u"Okupasi Terapi"_s, u"Okupasi Terapi"_s, 0, 175000, {}},
    {u"SI01"_s, u"Terapi Sensori Integrasi"_s, u"Okupasi Terapi"_s, 0, 200000, {}},
    {u"FT01"_s, u"Fisioterapi Anak"_s, u"Fisioterapi"_s, 0, 185000, {}},
    {u"TP01"_s, u"Terapi Perilaku (ABA)"_s, u"Terapi Perilaku"_s, 0, 210000, {}},
    {u"ED01"_s, u"Terapi Remedial Belajar"_s, u"Terapi Edukasi"_s, 0, 160000, {}},
    {u"AS01"_s, u"Asesmen Tumbuh Kembang"_s, u"Asesmen"_s, 0, 350000, {}},
    {u"AS02"_s, u"Asesmen Psikologi Anak"_s, u"Asesmen"_s, 0, 450000, {}},
    {u"KD01"_s, u"Konsultasi Dokter Tumbuh Kembang"_s, u"Konsultasi"_s, 0, 250000, {}},
    {u"KP01"_s, u"Konsultasi Psikolog"_s, u"Konsultasi"_s, 0, 200000, {}},
    {u"PKTW8"_s, u"Paket Terapi Wicara 8 Sesi"_s, u"Paket Terapi"_s, 8, 1280000, {u"TW01"_s}},
    {u"PKOT8"_s, u"Paket Okupasi Terapi 8 Sesi"_s, u"Paket Terapi"_s, 8, 1280000, {u"OT01"_s}},
    {u"PKSI8"_s, u"Paket Sensori Integrasi 8 Sesi"_s, u"Paket Terapi"_s, 8, 1480000, {u"SI01"_s}},
    {u"PKFT4"_s, u"Paket Fisioterapi Anak 4 Sesi"_s, u"Paket Terapi"_s, 4, 680000, {u"FT01"_s}},
    {u"PKKOMBO12"_s, u"Paket Kombinasi Wicara + Okupasi 12 Sesi"_s, u"Paket Terapi"_s, 12, 1980000,
     {u"TW01"_s, u"OT01"_s}},
};

struct TherapistSeed
{
    QString name;
    QString profession;
    QStringList serviceCodes; // single services this therapist gives
};

const QList<TherapistSeed> therapistSeeds = {
    {u"Ayu Kartika, A.Md.TW"_s, u"Terapis Wicara"_s, {u"TW01"_s}},
    {u"Rizky Firmansyah, A.Md.OT"_s, u"Okupasi Terapis"_s, {u"OT01"_s, u"SI01"_s}},
    {u"Melati Anggraini, S.Tr.Kes"_s, u"Fisioterapis"_s, {u"FT01"_s}},
    {u"Yoga Aditya, S.Psi"_s, u"Terapis Perilaku"_s, {u"TP01"_s, u"ED01"_s}},
    {u"Dian Puspitasari, M.Psi., Psikolog"_s, u"Psikolog"_s, {u"AS02"_s, u"KP01"_s}},
    {u"dr. Hana Prameswari, Sp.A"_s, u"Dokter Spesialis Anak"_s, {u"AS01"_s, u"KD01"_s}},
};

// The text form for the JSON columns. An empty array gives "[]", the same as the column default.
QString json(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// "names" must already hold every component code of the seed. A single service with 0 sessions is
// stored as NON_PACKAGE with a session_count of 1, while PKTW8 becomes a PACKAGE with 8.
void addService(DemoSeeder &seeder, const ServiceSeed &seed, const QHash<QString, QString> &names)
{
    QJsonArray components;
    for (const QString &code : seed.components)
        components.append(QJsonObject{{u"service_code"_s, code}, {u"service_name"_s, names.value(code)}});
    seeder.db().insert(u"services"_s, {{u"service_code"_s, seed.code},
                                       {u"service_name"_s, seed.name},
                                       {u"service_type_label"_s, seed.typeLabel},
                                       {u"offering_type"_s, seed.sessions > 0 ? u"PACKAGE"_s : u"NON_PACKAGE"_s},
                                       {u"session_count"_s, seed.sessions > 0 ? seed.sessions : 1},
                                       {u"base_price"_s, seed.price},
                                       {u"duration_minutes"_s, 60},
                                       {u"components"_s, json(components)},
                                       {u"active"_s, 1}});
}

void seed(DemoSeeder &seeder)
{
    QHash<QString, QString> names;
    for (const ServiceSeed &seed : serviceSeeds) {
        names.insert(seed.code, seed.name);
        addService(seeder, seed, names);
    }
    // A large clinic offers levels and package sizes of every single service: 200 in all.
    if (seeder.large()) {
        QList<ServiceSeed> singles;
        for (const ServiceSeed &seed : serviceSeeds)
            if (seed.sessions == 0)
                singles.append(seed);
        const QList<int> sizes = {4, 6, 8, 10, 12, 16, 20, 24};
        int added = 0;
        // 15 seeds leave 185 rows to add. Each level passes over the ten single services, so
        // levels 2 to 19 give 180 rows and level 20 gives the last five.
        for (int level = 2; added < 200 - serviceSeeds.size(); ++level)
            for (const ServiceSeed &single : singles) {
                // The outer condition is tested only between levels, so this check is what stops
                // the count in the middle of one.
                if (added >= 200 - serviceSeeds.size())
                    break;
                // Even counts give a single service, odd ones a package whose size moves on with
                // each pair. The first two rows are TW01L2 at 195000 and PKOT01L2S4 with 4
                // sessions at 195000 * 4 * 0.9 = 702000.
                const bool package = added % 2 == 1;
                const int sessions = sizes.at((added / 2) % sizes.size());
                // The level in the code keeps it unique; a repeated code would break the UNIQUE
                // rule of the table.
                const QString code = package ? u"PK%1L%2S%3"_s.arg(single.code).arg(level).arg(sessions)
                                             : u"%1L%2"_s.arg(single.code).arg(level);
                const QString name = package ? u"Paket %1 Tingkat %2 %3 Sesi"_s.arg(single.name).arg(level).arg(sessions)
                                             : u"%1 Tingkat %2"_s.arg(single.name).arg(level);
                const double price = single.price + 10000.0 * level;
                addService(seeder,
                           {code, name, package ? u"Paket Terapi"_s : single.typeLabel, package ? sessions : 0,
                            package ? price * sessions * 0.9 : price, package ? QStringList{single.code} : QStringList{}},
                           names);
                ++added;
            }
    }
    for (const TherapistSeed &seed : therapistSeeds)
        seeder.db().insert(u"therapists"_s, {{u"therapist_name"_s, seed.name},
                                             {u"profession"_s, seed.profession},
                                             {u"service_codes"_s, json(QJsonArray::fromStringList(seed.serviceCodes))},
                                             {u"active"_s, 1}});
}

} // namespace

// The lists are namespace-scope objects built at start-up, so call this only after static
// initialisation, not from another file's global initialiser.
PortalFamily servicesFamily()
{
    return {u"services"_s, migrations, ServicesEndpoint::registerRoutes, seed};
}
