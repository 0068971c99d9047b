#pragma once

#include <QString>

// The clinic's contact e-mail and town as printed on invoices. Both are preferences (QSettings
// keys "clinic/contact_email" and "clinic/town") so that a clinic can set its own without a new
// build; absent or blank values give the defaults below.
struct ClinicIdentity
{
    static constexpr auto emailKey = "clinic/contact_email";
    static constexpr auto townKey = "clinic/town";
    static QString defaultEmail();
    static QString defaultTown();

    QString email;
    QString town;

    // Reads the preferences of the current user.
    static ClinicIdentity fromSettings();
};
