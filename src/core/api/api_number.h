#pragma once

#include <QJsonValue>

#include <optional>

// Reads a portal value as a number: numbers as they are, numeric texts parsed with the dot as
// the decimal point ("12.500" is twelve and a half); anything else is absent. Never fails.
std::optional<double> apiNumber(const QJsonValue &value);
