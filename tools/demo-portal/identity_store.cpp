/*
 * Maps roles, clinics, employees, device pairings and employee sessions between SQL rows and plain
 * structs. A read goes through first or all, which hand the current row to a reader such as
 * clinicFrom; the readers pick values by position, so a column list and its reader must keep the
 * same order. The structs are copies, and a change to one reaches the database only through a save
 * call. Password hashes and permission lists are stored as compact JSON text, times as the text
 * portaljson makes of them.
 */
#include "identity_store.h"

#include "portal_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// The whole hash goes into one text column as compact JSON. passwordFrom is the way back, so the
// two must change together or stored passwords can no longer be read.
QString passwordText(const PasswordHash &hash)
{
    return QString::fromUtf8(QJsonDocument(hash.toJson()).toJson(QJsonDocument::Compact));
}

// A NULL or malformed column raises no error here: the parser then yields a null document, and
// PasswordHash::fromJson receives an empty object.
PasswordHash passwordFrom(const QVariant &value)
{
    return PasswordHash::fromJson(QJsonDocument::fromJson(value.toString().toUtf8()).object());
}

// An account without a lock has an invalid QDateTime. It becomes a null QVariant, which is bound
// as SQL NULL, so that no text stands in the column for "not locked".
QVariant timestampOrNull(const QDateTime &dateTime)
{
    return dateTime.isValid() ? QVariant(portaljson::timestamp(dateTime)) : QVariant();
}

// The order is a contract with clinicFrom, which reads id at index 0 and locked_until at index 6.
// A new column belongs at the end; anywhere else it shifts the later indexes.
const QString clinicColumns = u"id, clinic_code, clinic_name, active, integration_password, failed_logins, locked_until"_s;

PortalClinic clinicFrom(const QSqlQuery &query)
{
    PortalClinic clinic;
    clinic.id = query.value(0).toLongLong();
    clinic.code = query.value(1).toString();
    clinic.name = query.value(2).toString();
    clinic.active = query.value(3).toBool();
    clinic.integrationPassword = passwordFrom(query.value(4));
    clinic.failedLogins = query.value(5).toInt();
    // A NULL lock arrives as an empty string, because that is what toString gives for a null
    // value.
    clinic.lockedUntil = portaljson::fromTimestamp(query.value(6).toString());
    return clinic;
}

// Eleven columns, read by employeeFrom under the indexes 0 to 10. The two literals are joined into
// one, so the space after the last comma of the first part belongs to the SQL.
const QString employeeColumns = u"id, clinic_id, employee_no, full_name, unit_name, role_code, active, "
                                "zadeduduro_access, password, failed_logins, locked_until"_s;

PortalEmployee employeeFrom(const QSqlQuery &query)
{
    PortalEmployee employee;
    employee.id = query.value(0).toLongLong();
    employee.clinicId = query.value(1).toLongLong();
    employee.employeeNo = query.value(2).toString();
    employee.fullName = query.value(3).toString();
    employee.unitName = query.value(4).toString();
    employee.roleCode = query.value(5).toString();
    employee.active = query.value(6).toBool();
    employee.zadeduduroAccess = query.value(7).toBool();
    employee.password = passwordFrom(query.value(8));
    employee.failedLogins = query.value(9).toInt();
    employee.lockedUntil = portaljson::fromTimestamp(query.value(10).toString());
    return employee;
}

// Reads one row at most and ignores further ones, so the condition in the SQL should name a unique
// record. No row gives nullopt. T cannot be deduced from the arguments and has to be named by the
// caller.
template<typename T, typename F>
std::optional<T> first(PortalDatabase &db, const QString &sql, const QVariantList &bindings, F read)
{
    QSqlQuery query = db.exec(sql, bindings);
    if (!query.next())
        return std::nullopt;
    return read(query);
}

// Takes no bindings, so its SQL must not depend on outside values. The result is read to its end
// before the list is returned, which lets a caller update the same table while it loops over the
// list.
template<typename T, typename F> QList<T> all(PortalDatabase &db, const QString &sql, F read)
{
    QSqlQuery query = db.exec(sql);
    QList<T> list;
    while (query.next())
        list.append(read(query));
    return list;
}

// Permissions are a JSON array in a text column. Text that is not an array gives a role without
// permissions instead of an error, and an entry that is not a string becomes an empty key.
PortalRole roleFrom(const QSqlQuery &query)
{
    PortalRole role{query.value(0).toString(), query.value(1).toString(), {}};
    const QJsonArray permissions = QJsonDocument::fromJson(query.value(2).toString().toUtf8()).array();
    for (const QJsonValue &permission : permissions)
        role.permissions.append(permission.toString());
    return role;
}

} // namespace

// The password hash, the active flag and the lock bookkeeping stay out; a field added here goes to
// whoever receives this object.
QJsonObject PortalClinic::publicJson() const
{
    return {{u"id"_s, id}, {u"clinic_code"_s, code}, {u"clinic_name"_s, name}};
}

// SQLite normally gives a new row the highest rowid, so the roles come back in the order they were
// added, not sorted by code.
QList<PortalRole> IdentityStore::roles()
{
    return all<PortalRole>(m_db, u"SELECT code, label, permissions FROM roles ORDER BY rowid"_s, roleFrom);
}

std::optional<PortalRole> IdentityStore::role(const QString &code)
{
    return first<PortalRole>(m_db, u"SELECT code, label, permissions FROM roles WHERE code = ?"_s, {code},
                             roleFrom);
}

void IdentityStore::addRole(const PortalRole &role)
{
    m_db.exec(u"INSERT INTO roles (code, label, permissions) VALUES (?, ?, ?)"_s,
              {role.code, role.label,
               QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(role.permissions))
                                     .toJson(QJsonDocument::Compact))});
}

QList<PortalClinic> IdentityStore::clinics()
{
    return all<PortalClinic>(m_db, u"SELECT "_s + clinicColumns + u" FROM clinics ORDER BY id"_s, clinicFrom);
}

std::optional<PortalClinic> IdentityStore::clinic(qint64 id)
{
    return first<PortalClinic>(m_db, u"SELECT "_s + clinicColumns + u" FROM clinics WHERE id = ?"_s, {id},
                               clinicFrom);
}

std::optional<PortalClinic> IdentityStore::clinicByCode(const QString &code)
{
    return first<PortalClinic>(m_db, u"SELECT "_s + clinicColumns + u" FROM clinics WHERE clinic_code = ?"_s,
                               {code}, clinicFrom);
}

// An id above 0 is stored as given; with the default 0 the column is left out and the database
// assigns one. The failedLogins and lockedUntil of the struct are not written here, unlike in
// addEmployee.
qint64 IdentityStore::addClinic(const PortalClinic &clinic)
{
    QVariantMap values{{u"clinic_code"_s, clinic.code},
                       {u"clinic_name"_s, clinic.name},
                       {u"active"_s, clinic.active ? 1 : 0},
                       {u"integration_password"_s, passwordText(clinic.integrationPassword)}};
    if (clinic.id > 0)
        values.insert(u"id"_s, clinic.id);
    return m_db.insert(u"clinics"_s, values);
}

// Other changes to the struct, such as a new name or active flag, are not stored. An invalid
// lockedUntil writes NULL and so ends the lock.
void IdentityStore::saveClinicLogins(const PortalClinic &clinic)
{
    m_db.update(u"clinics"_s, clinic.id,
                {{u"failed_logins"_s, clinic.failedLogins}, {u"locked_until"_s, timestampOrNull(clinic.lockedUntil)}});
}

void IdentityStore::setIntegrationPasswords(const QString &password)
{
    // The hash is made inside the loop because each call draws its own salt; made once before it,
    // all rows would share one. clinics() has finished reading before the first UPDATE runs.
    for (const PortalClinic &clinic : clinics())
        m_db.exec(u"UPDATE clinics SET integration_password = ?, failed_logins = 0, locked_until = NULL WHERE id = ?"_s,
                  {passwordText(PasswordHash::make(password)), clinic.id});
}

QList<PortalEmployee> IdentityStore::employees()
{
    return all<PortalEmployee>(m_db, u"SELECT "_s + employeeColumns + u" FROM employees ORDER BY id"_s,
                               employeeFrom);
}

std::optional<PortalEmployee> IdentityStore::employee(qint64 id)
{
    return first<PortalEmployee>(m_db, u"SELECT "_s + employeeColumns + u" FROM employees WHERE id = ?"_s,
                                 {id}, employeeFrom);
}

std::optional<PortalEmployee> IdentityStore::employeeByNo(const QString &employeeNo)
{
    return first<PortalEmployee>(
        m_db, u"SELECT "_s + employeeColumns + u" FROM employees WHERE employee_no = ?"_s, {employeeNo},
        employeeFrom);
}

// The login bookkeeping is stored too: an employee with failedLogins 3 and a lock arrives with
// both. The id follows the same rule as in addClinic.
qint64 IdentityStore::addEmployee(const PortalEmployee &employee)
{
    QVariantMap values{{u"clinic_id"_s, employee.clinicId},
                       {u"employee_no"_s, employee.employeeNo},
                       {u"full_name"_s, employee.fullName},
                       {u"unit_name"_s, employee.unitName},
                       {u"role_code"_s, employee.roleCode},
                       {u"active"_s, employee.active ? 1 : 0},
                       {u"zadeduduro_access"_s, employee.zadeduduroAccess ? 1 : 0},
                       {u"password"_s, passwordText(employee.password)},
                       {u"failed_logins"_s, employee.failedLogins},
                       {u"locked_until"_s, timestampOrNull(employee.lockedUntil)}};
    if (employee.id > 0)
        values.insert(u"id"_s, employee.id);
    return m_db.insert(u"employees"_s, values);
}

// Six columns are overwritten from the struct, so load the employee shortly before changing it: an
// old copy would put back an old counter or lock. The number, names and password are not written;
// setEmployeePasswords handles the last.
void IdentityStore::saveEmployee(const PortalEmployee &employee)
{
    m_db.update(u"employees"_s, employee.id,
                {{u"active"_s, employee.active ? 1 : 0},
                 {u"zadeduduro_access"_s, employee.zadeduduroAccess ? 1 : 0},
                 {u"clinic_id"_s, employee.clinicId},
                 {u"role_code"_s, employee.roleCode},
                 {u"failed_logins"_s, employee.failedLogins},
                 {u"locked_until"_s, timestampOrNull(employee.lockedUntil)}});
}

// Leaves failed_logins and locked_until as they are, so a locked employee stays locked under the
// new password.
void IdentityStore::setEmployeePasswords(const QString &password)
{
    for (const PortalEmployee &employee : employees())
        m_db.exec(u"UPDATE employees SET password = ? WHERE id = ?"_s,
                  {passwordText(PasswordHash::make(password)), employee.id});
}

// tokenDigest must come from portaltoken::digest, because pairingByToken puts the token it is
// given through that function before it compares.
qint64 IdentityStore::addPairing(qint64 clinicId, const QString &tokenDigest, const QString &deviceName,
                                 const QDateTime &pairedAt)
{
    return m_db.insert(u"device_pairings"_s, {{u"clinic_id"_s, clinicId},
                                              {u"token_sha256"_s, tokenDigest},
                                              {u"device_name"_s, deviceName},
                                              {u"paired_at"_s, portaljson::timestamp(pairedAt)}});
}

namespace {

// Both pairing queries must select id, clinic_id, device_name and paired_at in this order, which
// is also the member order of DevicePairing.
DevicePairing pairingFrom(const QSqlQuery &query)
{
    return {query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString(),
            portaljson::fromTimestamp(query.value(3).toString())};
}

// The values fill EmployeeSession by position. Several neighbours share a type, so swapping
// created_at and expires_at, for example, would still compile.
EmployeeSession sessionFrom(const QSqlQuery &query)
{
    return {query.value(0).toLongLong(),
            query.value(1).toLongLong(),
            query.value(2).toLongLong(),
            query.value(3).toString(),
            portaljson::fromTimestamp(query.value(4).toString()),
            portaljson::fromTimestamp(query.value(5).toString())};
}

} // namespace

std::optional<DevicePairing> IdentityStore::pairingByToken(const QString &token)
{
    if (token.isEmpty())
        return std::nullopt;
    // The digest of a 256-bit random token is looked up by index: its timing tells nothing about a
    // token that nobody holds.
    return first<DevicePairing>(
        m_db, u"SELECT id, clinic_id, device_name, paired_at FROM device_pairings WHERE token_sha256 = ?"_s,
        {portaltoken::digest(token)}, pairingFrom);
}

std::optional<DevicePairing> IdentityStore::pairing(qint64 id)
{
    return first<DevicePairing>(
        m_db, u"SELECT id, clinic_id, device_name, paired_at FROM device_pairings WHERE id = ?"_s, {id},
        pairingFrom);
}

void IdentityStore::removePairing(qint64 pairingId)
{
    // Sessions go first: if the second statement fails, a pairing without sessions is left, never
    // sessions that point to a missing pairing.
    m_db.exec(u"DELETE FROM employee_sessions WHERE pairing_id = ?"_s, {pairingId});
    m_db.exec(u"DELETE FROM device_pairings WHERE id = ?"_s, {pairingId});
}

qint64 IdentityStore::addSession(const EmployeeSession &session, const QString &tokenDigest)
{
    return m_db.insert(u"employee_sessions"_s, {{u"employee_id"_s, session.employeeId},
                                                {u"pairing_id"_s, session.pairingId},
                                                {u"token_sha256"_s, tokenDigest},
                                                {u"device_name"_s, session.deviceName},
                                                {u"created_at"_s, portaljson::timestamp(session.createdAt)},
                                                {u"expires_at"_s, portaljson::timestamp(session.expiresAt)}});
}

// The expiry is not checked here. A session past its end still comes back until
// removeExpiredSessions deletes it, so the caller has to compare expiresAt itself.
std::optional<EmployeeSession> IdentityStore::sessionByToken(const QString &token)
{
    if (token.isEmpty())
        return std::nullopt;
    return first<EmployeeSession>(m_db,
                                  u"SELECT id, employee_id, pairing_id, device_name, created_at, expires_at "
                                  "FROM employee_sessions WHERE token_sha256 = ?"_s,
                                  {portaltoken::digest(token)}, sessionFrom);
}

void IdentityStore::removeSession(qint64 sessionId)
{
    m_db.exec(u"DELETE FROM employee_sessions WHERE id = ?"_s, {sessionId});
}

void IdentityStore::removeExpiredSessions(const QDateTime &now)
{
    // The times are compared as text, which works only while portaljson::timestamp writes a form
    // that sorts by time. A session that ends exactly at now is removed as well.
    m_db.exec(u"DELETE FROM employee_sessions WHERE expires_at <= ?"_s, {portaljson::timestamp(now)});
}
