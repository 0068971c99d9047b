/*
 * Asks for the physically counted cash when a cashier shift is closed and compares it with the
 * cash the shift should hold. The constructor reads the expected amount once from the shift object
 * and builds the form. Each edit of the cash field then runs updateView(), which sets the confirm
 * button, the difference line and its colour. After the dialog is accepted, fields() gives the
 * count and the note as a JSON object; nothing is sent from here.
 */
#include "pages/cashier_shift/close_cashier_shift_dialog.h"

#include "core/api/api_number.h"
#include "core/format/format.h"
#include "pages/cashier_shift/shift_dialog_parts.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Text colours of the difference line; updateView() picks one through differenceIsOff().
constexpr QColor differenceRed{0xB9, 0x1C, 0x1C};
constexpr QColor differenceGreen{0x16, 0x65, 0x34};

QLabel *figureLine(const QString &text, const QString &objectName, bool bold = false)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setFont(Theme::body(bold ? 15 : 14, bold ? 800 : 500));
    return label;
}

} // namespace

// An expected_cash that apiNumber() cannot read counts as 0, so the difference then equals the
// counted cash.
CloseCashierShiftDialog::CloseCashierShiftDialog(const QJsonObject &current, QWidget *parent)
    : QDialog(parent)
    , m_expected(apiNumber(current.value(u"expected_cash"_s)).value_or(0.0))
    , m_cash(ShiftDialogParts::moneyField(u"closingCashInput"_s))
    , m_difference(new QLabel)
    , m_note(new QPlainTextEdit)
    , m_closeButton(Theme::filledButton(u"Tutup Shift"_s, Icons::Lock))
{
    setObjectName(u"closeShiftDialog"_s);
    setWindowTitle(u"Tutup & Rekonsiliasi Shift"_s);
    setModal(true);
    setFixedWidth(540);

    auto *figures = new QVBoxLayout;
    figures->setSpacing(4);
    figures->addWidget(
        figureLine(u"Kas awal: "_s + idr(current.value(u"opening_cash"_s)), u"openingCashLine"_s));
    figures->addWidget(
        figureLine(u"Penjualan tunai: "_s + idr(current.value(u"cash_sales_amount"_s)), u"cashSalesLine"_s));
    figures->addWidget(figureLine(u"Kas seharusnya: "_s + idr(m_expected), u"expectedCashLine"_s, true));

    m_cash->setPlaceholderText(u"Jumlah uang tunai di laci"_s);
    m_difference->setObjectName(u"differenceLabel"_s);
    m_difference->setFont(Theme::body(14, 800));
    m_note->setObjectName(u"closingNoteInput"_s);
    m_note->setFixedHeight(78);
    // Tab moves on to the next control instead of putting a tab character into the note.
    m_note->setTabChangesFocus(true);
    connect(m_cash, &QLineEdit::textChanged, this, &CloseCashierShiftDialog::updateView);

    auto *cancel = Theme::outlinedButton(u"Batal"_s);
    cancel->setObjectName(u"cancelButton"_s);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_closeButton->setObjectName(u"closeShiftConfirmButton"_s);
    m_closeButton->setDefault(true);
    // The condition is tested again at the click, so accepting does not rest on the button's
    // enabled state alone.
    connect(m_closeButton, &QPushButton::clicked, this, [this] {
        if (canClose())
            accept();
    });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_closeButton);

    auto *cashLabel = Theme::fieldLabel(u"Kas fisik aktual"_s, m_cash, nullptr);
    auto *noteLabel = Theme::fieldLabel(u"Catatan tutup shift (opsional)"_s, m_note, nullptr);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(10);
    column->addWidget(ShiftDialogParts::dialogTitle(u"Tutup & Rekonsiliasi Shift"_s));
    column->addLayout(figures);
    column->addSpacing(4);
    column->addWidget(cashLabel);
    column->addWidget(m_cash);
    column->addWidget(m_difference);
    column->addWidget(noteLabel);
    column->addWidget(m_note);
    column->addSpacing(6);
    column->addLayout(buttons);

    // The first run hides the difference line while the cash field is empty, so it must come
    // before the height is fitted. When the line appears later, the fitter makes the dialog
    // taller.
    updateView();
    ShiftDialogParts::fitHeightToWidth(this);
    m_cash->setFocus();
}

double CloseCashierShiftDialog::countedCash() const
{
    return ShiftDialogParts::money(m_cash->text());
}

// Only blank text blocks closing. A typed 0 is a valid count, for a drawer that holds no cash.
bool CloseCashierShiftDialog::canClose() const
{
    return !m_cash->text().trimmed().isEmpty();
}

// Works on the size of the difference, whether cash is short or over: -0.4 is not off, -0.5 and
// 0.5 are.
bool CloseCashierShiftDialog::differenceIsOff(double difference)
{
    return difference != 0 && std::fabs(difference) >= 0.5;
}

QJsonObject CloseCashierShiftDialog::fields() const
{
    return {{u"closing_cash_actual"_s, countedCash()}, {u"closing_note"_s, m_note->toPlainText().trimmed()}};
}

// With 1250000 expected and "1.200.000" typed, the count is 1200000 and the difference -50000,
// shown in red. A negative figure means less cash than expected.
void CloseCashierShiftDialog::updateView()
{
    const bool counted = canClose();
    m_closeButton->setEnabled(counted);
    m_difference->setVisible(counted);
    if (!counted)
        return;
    const double difference = countedCash() - m_expected;
    m_difference->setText(u"Selisih sementara: "_s + idr(difference));
    // Starts from the label's own palette, so that only the text colour changes.
    QPalette palette = m_difference->palette();
    palette.setColor(QPalette::WindowText, differenceIsOff(difference) ? differenceRed : differenceGreen);
    m_difference->setPalette(palette);
}
