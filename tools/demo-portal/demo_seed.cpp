#include "demo_seed.h"

#include "billing_records.h"
#include "portal_json.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace {

struct ServiceSeed
{
    const char16_t *code;
    const char16_t *name;
    const char16_t *typeLabel;
    int sessions; // 0 for a single service
    double price;
    QStringList components;
};

struct TherapistSeed
{
    const char16_t *name;
    const char16_t *profession;
    QStringList serviceCodes; // single services this therapist gives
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
    u"Agus"_s,   u"Budi"_s,  u"Dedi"_s, u"Eko"_s,  u"Fajar"_s,
    u"Hendra"_s, u"Irfan"_s, u"Joko"_s, u"Rudi"_s, u"Yusuf"_s,
};
const QStringList motherNames = {
    u"Ani"_s,  u"Dewi"_s, u"Fitri"_s, u"Indah"_s, u"Lina"_s,
    u"Maya"_s, u"Rina"_s, u"Sri"_s,   u"Wulan"_s, u"Yanti"_s,
};
const QStringList streets = {
    u"Jl. Melati"_s,   u"Jl. Kenanga"_s,    u"Jl. Cempaka"_s, u"Jl. Flamboyan"_s, u"Jl. Anggrek"_s,
    u"Jl. Sudirman"_s, u"Jl. Diponegoro"_s, u"Jl. Merdeka"_s, u"Jl. Pahlawan"_s,  u"Jl. Mawar"_s,
};
const QStringList cities = {u"Bandung"_s, u"Cimahi"_s, u"Sumedang"_s, u"Bandung Barat"_s};

const QList<ServiceSeed> serviceSeeds = {
    {u"TW01", u"Terapi Wicara", u"Terapi Wicara", 0, 175000, {}},
    {u"OT01", u"Okupasi Terapi", u"Okupasi Terapi", 0, 175000, {}},
    {u"SI01", u"Terapi Sensori Integrasi", u"Okupasi Terapi", 0, 200000, {}},
    {u"FT01", u"Fisioterapi Anak", u"Fisioterapi", 0, 185000, {}},
    {u"TP01", u"Terapi Perilaku (ABA)", u"Terapi Perilaku", 0, 210000, {}},
    {u"ED01", u"Terapi Remedial Belajar", u"Terapi Edukasi", 0, 160000, {}},
    {u"AS01", u"Asesmen Tumbuh Kembang", u"Asesmen", 0, 350000, {}},
    {u"AS02", u"Asesmen Psikologi Anak", u"Asesmen", 0, 450000, {}},
    {u"KD01", u"Konsultasi Dokter Tumbuh Kembang", u"Konsultasi", 0, 250000, {}},
    {u"KP01", u"Konsultasi Psikolog", u"Konsultasi", 0, 200000, {}},
    {u"PKTW8", u"Paket Terapi Wicara 8 Sesi", u"Paket Terapi", 8, 1280000, {u"TW01"_s}},
    {u"PKOT8", u"Paket Okupasi Terapi 8 Sesi", u"Paket Terapi", 8, 1280000, {u"OT01"_s}},
    {u"PKSI8", u"Paket Sensori Integrasi 8 Sesi", u"Paket Terapi", 8, 1480000, {u"SI01"_s}},
    {u"PKFT4", u"Paket Fisioterapi Anak 4 Sesi", u"Paket Terapi", 4, 680000, {u"FT01"_s}},
    {u"PKKOMBO12",
     u"Paket Kombinasi Wicara + Okupasi 12 Sesi",
     u"Paket Terapi",
     12,
     1980000,
     {u"TW01"_s, u"OT01"_s}},
};

const QList<TherapistSeed> therapistSeeds = {
    {u"Ayu Kartika, A.Md.TW", u"Terapis Wicara", {u"TW01"_s}},
    {u"Rizky Firmansyah, A.Md.OT", u"Okupasi Terapis", {u"OT01"_s, u"SI01"_s}},
    {u"Melati Anggraini, S.Tr.Kes", u"Fisioterapis", {u"FT01"_s}},
    {u"Yoga Aditya, S.Psi", u"Terapis Perilaku", {u"TP01"_s, u"ED01"_s}},
    {u"Dian Puspitasari, M.Psi., Psikolog", u"Psikolog", {u"AS02"_s, u"KP01"_s}},
    {u"dr. Hana Prameswari, Sp.A", u"Dokter Spesialis Anak", {u"AS01"_s, u"KD01"_s}},
};

class Seeder
{
public:
    Seeder(PortalState &state, const QDateTime &now)
        : m_state(state)
        , m_today(now.date())
        , m_random(20260314u)
    {}

    void identity(const QString &integrationPassword, const QString &employeePassword);
    void patients();
    void services();
    void therapists();
    void billing();
    void schedulesAndVisits();

private:
    int pick(int count) { return static_cast<int>(m_random.bounded(count)); }
    const QJsonObject &patient(int index) const { return m_state.records(PortalTable::patients).at(index); }
    QJsonObject service(const QString &code) const;
    QJsonObject therapistFor(const QString &serviceCode) const;
    QJsonArray itemsOf(const QStringList &codes) const;
    const PortalEmployee &employeeNo(const QString &no) { return *m_state.employeeByNo(no); }
    QDateTime at(int dayOffset, int hour, int minute) const
    {
        return QDateTime(m_today.addDays(dayOffset), QTime(hour, minute));
    }

    PortalState &m_state;
    QDate m_today;
    QRandomGenerator m_random; // fixed seed: the same demo every time
};

void Seeder::identity(const QString &integrationPassword, const QString &employeePassword)
{
    m_state.roles() = {
        {u"owner"_s, u"Pemilik Klinik"_s, DemoSeed::allPermissions()},
        {u"cashier"_s,
         u"Kasir"_s,
         {u"dashboard"_s, u"transactions"_s, u"invoices"_s, u"payments"_s, u"patients"_s}},
        {u"front_desk"_s, u"Front Desk"_s, {u"patients"_s, u"visits"_s}},
        {u"therapist"_s, u"Terapis"_s, {}},
    };

    PortalClinic clinic;
    clinic.id = m_state.nextId(u"clinics"_s);
    clinic.code = DemoSeed::clinicCode;
    clinic.name = DemoSeed::clinicName;
    clinic.integrationPassword = PasswordHash::make(integrationPassword);
    m_state.clinics().append(clinic);

    struct EmployeeSeed
    {
        QString no, name, unit, role;
        bool active = true;
        bool access = true;
    };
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
        employee.id = m_state.nextId(u"employees"_s);
        employee.clinicId = clinic.id;
        employee.employeeNo = seed.no;
        employee.fullName = seed.name;
        employee.unitName = seed.unit;
        employee.roleCode = seed.role;
        employee.active = seed.active;
        employee.zadeduduroAccess = seed.access;
        employee.password = PasswordHash::make(employeePassword);
        m_state.employees().append(employee);
    }

    m_state.settings().insert(u"cashier"_s, QJsonObject{
                                                {u"invoice_prefix"_s, u"INV-NVR"_s},
                                                {u"transaction_prefix"_s, u"TRX-NVR"_s},
                                            });
}

void Seeder::patients()
{
    QSet<QString> taken;
    for (int i = 0; i < 60; ++i) {
        const bool girl = i % 2 == 1;
        QString first;
        QString family;
        do {
            first = girl ? girlNames.at(pick(girlNames.size())) : boyNames.at(pick(boyNames.size()));
            family = familyNames.at(pick(familyNames.size()));
        } while (taken.contains(first + family));
        taken.insert(first + family);
        const QString father = fatherNames.at(pick(fatherNames.size())) + u' ' + family;
        const QString mother =
            motherNames.at(pick(motherNames.size())) + u' ' + familyNames.at(pick(familyNames.size()));
        const bool motherIsGuardian = pick(3) != 0;
        const QDate birth = m_today.addDays(-(730 + pick(365 * 10)));
        const QDate registered = m_today.addDays(-(pick(720) + (i < 3 ? 0 : 3)));
        const qint64 id = m_state.nextId(PortalTable::patients);
        QString phone = u"08"_s;
        for (int d = 0; d < 10; ++d)
            phone += QChar(u'0' + pick(10));
        m_state.records(PortalTable::patients)
            .append(QJsonObject{
                {u"id"_s, id},
                {u"no_rm"_s, u"%1"_s.arg(id + 240000, 6, 10, QLatin1Char('0'))},
                {u"nama_pasien"_s, QString(first + u' ' + family)},
                {u"tgl_lahir"_s, portaljson::dateText(birth)},
                {u"jenis_kelamin"_s, girl ? u"P"_s : u"L"_s},
                {u"no_telp"_s, phone},
                {u"alamat"_s, u"%1 No. %2, %3"_s.arg(streets.at(pick(streets.size())))
                                  .arg(1 + pick(120))
                                  .arg(cities.at(pick(cities.size())))},
                {u"tgl_reg"_s, portaljson::dateText(registered)},
                {u"nama_ayah"_s, father},
                {u"nama_ibu"_s, mother},
                {u"penanggung_jawab"_s, motherIsGuardian ? mother : father},
                {u"status_pj"_s, motherIsGuardian ? u"Ibu"_s : u"Ayah"_s},
                {u"display_guardian"_s, motherIsGuardian ? mother : father},
                {u"display_guardian_relation"_s, motherIsGuardian ? u"Ibu"_s : u"Ayah"_s},
                {u"points_balance"_s, pick(4) == 0 ? 500 * (1 + pick(40)) : 0},
            });
    }
}

void Seeder::services()
{
    for (const ServiceSeed &seed : serviceSeeds) {
        QJsonArray components;
        for (const QString &code : seed.components)
            components.append(QJsonObject{{u"service_code"_s, code},
                                          {u"service_name"_s, service(code).value(u"service_name"_s)}});
        m_state.records(PortalTable::services)
            .append(QJsonObject{
                {u"id"_s, m_state.nextId(PortalTable::services)},
                {u"service_code"_s, QString::fromUtf16(seed.code)},
                {u"service_name"_s, QString::fromUtf16(seed.name)},
                {u"service_type_label"_s, QString::fromUtf16(seed.typeLabel)},
                {u"offering_type"_s, seed.sessions > 0 ? u"PACKAGE"_s : u"NON_PACKAGE"_s},
                {u"session_count"_s, seed.sessions > 0 ? seed.sessions : 1},
                {u"base_price"_s, seed.price},
                {u"duration_minutes"_s, 60},
                {u"components"_s, components},
                {u"active"_s, true},
            });
    }
}

void Seeder::therapists()
{
    for (const TherapistSeed &seed : therapistSeeds)
        m_state.records(PortalTable::therapists)
            .append(QJsonObject{
                {u"id"_s, m_state.nextId(PortalTable::therapists)},
                {u"therapist_name"_s, QString::fromUtf16(seed.name)},
                {u"profession"_s, QString::fromUtf16(seed.profession)},
                {u"service_codes"_s, QJsonArray::fromStringList(seed.serviceCodes)},
                {u"active"_s, true},
            });
}

QJsonObject Seeder::service(const QString &code) const
{
    for (const QJsonObject &service : m_state.records(PortalTable::services))
        if (service.value(u"service_code"_s).toString() == code)
            return service;
    return {};
}

QJsonObject Seeder::therapistFor(const QString &serviceCode) const
{
    const QJsonObject found = service(serviceCode);
    const QJsonArray components = found.value(u"components"_s).toArray();
    const QString single = components.isEmpty()
                               ? serviceCode
                               : components.first().toObject().value(u"service_code"_s).toString();
    for (const QJsonObject &therapist : m_state.records(PortalTable::therapists))
        if (therapist.value(u"service_codes"_s).toArray().contains(single))
            return therapist;
    return m_state.records(PortalTable::therapists).first();
}

QJsonArray Seeder::itemsOf(const QStringList &codes) const
{
    QJsonArray items;
    for (const QString &code : codes) {
        const QJsonObject found = service(code);
        items.append(QJsonObject{
            {u"service_code"_s, code},
            {u"service_name"_s, found.value(u"service_name"_s)},
            {u"qty"_s, 1},
            {u"unit_price"_s, found.value(u"base_price"_s)},
        });
    }
    return items;
}

void Seeder::billing()
{
    const PortalEmployee cashier = employeeNo(DemoSeed::cashierNo);
    const PortalEmployee owner = employeeNo(DemoSeed::ownerNo);
    const QStringList singles = {u"TW01"_s, u"OT01"_s, u"SI01"_s, u"FT01"_s, u"TP01"_s, u"ED01"_s, u"KD01"_s};
    const QStringList nonCash = {u"QRIS"_s, u"TRANSFER"_s, u"DEBIT"_s};

    // Invoices and payments are numbered in the order in which they happen, so the events are
    // collected first and recorded in time order.
    struct Sale
    {
        QDateTime at;
        int patientIndex;
        QStringList codes;
        QString type;
        QDate due;
        double discount;
        // Payments: when, parts, whether the owner took it.
        QList<std::tuple<QDateTime, QList<PaymentPart>, bool>> payments;
    };
    QList<Sale> sales;

    // Paid in full over the last nine days: two or three a day, cash or non-cash.
    for (int day = -9; day <= -1; ++day) {
        const int count = 2 + pick(2);
        for (int n = 0; n < count; ++n) {
            const QString code = singles.at(pick(singles.size()));
            const QDateTime when = at(day, 9 + 2 * n, 10 + pick(40));
            const double total = service(code).value(u"base_price"_s).toDouble();
            const PaymentPart part = pick(2) == 0
                                         ? PaymentPart{u"CASH"_s, total, total + 25000, 25000}
                                         : PaymentPart{nonCash.at(pick(nonCash.size())), total, total, 0};
            sales.append({when, pick(60), {code}, u"LUNAS"_s, {}, 0, {{when, {part}, pick(3) == 0}}});
        }
    }
    // Installments: one settled over two payments, one overdue, one due next week.
    sales.append({at(-30, 10, 5),
                  4,
                  {u"PKTW8"_s},
                  u"CICILAN"_s,
                  m_today.addDays(-10),
                  0,
                  {{at(-30, 10, 5), {{u"TRANSFER"_s, 640000, 640000, 0}}, false},
                   {at(-12, 11, 20), {{u"CASH"_s, 640000, 650000, 10000}}, false}}});
    sales.append({at(-20, 14, 0),
                  7,
                  {u"PKSI8"_s},
                  u"CICILAN"_s,
                  m_today.addDays(-3),
                  0,
                  {{at(-20, 14, 0), {{u"QRIS"_s, 500000, 500000, 0}}, false}}});
    sales.append({at(-6, 8, 30),
                  11,
                  {u"PKKOMBO12"_s},
                  u"CICILAN"_s,
                  m_today.addDays(8),
                  80000,
                  {{at(-6, 8, 30), {{u"CASH"_s, 700000, 700000, 0}}, true}}});
    // Today: two paid in full (one split QRIS + cash) and a new installment with its first payment.
    sales.append({at(0, 8, 40),
                  2,
                  {u"TW01"_s},
                  u"LUNAS"_s,
                  {},
                  0,
                  {{at(0, 8, 40), {{u"CASH"_s, 175000, 200000, 25000}}, false}}});
    sales.append({at(0, 9, 15),
                  5,
                  {u"AS01"_s, u"KD01"_s},
                  u"LUNAS"_s,
                  {},
                  0,
                  {{at(0, 9, 15), {{u"QRIS"_s, 400000, 400000, 0}, {u"CASH"_s, 200000, 200000, 0}}, false}}});
    sales.append({at(0, 10, 5),
                  9,
                  {u"PKOT8"_s},
                  u"CICILAN"_s,
                  m_today.addDays(14),
                  0,
                  {{at(0, 10, 5), {{u"DEBIT"_s, 600000, 600000, 0}}, false}}});

    std::stable_sort(sales.begin(), sales.end(), [](const Sale &a, const Sale &b) { return a.at < b.at; });
    struct PaymentEvent
    {
        QDateTime at;
        qint64 invoiceId;
        QList<PaymentPart> parts;
        bool byOwner;
    };
    QList<PaymentEvent> payments;
    for (const Sale &sale : sales) {
        const qint64 invoiceId =
            BillingRecords::createInvoice(m_state, patient(sale.patientIndex), itemsOf(sale.codes), sale.type,
                                          sale.at, sale.due, sale.discount);
        for (const auto &[when, parts, byOwner] : sale.payments)
            payments.append({when, invoiceId, parts, byOwner});
    }
    std::stable_sort(payments.begin(), payments.end(),
                     [](const PaymentEvent &a, const PaymentEvent &b) { return a.at < b.at; });
    for (const PaymentEvent &event : payments)
        BillingRecords::postPayment(m_state, event.invoiceId, event.parts, event.at,
                                    event.byOwner ? owner : cashier);
}

void Seeder::schedulesAndVisits()
{
    struct Slot
    {
        int day;
        int hour;
        int patientIndex;
        const char16_t *serviceCode;
        const char16_t *status;
    };
    // Today's attended sessions come with a visit; later sessions are still waiting.
    const QList<Slot> plan = {
        {-1, 9, 3, u"TW01", u"attended"},        {-1, 10, 8, u"OT01", u"attended"},
        {-1, 13, 14, u"FT01", u"no_show"},       {0, 8, 2, u"TW01", u"attended"},
        {0, 9, 5, u"KD01", u"attended"},         {0, 9, 12, u"SI01", u"attended"},
        {0, 10, 9, u"PKOT8", u"attended"},       {0, 11, 20, u"TP01", u"permit"},
        {0, 13, 4, u"PKTW8", u"scheduled"},      {0, 14, 7, u"PKSI8", u"scheduled"},
        {0, 15, 11, u"PKKOMBO12", u"scheduled"}, {0, 16, 25, u"ED01", u"scheduled"},
        {1, 9, 4, u"PKTW8", u"scheduled"},       {1, 10, 30, u"OT01", u"scheduled"},
        {1, 14, 7, u"PKSI8", u"scheduled"},      {2, 9, 11, u"PKKOMBO12", u"scheduled"},
        {2, 11, 33, u"FT01", u"scheduled"},
    };
    QMap<int, int> visitsPerDay;
    for (const Slot &slot : plan) {
        const QJsonObject who = patient(slot.patientIndex);
        const QString code = QString::fromUtf16(slot.serviceCode);
        const QJsonObject what = service(code);
        const QJsonObject therapist = therapistFor(code);
        const QString status = QString::fromUtf16(slot.status);
        const QDate date = m_today.addDays(slot.day);
        const int target = portaljson::integer(what.value(u"session_count"_s), 1);
        const qint64 scheduleId = m_state.nextId(PortalTable::schedules);
        m_state.records(PortalTable::schedules)
            .append(QJsonObject{
                {u"id"_s, scheduleId},
                {u"schedule_date"_s, portaljson::dateText(date)},
                {u"start_time"_s, u"%1:00"_s.arg(slot.hour, 2, 10, QLatin1Char('0'))},
                {u"end_time"_s, u"%1:00"_s.arg(slot.hour + 1, 2, 10, QLatin1Char('0'))},
                {u"patient_id"_s, who.value(u"id"_s)},
                {u"no_rm"_s, who.value(u"no_rm"_s)},
                {u"patient_name_snapshot"_s, who.value(u"nama_pasien"_s)},
                {u"service_code"_s, code},
                {u"service_name"_s, what.value(u"service_name"_s)},
                {u"therapist_id"_s, therapist.value(u"id"_s)},
                {u"therapist_name"_s, therapist.value(u"therapist_name"_s)},
                {u"provider_name"_s, therapist.value(u"therapist_name"_s)},
                {u"provider_profession"_s, therapist.value(u"profession"_s)},
                {u"session_no"_s, target > 1 ? 1 + pick(target) : 1},
                {u"session_target"_s, target},
                {u"status"_s, status},
                {u"notes"_s, QString()},
                {u"schedule_plan_id"_s, 0},
                {u"is_rescheduled"_s, false},
                {u"is_history_locked"_s, false},
                {u"is_archived"_s, false},
            });
        if (status != u"attended"_s)
            continue;
        const int sequence = ++visitsPerDay[slot.day];
        const bool scanned = sequence % 2 == 1;
        m_state.records(PortalTable::visits)
            .append(QJsonObject{
                {u"id"_s, m_state.nextId(PortalTable::visits)},
                {u"tgl_kunjungan"_s, portaljson::dateText(date)},
                {u"jam_kunjungan"_s, u"%1:%2"_s.arg(slot.hour - 1, 2, 10, QLatin1Char('0')).arg(50)},
                {u"no_registrasi"_s,
                 u"REG-%1-%2"_s.arg(date.toString(u"yyMMdd"_s)).arg(sequence, 3, 10, QLatin1Char('0'))},
                {u"patient_id"_s, who.value(u"id"_s)},
                {u"patient_name"_s, who.value(u"nama_pasien"_s)},
                {u"no_rm"_s, who.value(u"no_rm"_s)},
                {u"visit_type_label"_s, u"Kunjungan Terapi"_s},
                {u"display_service"_s, what.value(u"service_name"_s)},
                {u"petugas_name"_s, u"Dimas Pratama"_s},
                {u"status"_s, u"HADIR"_s},
                {u"source_label"_s, scanned ? u"Scan Kartu"_s : u"Manual"_s},
                {u"source_key"_s, scanned ? u"kip_scan"_s : u"manual"_s},
                {u"schedule_id"_s, scheduleId},
            });
    }
}

} // namespace

namespace DemoSeed {

QStringList allPermissions()
{
    return {u"dashboard"_s, u"schedules"_s, u"transactions"_s,     u"reports"_s, u"invoices"_s, u"payments"_s,
            u"patients"_s,  u"services"_s,  u"patient_services"_s, u"visits"_s,  u"settings"_s};
}

PortalState build(const QDateTime &now, const QString &integrationPassword, const QString &employeePassword)
{
    PortalState state;
    Seeder seeder(state, now);
    seeder.identity(integrationPassword, employeePassword);
    seeder.patients();
    seeder.services();
    seeder.therapists();
    seeder.billing();
    seeder.schedulesAndVisits();
    return state;
}

} // namespace DemoSeed
