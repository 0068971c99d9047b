/*
 * Tells scanned card payloads from hand-typed record numbers; both public functions rely on the
 * same check in cardParts.
 */
#include "pages/visits/kip_scan.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

// The parts of a card payload, or nothing when the text is not one.
std::optional<QStringList> cardParts(const QString &text)
{
    const QStringList parts = text.trimmed().split(u'|');
    // "NV-KIP|K1|123" just passes with three parts, which also makes at(1) and at(2) valid for the
    // callers.
    if (parts.size() < 3)
        return std::nullopt;
    const QString prefix = parts.first().trimmed().toUpper();
    if (prefix != u"NV-KIP"_s && prefix != u"NV-KIB"_s)
        return std::nullopt;
    return parts;
}

} // namespace

namespace KipScan {

std::optional<QString> medicalRecordFromKip(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const std::optional<QStringList> parts = cardParts(trimmed);
    if (!parts)
        return trimmed;
    const QString record = parts->at(2).trimmed();
    // An empty third part yields nothing here, so the raw payload is not mistaken for a record
    // number.
    if (record.isEmpty())
        return std::nullopt;
    return record;
}

QString clinicCodeFromKip(const QString &text)
{
    const std::optional<QStringList> parts = cardParts(text);
    return parts ? parts->at(1).trimmed().toUpper() : QString();
}

} // namespace KipScan
