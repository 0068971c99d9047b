#pragma once

#include "password_hash.h"
#include "portal_database.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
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
    int failedLogins = 0; // wrong integration passwords in a row
    QDateTime lockedUntil;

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

// A device paired with a clinic; the token itself is never kept, only its SHA-256 digest.
struct DevicePairing
{
    qint64 id = 0;
    qint64 clinicId = 0;
    QString deviceName;
    QDateTime pairedAt;
};

// An employee login on a paired device; it ends with the pairing.
struct EmployeeSession
{
    qint64 id = 0;
    qint64 employeeId = 0;
    qint64 pairingId = 0;
    QString deviceName;
    QDateTime createdAt;
    QDateTime expiresAt;
};

// Clinics, roles, employees, pairings and sessions in the database: the records every endpoint
// family checks a request against.
class IdentityStore
{
public:
    explicit IdentityStore(PortalDatabase &database)
        : m_db(database)
    {}

    QList<PortalRole> roles();
    std::optional<PortalRole> role(const QString &code);
    void addRole(const PortalRole &role);

    QList<PortalClinic> clinics();
    std::optional<PortalClinic> clinic(qint64 id);
    std::optional<PortalClinic> clinicByCode(const QString &code);
    // The portal holds one clinic: a second one is refused by the database (DatabaseError).
    qint64 addClinic(const PortalClinic &clinic);
    // Writes the pairing bookkeeping (failed attempts, lock).
    void saveClinicLogins(const PortalClinic &clinic);
    // Every clinic and every employee gets a digest with a salt of its own. A new integration
    // password lifts a pairing lock: whoever sets it at start is the clinic's operator.
    void setIntegrationPasswords(const QString &password);

    QList<PortalEmployee> employees();
    std::optional<PortalEmployee> employee(qint64 id);
    std::optional<PortalEmployee> employeeByNo(const QString &employeeNo);
    qint64 addEmployee(const PortalEmployee &employee);
    // Writes the account flags and the login bookkeeping (failed logins, lock).
    void saveEmployee(const PortalEmployee &employee);
    void setEmployeePasswords(const QString &password);

    qint64 addPairing(qint64 clinicId, const QString &tokenDigest, const QString &deviceName,
                      const QDateTime &pairedAt);
    std::optional<DevicePairing> pairingByToken(const QString &token);
    std::optional<DevicePairing> pairing(qint64 id);
    // Unpairing ends every employee session that was opened through the pairing.
    void removePairing(qint64 pairingId);

    qint64 addSession(const EmployeeSession &session, const QString &tokenDigest);
    std::optional<EmployeeSession> sessionByToken(const QString &token);
    void removeSession(qint64 sessionId);
    // Sessions past their end are of no use to anyone; a login clears them.
    void removeExpiredSessions(const QDateTime &now);

private:
    PortalDatabase &m_db;
};
