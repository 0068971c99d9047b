/*
 * Turns the JSON records of patient services into what the pages show and send: labels, row
 * colours, dates, amounts, session entries and menu entries. The functions keep no state beyond a
 * constant table of groups, and they answer odd input with a fallback or an empty optional. The
 * follow-up state generally outranks the plain status. Amounts typed or sent are turned into whole
 * cents, calculated as integers and only then written back as text or JSON.
 */
#include "pages/patient_services/patient_service_rules.h"

#include "core/api/api_number.h"
#include "core/format/format.h"
#include "core/json/api_values.h"
#include "core/json/record_read.h"

#include <QJsonObject>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace PatientServiceRules {

namespace {

// Lower-cased, so the comparisons built on it ignore the case the portal sent.
QString lowerOf(const QJsonValue &value)
{
    return compactName(value).toLower();
}

// Missing, unreadable, infinite and NaN values all count as 0, so sums built on it stay finite.
double numberOr0(const QJsonValue &value)
{
    const std::optional<double> number = apiNumber(value);
    return number && std::isfinite(*number) ? *number : 0.0;
}

} // namespace

// Built on the first call and kept for the whole run, so references to its entries stay valid. The
// order matters, as group() falls back by position.
const QList<GroupText> &groups()
{
    static const QString other = u"Belum ada data yang sesuai dengan kelompok ini."_s;
    static const QList<GroupText> list = {
        {ValidationGroup, u"Validasi Layanan"_s, u"Belum ada layanan menunggu validasi"_s,
         u"Jadwal baru yang belum dikonfirmasi harga dan pembayaran akan muncul di sini setelah endpoint "
         "sinkronisasi tersedia."_s},
        {ActiveGroup, u"Pasien Aktif"_s, u"Detail layanan aktif tidak ditemukan"_s,
         u"Paket lama yang sudah ditindaklanjuti tidak ditampilkan di sini."_s},
        {GraduatedGroup, u"Pasien Lulus"_s, u"Belum ada pasien lulus"_s, other},
        {StoppedGroup, u"Pasien Berhenti"_s, u"Belum ada pasien berhenti"_s, other},
        {HistoryGroup, u"Riwayat Paket"_s, u"Belum ada riwayat paket"_s, other},
        {PendingGroup, u"Pending"_s, u"Detail layanan aktif tidak ditemukan"_s, other},
    };
    return list;
}

const GroupText &group(const QString &key)
{
    for (const GroupText &entry : groups())
        if (entry.key == key)
            return entry;
    // An unknown key falls back to the second entry, the active group; keep it in that place when
    // adding groups.
    return groups().at(1);
}

QString followUpState(const QJsonObject &record)
{
    return lowerOf(record.value(u"follow_up_state"_s));
}

bool isActive(const QJsonObject &record)
{
    return lowerOf(record.value(u"status"_s)) == u"active"_s;
}

// A pending follow-up is tested first, so a record with status "stopped" that still awaits its
// follow-up is shown as due, not as stopped.
RowTone rowTone(const QJsonObject &record)
{
    const QString followUp = followUpState(record);
    if (followUp == u"pending"_s)
        return RowTone::FollowUpDue;
    if (followUp == u"stopped"_s || lowerOf(record.value(u"status"_s)) == u"stopped"_s)
        return RowTone::Stopped;
    return RowTone::None;
}

Rgba rowBackground(const QJsonObject &record)
{
    switch (rowTone(record)) {
    case RowTone::FollowUpDue:
        return {0xF7, 0xC8, 0x43, 0.42, true};
    case RowTone::Stopped:
        return {0xFF, 0xD8, 0xD3, 0.78, true};
    case RowTone::None:
        break;
    }
    return {};
}

// The follow-up state decides first and the status only when that gives no label: status "active"
// with follow-up "pending" reads SESI HABIS, not AKTIF. An unknown status is shown in capitals as
// it came.
QString statusLabel(const QJsonObject &record)
{
    const QString followUp = followUpState(record);
    if (followUp == u"pending"_s)
        return u"SESI HABIS"_s;
    if (followUp == u"continued"_s)
        return u"ARSIP PAKET"_s;
    if (followUp == u"graduated"_s)
        return u"LULUS"_s;
    if (followUp == u"stopped"_s)
        return u"BERHENTI"_s;
    const QString status = lowerOf(record.value(u"status"_s));
    if (status == u"active"_s)
        return u"AKTIF"_s;
    if (status == u"completed"_s)
        return u"SELESAI"_s;
    if (status == u"stopped"_s)
        return u"BERHENTI"_s;
    if (status == u"pending"_s)
        return u"PENDING"_s;
    return compactName(record.value(u"status"_s)).toUpper();
}

bool statusPositive(const QJsonObject &record)
{
    const QString followUp = followUpState(record);
    // The status is compared as sent: "Active" is labelled AKTIF but is not taken as confirmed.
    return followUp == u"graduated"_s ||
           (record.value(u"status"_s).toString() == u"active"_s && followUp != u"pending"_s);
}

bool statusWarning(const QJsonObject &record)
{
    // The follow-up state is compared without regard to case, the status exactly as sent.
    return followUpState(record) == u"pending"_s || record.value(u"status"_s).toString() == u"pending"_s;
}

QString sourceLabel(const QJsonValue &value)
{
    const QString text = compactName(value);
    const QString upper = text.toUpper();
    if (upper == u"ZADEDUDURO_SYSTEM_SCHEDULE"_s)
        return u"Dari Penjadwalan"_s;
    if (upper == u"ZADEDUDURO_SYSTEM_FOLLOW_UP"_s)
        return u"Lanjutan Paket"_s;
    if (upper == u"AUTO_VISIT_ROLLOVER"_s)
        return u"Otomatis dari Kunjungan"_s;
    if (upper == u"ZADEDUDURO_SYSTEM"_s)
        return u"Zadeduduro System"_s;
    if (upper == u"REGISTER_PORTAL"_s)
        return u"Zavize Diveve"_s;
    if (upper == u"LEGACY_MANUAL"_s)
        return u"Data Lama"_s;
    // A source not listed here is shown with its own spelling, not the upper-case copy used for
    // comparing.
    return text;
}

QString packageText(const QJsonObject &record)
{
    const QJsonValue number = record.value(u"package_no"_s);
    // Only an absent or null number means "no package"; a package number of 0 still reads as a
    // package.
    if (number.isUndefined() || number.isNull())
        return u"Non Paket"_s;
    return u"Paket "_s + valueText(number);
}

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    // apiInt falls back only for what it cannot read: with two different fallbacks, an answer
    // that differs is one it did not read.
    const qint64 number = apiInt(value, 0);
    // A real 0 answers 0 both times and is kept; an unreadable value answers 0, then 1, and gives
    // nothing.
    if (number != apiInt(value, 1))
        return std::nullopt;
    return number;
}

// An unreadable count of completed sessions is shown as 0, whereas targetText shows "-" for a
// missing target.
QString completedText(const QJsonValue &value)
{
    return QString::number(wholeNumber(value).value_or(0));
}

QString targetText(const QJsonValue &value)
{
    const std::optional<qint64> number = wholeNumber(value);
    return number ? QString::number(*number) : u"-"_s;
}

// 3 sessions done of 10 reads "3 / 10"; without a readable target only "3" is left.
QString progressText(const QJsonObject &record)
{
    QString text = completedText(record.value(u"sessions_completed"_s));
    if (const std::optional<qint64> target = wholeNumber(record.value(u"sessions_target"_s)))
        text += u" / "_s + QString::number(*target);
    return text;
}

double remainingAmount(const QJsonObject &record)
{
    // An overpaid service has nothing remaining: price 500000 and paid 600000 give 0, not -100000.
    return std::max(0.0, numberOr0(record.value(u"service_price_snapshot"_s)) -
                             numberOr0(record.value(u"paid_amount"_s)));
}

// Goes through the text, so 12 and "12" give the same id. Empty text, "12.5" and numbers too big
// for an int give 0, which callers treat as no id.
int asInt(const QJsonValue &value)
{
    bool ok = false;
    const int number = valueText(value).toInt(&ok, 10);
    return ok ? number : 0;
}

std::optional<QDate> parseDate(const QJsonValue &value)
{
    QString text = valueText(value).trimmed();
    if (text.isEmpty() || text == u"-"_s)
        return std::nullopt;
    // Drops a time after the date: "2024-03-05 10:30:00" is read as 2024-03-05. A day that does
    // not exist, such as 2024-02-30, gives nothing below.
    if (text.size() >= 10)
        text = text.left(10);
    const QDate date = QDate::fromString(text, u"yyyy-MM-dd"_s);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString isoDate(const std::optional<QDate> &date)
{
    if (!date || !date->isValid())
        return {};
    // Month and day are padded to two digits and the year to four, so 5 March 2024 becomes
    // "2024-03-05".
    return u"%1-%2-%3"_s.arg(date->year(), 4, 10, QLatin1Char('0'))
        .arg(date->month(), 2, 10, QLatin1Char('0'))
        .arg(date->day(), 2, 10, QLatin1Char('0'));
}

namespace {

// Beyond this an amount is no money the clinic handles (and its cents would not fit).
constexpr double moneyLimit = 1e15;

} // namespace

std::optional<qint64> centsOf(const QJsonValue &value)
{
    bool ok = false;
    const double number = valueText(value).trimmed().toDouble(&ok);
    // The limit also protects the multiplication: 1e15 times 100 is 1e17, well within 64 bits.
    if (!ok || !std::isfinite(number) || std::fabs(number) > moneyLimit)
        return std::nullopt;
    // Rounding is needed because a product such as 19.99 * 100 can land just below 1999, and plain
    // truncation would lose a cent.
    return std::llround(number * 100.0);
}

// Writes a decimal comma and two digits only when there are cents: 15000000 gives "150000" and
// 15000005 gives "150000,05". rupiahCents reads both forms back to the same cents.
QString centsText(qint64 cents)
{
    const QString whole = QString::number(cents / 100);
    if (cents % 100 == 0)
        return whole;
    return whole + u","_s + u"%1"_s.arg(std::abs(cents % 100), 2, 10, QLatin1Char('0'));
}

QString moneyText(const QJsonValue &value)
{
    return centsText(centsOf(value).value_or(0));
}

// Reads a typed amount as cents, or gives nothing when it holds no digit or is too large. "Rp
// 1.250.000,50" keeps "1.250.000,50"; two digits follow the last separator, so "50" is the
// fraction and 1250000 the whole part, giving 125000050. In "1.250.000" three digits follow the
// last dot, so there is no fraction and the result is 125000000.
std::optional<qint64> rupiahCents(const QString &text)
{
    // Separators, "Rp" and signs are not part of the amount; a comma, or a dot, followed by one or
    // two digits at the end is the decimal point (a dot of thousands is followed by three).
    QString kept;
    for (const QChar c : text)
        if ((c >= u'0' && c <= u'9') || c == u',' || c == u'.')
            kept.append(c);
    QString fraction;
    const qsizetype point = std::max(kept.lastIndexOf(u','), kept.lastIndexOf(u'.'));
    const qsizetype after = point < 0 ? 0 : kept.size() - point - 1;
    if (point >= 0 && after >= 1 && after <= 2) {
        fraction = kept.mid(point + 1);
        kept.truncate(point);
    }
    QString digits;
    for (const QChar c : kept)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    // Either part alone is enough: ",5" has no whole part and still gives 50 cents.
    if (digits.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    bool ok = true;
    const qint64 whole = digits.isEmpty() ? 0 : digits.toLongLong(&ok);
    if (!ok || whole > static_cast<qint64>(moneyLimit))
        return std::nullopt; // more digits than any amount has
    // Pads on the right, as a single digit means tenths: "12,5" gives 12 and "50", so 1250 cents
    // and not 1205.
    const qint64 cents = fraction.isEmpty() ? 0 : fraction.leftJustified(2, u'0').toLongLong();
    return whole * 100 + cents;
}

// A whole amount goes out as an integer and another as a decimal: 15000000 becomes 150000,
// 15000050 becomes 150000.5.
QJsonValue centsValue(qint64 cents)
{
    if (cents % 100 == 0)
        return QJsonValue(cents / 100);
    return QJsonValue(static_cast<double>(cents) / 100.0);
}

// Remaining cents from the two typed texts, kept between 0 and the price. Price "100.000" and paid
// "25.000" give 7500000; paid "150.000" gives 0. An unreadable payment counts as 0 and leaves the
// full price.
qint64 validationRemaining(const QString &price, const QString &paid)
{
    const qint64 total = rupiahCents(price).value_or(0);
    // The upper bound is kept at 0 or above because std::clamp needs its lower bound not to exceed
    // the upper one.
    return std::clamp<qint64>(total - rupiahCents(paid).value_or(0), 0, std::max<qint64>(0, total));
}

QString rupiahWithCents(qint64 cents)
{
    return idrExact(static_cast<double>(cents) / 100.0);
}

QString transportLabel(const QJsonValue &transport)
{
    const QString upper = compactName(transport).toUpper();
    if (upper == u"CORE_API"_s)
        return u"Core API → RM Connector"_s;
    if (upper == u"DIRECT_RM"_s)
        return u"Koneksi langsung RME (fallback)"_s;
    // Any other transport, a missing one included, gets this general label.
    return u"Data Kunjungan RME"_s;
}

// Builds the texts for one session of the history. The position is used as the session number only
// when the record has none, so a numbered session keeps its own number even if the list is ordered
// differently.
SessionEntry sessionEntry(const QJsonObject &session, int position)
{
    SessionEntry entry;
    const QString status = lowerOf(session.value(u"status"_s));
    const QJsonValue number = session.value(u"session_no"_s);
    entry.title =
        u"Sesi "_s +
        (isPresent(number) && !valueText(number).isEmpty() ? valueText(number) : QString::number(position));
    const QString date = valueText(session.value(u"visit_date"_s)).trimmed();
    if (status == u"attended"_s && !date.isEmpty()) {
        entry.dateLine = fmtDate(session.value(u"visit_date"_s));
        QString time = valueText(session.value(u"visit_time"_s)).trimmed();
        // Cuts the seconds off: "09:30:00" becomes "09:30". A time of "-" counts as none.
        if (!time.isEmpty() && time != u"-"_s)
            entry.dateLine += u" · "_s + (time.size() > 5 ? time.left(5) : time);
    } else if (status == u"legacy"_s) {
        entry.dateLine = u"Tanggal data lama belum tersedia"_s;
    } else {
        entry.dateLine = u"Belum ada kunjungan"_s;
    }
    entry.detail = compactName(session.value(u"service_name"_s));
    const QString provider = valueText(session.value(u"provider_name"_s)).trimmed();
    if (!provider.isEmpty())
        entry.detail += u" · Petugas "_s + provider;
    if (status == u"attended"_s) {
        entry.pill = u"HADIR"_s;
        entry.kind = SessionEntry::Kind::Attended;
    } else if (status == u"legacy"_s) {
        entry.pill = u"DATA LAMA"_s;
        entry.kind = SessionEntry::Kind::Legacy;
    } else {
        // The kind is not set here, so a waiting session keeps the default of SessionEntry.
        entry.pill = u"MENUNGGU"_s;
    }
    return entry;
}

bool isEditableDirectly(const QJsonObject &record)
{
    return apiBool(record.value(u"editable_directly"_s));
}

// Replacing and graduating are offered for active records only, deletion for a record in any
// status. Without the permission the list is empty.
QList<MenuEntry> decisionEntries(const QJsonObject &record, const Permissions &permissions)
{
    QList<MenuEntry> entries;
    if (!permissions.canRequestDecision)
        return entries;
    if (isActive(record)) {
        entries.append({u"replace"_s, u"Ajukan Ganti Layanan"_s, true});
        entries.append({u"graduate"_s, u"Ajukan Lulus"_s, true});
    }
    entries.append({u"delete_record"_s, u"Ajukan Hapus Permanen"_s, true});
    return entries;
}

// The history entry comes first in every case. Editing needs both the permission and the record's
// own flag.
QList<MenuEntry> contextMenuEntries(const QJsonObject &record, const Permissions &permissions)
{
    QList<MenuEntry> entries{{u"history"_s, u"Lihat Riwayat Sesi"_s, true}};
    if (permissions.canManage && isEditableDirectly(record))
        entries.append({u"edit"_s, u"Edit Data Dasar"_s, true});
    entries.append(decisionEntries(record, permissions));
    // Unlike the entries above, this one is listed even without the permission, which is passed on
    // in its last value.
    if (followUpState(record) == u"pending"_s)
        entries.append({u"follow_up"_s, u"Tindak Lanjut Paket"_s, permissions.canFollowUp});
    return entries;
}

// Translates the keys from decisionEntries into the types sent to the portal, so a key changed
// there must change here too. Other menu keys, such as "history", give an empty text.
QString decisionTypeOf(const QString &value)
{
    if (value == u"replace"_s)
        return u"REPLACE_SERVICE"_s;
    if (value == u"graduate"_s)
        return u"GRADUATE_PATIENT"_s;
    if (value == u"delete_record"_s)
        return u"DELETE_RECORD"_s;
    return {};
}

} // namespace PatientServiceRules
