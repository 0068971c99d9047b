#pragma once

#include <QJsonValue>
#include <QString>

// Texts that every screen and document shows for the portal's loosely typed values.
// All of them are pure and accept any value without failing.

// Rupiah: "Rp " with dot-grouped digits, rounded half away from zero; "-Rp 1.500" for negatives.
QString idr(const QJsonValue &value);
QString idr(double value);

// "05 Agu 2024"; a text that is no date comes back unchanged; absent or empty gives "-".
QString fmtDate(const QJsonValue &value);
// "05 Agu 2024, 14:03"; same fallbacks as fmtDate.
QString fmtDateTime(const QJsonValue &value);
// The value as text (untrimmed), or "-" when absent or blank.
QString compactName(const QJsonValue &value);

// Reads an amount typed by a user in Indonesian ("1.500,50", "Rp 150.000") or plain ("1500.5")
// form. Anything that is not a finite number reads as 0.
double parseAmount(const QString &input);

// An amount written into an input so that it reads back exactly: a whole amount as plain digits
// ("175000"), one with a fraction in the Indonesian form with its cents ("153.562,50"). Rounding
// a fractional amount to whole rupiah would leave cents owing, or ask for more than is owed.
QString exactAmountText(double amount);

// Rupiah with their cents where there are any: whole amounts as idr gives them ("Rp 175.000"),
// others with two decimals ("Rp 153.562,50"), so that a balance of a few cents never reads as
// "Rp 0" beside the exact amount it asks for.
QString idrExact(double amount);

// Text of a JSON value as the portal meant it: texts as they are, whole numbers without a
// fraction, booleans as "true"/"false"; null and absent give an empty text.
QString valueText(const QJsonValue &value);
