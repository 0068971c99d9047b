#pragma once

#include <QString>
#include <optional>

class PortalContext;
class PortalRouter;
struct PortalEmployee;

// Pairing and employee sessions under /api/v1/auth/: clinic-login, clinic-session, clinic-logout,
// employee-login, employee-session, employee-logout.
namespace AuthEndpoints {

// Wrong passwords in a row that lock an employee account (or pairing with the clinic, for the
// integration password), and for how long.
inline constexpr int lockAfterFailures = 5;
inline constexpr int lockMinutes = 5;
// An employee session ends after a working day even without a logout.
inline constexpr int sessionHours = 12;

void registerRoutes(PortalRouter &router, PortalContext &context);

// The password check of the login with its lock rules: a wrong password counts, the last allowed
// one locks the account. Raises the login's refusals; a null employee (unknown ID) is refused in
// the same time as a wrong password. Every place that takes an employee password uses it, so
// that no second door guesses without the lock.
void verifyEmployeePassword(PortalContext &context, std::optional<PortalEmployee> &employee,
                            const QString &password);

} // namespace AuthEndpoints
