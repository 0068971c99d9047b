#pragma once

#include <QJsonObject>
#include <QString>

// How the catalogue page reads an entry of the service catalogue.
namespace ServicesRules {

// The names of a package's component services ("components", each with "service_name"), blank
// names dropped, joined with ", "; "-" when none remain.
QString componentsText(const QJsonObject &service);
// "session_count" as text ("0" stays "0"); "-" when absent or null.
QString sessionCountText(const QJsonObject &service);

} // namespace ServicesRules
