#pragma once

#include "password_hash.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// A role decides the permission keys of its employees.
struct PortalRole
{
    QString code;
    QString label;
    QStringList permissions;
};

struct PortalClinic
{
    qint64 id = 0;
    QString code;
    QString name;
    bool active = true;
    PasswordHash integrationPassword;

    // "id", "clinic_code", "clinic_name": what the program stores about its paired clinic.
    QJsonObject publicJson() const;
};

struct PortalEmployee
{
    qint64 id = 0;
    qint64 clinicId = 0;
    QString employeeNo;
    QString fullName;
    QString unitName;
    QString roleCode;
    bool active = true;
    bool zadeduduroAccess = true;
    PasswordHash password;
    int failedLogins = 0; // wrong passwords in a row
    QDateTime lockedUntil;
};

// A device paired with a clinic; the token itself is never kept.
struct DevicePairing
{
    qint64 id = 0;
    qint64 clinicId = 0;
    QString tokenDigest;
    QString deviceName;
    QDateTime pairedAt;
};

// An employee login on a paired device; it ends with the pairing.
struct EmployeeSession
{
    qint64 id = 0;
    qint64 employeeId = 0;
    qint64 pairingId = 0;
    QString tokenDigest;
    QString deviceName;
    QDateTime createdAt;
    QDateTime expiresAt;
};

// Names of the record tables. Endpoint families add their own tables by name; the state saves and
// loads every table it holds without knowing its records.
namespace PortalTable {
inline const QString patients = QStringLiteral("patients");
inline const QString services = QStringLiteral("services");
inline const QString therapists = QStringLiteral("therapists");
inline const QString invoices = QStringLiteral("invoices");
inline const QString payments = QStringLiteral("payments");
inline const QString schedules = QStringLiteral("schedules");
inline const QString visits = QStringLiteral("visits");
inline const QString cashierShifts = QStringLiteral("cashier_shifts");
inline const QString attendance = QStringLiteral("attendance");
inline const QString workPlans = QStringLiteral("work_plans");
inline const QString sktm = QStringLiteral("sktm");
inline const QString vouchers = QStringLiteral("vouchers");
inline const QString checkoutRequests = QStringLiteral("checkout_requests");
} // namespace PortalTable

// Everything the portal knows: identity and access as typed records, the clinic's business data as
// JSON records in named tables, id sequences and free-form settings. One object, saved as one JSON
// document.
class PortalState
{
public:
    static constexpr int formatVersion = 1;

    QList<PortalRole> &roles() { return m_roles; }
    const QList<PortalRole> &roles() const { return m_roles; }
    QList<PortalClinic> &clinics() { return m_clinics; }
    const QList<PortalClinic> &clinics() const { return m_clinics; }
    QList<PortalEmployee> &employees() { return m_employees; }
    const QList<PortalEmployee> &employees() const { return m_employees; }
    QList<DevicePairing> &pairings() { return m_pairings; }
    const QList<DevicePairing> &pairings() const { return m_pairings; }
    QList<EmployeeSession> &sessions() { return m_sessions; }
    const QList<EmployeeSession> &sessions() const { return m_sessions; }

    // Look-ups; the pointers are valid until the list they point into changes.
    const PortalRole *role(const QString &code) const;
    PortalClinic *clinic(qint64 id);
    const PortalClinic *clinic(qint64 id) const;
    PortalClinic *clinicByCode(const QString &code);
    PortalEmployee *employee(qint64 id);
    PortalEmployee *employeeByNo(const QString &employeeNo);
    DevicePairing *pairingByToken(const QString &token);
    DevicePairing *pairing(qint64 id);
    EmployeeSession *sessionByToken(const QString &token);

    // Unpairing ends every employee session that was opened through the pairing.
    void removePairing(qint64 pairingId);
    void removeSession(qint64 sessionId);

    QList<QJsonObject> &records(const QString &table) { return m_tables[table]; }
    const QList<QJsonObject> &records(const QString &table) const;
    // The record of a table whose "id" is the given number.
    QJsonObject *record(const QString &table, qint64 id);
    // Next id of a sequence (a table name, "employees", "pairings", ...), never reused.
    qint64 nextId(const QString &sequence);

    QJsonObject &settings() { return m_settings; }
    const QJsonObject &settings() const { return m_settings; }

    QJsonObject toJson() const;
    // Reads a document written by toJson; nullopt with the reason when it is not one.
    static std::optional<PortalState> fromJson(const QJsonObject &json, QString *error = nullptr);

    // Writes atomically: the file is either the old or the new state, never a torn one.
    bool save(const QString &path, QString *error = nullptr) const;
    static std::optional<PortalState> load(const QString &path, QString *error = nullptr);

private:
    QList<PortalRole> m_roles;
    QList<PortalClinic> m_clinics;
    QList<PortalEmployee> m_employees;
    QList<DevicePairing> m_pairings;
    QList<EmployeeSession> m_sessions;
    QMap<QString, QList<QJsonObject>> m_tables;
    QMap<QString, qint64> m_sequences;
    QJsonObject m_settings;
};
