/*
 * Supplies the billing part of the portal as one PortalFamily: the table migrations, the routes of
 * payments, invoices and expenses, and the demo data. Seeding first collects sales in memory,
 * sorts them by time and creates their invoices, then sorts the payments on their own and posts
 * them, so that ids and numbers follow the calendar. Invoices and payments go through
 * BillingRecords, while expenses are inserted straight into their table. The order matters: a
 * payment needs the id of an invoice that already exists.
 */
#include "billing_records.h"
#include "demo_seed.h"
#include "expenses_endpoint.h"
#include "invoices_endpoint.h"
#include "payments_endpoint.h"
#include "portal_families.h"
#include "portal_json.h"

#include <algorithm>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace {

// Step 2 alters the tables of step 1 instead of editing their CREATE statements, so a database
// that already went through step 1 gets the new columns too. Within a step a table stands before
// its indexes and before the tables that reference it; patients must exist beforehand. Amounts are
// REAL, so the open and paid indexes split at 0.005 rather than zero: an invoice with 0.004 left
// falls under paid, never under both. A partial index serves a query only if the query's own
// condition implies the index's, so queries should compare with the same value.
const QList<PortalMigration> migrations = {
    {1,
     u"invoices, invoice items, payments and payment parts"_s,
     {
         u"CREATE TABLE invoices (id INTEGER PRIMARY KEY, invoice_no TEXT NOT NULL, "
         "patient_id INTEGER REFERENCES patients(id), no_rm TEXT, patient_name_snapshot TEXT, patient_address TEXT, "
         "patient_phone TEXT, transaction_type TEXT NOT NULL, issued_at TEXT NOT NULL, due_at TEXT, "
         "gross_amount REAL NOT NULL, discount_amount REAL NOT NULL DEFAULT 0, total_amount REAL NOT NULL, "
         "paid_amount REAL NOT NULL DEFAULT 0, outstanding_amount REAL NOT NULL, status TEXT NOT NULL, "
         "payment_count INTEGER NOT NULL DEFAULT 0, receipt_available INTEGER NOT NULL DEFAULT 0, "
         "service_name_snapshot TEXT, last_paid_at TEXT, last_cashier_name TEXT, cashier_name TEXT, "
         "discount_amount_total REAL, sktm_discount_amount REAL, manual_discount_percent REAL, "
         "manual_percent_amount REAL, manual_discount_amount REAL, voucher_code_snapshot TEXT, voucher_amount REAL, "
         "points_redeemed INTEGER, points_discount_amount REAL, points_earned INTEGER, rounding_amount REAL, "
         "notes TEXT, cashier_shift_id INTEGER, shift_code TEXT, transaction_no TEXT, checkout_payment_id INTEGER)"_s,
         u"CREATE INDEX invoices_no ON invoices (invoice_no)"_s,
         u"CREATE INDEX invoices_patient ON invoices (patient_id)"_s,
         u"CREATE INDEX invoices_shift ON invoices (cashier_shift_id) WHERE cashier_shift_id IS NOT NULL"_s,
         u"CREATE INDEX invoices_open ON invoices (issued_at) WHERE outstanding_amount > 0.005"_s,
         u"CREATE TABLE invoice_items (id INTEGER PRIMARY KEY, "
         "invoice_id INTEGER NOT NULL REFERENCES invoices(id) ON DELETE CASCADE, line_no INTEGER NOT NULL, "
         "service_catalog_id INTEGER, service_code TEXT, service_name TEXT, description TEXT, qty REAL NOT NULL, "
         "unit_price REAL NOT NULL, subtotal REAL NOT NULL, sktm_discount_amount REAL, sktm_code TEXT, "
         "net_amount REAL)"_s,
         u"CREATE INDEX invoice_items_invoice ON invoice_items (invoice_id)"_s,
         u"CREATE TABLE payments (id INTEGER PRIMARY KEY, transaction_no TEXT NOT NULL, "
         "invoice_id INTEGER NOT NULL REFERENCES invoices(id), invoice_no TEXT, patient_id INTEGER, no_rm TEXT, "
         "patient_name TEXT, transaction_type TEXT, service_name_snapshot TEXT, paid_at TEXT NOT NULL, "
         "amount REAL NOT NULL, amount_received REAL NOT NULL, change_amount REAL NOT NULL, methods TEXT, "
         "status TEXT NOT NULL, invoice_paid_after REAL, outstanding_after REAL, cashier_employee_id INTEGER, "
         "cashier_name TEXT, cashier_shift_id INTEGER)"_s,
         u"CREATE INDEX payments_paid_at ON payments (paid_at, id)"_s,
         u"CREATE INDEX payments_transaction_no ON payments (transaction_no)"_s,
         u"CREATE INDEX payments_invoice ON payments (invoice_id)"_s,
         u"CREATE INDEX payments_shift ON payments (cashier_shift_id) WHERE cashier_shift_id IS NOT NULL"_s,
         u"CREATE TABLE payment_parts (id INTEGER PRIMARY KEY, "
         "payment_id INTEGER NOT NULL REFERENCES payments(id) ON DELETE CASCADE, line_no INTEGER NOT NULL, "
         "method TEXT NOT NULL, amount REAL NOT NULL, amount_received REAL NOT NULL, change_amount REAL NOT NULL)"_s,
         u"CREATE INDEX payment_parts_payment ON payment_parts (payment_id)"_s,
     }},
    {2,
     u"invoices brought in by hand, the paid invoice list, payment notes and clinic expenses"_s,
     {
         // What an older bill had paid before it came into the system; part of paid_amount.
         u"ALTER TABLE invoices ADD COLUMN opening_paid_amount REAL NOT NULL DEFAULT 0"_s,
         u"ALTER TABLE payments ADD COLUMN notes TEXT"_s,
         u"CREATE INDEX invoices_paid ON invoices (last_paid_at DESC, id DESC) WHERE outstanding_amount <= 0.005"_s,
         // Checkouts that took no money appear in the history from their invoice.
         u"CREATE INDEX invoices_checkout_unpaid ON invoices (issued_at) "
         "WHERE checkout_payment_id IS NULL AND transaction_no IS NOT NULL"_s,
         u"CREATE TABLE expenses (id INTEGER PRIMARY KEY, request_id TEXT UNIQUE, fingerprint TEXT, "
         "employee_id INTEGER, expense_date TEXT NOT NULL, category TEXT NOT NULL, description TEXT NOT NULL, "
         "amount REAL NOT NULL, payment_method TEXT, vendor_name TEXT, receipt_no TEXT, "
         "source_system TEXT NOT NULL, created_at TEXT NOT NULL, voided_at TEXT, voided_by INTEGER)"_s,
         u"CREATE INDEX expenses_date ON expenses (expense_date, id)"_s,
     }},
};

// Makes one line per code with quantity 1 and the catalogue's base price. Because of that
// quantity, seed may add up unit_price alone to get the bill's total.
QJsonArray itemsOf(DemoSeeder &seeder, const QStringList &codes)
{
    QJsonArray items;
    for (const QString &code : codes) {
        const QJsonObject found = seeder.service(code);
        items.append(QJsonObject{
            {u"service_code"_s, code},
            {u"service_catalog_id"_s, found.value(u"id"_s)},
            {u"service_name"_s, found.value(u"service_name"_s)},
            {u"qty"_s, 1},
            {u"unit_price"_s, found.value(u"base_price"_s)},
        });
    }
    return items;
}

// A sale and its payments: when, parts, whether the owner took it.
struct Sale
{
    // The issue time of the invoice, and the key by which seed orders the sales.
    QDateTime at;
    // A position in the seeder's patient list, not a database id; seed turns it into the patient's
    // record.
    int patientIndex;
    QStringList codes;
    // LUNAS for sales paid in full at once, CICILAN for those paid in instalments or still open.
    QString type;
    // Left null for LUNAS sales, which have nothing to fall due.
    QDate due;
    // An amount of money taken off the whole bill, not a percentage.
    double discount;
    // Empty when no money was taken in the system. A PaymentPart lists method, amount, received
    // and change, where received less change gives the amount: 200000 - 25000 = 175000.
    QList<std::tuple<QDateTime, QList<PaymentPart>, bool>> payments;
    // Paid before the bill came into the system (an invoice brought in by hand).
    double opening = 0;
};

// Two years of a busy counter: about 27 payments a day, some installments paid off in two.
void largeHistory(DemoSeeder &seeder, QList<Sale> &sales, int patients)
{
    const QStringList singles = {u"TW01"_s, u"OT01"_s, u"SI01"_s, u"FT01"_s, u"TP01"_s,
                                 u"ED01"_s, u"KD01"_s, u"KP01"_s, u"AS01"_s};
    const QStringList packages = {u"PKTW8"_s, u"PKOT8"_s, u"PKSI8"_s, u"PKFT4"_s};
    const QStringList methods = {u"CASH"_s, u"QRIS"_s, u"TRANSFER"_s, u"DEBIT"_s};
    // Prices are fetched once per code up front, because the loop below would otherwise ask the
    // catalogue again for thousands of sales.
    QHash<QString, double> prices;
    for (const QString &code : singles + packages)
        prices.insert(code, seeder.service(code).value(u"base_price"_s).toDouble());
    int payments = 0;
    // Starts two years back and ends before the last nine days, which seed fills itself. The cap
    // counts payments, not sales: a day of 27 sales has instalments at n = 8, 17 and 26 and so
    // makes 30 payments, which means 20000 can be reached before day -10.
    for (int day = -730; day <= -10 && payments < 20000; ++day) {
        // Gives 26 to 28 sales a day, or fewer when the cap is near.
        const int count = std::min(27 + seeder.pick(3) - 1, 20000 - payments);
        for (int n = 0; n < count && payments < 20000; ++n) {
            // Integer division spreads the day's sales over the hours 8 to 19: with 27 sales, n =
            // 0 gives 8 and n = 26 gives 8 + 312 / 27 = 19.
            const QDateTime when = seeder.at(day, 8 + n * 12 / std::max(count, 1), seeder.pick(60));
            const int patient = seeder.pick(patients);
            const QString method = methods.at(seeder.pick(methods.size()));
            // Every ninth sale of a day is a package in two payments. With 19999 payments made the
            // pair no longer fits, so the sale becomes a single one and the total stops exactly at
            // 20000.
            if (n % 9 == 8 && payments + 2 <= 20000) {
                const QString code = packages.at(seeder.pick(packages.size()));
                const double total = prices.value(code);
                // Only the first half is rounded and the second is the remainder, so both always
                // add up to the price: 975 would give 488 and 487.
                const double first = std::round(total / 2);
                // A week after the sale, inside the 14 days allowed. It is later than many sales
                // still to come, which is why seed sorts the payments separately.
                const QDateTime later = seeder.at(day + 7, 10, seeder.pick(60));
                sales.append({when, patient, {code}, u"CICILAN"_s, when.date().addDays(14), 0,
                              {{when, {{method, first, first, 0}}, false},
                               {later, {{u"CASH"_s, total - first, total - first, 0}}, false}}});
                payments += 2;
            } else {
                const QString code = singles.at(seeder.pick(singles.size()));
                const double total = prices.value(code);
                // Cash is handed over with 25000 too much and the same sum given back; the other
                // methods take the exact amount.
                const PaymentPart part = method == u"CASH"_s ? PaymentPart{method, total, total + 25000, 25000}
                                                             : PaymentPart{method, total, total, 0};
                // About one in five of these is booked as taken by the owner, the rest by the
                // cashier.
                sales.append({when, patient, {code}, u"LUNAS"_s, {}, 0, {{when, {part}, seeder.pick(5) == 0}}});
                payments += 1;
            }
        }
    }
}

// A year of the clinic's costs: the rent and the head office's taxes booked centrally, the bills
// and supplies entered at the counter, one of them voided this month.
void seedExpenses(DemoSeeder &seeder)
{
    PortalDatabase &db = seeder.db();
    const PortalEmployee owner = seeder.employee(DemoSeed::ownerNo);
    const QDate today = seeder.today();
    // Marks costs booked by the head office; the others carry the source of the counter's own
    // entries.
    const QString central = u"ORVANTA_PUSAT"_s;
    struct Cost
    {
        // Day of the month, counted from 1. The voided entry at the end leaves it at 0, since
        // record takes the full date separately.
        int day;
        QString category;
        QString description;
        double amount;
        QString method;
        QString vendor;
        QString source;
    };
    // Numbers both the request id and the receipt number. The lambda holds it by reference, so it
    // runs on across all calls and keeps request_id unique, as the table demands.
    int sequence = 0;
    auto record = [&](const QDate &date, const Cost &cost, bool voided) {
        // Costs of the current month that lie ahead are left out. This comes before the counter is
        // raised, so skipped entries leave no gap in the numbers.
        if (date > today)
            return;
        // Shifts the amount by -20000 to +20000 in steps of 5000, so that months differ; the rent
        // stays the same each month.
        const double jitter = cost.category == u"RENT"_s ? 0 : (seeder.pick(9) - 4) * 5000;
        // Inserted directly, with the owner as the employee. An empty QVariant becomes NULL in
        // voided_at, which marks the expense as not voided.
        db.insert(u"expenses"_s,
                  {{u"request_id"_s, u"SEED_EXPENSE_%1"_s.arg(++sequence, 5, 10, QLatin1Char('0'))},
                   {u"employee_id"_s, owner.id},
                   {u"expense_date"_s, portaljson::dateText(date)},
                   {u"category"_s, cost.category},
                   {u"description"_s, cost.description},
                   {u"amount"_s, cost.amount + jitter},
                   {u"payment_method"_s, cost.method},
                   {u"vendor_name"_s, cost.vendor},
                   {u"receipt_no"_s, u"NT-%1"_s.arg(sequence, 4, 10, QLatin1Char('0'))},
                   {u"source_system"_s, cost.source},
                   {u"created_at"_s, portaljson::dateTimeText(QDateTime(date, QTime(16, 30)))},
                   {u"voided_at"_s, voided ? QVariant(portaljson::dateTimeText(QDateTime(date, QTime(17, 0))))
                                           : QVariant()}});
    };
    const QList<Cost> monthly = {
        {1, u"RENT"_s, u"Sewa ruko klinik"_s, 4500000, u"TRANSFER"_s, u"Bapak Hendra (pemilik ruko)"_s, central},
        {3, u"UTILITIES"_s, u"Tagihan listrik PLN"_s, 1250000, u"TRANSFER"_s, u"PLN"_s, u"ZADEDUDURO_SYSTEM"_s},
        {3, u"UTILITIES"_s, u"Internet dan telepon klinik"_s, 450000, u"TRANSFER"_s, u"IndiHome"_s,
         u"ZADEDUDURO_SYSTEM"_s},
        {6, u"SUPPLIES"_s, u"Kertas A4, tinta printer dan map pasien"_s, 385000, u"CASH"_s, u"Toko ATK Sinar"_s,
         u"ZADEDUDURO_SYSTEM"_s},
        {11, u"SERVICE_DIRECT"_s, u"Alat peraga terapi sensori"_s, 640000, u"QRIS"_s, u"Edukids Store"_s,
         u"ZADEDUDURO_SYSTEM"_s},
        {18, u"TRANSPORT"_s, u"Bensin dan parkir kunjungan rumah"_s, 275000, u"CASH"_s, QString(),
         u"ZADEDUDURO_SYSTEM"_s},
        {24, u"SUPPLIES"_s, u"Tisu, sabun dan hand sanitizer"_s, 210000, u"CASH"_s, u"Minimarket Berkah"_s,
         u"ZADEDUDURO_SYSTEM"_s},
    };
    const QList<Cost> occasional = {
        {9, u"MAINTENANCE"_s, u"Servis AC ruang terapi"_s, 650000, u"CASH"_s, u"CV Sejuk Jaya"_s,
         u"ZADEDUDURO_SYSTEM"_s},
        {14, u"MARKETING"_s, u"Cetak brosur dan banner promosi"_s, 900000, u"TRANSFER"_s, u"Percetakan Mulia"_s,
         u"ZADEDUDURO_SYSTEM"_s},
        {20, u"TAX"_s, u"PPh dan administrasi pajak"_s, 1100000, u"TRANSFER"_s, u"KPP Pratama"_s, central},
        {27, u"OTHER"_s, u"Konsumsi rapat bulanan terapis"_s, 350000, u"CASH"_s, u"Warung Bu Sri"_s,
         u"ZADEDUDURO_SYSTEM"_s},
    };
    // Counting months from the 1st keeps addMonths from shortening a date, as it would from the
    // 31st to a month of 30 days.
    const QDate thisMonth(today.year(), today.month(), 1);
    // Covers 14 months: the 13 before this one and the current month up to today.
    for (int back = 13; back >= 0; --back) {
        // Day 1 adds 0 days. The largest day in the lists is 27, so the date stays in its month
        // even in February.
        const QDate month = thisMonth.addMonths(-back);
        for (const Cost &cost : monthly)
            record(month.addDays(cost.day - 1), cost, false);
        // One occasional cost per month, in turn: back = 13 takes index 1, 12 takes 0, 11 takes 3.
        // Each therefore returns every four months.
        const Cost &extra = occasional.at(back % occasional.size());
        record(month.addDays(extra.day - 1), extra, false);
    }
    // Entered twice by mistake this month and voided: it stays in the list but counts nowhere.
    record(today, {0, u"SUPPLIES"_s, u"Kertas A4 (input ganda)"_s, 120000, u"CASH"_s, u"Toko ATK Sinar"_s,
                   u"ZADEDUDURO_SYSTEM"_s},
           true);
}

void registerRoutes(PortalRouter &router, PortalContext &context)
{
    PaymentsEndpoint::registerRoutes(router, context);
    InvoicesEndpoint::registerRoutes(router, context);
    ExpensesEndpoint::registerRoutes(router, context);
}

// Fills the demo in two passes: all invoices in order of issue, then all payments in order of
// receipt. It expects the seeder to have its employees, patients and services ready, as each is
// looked up here.
void seed(DemoSeeder &seeder)
{
    const PortalEmployee cashier = seeder.employee(DemoSeed::cashierNo);
    const PortalEmployee owner = seeder.employee(DemoSeed::ownerNo);
    const QStringList singles = {u"TW01"_s, u"OT01"_s, u"SI01"_s, u"FT01"_s, u"TP01"_s, u"ED01"_s, u"KD01"_s};
    const QStringList nonCash = {u"QRIS"_s, u"TRANSFER"_s, u"DEBIT"_s};
    const QDate today = seeder.today();

    // Invoices and payments are numbered in the order in which they happen, so the events are
    // collected first and recorded in time order.
    QList<Sale> sales;
    // Paid in full over the last nine days: two or three a day, cash or non-cash.
    QHash<QString, double> prices;
    for (const QString &code : singles)
        prices.insert(code, seeder.service(code).value(u"base_price"_s).toDouble());
    // Stops at yesterday; today's sales are written out by hand further down, so that the current
    // day looks the same on each seeding.
    for (int day = -9; day <= -1; ++day) {
        const int count = 2 + seeder.pick(2);
        for (int n = 0; n < count; ++n) {
            const QString code = singles.at(seeder.pick(singles.size()));
            // Sales fall at 9, 11 and 13 o'clock plus 10 to 49 minutes, so those of one day are
            // already in order and never share a time.
            const QDateTime when = seeder.at(day, 9 + 2 * n, 10 + seeder.pick(40));
            const double total = prices.value(code);
            const PaymentPart part =
                seeder.pick(2) == 0 ? PaymentPart{u"CASH"_s, total, total + 25000, 25000}
                                    : PaymentPart{nonCash.at(seeder.pick(nonCash.size())), total, total, 0};
            // Needs at least 60 patients in the seeder, also when the large history is off.
            const int patient = seeder.pick(60);
            sales.append({when, patient, {code}, u"LUNAS"_s, {}, 0, {{when, {part}, seeder.pick(3) == 0}}});
        }
    }
    // Installments: one settled over two payments, one overdue, one due next week.
    sales.append({seeder.at(-30, 10, 5), 4, {u"PKTW8"_s}, u"CICILAN"_s, today.addDays(-10), 0,
                  {{seeder.at(-30, 10, 5), {{u"TRANSFER"_s, 640000, 640000, 0}}, false},
                   {seeder.at(-12, 11, 20), {{u"CASH"_s, 640000, 650000, 10000}}, false}}});
    // Three days past its due date with only 500000 paid: the overdue case.
    sales.append({seeder.at(-20, 14, 0), 7, {u"PKSI8"_s}, u"CICILAN"_s, today.addDays(-3), 0,
                  {{seeder.at(-20, 14, 0), {{u"QRIS"_s, 500000, 500000, 0}}, false}}});
    // The one sale with a discount, 80000 off the bill; its first payment is taken by the owner.
    sales.append({seeder.at(-6, 8, 30), 11, {u"PKKOMBO12"_s}, u"CICILAN"_s, today.addDays(8), 80000,
                  {{seeder.at(-6, 8, 30), {{u"CASH"_s, 700000, 700000, 0}}, true}}});
    // Today: two paid in full (one split QRIS + cash) and a new installment with its first payment.
    sales.append({seeder.at(0, 8, 40), 2, {u"TW01"_s}, u"LUNAS"_s, {}, 0,
                  {{seeder.at(0, 8, 40), {{u"CASH"_s, 175000, 200000, 25000}}, false}}});
    // Two services on one bill and two methods in one payment: 400000 and 200000 are parts of the
    // same event, not two payments.
    sales.append({seeder.at(0, 9, 15), 5, {u"AS01"_s, u"KD01"_s}, u"LUNAS"_s, {}, 0,
                  {{seeder.at(0, 9, 15), {{u"QRIS"_s, 400000, 400000, 0}, {u"CASH"_s, 200000, 200000, 0}}, false}}});
    sales.append({seeder.at(0, 10, 5), 9, {u"PKOT8"_s}, u"CICILAN"_s, today.addDays(14), 0,
                  {{seeder.at(0, 10, 5), {{u"DEBIT"_s, 600000, 600000, 0}}, false}}});
    // Older bills brought in by hand with what was paid before: one due today, one long overdue,
    // and one settled since with a payment in the system.
    sales.append({seeder.at(-45, 9, 30), 14, {u"PKFT4"_s}, u"CICILAN"_s, today, 0, {}, 200000});
    // Nothing paid before and nothing since. With an opening of 0 it gets no extra fields below,
    // so it is created like an ordinary unpaid invoice.
    sales.append({seeder.at(-70, 13, 15), 18, {u"SI01"_s}, u"CICILAN"_s, today.addDays(-40), 0, {}, 0});
    // 500000 from before and 780000 now make 1280000, the same sum as the two payments of 640000
    // for this package above.
    sales.append({seeder.at(-60, 10, 0), 22, {u"PKTW8"_s}, u"CICILAN"_s, today.addDays(-20), 0,
                  {{seeder.at(-15, 15, 40), {{u"TRANSFER"_s, 780000, 780000, 0}}, false}}, 500000});
    if (seeder.large())
        largeHistory(seeder, sales, static_cast<int>(seeder.patientCount()));

    // Stable, so sales with the same time keep the order in which they were added.
    std::stable_sort(sales.begin(), sales.end(), [](const Sale &a, const Sale &b) { return a.at < b.at; });
    // A payment cut loose from its sale, carrying the invoice id instead, so that payments of
    // different invoices can be put in one time order.
    struct PaymentEvent
    {
        QDateTime at;
        qint64 invoiceId;
        QList<PaymentPart> parts;
        bool byOwner;
    };
    QList<PaymentEvent> events;
    // Patients and item lists are kept after the first lookup, since the large history uses the
    // same few again and again.
    QHash<int, QJsonObject> patients;
    QHash<QString, QJsonArray> items;
    for (const Sale &sale : sales) {
        if (!patients.contains(sale.patientIndex))
            patients.insert(sale.patientIndex, seeder.patient(sale.patientIndex));
        // The codes joined by commas, such as "AS01,KD01", so a bill with two services is kept
        // apart from each of them alone.
        const QString key = sale.codes.join(u',');
        if (!items.contains(key))
            items.insert(key, itemsOf(seeder, sale.codes));
        // Stays empty for ordinary sales; only bills with an earlier payment hand extra column
        // values to createInvoice.
        QVariantMap opening;
        if (sale.opening > 0) {
            double total = 0;
            for (const QJsonValue &item : items.value(key))
                total += item.toObject().value(u"unit_price"_s).toDouble();
            // The earlier sum counts in paid_amount too and comes off what is open: a total of
            // 1280000 without discount and with 500000 paid leaves 780000. The status is fixed as
            // PARTIAL, so an opening sum must stay below the bill's total.
            opening = {{u"opening_paid_amount"_s, sale.opening},
                       {u"paid_amount"_s, sale.opening},
                       {u"outstanding_amount"_s, total - sale.discount - sale.opening},
                       {u"status"_s, u"PARTIAL"_s},
                       {u"notes"_s, u"Tagihan lama, dibawa masuk dari buku kas."_s}};
        }
        // The returned id is what the payments hang on, so they are only noted here and posted
        // after the loop.
        const qint64 invoiceId = BillingRecords::createInvoice(seeder.db(), patients.value(sale.patientIndex),
                                                               items.value(key), sale.type, sale.at, sale.due,
                                                               sale.discount, opening);
        for (const auto &[when, parts, byOwner] : sale.payments)
            events.append({when, invoiceId, parts, byOwner});
    }
    // The order of invoices is not the order of payments: the sale of day -30 gets its second
    // payment on day -12, after the first payment of the sale of day -20.
    std::stable_sort(events.begin(), events.end(),
                     [](const PaymentEvent &a, const PaymentEvent &b) { return a.at < b.at; });
    for (const PaymentEvent &event : events)
        BillingRecords::postPayment(seeder.db(), event.invoiceId, event.parts, event.at,
                                    event.byOwner ? owner : cashier);
    // Expenses have no link to invoices or payments and keep their own numbering, so they can come
    // last.
    seedExpenses(seeder);
}

} // namespace

// The only way to the functions of the unnamed namespace above. The migrations list is built when
// the program starts, so this must not be called from the initializer of a global in another
// source file.
PortalFamily billingFamily()
{
    return {u"billing"_s, migrations, registerRoutes, seed};
}
