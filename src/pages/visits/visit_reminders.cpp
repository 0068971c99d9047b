/*
 * Turns the portal's reminder object into the short Indonesian texts that a check-in shows. Every
 * function reads the same QJsonObject afresh, so they share no state and may be called in any
 * order. Lists go through readRecords and are cut to the limits in the header, while the totals
 * and "lainnya" lines count the uncut list. Single values pass through the small helpers below, so
 * a missing or odd field gives "-" or 0 and does not stop the other lines.
 */
#include "pages/visits/visit_reminders.h"

#include "core/format/format.h"
#include "core/json/record_read.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

QString shown(const QJsonValue &value)
{
    const QString text = valueText(value).trimmed();
    return text.isEmpty() ? u"-"_s : text;
}

QString count(const QJsonValue &value)
{
    return QString::number(VisitReminders::asDialogInt(value));
}

// " · Paket ke-N" for a package's round; nothing when the number is below 1.
QString packageText(const QJsonObject &entry)
{
    const int package = VisitReminders::asDialogInt(entry.value(u"package_no"_s));
    return package >= 1 ? u" \u00B7 Paket ke-"_s + QString::number(package) : QString();
}

} // namespace

namespace VisitReminders {

// Cuts towards zero: 3.9 gives 3 and -3.9 gives -3. A text must be a whole integer, so " 12 "
// gives 12 but "3.5" gives 0.
int asDialogInt(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = std::trunc(value.toDouble());
        // The bound of 2e9 lies inside the range of a 32-bit int (2147483647). Casting a larger
        // double would be undefined behaviour, so such numbers, infinities and NaN become 0.
        return std::isfinite(number) && std::fabs(number) < 2e9 ? static_cast<int>(number) : 0;
    }
    bool ok = false;
    const int number = valueText(value).trimmed().toInt(&ok);
    return ok ? number : 0;
}

std::optional<Overdue> overdue(const QJsonObject &reminders)
{
    const QList<QJsonObject> invoices = readRecords(reminders.value(u"overdue_invoices"_s));
    if (invoices.isEmpty())
        return std::nullopt;
    // The amount is the portal's own total and is not summed from the invoices listed here.
    Overdue block;
    block.heading = u"Pengingat Tagihan \u00B7 "_s + QString::number(invoices.size()) +
                    u" belum lunas \u00B7 "_s + idr(reminders.value(u"overdue_total"_s));
    QStringList counts;
    const int today = asDialogInt(reminders.value(u"due_today_count"_s));
    const int past = asDialogInt(reminders.value(u"past_due_count"_s));
    if (today > 0)
        counts.append(QString::number(today) + u" jatuh tempo hari ini"_s);
    if (past > 0)
        counts.append(QString::number(past) + u" sudah lewat jatuh tempo"_s);
    block.counts = counts.join(u" \u00B7 "_s);
    for (const QJsonObject &invoice : invoices.mid(0, shownInvoices)) {
        // Zero days, also the result for a missing or unreadable field, reads as due today.
        const int days = asDialogInt(invoice.value(u"overdue_days"_s));
        block.lines.append(
            u"\u2022 "_s + shown(invoice.value(u"invoice_no"_s)) + u" \u00B7 "_s +
            fmtDate(invoice.value(u"due_at"_s)) + u" \u00B7 "_s +
            (days != 0 ? u"terlambat "_s + QString::number(days) + u" hari"_s : u"jatuh tempo hari ini"_s) +
            u" \u00B7 Sisa "_s + idr(invoice.value(u"outstanding_amount"_s)));
    }
    // With 6 invoices, four lines are shown and this one says "+ 2 tagihan lainnya".
    if (invoices.size() > shownInvoices)
        block.rest = u"+ "_s + QString::number(invoices.size() - shownInvoices) + u" tagihan lainnya"_s;
    return block;
}

QList<ServiceCard> services(const QJsonObject &reminders)
{
    QList<ServiceCard> cards;
    for (const QJsonObject &service :
         readRecords(reminders.value(u"patient_services"_s)).mid(0, shownServices)) {
        ServiceCard card;
        card.title = shown(service.value(u"service_name"_s)) + packageText(service);
        const int target = asDialogInt(service.value(u"sessions_target"_s));
        const QString completed = count(service.value(u"sessions_completed"_s));
        // Only the boolean true counts: a word may mean anything.
        card.atLimit =
            service.value(u"at_session_limit"_s).isBool() && service.value(u"at_session_limit"_s).toBool();
        // Without a usable target there is nothing to divide by or to be left over, so only the
        // completed sessions are named. With target 10, 4 completed and 6 remaining the text is
        // "Sesi 4/10 · sisa 6"; the remainder is read from the portal, not calculated.
        if (target < 1) {
            card.sessions = u"Sesi tercatat: "_s + completed;
        } else {
            card.sessions =
                u"Sesi "_s + completed + u"/"_s + QString::number(target) +
                (card.atLimit ? u" \u00B7 BATAS TERCAPAI"_s
                              : u" \u00B7 sisa "_s + count(service.value(u"remaining_sessions"_s)));
        }
        card.sessions += u" \u00B7 "_s + shown(service.value(u"status_label"_s));
        cards.append(card);
    }
    return cards;
}

QString servicesRest(const QJsonObject &reminders)
{
    const qsizetype all = readRecords(reminders.value(u"patient_services"_s)).size();
    return all > shownServices ? u"+ "_s + QString::number(all - shownServices) + u" layanan lainnya"_s
                               : QString();
}

QStringList sessionLimitLines(const QJsonObject &reminders)
{
    QStringList lines;
    // Entries beyond the limit are dropped without a line that counts them, unlike invoices and
    // services.
    for (const QJsonObject &limit : readRecords(reminders.value(u"session_limits"_s)).mid(0, shownLimits))
        lines.append(u"\u2022 "_s + shown(limit.value(u"service_name"_s)) + packageText(limit) +
                     u" \u00B7 sesi "_s + count(limit.value(u"sessions_completed"_s)) + u"/"_s +
                     count(limit.value(u"sessions_target"_s)) + u" \u2014 batas sesi sudah tercapai."_s);
    return lines;
}

bool remindersUnreadable(const QJsonObject &reminders)
{
    // VisitsModel::patientVisitAlerts sets this key when its request fails. That object holds
    // nothing else, so the other functions return no lines for it.
    return !valueText(reminders.value(u"alert_error"_s)).trimmed().isEmpty();
}

} // namespace VisitReminders
