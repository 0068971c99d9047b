#pragma once

class PortalContext;
class PortalRouter;

// The scheduling endpoints:
// - /api/v1/ms/schedules: GET with mode (daily list by default, "patients", "calendar",
//   "settings", "patient_detail", "archive_status", "archive_capabilities"); POST creates a
//   schedule (directly or from the waitlist) or, with "action", edits, reschedules, sets the
//   status of or archives one;
// - /api/v1/ms/schedule-options: the services and providers that a schedule may name;
// - /api/v1/ms/schedule-patients: the patient register as the schedule dialogs search it;
// - /api/v1/ms/schedule-waitlist: GET, the waiting new patients; POST adds, updates or deletes one;
// - /api/v1/ms/schedule-recurring: GET, the context of a plan; POST, a recurring plan.
namespace SchedulesEndpoint {

void registerRoutes(PortalRouter &router, PortalContext &context);
// The look-ups (options, patients, waitlist); registerRoutes() includes them.
void registerLookupRoutes(PortalRouter &router, PortalContext &context);
// The recurring plans and the waitlist writes; registerRoutes() includes them.
void registerRecurringRoutes(PortalRouter &router, PortalContext &context);

} // namespace SchedulesEndpoint
