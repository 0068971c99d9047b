/*
 * Supplies the clinic's contact e-mail and town from the stored preferences, judging each by
 * itself after trimming, so that one can be customised while the other keeps its default.
 */
#include "documents/clinic_identity.h"

#include <QSettings>

using namespace Qt::Literals::StringLiterals;

QString ClinicIdentity::defaultEmail()
{
    return u"admin@nolvari-klinik.id"_s;
}

QString ClinicIdentity::defaultTown()
{
    return u"Jakarta"_s;
}

ClinicIdentity ClinicIdentity::fromSettings()
{
    const QSettings settings;
    const QString email = settings.value(QString::fromLatin1(emailKey)).toString().trimmed();
    const QString town = settings.value(QString::fromLatin1(townKey)).toString().trimmed();
    return {email.isEmpty() ? defaultEmail() : email, town.isEmpty() ? defaultTown() : town};
}
