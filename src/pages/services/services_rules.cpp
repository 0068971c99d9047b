/*
 * Turns raw fields of a catalogue entry into table text, with a dash where nothing readable
 * remains.
 */
#include "pages/services/services_rules.h"

#include "core/format/format.h"
#include "core/json/record_read.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace ServicesRules {

QString componentsText(const QJsonObject &service)
{
    QStringList names;
    for (const QJsonObject &component : readRecords(service.value(u"components"_s))) {
        const QString name = valueText(component.value(u"service_name"_s)).trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names.isEmpty() ? u"-"_s : names.join(u", "_s);
}

QString sessionCountText(const QJsonObject &service)
{
    // Trimming comes before the test, so a text of blanks also becomes the dash, and " 3 " shows
    // as "3".
    const QString text = valueText(service.value(u"session_count"_s)).trimmed();
    return text.isEmpty() ? u"-"_s : text;
}

} // namespace ServicesRules
