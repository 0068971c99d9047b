#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The texts of the check-in's reminders, read from the portal's reminder object ("overdue_invoices",
// "patient_services", "session_limits", "alert_error"). Elements that are not objects are skipped,
// counts read leniently, texts trimmed with "-" for blanks. Reminders never block a check-in.
namespace VisitReminders {

// A number's integer part, else the text parsed as a decimal integer; 0 otherwise.
int asDialogInt(const QJsonValue &value);

inline constexpr int shownInvoices = 4;
inline constexpr int shownServices = 6;
inline constexpr int shownLimits = 5;

// Unpaid invoices that are due: a heading, the counts line (may be empty), one line per shown
// invoice and the line of the rest (empty when all are shown).
struct Overdue
{
    QString heading;
    QString counts;
    QStringList lines;
    QString rest;
};
std::optional<Overdue> overdue(const QJsonObject &reminders);

// A registered service: its name (and package), its session count, and whether its package's
// sessions are used up ("at_session_limit" the boolean true).
struct ServiceCard
{
    QString title;
    QString sessions;
    bool atLimit = false;
};
QList<ServiceCard> services(const QJsonObject &reminders);
// "+ N layanan lainnya", or empty when every service is shown.
QString servicesRest(const QJsonObject &reminders);

// The first five packages whose sessions are used up, one line each.
QStringList sessionLimitLines(const QJsonObject &reminders);

// Whether the portal's reminders could not be read (the check-in goes on).
bool remindersUnreadable(const QJsonObject &reminders);

} // namespace VisitReminders
