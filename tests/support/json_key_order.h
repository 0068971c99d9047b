#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// The keys of a JSON object text at its top level, in the order in which they were written.
// QJsonObject sorts its keys, so a test that checks the order of a request body reads the raw
// bytes with this. Texts are skipped with their escapes; anything nested is skipped whole.
inline QStringList keyOrder(const QByteArray &json)
{
    QStringList keys;
    int depth = 0;
    bool expectKey = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '"') {
            const qsizetype start = i;
            for (++i; i < json.size() && json.at(i) != '"'; ++i) {
                if (json.at(i) == '\\')
                    ++i;
            }
            if (depth == 1 && expectKey) {
                // The key's text decoded as JSON, escapes included.
                keys.append(QJsonDocument::fromJson("[" + json.mid(start, i - start + 1) + "]")
                                .array()
                                .first()
                                .toString());
                expectKey = false;
            }
        } else if (c == '{' || c == '[') {
            ++depth;
            expectKey = depth == 1 && c == '{';
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}
