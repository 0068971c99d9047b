#include "core/session/secure_pairing_store.h"

SecurePairingStore::SecurePairingStore()
    : m_backend(makeSystemSecretBackend(serviceName))
{
}

SecurePairingStore::SecurePairingStore(std::shared_ptr<SecretBackend> backend)
    : m_backend(std::move(backend))
{
}

// The backend is kept alive by the copy of the shared pointer that each call takes, so the store
// may go away while a call is still running.
namespace {
QCoro::Task<std::optional<QString>> readFrom(std::shared_ptr<SecretBackend> backend)
{
    co_return co_await backend->read(SecurePairingStore::tokenKey);
}
QCoro::Task<void> writeTo(std::shared_ptr<SecretBackend> backend, QString token)
{
    co_await backend->write(SecurePairingStore::tokenKey, token);
}
QCoro::Task<void> removeFrom(std::shared_ptr<SecretBackend> backend)
{
    co_await backend->remove(SecurePairingStore::tokenKey);
}
} // namespace

QCoro::Task<std::optional<QString>> SecurePairingStore::read() const
{
    return readFrom(m_backend);
}

QCoro::Task<void> SecurePairingStore::write(QString token) const
{
    return writeTo(m_backend, std::move(token));
}

QCoro::Task<void> SecurePairingStore::remove() const
{
    return removeFrom(m_backend);
}
