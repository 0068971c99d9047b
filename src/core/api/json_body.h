#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <initializer_list>
#include <utility>

// A request body that keeps its keys in the order in which they were inserted; QJsonObject
// sorts them. A QJsonObject converts to it implicitly (in its own order), so callers that do
// not care about the order pass objects as before.
class JsonBody
{
public:
    JsonBody() = default;
    JsonBody(const QJsonObject &object); // NOLINT(google-explicit-constructor): deliberate
    // {{"action", "quote"}, {"no_rm", ...}} keeps the order as written.
    JsonBody(std::initializer_list<std::pair<QString, QJsonValue>> entries);

    // Appends the key, or replaces its value in place when it is already there.
    JsonBody &insert(const QString &key, const QJsonValue &value);
    // A value given as JSON text that the caller wrote in its own order (a list of ordered
    // objects); it must be valid JSON.
    JsonBody &insertJson(const QString &key, const QByteArray &json);
    QJsonValue value(const QString &key) const;
    bool contains(const QString &key) const;
    QStringList keys() const;

    // Compact JSON text with the keys in insertion order.
    QByteArray toJson() const;
    QJsonObject toObject() const;

private:
    struct Entry
    {
        QString key;
        QJsonValue value;
        QByteArray json; // set for values given as JSON text
    };
    QList<Entry> m_entries;
};
