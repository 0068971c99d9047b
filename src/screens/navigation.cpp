/*
 * Decides which menu entries an employee gets and which one is open. A fixed table lists the
 * entries in display order, and visibleNavItems copies out those the session's permissions allow.
 * currentNavItem then looks a remembered key up in that filtered list, so a key the employee may
 * not see cannot select a hidden entry.
 */
#include "screens/navigation.h"

#include "core/session/zadeduduro_session.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QList<NavItem> &menuTable()
{
    static const QList<NavItem> table = {
        {u"dashboard"_s, u"Dashboard"_s, u"dashboard"_s, u"UTAMA"_s, Icons::Home},
        {u"schedules"_s, u"Penjadwalan Layanan"_s, u"schedules"_s, u"OPERASIONAL"_s, Icons::CalendarMonth},
        {u"cashier-shift"_s, u"Shift Kasir"_s, u"transactions"_s, u"KEUANGAN"_s, Icons::LockClock},
        {u"cashier"_s, u"Kasir / Transaksi"_s, u"transactions"_s, u"KEUANGAN"_s, Icons::PointOfSale},
        {u"invoices"_s, u"Tagihan"_s, u"invoices"_s, u"KEUANGAN"_s, Icons::RequestQuote},
        {u"payments"_s, u"Riwayat Transaksi"_s, u"payments"_s, u"KEUANGAN"_s, Icons::Payments},
        {u"expenses"_s, u"Pengeluaran Klinik"_s, u"transactions"_s, u"KEUANGAN"_s, Icons::ShoppingBag},
        {u"patients"_s, u"Data Pasien"_s, u"patients"_s, u"DATA MASTER"_s, Icons::People},
        {u"services"_s, u"Data Layanan"_s, u"services"_s, u"DATA MASTER"_s, Icons::MedicalServices},
        {u"patient-services"_s, u"Detail Layanan Pasien"_s, u"patient_services"_s, u"DATA MASTER"_s, Icons::Assignment},
        {u"visits"_s, u"Data Kunjungan"_s, u"visits"_s, u"DATA MASTER"_s, Icons::EventAvailable},
        {u"sktm"_s, u"Data SKTM"_s, u"patients"_s, u"DATA MASTER"_s, Icons::Description},
        {u"settings"_s, u"Informasi Aplikasi"_s, u"dashboard"_s, u"SISTEM"_s, Icons::Settings},
    };
    return table;
}

} // namespace

// An employee holding transactions but not reports gets the cashier-shift and cashier rows, while
// expenses is skipped although its own permission matches.
QList<NavItem> visibleNavItems(const ZadeduduroSession &session)
{
    QList<NavItem> items;
    for (const NavItem &item : menuTable()) {
        // Expenses are money out of the clinic: they also need the right to see reports.
        if (item.key == u"expenses"_s && !session.can(u"reports"_s))
            continue;
        if (session.can(item.permission))
            items.append(item);
    }
    return items;
}

// The returned pointer refers into items, so it is valid only while that list lives unchanged; do
// not pass a temporary.
const NavItem *currentNavItem(const QList<NavItem> &items, const QString &selectedKey)
{
    for (const NavItem &item : items) {
        if (item.key == selectedKey)
            return &item;
    }
    // An unknown key falls back to the first entry; first() must not be called on an empty list.
    return items.isEmpty() ? nullptr : &items.first();
}
