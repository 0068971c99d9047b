/*
 * Creates the tables for patients, low-income certificates and visits, seeds them with demo data
 * and registers the endpoints that serve them. Seeding starts with the patients, because
 * certificates, the rest of the medical record and visits refer to their rows. The basic patient
 * data draw on the seeder's shared random sequence; the later steps that draw have generators of
 * their own, so changing one leaves the others' data alone. Visits are gathered in memory and
 * sorted before the insert, which makes their ids follow time. Large runs add more patients,
 * visits and certificates.
 */
#include "demo_seed.h"
#include "patients_endpoint.h"
#include "portal_families.h"
#include "portal_json.h"
#include "sktm_endpoint.h"
#include "visits_endpoint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The second step adds only nullable columns, so rows written under the first hold NULL there
// until something fills them in. A certificate's services column is JSON text with an empty list
// as default. Neither status column has a CHECK, so the code that writes them has to keep to the
// known values. ADD COLUMN fails on a column that exists, so the second step can run just once per
// database.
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
    {2,
     u"the full medical record of a patient; visits linked to the service they used and to who recorded them"_s,
     {
         u"ALTER TABLE patients ADD COLUMN no_identitas TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN jenis_identitas TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN tempat_lahir TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN agama TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN pendidikan TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN pekerjaan TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN status_nikah TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN wilayah TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN id_provinsi TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN id_kota TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN id_kec TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN id_des TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN id_bayar TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN no_jaminan TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN catatan TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN al_mkn TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN al_jns_mkn TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN al_udr TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN al_jns_udr TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN al_obt TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN al_jns_obt TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN golongan_darah TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN tgl_lahir_ayah TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN pendidikan_ayah TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN pekerjaan_ayah TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN agama_ayah TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN perkawinan_ayah TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN alamat_ayah TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN telp_ayah TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN anak_ke_ayah TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN anak_dari_ayah TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN ket_ayah TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN tgl_lahir_ibu TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN pendidikan_ibu TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN pekerjaan_ibu TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN agama_ibu TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN perkawinan_ibu TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN alamat_ibu TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN telp_ibu TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN anak_ke_ibu TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN anak_dari_ibu TEXT"_s,
         u"ALTER TABLE patients ADD COLUMN ket_ibu TEXT"_s,
         // Which catalogue service a visit used (a package counts its sessions by its own code),
         // how it was registered and by whom.
         u"ALTER TABLE visits ADD COLUMN service_code TEXT"_s,
         u"ALTER TABLE visits ADD COLUMN registration_mode TEXT"_s,
         u"ALTER TABLE visits ADD COLUMN source_method TEXT"_s,
         u"ALTER TABLE visits ADD COLUMN created_by INTEGER"_s,
         u"ALTER TABLE visits ADD COLUMN created_at TEXT"_s,
         u"CREATE INDEX visits_patient ON visits (patient_id, service_code)"_s,
         u"CREATE INDEX visits_newest ON visits (tgl_kunjungan DESC, id DESC)"_s,
     }},
};

// The first 60 patients need distinct names. 15 given names for each sex and 14 family names make
// 210 pairs, of which 30 are used, so the search for a free pair in seedPatients comes to an end.
// With fewer than 30 pairs it would never finish.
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
// regionOf recognises these spellings at the end of an address; a city added here also needs a row
// in regions and a place in that function's list.
const QStringList cities = {u"Bandung"_s, u"Cimahi"_s, u"Sumedang"_s, u"Bandung Barat"_s};

void seedPatients(DemoSeeder &seeder)
{
    // The demo clinic's children have names of their own; a large clinic repeats them with a
    // second given name, as a register of thousands does.
    const int count = seeder.large() ? 5000 : 60;
    QSet<QString> taken;
    const QDate today = seeder.today();
    // Each draw in this loop takes from the sequence that later families go on using, so adding,
    // dropping or reordering one changes their data as well. Nothing drawn for the first 60
    // patients depends on the scale.
    for (int i = 0; i < count; ++i) {
        const bool girl = i % 2 == 1;
        const QStringList &given = girl ? girlNames : boyNames;
        QString first;
        QString family;
        // Draws again while the pair is taken. Patients after the first 60 leave after one draw
        // and get a second given name instead, which makes repeated names rarer but not
        // impossible.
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
        // The child is 730 to 4379 days old, from 2 to just under 12 years. Registration lies at
        // most 722 days back, so it never comes before the birth; the two ranges have to be
        // changed together.
        const QDate birth = today.addDays(-(730 + seeder.pick(365 * 10)));
        const QDate registered = today.addDays(-(seeder.pick(720) + (i < 3 ? 0 : 3)));
        QString phone = u"08"_s;
        for (int d = 0; d < 10; ++d)
            phone += QChar(u'0' + seeder.pick(10));
        const QString address = u"%1 No. %2, %3"_s.arg(streets.at(seeder.pick(streets.size())))
                                    .arg(1 + seeder.pick(120))
                                    .arg(cities.at(seeder.pick(cities.size())));
        const int points = seeder.pick(4) == 0 ? 5 * (1 + seeder.pick(40)) : 0;
        // The id is set here and not left to the database, so the patient at index 3 has id 4 and
        // record number 240004.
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
    // Patient 6 holds an amount and a percentage that both cover OT01, so two active certificates
    // apply to one service. The certificate of patient 40 was issued 400 days ago and ended 35
    // days ago, hence the negative validDays. The last one is inactive with 360 days left to run:
    // withdrawal shows in the status and not in the dates.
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
        // Only the column of the certificate's own type carries the value: 75000 as AMOUNT gives a
        // discount_amount of 75000 and a percentage of 0, and 50 as PERCENT the reverse.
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
        // The code contains the row's own id, which is known only after the insert, and sktm_code
        // is NOT NULL, hence the dash in between. Id 7 ends in 0007. The year is that of issue, so
        // it can be earlier than the current one.
        seeder.db().exec(u"UPDATE sktm_certificates SET sktm_code = ? WHERE id = ?"_s,
                         {u"SKTM/%1/%2"_s.arg(issued.year()).arg(id, 4, 10, QLatin1Char('0')), id});
    }
    // A certificate holder with points, so that the demo shows both benefits on one patient.
    seeder.db().exec(u"UPDATE patients SET points_balance = 120 WHERE id = ?"_s,
                     {seeder.patient(3).value(u"id"_s).toInteger()});
}

// Draws of the seeds below come from sources of their own, so that what the families after this
// one draw (payments, shifts, schedules) stays as it was before these records existed.
class OwnRandom
{
public:
    // A fixed start makes QRandomGenerator repeat the same sequence on each run, so the demo data
    // come out alike apart from their dates.
    explicit OwnRandom(quint32 start)
        : m_random(start)
    {}
    // Returns 0 to count - 1, so count has to be above zero; the next method passes a list's size
    // and therefore needs a list that isn't empty.
    int pick(int count) { return static_cast<int>(m_random.bounded(count)); }
    template<typename T> const T &from(const QList<T> &list) { return list.at(pick(static_cast<int>(list.size()))); }
    // Kept as text so that leading zeros survive, as a telephone or identity number needs.
    QString digits(int count)
    {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar(u'0' + pick(10));
        return text;
    }

private:
    QRandomGenerator m_random;
};

struct Region
{
    QString city;
    QString name;
    QString cityId;
};

// regionOf picks these rows by position, so moving one changes the order in which cities are
// tried, and a fifth would not be tried at all. cityId opens the identity and district numbers
// made in seedRecords, and all four begin with the 32 stored as id_provinsi.
const QList<Region> regions = {
    {u"Bandung"_s, u"Kota Bandung, Jawa Barat"_s, u"3273"_s},
    {u"Cimahi"_s, u"Kota Cimahi, Jawa Barat"_s, u"3277"_s},
    {u"Sumedang"_s, u"Kabupaten Sumedang, Jawa Barat"_s, u"3211"_s},
    {u"Bandung Barat"_s, u"Kabupaten Bandung Barat, Jawa Barat"_s, u"3217"_s},
};

Region regionOf(const QString &address)
{
    // The address ends with its city; "Bandung Barat" ends with "Bandung" too, so it is tried first.
    for (const Region &region : {regions.at(3), regions.at(0), regions.at(1), regions.at(2)})
        if (address.endsWith(region.city))
            return region;
    return regions.first();
}

// The rest of every patient's medical record: identity, region, payment, allergies and the
// parents, as the patient detail shows them.
void seedRecords(DemoSeeder &seeder)
{
    OwnRandom random(24071u);
    // A value listed more than once is drawn more often: Islam has 4 chances in 8 here, and UMUM
    // has 3 in 5 among the payers.
    const QList<QString> religions = {u"Islam"_s, u"Islam"_s, u"Islam"_s, u"Islam"_s, u"Kristen"_s,
                                      u"Katolik"_s, u"Hindu"_s, u"Buddha"_s};
    const QList<QString> schooling = {u"SMA"_s, u"D3"_s, u"S1"_s, u"S1"_s, u"S2"_s};
    const QList<QString> fatherJobs = {u"Karyawan Swasta"_s, u"Wiraswasta"_s, u"PNS"_s, u"Guru"_s, u"TNI/Polri"_s,
                                       u"Dokter"_s};
    const QList<QString> motherJobs = {u"Ibu Rumah Tangga"_s, u"Ibu Rumah Tangga"_s, u"Karyawan Swasta"_s,
                                       u"Guru"_s, u"Perawat"_s, u"Wiraswasta"_s};
    const QList<QString> payers = {u"UMUM"_s, u"UMUM"_s, u"UMUM"_s, u"BPJS Kesehatan"_s, u"Asuransi Swasta"_s};
    const QList<QString> foods = {u"Kacang tanah"_s, u"Susu sapi"_s, u"Telur"_s, u"Udang"_s};
    const QList<QString> airs = {u"Debu"_s, u"Serbuk sari"_s, u"Bulu kucing"_s};
    const QList<QString> drugs = {u"Amoksisilin"_s, u"Ibuprofen"_s};
    const QList<QString> notes = {u"Terlambat bicara, rujukan dr. Hana Prameswari, Sp.A."_s,
                                  u"Kontrol tumbuh kembang rutin tiap 3 bulan."_s,
                                  u"Anak mudah lelah setelah terapi lebih dari 45 menit."_s,
                                  u"Orang tua meminta jadwal sore hari."_s};
    const QList<QString> bloods = {u"A"_s, u"B"_s, u"AB"_s, u"O"_s};

    PortalDatabase &db = seeder.db();
    const QList<QJsonObject> patients =
        db.rows(u"SELECT id, alamat, tgl_lahir, no_telp, nama_ayah, nama_ibu FROM patients ORDER BY id"_s);
    for (const QJsonObject &patient : patients) {
        const QString address = patient.value(u"alamat"_s).toString();
        const Region region = regionOf(address);
        const QDate birth = QDate::fromString(patient.value(u"tgl_lahir"_s).toString(), Qt::ISODate);
        // Parents are placed relative to the child: the father 27 to 38 years earlier and the
        // mother 24 to 35, each then moved up to 299 days later. The youngest possible mother is
        // thus a little over 23 at the birth.
        const QDate fatherBirth = birth.addYears(-(27 + random.pick(12))).addDays(random.pick(300));
        const QDate motherBirth = birth.addYears(-(24 + random.pick(12))).addDays(random.pick(300));
        // Counts years of 365 days and ignores leap days, which is close enough to choose a
        // school: 1459 days give 3 and Belum Sekolah, 1460 give 4 and TK, 2555 give 7 and SD.
        const int age = birth.daysTo(seeder.today()) / 365;
        const QString schoolOfChild = age < 4 ? u"Belum Sekolah"_s : age < 7 ? u"TK"_s : u"SD"_s;
        const QString payer = random.from(payers);
        const bool food = random.pick(5) == 0;
        const bool air = random.pick(6) == 0;
        const bool drug = random.pick(10) == 0;
        const int children = 1 + random.pick(3);
        // Drawn from 1 up to the number of children, so a child is never the third of two. Both
        // parents' columns get the same pair of numbers.
        const QString order = QString::number(1 + random.pick(children));
        const QString religion = random.from(religions);
        // The region numbers nest: city 3273 with the digit 5 makes district 3273050, and id_des
        // below starts with the district in turn.
        const QString district = region.cityId + u"0"_s + QString::number(1 + random.pick(9)) + u"0"_s;
        // The entries of a braced list are evaluated in the order written, so the draws inside
        // follow a fixed sequence and moving an entry changes the data after it. A branch that
        // isn't taken draws nothing. Where an allergy flag is "0" its kind stays NULL, and a
        // patient who pays as UMUM has no insurance number.
        QVariantMap values{
            {u"no_identitas"_s, QString(region.cityId + random.digits(12))},
            {u"jenis_identitas"_s, u"NIK"_s},
            {u"tempat_lahir"_s, region.city},
            {u"agama"_s, religion},
            {u"pendidikan"_s, schoolOfChild},
            {u"pekerjaan"_s, u"Belum Bekerja"_s},
            {u"status_nikah"_s, u"Belum Kawin"_s},
            {u"wilayah"_s, region.name},
            {u"id_provinsi"_s, u"32"_s},
            {u"id_kota"_s, region.cityId},
            {u"id_kec"_s, district},
            {u"id_des"_s, QString(district + u"100"_s + QString::number(1 + random.pick(9)))},
            {u"id_bayar"_s, payer},
            {u"no_jaminan"_s, payer == u"BPJS Kesehatan"_s ? QVariant(u"000"_s + random.digits(10))
                              : payer == u"Asuransi Swasta"_s ? QVariant(u"POL-"_s + random.digits(8))
                                                              : QVariant()},
            {u"catatan"_s, random.pick(3) == 0 ? QVariant(random.from(notes)) : QVariant()},
            {u"al_mkn"_s, food ? u"1"_s : u"0"_s},
            {u"al_jns_mkn"_s, food ? QVariant(random.from(foods)) : QVariant()},
            {u"al_udr"_s, air ? u"1"_s : u"0"_s},
            {u"al_jns_udr"_s, air ? QVariant(random.from(airs)) : QVariant()},
            {u"al_obt"_s, drug ? u"1"_s : u"0"_s},
            {u"al_jns_obt"_s, drug ? QVariant(random.from(drugs)) : QVariant()},
            {u"golongan_darah"_s, random.pick(4) == 0 ? QVariant() : QVariant(random.from(bloods))},
            {u"tgl_lahir_ayah"_s, portaljson::dateText(fatherBirth)},
            {u"pendidikan_ayah"_s, random.from(schooling)},
            {u"pekerjaan_ayah"_s, random.from(fatherJobs)},
            {u"agama_ayah"_s, religion},
            {u"perkawinan_ayah"_s, u"Kawin"_s},
            {u"alamat_ayah"_s, address},
            {u"telp_ayah"_s, QString(u"08"_s + random.digits(10))},
            {u"anak_ke_ayah"_s, order},
            {u"anak_dari_ayah"_s, QString::number(children)},
            {u"ket_ayah"_s, QVariant()},
            {u"tgl_lahir_ibu"_s, portaljson::dateText(motherBirth)},
            {u"pendidikan_ibu"_s, random.from(schooling)},
            {u"pekerjaan_ibu"_s, random.from(motherJobs)},
            {u"agama_ibu"_s, religion},
            {u"perkawinan_ibu"_s, u"Kawin"_s},
            {u"alamat_ibu"_s, address},
            {u"telp_ibu"_s, QString(u"08"_s + random.digits(10))},
            {u"anak_ke_ibu"_s, order},
            {u"anak_dari_ibu"_s, QString::number(children)},
            {u"ket_ibu"_s, QVariant()},
        };
        db.update(u"patients"_s, patient.value(u"id"_s).toInteger(), values);
    }
}

// A visit of the past, attended and served: recorded in the medical-record website, or checked
// in at the desk with this program.
struct PastVisit
{
    QDate day;
    QTime time;
    QJsonObject patient;
    QString serviceCode;
    // Decides the staff name, source label, source key and source method together, so these four
    // columns never contradict each other.
    bool fromDesk;
};

// Takes the list by value because it sorts it, so callers may collect the visits in whatever order
// suits them.
void insertPastVisits(DemoSeeder &seeder, QList<PastVisit> visits)
{
    // Rising ids have to mean rising time here, because patient services mark the end of a closed
    // package and the start of its successor by visit id. The sort is stable, so two visits at the
    // same minute keep the order in which they were collected.
    std::stable_sort(visits.begin(), visits.end(), [](const PastVisit &a, const PastVisit &b) {
        return std::pair(a.day, a.time) < std::pair(b.day, b.time);
    });
    const QStringList consultations = {u"KD01"_s, u"KP01"_s, u"AS01"_s, u"AS02"_s};
    // Visits so far on each day. A day not seen yet starts at 0, so its first visit gets 001, and
    // as the list is sorted the registration numbers follow the clock.
    QHash<QDate, int> perDay;
    // Looks each service up once; at the large scale thousands of visits share twelve codes.
    QHash<QString, QJsonObject> services;
    for (const PastVisit &visit : std::as_const(visits)) {
        if (!services.contains(visit.serviceCode))
            services.insert(visit.serviceCode, seeder.service(visit.serviceCode));
        const QJsonObject service = services.value(visit.serviceCode);
        const int sequence = ++perDay[visit.day];
        // These visits come from no schedule and name no employee account, so schedule_id,
        // created_by and created_at stay NULL.
        seeder.db().insert(
            u"visits"_s,
            {{u"tgl_kunjungan"_s, portaljson::dateText(visit.day)},
             {u"jam_kunjungan"_s, visit.time.toString(u"HH:mm"_s)},
             {u"no_registrasi"_s,
              u"REG-%1-%2"_s.arg(visit.day.toString(u"yyMMdd"_s)).arg(sequence, 3, 10, QLatin1Char('0'))},
             {u"patient_id"_s, visit.patient.value(u"id"_s).toInteger()},
             {u"patient_name"_s, visit.patient.value(u"nama_pasien"_s).toString()},
             {u"no_rm"_s, visit.patient.value(u"no_rm"_s).toString()},
             {u"visit_type_label"_s, consultations.contains(visit.serviceCode) ? u"Konsultasi"_s
                                                                               : u"Kunjungan Terapi"_s},
             {u"display_service"_s, service.value(u"service_name"_s).toString()},
             {u"service_code"_s, visit.serviceCode},
             {u"petugas_name"_s, visit.fromDesk ? u"Dimas Pratama"_s : u"Admin RM"_s},
             {u"status"_s, u"DILAYANI"_s},
             {u"source_label"_s, visit.fromDesk ? u"Zadeduduro · KIP"_s : u"Website RM"_s},
             {u"source_key"_s, visit.fromDesk ? u"zadeduduro"_s : u"rekam_medis"_s},
             {u"registration_mode"_s, u"PATIENT_ONLY"_s},
             {u"source_method"_s, visit.fromDesk ? u"KIP_SCAN"_s : u"WEB"_s}});
    }
}

// Visits of the past two weeks (a year's worth at the large scale). Three patients are in the
// middle of a package and one has used every session of hers, so that the check-in shows the
// session counts and the limit; yesterday and today belong to the schedules' own visits.
void seedVisits(DemoSeeder &seeder)
{
    OwnRandom random(51023u);
    const QDate today = seeder.today();
    QList<PastVisit> visits;
    // Adds one patient's attended sessions, each at ten past the given hour. Days are negative
    // offsets from today, and an even one counts as checked in at the desk. Comparing with 0 works
    // for negative numbers too: -53 % 2 is -1, so that visit came from the website.
    const auto course = [&](int patientIndex, const QString &code, const QList<int> &days, int hour) {
        const QJsonObject patient = seeder.patient(patientIndex);
        for (int day : days)
            visits.append({today.addDays(day), QTime(hour, 10), patient, code, day % 2 == 0});
    };
    // These days match the records of the patient services family. The package of patient 4 began
    // 55 days ago, so all eight visits lie inside it; the second package of patient 7 began 19
    // days ago and gets three. Sundays are not skipped as they are below, since a dropped visit
    // would change these counts.
    course(4, u"PKTW8"_s, {-53, -46, -39, -32, -25, -18, -11, -4}, 13);
    course(7, u"PKSI8"_s, {-18, -11, -4}, 14);
    course(11, u"PKKOMBO12"_s, {-13, -10, -6, -3, -2}, 15);
    course(3, u"TW01"_s, {-16, -9}, 9);

    // No package code is among these, so the random visits can't use up a session of the packages
    // above.
    const QStringList singles = {u"TW01"_s, u"OT01"_s, u"SI01"_s, u"FT01"_s, u"TP01"_s,
                                 u"ED01"_s, u"KD01"_s, u"KP01"_s, u"AS01"_s};
    // The register in its order, read once: a look-up per visit would walk it each time.
    const QList<QJsonObject> register_ =
        seeder.db().rows(u"SELECT id, no_rm, nama_pasien FROM patients ORDER BY id"_s);
    const int days = seeder.large() ? 730 : 14;
    const int perDay = seeder.large() ? 10 : 3;
    for (int day = -days; day <= -2; ++day) {
        if (today.addDays(day).dayOfWeek() == Qt::Sunday)
            continue;
        for (int n = 0; n < perDay; ++n) {
            const QJsonObject &patient = register_.at(random.pick(static_cast<int>(register_.size())));
            // Spreads the day's visits over the hours 8 to 16. The product comes before the
            // division because both are in whole numbers: with 3 a day the hours are 8, 11 and 14,
            // and with 10 the last is 8 + 81 / 10 = 16. Dividing first would turn 9 / 10 into 0
            // and put all ten at 8.
            visits.append({today.addDays(day), QTime(8 + n * 9 / perDay, random.pick(60)), patient,
                           singles.at(random.pick(singles.size())), random.pick(2) == 0});
        }
    }
    insertPastVisits(seeder, std::move(visits));
}

// At the large scale every 25th patient from the hundredth holds a certificate: most of them
// active, some expired or withdrawn.
void seedLargeCertificates(DemoSeeder &seeder)
{
    OwnRandom random(77011u);
    const QDate today = seeder.today();
    const QList<QStringList> coverage = {{u"TW01"_s}, {u"OT01"_s, u"SI01"_s}, {u"FT01"_s}, {u"TP01"_s, u"ED01"_s}};
    const int patients = static_cast<int>(seeder.patientCount());
    // With 5000 patients this makes 196 certificates. None goes to a patient from
    // seedCertificates, whose highest index is 47.
    for (int index = 100; index < patients; index += 25) {
        const QJsonObject who = seeder.patient(index);
        QJsonArray services;
        for (const QString &code : coverage.at(random.pick(coverage.size())))
            services.append(QJsonObject{{u"service_code"_s, code},
                                        {u"service_name"_s, seeder.service(code).value(u"service_name"_s)}});
        // 0 to 6 is active, 7 and 8 expired, 9 inactive. An active certificate ends 30 to 359 days
        // from now, so its date never contradicts its status.
        const int kind = random.pick(10);
        const QDate issued = today.addDays(-(10 + random.pick(500)));
        const QDate until = kind < 7 ? today.addDays(30 + random.pick(330)) : issued.addDays(180);
        const bool amount = random.pick(3) == 0;
        // Amounts run from 25000 to 100000 in steps of 25000, percentages from 20 to 80 in steps
        // of 10. The final code is set after the insert for the same reason as in
        // seedCertificates.
        const qint64 id = seeder.db().insert(
            u"sktm_certificates"_s,
            {{u"patient_id"_s, who.value(u"id"_s).toInteger()},
             {u"no_rm"_s, who.value(u"no_rm"_s).toString()},
             {u"patient_name"_s, who.value(u"nama_pasien"_s).toString()},
             {u"sktm_code"_s, u"-"_s},
             {u"issued_date"_s, portaljson::dateText(issued)},
             {u"valid_until"_s, portaljson::dateText(until)},
             {u"discount_type"_s, amount ? u"AMOUNT"_s : u"PERCENT"_s},
             {u"discount_amount"_s, amount ? 25000.0 * (1 + random.pick(4)) : 0.0},
             {u"therapy_discount_percent"_s, amount ? 0.0 : 10.0 * (2 + random.pick(7))},
             {u"services"_s, QString::fromUtf8(QJsonDocument(services).toJson(QJsonDocument::Compact))},
             {u"status"_s, kind < 7 ? u"active"_s : kind < 9 ? u"expired"_s : u"inactive"_s}});
        seeder.db().exec(u"UPDATE sktm_certificates SET sktm_code = ? WHERE id = ?"_s,
                         {u"SKTM/%1/%2"_s.arg(issued.year()).arg(id, 4, 10, QLatin1Char('0')), id});
    }
}

// seedPatients has to come first, as the others read or update its rows. The large certificates
// come last, so those of the small demo keep the same ids at both scales.
void seed(DemoSeeder &seeder)
{
    seedPatients(seeder);
    seedCertificates(seeder);
    seedRecords(seeder);
    seedVisits(seeder);
    if (seeder.large())
        seedLargeCertificates(seeder);
}

// Visits and certificates have endpoints of their own, yet their tables come from the migrations
// above, so their routes are registered together with the patients'.
void registerRoutes(PortalRouter &router, PortalContext &context)
{
    PatientsEndpoint::registerRoutes(router, context);
    VisitsEndpoint::registerRoutes(router, context);
    SktmEndpoint::registerRoutes(router, context);
}

} // namespace

PortalFamily patientsFamily()
{
    // Families whose rows refer to a patient need this one seeded before them.
    return {u"patients"_s, migrations, registerRoutes, seed};
}
