/*
 * Reads the patient fields of a card from a JSON row and gives each clinic and record number a
 * lasting random token. ensure() ties the steps together: it normalises the clinic code and record
 * number, looks the token up under storageKey(), and calls newToken() only when nothing usable is
 * stored. The resulting identity then builds the QR payload and the shortened token from its three
 * strings.
 */
#include "documents/patient_kip_identity.h"

#include "core/format/format.h"
#include "core/json/record_read.h"
#include "core/state_error.h"

#include <QRandomGenerator>
#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shortened tokens have 7 + 1 + 8 = 16 characters, so 17 is the first length at which shortening
// saves anything.
constexpr qsizetype shortTokenThreshold = 17;
constexpr int tokenDigits = 32;

std::optional<QString> optionalText(const QJsonValue &value)
{
    const QString text = plainText(value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::unique_ptr<QSettings> programPreferences()
{
    return std::make_unique<QSettings>(u"NOLVARI"_s, u"Zadeduduro System"_s);
}

QString storageFailure(QSettings::Status status)
{
    return status == QSettings::FormatError
               ? u"Preferensi lokal rusak sehingga token KIP tidak dapat dibaca."_s
               : u"Preferensi lokal tidak dapat diakses untuk token KIP."_s;
}

} // namespace

PatientKipData PatientKipData::fromRow(const QJsonObject &row)
{
    PatientKipData data;
    data.patientId = valueText(firstPresent(row, {u"id"_s, u"external_patient_id"_s}));
    data.medicalRecordNumber = plainText(firstPresent(row, {u"no_rm"_s, u"medical_record_no"_s}));
    data.patientName = plainText(firstPresent(row, {u"nama_pasien"_s, u"display_name"_s}));
    data.birthDate = optionalText(firstPresent(row, {u"tgl_lahir"_s, u"birth_date"_s}));
    data.phone = optionalText(firstPresent(row, {u"no_telp"_s, u"primary_contact_no"_s, u"phone"_s}));
    return data;
}

PatientKipIdentity::PatientKipIdentity(QString clinicId, QString medicalRecordNumber, QString token)
    : m_clinicId(std::move(clinicId))
    , m_medicalRecordNumber(std::move(medicalRecordNumber))
    , m_token(std::move(token))
{
}

QString PatientKipIdentity::shortToken() const
{
    const QString token = m_token.trimmed();
    if (token.size() < shortTokenThreshold)
        return token;
    return token.left(7) + u"\u2026"_s + token.right(8);
}

QString PatientKipIdentity::digitalPayload() const
{
    return u"NV-KIP|"_s + m_clinicId + u"|"_s + m_medicalRecordNumber + u"|"_s + m_token;
}

PatientKipIdentityStore::PatientKipIdentityStore()
    : m_settings(programPreferences)
{
}

PatientKipIdentityStore::PatientKipIdentityStore(SettingsFactory settings)
    : m_settings(std::move(settings))
{
}

QString PatientKipIdentityStore::storageKey(const QString &clinicCode, const QString &medicalRecordNumber)
{
    return QString::fromLatin1(keyPrefix) + u":"_s + clinicCode.trimmed().toUpper() + u":"_s +
           medicalRecordNumber.trimmed().toUpper();
}

QString PatientKipIdentityStore::newToken()
{
    // bounded(16) yields 0 to 15, so the string's terminator is never picked; 32 digits of 4 bits
    // each give 128 random bits.
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    QString token = u"NV-PAT-"_s;
    token.reserve(7 + tokenDigits);
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < tokenDigits; ++i)
        token.append(QChar(digits[random->bounded(16)]));
    return token;
}

// The parameters are taken by value so that the coroutine owns them. A StateError thrown in here
// is kept in the task and reaches the caller when it awaits.
QCoro::Task<PatientKipIdentity> PatientKipIdentityStore::ensure(QString clinicCode, PatientKipData data) const
{
    const QString clinicId = clinicCode.trimmed().toUpper();
    // Only trimmed: the card keeps the case as given, while storageKey() upper-cases its own copy.
    // "rm-7" and "RM-7" thus share a token but give different payloads.
    const QString recordNumber = data.medicalRecordNumber.trimmed();
    if (recordNumber.isEmpty())
        throw StateError(u"No. Rekam Medis pasien belum tersedia."_s);

    // Checked before the lookup, because preferences that failed to load would look like ones
    // without a token, and a patient who already has a card would be given a second token.
    const std::unique_ptr<QSettings> settings = m_settings();
    if (settings->status() != QSettings::NoError)
        throw StateError(storageFailure(settings->status()));
    const QString key = storageKey(clinicId, recordNumber);
    QString token = settings->value(key).toString().trimmed();
    if (token.isEmpty()) {
        token = newToken();
        settings->setValue(key, token);
        // The card is shown (and perhaps printed) with this token; it must be on disk first, or
        // the next opening would issue another one.
        settings->sync();
        if (settings->status() != QSettings::NoError)
            throw StateError(u"Token KIP tidak dapat disimpan ke preferensi lokal."_s);
    }
    co_return PatientKipIdentity(clinicId, recordNumber, token);
}
