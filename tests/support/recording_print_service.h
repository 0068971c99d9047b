#pragma once

#include "core/state_error.h"
#include "ui/print_service.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <coroutine>
#include <optional>
#include <vector>

// A print service for tests: it records every job instead of opening the system print dialog.
// With holdJobs set, each print stays "in the print dialog" until release(); with a failure
// set, each print fails with a StateError carrying that text.
class RecordingPrintService final : public PrintService
{
public:
    struct Job
    {
        QPointer<QWidget> parent;
        PrintJob job;
    };

    QList<Job> jobs;
    bool holdJobs = false;
    std::optional<QString> failure;

    // The number of prints that are waiting for release().
    int waiting() const { return static_cast<int>(m_waiting.size()); }

    // Finishes every held print, as if the user closed the print dialog.
    void release()
    {
        const std::vector<std::coroutine_handle<>> waiting = std::move(m_waiting);
        m_waiting.clear();
        for (std::coroutine_handle<> handle : waiting)
            handle.resume();
    }

    QCoro::Task<void> print(QWidget *parent, PrintJob job) override
    {
        Job recorded;
        recorded.parent = parent;
        recorded.job = std::move(job);
        jobs.append(recorded);
        co_await Hold{this};
        if (failure)
            throw StateError(*failure);
    }

private:
    struct Hold
    {
        RecordingPrintService *service;
        bool await_ready() const noexcept { return !service->holdJobs; }
        void await_suspend(std::coroutine_handle<> handle) { service->m_waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };

    std::vector<std::coroutine_handle<>> m_waiting;
};
