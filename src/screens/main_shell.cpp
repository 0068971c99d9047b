/*
 * Builds the window of a logged-in employee: a menu, a top bar and one page at a time.
 * visibleNavItems() picks the entries for the session, and sidebar() makes a NavButton for each. A
 * click, or a link inside a page, reaches select(), which stores the key and calls showCurrent();
 * that marks the entry, updates the top bar, drops the old page and has buildPage() make the new
 * one. Arrow keys go through stepNavigation() instead and move only the focus.
 */
#include "screens/main_shell.h"

#include "core/session/session_controller.h"
#include "pages/cashier/cashier_page.h"
#include "pages/cashier_shift/cashier_shift_page.h"
#include "pages/schedules/schedules_page.h"
#include "pages/dashboard/dashboard_page.h"
#include "pages/expenses/expenses_page.h"
#include "pages/invoices/invoices_page.h"
#include "pages/payments/payments_page.h"
#include "pages/patients/patients_page.h"
#include "pages/services/services_page.h"
#include "pages/sktm/sktm_page.h"
#include "pages/patient_services/patient_services_page.h"
#include "pages/visits/visits_page.h"
#include "pages/settings/settings_page.h"
#include "screens/auth_layout.h"
#include "ui/empty_state.h"
#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// One menu entry: icon and label; ink when selected, transparent otherwise. The change of
// background eases over 200 ms. It is a button to the keyboard and to a screen reader: Space or
// Enter chooses it, the arrow keys move to the entry above or below, and a frame marks the focus.
class NavButton final : public QAbstractButton
{
    Q_OBJECT

public:
    // Starts with click focus, so Tab skips the button until the shell gives it StrongFocus. The
    // animation runs m_progress from 0 to 1, and paintEvent() draws the fill from that number.
    NavButton(const NavItem &item, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_item(item)
        , m_animation(new QVariantAnimation(this))
    {
        setObjectName(u"nav_"_s + item.key);
        setText(item.label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(40);
        setAccessibleName(item.label);
        setFocusPolicy(Qt::ClickFocus);
        m_animation->setDuration(200);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_progress = value.toReal();
            update();
        });
        connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT chosen(m_item.key); });
    }

    const NavItem &item() const { return m_item; }
    bool isSelected() const { return m_selected; }

    // The new state counts at once, while the drawn fill catches up over the animation. A button
    // that is not visible jumps to the end value, so the entry chosen during construction is
    // already filled at its first paint.
    void setSelected(bool selected)
    {
        // showCurrent() calls this on each button at every change; without this test the unchanged
        // ones would play their fade again.
        if (selected == m_selected)
            return;
        m_selected = selected;
        // Stopped first, so that start() begins afresh in the new direction: from 0 to 1 when
        // selected, from 1 to 0 when not.
        m_animation->stop();
        m_animation->setDirection(selected ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        if (isVisible()) {
            m_animation->start();
        } else {
            m_progress = selected ? 1.0 : 0.0;
            update();
        }
    }

    QSize sizeHint() const override { return {200, 40}; }

Q_SIGNALS:
    void chosen(const QString &key);
    // Up or Down on the entry: the menu moves the focus by one entry.
    void stepRequested(int step);

protected:
    // The keys handled here return without the base class, which has its own way of moving the
    // focus with arrows. Up and Down only report a step, since the button does not know its
    // neighbours.
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Up:
            Q_EMIT stepRequested(-1);
            return;
        case Qt::Key_Down:
            Q_EMIT stepRequested(1);
            return;
        case Qt::Key_Home:
            // A step larger than the menu, cut to its ends by stepNavigation(): in a menu with
            // indexes 0 to 12, -1000 from index 5 gives 0, and the 1000 of End gives 12.
            Q_EMIT stepRequested(-1000);
            return;
        case Qt::Key_End:
            Q_EMIT stepRequested(1000);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            click();
            return;
        default:
            QAbstractButton::keyPressEvent(event);
        }
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QAbstractButton::focusInEvent(event);
        // paintEvent() draws the frame from hasFocus(), so gaining and losing the focus each ask
        // for a repaint; enterEvent() and leaveEvent() do the same for the hover tint.
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QAbstractButton::focusOutEvent(event);
        update();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moved in by 0.7, half the pen width of 1.4, so the outline is not cut off at the
        // widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7);
        // The progress is the opacity of the fill: at 0.25 the ink is a quarter opaque. The hover
        // tint is left to entries with no fill at all.
        if (m_progress > 0) {
            QColor fill = Theme::Ink;
            fill.setAlphaF(m_progress);
            painter.setPen(QPen(fill, 1.4));
            painter.setBrush(fill);
            painter.drawRoundedRect(box, 3, 3);
        } else if (underMouse()) {
            QColor hover = Theme::Ink;
            hover.setAlphaF(0.08);
            painter.setPen(Qt::NoPen);
            painter.setBrush(hover);
            painter.drawRoundedRect(box, 3, 3);
        }
        // The keyboard focus: an ink frame, a white one inside on the ink of the chosen entry.
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(m_progress > 0.5 ? Theme::Accent : Theme::Ink, 2));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
        }
        // Icon and text change colour in one jump halfway through the fade: at 0.5 they are still
        // ink, just above it they are white, to stand out from the fill.
        const QColor ink = m_progress > 0.5 ? Theme::White : Theme::Ink;
        // Placed for an icon 20 high: in an entry of 40 it starts 10 from the top. It ends at x
        // 32, and the text begins at 42 and has room up to 6 before the right edge.
        painter.drawPixmap(QPoint(12, (height() - 20) / 2),
                           Icons::pixmap(m_item.icon, 20, ink, devicePixelRatioF()));
        painter.setPen(ink);
        painter.setFont(Theme::body(12.5, m_selected ? 900 : 700));
        painter.drawText(QRect(42, 0, width() - 48, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(m_item.label, Qt::ElideRight, width() - 48));
    }

    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    NavItem m_item;
    QVariantAnimation *m_animation;
    // The state asked for; m_progress is the state drawn, and lags behind it while the fade runs.
    bool m_selected = false;
    qreal m_progress = 0.0;
};

MainShell::MainShell(SessionController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(u"mainShell"_s);
    if (m_controller->session())
        m_items = visibleNavItems(*m_controller->session());
    // Replaces the starting key with that of the entry really found, so that select() later
    // compares against the page on show.
    if (const NavItem *item = currentNavItem(m_items, m_selectedKey))
        m_selectedKey = item->key;

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(sidebar());

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(topBar());
    auto *pageArea = new QWidget;
    pageArea->setObjectName(u"pageArea"_s);
    pageArea->setAutoFillBackground(true);
    QPalette palette = pageArea->palette();
    palette.setColor(QPalette::Window, Theme::Background);
    pageArea->setPalette(palette);
    m_pageLayout = new QVBoxLayout(pageArea);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(pageArea, 1);
    row->addLayout(column, 1);

    // Comes last, because it uses the menu buttons, the top bar's labels and the page layout made
    // above.
    showCurrent();
}

QWidget *MainShell::sidebar()
{
    auto *bar = new QWidget;
    bar->setObjectName(u"sidebar"_s);
    bar->setFixedWidth(270);
    bar->setAttribute(Qt::WA_StyledBackground);
    // The selector by object name keeps the background and border to the bar itself; a bare rule
    // would pass to its child widgets too. It has to match the name set above.
    bar->setStyleSheet(u"#sidebar { background-color: %1; border-right: 2px solid %2; }"_s.arg(Theme::Green.name(),
                                                                                                   Theme::Ink.name()));
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(16, 18, 18, 16);
    column->setSpacing(12);

    // Brand.
    auto *brand = new QHBoxLayout;
    brand->setSpacing(12);
    auto *logoBox = new HardShadowFrame;
    logoBox->setFillColor(Theme::Surface);
    logoBox->setBorderWidth(1.5);
    logoBox->setShadowOffset(3);
    logoBox->setRadius(3);
    logoBox->setFixedSize(48 + 3, 48 + 3);
    auto *logoLayout = new QVBoxLayout(logoBox);
    logoLayout->setContentsMargins(5, 5, 5, 5);
    logoLayout->addWidget(makeLogo(36));
    brand->addWidget(logoBox);
    auto *brandText = new QVBoxLayout;
    brandText->setSpacing(0);
    auto *name = new QLabel(u"NOLVARI"_s);
    QFont nameFont = Theme::heading(19, 900);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    name->setFont(nameFont);
    auto *system = new QLabel(u"ZADEDUDURO SYSTEM"_s);
    QFont systemFont = Theme::body(9.5, 900);
    systemFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    system->setFont(systemFont);
    brandText->addStretch(1);
    brandText->addWidget(name);
    brandText->addWidget(system);
    brandText->addStretch(1);
    brand->addLayout(brandText, 1);
    column->addLayout(brand);

    auto *divider = new QWidget;
    divider->setFixedHeight(2);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(u"background-color: %1;"_s.arg(Theme::Ink.name()));
    column->addWidget(divider);

    // Menu, with a section heading wherever the group changes.
    auto *menu = new QWidget;
    menu->setObjectName(u"navMenu"_s);
    auto *menuLayout = new QVBoxLayout(menu);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->setSpacing(4);
    QString group;
    for (const NavItem &item : m_items) {
        // Compares with the previous entry only, so entries of one group have to stand together:
        // groups A, A, B give two headings, but A, B, A would give three.
        if (item.group != group) {
            group = item.group;
            auto *heading = new QLabel(group);
            heading->setObjectName(u"navGroup"_s);
            QFont headingFont = Theme::heading(10, 900);
            headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
            heading->setFont(headingFont);
            // The first heading finds the layout empty and gets 2 above it; later ones get 10,
            // which sets their section apart.
            heading->setContentsMargins(4, menuLayout->count() ? 10 : 2, 0, 2);
            menuLayout->addWidget(heading);
        }
        auto *button = new NavButton(item);
        connect(button, &NavButton::chosen, this, &MainShell::select);
        connect(button, &NavButton::stepRequested, this, [this, button](int step) { stepNavigation(button, step); });
        // Kept in the order on screen, which stepNavigation() relies on when it adds a step to an
        // index.
        m_navButtons.append(button);
        menuLayout->addWidget(button);
    }
    if (m_items.isEmpty()) {
        auto *none = Theme::mutedLabel(u"Belum ada menu untuk akun ini."_s);
        none->setObjectName(u"noMenuNote"_s);
        none->setWordWrap(true);
        menuLayout->addWidget(none);
    }
    menuLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    // The menu's entries are the stop; the area around them is none.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(menu);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    column->addWidget(scroll, 1);

    // Outside the scroll area, so the card and its logout button do not scroll away with a long
    // menu.
    column->addWidget(userCard());
    return bar;
}

QWidget *MainShell::userCard()
{
    const ZadeduduroSession session = m_controller->session().value_or(ZadeduduroSession());
    auto *card = new HardShadowFrame;
    card->setObjectName(u"userCard"_s);
    card->setFillColor(Theme::Accent);
    card->setBorderWidth(1.5);
    card->setShadowOffset(4);
    card->setRadius(4);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(10, 10, 8, 10);
    row->setSpacing(10);

    const QString fullName = session.fullName;
    // The first letter in upper case, so siti gives S; the question mark keeps the square from
    // being blank when the name is empty.
    auto *initial = new QLabel(fullName.isEmpty() ? u"?"_s : fullName.left(1).toUpper());
    initial->setObjectName(u"userInitial"_s);
    initial->setAlignment(Qt::AlignCenter);
    initial->setFixedSize(36, 36);
    initial->setFont(Theme::heading(17, 900));
    initial->setStyleSheet(u"QLabel { background-color: white; border: 1.5px solid %1; border-radius: 3px; }"_s.arg(
        Theme::Ink.name()));
    row->addWidget(initial);

    auto *text = new QVBoxLayout;
    text->setSpacing(1);
    auto *name = new QLabel;
    name->setObjectName(u"userName"_s);
    name->setFont(Theme::body(13, 800));
    // Measured with the label's own font, so the font has to be set first. A name wider than 150
    // ends in an ellipsis and can be read whole in the tooltip.
    name->setText(QFontMetrics(name->font()).elidedText(fullName, Qt::ElideRight, 150));
    name->setToolTip(fullName);
    auto *role = new QLabel;
    role->setObjectName(u"userRole"_s);
    role->setFont(Theme::body(11, 600));
    role->setText(QFontMetrics(role->font()).elidedText(session.roleLabel, Qt::ElideRight, 150));
    text->addWidget(name);
    text->addWidget(role);
    row->addLayout(text, 1);

    auto *logout = Theme::iconButton(Icons::Logout, u"Keluar"_s);
    logout->setObjectName(u"logoutButton"_s);
    connect(logout, &QToolButton::clicked, this, [this] { (void)m_controller->logout(); });
    row->addWidget(logout);
    return card;
}

// Icon and title stay blank here; showCurrent() fills them at each change of entry. The clinic
// chip is written once, from the session at the time of building.
QWidget *MainShell::topBar()
{
    const ZadeduduroSession session = m_controller->session().value_or(ZadeduduroSession());
    auto *bar = new QWidget;
    bar->setObjectName(u"topBar"_s);
    bar->setFixedHeight(72);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(u"#topBar { background-color: %1; border-bottom: 2px solid %2; }"_s.arg(Theme::Surface.name(),
                                                                                                 Theme::Ink.name()));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(12);

    m_topIcon = new QLabel;
    m_topIcon->setObjectName(u"topBarIcon"_s);
    m_topIcon->setFixedSize(34, 34);
    m_topIcon->setAlignment(Qt::AlignCenter);
    m_topIcon->setStyleSheet(u"QLabel { background-color: %1; border: 1.5px solid %2; border-radius: 3px; }"_s.arg(
        Theme::Surface.name(), Theme::Ink.name()));
    row->addWidget(m_topIcon);
    m_topTitle = new QLabel;
    m_topTitle->setObjectName(u"topBarTitle"_s);
    m_topTitle->setFont(Theme::heading(20, 900));
    row->addWidget(m_topTitle);
    row->addStretch(1);

    auto *chip = new HardShadowFrame;
    chip->setObjectName(u"clinicChip"_s);
    chip->setFillColor(Theme::Pink);
    chip->setBorderWidth(1.5);
    chip->setShadowOffset(2);
    chip->setRadius(3);
    auto *chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(10, 6, 12, 6);
    chipRow->setSpacing(6);
    chipRow->addWidget(new Icons::IconLabel(Icons::Apartment, 18));
    auto *clinic = new QLabel(session.clinicName + u" \u00B7 "_s + session.clinicCode);
    clinic->setObjectName(u"clinicChipText"_s);
    clinic->setFont(Theme::body(12.5, 800));
    chipRow->addWidget(clinic);
    row->addWidget(chip, 0, Qt::AlignVCenter);
    return bar;
}

void MainShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Right after login nothing has the focus: the keyboard starts in the menu, on the chosen
    // entry, so that Tab and the arrow keys work from the first key.
    if (!QApplication::focusWidget() || !isAncestorOf(QApplication::focusWidget())) {
        // The proxy is the chosen entry, set by showCurrent(); with no chosen entry it is null and
        // the focus is left alone.
        if (QWidget *entry = focusProxy())
            entry->setFocus(Qt::OtherFocusReason);
    }
}

// Keys come from the menu buttons and from links inside the cashier and invoices pages, so the
// call may come from the very page that is about to be replaced.
void MainShell::select(const QString &key)
{
    // The entry on show keeps its page: a second click must not drop a sale half rung up.
    if (key == m_selectedKey && m_page)
        return;
    m_selectedKey = key;
    showCurrent();
}

void MainShell::stepNavigation(NavButton *from, int step)
{
    const qsizetype at = m_navButtons.indexOf(from);
    if (at < 0 || m_navButtons.isEmpty())
        return;
    // The focus stops at the ends and does not wrap: Up on index 0 stays at 0. The guard above
    // also serves std::clamp, whose upper bound would be -1 without buttons.
    const qsizetype to = std::clamp<qsizetype>(at + step, 0, m_navButtons.size() - 1);
    focusNavigation(m_navButtons.at(to));
}

// Moves the focus without opening a page; m_selectedKey and the focus proxy stay with the chosen
// entry until another one is activated.
void MainShell::focusNavigation(NavButton *button)
{
    // One entry of the menu is in the Tab order at a time (the chosen one, or the one the arrows
    // moved to), so that Tab goes from the menu to the page in one step.
    for (NavButton *entry : std::as_const(m_navButtons))
        entry->setFocusPolicy(entry == button ? Qt::StrongFocus : Qt::ClickFocus);
    if (button && button->isVisible())
        button->setFocus(Qt::OtherFocusReason);
}

// Brings menu, top bar and page in line with m_selectedKey. When currentNavItem() finds nothing,
// no button is selected, the top bar falls back to the home icon and the system's name, and the
// page area explains that access is missing.
void MainShell::showCurrent()
{
    const NavItem *item = currentNavItem(m_items, m_selectedKey);
    NavButton *chosen = nullptr;
    for (NavButton *button : std::as_const(m_navButtons)) {
        const bool selected = item && button->item().key == item->key;
        button->setSelected(selected);
        if (selected)
            chosen = button;
    }
    // The chosen entry is the menu's place in the Tab order; the focus stays where it is. Giving
    // the shell the focus (as the root does after login) puts it on that entry.
    for (NavButton *button : std::as_const(m_navButtons))
        button->setFocusPolicy(button == chosen ? Qt::StrongFocus : Qt::ClickFocus);
    setFocusProxy(chosen);

    m_topIcon->setPixmap(Icons::pixmap(item ? item->icon : Icons::Home, 20, Theme::Ink, devicePixelRatioF()));
    m_topTitle->setText(item ? item->label : u"NOLVARI Zadeduduro System"_s);

    // A page lives only while its entry is chosen; coming back builds it afresh.
    if (m_page) {
        // Hidden at once, because deleteLater() waits for the event loop and the old page would
        // share the layout with the new one until then.
        m_page->hide();
        // Not deleted directly: the change may have been started by a signal of this page, such as
        // shiftPageRequested, whose code is still running when this line is reached.
        m_page->deleteLater();
    }
    m_page = item ? buildPage(*item)
                  : new EmptyState(u"Belum ada menu yang dapat dibuka"_s,
                                   u"Akun ini belum memiliki hak akses Zadeduduro System. Hubungi administrator klinik untuk mengatur hak akses, lalu masuk kembali. Gunakan tombol Keluar pada kartu pengguna."_s,
                                   Icons::Lock);
    m_pageLayout->addWidget(m_page);
}

// Chooses the page class by the entry's key; a key without a branch of its own falls through to
// the placeholder at the end. The caller puts the returned widget into the page layout, which
// gives it a parent.
QWidget *MainShell::buildPage(const NavItem &item)
{
    // Every page gets the client of the logged-in employee; only the information page gets the
    // controller, because it logs out and resets the pairing.
    if (item.key == u"dashboard"_s)
        return new DashboardPage(m_controller->api());
    if (item.key == u"settings"_s)
        return new SettingsPage(m_controller);
    if (item.key == u"cashier"_s) {
        auto *cashier = new CashierPage(m_controller->api(),
                                        m_controller->session() && m_controller->session()->can(u"settings"_s));
        // The locked page sends the cashier to the shift page; the page itself goes later.
        connect(cashier, &CashierPage::shiftPageRequested, this, [this] { select(u"cashier-shift"_s); });
        return cashier;
    }
    if (item.key == u"cashier-shift"_s)
        return new CashierShiftPage(m_controller->api());
    if (item.key == u"invoices"_s) {
        // Answers false without a session. It is asked while the page is being built, once for
        // each permission argument.
        const auto can = [this](const QString &permission) {
            return m_controller->session() && m_controller->session()->can(permission);
        };
        auto *invoices = new InvoicesPage(m_controller->api(), can(u"payments"_s), can(u"invoices"_s),
                                          can(u"payments"_s));
        // The header sends invoices paid in full to the history; the page itself goes later.
        connect(invoices, &InvoicesPage::historyRequested, this, [this] { select(u"payments"_s); });
        return invoices;
    }
    if (item.key == u"payments"_s)
        return new PaymentsPage(m_controller->api());
    if (item.key == u"expenses"_s)
        return new ExpensesPage(m_controller->api());
    if (item.key == u"patients"_s)
        return new PatientsPage(m_controller->api());
    // The controller may have no clinic; the page then gets an empty code, and the empty optional
    // is not dereferenced.
    if (item.key == u"visits"_s)
        return new VisitsPage(m_controller->api(),
                              m_controller->clinic() ? m_controller->clinic()->clinicCode : QString());
    if (item.key == u"services"_s)
        return new ServicesPage(m_controller->api());
    if (item.key == u"patient-services"_s)
        return new PatientServicesPage(m_controller->api());
    if (item.key == u"sktm"_s)
        return new SktmPage(m_controller->api());
    if (item.key == u"schedules"_s)
        return new SchedulesPage(m_controller->api());

    auto *page = new EmptyState(item.label,
                                u"Halaman "_s + item.label +
                                    u" sedang disiapkan dan akan tersedia pada pembaruan berikutnya."_s,
                                item.icon);
    // The key in the object name tells one placeholder from another, as it does for the menu
    // buttons.
    page->setObjectName(u"page_"_s + item.key);
    return page;
}

#include "main_shell.moc"
