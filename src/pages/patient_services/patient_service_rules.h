#pragma once

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// How a patient service record reads on the page and in its dialogs: pure functions of the
// record, shared by the list, the row actions and the dialogs.
namespace PatientServiceRules {

// The groups of the page, by the key the portal takes as "status".
inline const QString ValidationGroup = QStringLiteral("validation");
inline const QString ActiveGroup = QStringLiteral("active");
inline const QString GraduatedGroup = QStringLiteral("graduated");
inline const QString StoppedGroup = QStringLiteral("stopped");
inline const QString HistoryGroup = QStringLiteral("history");
inline const QString PendingGroup = QStringLiteral("pending");

struct GroupText
{
    QString key;
    QString label;
    QString emptyTitle;
    QString emptyText;
};
// The five groups of the buttons in their order, then "pending" (drop-down only).
const QList<GroupText> &groups();
const GroupText &group(const QString &key);

// The row's background: a follow-up to decide, a stopped record, or none.
enum class RowTone
{
    None,
    FollowUpDue,
    Stopped
};
RowTone rowTone(const QJsonObject &record);
// RGBA of the tone (yellow at 42 %, light red at 78 %); invalid for None.
struct Rgba
{
    int red = 0, green = 0, blue = 0;
    double alpha = 0;
    bool valid = false;
};
Rgba rowBackground(const QJsonObject &record);

QString statusLabel(const QJsonObject &record);
bool statusPositive(const QJsonObject &record);
bool statusWarning(const QJsonObject &record);
QString sourceLabel(const QJsonValue &value);
// Lower-cased compactName of "follow_up_state" ("-" when absent).
QString followUpState(const QJsonObject &record);
bool isActive(const QJsonObject &record);

// "Non Paket" / "Paket N".
QString packageText(const QJsonObject &record);
// "3 / 8", or "3" without a target.
QString progressText(const QJsonObject &record);
// Price − paid, never below 0.
double remainingAmount(const QJsonObject &record);
// "Sesi x / y" numbers: completed (0 when absent) and target ("-" when absent).
QString completedText(const QJsonValue &value);
QString targetText(const QJsonValue &value);

// The module's small readers.
// A count or number as the portal sent it (a number or numeric text, its integer part); none
// when it cannot be read or is beyond any count, never a wrapped-around figure.
std::optional<qint64> wholeNumber(const QJsonValue &value);
int asInt(const QJsonValue &value);
std::optional<QDate> parseDate(const QJsonValue &value);
QString isoDate(const std::optional<QDate> &date);

// The validation dialog's money, kept to the cent: the portal compares a confirmed payment with
// the invoice's to the cent, so a rounded figure would be another amount.
// An amount's cents (a number or numeric text); none when unreadable or beyond any amount.
std::optional<qint64> centsOf(const QJsonValue &value);
// Cents written for a field: whole rupiah as plain digits ("1280000"), others with a decimal
// comma ("199999,60").
QString centsText(qint64 cents);
// The field's text for an amount the portal sent; "0" when absent or unreadable.
QString moneyText(const QJsonValue &value);
// A typed amount in cents: digits, with separators, "Rp" and signs ignored; a comma or a dot
// followed by one or two digits at the end marks the cents ("199.999,60", "199999.6"). None
// without a digit or beyond any amount.
std::optional<qint64> rupiahCents(const QString &text);
// Cents as a JSON number: an integer when whole.
QJsonValue centsValue(qint64 cents);
// Price − paid in cents, limited to 0 … price.
qint64 validationRemaining(const QString &price, const QString &paid);
// "Rp 780.000", or with its cents "Rp 199.999,60".
QString rupiahWithCents(qint64 cents);

// The session history.
QString transportLabel(const QJsonValue &transport);
struct SessionEntry
{
    QString title;    // "Sesi 3"
    QString dateLine; // the visit's date and time, or why there is none
    QString detail;   // service and provider
    QString pill;     // HADIR, DATA LAMA, MENUNGGU
    enum class Kind
    {
        Attended,
        Legacy,
        Waiting
    } kind = Kind::Waiting;
};
SessionEntry sessionEntry(const QJsonObject &session, int position);

// The row actions a record offers under the page's permission flags.
struct Permissions
{
    bool canManage = false;
    bool canFollowUp = false;
    bool canRequestDecision = false;
};
struct MenuEntry
{
    QString value; // "history", "edit", "replace", "graduate", "delete_record", "follow_up"
    QString label;
    bool enabled = true;
};
// The context menu's entries in their order.
QList<MenuEntry> contextMenuEntries(const QJsonObject &record, const Permissions &permissions);
// The entries under "Pengajuan" (empty without the permission to send requests).
QList<MenuEntry> decisionEntries(const QJsonObject &record, const Permissions &permissions);
// "REPLACE_SERVICE", "GRADUATE_PATIENT" or "DELETE_RECORD" for a menu value; empty otherwise.
QString decisionTypeOf(const QString &value);
bool isEditableDirectly(const QJsonObject &record);

} // namespace PatientServiceRules
