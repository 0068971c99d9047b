/*
 * Keeps a request body as a list of entries, searched by key from the front, and writes it out as
 * JSON text. Each entry holds a value for reading and, when the caller supplied JSON text, the raw
 * bytes that toJson() sends instead. insertJson() goes through insert(), so both replace an
 * existing key in place.
 */
#include "core/api/json_body.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Qt writes single values only inside a document; one-element arrays give their exact text.
QByteArray valueJson(const QJsonValue &value)
{
    // The text a becomes ["a"]; cutting the first and last byte leaves "a" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

JsonBody::JsonBody(const QJsonObject &object)
{
    m_entries.reserve(object.size());
    // An object's keys are already unique, so no search for duplicates is needed.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        m_entries.append({it.key(), it.value(), {}});
}

JsonBody::JsonBody(std::initializer_list<std::pair<QString, QJsonValue>> entries)
{
    for (const auto &[key, value] : entries)
        insert(key, value);
}

JsonBody &JsonBody::insert(const QString &key, const QJsonValue &value)
{
    for (auto &entry : m_entries) {
        if (entry.key == key) {
            entry.value = value;
            // Without this, toJson() would still send the earlier raw text instead of the new
            // value.
            entry.json.clear();
            return *this;
        }
    }
    m_entries.append({key, value, {}});
    return *this;
}

JsonBody &JsonBody::insertJson(const QString &key, const QByteArray &json)
{
    const QJsonDocument parsed = QJsonDocument::fromJson('[' + json + ']');
    insert(key, parsed.isArray() && parsed.array().size() == 1 ? parsed.array().first() : QJsonValue());
    // Must follow insert(), which creates the entry or clears its old text.
    m_entries[keys().indexOf(key)].json = json;
    return *this;
}

QJsonValue JsonBody::value(const QString &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.key == key)
            return entry.value;
    }
    return QJsonValue(QJsonValue::Undefined);
}

bool JsonBody::contains(const QString &key) const
{
    // A null value counts as present; an undefined one counts as absent.
    return !value(key).isUndefined();
}

QStringList JsonBody::keys() const
{
    QStringList keys;
    keys.reserve(m_entries.size());
    for (const auto &entry : m_entries)
        keys.append(entry.key);
    return keys;
}

QByteArray JsonBody::toJson() const
{
    QByteArray json = "{";
    for (const Entry &entry : m_entries) {
        if (json.size() > 1)
            json += ',';
        json += valueJson(QJsonValue(entry.key)) + ':' + (entry.json.isEmpty() ? valueJson(entry.value) : entry.json);
    }
    json += '}';
    return json;
}

QJsonObject JsonBody::toObject() const
{
    QJsonObject object;
    for (const Entry &entry : m_entries)
        object.insert(entry.key, entry.value);
    return object;
}
