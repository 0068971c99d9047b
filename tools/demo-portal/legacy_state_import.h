#pragma once

#include "portal_database.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The JSON state file that earlier versions of the portal wrote (format 1): read once into the
// database, so that a demo's pairings, sales and shifts survive the move to SQLite.
namespace LegacyStateImport {

// Why a state or a database with this many clinics is refused (a clause that follows "tidak dapat
// ...: "). The portal's records do not belong to a clinic, so it holds exactly one.
QString tooManyClinics(qsizetype count);

// Whether the file's first bytes are a JSON document rather than an SQLite database.
bool looksLikeJson(const QByteArray &head);

// Writes every record of the state into the (migrated, empty) database, inside the caller's
// transaction. False with the reason when the document is no state of a known format or holds
// more than one clinic.
bool import(PortalDatabase &db, const QJsonObject &state, QString *error);

} // namespace LegacyStateImport
