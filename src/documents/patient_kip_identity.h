#pragma once

#include <QJsonObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

// The patient fields that a patient identity card (KIP) shows, read from a row of the patients
// list.
struct PatientKipData
{
    QString patientId;           // "id", else "external_patient_id"; as sent, not trimmed
    QString medicalRecordNumber; // "no_rm", else "medical_record_no"; trimmed
    QString patientName;         // "nama_pasien", else "display_name"; trimmed
    std::optional<QString> birthDate; // "tgl_lahir", else "birth_date"; absent when blank
    std::optional<QString> phone;     // "no_telp", else "primary_contact_no", else "phone"

    // Never fails: missing keys give empty or absent fields. Only the first present, non-null
    // key of each chain is read, so an empty "no_rm" is an empty record number even when
    // "medical_record_no" is set.
    static PatientKipData fromRow(const QJsonObject &row);
};

// Who a card belongs to and the random token that makes its QR code this card's own.
class PatientKipIdentity
{
public:
    PatientKipIdentity() = default;
    PatientKipIdentity(QString clinicId, QString medicalRecordNumber, QString token);

    // The paired clinic's code, trimmed and upper-cased.
    const QString &clinicId() const { return m_clinicId; }
    // Trimmed, in the case in which it was given.
    const QString &medicalRecordNumber() const { return m_medicalRecordNumber; }
    const QString &token() const { return m_token; }

    // The token for display: whole when shorter than 17 characters, otherwise its first 7, "…"
    // and its last 8 ("NV-PAT-…9F3A01BC").
    QString shortToken() const;
    // What the QR code carries: "NV-KIP|" clinic "|" record number "|" token. The visits page
    // reads cards printed years ago with it, so the shape never changes.
    QString digitalPayload() const;

private:
    QString m_clinicId;
    QString m_medicalRecordNumber;
    QString m_token;
};

// Issues a card token once per clinic and record number and remembers it in the local
// preferences, so that a patient's card comes out the same every time on this computer.
class PatientKipIdentityStore
{
public:
    using SettingsFactory = std::function<std::unique_ptr<QSettings>()>;

    // The program's preferences (organisation "NOLVARI", application "Zadeduduro System").
    PatientKipIdentityStore();
    // Another store, e.g. an INI file in a test's temporary folder.
    explicit PatientKipIdentityStore(SettingsFactory settings);

    static constexpr auto keyPrefix = "nolvari_kip_token_v1";
    // "nolvari_kip_token_v1:CLINIC:RECORD", both trimmed and upper-cased, so that record numbers
    // that differ only in case share one token.
    static QString storageKey(const QString &clinicCode, const QString &medicalRecordNumber);
    // "NV-PAT-" and 32 upper-case hexadecimal digits from the system's secure random source.
    static QString newToken();

    // The identity for this clinic and patient, with the stored token or, when none is stored
    // (or only blanks), a new one that is written and synced before it is returned. A stored
    // token is never replaced. Throws StateError "No. Rekam Medis pasien belum tersedia." for a
    // blank record number (nothing is stored) and a StateError when the preferences cannot be
    // read or written.
    QCoro::Task<PatientKipIdentity> ensure(QString clinicCode, PatientKipData data) const;

private:
    SettingsFactory m_settings;
};
