/*
 * Collects the shift, the employee's credentials, the opening cash and a note for opening a
 * cashier shift. The constructor first settles which shift code is preselected, then fills the
 * combo box and selects the matching entry. From then on m_shiftCode holds the choice and the
 * combo box only updates it when the user picks an entry. Edits of the employee ID or password,
 * and a new shift choice, run updateButtons(), which enables the confirm button through canOpen().
 * After the dialog is accepted, fields() gathers the values as a JSON object.
 */
#include "pages/cashier_shift/open_cashier_shift_dialog.h"

#include "core/format/format.h"
#include "pages/cashier_shift/shift_dialog_parts.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr Icons::Code lockOpenIcon = 0xe898; // lock_open

// Gives one line such as "Pagi · 07:00 - 14:00", used for the offered shifts and for a resolved
// one that has to be added.
QString shiftText(const QJsonObject &shift)
{
    return valueText(shift.value(u"shift_name"_s)) + u" · "_s + valueText(shift.value(u"start_time"_s)) +
           u" - "_s + valueText(shift.value(u"end_time"_s));
}

// Stacks a label over its input. The box has no parent yet; it and the input get one when their
// layouts are placed in the dialog, which then owns them.
QWidget *field(const QString &label, QWidget *input)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(Theme::fieldLabel(label, input, nullptr));
    column->addWidget(input);
    return box;
}

} // namespace

OpenCashierShiftDialog::OpenCashierShiftDialog(const QJsonObject &resolvedShift,
                                               const QList<QJsonObject> &availableShifts, QWidget *parent)
    : QDialog(parent)
    , m_shift(new QComboBox)
    , m_employeeNo(new QLineEdit)
    , m_password(new QLineEdit)
    , m_openingCash(ShiftDialogParts::moneyField(u"openingCashInput"_s))
    , m_note(new QPlainTextEdit)
    , m_openButton(Theme::filledButton(u"Buka Shift"_s, lockOpenIcon))
{
    setObjectName(u"openShiftDialog"_s);
    setWindowTitle(u"Buka Shift Kasir"_s);
    setModal(true);
    setFixedWidth(520);

    // The attendance's shift comes first; without one, the first shift that may be opened.
    const QString resolvedCode = valueText(resolvedShift.value(u"shift_code"_s)).trimmed();
    // With P1 and P2 offered, a resolved P2 is preselected, and an empty resolved code falls back
    // to P1. With neither, the code stays empty and canOpen() stays false until the user picks a
    // shift.
    if (!resolvedCode.isEmpty())
        m_shiftCode = resolvedCode;
    else if (!availableShifts.isEmpty())
        m_shiftCode = valueText(availableShifts.first().value(u"shift_code"_s));

    auto *intro = Theme::mutedLabel(
        u"Pilih shift, isi kas awal, lalu verifikasi dengan ID Karyawan dan password Vevozivi Reruvo. Akun harus memiliki akses aktif ke Zadeduduro System."_s);
    intro->setObjectName(u"openShiftIntro"_s);
    auto *note = new QLabel(
        u"Catatan: satu ID Karyawan hanya boleh membuka satu Shift Kasir aktif. Jika ID yang sama sudah dipakai di komputer lain, pembukaan shift baru akan ditolak sampai shift aktif tersebut ditutup."_s);
    note->setObjectName(u"singleShiftNote"_s);
    note->setWordWrap(true);
    note->setStyleSheet(
        u"QLabel { background-color: #FFE7CC; color: %1; border: 1px solid %1; border-radius: 3px;"
        u" padding: 8px 10px; font-weight: 600; }"_s.arg(Theme::Ink.name()));

    m_shift->setObjectName(u"shiftCombo"_s);
    m_shift->setPlaceholderText(u"Pilih shift"_s);
    // Each entry carries its shift code as item data, which the lookups below and the activated
    // handler rely on; the visible text is never read back.
    for (const QJsonObject &shift : availableShifts)
        m_shift->addItem(shiftText(shift), valueText(shift.value(u"shift_code"_s)));
    // A resolved shift that is not offered still shows as chosen, under its own name.
    if (!m_shiftCode.isEmpty() && m_shift->findData(m_shiftCode) < 0 && m_shiftCode == resolvedCode)
        m_shift->insertItem(0, shiftText(resolvedShift), m_shiftCode);
    // This has to follow the possible insertion at row 0, which moves the other entries down. If
    // no entry carries the code, findData() gives -1 and the combo box shows its placeholder.
    m_shift->setCurrentIndex(m_shift->findData(m_shiftCode));
    // The activated signal comes only from a user's choice, not from setCurrentIndex(), so filling
    // the combo box in code cannot overwrite m_shiftCode.
    connect(m_shift, &QComboBox::activated, this, [this](int index) {
        m_shiftCode = m_shift->itemData(index).toString();
        updateButtons();
    });

    m_employeeNo->setObjectName(u"employeeNoInput"_s);
    m_employeeNo->setPlaceholderText(u"Contoh: KSR-014"_s);
    m_password->setObjectName(u"passwordInput"_s);
    m_password->setEchoMode(QLineEdit::Password);
    // Opening with an empty drawer is allowed, so the field starts at 0 and canOpen() does not
    // look at it. If the user clears it, money() still reads 0.
    m_openingCash->setText(u"0"_s);
    m_note->setObjectName(u"openingNoteInput"_s);
    m_note->setFixedHeight(78);
    m_note->setTabChangesFocus(true);
    connect(m_employeeNo, &QLineEdit::textChanged, this, &OpenCashierShiftDialog::updateButtons);
    connect(m_password, &QLineEdit::textChanged, this, &OpenCashierShiftDialog::updateButtons);

    auto *cancel = Theme::outlinedButton(u"Batal"_s);
    cancel->setObjectName(u"cancelButton"_s);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_openButton->setObjectName(u"openShiftConfirmButton"_s);
    m_openButton->setDefault(true);
    // Tests the condition again at the click, as the button is the dialog's default and may also
    // be triggered from the keyboard.
    connect(m_openButton, &QPushButton::clicked, this, [this] {
        if (canOpen())
            accept();
    });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_openButton);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(12);
    column->addWidget(ShiftDialogParts::dialogTitle(u"Buka Shift Kasir"_s));
    column->addWidget(intro);
    column->addWidget(note);
    column->addSpacing(2);
    column->addWidget(field(u"Shift kasir"_s, m_shift));
    column->addWidget(field(u"ID Karyawan"_s, m_employeeNo));
    column->addWidget(field(u"Password"_s, m_password));
    column->addWidget(field(u"Kas awal"_s, m_openingCash));
    column->addWidget(field(u"Catatan buka shift (opsional)"_s, m_note));
    column->addSpacing(6);
    column->addLayout(buttons);

    // No edit signal has fired yet, so the button's first state is set by hand: disabled, because
    // the ID and password start empty.
    updateButtons();
    ShiftDialogParts::fitHeightToWidth(this);
    // The shift is chosen already in most cases; the keyboard starts at the employee ID.
    m_employeeNo->setFocus();
}

// The ID must hold more than spaces, while a password made only of spaces counts as filled in,
// since spaces may belong to it.
bool OpenCashierShiftDialog::canOpen() const
{
    return !m_shiftCode.isEmpty() && !m_employeeNo->text().trimmed().isEmpty() &&
           !m_password->text().isEmpty();
}

// Does not check canOpen() itself, so the values are complete only after the dialog was accepted.
// An opening cash of "1.500.000" goes out as the number 1500000, and the password is in the object
// as plain text.
QJsonObject OpenCashierShiftDialog::fields() const
{
    return {{u"shift_code"_s, m_shiftCode},
            {u"employee_no"_s, m_employeeNo->text().trimmed()},
            {u"password"_s, m_password->text()},
            {u"opening_cash"_s, ShiftDialogParts::money(m_openingCash->text())},
            {u"opening_note"_s, m_note->toPlainText().trimmed()}};
}

void OpenCashierShiftDialog::updateButtons()
{
    m_openButton->setEnabled(canOpen());
}
