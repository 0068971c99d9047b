#pragma once

#include "core/platform/secret_backend.h"
#include "core/state_error.h"
#include "support/answer_gate.h"

#include <QHash>

#include <QCoroSignal>
#include <QCoroTimer>

#include <chrono>
#include <memory>

// An in-memory secret store whose failures a test can switch on.
class MemorySecretBackend final : public SecretBackend
{
public:
    QHash<QString, QString> entries;
    bool failRead = false;
    bool failWrite = false;
    bool failRemove = false;
    int writes = 0;
    int removals = 0;
    // How long a read takes, like a keyring that first asks for its password.
    std::chrono::milliseconds readDelay{0};
    // When set, a read waits until the test opens the gate (then the delay runs).
    std::shared_ptr<AnswerGate> readGate;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (const std::shared_ptr<AnswerGate> gate = readGate; gate && !gate->isOpen())
            co_await qCoro(gate.get(), &AnswerGate::opened);
        if (readDelay.count() > 0) {
            QCoro::Task<> waiting = QCoro::sleepFor(readDelay);
            co_await std::move(waiting);
        }
        if (failRead)
            throw StateError(QStringLiteral("penyimpanan rusak"));
        if (!entries.contains(key))
            co_return std::nullopt;
        co_return entries.value(key);
    }

    QCoro::Task<void> write(QString key, QString value) override
    {
        if (failWrite)
            throw StateError(QStringLiteral("penyimpanan penuh"));
        ++writes;
        entries.insert(key, value);
        co_return;
    }

    QCoro::Task<void> remove(QString key) override
    {
        if (failRemove)
            throw StateError(QStringLiteral("penyimpanan terkunci"));
        ++removals;
        entries.remove(key);
        co_return;
    }
};
