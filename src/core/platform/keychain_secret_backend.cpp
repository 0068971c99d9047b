#include "core/platform/secret_backend.h"
#include "core/state_error.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QThread>
#include <functional>
#include <qt6keychain/keychain.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct JobOutcome
{
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QString text; // a read job's secret
};

// Every job of the store runs on one thread of its own, for the whole program. On Linux a read
// opens an encrypted session with the Secret Service (a Diffie-Hellman exchange and several D-Bus
// round trips): on the window's thread that held back the first screen by 15-25 ms at every
// start, and a slow or prompting keyring would stall the window. One thread for all stores,
// because the keychain library queues its jobs on an object that stays in the thread where the
// first job was made. It ends with the application object.
QThread *storeThread = nullptr;
QObject *storeContext = nullptr;

QObject *storeThreadContext()
{
    if (!storeContext) {
        storeThread = new QThread;
        storeThread->setObjectName(u"secret-store"_s);
        storeContext = new QObject;
        storeContext->moveToThread(storeThread);
        QObject::connect(storeThread, &QThread::finished, storeContext, &QObject::deleteLater);
        storeThread->start();
        qAddPostRoutine(stopSystemSecretStore);
    }
    return storeContext;
}

class KeychainSecretBackend final : public SecretBackend
{
public:
    explicit KeychainSecretBackend(QString service)
        : m_service(std::move(service))
    {}

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        QCoro::Task<JobOutcome> running = run([service = m_service, key] {
            auto *job = new QKeychain::ReadPasswordJob(service);
            job->setKey(key);
            return job;
        });
        const JobOutcome outcome = co_await std::move(running);
        if (outcome.error == QKeychain::EntryNotFound)
            co_return std::nullopt;
        if (outcome.error != QKeychain::NoError)
            throw StateError(u"Penyimpanan aman tidak dapat dibaca: "_s + outcome.errorText);
        co_return outcome.text;
    }

    QCoro::Task<void> write(QString key, QString value) override
    {
        QCoro::Task<JobOutcome> running = run([service = m_service, key, value] {
            auto *job = new QKeychain::WritePasswordJob(service);
            job->setKey(key);
            job->setTextData(value);
            return job;
        });
        const JobOutcome outcome = co_await std::move(running);
        if (outcome.error != QKeychain::NoError)
            throw StateError(u"Penyimpanan aman tidak dapat ditulis: "_s + outcome.errorText);
    }

    QCoro::Task<void> remove(QString key) override
    {
        QCoro::Task<JobOutcome> running = run([service = m_service, key] {
            auto *job = new QKeychain::DeletePasswordJob(service);
            job->setKey(key);
            return job;
        });
        const JobOutcome outcome = co_await std::move(running);
        if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
            throw StateError(u"Penyimpanan aman tidak dapat dihapus: "_s + outcome.errorText);
    }

private:
    // Makes the job on the store's thread, runs it there and hands its outcome back to the
    // caller's thread. The secret itself crosses only inside the outcome, never a log.
    QCoro::Task<JobOutcome> run(std::function<QKeychain::Job *()> makeJob)
    {
        auto promise = std::make_shared<QPromise<JobOutcome>>();
        QFuture<JobOutcome> future = promise->future();
        promise->start();
        QMetaObject::invokeMethod(
            storeThreadContext(),
            [makeJob = std::move(makeJob), promise] {
                QKeychain::Job *job = makeJob();
                job->setAutoDelete(false);
                QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job *done) {
                    JobOutcome outcome{done->error(), done->errorString(), {}};
                    if (auto *reader = qobject_cast<QKeychain::ReadPasswordJob *>(done))
                        outcome.text = reader->textData();
                    promise->addResult(outcome);
                    promise->finish();
                    // The job may still be inside its own signal emission.
                    done->deleteLater();
                });
                job->start();
            },
            Qt::QueuedConnection);

        QFutureWatcher<JobOutcome> watcher;
        watcher.setFuture(future);
        if (!future.isFinished())
            co_await qCoro(&watcher, &QFutureWatcherBase::finished);
        // A job dropped unfinished (the program closing) leaves no result.
        if (future.resultCount() == 0)
            co_return JobOutcome{QKeychain::OtherError, u"penyimpanan aman ditutup"_s, {}};
        co_return future.result();
    }

    QString m_service;
};

} // namespace

void stopSystemSecretStore()
{
    if (!storeThread)
        return;
    storeThread->quit();
    storeThread->wait();
    delete storeThread;
    storeThread = nullptr;
    storeContext = nullptr;
}

std::shared_ptr<SecretBackend> makeSystemSecretBackend(const QString &service)
{
    return std::make_shared<KeychainSecretBackend>(service);
}
