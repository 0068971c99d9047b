/*
 * Shows the employee login card beside the brand panel and passes what is typed to the session
 * controller. Enter in the password field and a click on the button both lead to login(), which
 * drops the call while the controller is busy or a field is empty. The result is not handled
 * there: each changed signal runs updateView(), which copies the controller's error text and busy
 * state into the widgets.
 */
#include "screens/login_screen.h"

#include "core/session/session_controller.h"
#include "screens/auth_layout.h"
#include "ui/busy_indicator.h"
#include "ui/hard_shadow_frame.h"
#include "ui/theme.h"
#include "ui/wrapping_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

LoginScreen::LoginScreen(SessionController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(u"loginScreen"_s);
    QWidget *brand = makeBrandPanel(
        Theme::Green, QColor(0xF7, 0xD2, 0xAA), Theme::Pink, Theme::Pink, u"NOLVARI\nZADEDUDURO SYSTEM"_s, 36,
        u"Perangkat sudah terhubung ke Vevozivi Reruvo. Login pengguna memakai ID Karyawan dan password akun karyawan."_s,
        u"TAHAP 2 / 2  \u00B7  LOGIN KARYAWAN"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // loginCard() runs here and creates the widgets that updateView() uses, so this line has to
    // stay before the connection and the first call below.
    layout->addWidget(new AuthLayout(brand, loginCard(), Theme::Green));

    connect(m_controller, &SessionController::changed, this, &LoginScreen::updateView);
    // The controller may already hold an error or be busy when the screen is made; without this
    // call that would show only at the next change.
    updateView();
}

// Returns the card without a parent; the layout that receives it takes it over. The clinic's name
// and code are read once here, and updateView() does not refresh them.
QWidget *LoginScreen::loginCard()
{
    auto *card = Theme::makeCard(nullptr, true);
    card->setObjectName(u"loginCard"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(30, 28, 30, 28);
    column->setSpacing(8);

    // The clinic this computer is paired with.
    const PairedClinic clinic = m_controller->clinic().value_or(PairedClinic());
    auto *clinicRow = new QHBoxLayout;
    clinicRow->setSpacing(12);
    clinicRow->addWidget(makeLogo(50), 0, Qt::AlignVCenter);
    auto *clinicBox = new HardShadowFrame;
    clinicBox->setObjectName(u"pairedClinicBox"_s);
    clinicBox->setFillColor(Theme::Green);
    clinicBox->setBorderWidth(1.5);
    clinicBox->setRadius(3);
    auto *clinicBoxLayout = new QHBoxLayout(clinicBox);
    clinicBoxLayout->setContentsMargins(12, 8, 10, 8);
    auto *clinicText = new QVBoxLayout;
    clinicText->setSpacing(2);
    auto *clinicName = new WrappingLabel(clinic.clinicName.toUpper());
    clinicName->setObjectName(u"pairedClinicName"_s);
    clinicName->setFont(Theme::body(13, 800));
    clinicName->setWordWrap(true);
    auto *clinicCode = new QLabel(clinic.clinicCode);
    clinicCode->setObjectName(u"pairedClinicCode"_s);
    clinicCode->setFont(Theme::heading(13, 700));
    clinicText->addWidget(clinicName);
    clinicText->addWidget(clinicCode);
    clinicBoxLayout->addLayout(clinicText, 1);
    auto *connected = new QLabel(u"TERHUBUNG"_s);
    connected->setFont(Theme::heading(10, 900));
    connected->setStyleSheet(u"QLabel { background-color: %1; border: 1px solid %2; border-radius: 2px; padding: 3px 6px; }"_s
                                 .arg(Theme::Surface.name(), Theme::Ink.name()));
    clinicBoxLayout->addWidget(connected, 0, Qt::AlignVCenter);
    clinicRow->addWidget(clinicBox, 1);
    column->addLayout(clinicRow);
    column->addSpacing(14);

    column->addWidget(Theme::headingLabel(u"Login Karyawan"_s, 26, 900));
    auto *lead = Theme::mutedLabel(
        u"Masuk menggunakan ID Karyawan dan password akun karyawan. Setiap aplikasi ditutup lalu dibuka kembali, login wajib dilakukan ulang."_s);
    lead->setWordWrap(true);
    column->addWidget(lead);
    column->addSpacing(12);

    m_employeeId = makeAuthInput(u"employeeIdInput"_s, Icons::Badge, u"Contoh: 2618100007"_s);
    column->addWidget(Theme::fieldLabel(u"ID Karyawan"_s, m_employeeId, nullptr));
    column->addWidget(m_employeeId);
    column->addSpacing(6);

    m_password = makeAuthInput(u"passwordInput"_s, Icons::Lock, QString());
    column->addWidget(Theme::fieldLabel(u"Password"_s, m_password, nullptr));
    addPasswordToggle(m_password, u"passwordVisibilityToggle"_s);
    // Enter logs in from the password field only; the ID field has no such connection.
    connect(m_password, &QLineEdit::returnPressed, this, &LoginScreen::login);
    column->addWidget(m_password);
    column->addSpacing(8);

    m_error = Theme::errorBox();
    m_error->setObjectName(u"errorBox"_s);
    column->addWidget(m_error);

    m_submit = new BusyButton(u"Masuk"_s, Icons::Login, u"Memverifikasi..."_s);
    m_submit->setObjectName(u"loginButton"_s);
    connect(m_submit, &QPushButton::clicked, this, &LoginScreen::login);
    column->addSpacing(4);
    column->addWidget(m_submit);

    column->addSpacing(10);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    // One arg() call fills both places of %1, so the line's colour and background are the same
    // ink.
    divider->setStyleSheet(u"QFrame { color: %1; background-color: %1; border: none; max-height: 1px; }"_s.arg(Theme::Ink.name()));
    divider->setFixedHeight(1);
    column->addWidget(divider);
    column->addSpacing(6);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(10);
    auto *note = Theme::mutedLabel(
        u"Pairing klinik tetap tersimpan. Yang wajib diulang setiap aplikasi dibuka adalah login ID Karyawan dan password."_s);
    note->setWordWrap(true);
    note->setFont(Theme::body(12, 500));
    footer->addWidget(note, 1);
    m_reset = Theme::textButton(u"Ganti Klinik / Reset"_s);
    m_reset->setObjectName(u"resetPairingButton"_s);
    // The return value is dropped, as it is in login(): the screen learns the outcome through the
    // changed signal.
    connect(m_reset, &QPushButton::clicked, this, [this] { (void)m_controller->resetPairing(); });
    footer->addWidget(m_reset, 0, Qt::AlignVCenter);
    column->addLayout(footer);
    return card;
}

void LoginScreen::login()
{
    // updateView() does not disable the two fields during a request, so Enter can still arrive
    // here while one is running.
    if (m_controller->busy())
        return;
    // An ID of spaces only counts as empty, whereas a password of spaces goes through. The
    // trimming serves this test alone: the controller gets the ID as typed.
    if (m_employeeId->text().trimmed().isEmpty() || m_password->text().isEmpty())
        return;
    (void)m_controller->login(m_employeeId->text(), m_password->text());
}

// Sets the widgets from the controller's present state alone, so repeated calls do no harm. With
// an empty error text the box is hidden and takes no room in the column.
void LoginScreen::updateView()
{
    m_error->setText(m_controller->errorText());
    m_error->setVisible(!m_controller->errorText().isEmpty());
    m_submit->setBusy(m_controller->busy());
    m_reset->setEnabled(!m_controller->busy());
}
