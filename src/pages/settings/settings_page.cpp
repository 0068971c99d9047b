/*
 * Builds a scrolling page of three cards, for the pairing, the permissions and the exits, and
 * fills it from the session controller. The build functions create the widgets once and keep
 * pointers to those that change; render() writes the current values into them at the end of
 * construction and on every changed() signal. The two exit buttons only pass the request to the
 * controller, and the page picks up the result on the next such signal. A null controller is
 * allowed and leaves both buttons disabled.
 */
#include "pages/settings/settings_page.h"

#include "core/session/session_controller.h"
#include "ui/flow_layout.h"
#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"
#include "ui/page_header.h"
#include "ui/status_pill.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int pageMargin = 24;
// Shared by all rows, so that the values line up in one column.
constexpr int labelWidth = 170;

QLabel *cardTitle(const QString &text)
{
    return Theme::headingLabel(text, 18, 900);
}

// A line one pixel high. A plain QWidget paints no background of its own here, so the fill has to
// be switched on for the palette colour to show.
QWidget *divider()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::Ink);
    line->setPalette(palette);
    return line;
}

// Two texts joined the way the page shows a name with its number ("Klinik · NVR0001").
QString joined(const QString &name, const QString &code)
{
    return name + u" \u00B7 "_s + code;
}

} // namespace

SettingsPage::SettingsPage(SessionController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(u"settingsPage"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *content = new QWidget;
    content->setObjectName(u"settingsContent"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
    column->setSpacing(18);
    column->addWidget(
        new PageHeader(u"Informasi Aplikasi"_s,
                       u"Status pairing perangkat, koneksi, dan identitas pengguna Zadeduduro System."_s));
    column->addSpacing(4);
    // The cards must exist before render() runs, as it uses their labels, buttons and pill layout
    // without null checks.
    column->addWidget(buildPairingCard());
    column->addWidget(buildPermissionsCard());
    column->addWidget(buildExitCard());
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"settingsScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the view, so long values wrap and the page scrolls only
    // vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    if (m_controller)
        connect(m_controller, &SessionController::changed, this, &SettingsPage::render);
    render();
}

// Appends one line to the given column and returns the value label, which starts empty for the
// caller to fill or keep.
QLabel *SettingsPage::row(QVBoxLayout *rows, const QString &label, const QString &objectName)
{
    auto *name = Theme::mutedLabel(label);
    name->setWordWrap(false);
    name->setFixedWidth(labelWidth);
    name->setFont(Theme::body(14, 500));
    auto *value = new QLabel;
    value->setObjectName(objectName);
    value->setFont(Theme::body(14, 800));
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // Top alignment keeps the label beside the first line of a value that wraps.
    line->addWidget(name, 0, Qt::AlignTop);
    line->addWidget(value, 1);
    rows->addLayout(line);
    return value;
}

// The value labels are kept for render(), except the version, which is set here once because it
// can't change while the program runs.
QWidget *SettingsPage::buildPairingCard()
{
    HardShadowFrame *card = Theme::makeCard();
    card->setObjectName(u"pairingCard"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(10);
    column->addWidget(cardTitle(u"Pairing Vevozivi Reruvo"_s));
    column->addSpacing(2);
    m_serverValue = row(column, u"Server API"_s, u"serverValue"_s);
    m_statusValue = row(column, u"Status perangkat"_s, u"deviceStatusValue"_s);
    m_clinicValue = row(column, u"Klinik ter-pairing"_s, u"clinicValue"_s);
    m_userValue = row(column, u"Pengguna aktif"_s, u"userValue"_s);
    m_roleValue = row(column, u"Role"_s, u"roleValue"_s);
    m_unitValue = row(column, u"Unit"_s, u"unitValue"_s);
    // The same version as `--version` and the installed package, for support calls.
    row(column, u"Versi aplikasi"_s, u"versionValue"_s)->setText(QStringLiteral(NOLVARI_VERSION));
    return card;
}

QWidget *SettingsPage::buildPermissionsCard()
{
    HardShadowFrame *card = Theme::makeCard();
    card->setObjectName(u"permissionsCard"_s);
    m_permissions = new QWidget;
    m_permissions->setObjectName(u"permissionPills"_s);
    m_permissionsLayout = new FlowLayout(m_permissions, 8);

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(12);
    column->addWidget(cardTitle(u"Hak Akses Zadeduduro System"_s));
    column->addWidget(m_permissions);
    return card;
}

QWidget *SettingsPage::buildExitCard()
{
    HardShadowFrame *card = Theme::makeCard();
    card->setObjectName(u"exitCard"_s);

    // Returns a layout without a parent; addLayout() on the card's column takes it over, and the
    // button and labels become children of the card. The stretch of 1 gives the spare width to the
    // texts and so keeps the button at the right edge.
    const auto exitRow = [](const QString &title, const QString &note, QPushButton *button) {
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(4);
        texts->addWidget(Theme::headingLabel(title, 15, 900));
        texts->addWidget(Theme::mutedLabel(note));
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(16);
        line->addLayout(texts, 1);
        line->addWidget(button, 0, Qt::AlignVCenter);
        return line;
    };

    m_logoutButton = Theme::tonalButton(u"Keluar"_s, Icons::Logout);
    m_logoutButton->setObjectName(u"logoutButton"_s);
    connect(m_logoutButton, &QPushButton::clicked, this, &SettingsPage::logout);
    m_resetButton = Theme::outlinedButton(u"Reset Pairing"_s, Icons::LinkOff);
    m_resetButton->setObjectName(u"resetPairingButton"_s);
    connect(m_resetButton, &QPushButton::clicked, this, &SettingsPage::resetPairing);

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(14);
    column->addLayout(
        exitRow(u"Keluar dari akun karyawan"_s,
                u"Hanya sesi pengguna yang dicabut. Pairing klinik pada perangkat ini tetap tersimpan."_s,
                m_logoutButton));
    column->addWidget(divider());
    column->addLayout(exitRow(u"Ganti Klinik / Reset Perangkat"_s,
                              u"Mencabut pairing klinik. Setelah itu perangkat wajib melakukan pairing ulang "
                              u"sebelum login karyawan."_s,
                              m_resetButton));
    return card;
}

void SettingsPage::render()
{
    const SessionController *controller = m_controller.data();
    // The conditional gives a temporary optional, which the const reference keeps alive to the end
    // of the function. A null controller thus looks the same below as one without a clinic or
    // session.
    const auto &clinic = controller ? controller->clinic() : std::nullopt;
    const auto &session = controller ? controller->session() : std::nullopt;

    m_serverValue->setText(controller && !controller->serverUrl().isEmpty() ? controller->serverUrl()
                                                                            : u"-"_s);
    m_statusValue->setText(u"TERHUBUNG"_s);
    m_clinicValue->setText(clinic ? joined(clinic->clinicName, clinic->clinicCode) : u"-"_s);
    m_userValue->setText(session ? joined(session->fullName, session->employeeNo) : u"-"_s);
    m_roleValue->setText(session && !session->roleLabel.isEmpty() ? session->roleLabel : u"-"_s);
    m_unitValue->setText(session && !session->unitName.trimmed().isEmpty() ? session->unitName : u"-"_s);

    // takeAt() passes the item to the caller, and deleting a layout item doesn't delete its
    // widget, so both are deleted. Clearing first keeps the pills of an earlier session from
    // staying on the page; the loop ends when takeAt() returns null.
    while (QLayoutItem *item = m_permissionsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (session) {
        for (const QString &permission : session->permissions) {
            auto *pill = new StatusPill(permission);
            pill->setObjectName(u"permissionPill"_s);
            m_permissionsLayout->addWidget(pill);
        }
    }

    // A logout or reset that is still running must not be started twice.
    const bool busy = !controller || controller->busy();
    // Logging out needs a session, while the pairing can be reset with nobody logged in. A null
    // controller counts as busy, which disables both buttons.
    m_logoutButton->setEnabled(!busy && session.has_value());
    m_resetButton->setEnabled(!busy);
}

// m_controller is a QPointer, so it reads as null once the controller has been destroyed, and the
// click then does nothing.
void SettingsPage::logout()
{
    if (m_controller)
        m_controller->logout();
}

void SettingsPage::resetPairing()
{
    if (m_controller)
        m_controller->resetPairing();
}
