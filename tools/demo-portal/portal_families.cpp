#include "portal_families.h"

// The one list of endpoint families. A new family adds its file and one line here.
const QList<PortalFamily> &portalFamilies()
{
    static const QList<PortalFamily> families = {
        identityFamily(),        servicesFamily(), patientsFamily(),  billingFamily(),
        patientServicesFamily(), cashierFamily(),  schedulesFamily(), dashboardFamily(),
    };
    return families;
}
