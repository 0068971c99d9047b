#include "core/platform/secret_backend.h"

#include "core/state_error.h"

#include <QPointer>

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Releases a keychain job after its coroutine is done with it; the job may still be inside its
// own signal emission when the awaiting coroutine resumes.
struct JobRelease
{
    QKeychain::Job *job;
    ~JobRelease() { job->deleteLater(); }
};

// Starts a job and waits for its end, also when it ends before the wait begins.
QCoro::Task<void> run(QKeychain::Job *job)
{
    bool done = false;
    const auto connection = QObject::connect(job, &QKeychain::Job::finished, job, [&done] { done = true; });
    job->start();
    if (!done)
        co_await qCoro(job, &QKeychain::Job::finished);
    QObject::disconnect(connection);
}

class KeychainSecretBackend final : public SecretBackend
{
public:
    explicit KeychainSecretBackend(QString service)
        : m_service(std::move(service))
    {
    }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        auto *job = new QKeychain::ReadPasswordJob(m_service);
        JobRelease release{job};
        job->setAutoDelete(false);
        job->setKey(key);
        co_await run(job);
        if (job->error() == QKeychain::EntryNotFound)
            co_return std::nullopt;
        if (job->error() != QKeychain::NoError)
            throw StateError(u"Penyimpanan aman tidak dapat dibaca: "_s + job->errorString());
        co_return job->textData();
    }

    QCoro::Task<void> write(QString key, QString value) override
    {
        auto *job = new QKeychain::WritePasswordJob(m_service);
        JobRelease release{job};
        job->setAutoDelete(false);
        job->setKey(key);
        job->setTextData(value);
        co_await run(job);
        if (job->error() != QKeychain::NoError)
            throw StateError(u"Penyimpanan aman tidak dapat ditulis: "_s + job->errorString());
    }

    QCoro::Task<void> remove(QString key) override
    {
        auto *job = new QKeychain::DeletePasswordJob(m_service);
        JobRelease release{job};
        job->setAutoDelete(false);
        job->setKey(key);
        co_await run(job);
        if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
            throw StateError(u"Penyimpanan aman tidak dapat dihapus: "_s + job->errorString());
    }

private:
    QString m_service;
};

} // namespace

std::shared_ptr<SecretBackend> makeSystemSecretBackend(const QString &service)
{
    return std::make_shared<KeychainSecretBackend>(service);
}
