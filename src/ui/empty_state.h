#pragma once

#include "ui/icons.h"

#include <QWidget>

class QLabel;

// Shown instead of a list that has no rows: a blue square with the icon, a title and a message,
// centred with room around them.
class EmptyState final : public QWidget
{
    Q_OBJECT

public:
    explicit EmptyState(const QString &title, const QString &message, Icons::Code icon = Icons::Inbox,
                        QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setMessage(const QString &message);
    void setIcon(Icons::Code icon);
    Icons::Code icon() const;

    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }

private:
    QLabel *m_title;
    QLabel *m_message;
    Icons::IconLabel *m_icon;
};
