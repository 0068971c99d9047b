/*
 * Turns a request's access token into a paired device or a signed-in employee, reading the
 * identity store afresh on each call. Missing or unknown tokens give a 401; a known caller who is
 * not allowed in gets a 403. The permission check builds on the employee check, which builds on
 * the account check.
 */
#include "portal_auth.h"

using namespace Qt::Literals::StringLiterals;

// An unknown token and a pairing whose clinic is gone get the same answer; an inactive clinic has
// its own code.
PairedDevice PortalAuth::requirePairing(PortalContext &context, const PortalRequest &request)
{
    const QString token = request.accessToken();
    if (token.isEmpty())
        throw PortalError(401, u"pairing_required"_s);
    IdentityStore &identity = context.identity();
    const std::optional<DevicePairing> pairing = identity.pairingByToken(token);
    const std::optional<PortalClinic> clinic = pairing ? identity.clinic(pairing->clinicId) : std::nullopt;
    if (!pairing || !clinic)
        throw PortalError(401, u"invalid_pairing_token"_s);
    if (!clinic->active)
        throw PortalError(403, u"clinic_inactive"_s);
    return {pairing->id, pairing->deviceName, *clinic};
}

// Passing this guarantees that the employee's role exists, which requireEmployee relies on when it
// dereferences the role lookup.
void PortalAuth::checkEmployeeAccount(PortalContext &context, const PortalEmployee &employee)
{
    if (!employee.active)
        throw PortalError(403, u"employee_account_inactive"_s);
    if (!employee.zadeduduroAccess)
        throw PortalError(403, u"zadeduduro_access_not_enabled"_s);
    if (!context.identity().role(employee.roleCode))
        throw PortalError(403, u"zadeduduro_role_invalid"_s);
}

SignedInEmployee PortalAuth::requireEmployee(PortalContext &context, const PortalRequest &request)
{
    const QString token = request.accessToken();
    if (token.isEmpty())
        throw PortalError(401, u"employee_login_required"_s,
                          u"Sesi karyawan tidak ditemukan. Silakan login terlebih dahulu."_s);
    IdentityStore &identity = context.identity();
    std::optional<EmployeeSession> session = identity.sessionByToken(token);
    // An expired session is refused like an unknown one; the next login clears it away.
    if (session && session->expiresAt.isValid() && session->expiresAt <= context.now())
        session.reset();
    // Each lookup runs only if the one before it found something, so a break in the chain ends in
    // the single 401 below. The pairing must still exist too: removing it ends the sessions opened
    // through it.
    const std::optional<PortalEmployee> employee =
        session ? identity.employee(session->employeeId) : std::nullopt;
    const std::optional<PortalClinic> clinic = employee ? identity.clinic(employee->clinicId) : std::nullopt;
    if (!session || !employee || !clinic || !identity.pairing(session->pairingId))
        throw PortalError(401, u"invalid_employee_token"_s,
                          u"Sesi login karyawan sudah berakhir atau tidak valid. Silakan login kembali."_s);
    if (!clinic->active)
        throw PortalError(403, u"clinic_inactive"_s);
    // An account switched off after the login loses its session at once.
    checkEmployeeAccount(context, *employee);
    return {session->id, session->pairingId, *employee, *clinic, *identity.role(employee->roleCode)};
}

// The label only words the refusal; the permission code decides.
SignedInEmployee PortalAuth::requirePermission(PortalContext &context, const PortalRequest &request,
                                               const QString &permission, const QString &featureLabel)
{
    SignedInEmployee signedIn = requireEmployee(context, request);
    if (!signedIn.can(permission))
        throw PortalError(403, u"forbidden"_s,
                          u"Akses ditolak. Role %1 tidak memiliki izin untuk membuka %2."_s.arg(
                              signedIn.role.label, featureLabel));
    return signedIn;
}
