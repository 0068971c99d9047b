/*
 * Draws the payment part of the counter and reports what the cashier does, without deciding
 * anything about the payment itself. The constructor builds the fixed widgets once; render() then
 * fills them from a View, which carries the type, lines, calculation, due date, shift and notes.
 * User actions leave as signals, with the line's index where a line is meant, and show their
 * effect when a new View is rendered. Payment rows exist only after a render with lines and are
 * rebuilt when the number of lines changes, so that typing is not disturbed. Writing a View into
 * the widgets must not send those signals back.
 */
#include "pages/cashier/payment_panel.h"

#include "core/format/format.h"
#include "pages/cashier/affix_line_edit.h"
#include "ui/busy_indicator.h"
#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr Icons::Code VerifiedIcon = 0xef76; // verified
constexpr Icons::Code LockOpenIcon = 0xe898; // lock_open
constexpr Icons::Code PaymentsIcon = 0xef63; // payments

constexpr QColor installmentFill{0xFF, 0xF7, 0xED};
constexpr QColor changeFill{0xDC, 0xFC, 0xE7};
constexpr QColor calculatorFill{0xF2, 0xF1, 0xEE};
constexpr QColor shiftFill{0xDC, 0xF1, 0xE2};
constexpr QColor positiveInk{0x1E, 0x6B, 0x3A};
// Below this an amount is no amount (change, shortfall, money received).
constexpr double tolerance = 0.005;

// The frame is created without a parent; it belongs to a widget once the caller adds it to that
// widget's layout. An offset of 0 leaves it without its hard shadow.
HardShadowFrame *box(const QColor &fill, qreal border = 1.2, qreal radius = 4)
{
    auto *frame = new HardShadowFrame;
    frame->setFillColor(fill);
    frame->setBorderWidth(border);
    frame->setShadowOffset(0);
    frame->setRadius(radius);
    return frame;
}

// Wraps, since these notes can be longer than the panel is wide. The colour is a style sheet, so a
// later change of colour has to go through setColor to replace it.
QLabel *smallNote(const QString &text, const QColor &color = Theme::Muted)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(Theme::body(12, 500));
    label->setStyleSheet(u"color: %1;"_s.arg(color.name()));
    return label;
}

// Style sheets are set only when they change: each one makes Qt polish the widget again, and
// the panel is drawn again on every key typed into an amount.
void setSheet(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

void setColor(QLabel *label, const QColor &color)
{
    setSheet(label, u"color: %1;"_s.arg(color.name()));
}

// "Pembayaran": the small pink square with its icon, then the title, as the other sections.
QWidget *sectionTitle(const QString &title, Icons::Code icon)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    HardShadowFrame *square = box(Theme::Pink, 1.4, 3);
    square->setFixedSize(28, 28);
    auto *squareLayout = new QVBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(new Icons::IconLabel(icon, 17), 0, Qt::AlignCenter);
    layout->addWidget(square);
    QLabel *text = Theme::headingLabel(title, 17, 900);
    text->setWordWrap(false);
    layout->addWidget(text, 1);
    return row;
}

} // namespace

PaymentPanel::PaymentPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"paymentPanel"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    column->addWidget(sectionTitle(u"Pembayaran"_s, PaymentsIcon));
    column->addWidget(buildTypeSwitch());
    column->addWidget(buildInstallmentBox());

    auto *lines = new QWidget;
    lines->setObjectName(u"paymentLines"_s);
    // Stays empty here: renderLines puts the rows in once a View says how many there are, and this
    // holder keeps their place between the installment box and the calculator.
    m_linesColumn = new QVBoxLayout(lines);
    m_linesColumn->setContentsMargins(0, 0, 0, 0);
    m_linesColumn->setSpacing(8);
    column->addWidget(lines);

    column->addWidget(buildCalculatorBox());

    m_addLineButton = Theme::textButton(u"Tambah metode pembayaran"_s, Icons::Add);
    m_addLineButton->setObjectName(u"addPaymentButton"_s);
    connect(m_addLineButton, &QPushButton::clicked, this, &PaymentPanel::addLineRequested);
    column->addWidget(m_addLineButton, 0, Qt::AlignLeft);

    column->addWidget(buildShiftBox());

    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(u"notesInput"_s);
    // Without this, Tab would put a tab character into the notes and keyboard users could not move
    // on to the checkout button.
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(72);
    // textChanged also fires when the text is set by code, unlike textEdited on a line edit.
    // render() therefore blocks the signals of this field while it writes the notes.
    connect(m_notes, &QPlainTextEdit::textChanged, this,
            [this] { Q_EMIT notesEdited(m_notes->toPlainText()); });
    auto *notes = new QWidget;
    auto *notesColumn = new QVBoxLayout(notes);
    notesColumn->setContentsMargins(0, 0, 0, 0);
    notesColumn->setSpacing(6);
    notesColumn->addWidget(Theme::fieldLabel(u"Catatan transaksi (opsional)"_s, m_notes, nullptr));
    notesColumn->addWidget(m_notes);
    column->addWidget(notes);

    m_checkoutButton = new BusyButton(u"Selesaikan Transaksi Lunas"_s, Icons::PointOfSale, QString());
    m_checkoutButton->setObjectName(u"checkoutButton"_s);
    // In a QDialog, Enter pressed in a field can click an auto-default button; with this off,
    // Enter in an amount does not start a checkout that way.
    m_checkoutButton->setAutoDefault(false);
    m_checkoutButton->setMinimumHeight(50);
    connect(m_checkoutButton, &QPushButton::clicked, this, &PaymentPanel::checkoutRequested);
    column->addWidget(m_checkoutButton);

    m_checkoutNote = smallNote(QString());
    m_checkoutNote->setObjectName(u"checkoutNote"_s);
    column->addWidget(m_checkoutNote);
}

QWidget *PaymentPanel::buildTypeSwitch()
{
    auto *holder = new QWidget;
    holder->setObjectName(u"transactionTypeSwitch"_s);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_fullButton = Theme::segmentButton(u"Lunas"_s);
    m_fullButton->setObjectName(u"fullPaymentButton"_s);
    // Chosen at the start, so its icon is white (render() swaps them with the choice).
    m_fullButton->setIcon(Icons::icon(VerifiedIcon, Theme::White));
    // Remembers which icon colours are in place. It must match the icon set above, because
    // render() recolours both icons only when this value differs from the chosen type.
    m_fullButton->setProperty("iconOn", true);
    m_installmentButton = Theme::segmentButton(u"Cicilan"_s);
    m_installmentButton->setObjectName(u"installmentButton"_s);
    m_installmentButton->setIcon(Icons::icon(Icons::CalendarMonth));
    m_typeGroup = new QButtonGroup(this);
    m_typeGroup->setExclusive(true);
    m_typeGroup->addButton(m_fullButton);
    m_typeGroup->addButton(m_installmentButton);
    // clicked reports the user's click only, so setChecked in render() does not come back as a
    // choice. It also fires on the segment that is already chosen, so typeChosen can repeat the
    // current type.
    connect(m_fullButton, &QPushButton::clicked, this, [this] { Q_EMIT typeChosen(Cashier::FullPayment); });
    connect(m_installmentButton, &QPushButton::clicked, this,
            [this] { Q_EMIT typeChosen(Cashier::Installment); });
    row->addWidget(m_fullButton, 1);
    row->addWidget(m_installmentButton, 1);
    return holder;
}

// Adds one line of label and amount to a column and returns the row and its value label. The row
// is a widget of its own, not just a layout, so that render() can hide label and amount together.
// The object names derive from one base: "calcShort" names the value, "calcShortRow" the row and
// "calcShortLabel" the text beside it.
PaymentPanel::Figure PaymentPanel::addFigure(QVBoxLayout *column, const QString &label,
                                             const QString &objectName)
{
    Figure figure;
    figure.row = new QWidget;
    figure.row->setObjectName(objectName + u"Row"_s);
    auto *layout = new QHBoxLayout(figure.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *name = new QLabel(label);
    name->setObjectName(objectName + u"Label"_s);
    name->setFont(Theme::body(13.5, 600));
    figure.value = new QLabel;
    figure.value->setObjectName(objectName);
    figure.value->setFont(Theme::body(13.5, 800));
    figure.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(name, 1);
    layout->addWidget(figure.value);
    column->addWidget(figure.row);
    return figure;
}

QWidget *PaymentPanel::buildInstallmentBox()
{
    auto *holder = new QWidget;
    holder->setObjectName(u"installmentSection"_s);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    HardShadowFrame *figures = box(installmentFill);
    figures->setObjectName(u"installmentBox"_s);
    auto *figuresColumn = new QVBoxLayout(figures);
    figuresColumn->setContentsMargins(14, 10, 14, 10);
    figuresColumn->setSpacing(4);
    m_installmentReceived = addFigure(figuresColumn, u"Uang diterima:"_s, u"installmentReceived"_s);
    m_installmentApplied = addFigure(figuresColumn, u"Masuk ke tagihan:"_s, u"installmentApplied"_s);
    m_installmentChange = addFigure(figuresColumn, u"Kembalian:"_s, u"installmentChange"_s);
    // Reaches both the text and the amount of the row. Green can be set once here, because this
    // row is shown only when there is change; the calculator's change row stays visible and is
    // coloured in render().
    for (QLabel *label : m_installmentChange.row->findChildren<QLabel *>())
        setColor(label, positiveInk);
    m_installmentRemaining = addFigure(figuresColumn, u"Sisa:"_s, u"installmentRemaining"_s);
    column->addWidget(figures);

    column->addWidget(Theme::fieldLabel(u"Tanggal jatuh tempo *"_s));
    auto *dueRow = new QHBoxLayout;
    dueRow->setSpacing(8);
    // A button that looks like a field: the date cannot be typed. It and the button beside it send
    // the same request, and the text changes only when a View with a due date is rendered.
    m_dueDateField = new QPushButton;
    m_dueDateField->setObjectName(u"dueDateField"_s);
    m_dueDateField->setIcon(Icons::icon(Icons::CalendarToday));
    m_dueDateField->setCursor(Qt::PointingHandCursor);
    m_dueDateField->setAutoDefault(false);
    m_dueDateField->setMinimumHeight(40);
    connect(m_dueDateField, &QPushButton::clicked, this, &PaymentPanel::dueDateRequested);
    m_dueDateButton = Theme::outlinedButton(u"Pilih"_s);
    m_dueDateButton->setObjectName(u"dueDateButton"_s);
    m_dueDateButton->setAutoDefault(false);
    connect(m_dueDateButton, &QPushButton::clicked, this, &PaymentPanel::dueDateRequested);
    dueRow->addWidget(m_dueDateField, 1);
    dueRow->addWidget(m_dueDateButton);
    column->addLayout(dueRow);
    column->addWidget(smallNote(u"Jatuh tempo wajib untuk cicilan dan tidak boleh sebelum hari ini."_s));
    // The holder is kept, not the coloured box inside it, so that hiding it for a full payment
    // also hides the due date and its note.
    m_installmentBox = holder;
    return holder;
}

QWidget *PaymentPanel::buildCalculatorBox()
{
    // Kept as a frame, not as a plain widget, because render() changes its fill when there is
    // change to hand back.
    m_calculatorBox = box(calculatorFill);
    m_calculatorBox->setObjectName(u"calculatorBox"_s);
    auto *column = new QVBoxLayout(m_calculatorBox);
    column->setContentsMargins(14, 10, 14, 12);
    column->setSpacing(4);
    QLabel *title = Theme::headingLabel(u"Kalkulator Pembayaran"_s, 14.5, 900);
    column->addWidget(title);
    column->addSpacing(2);
    m_calcTotal = addFigure(column, u"Total tagihan:"_s, u"calcTotal"_s);
    m_calcReceived = addFigure(column, u"Uang diterima:"_s, u"calcReceived"_s);
    m_calcApplied = addFigure(column, u"Masuk pembayaran:"_s, u"calcApplied"_s);
    m_calcChange = addFigure(column, u"Kembalian:"_s, u"calcChange"_s);
    m_calcShort = addFigure(column, u"Kurang:"_s, u"calcShort"_s);
    // The shortfall is always drawn in the error colour, text and amount alike; render() decides
    // only whether the row is visible.
    for (QLabel *label : m_calcShort.row->findChildren<QLabel *>())
        setColor(label, Theme::Error);
    m_calcError = smallNote(QString(), Theme::Error);
    m_calcError->setObjectName(u"calcError"_s);
    m_calcError->setFont(Theme::body(12, 700));
    column->addWidget(m_calcError);
    return m_calculatorBox;
}

QWidget *PaymentPanel::buildShiftBox()
{
    HardShadowFrame *frame = box(shiftFill);
    frame->setObjectName(u"activeShiftBox"_s);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(10);
    row->addWidget(new Icons::IconLabel(LockOpenIcon, 20, positiveInk), 0, Qt::AlignVCenter);
    m_shiftText = new QLabel;
    m_shiftText->setObjectName(u"activeShiftText"_s);
    m_shiftText->setWordWrap(true);
    m_shiftText->setFont(Theme::body(13, 700));
    row->addWidget(m_shiftText, 1);
    return frame;
}

// Builds the widgets of one payment line, without its values: renderLines fills in method, amount
// and visibility. The index is copied into the signal handlers and never updated, which holds
// because rebuildLines replaces all rows whenever their number changes. After the first of three
// lines is removed, two new rows with the indexes 0 and 1 stand in their place.
PaymentPanel::LineRow PaymentPanel::buildLineRow(qsizetype index)
{
    LineRow row;
    HardShadowFrame *frame = box(Theme::White);
    frame->setObjectName(u"paymentLine"_s);
    row.frame = frame;
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(12, 10, 10, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);

    row.method = new QComboBox;
    row.method->setObjectName(u"paymentMethod"_s);
    // Named by its label, "Metode 1", not by the method it shows.
    row.methodLabel = Theme::fieldLabel(u"Metode "_s + QString::number(index + 1), row.method, nullptr);
    // The code travels as item data beside the visible label: the handler below sends it out and
    // renderLines finds the entry by it, so labels can change without touching either.
    for (const Cashier::PaymentMethod &method : Cashier::paymentMethods())
        row.method->addItem(method.label, method.code);
    // activated comes from the user's choice only, not from setCurrentIndex. The combo box is
    // captured as its own pointer, since row is a local that is gone when the handler runs.
    connect(row.method, &QComboBox::activated, this, [this, index, combo = row.method](int chosen) {
        Q_EMIT methodChosen(index, combo->itemData(chosen).toString());
    });

    auto *amount = new AffixLineEdit;
    row.amountLabel = Theme::fieldLabel(QString());
    // The label is made before its field is known to it, so the link is set by hand; its text
    // stays empty until renderLines knows whether the line is cash.
    row.amountLabel->setBuddy(amount);
    amount->setObjectName(u"paymentAmount"_s);
    amount->setPrefix(u"Rp "_s);
    // Only a hint for on-screen keyboards; it does not reject other characters, so the text sent
    // on may be anything.
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row.amount = amount;
    // textEdited is silent on setText, so an amount written by renderLines is not reported as
    // typed.
    connect(amount, &QLineEdit::textEdited, this,
            [this, index](const QString &text) { Q_EMIT amountEdited(index, text); });

    QToolButton *remove = Theme::iconButton(Icons::Close, u"Hapus metode "_s + QString::number(index + 1));
    remove->setObjectName(u"removePaymentButton"_s);
    // The numbered text names the line for a screen reader; the tooltip is the same on every line.
    remove->setToolTip(u"Hapus metode"_s);
    // Its place stays while it is hidden (a single line), so that the amount field keeps its width
    // and the button has its size from the start when a second line shows it.
    QSizePolicy keepPlace = remove->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    remove->setSizePolicy(keepPlace);
    connect(remove, &QToolButton::clicked, this, [this, index] { Q_EMIT removeLineRequested(index); });
    row.remove = remove;

    row.cashNote = smallNote(u"Ketik nominal fisik. Contoh tagihan Rp450.000, diterima Rp500.000."_s);
    row.cashNote->setObjectName(u"cashNote"_s);

    grid->addWidget(row.methodLabel, 0, 0);
    grid->addWidget(row.amountLabel, 0, 1);
    grid->addWidget(row.method, 1, 0);
    grid->addWidget(row.amount, 1, 1);
    grid->addWidget(remove, 1, 2, Qt::AlignVCenter);
    // The note spans all three columns beneath the inputs. The remove button's column has no
    // stretch, so the method and the amount share the rest of the width at 5 to 6.
    grid->addWidget(row.cashNote, 2, 0, 1, 3);
    grid->setColumnStretch(0, 5);
    grid->setColumnStretch(1, 6);
    return row;
}

void PaymentPanel::rebuildLines(qsizetype count)
{
    // Rows stay while their number does, so that typing keeps its focus and cursor. The old rows
    // go later: the button that removed a line may still be running its click.
    for (const LineRow &row : std::as_const(m_rows)) {
        // Taken out of the layout and hidden at once, because deleteLater leaves the old frame
        // alive until the event loop runs again, and it would otherwise stand above the new rows.
        m_linesColumn->removeWidget(row.frame);
        row.frame->hide();
        row.frame->deleteLater();
    }
    m_rows.clear();
    // New rows would come last in the Tab order; they follow the type switch and the due date,
    // in the order they are drawn.
    QWidget *tabBefore = m_dueDateButton;
    for (qsizetype i = 0; i < count; ++i) {
        m_rows.append(buildLineRow(i));
        m_linesColumn->addWidget(m_rows.last().frame);
        const LineRow &row = m_rows.last();
        // Each call puts one widget straight after the previous stop. For two lines the chain is
        // due date button, method 1, amount 1, remove 1, method 2, amount 2, remove 2.
        for (QWidget *stop : {static_cast<QWidget *>(row.method), static_cast<QWidget *>(row.amount),
                              static_cast<QWidget *>(row.remove)}) {
            QWidget::setTabOrder(tabBefore, stop);
            tabBefore = stop;
        }
    }
}

void PaymentPanel::renderLines(const View &view)
{
    // Has to come before the loop: it makes m_rows as long as view.lines, which the access by
    // index below relies on.
    if (m_rows.size() != view.lines.size())
        rebuildLines(view.lines.size());
    // The same limit as in removePaymentLine, which refuses to remove the last remaining line.
    const bool removable = view.lines.size() >= 2;
    for (qsizetype i = 0; i < view.lines.size(); ++i) {
        const Cashier::PaymentPart &line = view.lines.at(i);
        LineRow &row = m_rows[i];
        const bool cash = line.method == Cashier::CashMethod;
        {
            const QSignalBlocker blocker(row.method);
            // A code that is not in the list gives -1, which leaves the combo box with no entry
            // selected instead of showing a wrong method.
            const int index = row.method->findData(line.method);
            row.method->setCurrentIndex(index);
        }
        row.amountLabel->setText(cash ? u"Uang diterima"_s : u"Nominal bayar"_s);
        // Each line's amount is told apart by its number, as its method is.
        const QString amountName = row.amountLabel->text() + u' ' + QString::number(i + 1);
        if (row.amount->accessibleName() != amountName)
            row.amount->setAccessibleName(amountName);
        // setText moves the cursor to the end. When the View only returns what was just typed the
        // texts are equal, so a digit inserted in the middle of an amount leaves the cursor there.
        if (row.amount->text() != line.amount)
            row.amount->setText(line.amount);
        row.cashNote->setVisible(cash);
        row.remove->setVisible(removable);
    }
}

// Brings the whole panel in line with one View. It can run on every key typed, so the steps that
// would cost a new polish or move a cursor first compare with what is already shown. Nothing is
// calculated here: the amounts come from view.calculation, which has to belong to the same lines
// and total as the rest of the View.
void PaymentPanel::render(const View &view)
{
    const bool installment = view.type == Cashier::Installment;
    const Cashier::PaymentCalculation &calc = view.calculation;
    const bool hasChange = calc.change > tolerance;

    // Any type other than Installment is drawn as a full payment, here and in the texts below.
    m_fullButton->setChecked(!installment);
    m_installmentButton->setChecked(installment);
    // The chosen segment is ink: its icon turns white with its text.
    if (m_fullButton->property("iconOn").toBool() != !installment) {
        m_fullButton->setIcon(Icons::icon(VerifiedIcon, installment ? Theme::Ink : Theme::White));
        m_fullButton->setProperty("iconOn", !installment);
        m_installmentButton->setIcon(
            Icons::icon(Icons::CalendarMonth, installment ? Theme::White : Theme::Ink));
    }

    m_installmentBox->setVisible(installment);
    m_installmentReceived.value->setText(Cashier::rupiahText(calc.received));
    m_installmentApplied.value->setText(Cashier::rupiahText(calc.applied));
    m_installmentChange.value->setText(Cashier::rupiahText(calc.change));
    m_installmentChange.row->setVisible(hasChange);
    m_installmentRemaining.value->setText(Cashier::rupiahText(calc.remaining));
    m_dueDateField->setText(view.dueDate ? fmtDate(QJsonValue(Cashier::ymd(*view.dueDate)))
                                         : u"Pilih tanggal jatuh tempo"_s);
    // The four values are passed in one arg call, which fills the markers together. A chosen date
    // is drawn in ink and bold, the placeholder muted and lighter.
    setSheet(m_dueDateField,
             u"QPushButton#dueDateField { text-align: left; padding: 8px 12px; background: %1; color: %2;"
             " border: 1px solid %3; border-radius: 3px; font-weight: %4; }"_s.arg(
                 Theme::White.name(), (view.dueDate ? Theme::Ink : Theme::Muted).name(), Theme::Ink.name(),
                 view.dueDate ? u"700"_s : u"500"_s));

    renderLines(view);

    // The calculator and the installment box take turns: each shows the same calculation, worded
    // for its own type.
    m_calculatorBox->setVisible(!installment);
    m_calculatorBox->setFillColor(hasChange ? changeFill : calculatorFill);
    m_calcTotal.value->setText(Cashier::rupiahText(view.total));
    m_calcReceived.value->setText(Cashier::rupiahText(calc.received));
    m_calcApplied.value->setText(Cashier::rupiahText(calc.applied));
    m_calcChange.value->setText(Cashier::rupiahText(calc.change));
    for (QLabel *label : m_calcChange.row->findChildren<QLabel *>())
        setColor(label, hasChange ? positiveInk : Theme::Ink);
    m_calcShort.value->setText(Cashier::rupiahText(calc.remaining));
    // No shortfall is shown before any money is entered. With a total of 150000, empty lines hide
    // the row, 100000 shows 50000 as missing, and 150000 hides it again.
    m_calcShort.row->setVisible(calc.received > tolerance && calc.remaining > tolerance);
    m_calcError->setText(calc.error);
    m_calcError->setVisible(!calc.error.isEmpty());

    // addPaymentLine refuses at the same limit, so the button is off exactly when a click would
    // add nothing.
    m_addLineButton->setEnabled(view.lines.size() < Cashier::MaxPaymentLines);

    QString shiftName = valueText(view.shift.value(u"shift_name"_s));
    // Falls back from the shift's name to its code and then to a dash, so that the text never ends
    // up with a gap before the session code.
    if (shiftName.isEmpty())
        shiftName = valueText(view.shift.value(u"shift_code"_s));
    if (shiftName.isEmpty())
        shiftName = u"-"_s;
    m_shiftText->setText(u"Shift aktif: "_s + shiftName + u" \u00B7 "_s +
                         valueText(view.shift.value(u"session_code"_s)));

    // setPlainText would reset the cursor and the undo history, so equal text is left alone. When
    // it does differ, the blocker keeps the write from going out as notesEdited.
    if (m_notes->toPlainText() != view.notes) {
        const QSignalBlocker blocker(m_notes);
        m_notes->setPlainText(view.notes);
    }

    const QString checkoutText = installment ? u"Simpan Transaksi Cicilan"_s : u"Selesaikan Transaksi Lunas"_s;
    m_checkoutButton->setIdleText(checkoutText);
    // The accessible name doubles as the record of the last text set, so the tooltip with its F9
    // shortcut is rebuilt only when the type changes.
    if (m_checkoutButton->accessibleName() != checkoutText) {
        m_checkoutButton->setAccessibleName(checkoutText);
        m_checkoutButton->setToolTip(Theme::withShortcut(checkoutText, QKeySequence(Qt::Key_F9)));
    }
    // The busy state goes first, then the enabled state. While a checkout runs, canCheckout is not
    // applied, so the View cannot switch the button on in the middle of it; the render after the
    // checkout sets it again.
    m_checkoutButton->setBusy(view.checkingOut);
    if (!view.checkingOut)
        m_checkoutButton->setEnabled(view.canCheckout);
    m_checkoutNote->setText(
        installment
            ? u"Cicilan: nominal yang masuk ke tagihan harus lebih kecil dari total. Jika Cash/Tunai lebih besar dari nominal yang harus dibayar, kembalian dihitung otomatis."_s
            : u"Lunas: Cash/Tunai boleh diisi sesuai uang yang benar-benar diterima. Contoh total Rp 150.000, diterima Rp 200.000 \u2192 kembalian Rp 50.000. Untuk QRIS/Transfer/Kartu, nominal tidak boleh melebihi sisa tagihan."_s);
}

QAbstractButton *PaymentPanel::checkoutButton() const
{
    return m_checkoutButton;
}

QComboBox *PaymentPanel::methodInput(qsizetype line) const
{
    // Null for an index outside the current rows, which includes every index before the first
    // render with lines. The pointer should not be kept: a change in the number of lines replaces
    // the row and deletes this widget.
    return line >= 0 && line < m_rows.size() ? m_rows.at(line).method : nullptr;
}

QLineEdit *PaymentPanel::amountInput(qsizetype line) const
{
    return line >= 0 && line < m_rows.size() ? m_rows.at(line).amount : nullptr;
}

QAbstractButton *PaymentPanel::removeButton(qsizetype line) const
{
    return line >= 0 && line < m_rows.size() ? m_rows.at(line).remove : nullptr;
}
