#pragma once

#include <QDialog>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <optional>

// Opens a dialog with open() and lets a coroutine wait until it is done, instead of a nested
// exec() inside the coroutine:
//
//     const std::optional<int> result = co_await openAndWait(dialog);
//
// The result is the dialog's result code, or nullopt when the dialog was destroyed before it
// finished (its parent went away, for example). The coroutine is resumed from the event loop
// after the dialog's signal has been delivered, never inside it, so it may release the dialog
// at once; use deleteLater() all the same, since other receivers may still be running.
class DialogAwaiter
{
public:
    explicit DialogAwaiter(QDialog *dialog)
        : m_dialog(dialog)
        , m_state(std::make_shared<State>())
    {
    }

    bool await_ready() const noexcept { return m_dialog.isNull(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        const std::shared_ptr<State> state = m_state;
        // Resuming later rather than inside the signal keeps the coroutine out of the dialog's
        // own call stack (done() and the destructor still run after the signal).
        const auto resumeOnce = [state, handle](std::optional<int> result) {
            if (state->resumed)
                return;
            state->resumed = true;
            state->result = result;
            QObject::disconnect(state->finished);
            QObject::disconnect(state->destroyed);
            QTimer::singleShot(0, [handle] { handle.resume(); });
        };
        state->finished = QObject::connect(m_dialog.data(), &QDialog::finished,
                                           [resumeOnce](int result) { resumeOnce(result); });
        state->destroyed = QObject::connect(m_dialog.data(), &QObject::destroyed,
                                            [resumeOnce] { resumeOnce(std::nullopt); });
        m_dialog->open();
    }

    std::optional<int> await_resume() const noexcept { return m_state->result; }

private:
    struct State
    {
        bool resumed = false;
        std::optional<int> result;
        QMetaObject::Connection finished;
        QMetaObject::Connection destroyed;
    };

    QPointer<QDialog> m_dialog;
    std::shared_ptr<State> m_state;
};

inline DialogAwaiter openAndWait(QDialog *dialog)
{
    return DialogAwaiter(dialog);
}
