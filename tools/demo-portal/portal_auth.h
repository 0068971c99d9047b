#pragma once

#include "portal_context.h"
#include "portal_http.h"
#include "identity_store.h"

// The device behind a valid pairing token (copies: handlers may change the records afterwards).
struct PairedDevice
{
    qint64 pairingId = 0;
    QString deviceName;
    PortalClinic clinic;
};

// The employee behind a valid employee token.
struct SignedInEmployee
{
    qint64 sessionId = 0;
    qint64 pairingId = 0;
    PortalEmployee employee;
    PortalClinic clinic;
    PortalRole role;

    bool can(const QString &permission) const { return role.permissions.contains(permission); }
};

// The token checks shared by every endpoint family. Each raises PortalError with the code that
// the program understands, so a handler states only what it requires.
class PortalAuth
{
public:
    // The pairing token of clinic-session, employee-login and clinic-logout.
    static PairedDevice requirePairing(PortalContext &context, const PortalRequest &request);
    // The employee token of every page endpoint and of employee-session / employee-logout.
    static SignedInEmployee requireEmployee(PortalContext &context, const PortalRequest &request);
    // requireEmployee plus a permission key; featureLabel names the page in the refusal
    // ("Dashboard", "Data Pasien").
    static SignedInEmployee requirePermission(PortalContext &context, const PortalRequest &request,
                                              const QString &permission, const QString &featureLabel);

    // Refusals of an employee account that exists and gave the right password; shared with login.
    static void checkEmployeeAccount(PortalContext &context, const PortalEmployee &employee);
};
