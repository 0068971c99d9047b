#pragma once

#include <QScrollArea>

#include <functional>

class QLabel;
class QPushButton;

// Shown instead of a list that failed to load: a pink-red panel with a hard shadow, the title
// "Data belum dapat dimuat", the failure's message and a "Coba Lagi" button that runs the retry.
class ErrorState final : public QScrollArea
{
    Q_OBJECT

public:
    explicit ErrorState(const QString &message, std::function<void()> retry = {}, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const;
    QPushButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    // After the retry action has run.
    void retried();

private:
    QLabel *m_message;
    QPushButton *m_retry;
    std::function<void()> m_action;
};
