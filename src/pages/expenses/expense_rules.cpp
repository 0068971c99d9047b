/*
 * Holds the expense logic that needs no widgets: fixed choice lists, the choice of server, error
 * texts, entry checks, the request body and the chart's scaling. For a new entry, entryRefusal()
 * decides whether it may go out, newRequestId() supplies its identifier and createBody() combines
 * the two. For the connection, chooseServer() yields a Server whose label and address
 * humanizeError() later puts into its messages. The functions keep no changing state between
 * calls.
 */
#include "pages/expenses/expense_rules.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "core/json/record_read.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <chrono>

#ifndef NOLVARI_CORE_API_URL
#define NOLVARI_CORE_API_URL ""
#endif

using namespace Qt::Literals::StringLiterals;

namespace Expenses {

const QList<Choice> &categories()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<Choice> list{
        {u"SUPPLIES"_s, u"ATK / Bahan Habis Pakai"_s},
        {u"SERVICE_DIRECT"_s, u"Biaya Langsung Layanan"_s},
        {u"RENT"_s, u"Sewa / Bangunan"_s},
        {u"UTILITIES"_s, u"Listrik / Air / Internet"_s},
        {u"MAINTENANCE"_s, u"Perawatan / Perbaikan"_s},
        {u"MARKETING"_s, u"Promosi / Marketing"_s},
        {u"TRANSPORT"_s, u"Transportasi"_s},
        {u"TAX"_s, u"Pajak / Administrasi"_s},
        {u"OTHER"_s, u"Operasional Lainnya"_s},
    };
    return list;
}

QString categoryLabel(const QString &code)
{
    for (const Choice &category : categories()) {
        if (category.code == code)
            return category.label;
    }
    return code;
}

const QList<Choice> &paymentMethods()
{
    static const QList<Choice> list{
        {u"CASH"_s, u"Tunai"_s},          {u"TRANSFER"_s, u"Transfer"_s}, {u"QRIS"_s, u"QRIS"_s},
        {u"DEBIT"_s, u"Kartu Debit"_s}, {u"OTHER"_s, u"Lainnya"_s},
    };
    return list;
}

QString shortMonth(int month)
{
    static const char16_t *const names[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"Mei", u"Jun",
                                            u"Jul", u"Agu", u"Sep", u"Okt", u"Nov", u"Des"};
    // Month 5 reads names[4], "Mei"; a month outside 1 to 12 gives an empty string instead of
    // reading past the array.
    return month >= 1 && month <= 12 ? QString::fromUtf16(names[month - 1]) : QString();
}

QString monthKey(const QDate &month)
{
    // Zero padding gives the keys equal length, so for four-digit years their text order is also
    // their date order.
    return u"%1-%2"_s.arg(month.year(), 4, 10, QLatin1Char('0')).arg(month.month(), 2, 10, QLatin1Char('0'));
}

QString Server::endpoint() const
{
    // A plain join: expensesPath brings the slash between the two parts.
    return address + expensesPath;
}

QString configuredCoreApiUrl()
{
    // QStringLiteral needs a literal, so the macro has to be defined with its quotation marks.
    return QStringLiteral(NOLVARI_CORE_API_URL);
}

Server chooseServer(const ApiClient &session, const QString &coreApiUrl)
{
    const QString text = coreApiUrl.trimmed();
    // Blank text selects the session's own client and base address.
    if (text.isEmpty())
        return {session, u"Vevozivi Reruvo"_s, session.baseUrl()};
    // StrictMode makes QUrl report malformed text as invalid instead of quietly repairing it.
    const QUrl url(text, QUrl::StrictMode);
    // Another scheme, a missing host, a user name, a query or a fragment each rule the address
    // out. A path is allowed.
    const bool plainHttps = url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty() &&
                            url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment();
    // No client is returned, so the token is not sent anywhere; the text is kept as configured so
    // that messages can show it.
    if (!plainHttps)
        return {std::nullopt, u"Core REST API"_s, text};
    const QString address = ApiClient::normalizeBaseUrl(text);
    // The same employee token: the Core API checks it against the portal's token database.
    return {ApiClient(address, session.accessToken(), session.options()), u"Core REST API"_s, address};
}

QString humanizeError(const std::exception &error, const Server &server)
{
    const QString label = server.label;
    const QString endpoint = server.endpoint();
    // The pointer form of dynamic_cast gives null for other exceptions. Those carry no status or
    // error code, so they get the general text.
    const auto *api = dynamic_cast<const ApiException *>(&error);
    if (!api) {
        return u"Tidak dapat memuat data pengeluaran dari "_s + label + u". Detail: "_s + ::errorText(error) +
               u". Endpoint: "_s + endpoint;
    }
    const std::optional<int> status = api->statusCode();
    const QString code = api->errorCode().value_or(QString());
    // Either the status or one of the two error codes is enough, and this test runs before the
    // other statuses are looked at.
    if (status == 404 || code == u"not_found"_s || code == u"route_not_found"_s) {
        return u"Endpoint pengeluaran belum terpasang di "_s + label + u". Alamat: "_s + endpoint +
               u". Periksa file endpoint di hosting yang tepat, lalu tekan Refresh. Jangan input ulang sebelum koneksi berhasil. (HTTP 404)"_s;
    }
    if (status == 401) {
        return u"Sesi karyawan untuk "_s + label +
               u" ditolak (HTTP 401). Login ulang, lalu periksa apakah Core API dan Vevozivi Reruvo memakai database token yang sama. Endpoint: "_s +
               endpoint;
    }
    if (status == 403) {
        return u"Akses pengeluaran ditolak (HTTP 403). Periksa role karyawan dan izin pengelolaan keuangan. Endpoint: "_s +
               endpoint;
    }
    if (status == 503) {
        return u"Layanan pengeluaran belum siap (HTTP 503). Periksa migrasi tabel pengeluaran dan koneksi database. Detail: "_s +
               api->message();
    }
    // Everything else ends here. A status of 500 adds " (HTTP 500)"; without a status the bracket
    // is left out, and the optional is not dereferenced.
    return u"Koneksi "_s + label + u" gagal"_s + (status ? u" (HTTP "_s + QString::number(*status) + u")"_s : QString()) +
           u". "_s + api->message() + u". Endpoint: "_s + endpoint;
}

QString newRequestId(std::optional<qint64> microsecondsSinceEpoch)
{
    // A given time fixes only the middle part; the random digits still differ from call to call.
    const qint64 micros = microsecondsSinceEpoch.value_or(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    quint8 bytes[12];
    QRandomGenerator::system()->generate(std::begin(bytes), std::end(bytes));
    QString hex;
    hex.reserve(24);
    // Each byte becomes two digits with a leading zero, so 10 is written "0a" and twelve bytes
    // make exactly 24 characters.
    for (quint8 byte : bytes)
        hex += u"%1"_s.arg(byte, 2, 16, QLatin1Char('0'));
    return u"EXP_"_s + QString::number(micros) + u"_"_s + hex;
}

bool isValidAmount(const QString &text)
{
    static const QRegularExpression pattern(u"^[0-9]{1,12}(\\.[0-9]{1,2})?$"_s);
    const QString amount = text.trimmed();
    return pattern.match(amount).hasMatch() && amount.toDouble() > 0;
}

QString entryRefusal(const Entry &entry)
{
    // One message covers both required fields. The date, category, payment method, vendor and
    // receipt number are not checked here.
    if (entry.description.trimmed().isEmpty() || !isValidAmount(entry.amount))
        return formMessage;
    return {};
}

QJsonObject createBody(const Entry &entry, const QString &requestId)
{
    // The amount goes out as text, so it keeps the digits that were typed and is not rounded
    // through a double. Optional fields left blank are sent as empty strings, not omitted.
    return {{u"action"_s, u"create"_s},
            {u"request_id"_s, requestId},
            {u"expense_date"_s, entry.date.toString(u"yyyy-MM-dd"_s)},
            {u"category"_s, entry.category},
            {u"amount"_s, entry.amount.trimmed()},
            {u"description"_s, entry.description.trimmed()},
            {u"payment_method"_s, entry.paymentMethod},
            {u"vendor_name"_s, entry.vendor.trimmed()},
            {u"receipt_no"_s, entry.receiptNo.trimmed()}};
}

QList<double> barFractions(const QList<double> &annual)
{
    // Starting at 1 avoids a division by zero when every month is 0. With 500000, 250000 and 0 the
    // fractions are 1, 0.5 and 0.03; a negative value also ends at the stub.
    double largest = 1;
    for (double value : annual)
        largest = std::max(largest, value);
    QList<double> fractions;
    fractions.reserve(annual.size());
    for (double value : annual)
        fractions.append(std::max(barStub, value / largest));
    return fractions;
}

bool isVoided(const QJsonObject &record)
{
    // A blank text is how some portals write "not voided".
    return !valueText(record.value(u"voided_at"_s)).trimmed().isEmpty();
}

bool canVoid(const QJsonObject &record)
{
    // The source has to match exactly, including case; a record with a different source cannot be
    // voided.
    return !isVoided(record) && valueText(record.value(u"source_system"_s)) == ownSource;
}

} // namespace Expenses
