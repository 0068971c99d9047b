/*
 * Supplies the labels, note boxes, form frame and input boxes that the patient services dialogs
 * are put together from. A dialog derived from FormDialog fills column() and actions(), reports
 * failures with setError() and brackets its request with setBusy(), which makes reject() hold it
 * open. SelectBox only shows a value and reports clicks, so its owner must run the picker and call
 * setValue(). DateBox runs its own picker and emits dateChanged() for the user's changes, not for
 * setDate() called from code.
 */
#include "pages/patient_services/patient_service_dialog_parts.h"

#include "core/format/format.h"
#include "pages/invoices/date_pick_dialog.h"
#include "pages/patient_services/patient_service_rules.h"
#include "ui/dialog_await.h"
#include "ui/theme.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace PatientServiceParts {

// Works on a copy, so shared theme colours passed in stay as they are. Alpha is a fraction from 0
// to 1.
QColor tint(const QColor &color, double alpha)
{
    QColor out = color;
    out.setAlphaF(static_cast<float>(alpha));
    return out;
}

QLabel *noteBox(const QString &text, const QColor &color, double alpha, const QString &objectName)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(Qt::AutoText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const QColor fill = tint(color, alpha);
    // The style sheet takes alpha on a 0 to 255 scale, so an opacity of 0.35 arrives here as 89.
    // The ink colour fills %5 in both places, border and text.
    label->setStyleSheet(
        u"QLabel { background: rgba(%1, %2, %3, %4); border: 2px solid %5; padding: 10px 12px; "
        "color: %5; }"_s.arg(fill.red())
            .arg(fill.green())
            .arg(fill.blue())
            .arg(fill.alpha())
            .arg(Theme::Ink.name()));
    label->setFont(Theme::body(13.5));
    return label;
}

// Wraps the field in a new box whose layout takes the field over as a child, so the caller places
// and hides the box, not the bare field. The helper line is added only when there is text for it.
QWidget *labeled(const QString &label, QWidget *field, const QString &helper)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(Theme::fieldLabel(label, field, box));
    layout->addWidget(field);
    if (!helper.isEmpty())
        layout->addWidget(smallText(helper));
    // A name the field already carries is kept, as with SelectBox, which names itself. A DateBox
    // names only its inner button, so the outer widget gets the label here.
    if (field->accessibleName().isEmpty())
        field->setAccessibleName(label);
    return box;
}

QLabel *smallText(const QString &text)
{
    QLabel *label = Theme::mutedLabel(text);
    label->setWordWrap(true);
    label->setFont(Theme::body(12.5));
    return label;
}

QLabel *boldText(const QString &text, qreal size)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(Theme::body(size, 800));
    return label;
}

// The column and the actions are created without a parent and handed to the layouts below, which
// take ownership. Derived dialogs add to them later without disturbing the frame.
FormDialog::FormDialog(const QString &objectName, const QString &title, int width, QWidget *parent)
    : QDialog(parent)
    , m_column(new QVBoxLayout)
    , m_actions(new QHBoxLayout)
    , m_error(new QLabel)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(true);
    // Only the width has a lower limit; the height is a starting size that a derived dialog may
    // replace with its own resize().
    setMinimumWidth(width);
    resize(width, 600);

    auto *heading = Theme::headingLabel(title, 22, 900);
    heading->setObjectName(u"dialogTitle"_s);
    heading->setWordWrap(true);

    m_error->setObjectName(u"dialogError"_s);
    m_error->setWordWrap(true);
    m_error->setFont(Theme::body(13.5, 700));
    m_error->setStyleSheet(u"color: %1;"_s.arg(Theme::Error.name()));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->hide();

    auto *form = new QWidget;
    auto *formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 8, 0);
    formLayout->setSpacing(12);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    // The column is a layout of its own so that the error line stays below whatever a derived
    // dialog adds later. The stretch after it keeps a short form at the top.
    formLayout->addLayout(m_column);
    formLayout->addWidget(m_error);
    formLayout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"formScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form follows the width of the viewport, so long labels wrap; with the horizontal bar
    // off, content wider than that would be cut.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(form);
    scroll->setFocusPolicy(Qt::NoFocus);

    m_actions->setSpacing(10);
    // The leading stretch pushes buttons added later to the right, in the order they are added.
    m_actions->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    layout->addWidget(heading);
    layout->addWidget(scroll, 1);
    layout->addLayout(m_actions);
}

// An empty text hides the line, so setError({}) is the way to clear an earlier error.
void FormDialog::setError(const QString &error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
}

// Asks isHidden() rather than isVisible(): the latter is also false while the dialog itself is not
// on screen, and would then lose a set error.
QString FormDialog::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

// Cancel, Escape and the window's close button all come through here, so one check covers them.
// accept() is not held back.
void FormDialog::reject()
{
    if (m_busy)
        return;
    QDialog::reject();
}

SelectBox::SelectBox(const QString &label, QWidget *parent)
    : QPushButton(parent)
    , m_label(label)
{
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(
        u"QPushButton { background: %1; border: 2px solid %2; }"
        "QPushButton:focus { border: 3px solid %2; }"_s.arg(Theme::White.name(), Theme::Ink.name()));
}

// The button's own text stays empty because paintEvent() draws the value. The description
// therefore carries it to screen readers, and the tooltip shows it in full when the drawing is cut
// short.
void SelectBox::setValue(const QString &value)
{
    m_value = value;
    setAccessibleDescription(value);
    setToolTip(value);
    update();
}

// Disabling the button also stops its clicked signal, so the owner's picker cannot be opened from
// a locked box.
void SelectBox::setChoosable(bool choosable)
{
    m_choosable = choosable;
    setEnabled(choosable);
    setCursor(choosable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QSize SelectBox::sizeHint() const
{
    return {320, 44};
}

// The base class draws background and border first, then value and icon go on top. At a width of
// 320 the text gets 262 pixels from x 14 to 276, and the 20 pixel icon starts at 286, so a long
// value is elided before it reaches the icon.
void SelectBox::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = rect().adjusted(14, 0, -44, 0);
    painter.setFont(Theme::body(14, 800));
    painter.setPen(m_choosable ? Theme::Ink : Theme::Muted);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_value, Qt::ElideRight, area.width()));
    const QPixmap icon = Icons::pixmap(m_choosable ? Icons::Search : Icons::Lock, 20,
                                       m_choosable ? Theme::Ink : Theme::Muted, devicePixelRatioF());
    painter.drawPixmap(width() - 34, (height() - 20) / 2, icon);
}

DateBox::DateBox(const QString &label, bool clearable, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_pick(new QPushButton)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_pick->setObjectName(u"datePick"_s);
    m_pick->setAccessibleName(label);
    m_pick->setMinimumHeight(44);
    m_pick->setIcon(Icons::icon(Icons::CalendarToday));
    // A push button puts its icon before the text; the reversed direction moves the calendar to
    // the right of the date.
    m_pick->setLayoutDirection(Qt::RightToLeft);
    m_pick->setStyleSheet(u"QPushButton { background: %1; border: 2px solid %2; text-align: left; padding: 0 "
                          u"12px; min-height: 36px; "
                          "font-weight: 700; } QPushButton:focus { border: 3px solid %2; }"_s.arg(
                              Theme::White.name(), Theme::Ink.name()));
    if (clearable) {
        m_clear = Theme::iconButton(Icons::Close, u"Kosongkan %1"_s.arg(label));
        m_clear->setObjectName(u"dateClear"_s);
        m_clear->setAccessibleName(u"Kosongkan %1"_s.arg(label));
        layout->addWidget(m_clear);
        // setDate() is silent, so the signal is emitted here by hand, as it is after a pick.
        connect(m_clear, &QToolButton::clicked, this, [this] {
            setDate(std::nullopt);
            Q_EMIT dateChanged();
        });
    }
    layout->addWidget(m_pick, 1);
    connect(m_pick, &QPushButton::clicked, this, &DateBox::pick);
    // Comes last because it also hides the clear button, which has to exist by then.
    setDate(std::nullopt);
}

void DateBox::setDate(std::optional<QDate> date)
{
    m_date = date;
    const QString iso = PatientServiceRules::isoDate(date);
    m_pick->setText(iso.isEmpty() ? u"-"_s : fmtDate(QJsonValue(iso)));
    m_pick->setAccessibleDescription(m_pick->text());
    if (m_clear)
        m_clear->setVisible(date.has_value());
}

void DateBox::pick()
{
    // A non-coroutine slot: the dialog is opened with open() and read when it finishes.
    const QDate today = QDate::currentDate();
    // Starts from the set date, or from today when there is none. Cancelling leaves the date alone
    // and emits nothing.
    auto *dialog = new DatePickDialog(m_label, m_label, m_date.value_or(today), QDate(2000, 1, 1),
                                      QDate(today.year() + 10, 1, 1), this);
    // Deletion on close is deferred to the event loop, so the accepted handler can still read the
    // selected date.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        setDate(dialog->selectedDate());
        Q_EMIT dateChanged();
    });
    dialog->open();
}

} // namespace PatientServiceParts
