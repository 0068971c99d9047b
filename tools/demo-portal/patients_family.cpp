#include "demo_seed.h"
#include "patients_endpoint.h"
#include "portal_families.h"
#include "portal_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QList<PortalMigration> migrations = {
    {1,
     u"patients, low-income certificates and visits"_s,
     {
         u"CREATE TABLE patients (id INTEGER PRIMARY KEY, no_rm TEXT NOT NULL UNIQUE, nama_pasien TEXT NOT NULL, "
         "tgl_lahir TEXT, jenis_kelamin TEXT, no_telp TEXT, alamat TEXT, tgl_reg TEXT, nama_ayah TEXT, "
         "nama_ibu TEXT, penanggung_jawab TEXT, status_pj TEXT, "
         "points_balance INTEGER NOT NULL DEFAULT 0 CHECK (points_balance >= 0))"_s,
         u"CREATE INDEX patients_name ON patients (nama_pasien COLLATE NOCASE)"_s,
         u"CREATE TABLE sktm_certificates (id INTEGER PRIMARY KEY, "
         "patient_id INTEGER NOT NULL REFERENCES patients(id), no_rm TEXT, patient_name TEXT, "
         "sktm_code TEXT NOT NULL, issued_date TEXT, valid_until TEXT, discount_type TEXT NOT NULL, "
         "discount_amount REAL NOT NULL DEFAULT 0, therapy_discount_percent REAL NOT NULL DEFAULT 0, "
         "services TEXT NOT NULL DEFAULT '[]', status TEXT NOT NULL)"_s,
         u"CREATE INDEX sktm_certificates_patient ON sktm_certificates (patient_id)"_s,
         u"CREATE TABLE visits (id INTEGER PRIMARY KEY, tgl_kunjungan TEXT NOT NULL, jam_kunjungan TEXT, "
         "no_registrasi TEXT, patient_id INTEGER REFERENCES patients(id), patient_name TEXT, no_rm TEXT, "
         "visit_type_label TEXT, display_service TEXT, petugas_name TEXT, status TEXT NOT NULL, "
         "source_label TEXT, source_key TEXT, schedule_id INTEGER)"_s,
         u"CREATE INDEX visits_day ON visits (tgl_kunjungan)"_s,
     }},
};

const QStringList boyNames = {
    u"Arka"_s, u"Bima"_s,   u"Daffa"_s, u"Fathan"_s, u"Gibran"_s, u"Hafiz"_s, u"Kenzo"_s, u"Raka"_s,
    u"Rafa"_s, u"Satria"_s, u"Zidan"_s, u"Abiyyu"_s, u"Alif"_s,   u"Devan"_s, u"Elang"_s,
};
const QStringList girlNames = {
    u"Alya"_s,  u"Aisyah"_s, u"Bunga"_s, u"Citra"_s,  u"Kirana"_s,  u"Nadia"_s,  u"Naura"_s, u"Queena"_s,
    u"Salsa"_s, u"Syifa"_s,  u"Zahra"_s, u"Keisha"_s, u"Anindya"_s, u"Gendis"_s, u"Laras"_s,
};
const QStringList familyNames = {
    u"Pratama"_s, u"Saputra"_s, u"Wijaya"_s,   u"Nugroho"_s,  u"Santoso"_s,  u"Hidayat"_s, u"Kusuma"_s,
    u"Permana"_s, u"Lestari"_s, u"Maharani"_s, u"Ramadhan"_s, u"Setiawan"_s, u"Utami"_s,   u"Putri"_s,
};
const QStringList fatherNames = {
    u"Agus"_s, u"Budi"_s, u"Dedi"_s, u"Eko"_s, u"Fajar"_s, u"Hendra"_s, u"Irfan"_s, u"Joko"_s, u"Rudi"_s, u"Yusuf"_s,
};
const QStringList motherNames = {
    u"Ani"_s, u"Dewi"_s, u"Fitri"_s, u"Indah"_s, u"Lina"_s, u"Maya"_s, u"Rina"_s, u"Sri"_s, u"Wulan"_s, u"Yanti"_s,
};
const QStringList streets = {
    u"Jl. Melati"_s,   u"Jl. Kenanga"_s,    u"Jl. Cempaka"_s, u"Jl. Flamboyan"_s, u"Jl. Anggrek"_s,
    u"Jl. Sudirman"_s, u"Jl. Diponegoro"_s, u"Jl. Merdeka"_s, u"Jl. Pahlawan"_s,  u"Jl. Mawar"_s,
};
const QStringList cities = {u"Bandung"_s, u"Cimahi"_s, u"Sumedang"_s, u"Bandung Barat"_s};

void seedPatients(DemoSeeder &seeder)
{
    // The demo clinic's children have names of their own; a large clinic repeats them with a
    // second given name, as a register of thousands does.
    const int count = seeder.large() ? 5000 : 60;
    QSet<QString> taken;
    const QDate today = seeder.today();
    for (int i = 0; i < count; ++i) {
        const bool girl = i % 2 == 1;
        const QStringList &given = girl ? girlNames : boyNames;
        QString first;
        QString family;
        do {
            first = given.at(seeder.pick(given.size()));
            family = familyNames.at(seeder.pick(familyNames.size()));
        } while (i < 60 && taken.contains(first + family));
        taken.insert(first + family);
        if (i >= 60)
            first += u' ' + given.at(seeder.pick(given.size()));
        const QString father = fatherNames.at(seeder.pick(fatherNames.size())) + u' ' + family;
        const QString mother =
            motherNames.at(seeder.pick(motherNames.size())) + u' ' + familyNames.at(seeder.pick(familyNames.size()));
        const bool motherIsGuardian = seeder.pick(3) != 0;
        const QDate birth = today.addDays(-(730 + seeder.pick(365 * 10)));
        const QDate registered = today.addDays(-(seeder.pick(720) + (i < 3 ? 0 : 3)));
        QString phone = u"08"_s;
        for (int d = 0; d < 10; ++d)
            phone += QChar(u'0' + seeder.pick(10));
        const QString address = u"%1 No. %2, %3"_s.arg(streets.at(seeder.pick(streets.size())))
                                    .arg(1 + seeder.pick(120))
                                    .arg(cities.at(seeder.pick(cities.size())));
        const int points = seeder.pick(4) == 0 ? 5 * (1 + seeder.pick(40)) : 0;
        seeder.db().insert(u"patients"_s, {{u"id"_s, i + 1},
                                           {u"no_rm"_s, u"%1"_s.arg(i + 1 + 240000, 6, 10, QLatin1Char('0'))},
                                           {u"nama_pasien"_s, QString(first + u' ' + family)},
                                           {u"tgl_lahir"_s, portaljson::dateText(birth)},
                                           {u"jenis_kelamin"_s, girl ? u"P"_s : u"L"_s},
                                           {u"no_telp"_s, phone},
                                           {u"alamat"_s, address},
                                           {u"tgl_reg"_s, portaljson::dateText(registered)},
                                           {u"nama_ayah"_s, father},
                                           {u"nama_ibu"_s, mother},
                                           {u"penanggung_jawab"_s, motherIsGuardian ? mother : father},
                                           {u"status_pj"_s, motherIsGuardian ? u"Ibu"_s : u"Ayah"_s},
                                           {u"points_balance"_s, points}});
    }
}

// Low-income certificates: active ones of several kinds, one without an end, one expired and one
// withdrawn, so that the cashier shows every case.
void seedCertificates(DemoSeeder &seeder)
{
    struct SktmSeed
    {
        int patientIndex;
        QString type;
        double value; // percent or amount per session
        QStringList services;
        int issuedDaysAgo;
        std::optional<int> validDays; // from today; none for no end
        QString status;
    };
    const QList<SktmSeed> seeds = {
        {3, u"PERCENT"_s, 50, {u"TW01"_s, u"PKTW8"_s}, 60, 300, u"active"_s},
        {6, u"AMOUNT"_s, 75000, {u"OT01"_s, u"SI01"_s}, 30, 150, u"active"_s},
        {6, u"PERCENT"_s, 25, {u"OT01"_s}, 30, 150, u"active"_s},
        {14, u"PERCENT"_s, 40, {u"FT01"_s, u"PKFT4"_s}, 90, 90, u"active"_s},
        {21, u"PERCENT"_s, 100, {u"TP01"_s}, 10, 355, u"active"_s},
        {33, u"PERCENT"_s, 30, {u"TW01"_s, u"OT01"_s, u"ED01"_s}, 200, std::nullopt, u"active"_s},
        {40, u"PERCENT"_s, 50, {u"TW01"_s}, 400, -35, u"expired"_s},
        {47, u"AMOUNT"_s, 50000, {u"KD01"_s}, 5, 360, u"inactive"_s},
    };
    const QDate today = seeder.today();
    for (const SktmSeed &seed : seeds) {
        const QJsonObject who = seeder.patient(seed.patientIndex);
        QJsonArray services;
        for (const QString &code : seed.services)
            services.append(QJsonObject{{u"service_code"_s, code},
                                        {u"service_name"_s, seeder.service(code).value(u"service_name"_s)}});
        const bool amount = seed.type == u"AMOUNT"_s;
        const QDate issued = today.addDays(-seed.issuedDaysAgo);
        const qint64 id = seeder.db().insert(
            u"sktm_certificates"_s,
            {{u"patient_id"_s, who.value(u"id"_s).toInteger()},
             {u"no_rm"_s, who.value(u"no_rm"_s).toString()},
             {u"patient_name"_s, who.value(u"nama_pasien"_s).toString()},
             {u"sktm_code"_s, u"-"_s}, // numbered by its id below
             {u"issued_date"_s, portaljson::dateText(issued)},
             {u"valid_until"_s, seed.validDays ? QVariant(portaljson::dateText(today.addDays(*seed.validDays)))
                                               : QVariant()},
             {u"discount_type"_s, seed.type},
             {u"discount_amount"_s, amount ? seed.value : 0.0},
             {u"therapy_discount_percent"_s, amount ? 0.0 : seed.value},
             {u"services"_s, QString::fromUtf8(QJsonDocument(services).toJson(QJsonDocument::Compact))},
             {u"status"_s, seed.status}});
        seeder.db().exec(u"UPDATE sktm_certificates SET sktm_code = ? WHERE id = ?"_s,
                         {u"SKTM/%1/%2"_s.arg(issued.year()).arg(id, 4, 10, QLatin1Char('0')), id});
    }
    // A certificate holder with points, so that the demo shows both benefits on one patient.
    seeder.db().exec(u"UPDATE patients SET points_balance = 120 WHERE id = ?"_s,
                     {seeder.patient(3).value(u"id"_s).toInteger()});
}

void seed(DemoSeeder &seeder)
{
    seedPatients(seeder);
    seedCertificates(seeder);
}

} // namespace

PortalFamily patientsFamily()
{
    return {u"patients"_s, migrations, PatientsEndpoint::registerRoutes, seed};
}
