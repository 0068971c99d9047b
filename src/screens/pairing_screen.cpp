/*
 * Builds the pairing form beside a brand panel and passes what the user enters to the session
 * controller. Input flows one way, from the fields through pair() to the controller; the outcome
 * comes back through the controller's changed signal, on which updateView() redraws the error box
 * and the busy state. The screen itself keeps no copy of either state.
 */
#include "screens/pairing_screen.h"

#include "core/session/session_controller.h"
#include "screens/auth_layout.h"
#include "ui/busy_indicator.h"
#include "ui/hard_shadow_frame.h"
#include "ui/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

PairingScreen::PairingScreen(SessionController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(u"pairingScreen"_s);
    QWidget *brand = makeBrandPanel(
        Theme::Blue, QColor(0xF7, 0xD2, 0xAA), QColor(0xF3, 0x9A, 0x75), Theme::Accent,
        u"PAIRING\nZADEDUDURO SYSTEM"_s, 34,
        u"Hubungkan perangkat desktop ke Vevozivi Reruvo agar klinik, pengguna, role, dan data operasional tetap berasal dari satu sumber."_s,
        u"TAHAP 1 / 2  \u00B7  PAIRING KLINIK"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // form() creates m_error and m_submit, which updateView() dereferences, so the form has to be
    // built before the connection and the first update below.
    layout->addWidget(new AuthLayout(brand, form(), Theme::Blue));

    connect(m_controller, &SessionController::changed, this, &PairingScreen::updateView);
    // Shows the state the controller already has, since changed is emitted only for later changes.
    updateView();
}

QWidget *PairingScreen::form()
{
    auto *card = Theme::makeCard(nullptr, true);
    card->setObjectName(u"pairingForm"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(30, 28, 30, 30);
    column->setSpacing(8);

    column->addWidget(makeLogo(52));
    column->addSpacing(6);
    column->addWidget(Theme::headingLabel(u"Pairing perangkat"_s, 26, 900));
    auto *lead = Theme::mutedLabel(u"Hubungkan komputer ini ke akun klinik Vevozivi Reruvo."_s);
    lead->setWordWrap(true);
    column->addWidget(lead);
    column->addSpacing(12);

    m_server = makeAuthInput(u"serverInput"_s, Icons::Dns, m_controller->defaultServerUrl());
    column->addWidget(Theme::fieldLabel(u"Alamat Vevozivi Reruvo"_s, m_server, nullptr));
    m_server->setText(m_controller->serverUrl()); // filled once; later changes never overwrite typing
    column->addWidget(m_server);
    column->addSpacing(6);

    m_clinicCode = makeAuthInput(u"clinicCodeInput"_s, Icons::LocalHospital, u"Contoh: NVR0001"_s);
    column->addWidget(Theme::fieldLabel(u"ID Klinik"_s, m_clinicCode, nullptr));
    // textEdited fires for the user's edits but not for setText(), so the replacement below does
    // not call this handler again.
    connect(m_clinicCode, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText() moves the cursor to the end, so the position is saved first. Typing b
            // after the N of NVR gives NbVR with the cursor at 2; the text becomes NBVR and the
            // cursor returns to 2.
            const int cursor = m_clinicCode->cursorPosition();
            m_clinicCode->setText(upper);
            m_clinicCode->setCursorPosition(cursor);
        }
    });
    column->addWidget(m_clinicCode);
    column->addSpacing(6);

    m_password = makeAuthInput(u"integrationPasswordInput"_s, Icons::Key, QString());
    column->addWidget(Theme::fieldLabel(u"Password Integrasi"_s, m_password, nullptr));
    addPasswordToggle(m_password, u"passwordVisibilityToggle"_s);
    // Enter in this field takes the same path as a click on the button, including the checks in
    // pair().
    connect(m_password, &QLineEdit::returnPressed, this, &PairingScreen::pair);
    column->addWidget(m_password);
    column->addSpacing(4);

    auto *note = Theme::mutedLabel(
        u"Password Integrasi dibuat dari Vevozivi Reruvo \u2192 Pengaturan \u2192 Integrasi Zadeduduro System. Password ini berbeda dari password karyawan."_s);
    note->setWordWrap(true);
    note->setFont(Theme::body(12, 500));
    column->addWidget(note);
    column->addSpacing(8);

    m_error = Theme::errorBox();
    m_error->setObjectName(u"errorBox"_s);
    column->addWidget(m_error);

    m_submit = new BusyButton(u"Hubungkan Perangkat"_s, Icons::Link, u"Menghubungkan..."_s);
    m_submit->setObjectName(u"pairButton"_s);
    connect(m_submit, &QPushButton::clicked, this, &PairingScreen::pair);
    column->addSpacing(4);
    column->addWidget(m_submit);
    return card;
}

// Starts one pairing attempt, or does nothing when one is running or a field is empty.
void PairingScreen::pair()
{
    // Enter in the password field reaches this method even while the busy button is disabled, so
    // the button alone cannot hold back a second request.
    if (m_controller->busy())
        return;
    // Trimming serves only this test: the controller receives the texts as typed. The password is
    // not trimmed, so one made of spaces counts as filled.
    if (m_server->text().trimmed().isEmpty() || m_clinicCode->text().trimmed().isEmpty() || m_password->text().isEmpty())
        return;
    // The result is not examined here: the screen follows the controller's state.
    (void)m_controller->pairDevice(m_clinicCode->text(), m_password->text(), m_server->text());
}

// Copies the controller's state into the widgets. It may run any number of times: an empty error
// text hides the box, and setBusy() ignores a value that has not changed.
void PairingScreen::updateView()
{
    m_error->setText(m_controller->errorText());
    m_error->setVisible(!m_controller->errorText().isEmpty());
    m_submit->setBusy(m_controller->busy());
}
