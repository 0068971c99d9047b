#pragma once

#include "screens/navigation.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;
class SessionController;
class NavButton;

// The window of a logged-in employee: the sidebar with the brand, the menu the role allows and
// the user card; the top bar with the current page's title and the clinic; the page below it.
class MainShell final : public QWidget
{
    Q_OBJECT

public:
    explicit MainShell(SessionController *controller, QWidget *parent = nullptr);

    const QList<NavItem> &visibleItems() const { return m_items; }
    QString selectedKey() const { return m_selectedKey; }
    QWidget *currentPage() const { return m_page; }

    // Chooses a menu entry as a click does; the entry's page is built afresh.
    void select(const QString &key);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *sidebar();
    QWidget *topBar();
    QWidget *userCard();
    QWidget *buildPage(const NavItem &item);
    void showCurrent();
    // The arrow keys in the menu: the focus moves by step entries (clamped to the ends).
    void stepNavigation(NavButton *from, int step);
    void focusNavigation(NavButton *button);

    SessionController *m_controller;
    QList<NavItem> m_items; // computed once: a new login opens a new shell
    QString m_selectedKey = QStringLiteral("dashboard");
    QList<NavButton *> m_navButtons;
    QLabel *m_topIcon = nullptr;
    QLabel *m_topTitle = nullptr;
    QVBoxLayout *m_pageLayout = nullptr;
    QWidget *m_page = nullptr;
};
