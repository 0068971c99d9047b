/*
 * Shows the cashier settings in a form and posts them when the cashier saves. The constructor
 * fills the inputs from the settings object; save() collects them again into a
 * Cashier::PointSettings, sends its body through m_post and waits in a coroutine. m_saving and
 * m_error are the state that render() turns into button and error display, so render() has to
 * follow a change to either. Success closes the dialog with accept(); a failure leaves it open
 * with the typed values and the error text.
 */
#include "pages/cashier/point_settings_dialog.h"

#include "core/api/api_exception.h"
#include "pages/cashier/affix_line_edit.h"
#include "pages/cashier/cashier_logic.h"
#include "pages/cashier/toggle_switch.h"
#include "ui/busy_indicator.h"
#include "ui/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stacks a label above its field. The box has no parent until the caller adds it to a layout,
// which then makes it part of the dialog.
QWidget *labelled(const QString &label, QWidget *field)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(Theme::fieldLabel(label, field, nullptr));
    column->addWidget(field);
    return box;
}

AffixLineEdit *numberField(const QString &objectName, const QString &text)
{
    auto *field = new AffixLineEdit;
    field->setObjectName(objectName);
    field->setText(text);
    // This is a hint for on-screen keyboards; by itself it does not refuse other characters from a
    // real keyboard.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    return field;
}

QLabel *sectionTitle(const QString &text)
{
    return Theme::headingLabel(text, 16, 900);
}

QLabel *note(const QString &text)
{
    QLabel *label = Theme::mutedLabel(text);
    label->setFont(Theme::body(12.5, 500));
    return label;
}

} // namespace

PointSettingsDialog::PointSettingsDialog(CashierPost post, const QJsonObject &settings, QWidget *parent)
    : QDialog(parent)
    , m_post(std::move(post))
{
    setObjectName(u"pointSettingsDialog"_s);
    setWindowTitle(u"Pengaturan Kasir"_s);
    setModal(true);

    // The same type reads the settings here and writes the request in save(), so the names and
    // forms of the values are kept in one place.
    const Cashier::PointSettings initial = Cashier::PointSettings::fromSettings(settings);

    m_transactionPrefix = new QLineEdit(initial.transactionPrefix);
    m_transactionPrefix->setObjectName(u"transactionPrefixInput"_s);
    m_transactionPrefix->setPlaceholderText(u"TRX"_s);
    m_transactionDigits = new QLineEdit(initial.transactionDigits);
    m_transactionDigits->setObjectName(u"transactionDigitsInput"_s);
    m_transactionDigits->setPlaceholderText(u"4"_s);
    m_transactionDigits->setInputMethodHints(Qt::ImhDigitsOnly);

    m_enabled = new ToggleSwitch(u"Aktifkan poin loyalitas"_s);
    m_enabled->setObjectName(u"pointsEnabledSwitch"_s);
    m_enabled->setChecked(initial.enabled);
    m_value = numberField(u"pointValueInput"_s, initial.value);
    m_value->setPrefix(u"Rp "_s);
    m_basis = numberField(u"earnBasisInput"_s, initial.basis);
    m_basis->setPrefix(u"Rp "_s);
    m_earn = numberField(u"earnPointsInput"_s, initial.earn);
    m_earn->setSuffix(u"poin"_s);

    // Starts hidden and takes no room in the layout until render() has a message to show.
    m_errorLabel = Theme::errorBox();
    m_errorLabel->setObjectName(u"settingsError"_s);
    m_errorLabel->hide();

    auto *numbering = new QHBoxLayout;
    numbering->setSpacing(12);
    numbering->addWidget(labelled(u"Prefix"_s, m_transactionPrefix), 1);
    numbering->addWidget(labelled(u"Digit nomor urut"_s, m_transactionDigits), 1);

    auto *earning = new QHBoxLayout;
    earning->setSpacing(12);
    earning->addWidget(labelled(u"Belanja setiap"_s, m_basis), 1);
    earning->addWidget(labelled(u"Mendapat poin"_s, m_earn), 1);

    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"background: %1;"_s.arg(Theme::Ink.name()));

    auto *form = new QWidget;
    form->setObjectName(u"settingsForm"_s);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(sectionTitle(u"Nomor Transaksi / Kwitansi"_s));
    column->addLayout(numbering);
    column->addWidget(note(
        u"Format otomatis: PREFIX + 2 digit tahun + nomor urut. Contoh TRX-260001. Nomor urut reset setiap tahun; jika melebihi digit yang dipilih, angka otomatis bertambah tanpa terpotong."_s));
    column->addSpacing(4);
    column->addWidget(divider);
    column->addSpacing(4);
    column->addWidget(sectionTitle(u"Poin Loyalitas"_s));
    column->addWidget(m_enabled);
    column->addWidget(labelled(u"Nilai 1 poin"_s, m_value));
    column->addLayout(earning);
    column->addWidget(note(
        u"Contoh: setiap Rp100.000 mendapat 10 poin; nilai 1 poin Rp1.000. Nilai ini dapat diubah sesuai kebijakan klinik."_s));
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"settingsScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form follows the width of the scroll area, so its notes wrap instead of running out at
    // the right, where no scroll bar is offered.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area is left out of the Tab order, so Tab moves between the inputs.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(form);

    m_cancelButton = Theme::outlinedButton(u"Batal"_s);
    m_cancelButton->setObjectName(u"cancelButton"_s);
    // With auto-default off on both buttons, Enter in an input does not make QDialog press one of
    // them.
    m_cancelButton->setAutoDefault(false);
    m_saveButton = Theme::filledButton(u"Simpan"_s, Icons::Save);
    m_saveButton->setObjectName(u"saveButton"_s);
    m_saveButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &PointSettingsDialog::reject);
    // The coroutine runs at once up to its first wait, so m_saving is already set when the click
    // handler returns. The empty callback is there because nothing is left to do after save()
    // ends.
    connect(m_saveButton, &QPushButton::clicked, this, [this] { QCoro::connect(save(), this, [] {}); });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_saveButton);

    auto *title = Theme::headingLabel(u"Pengaturan Kasir"_s, 20, 900);
    title->setObjectName(u"dialogTitle"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    layout->addWidget(title);
    layout->addWidget(scroll, 1);
    // The failure stays in sight at the bottom, whatever the scroll position.
    layout->addWidget(m_errorLabel);
    layout->addLayout(buttons);

    // 520 wide and as tall as the form at that width (its notes wrap); on a low screen the form
    // scrolls.
    setFixedWidth(520);
    // The dialog's side margins of 24 leave 520 - 48 = 472 px for the form, and the height has to
    // be asked for at that width because the notes wrap.
    const int formWidth = 520 - 2 * 24;
    const int formHeight = form->layout()->totalHeightForWidth(formWidth);
    // 220 px are kept for what surrounds the form. With 768 px available the form may take 548: a
    // form of 500 is shown whole and one of 700 scrolls. The result never falls below 200, and 560
    // is used when no screen is known.
    const int screenRoom = screen() ? screen()->availableGeometry().height() - 220 : 560;
    scroll->setMinimumHeight(qMax(200, qMin(formHeight, screenRoom)));
    adjustSize();
    render();
}

PointSettingsDialog::~PointSettingsDialog() = default;

void PointSettingsDialog::reject()
{
    // A save in flight decides how the dialog ends.
    if (m_saving)
        return;
    // QDialog sends Escape and the window's close button here as well as "Batal", so the check
    // above covers all three ways out.
    QDialog::reject();
}

// Runs one save from start to end. The dialog may be destroyed while the answer is awaited, so
// after the wait no member is touched until self has been checked.
QCoro::Task<void> PointSettingsDialog::save()
{
    // The button is disabled during a save, but this check is what guarantees that two requests
    // never overlap.
    if (m_saving)
        co_return;
    QPointer self(this);
    m_saving = true;
    // Clears the message of the previous attempt, so that it does not stay on screen beside
    // "Menyimpan...".
    m_error.clear();
    render();

    // The texts are read before the wait and passed on as typed.
    Cashier::PointSettings values;
    values.enabled = m_enabled->isChecked();
    values.value = m_value->text();
    values.basis = m_basis->text();
    values.earn = m_earn->text();
    values.transactionPrefix = m_transactionPrefix->text();
    values.transactionDigits = m_transactionDigits->text();

    bool saved = false;
    try {
        // Held in a local variable, the task stays in the coroutine's frame while it is awaited.
        // The call is inside the try as well, so a failure before the first wait is reported the
        // same way.
        QCoro::Task<QJsonObject> saving = m_post(values.body());
        co_await std::move(saving);
        if (!self)
            co_return;
        saved = true;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_error = ::errorText(error);
    }
    // Reset before the signal and before accept(), so a listener of saveFinished() sees isSaving()
    // as false and errorMessage() already final.
    m_saving = false;
    render();
    Q_EMIT saveFinished();
    // After a failure the dialog simply stays open, its buttons enabled again by render().
    if (saved)
        accept();
}

void PointSettingsDialog::render()
{
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_cancelButton->setEnabled(!m_saving);
    m_saveButton->setEnabled(!m_saving);
    m_saveButton->setText(m_saving ? u"Menyimpan..."_s : u"Simpan"_s);
}
