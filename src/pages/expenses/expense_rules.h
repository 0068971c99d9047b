#pragma once

#include "core/api/api_client.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <exception>
#include <optional>

// The rules of "Pengeluaran Klinik" without widgets: the categories and payment methods, the
// server the page talks to, the request identifier of a new entry, the checks of the editor and
// the texts of a failed load.
namespace Expenses {

inline const QString expensesPath = QStringLiteral("/api/v1/ms/expenses.php");
// Entries made by this program; only these may be voided from here.
inline const QString ownSource = QStringLiteral("ZADEDUDURO_SYSTEM");

struct Choice
{
    QString code;
    QString label;
};

// "SUPPLIES" … "OTHER", in the order the editor offers them.
const QList<Choice> &categories();
// The label of a category code; the code itself when it is not known.
QString categoryLabel(const QString &code);
// "CASH" "Tunai" … "OTHER" "Lainnya".
const QList<Choice> &paymentMethods();

// "Jan" … "Des".
QString shortMonth(int month);
// "2026-03".
QString monthKey(const QDate &month);

// The server of the page: the portal through the session's client, or a separately configured
// Core REST API. A configured address that is not a plain HTTPS server address makes every
// request fail with the configuration message.
struct Server
{
    std::optional<ApiClient> client; // none: the configuration is invalid
    QString label;                   // "Vevozivi Reruvo" or "Core REST API"
    QString address;                 // the base address shown and used

    // The full address of the expenses endpoint, as the messages name it.
    QString endpoint() const;
};

// The Core API address of this build (empty in the standard build).
QString configuredCoreApiUrl();
inline const QString invalidConfigurationMessage =
    QStringLiteral("Konfigurasi Core API tidak valid. Gunakan URL HTTPS server tanpa parameter.");
Server chooseServer(const ApiClient &session, const QString &coreApiUrl);

// The text of a failed load, naming the server and the endpoint so that staff know where to look.
QString humanizeError(const std::exception &error, const Server &server);

// "EXP_" + microseconds since the epoch (now when not given) + "_" + 24 hexadecimal digits of 12
// bytes from the system's secure random source.
QString newRequestId(std::optional<qint64> microsecondsSinceEpoch = std::nullopt);
// 1 to 12 digits, optionally "." and 1 or 2 decimals, and above 0.
bool isValidAmount(const QString &text);
inline const QString formMessage = QStringLiteral("Isi nama barang/keperluan dan nominal positif yang valid.");

// What the editor collected.
struct Entry
{
    QDate date;
    QString category;
    QString description;
    QString amount;
    QString paymentMethod;
    QString vendor;
    QString receiptNo;
};
// The refusal of an entry before it is sent; empty when it may be sent.
QString entryRefusal(const Entry &entry);
// The create request for an entry under a request identifier.
QJsonObject createBody(const Entry &entry, const QString &requestId);

// The bars of the year: each month's share of the largest month (at least 1), never below a
// stub of 3 %, so that an empty month still shows.
QList<double> barFractions(const QList<double> &annual);
inline constexpr double barStub = 0.03;

// A record is voided once "voided_at" holds a value.
bool isVoided(const QJsonObject &record);
// A record of this program that is not voided yet.
bool canVoid(const QJsonObject &record);

} // namespace Expenses
