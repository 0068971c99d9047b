#pragma once

#include "core/api/api_client.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// After a payment request whose answer never came, the portal may or may not have recorded it.
// Before the program offers to send it again, it looks the payment up in the portal's
// transaction history: a transaction of the same patient, of the same amount, leaving the same
// balance, made within half an hour of the lost request on either side (the two clocks may
// disagree), and, for a payment on an invoice, on that invoice.
// What is found is shown to the cashier instead of a resend; only when nothing is found may the
// payment be sent again with its Idempotency-Key. This protects clinics whose portal does not
// honour the key. The checkout and the invoice payment share this piece.
namespace Payments {

// What the lost payment looked like.
struct TransactionLookup
{
    QString noRm;
    // What went into the bill ("amount" of the history row), the same to the cent.
    double amount = 0;
    // 0: any invoice of the patient.
    qint64 invoiceId = 0;
    // The time the lost request was sent (the computer's clock).
    QDateTime sentAt;
    // The balance left after the lost payment ("outstanding_amount" of its history row). An earlier
    // payment of the same amount on the same invoice left a higher one, so it is not taken for the
    // lost one. Rows that carry no balance are matched without it.
    std::optional<double> outstandingAfter;
    // Transaction numbers this counter already saw recorded (its own earlier sales): an earlier
    // sale of the same patient and amount is never taken for the lost one.
    QSet<QString> knownTransactionNos;

    // A lookup needs a patient and an amount; without them it would match unrelated payments.
    bool isUsable() const;
};

// How far before or after the lost request a transaction may lie and still be the lost one: the
// portal's clock may run a little behind or ahead of the computer's.
inline constexpr int lookBackMinutes = 30;

// The first row of a history page (newest first) that is the lost payment, or nothing.
std::optional<QJsonObject> findRecordedTransaction(const QList<QJsonObject> &rows, const TransactionLookup &lookup);

// Searches the history for the patient's record number and matches its first page. A failure of
// the request is raised.
QCoro::Task<std::optional<QJsonObject>> lookUpRecordedTransaction(ApiClient api, TransactionLookup lookup);

// "Transaksi ini sudah tercatat: TRX-NVR-260007 · 14 Mar 2026, 10:22 · Rp 150.000".
QString recordedTransactionText(const QJsonObject &transaction);
// "Transaksi serupa: TRX-NVR-260007 · 14 Mar 2026, 10:22 · Rp 150.000", before the cashier has
// said whether it is the lost one.
QString foundTransactionText(const QJsonObject &transaction);

} // namespace Payments
