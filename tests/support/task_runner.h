#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// Runs a task to its end inside the test's event loop. QCoro::waitFor() blocks for ever when a
// task throws, so the task is awaited inside a wrapper coroutine that catches the exception
// into the result; a task that does not finish within the limit fails the run.
template<typename T>
struct TaskResult
{
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;

    bool ok() const { return finished && !error; }
    // Rethrows the failure as its concrete type so that a test can catch what it expects.
    void rethrow() const
    {
        if (error)
            std::rethrow_exception(error);
    }
};

template<>
struct TaskResult<void>
{
    std::exception_ptr error;
    bool finished = false;

    bool ok() const { return finished && !error; }
    void rethrow() const
    {
        if (error)
            std::rethrow_exception(error);
    }
};

namespace testsupport {

template<typename T>
QCoro::Task<void> awaitInto(QCoro::Task<T> task, std::shared_ptr<TaskResult<T>> result)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            result->value.emplace(co_await std::move(task));
    } catch (...) {
        result->error = std::current_exception();
    }
    result->finished = true;
}

} // namespace testsupport

template<typename T>
TaskResult<T> runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    auto result = std::make_shared<TaskResult<T>>();
    auto wrapper = testsupport::awaitInto<T>(std::move(task), result);
    QDeadlineTimer deadline(limit);
    while (!result->finished && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return *result;
}

// Takes the exception of a failed result as type E, or nullopt when it failed otherwise.
template<typename E, typename T>
std::optional<E> failureAs(const TaskResult<T> &result)
{
    if (!result.error)
        return std::nullopt;
    try {
        std::rethrow_exception(result.error);
    } catch (const E &error) {
        return error;
    } catch (...) {
        return std::nullopt;
    }
}
