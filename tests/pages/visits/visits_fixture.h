/*
 * Builds the portal's JSON answers for the visits tests and scripts them onto a ScriptedPortal.
 * Rows made by visit go into a visitList page and a patient goes into patientAnswer, each wrapped
 * with ok and data. scriptCheckIn installs two handlers that choose among these answers from the
 * query of each request, so a test needs that one call before its page starts asking.
 */
#pragma once

#include "support/scripted_portal.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Answers of the visit list, the register's detail and the reminders, shared by the visits tests.
namespace visitsfixture {

inline const QString visitsPath = QStringLiteral("/api/v1/ms/visits.php");
inline const QString patientsPath = QStringLiteral("/api/v1/ms/patients.php");

// The record number is fixed at 240005, the one satria() carries, so a check-in started from any
// of these rows finds that patient.
inline QJsonObject visit(const QString &registration, const QString &name, const QString &status,
                         const QString &sourceKey)
{
    return {{QStringLiteral("tgl_kunjungan"), QStringLiteral("2026-03-14")},
            {QStringLiteral("no_registrasi"), registration},
            {QStringLiteral("patient_name"), name},
            {QStringLiteral("no_rm"), QStringLiteral("240005")},
            {QStringLiteral("visit_type_label"), QStringLiteral("Kunjungan Awal")},
            {QStringLiteral("display_service"), QStringLiteral("Terapi Wicara")},
            {QStringLiteral("petugas_name"), QStringLiteral("Dimas Pratama")},
            {QStringLiteral("status"), status},
            {QStringLiteral("source_label"), QStringLiteral("Zadeduduro System")},
            {QStringLiteral("source_key"), sourceKey}};
}

// The total counts just the rows passed in, so a list scripted with pages = 3 and two rows still
// reports a total of 2.
inline QJsonObject visitList(const QJsonArray &rows, int page = 1, int pages = 1)
{
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("rows"), rows},
                                                 {QStringLiteral("total"), rows.size()},
                                                 {QStringLiteral("page"), page},
                                                 {QStringLiteral("pages"), pages}}}};
}

// Takes a QJsonValue rather than an object so that a null patient can be passed for a record
// number the register does not know.
inline QJsonObject patientAnswer(const QJsonValue &patient)
{
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("patient"), patient}}}};
}

inline QJsonObject satria()
{
    return {{QStringLiteral("id"), 5},
            {QStringLiteral("no_rm"), QStringLiteral("240005")},
            {QStringLiteral("nama_pasien"), QStringLiteral("Satria Setiawan")},
            {QStringLiteral("no_telp"), QStringLiteral("0812")}};
}

inline QJsonObject reminders()
{
    return {
        {QStringLiteral("ok"), true},
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("session_limits"),
                      QJsonArray{QJsonObject{{QStringLiteral("service_name"), QStringLiteral("Paket TW 8")},
                                             {QStringLiteral("sessions_completed"), 8},
                                             {QStringLiteral("sessions_target"), 8}}}}}}};
}

// The register's detail for a known record number and the reminders, as the portal answers them.
inline void scriptCheckIn(ScriptedPortal &portal, const QJsonObject &patient = satria())
{
    // The patient is captured by value because the handler runs later, when the caller's object or
    // the default argument is already gone.
    portal.scriptHandler("GET", patientsPath, [patient](const RecordedRequest &request) {
        const bool known =
            request.queryValue(QStringLiteral("no_rm")) == patient.value(QStringLiteral("no_rm")).toString();
        return ScriptedAnswer::json(patientAnswer(known ? QJsonValue(patient) : QJsonValue()));
    });
    // One path serves two answers: a request with a mode gets the reminders, one without it gets
    // the single waiting visit.
    portal.scriptHandler("GET", visitsPath, [](const RecordedRequest &request) {
        if (request.queryValue(QStringLiteral("mode")))
            return ScriptedAnswer::json(reminders());
        return ScriptedAnswer::json(
            visitList({visit(QStringLiteral("REG-1"), QStringLiteral("Satria Setiawan"),
                             QStringLiteral("MENUNGGU"), QStringLiteral("zadeduduro"))}));
    });
}

} // namespace visitsfixture
