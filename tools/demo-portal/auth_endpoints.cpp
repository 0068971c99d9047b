/*
 * Answers the HTTP routes that pair a computer with a clinic and sign an employee in on top of
 * that pairing. A clinic login checks the integration password and hands out a fresh token, of
 * which the store gets only the digest. An employee login first needs that pairing, then checks
 * the employee's own password and stores a session tied to the pairing id. The session and logout
 * routes work from the token sent with the request. Refusals are thrown as PortalError, and a
 * wrong password for a known account is saved to its failure count before the throw, so the lock
 * survives from one request to the next.
 */
#include "auth_endpoints.h"

#include "portal_auth.h"
#include "portal_context.h"
#include "portal_input.h"
#include "portal_json.h"
#include "portal_router.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace {

// Ends in a slash because registerRoutes appends the bare endpoint name to it.
const QString authBase = u"/api/v1/auth/"_s;
constexpr int maxPasswordLength = 256;

// Verifying against a throw-away hash when the account does not exist keeps the answer time the
// same, so the time does not tell which clinic codes or employee IDs exist.
void spendVerifyTime(const QString &password)
{
    // Being a function static, the decoy is hashed once on the first call and reused, so later
    // calls cost one verify, like a real account.
    static const PasswordHash decoy = PasswordHash::make(u"decoy"_s);
    // The result is dropped on purpose: the callers refuse the login whatever it says.
    decoy.verify(password);
}

QString deviceNameOf(const QJsonObject &body)
{
    // The program composes the name from the host name; a long one is cut rather than refused, so
    // that no computer is kept from pairing by its name.
    const QString name = portalinput::text(body.value(u"device_name"_s), u"Nama perangkat"_s, portalinput::noteLength)
                             .simplified()
                             .left(160);
    // A name made only of spaces is empty after simplified() and gets the fallback. Blanks are
    // squeezed before the cut, so they do not use up the 160 characters.
    return name.isEmpty() ? u"Perangkat tanpa nama"_s : name;
}

// "clinic", "employee" and "access" as login and employee-session answer them.
QJsonObject sessionFields(const PortalClinic &clinic, const PortalEmployee &employee, const PortalRole &role)
{
    // The employee fields are picked one by one, so the password hash, the failure count and the
    // lock time of PortalEmployee stay out of the answer. The role comes in separately because the
    // employee carries only its code.
    return {
        {u"clinic"_s, clinic.publicJson()},
        {u"employee"_s,
         QJsonObject{
             {u"id"_s, employee.id},
             {u"employee_no"_s, employee.employeeNo},
             {u"full_name"_s, employee.fullName},
             {u"unit_name"_s, employee.unitName},
         }},
        {u"access"_s,
         QJsonObject{
             {u"role"_s, role.code},
             {u"role_label"_s, role.label},
             {u"permissions"_s, QJsonArray::fromStringList(role.permissions)},
         }},
    };
}

// The integration password opens every record of the clinic, so guessing it is held back the
// way guessing an employee password is: the same count, the same lock, a refusal of its own.
void verifyIntegrationPassword(PortalContext &context, PortalClinic &clinic, const QString &password)
{
    // Both 423 refusals use this text: the one for a lock already running and the one for the
    // attempt that sets it.
    const QString lockedMessage = u"Pairing klinik sementara dikunci karena terlalu banyak percobaan Password "
                                  "Integrasi yang salah. Coba kembali beberapa saat lagi."_s;
    // Read once, so the check of the old lock and the end of a new one count from the same moment.
    const QDateTime now = context.now();
    if (clinic.lockedUntil.isValid()) {
        // While the lock runs the password is not looked at: even the right one is refused, and a
        // wrong one neither raises the count nor extends the lock.
        if (clinic.lockedUntil > now)
            throw PortalError(423, u"clinic_login_temporarily_locked"_s, lockedMessage);
        // After a lock the count stands at 5. Without the reset the very next wrong password would
        // make it 6 and lock again at once, instead of giving five new tries.
        clinic.lockedUntil = {};
        clinic.failedLogins = 0;
    }
    if (!clinic.integrationPassword.verify(password)) {
        clinic.failedLogins += 1;
        // With 4 failures stored, this wrong password makes 5, which reaches lockAfterFailures:
        // the lock is set to 300 seconds from now and the caller gets 423 instead of 401.
        const bool locks = clinic.failedLogins >= AuthEndpoints::lockAfterFailures;
        if (locks)
            clinic.lockedUntil = now.addSecs(AuthEndpoints::lockMinutes * 60);
        // Saved before either throw below, since nothing after them runs. Both use
        // PortalError::recorded, unlike the refusals that change no count.
        context.identity().saveClinicLogins(clinic);
        if (locks)
            throw PortalError::recorded(423, u"clinic_login_temporarily_locked"_s, lockedMessage);
        throw PortalError::recorded(401, u"invalid_clinic_credentials"_s);
    }
    // Written only when there is something to reset, so a login with a clean count costs no write.
    // Failures therefore count in a row: 4 wrong, 1 right, and the next wrong one is the first
    // again.
    if (clinic.failedLogins != 0 || clinic.lockedUntil.isValid()) {
        clinic.failedLogins = 0;
        clinic.lockedUntil = {};
        context.identity().saveClinicLogins(clinic);
    }
}

// Pairs a computer: reads the input, finds the clinic, checks the password with its lock, then the
// active flag, and only then creates a token. A refusal at any step leaves no pairing behind.
PortalReply clinicLogin(PortalContext &context, const PortalRequest &request)
{
    const QJsonObject body = request.jsonBody();
    // The code is trimmed and upper-cased before the lookup, so " abc1 " is looked up as "ABC1".
    // The password is passed on as typed.
    const QString code =
        portalinput::text(body.value(u"clinic_code"_s), u"ID Klinik"_s, portalinput::codeLength).trimmed().toUpper();
    const QString password = portalinput::text(body.value(u"password"_s), u"Password"_s, maxPasswordLength);
    if (code.isEmpty() || password.isEmpty())
        throw PortalError(400, u"clinic_code_and_password_required"_s);

    std::optional<PortalClinic> clinic = context.identity().clinicByCode(code);
    if (!clinic) {
        // An unknown code ends in the same 401 and the same hashing work as a wrong password.
        spendVerifyTime(password);
        throw PortalError(401, u"invalid_clinic_credentials"_s);
    }
    verifyIntegrationPassword(context, *clinic, password);
    // Checked after the password, so only someone who knows it learns that the clinic is inactive.
    if (!clinic->active)
        throw PortalError(403, u"clinic_inactive"_s);

    // The plain token exists only here and in the answer. A client that loses it has to pair
    // again, as the digest cannot be turned back into it.
    const QString token = portaltoken::generate();
    const QString deviceName = deviceNameOf(body);
    const QDateTime pairedAt = context.now();
    context.identity().addPairing(clinic->id, portaltoken::digest(token), deviceName, pairedAt);

    return PortalReply::ok({
        {u"access_token"_s, token},
        {u"token_type"_s, u"Bearer"_s},
        {u"clinic"_s, clinic->publicJson()},
        {u"device"_s, QJsonObject{{u"device_name"_s, deviceName},
                                  {u"paired_at"_s, portaljson::dateTimeText(pairedAt)}}},
    });
}

PortalReply clinicSession(PortalContext &context, const PortalRequest &request)
{
    const PairedDevice device = PortalAuth::requirePairing(context, request);
    // Looked up by the id that requirePairing has just resolved, to get the time of pairing for
    // the answer.
    const std::optional<DevicePairing> pairing = context.identity().pairing(device.pairingId);
    return PortalReply::ok({
        {u"clinic"_s, device.clinic.publicJson()},
        {u"device"_s, QJsonObject{{u"device_name"_s, device.deviceName},
                                  {u"paired_at"_s, portaljson::dateTimeText(pairing->pairedAt)}}},
    });
}

PortalReply clinicLogout(PortalContext &context, const PortalRequest &request)
{
    // Unpairing must work for an inactive clinic too, so only the token is checked here.
    const QString token = request.accessToken();
    // No token and an unknown token get different codes, so the client can tell "never paired"
    // from "pairing no longer valid".
    if (token.isEmpty())
        throw PortalError(401, u"pairing_required"_s);
    const std::optional<DevicePairing> pairing = context.identity().pairingByToken(token);
    if (!pairing)
        throw PortalError(401, u"invalid_pairing_token"_s);
    context.identity().removePairing(pairing->id);
    return PortalReply::ok();
}

// Signs an employee in on a paired computer. The pairing is checked before the body is read, so
// passwords cannot be tried here without one.
PortalReply employeeLogin(PortalContext &context, const PortalRequest &request)
{
    const PairedDevice device = PortalAuth::requirePairing(context, request);
    const QJsonObject body = request.jsonBody();
    // Trimmed but, unlike the clinic code, not upper-cased: the employee number is looked up in
    // the case it was typed.
    const QString employeeNo =
        portalinput::text(body.value(u"employee_id"_s), u"ID Karyawan"_s, portalinput::codeLength).trimmed();
    const QString password = portalinput::text(body.value(u"password"_s), u"Password"_s, maxPasswordLength);
    if (employeeNo.isEmpty() || password.isEmpty())
        throw PortalError(400, u"employee_id_and_password_required"_s,
                          u"ID Karyawan dan password wajib diisi."_s);

    IdentityStore &identity = context.identity();
    std::optional<PortalEmployee> employee = identity.employeeByNo(employeeNo);
    // Throws for an unknown number as well as for a wrong password, so the employee may be
    // dereferenced from here on.
    AuthEndpoints::verifyEmployeePassword(context, employee, password);

    // Membership and account state are told only to someone who knows the password.
    if (employee->clinicId != device.clinic.id)
        throw PortalError(403, u"employee_not_in_paired_clinic"_s);
    PortalAuth::checkEmployeeAccount(context, *employee);

    const QDateTime now = context.now();
    // Expired sessions are cleared as part of each successful login, with the same time that the
    // new session starts from.
    identity.removeExpiredSessions(now);
    const QString token = portaltoken::generate();
    EmployeeSession session;
    session.employeeId = employee->id;
    // Ties the session to the computer it was opened on.
    session.pairingId = device.pairingId;
    session.deviceName = deviceNameOf(body);
    session.createdAt = now;
    // 12 hours are 43200 seconds: a login at 08:00 lasts until 20:00. The end is fixed here, and
    // the handlers in this file do not extend it.
    session.expiresAt = now.addSecs(AuthEndpoints::sessionHours * 3600);
    QJsonObject answer = sessionFields(device.clinic, *employee, *identity.role(employee->roleCode));
    identity.addSession(session, portaltoken::digest(token));

    answer.insert(u"access_token"_s, token);
    answer.insert(u"token_type"_s, u"Bearer"_s);
    answer.insert(u"expires_at"_s, portaljson::dateTimeText(session.expiresAt));
    return PortalReply::ok(answer);
}

PortalReply employeeSession(PortalContext &context, const PortalRequest &request)
{
    const SignedInEmployee signedIn = PortalAuth::requireEmployee(context, request);
    QJsonObject answer = sessionFields(signedIn.clinic, signedIn.employee, signedIn.role);
    // The expiry is read from the session found by the token. Without one the answer still goes
    // out, only without expires_at.
    if (const std::optional<EmployeeSession> session = context.identity().sessionByToken(request.accessToken()))
        answer.insert(u"expires_at"_s, portaljson::dateTimeText(session->expiresAt));
    return PortalReply::ok(answer);
}

PortalReply employeeLogout(PortalContext &context, const PortalRequest &request)
{
    // Logging out ends the session even when the account was switched off meanwhile.
    const QString token = request.accessToken();
    // A missing token takes the same path as an unknown one: no session is found and the
    // login-again message is sent.
    const std::optional<EmployeeSession> session = context.identity().sessionByToken(token);
    if (!session)
        throw PortalError(401, u"invalid_employee_token"_s,
                          u"Sesi login karyawan sudah berakhir atau tidak valid. Silakan login kembali."_s);
    context.identity().removeSession(session->id);
    return PortalReply::ok();
}

} // namespace

namespace AuthEndpoints {

// Returns normally only when the employee exists and the password is right. It works on the
// caller's own object, so a reset count or lock is visible there too. The steps mirror
// verifyIntegrationPassword, and a change to the lock rules belongs in both.
void verifyEmployeePassword(PortalContext &context, std::optional<PortalEmployee> &employee,
                            const QString &password)
{
    if (!employee) {
        spendVerifyTime(password);
        throw PortalError(401, u"invalid_employee_credentials"_s);
    }
    const QDateTime now = context.now();
    if (employee->lockedUntil.isValid()) {
        // Checked before the password, so trying during a lock tells nothing about whether a guess
        // was right.
        if (employee->lockedUntil > now)
            throw PortalError(423, u"employee_account_temporarily_locked"_s);
        // The lock has run out: the account starts again with a clean count.
        employee->lockedUntil = {};
        employee->failedLogins = 0;
    }
    if (!employee->password.verify(password)) {
        employee->failedLogins += 1;
        // The fifth wrong password in a row sets the lock and is itself answered with 423; the
        // four before it get 401.
        const bool locks = employee->failedLogins >= lockAfterFailures;
        if (locks)
            employee->lockedUntil = now.addSecs(lockMinutes * 60);
        // The count is kept although the request is refused.
        context.identity().saveEmployee(*employee);
        if (locks)
            throw PortalError::recorded(423, u"employee_account_temporarily_locked"_s);
        throw PortalError::recorded(401, u"invalid_employee_credentials"_s);
    }
    if (employee->failedLogins != 0 || employee->lockedUntil.isValid()) {
        employee->failedLogins = 0;
        employee->lockedUntil = {};
        context.identity().saveEmployee(*employee);
    }
}

// The handlers sit in the unnamed namespace, so this is the one place that makes them reachable.
// The session routes only report and use GET; logins and logouts change stored state and use POST.
void registerRoutes(PortalRouter &router, PortalContext &context)
{
    router.add(u"POST"_s, authBase + u"clinic-login"_s, context, clinicLogin);
    router.add(u"GET"_s, authBase + u"clinic-session"_s, context, clinicSession);
    router.add(u"POST"_s, authBase + u"clinic-logout"_s, context, clinicLogout);
    router.add(u"POST"_s, authBase + u"employee-login"_s, context, employeeLogin);
    router.add(u"GET"_s, authBase + u"employee-session"_s, context, employeeSession);
    router.add(u"POST"_s, authBase + u"employee-logout"_s, context, employeeLogout);
}

} // namespace AuthEndpoints
