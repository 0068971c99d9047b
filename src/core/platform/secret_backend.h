#pragma once

#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

// The operating system's protected per-user secret storage (Windows Credential Store / DPAPI,
// macOS Keychain, the Secret Service on Linux). Reading a missing entry gives nothing; every other
// failure is raised as a StateError, so that callers can tell "no secret" from "store broken".
class SecretBackend
{
public:
    virtual ~SecretBackend() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

// The system store through QtKeychain, under the given service name. Its jobs run on a thread of
// their own, which ends with the application object or with stopSystemSecretStore().
std::shared_ptr<SecretBackend> makeSystemSecretBackend(const QString &service);

// Ends the system store's thread, when no job will follow. For whoever takes the store's session
// bus away before the application object ends (on Linux, the bus connection ends the process when
// its bus goes away while the thread still listens).
void stopSystemSecretStore();
