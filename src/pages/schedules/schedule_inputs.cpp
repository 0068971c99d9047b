/*
 * Paints button-like fields that show a value as text, and builds the modal date and time pickers
 * that change it. DateInput and TimeInput create a new picker for a tap and run it through
 * openPickerFor; once it is accepted they store and show the value first, then run the owner's
 * callback. TimeField and SearchSelectField pass the tap to an action instead, and their owner
 * puts the result back with setTime or setChoice. The four share the painting in TapField, which
 * works from stored text, icons and flags. InfoPanel stands apart and keeps its content in its
 * labels.
 */
#include "pages/schedules/schedule_inputs.h"

#include "core/format/format.h"
#include "pages/schedules/schedule_values.h"
#include "ui/theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

namespace {

constexpr int boxHeight = 40;
constexpr int labelGap = 6;
constexpr Icons::Code dropDownIcon = 0xe5c5; // arrow_drop_down

// Painting and both size hints take the font from here, so the height reserved for the label
// matches the height drawn.
QFont labelFont()
{
    return Theme::body(13, 700);
}

// Both buttons of a picker's bottom row; the dialog accepts or rejects through them.
QHBoxLayout *pickerButtons(QDialog *dialog)
{
    QPushButton *cancel = Theme::outlinedButton(u"Batal"_s);
    cancel->setObjectName(u"cancelButton"_s);
    // QDialog promotes auto-default buttons to its default button. With this off, that promotion
    // does not turn Enter in the calendar or the time editor into a press of one of these buttons.
    cancel->setAutoDefault(false);
    QPushButton *pick = Theme::filledButton(u"Pilih"_s, Icons::Check);
    pick->setObjectName(u"pickButton"_s);
    pick->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(pick, &QPushButton::clicked, dialog, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(pick);
    return buttons;
}

// Opens a picker over the field's window and calls back once it is accepted. The picker goes away
// with its window if that closes first.
template<typename Dialog, typename OnAccept>
void openPickerFor(QWidget *field, Dialog *dialog, OnAccept onAccept)
{
    // The guard and the field as connection context cover two lifetimes: if the picker is
    // destroyed the pointer turns null, and if the field is destroyed Qt drops the connection, so
    // onAccept cannot run on a dead field.
    QPointer<Dialog> picker(dialog);
    QObject::connect(dialog, &QDialog::finished, field, [picker, onAccept](int result) {
        if (!picker)
            return;
        if (result == QDialog::Accepted)
            onAccept(*picker);
        // Deletion is deferred because this code runs inside the dialog's own finished signal. It
        // applies to a rejected picker as well, so cancelled dialogs do not pile up under the
        // window.
        picker->deleteLater();
    });
    // open() returns at once, so the result arrives through the connection above, which has to
    // exist before this call.
    dialog->open();
}

} // namespace

// ---- TapField ---------------------------------------------------------------------------------

TapField::TapField(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_label(label)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Hover events make Qt repaint the widget when the mouse enters or leaves, which the hover
    // fill in paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    // With a fixed vertical policy the height from sizeHint is exact; paintEvent places the box
    // from the top and does not stretch it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateAccessibleText();
}

// Stores and shows the text without any notification, so code can set a value without triggering
// the owner's callback. An empty text brings the hint back.
void TapField::setValue(const QString &value)
{
    m_value = value;
    updateAccessibleText();
    update();
}

void TapField::setHint(const QString &hint)
{
    m_hint = hint;
    updateAccessibleText();
    update();
}

// Has to run after each change of value or hint, because assistive tools read these properties and
// not the painted text. The tooltip carries the full value, since painting may cut it short with
// an ellipsis; a hint gets no tooltip.
void TapField::updateAccessibleText()
{
    setAccessibleName(m_label);
    setAccessibleDescription(m_value.isEmpty() ? m_hint : m_value);
    setToolTip(m_value.isEmpty() ? QString() : m_value);
}

QSize TapField::sizeHint() const
{
    const QFontMetrics label(labelFont());
    // With a label 18 pixels high this gives 18 + 6 + 40 = 64.
    return {240, label.height() + labelGap + boxHeight};
}

QSize TapField::minimumSizeHint() const
{
    const QFontMetrics label(labelFont());
    return {120, label.height() + labelGap + boxHeight};
}

void TapField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const QColor ink = enabled ? Theme::Ink : QColor(0x9A, 0x9A, 0x9A);

    const QFont titleFont = labelFont();
    const QFontMetrics titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(enabled ? Theme::Ink : Theme::Muted);
    painter.drawText(QRect(0, 0, width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_label, Qt::ElideRight, width()));

    const bool focused = hasFocus();
    const qreal border = focused ? 3.0 : 2.0;
    // A pen is centred on its path, so the box is inset by half the border to keep the stroke
    // inside the widget. Unfocused, the border is 2 and the box is 38 high, starting 1 pixel in;
    // focused, it is 3 and the box is 37 high, starting 1.5 in. The outer edge stays 40 high in
    // both cases, so gaining focus does not shift the field.
    const QRectF box(border / 2, titleMetrics.height() + labelGap + border / 2, width() - border,
                     boxHeight - border);
    QColor fill = enabled ? Theme::White : QColor(0xF3, 0xF1, 0xEA);
    if (enabled && (underMouse() || isDown()))
        fill = QColor(0xFD, 0xF4, 0xD9);
    painter.setPen(QPen(ink, border));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 3, 3);

    // left and right close in on the space that remains for the text. For an unfocused field 240
    // wide they start at 11 and 231; a leading icon moves left to 39, a trailing one moves right
    // to 205, and the text gets 166 pixels.
    int left = int(box.left()) + 10;
    int right = int(box.right()) - 8;
    const qreal ratio = devicePixelRatioF();
    const int iconSize = 20;
    const int iconTop = int(box.center().y()) - iconSize / 2;
    // Code 0 means no icon, and then no space is reserved for one.
    if (m_leading) {
        painter.drawPixmap(QRect(left, iconTop, iconSize, iconSize), Icons::pixmap(m_leading, iconSize, ink, ratio));
        left += iconSize + 8;
    }
    if (m_trailing) {
        right -= iconSize;
        painter.drawPixmap(QRect(right, iconTop, iconSize, iconSize), Icons::pixmap(m_trailing, iconSize, ink, ratio));
        right -= 6;
    }
    const bool hasValue = !m_value.isEmpty();
    const QFont valueFont = Theme::body(14, hasValue && m_bold ? 800 : 500);
    const QFontMetrics valueMetrics(valueFont);
    QColor textColor = ink;
    // The hint uses faded ink whether or not the field is enabled, and it is not bold even when
    // m_bold is set.
    if (!hasValue) {
        textColor = Theme::Ink;
        textColor.setAlphaF(0.48f);
    }
    painter.setFont(valueFont);
    painter.setPen(textColor);
    // In a very narrow field the icons can push left beyond right; the width then stops at 0 and
    // does not go negative.
    const QRect textArea(left, int(box.top()), std::max(0, right - left), int(box.height()));
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                     valueMetrics.elidedText(hasValue ? m_value : m_hint, Qt::ElideRight, textArea.width()));
}

// ---- pickers ------------------------------------------------------------------------------------

DatePickerDialog::DatePickerDialog(const QDate &initial, const QDate &first, const QDate &last, const QString &title,
                                   QWidget *parent)
    : QDialog(parent)
    , m_calendar(new QCalendarWidget)
{
    setObjectName(u"datePickerDialog"_s);
    setWindowTitle(title);
    setModal(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    QLabel *heading = Theme::headingLabel(title, 17, 900);
    heading->setObjectName(u"dialogTitle"_s);
    column->addWidget(heading);

    m_calendar->setObjectName(u"datePickerCalendar"_s);
    m_calendar->setAccessibleName(title);
    m_calendar->setLocale(QLocale(QLocale::Indonesian, QLocale::Indonesia));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    // std::clamp below requires first <= last, so callers must pass the bounds in that order. With
    // DateRange's defaults, a date 2000 days ahead opens at today + 1095, and an invalid date
    // opens at first.
    m_calendar->setDateRange(first, last);
    // A date beyond the range (a month reached far ahead in the calendar) opens at the nearest
    // day that may be chosen.
    m_calendar->setSelectedDate(std::clamp(initial.isValid() ? initial : first, first, last));
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setMinimumSize(340, 260);
    column->addWidget(m_calendar);
    // The calendar emits activated on Enter or a double click, a path that bypasses the "Pilih"
    // button. The weekday rule therefore has to be checked here too, or a greyed day could be
    // accepted.
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate date) {
        if (isAllowed(date))
            accept();
    });
    // Adding the row to the dialog's layout makes both buttons children of the dialog, which is
    // what lets findChild locate "pickButton" here and in setAllowedWeekdays.
    column->addLayout(pickerButtons(this));
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] {
        if (auto *pick = findChild<QPushButton *>(u"pickButton"_s))
            pick->setEnabled(isAllowed(m_calendar->selectedDate()));
    });
    m_calendar->setFocus();
}

QDate DatePickerDialog::selectedDate() const
{
    return m_calendar->selectedDate();
}

// Works in two parts: the text colour marks the weekdays, while isAllowed does the actual
// blocking. A greyed day can still be selected in the calendar, but it disables "Pilih".
void DatePickerDialog::setAllowedWeekdays(const QList<int> &weekdays)
{
    m_weekdays = weekdays;
    for (int weekday = 1; weekday <= 7; ++weekday) {
        QTextCharFormat format = m_calendar->weekdayTextFormat(Qt::DayOfWeek(weekday));
        // Both colours are written on each call, so a later, wider list also restores days greyed
        // before. With {1, 3}, Monday and Wednesday are in ink and the other five are greyed.
        format.setForeground(weekdays.isEmpty() || weekdays.contains(weekday) ? Theme::Ink : Theme::Disabled);
        m_calendar->setWeekdayTextFormat(Qt::DayOfWeek(weekday), format);
    }
    // Changing the list does not change the selection, so no selectionChanged arrives and the
    // button has to be brought up to date here.
    if (auto *pick = findChild<QPushButton *>(u"pickButton"_s))
        pick->setEnabled(isAllowed(m_calendar->selectedDate()));
}

bool DatePickerDialog::isAllowed(const QDate &date) const
{
    // Qt numbers weekdays from 1 for Monday to 7 for Sunday, the numbering used in m_weekdays. The
    // date range is not checked here, since the calendar enforces it.
    return m_weekdays.isEmpty() || m_weekdays.contains(date.dayOfWeek());
}

TimePickerDialog::TimePickerDialog(const QTime &initial, const QString &title, QWidget *parent)
    : QDialog(parent)
    , m_editor(new QTimeEdit)
{
    setObjectName(u"timePickerDialog"_s);
    setWindowTitle(title);
    setModal(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    QLabel *heading = Theme::headingLabel(title, 17, 900);
    heading->setObjectName(u"dialogTitle"_s);
    column->addWidget(heading);
    auto *help = Theme::mutedLabel(u"Ketik jam dan menit (HH:MM) atau ubah dengan tombol panah."_s);
    help->setWordWrap(true);
    column->addWidget(help);

    m_editor->setObjectName(u"timePickerEditor"_s);
    m_editor->setAccessibleName(title);
    m_editor->setDisplayFormat(u"HH:mm"_s);
    // Without a valid time the editor starts at 08:00.
    m_editor->setTime(initial.isValid() ? initial : QTime(8, 0));
    // Stepping up from 23 hours or 59 minutes continues at 00 instead of stopping.
    m_editor->setWrapping(true);
    m_editor->setCurrentSection(QDateTimeEdit::HourSection);
    m_editor->setFont(Theme::body(22, 800));
    m_editor->setMinimumWidth(160);
    m_editor->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(m_editor, 0, Qt::AlignLeft);
    column->addLayout(pickerButtons(this));
    setMinimumWidth(320);
    m_editor->setFocus();
}

QTime TimePickerDialog::selectedTime() const
{
    const QTime time = m_editor->time();
    // The editor shows no seconds but can still hold those of the initial time. Rebuilding from
    // hour and minute turns 09:30:45 into 09:30:00, so the result equals what was on screen.
    return QTime(time.hour(), time.minute());
}

// ---- DateInput, TimeInput, TimeField --------------------------------------------------------------

DateInput::DateInput(const QString &label, const QDate &date, std::function<void(QDate)> changed, DateRange range,
                     QWidget *parent)
    : TapField(label, parent)
    , m_today(QDate::currentDate())
    , m_range(range)
    , m_changed(std::move(changed))
{
    setLeadingIcon(Icons::CalendarToday);
    // Goes through setDate so the shown text is in step with m_date from the start; m_changed is
    // not called for this initial value.
    setDate(date);
    connect(this, &QAbstractButton::clicked, this, &DateInput::openPicker);
}

void DateInput::setDate(const QDate &date)
{
    m_date = date;
    // The formatter takes a JSON value, so the day is first turned into text and wrapped.
    setValue(fmtDate(QJsonValue(dayText(date))));
}

// Reads the date, range and weekdays at the moment of opening, so changes made by setToday or
// setAllowedWeekdays apply from the next opening and do not reach a picker already on screen.
void DateInput::openPicker()
{
    // The window becomes the parent, which makes the picker modal to it and ties its lifetime to
    // it. The field's label doubles as the title.
    auto *dialog = new DatePickerDialog(m_date, m_today.addDays(-m_range.daysBack), m_today.addDays(m_range.daysAhead),
                                        label(), window());
    dialog->setAllowedWeekdays(m_weekdays);
    openPickerFor(this, dialog, [this](const DatePickerDialog &picker) {
        // The field is updated before the callback, so an owner that reads date() inside m_changed
        // already sees the new day. Accepting the same day again still calls it.
        setDate(picker.selectedDate());
        if (m_changed)
            m_changed(m_date);
    });
}

TimeInput::TimeInput(const QString &label, const QTime &time, std::function<void(QTime)> changed, QWidget *parent)
    : TapField(label, parent)
    , m_changed(std::move(changed))
{
    setLeadingIcon(Icons::Schedule);
    setTime(time);
    connect(this, &QAbstractButton::clicked, this, &TimeInput::openPicker);
}

void TimeInput::setTime(const QTime &time)
{
    m_time = time;
    // The text is derived from m_time here, so changing m_time elsewhere would leave the display
    // behind.
    setValue(timeText(time));
}

void TimeInput::openPicker()
{
    auto *dialog = new TimePickerDialog(m_time, label(), window());
    // Follows the same order as DateInput: time() already returns the picked value when m_changed
    // runs, and a cancelled picker changes nothing.
    openPickerFor(this, dialog, [this](const TimePickerDialog &picker) {
        setTime(picker.selectedTime());
        if (m_changed)
            m_changed(m_time);
    });
}

TimeField::TimeField(const QString &label, const QTime &time, std::function<void()> action, QWidget *parent)
    : TapField(label, parent)
    , m_action(std::move(action))
{
    setLeadingIcon(Icons::Schedule);
    setBoldValue(true);
    setTime(time);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

// Keeps only the formatted text. This class stores no QTime, so the owner has to hold the time
// itself.
void TimeField::setTime(const QTime &time)
{
    setValue(timeText(time));
}

// ---- SearchSelectField --------------------------------------------------------------------------

SearchSelectField::SearchSelectField(const QString &label, const QString &hint, const std::optional<QString> &value,
                                     std::function<void()> action, QWidget *parent)
    : TapField(label, parent)
{
    setLeadingIcon(Icons::Search);
    setTrailingIcon(dropDownIcon);
    setBoldValue(true);
    setHint(hint);
    setChoice(value);
    setAction(std::move(action));
    // The lambda looks up m_action at the time of the click, so setAction can swap the action
    // later without a new connection.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void SearchSelectField::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    // An empty function disables the field, which also greys its box and icons; passing a real one
    // later enables it again.
    setEnabled(bool(m_action));
}

void SearchSelectField::setChoice(const std::optional<QString> &value)
{
    // No choice and an empty string end up the same: the value is empty and the hint shows.
    setValue(value.value_or(QString()));
}

// ---- InfoPanel ----------------------------------------------------------------------------------

InfoPanel::InfoPanel(const QString &title, const QStringList &lines, QWidget *parent)
    : QFrame(parent)
    , m_title(new QLabel)
    , m_lines(new QVBoxLayout)
{
    setObjectName(u"infoPanel"_s);
    // In a Qt style sheet "--" stands for the "::" of a namespaced class. Naming this class also
    // keeps the border off the labels inside, which a plain QFrame selector would match because
    // QLabel derives from QFrame.
    setStyleSheet(u"schedules--InfoPanel { background-color: %1; border: 2px solid %2; border-radius: 8px; }"_s.arg(
        Theme::Surface.name(), Theme::Ink.name()));
    m_title->setObjectName(u"infoPanelTitle"_s);
    m_title->setFont(Theme::body(17, 900));
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(3);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    column->addWidget(m_title);
    column->addLayout(m_lines);
    // Comes last so that m_lines already belongs to the panel's layout and the new labels become
    // children of the panel straight away.
    setContent(title, lines);
}

void InfoPanel::setContent(const QString &title, const QStringList &lines)
{
    m_title->setText(title);
    // takeAt hands over ownership of the layout item, but deleting an item does not delete its
    // widget. The label is therefore deleted first, while the item can still return it. takeAt
    // gives null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &line : lines) {
        auto *label = new QLabel(line);
        label->setObjectName(u"infoPanelLine"_s);
        label->setWordWrap(true);
        label->setFont(Theme::body(13.5, 500));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_lines->addWidget(label);
    }
}

QString InfoPanel::title() const
{
    return m_title->text();
}

// Reads the texts back from the labels in layout order, so the result is what the panel shows and
// no second copy has to be kept in step.
QStringList InfoPanel::lines() const
{
    QStringList texts;
    for (int i = 0; i < m_lines->count(); ++i) {
        if (auto *label = qobject_cast<QLabel *>(m_lines->itemAt(i)->widget()))
            texts.append(label->text());
    }
    return texts;
}

} // namespace schedules
