#pragma once

#include "core/api/api_number.h"
#include "core/format/format.h"
#include "support/scripted_portal.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

// A clinic as the cashier page sees it through a scripted portal: a catalogue, patients, the
// cashier context of an employee, a small quote rule and plausible checkout answers, so that the
// page's figures come from answers the way they do from the real portal.
namespace cashierfixture {

using namespace Qt::Literals::StringLiterals;

inline const QString servicesPath = u"/api/v1/services.php"_s;
inline const QString cashierPath = u"/api/v1/ms/cashier.php"_s;
inline const QString patientsPath = u"/api/v1/ms/patients.php"_s;

inline QJsonObject service(const QJsonValue &id, const QString &code, const QString &name,
                           const QString &type, const QString &offering, const QJsonValue &price)
{
    return {{u"id"_s, id},
            {u"service_code"_s, code},
            {u"service_name"_s, name},
            {u"service_type_label"_s, type},
            {u"offering_type"_s, offering},
            {u"base_price"_s, price}};
}

inline QJsonArray catalogue()
{
    return {
        service(11, u"TW-01"_s, u"Terapi Wicara"_s, u"Terapi"_s, u"Sesi"_s, 175000),
        service(12, u"OT-01"_s, u"Okupasi Terapi"_s, u"Terapi"_s, u"Sesi"_s, u"200000.00"_s),
        service(13, u"SI-01"_s, u"Sensori Integrasi"_s, u"Terapi"_s, u"Sesi"_s, 185000),
        service(14, u"FT-01"_s, u"Fisioterapi Anak"_s, u"Terapi"_s, u"Sesi"_s, 190000),
        service(21, u"pkt-tw8"_s, u"Paket Terapi Wicara 8 Sesi"_s, u"Paket Hemat"_s, u"Paket"_s, 1300000),
        service(31, u"ASM-01"_s, u"Asesmen Tumbuh Kembang"_s, u"Asesmen"_s, u"Sekali"_s, 350000),
    };
}

inline QJsonObject patient(const QString &noRm, const QString &name, const QJsonValue &phone)
{
    return {{u"id"_s, noRm.toInt()}, {u"no_rm"_s, noRm}, {u"nama_pasien"_s, name}, {u"no_telp"_s, phone}};
}

inline QJsonArray patients()
{
    return {
        patient(u"000812"_s, u"Alya Putri Ramadhani"_s, u"081234567890"_s),
        patient(u"000655"_s, u"Muhammad Rafa Aditya"_s, u"085711223344"_s),
        patient(u"001207"_s, u"Kenzo Hartanto"_s, QJsonValue::Null),
    };
}

inline QJsonObject openShift()
{
    return {{u"shift_name"_s, u"Shift Pagi"_s},
            {u"shift_code"_s, u"PAGI"_s},
            {u"session_code"_s, u"KSR-260805-01"_s}};
}

inline QJsonObject pointSettings(int enabled = 1)
{
    return {{u"points_enabled"_s, enabled},      {u"point_value_rupiah"_s, 1000},
            {u"earn_basis_rupiah"_s, 100000},    {u"earn_points"_s, 10},
            {u"transaction_prefix"_s, u"TRX"_s}, {u"transaction_digits"_s, 4}};
}

// The context of an employee with an open shift, for the given patient record number.
inline QJsonObject openContext(const QString &noRm)
{
    QJsonObject data{{u"cashier_can_transact"_s, true},
                     {u"cashier_shift"_s, openShift()},
                     {u"settings"_s, pointSettings()}};
    if (noRm == u"000812"_s) {
        data.insert(u"points_balance"_s, 120);
        data.insert(u"sktm"_s,
                    QJsonArray{QJsonObject{
                        {u"sktm_no"_s, u"SKTM/2026/014"_s},
                        {u"services"_s, QJsonArray{QJsonObject{{u"service_name"_s, u"Terapi Wicara"_s}},
                                                   QJsonObject{{u"service_name"_s, u"Okupasi Terapi"_s}}}}}});
    } else if (noRm == u"000655"_s) {
        data.insert(u"points_balance"_s, u"45"_s);
        data.insert(u"sktm"_s, QJsonArray());
    }
    return data;
}

inline QJsonObject lockedContext()
{
    return {{u"cashier_can_transact"_s, false},
            {u"cashier_block_reason"_s, u"Shift Kasir belum dibuka untuk ID Karyawan ini."_s},
            {u"attendance"_s,
             QJsonObject{{u"attendance"_s, QJsonObject{{u"status_label"_s, u"Hadir"_s},
                                                       {u"check_in"_s, u"2026-08-05 07:52:10"_s}}}}}};
}

inline ScriptedAnswer ok(const QJsonObject &data)
{
    return ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}, {u"data"_s, data}});
}

// The portal's quote in a few lines: SKTM halves the covered services of patient 000812, then the
// manual percent and amount, the voucher "HEMAT10" (10 %), and points at Rp 1.000 each, capped
// by the balance and the total; never below zero.
inline QJsonObject quoteFor(const QJsonObject &body)
{
    QHash<QString, QJsonObject> byId;
    for (const QJsonValue &entry : catalogue())
        byId.insert(valueText(entry.toObject().value(u"id"_s)), entry.toObject());

    const QString noRm = body.value(u"no_rm"_s).toString();
    double gross = 0;
    double sktm = 0;
    for (const QJsonValue &item : body.value(u"items"_s).toArray()) {
        const QJsonObject line = item.toObject();
        const QJsonObject entry = byId.value(valueText(line.value(u"service_catalog_id"_s)));
        const double amount =
            apiNumber(entry.value(u"base_price"_s)).value_or(0) * line.value(u"quantity"_s).toInt();
        gross += amount;
        const QString name = entry.value(u"service_name"_s).toString();
        if (noRm == u"000812"_s && (name == u"Terapi Wicara"_s || name == u"Okupasi Terapi"_s))
            sktm += amount * 0.5;
    }
    double rest = gross - sktm;
    const double percent = body.value(u"manual_discount_percent"_s).toDouble();
    const double percentAmount = std::round(rest * percent / 100.0);
    rest -= percentAmount;
    const double manual = std::min(rest, body.value(u"manual_discount_amount"_s).toDouble());
    rest -= manual;
    QJsonObject data{{u"gross_amount"_s, gross},
                     {u"sktm_discount_amount"_s, sktm},
                     {u"manual_discount_percent"_s, percent},
                     {u"manual_percent_amount"_s, percentAmount},
                     {u"manual_discount_amount"_s, manual}};
    const QString voucher = body.value(u"voucher_code"_s).toString();
    if (voucher == u"HEMAT10"_s) {
        const double amount = std::round(rest * 0.1);
        rest -= amount;
        data.insert(u"voucher"_s, QJsonObject{{u"code"_s, voucher}, {u"amount"_s, amount}});
    }
    const double balance = noRm == u"000812"_s ? 120 : (noRm == u"000655"_s ? 45 : 0);
    const double points =
        std::min({body.value(u"points_redeem"_s).toDouble(), balance, std::floor(rest / 1000)});
    data.insert(u"points_used"_s, points);
    data.insert(u"points_discount_amount"_s, points * 1000);
    rest -= points * 1000;
    data.insert(u"grand_total"_s, std::max(0.0, rest));
    return data;
}

// Answers of the cashier routes from the state above. Context, quote and checkout answers may be
// held back by a gate that the test opens when it wants the answer to arrive.
class Clinic
{
public:
    explicit Clinic(ScriptedPortal &portal)
        : m_portal(portal)
    {
        m_portal.onGet(servicesPath,
                       ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}, {u"services"_s, catalogue()}}));
        m_portal.scriptHandler("GET", patientsPath, [](const RecordedRequest &) {
            return ok(QJsonObject{{u"rows"_s, patients()}, {u"total"_s, 3}, {u"page"_s, 1}, {u"pages"_s, 1}});
        });
        m_portal.scriptHandler("GET", cashierPath, [this](const RecordedRequest &request) {
            ScriptedAnswer answer =
                ok(m_context ? *m_context : openContext(request.queryValue(u"no_rm"_s).value_or(QString())));
            if (m_contextGate)
                answer.heldBy(m_contextGate);
            return answer;
        });
        m_portal.scriptHandler("POST", cashierPath, [this](const RecordedRequest &request) {
            const QJsonObject body = request.json.value_or(QJsonObject());
            if (body.value(u"action"_s).toString() == u"checkout"_s)
                return checkoutAnswer(body);
            const QString voucher = body.value(u"voucher_code"_s).toString();
            if (!voucher.isEmpty() && voucher != u"HEMAT10"_s) {
                return ScriptedAnswer::json(
                           QJsonObject{
                               {u"ok"_s, false},
                               {u"message"_s, QString(u"Voucher "_s + voucher +
                                                      u" tidak ditemukan atau sudah tidak berlaku."_s)}},
                           422);
            }
            QJsonObject data = quoteFor(body);
            if (m_totalOverrides.size() > 0)
                data.insert(u"grand_total"_s, m_totalOverrides.takeFirst());
            ScriptedAnswer answer = ok(data);
            if (m_quoteGate)
                answer.heldBy(m_quoteGate);
            return answer;
        });
    }

    // What happens to the checkouts that follow: an answer as the portal would give, no answer
    // at all, or the connection closed without one.
    enum class Loss
    {
        None,
        CloseConnection,
        NeverRespond
    };
    void setCheckoutLoss(Loss loss) { m_loss = loss; }
    // The next checkouts get these answers, in order, before the plausible ones.
    void queueCheckoutAnswers(QList<ScriptedAnswer> answers) { m_checkoutAnswers = std::move(answers); }
    // Plausible checkout answers asked for from now on wait until the gate opens.
    void holdCheckouts(std::shared_ptr<AnswerGate> gate) { m_checkoutGate = std::move(gate); }

    // A plausible answer of the portal for a checkout body: the quote of the fixture and the lines
    // as sent; sales are numbered from 1.
    QJsonObject saleFor(const QJsonObject &body)
    {
        const QJsonObject quote = quoteFor(body);
        const double grand = quote.value(u"grand_total"_s).toDouble();
        double sent = 0;
        QJsonArray payments;
        for (const QJsonValue &value : body.value(u"payments"_s).toArray()) {
            const QJsonObject payment = value.toObject();
            sent += payment.value(u"amount"_s).toDouble();
            payments.append(payment);
        }
        const double paid = std::min(sent, grand);
        ++m_sales;
        return {{u"transaction_no"_s, u"TRX-26%1"_s.arg(m_sales, 4, 10, QChar(u'0'))},
                {u"invoice_no"_s, u"INV/26/%1"_s.arg(m_sales, 5, 10, QChar(u'0'))},
                {u"invoice_id"_s, m_sales},
                {u"transaction_type"_s, body.value(u"transaction_type"_s)},
                {u"patient_name"_s, body.value(u"patient_name"_s)},
                {u"no_rm"_s, body.value(u"no_rm"_s)},
                {u"amount_paid"_s, paid},
                {u"amount_received"_s, sent},
                {u"change_amount"_s, sent - paid},
                {u"outstanding_amount"_s, grand - paid},
                {u"due_at"_s, body.value(u"due_at"_s)},
                {u"paid_at"_s, u"2026-08-05 10:00:00"_s},
                {u"cashier_name"_s, u"Sari Lestari"_s},
                {u"payments"_s, payments},
                {u"quote"_s, quote}};
    }

    // Every later context answer is this one, whatever the patient.
    void setContext(std::optional<QJsonObject> context) { m_context = std::move(context); }
    // Context answers asked for from now on wait until the gate opens (none: they go at once).
    void holdContexts(std::shared_ptr<AnswerGate> gate) { m_contextGate = std::move(gate); }
    // Quote answers asked for from now on wait until the gate opens.
    void holdQuotes(std::shared_ptr<AnswerGate> gate) { m_quoteGate = std::move(gate); }
    // The next quotes answer these totals instead of the computed ones (to tell answers apart).
    void overrideNextTotals(QList<double> totals) { m_totalOverrides = std::move(totals); }

    QList<RecordedRequest> quotes() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : m_portal.requestsTo(cashierPath)) {
            if (request.method == "POST" && request.jsonValue(u"action"_s).toString() == u"quote"_s)
                found.append(request);
        }
        return found;
    }
    QList<RecordedRequest> checkouts() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : m_portal.requestsTo(cashierPath)) {
            if (request.method == "POST" && request.jsonValue(u"action"_s).toString() == u"checkout"_s)
                found.append(request);
        }
        return found;
    }
    QList<RecordedRequest> contextRequests() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : m_portal.requestsTo(cashierPath)) {
            if (request.method == "GET")
                found.append(request);
        }
        return found;
    }

private:
    ScriptedAnswer checkoutAnswer(const QJsonObject &body)
    {
        if (m_loss == Loss::CloseConnection)
            return ScriptedAnswer::closeConnection();
        if (m_loss == Loss::NeverRespond)
            return ScriptedAnswer::neverRespond();
        if (!m_checkoutAnswers.isEmpty())
            return m_checkoutAnswers.takeFirst();
        ScriptedAnswer answer = ok(saleFor(body));
        if (m_checkoutGate)
            answer.heldBy(m_checkoutGate);
        return answer;
    }

    ScriptedPortal &m_portal;
    Loss m_loss = Loss::None;
    QList<ScriptedAnswer> m_checkoutAnswers;
    std::shared_ptr<AnswerGate> m_checkoutGate;
    int m_sales = 0;
    std::optional<QJsonObject> m_context;
    std::shared_ptr<AnswerGate> m_contextGate;
    std::shared_ptr<AnswerGate> m_quoteGate;
    QList<double> m_totalOverrides;
};

} // namespace cashierfixture
