/*
 * Bundles the cashier's tables, routes and demo data into one PortalFamily. The migration creates
 * the tables, registerRoutes hands the router to the shift endpoint and the cashier endpoint, and
 * seed fills a demo database through the seeder's PortalDatabase. Past shifts are not invented
 * freely: they are derived from payments already stored, grouped by day, and are then closed
 * through CashierShiftEndpoint. The employees and the payments therefore have to exist before seed
 * runs; without earlier payments of the cashier no shift is written.
 */
#include "billing_records.h"
#include "cashier_endpoint.h"
#include "cashier_shift_endpoint.h"
#include "demo_seed.h"
#include "portal_families.h"
#include "portal_json.h"
#include "portal_router.h"

#include <QJsonArray>
#include <QMap>
#include <QSqlQuery>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The closing columns of cashier_shifts may be null because a row is inserted while the shift is
// open and completed when it closes. Voucher codes are unique without regard to ASCII case, so
// "hemat50k" cannot be added beside "HEMAT50K"; findVoucher in the cashier rules ignores case as
// well. Uniqueness of an idempotency key is per scope, so two scopes may hold the same key.
// Weekdays are a JSON array kept as text.
const QList<PortalMigration> migrations = {
    {1,
     u"cashier shifts, vouchers, attendance, work plans and idempotency keys"_s,
     {
         u"CREATE TABLE cashier_shifts (id INTEGER PRIMARY KEY, employee_id INTEGER NOT NULL REFERENCES employees(id), "
         "employee_no TEXT, cashier_name TEXT, shift_code TEXT NOT NULL, shift_name TEXT, start_time TEXT, "
         "end_time TEXT, session_code TEXT NOT NULL, shift_date TEXT NOT NULL, opened_at TEXT NOT NULL, "
         "opening_cash REAL NOT NULL DEFAULT 0, opening_note TEXT NOT NULL DEFAULT '', device_name TEXT, "
         "status TEXT NOT NULL, closed_at TEXT, closing_cash_actual REAL, closing_note TEXT NOT NULL DEFAULT '', "
         "expected_cash REAL, variance_amount REAL, transaction_count INTEGER, cash_sales_amount REAL, "
         "non_cash_sales_amount REAL, gross_paid REAL)"_s,
         u"CREATE INDEX cashier_shifts_history ON cashier_shifts (employee_id, opened_at DESC, id DESC)"_s,
         // At most one open shift per employee, also when two portals share the file.
         u"CREATE UNIQUE INDEX cashier_shifts_one_open ON cashier_shifts (employee_id) WHERE status = 'OPEN'"_s,
         u"CREATE TABLE vouchers (id INTEGER PRIMARY KEY, code TEXT NOT NULL UNIQUE COLLATE NOCASE, name TEXT, "
         "discount_type TEXT NOT NULL, value REAL NOT NULL, max_discount REAL NOT NULL DEFAULT 0, "
         "min_purchase REAL NOT NULL DEFAULT 0, valid_from TEXT, valid_until TEXT, active INTEGER NOT NULL DEFAULT 1)"_s,
         u"CREATE TABLE attendance (id INTEGER PRIMARY KEY, employee_id INTEGER NOT NULL REFERENCES employees(id), "
         "date TEXT NOT NULL, status_label TEXT, check_in TEXT, check_out TEXT, shift_code TEXT)"_s,
         u"CREATE INDEX attendance_day ON attendance (employee_id, date)"_s,
         u"CREATE TABLE work_plans (id INTEGER PRIMARY KEY, employee_id INTEGER NOT NULL REFERENCES employees(id), "
         "shift_code TEXT NOT NULL, weekdays TEXT NOT NULL DEFAULT '[]')"_s,
         // A repeated key is found through this table inside the transaction of the write it
         // guards; the unique key is the last guard should two writers ever meet.
         u"CREATE TABLE idempotency_keys (id INTEGER PRIMARY KEY, scope TEXT NOT NULL, key TEXT NOT NULL, "
         "employee_id INTEGER NOT NULL, fingerprint TEXT NOT NULL, created_at TEXT NOT NULL, answer TEXT NOT NULL, "
         "UNIQUE (scope, key))"_s,
     }},
};

// The cashier's past days as closed shifts, so that the shift history and its reports have
// something to show; today starts without a shift, so the demo begins by opening one.
void seedShifts(DemoSeeder &seeder)
{
    PortalDatabase &db = seeder.db();
    const PortalEmployee cashier = seeder.employee(DemoSeed::cashierNo);
    QMap<QDate, QList<qint64>> paymentsByDay;
    QMap<QDate, QTime> lastOfDay;
    // The comparison is between texts: a timestamp of today is longer than the bare date it begins
    // with, so it sorts after it and today's payments stay out.
    QSqlQuery query = db.exec(u"SELECT id, paid_at FROM payments WHERE cashier_employee_id = ? AND paid_at < ? "
                              "ORDER BY paid_at, id"_s,
                              {cashier.id, portaljson::dateText(seeder.today())});
    while (query.next()) {
        const QDateTime at = QDateTime::fromString(query.value(1).toString(), u"yyyy-MM-dd HH:mm:ss"_s);
        paymentsByDay[at.date()].append(query.value(0).toLongLong());
        // For the first payment of a day, value() gives a null QTime, which sorts before any real
        // time, so std::max takes the payment's own time.
        lastOfDay[at.date()] = std::max(lastOfDay.value(at.date()), at.time());
    }
    const QJsonArray definitions = CashierShiftEndpoint::availableShifts(db);
    auto definition = [&definitions](const QString &code) {
        for (const QJsonValue &value : definitions)
            if (value.toObject().value(u"shift_code"_s).toString() == code)
                return value.toObject();
        // An unknown code falls back to the first definition, so availableShifts must return at
        // least one once there are payments to seed.
        return definitions.first().toObject();
    };
    int index = 0;
    // QMap iterates its keys in ascending order, so shifts are created from the oldest day on and
    // index counts days that had payments, not calendar days.
    for (auto day = paymentsByDay.constBegin(); day != paymentsByDay.constEnd(); ++day, ++index) {
        // The last payment decides the shift: one at 13:59 still fits PAGI, while one at 14:00 or
        // later makes the day PENUH.
        const QJsonObject shift = definition(lastOfDay.value(day.key()) < QTime(14, 0) ? u"PAGI"_s : u"PENUH"_s);
        const QTime start = QTime::fromString(shift.value(u"start_time"_s).toString(), u"HH:mm"_s);
        const QTime end = QTime::fromString(shift.value(u"end_time"_s).toString(), u"HH:mm"_s);
        // The day is part of the sequence name too, so numbering restarts daily: sequence number 1
        // on 10 May 2024 gives KSR-240510-001.
        const QString dayText = day.key().toString(u"yyMMdd"_s);
        // Inserted as OPEN, five minutes before the shift's start, and closed further down in the
        // same pass. The unique index allows the cashier one open shift, so the next day's insert
        // would fail if this one were still open.
        const qint64 id = db.insert(
            u"cashier_shifts"_s,
            {{u"employee_id"_s, cashier.id},
             {u"employee_no"_s, cashier.employeeNo},
             {u"cashier_name"_s, cashier.fullName},
             {u"shift_code"_s, shift.value(u"shift_code"_s).toString()},
             {u"shift_name"_s, shift.value(u"shift_name"_s).toString()},
             {u"start_time"_s, shift.value(u"start_time"_s).toString()},
             {u"end_time"_s, shift.value(u"end_time"_s).toString()},
             {u"session_code"_s, u"KSR-%1-%2"_s.arg(dayText).arg(db.nextSequence(u"cashier_session/"_s + dayText), 3,
                                                                 10, QLatin1Char('0'))},
             {u"shift_date"_s, portaljson::dateText(day.key())},
             {u"opened_at"_s, portaljson::dateTimeText(QDateTime(day.key(), start.addSecs(-5 * 60)))},
             {u"opening_cash"_s, 500000.0},
             {u"opening_note"_s, u"Kas awal dari brankas."_s},
             {u"device_name"_s, u"Komputer Kasir Depan"_s},
             {u"status"_s, u"OPEN"_s}});
        QStringList ids;
        for (const qint64 paymentId : day.value())
            ids.append(QString::number(paymentId));
        // The payments must carry the shift id before figuresOf is called, since that id is all it
        // gets to find the cash sales. The IN list cannot be empty: a day enters the map only
        // together with a payment.
        db.exec(u"UPDATE payments SET cashier_shift_id = ? WHERE id IN (%1)"_s.arg(ids.join(u',')), {id});
        // Most days balance; one came up short and one over, as counter days do.
        const double expected = 500000 + CashierShiftEndpoint::figuresOf(db, id).cashSales;
        // Index 2 is the third day and index 5 the sixth. With cash sales of 1,200,000 the drawer
        // should hold 1,700,000, so the third day is closed with 1,695,000 counted. The 500000
        // above has to match the opening_cash inserted for the shift.
        const double difference = index == 2 ? -5000 : index == 5 ? 2000 : 0;
        CashierShiftEndpoint::closeShift(db, id, expected + difference,
                                         difference < 0 ? u"Selisih kurang, sudah dilaporkan ke supervisor."_s
                                                        : QString(),
                                         QDateTime(day.key(), end.addSecs(10 * 60)));
    }
}

// Attendance as the portal's HR side records it: the cashier has checked in today, the owner has
// not. Work plans give the planned shift of each weekday.
void seedAttendance(DemoSeeder &seeder)
{
    PortalDatabase &db = seeder.db();
    const PortalEmployee cashier = seeder.employee(DemoSeed::cashierNo);
    const PortalEmployee owner = seeder.employee(DemoSeed::ownerNo);
    const PortalEmployee frontDesk = seeder.employee(DemoSeed::frontDeskNo);
    // The front desk gets no work plan, only an attendance row below.
    db.insert(u"work_plans"_s,
              {{u"employee_id"_s, cashier.id}, {u"shift_code"_s, u"PAGI"_s}, {u"weekdays"_s, u"[1,2,3,4,5,6]"_s}});
    db.insert(u"work_plans"_s,
              {{u"employee_id"_s, owner.id}, {u"shift_code"_s, u"PENUH"_s}, {u"weekdays"_s, u"[1,2,3,4,5]"_s}});
    const QDate today = seeder.today();
    // The owner is left out on purpose of the data: having no row for today is what shows as not
    // checked in. No check_out is set, so both days are still running.
    for (const auto &[who, checkIn] : {std::pair{cashier, QTime(6, 52)}, std::pair{frontDesk, QTime(7, 41)}})
        db.insert(u"attendance"_s, {{u"employee_id"_s, who.id},
                                    {u"date"_s, portaljson::dateText(today)},
                                    {u"status_label"_s, u"Hadir"_s},
                                    {u"check_in"_s, portaljson::dateTimeText(QDateTime(today, checkIn))},
                                    {u"shift_code"_s, u"PAGI"_s}});
}

// Covers the cases the voucher rules tell apart: a fixed amount with and without a minimum
// purchase, a capped percent, and a voucher that has run out.
void seedVouchers(DemoSeeder &seeder)
{
    struct VoucherSeed
    {
        QString code;
        QString name;
        QString type;
        double value;
        // Zero means no cap, as voucherReduction applies a cap only above zero. With 10 percent
        // and a cap of 100000, the cap takes over once more than 1,000,000 is left to pay.
        double maxDiscount;
        double minPurchase;
        // Offsets keep the vouchers' state the same whenever the demo is seeded. LIBURAN15 ends at
        // -1, which is yesterday, so it is refused by its date although its active flag is 1.
        int validFrom; // days from today
        int validUntil;
    };
    const QList<VoucherSeed> seeds = {
        {u"HEMAT50K"_s, u"Hemat Rp50.000"_s, u"AMOUNT"_s, 50000, 0, 300000, -30, 180},
        {u"TUMBUH10"_s, u"Diskon 10% Tumbuh Kembang"_s, u"PERCENT"_s, 10, 100000, 0, -60, 300},
        {u"ANAKHEBAT"_s, u"Potongan Anak Hebat"_s, u"AMOUNT"_s, 25000, 0, 0, -10, 90},
        {u"LIBURAN15"_s, u"Promo Liburan 15%"_s, u"PERCENT"_s, 15, 150000, 0, -90, -1},
    };
    for (const VoucherSeed &seed : seeds)
        seeder.db().insert(u"vouchers"_s,
                           {{u"code"_s, seed.code},
                            {u"name"_s, seed.name},
                            {u"discount_type"_s, seed.type},
                            {u"value"_s, seed.value},
                            {u"max_discount"_s, seed.maxDiscount},
                            {u"min_purchase"_s, seed.minPurchase},
                            {u"valid_from"_s, portaljson::dateText(seeder.today().addDays(seed.validFrom))},
                            {u"valid_until"_s, portaljson::dateText(seeder.today().addDays(seed.validUntil))},
                            {u"active"_s, 1}});
}

// Only seedShifts depends on stored payments; the three steps do not read each other's rows.
void seed(DemoSeeder &seeder)
{
    seedShifts(seeder);
    seedAttendance(seeder);
    seedVouchers(seeder);
}

void registerRoutes(PortalRouter &router, PortalContext &context)
{
    CashierShiftEndpoint::registerRoutes(router, context);
    CashierEndpoint::registerRoutes(router, context);
}

} // namespace

// The one name here visible to other sources; the helpers above have internal linkage, so their
// plain names cannot clash with those of another family.
PortalFamily cashierFamily()
{
    return {u"cashier"_s, migrations, registerRoutes, seed};
}
