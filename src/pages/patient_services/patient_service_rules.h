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
int asInt(const QJsonValue &value);
std::optional<QDate> parseDate(const QJsonValue &value);
QString isoDate(const std::optional<QDate> &date);

// The validation dialog's money readers.
QString moneyText(const QJsonValue &value);
std::optional<qint64> rupiah(const QString &text);
// Price − paid limited to 0 … price.
qint64 validationRemaining(const QString &price, const QString &paid);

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
