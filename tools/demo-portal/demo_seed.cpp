#include "demo_seed.h"

#include "billing_records.h"
#include "cashier_shift_endpoint.h"
#include "portal_json.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <optional>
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
    void cashierShifts();
    void attendance();
    void sktm();
    void vouchers();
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
                                                {u"transaction_digits"_s, 4},
                                                {u"points_enabled"_s, 1},
                                                {u"point_value_rupiah"_s, 1000},
                                                {u"earn_basis_rupiah"_s, 100000},
                                                {u"earn_points"_s, 10},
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
                {u"points_balance"_s, pick(4) == 0 ? 5 * (1 + pick(40)) : 0},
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

// The cashier's past days as closed shifts, so that the shift history and its reports have
// something to show; today starts without a shift, so the demo begins by opening one.
void Seeder::cashierShifts()
{
    const PortalEmployee cashier = employeeNo(DemoSeed::cashierNo);
    QMap<QDate, QList<qint64>> paymentsByDay;
    for (const QJsonObject &payment : m_state.records(PortalTable::payments)) {
        const QDate day = portaljson::dayOf(payment.value(u"paid_at"_s));
        if (portaljson::integer(payment.value(u"cashier_employee_id"_s)) == cashier.id && day < m_today)
            paymentsByDay[day].append(portaljson::integer(payment.value(u"id"_s)));
    }
    const QJsonArray definitions = CashierShiftEndpoint::availableShifts(m_state);
    auto definition = [&definitions](const QString &code) {
        for (const QJsonValue &value : definitions)
            if (value.toObject().value(u"shift_code"_s).toString() == code)
                return value.toObject();
        return definitions.first().toObject();
    };
    int index = 0;
    for (auto day = paymentsByDay.constBegin(); day != paymentsByDay.constEnd(); ++day, ++index) {
        QTime last(0, 0);
        for (const qint64 paymentId : day.value())
            last = std::max(
                last, QDateTime::fromString(
                          m_state.record(PortalTable::payments, paymentId)->value(u"paid_at"_s).toString(),
                          u"yyyy-MM-dd HH:mm:ss"_s)
                          .time());
        const QJsonObject shift = definition(last < QTime(14, 0) ? u"PAGI"_s : u"PENUH"_s);
        const QTime start = QTime::fromString(shift.value(u"start_time"_s).toString(), u"HH:mm"_s);
        const QTime end = QTime::fromString(shift.value(u"end_time"_s).toString(), u"HH:mm"_s);
        const QString dayText = day.key().toString(u"yyMMdd"_s);
        const qint64 id = m_state.nextId(PortalTable::cashierShifts);
        m_state.records(PortalTable::cashierShifts)
            .append(QJsonObject{
                {u"id"_s, id},
                {u"employee_id"_s, cashier.id},
                {u"employee_no"_s, cashier.employeeNo},
                {u"cashier_name"_s, cashier.fullName},
                {u"shift_code"_s, shift.value(u"shift_code"_s)},
                {u"shift_name"_s, shift.value(u"shift_name"_s)},
                {u"start_time"_s, shift.value(u"start_time"_s)},
                {u"end_time"_s, shift.value(u"end_time"_s)},
                {u"session_code"_s,
                 u"KSR-%1-%2"_s.arg(dayText).arg(m_state.nextId(u"cashier_session/"_s + dayText), 3, 10,
                                                 QLatin1Char('0'))},
                {u"shift_date"_s, portaljson::dateText(day.key())},
                {u"opened_at"_s, portaljson::dateTimeText(QDateTime(day.key(), start.addSecs(-5 * 60)))},
                {u"opening_cash"_s, 500000},
                {u"opening_note"_s, u"Kas awal dari brankas."_s},
                {u"device_name"_s, u"Komputer Kasir Depan"_s},
                {u"status"_s, u"OPEN"_s},
            });
        for (const qint64 paymentId : day.value())
            m_state.record(PortalTable::payments, paymentId)->insert(u"cashier_shift_id"_s, id);
        // Most days balance; one came up short and one over, as counter days do.
        const double expected = 500000 + CashierShiftEndpoint::figuresOf(m_state, id).cashSales;
        const double difference = index == 2 ? -5000 : index == 5 ? 2000 : 0;
        CashierShiftEndpoint::closeShift(
            m_state, *m_state.record(PortalTable::cashierShifts, id), expected + difference,
            difference < 0 ? u"Selisih kurang, sudah dilaporkan ke supervisor."_s : QString(),
            QDateTime(day.key(), end.addSecs(10 * 60)));
    }
}

// Attendance as the portal's HR side records it: the cashier has checked in today, the owner has
// not. Work plans give the planned shift of each weekday.
void Seeder::attendance()
{
    const PortalEmployee cashier = employeeNo(DemoSeed::cashierNo);
    const PortalEmployee owner = employeeNo(DemoSeed::ownerNo);
    const PortalEmployee frontDesk = employeeNo(DemoSeed::frontDeskNo);
    m_state.records(PortalTable::workPlans)
        .append(QJsonObject{{u"id"_s, m_state.nextId(PortalTable::workPlans)},
                            {u"employee_id"_s, cashier.id},
                            {u"shift_code"_s, u"PAGI"_s},
                            {u"weekdays"_s, QJsonArray{1, 2, 3, 4, 5, 6}}});
    m_state.records(PortalTable::workPlans)
        .append(QJsonObject{{u"id"_s, m_state.nextId(PortalTable::workPlans)},
                            {u"employee_id"_s, owner.id},
                            {u"shift_code"_s, u"PENUH"_s},
                            {u"weekdays"_s, QJsonArray{1, 2, 3, 4, 5}}});
    for (const auto &[who, checkIn, shiftCode] :
         {std::tuple{cashier, QTime(6, 52), u"PAGI"_s}, std::tuple{frontDesk, QTime(7, 41), u"PAGI"_s}})
        m_state.records(PortalTable::attendance)
            .append(QJsonObject{{u"id"_s, m_state.nextId(PortalTable::attendance)},
                                {u"employee_id"_s, who.id},
                                {u"date"_s, portaljson::dateText(m_today)},
                                {u"status_label"_s, u"Hadir"_s},
                                {u"check_in"_s, portaljson::dateTimeText(QDateTime(m_today, checkIn))},
                                {u"check_out"_s, QJsonValue()},
                                {u"shift_code"_s, shiftCode}});
}

// Low-income certificates: active ones of several kinds, one without an end, one expired and one
// withdrawn, so that the cashier shows every case.
void Seeder::sktm()
{
    struct SktmSeed
    {
        int patientIndex;
        const char16_t *type;
        double value; // percent or amount per session
        QStringList services;
        int issuedDaysAgo;
        std::optional<int> validDays; // from today; none for no end
        const char16_t *status;
    };
    const QList<SktmSeed> seeds = {
        {3, u"PERCENT", 50, {u"TW01"_s, u"PKTW8"_s}, 60, 300, u"active"},
        {6, u"AMOUNT", 75000, {u"OT01"_s, u"SI01"_s}, 30, 150, u"active"},
        {6, u"PERCENT", 25, {u"OT01"_s}, 30, 150, u"active"},
        {14, u"PERCENT", 40, {u"FT01"_s, u"PKFT4"_s}, 90, 90, u"active"},
        {21, u"PERCENT", 100, {u"TP01"_s}, 10, 355, u"active"},
        {33, u"PERCENT", 30, {u"TW01"_s, u"OT01"_s, u"ED01"_s}, 200, std::nullopt, u"active"},
        {40, u"PERCENT", 50, {u"TW01"_s}, 400, -35, u"expired"},
        {47, u"AMOUNT", 50000, {u"KD01"_s}, 5, 360, u"inactive"},
    };
    for (const SktmSeed &seed : seeds) {
        const QJsonObject who = patient(seed.patientIndex);
        QJsonArray services;
        for (const QString &code : seed.services)
            services.append(QJsonObject{{u"service_code"_s, code},
                                        {u"service_name"_s, service(code).value(u"service_name"_s)}});
        const qint64 id = m_state.nextId(PortalTable::sktm);
        const bool amount = QStringView(seed.type) == u"AMOUNT";
        m_state.records(PortalTable::sktm)
            .append(QJsonObject{
                {u"id"_s, id},
                {u"patient_id"_s, who.value(u"id"_s)},
                {u"no_rm"_s, who.value(u"no_rm"_s)},
                {u"patient_name"_s, who.value(u"nama_pasien"_s)},
                {u"sktm_code"_s, u"SKTM/%1/%2"_s.arg(m_today.addDays(-seed.issuedDaysAgo).year())
                                     .arg(id, 4, 10, QLatin1Char('0'))},
                {u"issued_date"_s, portaljson::dateText(m_today.addDays(-seed.issuedDaysAgo))},
                {u"valid_until"_s, seed.validDays
                                       ? QJsonValue(portaljson::dateText(m_today.addDays(*seed.validDays)))
                                       : QJsonValue()},
                {u"discount_type"_s, QString::fromUtf16(seed.type)},
                {u"discount_amount"_s, amount ? seed.value : 0},
                {u"therapy_discount_percent"_s, amount ? 0 : seed.value},
                {u"services"_s, services},
                {u"status"_s, QString::fromUtf16(seed.status)},
            });
    }
    // A certificate holder with points, so that the demo shows both benefits on one patient.
    QJsonObject &holder = m_state.records(PortalTable::patients)[3];
    holder.insert(u"points_balance"_s, 120);
}

void Seeder::vouchers()
{
    struct VoucherSeed
    {
        const char16_t *code;
        const char16_t *name;
        const char16_t *type;
        double value;
        double maxDiscount;
        double minPurchase;
        int validFrom; // days from today
        int validUntil;
    };
    const QList<VoucherSeed> seeds = {
        {u"HEMAT50K", u"Hemat Rp50.000", u"AMOUNT", 50000, 0, 300000, -30, 180},
        {u"TUMBUH10", u"Diskon 10% Tumbuh Kembang", u"PERCENT", 10, 100000, 0, -60, 300},
        {u"ANAKHEBAT", u"Potongan Anak Hebat", u"AMOUNT", 25000, 0, 0, -10, 90},
        {u"LIBURAN15", u"Promo Liburan 15%", u"PERCENT", 15, 150000, 0, -90, -1},
    };
    for (const VoucherSeed &seed : seeds)
        m_state.records(PortalTable::vouchers)
            .append(QJsonObject{
                {u"id"_s, m_state.nextId(PortalTable::vouchers)},
                {u"code"_s, QString::fromUtf16(seed.code)},
                {u"name"_s, QString::fromUtf16(seed.name)},
                {u"discount_type"_s, QString::fromUtf16(seed.type)},
                {u"value"_s, seed.value},
                {u"max_discount"_s, seed.maxDiscount},
                {u"min_purchase"_s, seed.minPurchase},
                {u"valid_from"_s, portaljson::dateText(m_today.addDays(seed.validFrom))},
                {u"valid_until"_s, portaljson::dateText(m_today.addDays(seed.validUntil))},
                {u"active"_s, true},
            });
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
    seeder.cashierShifts();
    seeder.attendance();
    seeder.sktm();
    seeder.vouchers();
    seeder.schedulesAndVisits();
    return state;
}

} // namespace DemoSeed
