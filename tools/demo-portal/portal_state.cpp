/*
 * Holds the portal's data in memory, finds entries in it and converts the whole to and from one
 * JSON document. save() writes what toJson() builds; load() parses a file and hands it to
 * fromJson(), which fills a fresh state and returns it only when its checks pass. The typed lists
 * use pairs of converters whose keys must match, since a key changed on one side is read back as
 * missing. Table records stay plain JSON and pass through unconverted.
 */
#include "portal_state.h"

#include "portal_json.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

QJsonArray toArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

// A value that is not a list gives an empty list; an item that is not a string stays in its place
// as an empty text.
QStringList toStringList(const QJsonValue &value)
{
    QStringList list;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &item : array)
        list.append(item.toString());
    return list;
}

QJsonObject roleJson(const PortalRole &role)
{
    return {{u"code"_s, role.code}, {u"label"_s, role.label}, {u"permissions"_s, toArray(role.permissions)}};
}

// The values are set by position, so their order must follow the fields of PortalRole.
PortalRole roleFrom(const QJsonObject &json)
{
    return {json.value(u"code"_s).toString(), json.value(u"label"_s).toString(),
            toStringList(json.value(u"permissions"_s))};
}

QJsonObject clinicJson(const PortalClinic &clinic)
{
    return {
        {u"id"_s, clinic.id},
        {u"clinic_code"_s, clinic.code},
        {u"clinic_name"_s, clinic.name},
        {u"active"_s, clinic.active},
        {u"integration_password"_s, clinic.integrationPassword.toJson()},
    };
}

PortalClinic clinicFrom(const QJsonObject &json)
{
    PortalClinic clinic;
    clinic.id = portaljson::integer(json.value(u"id"_s));
    clinic.code = json.value(u"clinic_code"_s).toString();
    clinic.name = json.value(u"clinic_name"_s).toString();
    // Only a JSON boolean counts here; a clinic without the key is active.
    clinic.active = json.value(u"active"_s).toBool(true);
    clinic.integrationPassword = PasswordHash::fromJson(json.value(u"integration_password"_s).toObject());
    return clinic;
}

// An employee without a lock has an invalid lockedUntil, which timestamp() writes as an empty text
// and employeeFrom() reads back as invalid.
QJsonObject employeeJson(const PortalEmployee &employee)
{
    return {
        {u"id"_s, employee.id},
        {u"clinic_id"_s, employee.clinicId},
        {u"employee_no"_s, employee.employeeNo},
        {u"full_name"_s, employee.fullName},
        {u"unit_name"_s, employee.unitName},
        {u"role"_s, employee.roleCode},
        {u"active"_s, employee.active},
        {u"zadeduduro_access"_s, employee.zadeduduroAccess},
        {u"password"_s, employee.password.toJson()},
        {u"failed_logins"_s, employee.failedLogins},
        {u"locked_until"_s, portaljson::timestamp(employee.lockedUntil)},
    };
}

PortalEmployee employeeFrom(const QJsonObject &json)
{
    PortalEmployee employee;
    employee.id = portaljson::integer(json.value(u"id"_s));
    employee.clinicId = portaljson::integer(json.value(u"clinic_id"_s));
    employee.employeeNo = json.value(u"employee_no"_s).toString();
    employee.fullName = json.value(u"full_name"_s).toString();
    employee.unitName = json.value(u"unit_name"_s).toString();
    employee.roleCode = json.value(u"role"_s).toString();
    employee.active = json.value(u"active"_s).toBool(true);
    employee.zadeduduroAccess = json.value(u"zadeduduro_access"_s).toBool(true);
    employee.password = PasswordHash::fromJson(json.value(u"password"_s).toObject());
    employee.failedLogins = json.value(u"failed_logins"_s).toInt();
    employee.lockedUntil = portaljson::fromTimestamp(json.value(u"locked_until"_s).toString());
    return employee;
}

QJsonObject pairingJson(const DevicePairing &pairing)
{
    return {
        {u"id"_s, pairing.id},
        {u"clinic_id"_s, pairing.clinicId},
        {u"token_sha256"_s, pairing.tokenDigest},
        {u"device_name"_s, pairing.deviceName},
        {u"paired_at"_s, portaljson::timestamp(pairing.pairedAt)},
    };
}

// Set by position as well: id and clinic_id are both qint64, so the compiler would not notice if
// they were swapped.
DevicePairing pairingFrom(const QJsonObject &json)
{
    return {portaljson::integer(json.value(u"id"_s)), portaljson::integer(json.value(u"clinic_id"_s)),
            json.value(u"token_sha256"_s).toString(), json.value(u"device_name"_s).toString(),
            portaljson::fromTimestamp(json.value(u"paired_at"_s).toString())};
}

QJsonObject sessionJson(const EmployeeSession &session)
{
    return {
        {u"id"_s, session.id},
        {u"employee_id"_s, session.employeeId},
        {u"pairing_id"_s, session.pairingId},
        {u"token_sha256"_s, session.tokenDigest},
        {u"device_name"_s, session.deviceName},
        {u"created_at"_s, portaljson::timestamp(session.createdAt)},
        {u"expires_at"_s, portaljson::timestamp(session.expiresAt)},
    };
}

EmployeeSession sessionFrom(const QJsonObject &json)
{
    return {portaljson::integer(json.value(u"id"_s)),
            portaljson::integer(json.value(u"employee_id"_s)),
            portaljson::integer(json.value(u"pairing_id"_s)),
            json.value(u"token_sha256"_s).toString(),
            json.value(u"device_name"_s).toString(),
            portaljson::fromTimestamp(json.value(u"created_at"_s).toString()),
            portaljson::fromTimestamp(json.value(u"expires_at"_s).toString())};
}

// The list order is kept, so look-ups that return the first match give the same answer after a
// reload.
template<typename T, typename F> QJsonArray arrayOf(const QList<T> &list, F toJson)
{
    QJsonArray array;
    for (const T &item : list)
        array.append(toJson(item));
    return array;
}

// The reverse of arrayOf(). T cannot be deduced from the arguments, so callers name it, as in
// listOf<PortalRole>. An item that is not an object is converted as an empty one, not skipped.
template<typename T, typename F> QList<T> listOf(const QJsonValue &value, F fromJson)
{
    QList<T> list;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &item : array)
        list.append(fromJson(item.toObject()));
    return list;
}

// Callers may pass no target, which is the default of load(), save() and fromJson(); the reason is
// then dropped.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

// Unlike clinicJson(), this leaves out the active flag and the password entry, so clinicFrom()
// cannot restore a full clinic from it.
QJsonObject PortalClinic::publicJson() const
{
    return {{u"id"_s, id}, {u"clinic_code"_s, code}, {u"clinic_name"_s, name}};
}

// Codes must match exactly, including case; an unknown code gives nullptr, which the caller has to
// check.
const PortalRole *PortalState::role(const QString &code) const
{
    for (const PortalRole &role : m_roles)
        if (role.code == code)
            return &role;
    return nullptr;
}

PortalClinic *PortalState::clinic(qint64 id)
{
    for (PortalClinic &clinic : m_clinics)
        if (clinic.id == id)
            return &clinic;
    return nullptr;
}

const PortalClinic *PortalState::clinic(qint64 id) const
{
    // Reuses the search of the other overload, which changes no clinic; the result becomes const
    // again on return.
    return const_cast<PortalState *>(this)->clinic(id);
}

PortalClinic *PortalState::clinicByCode(const QString &code)
{
    // Case is ignored here, unlike in role(): "ABC" and "abc" find the same clinic.
    for (PortalClinic &clinic : m_clinics)
        if (clinic.code.compare(code, Qt::CaseInsensitive) == 0)
            return &clinic;
    return nullptr;
}

PortalEmployee *PortalState::employee(qint64 id)
{
    for (PortalEmployee &employee : m_employees)
        if (employee.id == id)
            return &employee;
    return nullptr;
}

// Numbers are compared as texts, so "007" and "7" are different employees, and the search covers
// the employees of all clinics.
PortalEmployee *PortalState::employeeByNo(const QString &employeeNo)
{
    for (PortalEmployee &employee : m_employees)
        if (employee.employeeNo == employeeNo)
            return &employee;
    return nullptr;
}

// The state holds digests, not tokens, so the given token is digested first and the digests are
// compared. An empty token matches nothing.
DevicePairing *PortalState::pairingByToken(const QString &token)
{
    if (token.isEmpty())
        return nullptr;
    const QByteArray digest = portaltoken::digest(token).toLatin1();
    for (DevicePairing &pairing : m_pairings)
        if (constantTimeEquals(pairing.tokenDigest.toLatin1(), digest))
            return &pairing;
    return nullptr;
}

DevicePairing *PortalState::pairing(qint64 id)
{
    for (DevicePairing &pairing : m_pairings)
        if (pairing.id == id)
            return &pairing;
    return nullptr;
}

// Searches like pairingByToken(), but does not look at expiresAt: a session past its end is still
// returned, and the caller has to check the time.
EmployeeSession *PortalState::sessionByToken(const QString &token)
{
    if (token.isEmpty())
        return nullptr;
    const QByteArray digest = portaltoken::digest(token).toLatin1();
    for (EmployeeSession &session : m_sessions)
        if (constantTimeEquals(session.tokenDigest.toLatin1(), digest))
            return &session;
    return nullptr;
}

// Both lists must be cleaned together, or a session would remain whose pairingId leads to no
// pairing. An unknown id removes nothing.
void PortalState::removePairing(qint64 pairingId)
{
    m_sessions.removeIf(
        [pairingId](const EmployeeSession &session) { return session.pairingId == pairingId; });
    m_pairings.removeIf([pairingId](const DevicePairing &pairing) { return pairing.id == pairingId; });
}

void PortalState::removeSession(qint64 sessionId)
{
    m_sessions.removeIf([sessionId](const EmployeeSession &session) { return session.id == sessionId; });
}

const QList<QJsonObject> &PortalState::records(const QString &table) const
{
    // The static empty list gives the returned reference something lasting to refer to; unlike the
    // non-const records(), this look-up adds no table.
    static const QList<QJsonObject> none;
    const auto it = m_tables.constFind(table);
    return it == m_tables.constEnd() ? none : *it;
}

QJsonObject *PortalState::record(const QString &table, qint64 id)
{
    const auto it = m_tables.find(table);
    if (it == m_tables.end())
        return nullptr;
    // An id stored as the text "12" also matches 12, and a record without a usable id counts as 0.
    for (QJsonObject &record : *it)
        if (portaljson::integer(record.value(u"id"_s)) == id)
            return &record;
    return nullptr;
}

qint64 PortalState::nextId(const QString &sequence)
{
    // A hand-edited state file may hold ids beyond its counter; never hand one out twice.
    qint64 highest = m_sequences.value(sequence);
    // With a counter of 5 and a record of id 9 the result is 10; with a counter of 12 and the same
    // record it is 13.
    for (const QJsonObject &record : records(sequence))
        highest = std::max(highest, portaljson::integer(record.value(u"id"_s)));
    // The stored counter remembers ids whose records are gone: if record 10 is removed after being
    // added, the next id is still 11.
    m_sequences[sequence] = highest + 1;
    return highest + 1;
}

QJsonObject PortalState::toJson() const
{
    QJsonObject tables;
    for (auto it = m_tables.constBegin(); it != m_tables.constEnd(); ++it) {
        QJsonArray rows;
        for (const QJsonObject &record : *it)
            rows.append(record);
        tables.insert(it.key(), rows);
    }
    QJsonObject sequences;
    for (auto it = m_sequences.constBegin(); it != m_sequences.constEnd(); ++it)
        sequences.insert(it.key(), it.value());

    return {
        {u"format"_s, formatVersion},
        {u"roles"_s, arrayOf(m_roles, roleJson)},
        {u"clinics"_s, arrayOf(m_clinics, clinicJson)},
        {u"employees"_s, arrayOf(m_employees, employeeJson)},
        {u"pairings"_s, arrayOf(m_pairings, pairingJson)},
        {u"sessions"_s, arrayOf(m_sessions, sessionJson)},
        {u"tables"_s, tables},
        {u"sequences"_s, sequences},
        {u"settings"_s, m_settings},
    };
}

std::optional<PortalState> PortalState::fromJson(const QJsonObject &json, QString *error)
{
    // Checked before anything is read; a missing format number reads as 0 and is refused too.
    if (json.value(u"format"_s).toInt() != formatVersion) {
        setError(error, u"format berkas state tidak dikenal (diharapkan %1)"_s.arg(formatVersion));
        return std::nullopt;
    }
    PortalState state;
    // A missing list reads as an empty one. That is accepted for the other lists, but a state
    // without clinics is refused below.
    state.m_roles = listOf<PortalRole>(json.value(u"roles"_s), roleFrom);
    state.m_clinics = listOf<PortalClinic>(json.value(u"clinics"_s), clinicFrom);
    state.m_employees = listOf<PortalEmployee>(json.value(u"employees"_s), employeeFrom);
    state.m_pairings = listOf<DevicePairing>(json.value(u"pairings"_s), pairingFrom);
    state.m_sessions = listOf<EmployeeSession>(json.value(u"sessions"_s), sessionFrom);
    if (state.m_clinics.isEmpty()) {
        setError(error, u"berkas state tidak berisi klinik"_s);
        return std::nullopt;
    }
    const QJsonObject tables = json.value(u"tables"_s).toObject();
    for (auto it = tables.constBegin(); it != tables.constEnd(); ++it) {
        // Fetching the list creates the table even when its array has no rows, so empty tables
        // survive saving and loading.
        QList<QJsonObject> &rows = state.m_tables[it.key()];
        const QJsonArray array = it.value().toArray();
        for (const QJsonValue &row : array)
            rows.append(row.toObject());
    }
    const QJsonObject sequences = json.value(u"sequences"_s).toObject();
    for (auto it = sequences.constBegin(); it != sequences.constEnd(); ++it)
        state.m_sequences.insert(it.key(), portaljson::integer(it.value()));
    state.m_settings = json.value(u"settings"_s).toObject();
    return state;
}

bool PortalState::save(const QString &path, QString *error) const
{
    // QSaveFile writes to a temporary file that replaces the target only on commit(); returning
    // earlier discards it and leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    // The result of write() needs no check here, because QSaveFile remembers a write error and
    // commit() then fails.
    file.write(QJsonDocument(toJson()).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

std::optional<PortalState> PortalState::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // fromJson() needs an object, so valid JSON with a list at its top is refused as well; an
    // empty file already fails to parse.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        setError(error, u"berkas state bukan JSON yang valid: "_s + parseError.errorString());
        return std::nullopt;
    }
    return fromJson(document.object(), error);
}
