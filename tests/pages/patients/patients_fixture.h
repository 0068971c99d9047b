/*
 * Builds the JSON answers that a scripted portal serves to the model and page tests: a patient
 * row, a page of rows and an employee session. The rows go into the list answer, which wraps them
 * in the envelope of "ok" and "data" that the tests hand to the portal.
 */
#pragma once

#include "support/scripted_portal.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Answers of the patient register shared by the patients page's tests.
namespace patientsfixture {

// Serves the list and the single full record alike; a "detail" query parameter tells the two
// requests apart.
inline const QString listPath = QStringLiteral("/api/v1/ms/patients.php");
inline const QString sessionPath = QStringLiteral("/api/v1/auth/employee-session.php");

// The mother's name is "Indah " and the last word of the patient's name, so "Arka Pratama" gets
// "Indah Pratama", which the page test expects in the guardian column.
inline QJsonObject patient(const QString &noRm, const QString &name,
                           const QString &phone = QStringLiteral("0812"))
{
    return {{QStringLiteral("id"), noRm.toInt()},
            {QStringLiteral("no_rm"), noRm},
            {QStringLiteral("nama_pasien"), name},
            {QStringLiteral("tgl_lahir"), QStringLiteral("2019-08-05")},
            {QStringLiteral("jenis_kelamin"), QStringLiteral("P")},
            {QStringLiteral("no_telp"), phone},
            {QStringLiteral("tgl_reg"), QStringLiteral("2025-01-10")},
            {QStringLiteral("nama_ibu"), QString(QStringLiteral("Indah ") + name.section(u' ', -1))}};
}

// A page of the register: "data" with "rows", "total", "page", "pages".
inline QJsonObject listAnswer(const QJsonArray &rows, const QJsonValue &pageNumber = 1,
                              const QJsonValue &pages = 1, const QJsonValue &total = QJsonValue())
{
    QJsonObject data{{QStringLiteral("rows"), rows},
                     {QStringLiteral("page"), pageNumber},
                     {QStringLiteral("pages"), pages}};
    data.insert(QStringLiteral("total"), total.isUndefined() ? QJsonValue(rows.size()) : total);
    return {{QStringLiteral("ok"), true}, {QStringLiteral("data"), data}};
}

inline QJsonArray threePatients()
{
    return {patient(QStringLiteral("240001"), QStringLiteral("Arka Pratama")),
            patient(QStringLiteral("240002"), QStringLiteral("Salsa Kusuma")),
            patient(QStringLiteral("240003"), QStringLiteral("Bima Saputra"))};
}

// The clinic stands beside "ok", not under "data" as in the list answer.
inline QJsonObject session(const QString &code, const QString &name)
{
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("clinic"),
             QJsonObject{{QStringLiteral("clinic_code"), code}, {QStringLiteral("clinic_name"), name}}}};
}

} // namespace patientsfixture
