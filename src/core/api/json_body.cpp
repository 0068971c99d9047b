#include "core/api/json_body.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Qt writes single values only inside a document; one-element arrays give their exact text.
QByteArray valueJson(const QJsonValue &value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

JsonBody::JsonBody(const QJsonObject &object)
{
    m_entries.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        m_entries.append({it.key(), it.value()});
}

JsonBody::JsonBody(std::initializer_list<std::pair<QString, QJsonValue>> entries)
{
    for (const auto &[key, value] : entries)
        insert(key, value);
}

JsonBody &JsonBody::insert(const QString &key, const QJsonValue &value)
{
    for (auto &entry : m_entries) {
        if (entry.first == key) {
            entry.second = value;
            return *this;
        }
    }
    m_entries.append({key, value});
    return *this;
}

QJsonValue JsonBody::value(const QString &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return entry.second;
    }
    return QJsonValue(QJsonValue::Undefined);
}

bool JsonBody::contains(const QString &key) const
{
    return !value(key).isUndefined();
}

QStringList JsonBody::keys() const
{
    QStringList keys;
    keys.reserve(m_entries.size());
    for (const auto &entry : m_entries)
        keys.append(entry.first);
    return keys;
}

QByteArray JsonBody::toJson() const
{
    QByteArray json = "{";
    for (const auto &[key, value] : m_entries) {
        if (json.size() > 1)
            json += ',';
        json += valueJson(QJsonValue(key)) + ':' + valueJson(value);
    }
    json += '}';
    return json;
}

QJsonObject JsonBody::toObject() const
{
    QJsonObject object;
    for (const auto &[key, value] : m_entries)
        object.insert(key, value);
    return object;
}
