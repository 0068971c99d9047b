#pragma once

#include <QList>
#include <QWidget>

class FlowLayout;
class QLabel;

// The top of every page: the title in the heading face, a muted subtitle under it and, at the
// right, the page's actions, which wrap onto further lines when the window is narrow.
class PageHeader final : public QWidget
{
    Q_OBJECT

public:
    explicit PageHeader(const QString &title, const QString &subtitle = QString(),
                        const QList<QWidget *> &actions = {}, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    // Appends a control to the actions; the header takes ownership of it.
    void addActionWidget(QWidget *action);

    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QWidget *actionsArea() const { return m_actions; }

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_actions;
    FlowLayout *m_actionsLayout;
};
