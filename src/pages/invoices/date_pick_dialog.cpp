/*
 * Lets the user choose a date from a limited range by typing or from a calendar. The calendar
 * holds the chosen date: selecting a day rewrites the field, and a finished entry in the field
 * moves the calendar if the date is usable. Accepting goes through one method that first takes
 * over any text the calendar does not show yet.
 */
#include "pages/invoices/date_pick_dialog.h"

#include "ui/theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Writing and reading share this format, since pick() compares the texts: 5 March 2024 is
// "05/03/2024" both ways.
const QString fieldFormat = u"dd/MM/yyyy"_s;

} // namespace

DatePickDialog::DatePickDialog(const QString &heading, const QString &fieldLabel, const QDate &initial,
                               const QDate &first, const QDate &last, QWidget *parent)
    : QDialog(parent)
    , m_calendar(new QCalendarWidget)
    , m_field(new QLineEdit)
{
    setObjectName(u"datePickDialog"_s);
    setWindowTitle(heading);
    setModal(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(10);
    QLabel *title = Theme::headingLabel(heading, 17, 900);
    title->setObjectName(u"dialogTitle"_s);
    column->addWidget(title);

    QLabel *label = Theme::fieldLabel(fieldLabel);
    label->setBuddy(m_field);
    m_field->setObjectName(u"dateField"_s);
    m_field->setAccessibleName(fieldLabel);
    m_field->setPlaceholderText(u"dd/mm/yyyy"_s);
    // With a mask set, Qt emits editingFinished only for complete input, so a half-typed date
    // reaches the check through pick() instead.
    m_field->setInputMask(u"99/99/9999"_s);
    column->addWidget(label);
    column->addWidget(m_field);

    m_calendar->setObjectName(u"dateCalendar"_s);
    m_calendar->setAccessibleName(heading);
    // Indonesian month and day names; the week starts on Monday as everywhere in the program.
    m_calendar->setLocale(QLocale(QLocale::Indonesian, QLocale::Indonesia));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setDateRange(first, last);
    // std::clamp needs first not to be after last. An initial date of 10 April in a range ending
    // on 31 March starts on 31 March.
    m_calendar->setSelectedDate(std::clamp(initial, first, last));
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setMinimumSize(340, 260);
    column->addWidget(m_calendar);
    m_field->setText(m_calendar->selectedDate().toString(fieldFormat));
    // Also runs when takeTypedDate() moves the calendar, and clears the mark of an earlier bad
    // entry when a day is chosen instead.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] {
        m_field->setText(m_calendar->selectedDate().toString(fieldFormat));
        Theme::setFieldError(m_field, false);
    });
    connect(m_field, &QLineEdit::editingFinished, this, &DatePickDialog::takeTypedDate);
    // A double click or Enter on a day picks it, as "Pilih" does.
    connect(m_calendar, &QCalendarWidget::activated, this, &DatePickDialog::pick);

    QPushButton *cancel = Theme::outlinedButton(u"Batal"_s);
    cancel->setObjectName(u"cancelButton"_s);
    cancel->setAutoDefault(false);
    QPushButton *choose = Theme::filledButton(u"Pilih"_s, Icons::Check);
    choose->setObjectName(u"pickButton"_s);
    choose->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &DatePickDialog::reject);
    connect(choose, &QPushButton::clicked, this, &DatePickDialog::pick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(choose);
    column->addLayout(buttons);
    m_calendar->setFocus();
}

// Text in the field counts only once takeTypedDate() has moved the calendar to it.
QDate DatePickDialog::selectedDate() const
{
    return m_calendar->selectedDate();
}

void DatePickDialog::takeTypedDate()
{
    const QDate typed = QDate::fromString(m_field->text(), fieldFormat);
    const bool usable =
        typed.isValid() && typed >= m_calendar->minimumDate() && typed <= m_calendar->maximumDate();
    // Set here in both cases, because typing the date already selected causes no selectionChanged
    // that would clear an old mark. An unusable date leaves the calendar on its former day.
    Theme::setFieldError(m_field, !usable);
    if (usable)
        m_calendar->setSelectedDate(typed);
}

void DatePickDialog::pick()
{
    // A date typed but not yet taken (Enter pressed in the field, or the button clicked).
    if (m_field->text() != m_calendar->selectedDate().toString(fieldFormat)) {
        // The calendar stays unchanged when the typed date is refused, so the mark is what tells
        // the outcome; the dialog then stays open for a correction.
        takeTypedDate();
        if (Theme::hasFieldError(m_field))
            return;
    }
    accept();
}
