#pragma once

#include "core/platform/secret_backend.h"

#include <memory>

// The device pairing token in the operating system's protected storage; never in preferences.
class SecurePairingStore
{
public:
    static inline const QString serviceName = QStringLiteral("NOLVARI Zadeduduro System");
    static inline const QString tokenKey = QStringLiteral("nolvari.ms.pairing.token.v1");

    // Over the system's secret store.
    SecurePairingStore();
    // Over a given backend (tests, the demo).
    explicit SecurePairingStore(std::shared_ptr<SecretBackend> backend);

    QCoro::Task<std::optional<QString>> read() const;
    QCoro::Task<void> write(QString token) const;
    QCoro::Task<void> remove() const;

private:
    std::shared_ptr<SecretBackend> m_backend;
};
