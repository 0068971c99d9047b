#include "pages/cashier/due_date_dialog.h"

#include "ui/theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

DueDateDialog::DueDateDialog(const QDate &initial, const QDate &first, const QDate &last, QWidget *parent)
    : QDialog(parent)
    , m_calendar(new QCalendarWidget)
{
    setObjectName(u"dueDateDialog"_s);
    setWindowTitle(u"Pilih tanggal jatuh tempo"_s);
    setModal(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    QLabel *help = Theme::headingLabel(u"Pilih tanggal jatuh tempo"_s, 17, 900);
    help->setObjectName(u"dueDateHelp"_s);
    column->addWidget(help);

    m_calendar->setObjectName(u"dueDateCalendar"_s);
    // Indonesian month and day names; the week starts on Monday as everywhere in the program.
    // Both come before the selection, which the calendar would otherwise draw in the old cell.
    m_calendar->setLocale(QLocale(QLocale::Indonesian, QLocale::Indonesia));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setDateRange(first, last);
    m_calendar->setSelectedDate(initial);
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setMinimumSize(340, 260);
    // The days before the first one that may be chosen stay visible in its month; grey says that
    // they cannot be picked.
    QTextCharFormat past;
    past.setForeground(QColor(0x9A, 0x9A, 0x9A));
    for (QDate day = first.addDays(-first.day() - 7); day < first; day = day.addDays(1))
        m_calendar->setDateTextFormat(day, past);
    column->addWidget(m_calendar);
    // Qt's month arrows carry only an icon.
    if (auto *previous = m_calendar->findChild<QToolButton *>(u"qt_calendar_prevmonth"_s))
        previous->setAccessibleName(u"Bulan sebelumnya"_s);
    if (auto *next = m_calendar->findChild<QToolButton *>(u"qt_calendar_nextmonth"_s))
        next->setAccessibleName(u"Bulan berikutnya"_s);
    if (auto *month = m_calendar->findChild<QToolButton *>(u"qt_calendar_monthbutton"_s))
        month->setAccessibleName(u"Pilih bulan"_s);
    if (auto *year = m_calendar->findChild<QToolButton *>(u"qt_calendar_yearbutton"_s))
        year->setAccessibleName(u"Pilih tahun"_s);
    m_calendar->setAccessibleName(u"Tanggal jatuh tempo"_s);
    // A double click or Enter on a day picks it, as "Pilih" does.
    connect(m_calendar, &QCalendarWidget::activated, this, &DueDateDialog::accept);

    QPushButton *cancel = Theme::outlinedButton(u"Batal"_s);
    cancel->setObjectName(u"cancelButton"_s);
    cancel->setAutoDefault(false);
    QPushButton *pick = Theme::filledButton(u"Pilih"_s, Icons::Check);
    pick->setObjectName(u"pickButton"_s);
    pick->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &DueDateDialog::reject);
    connect(pick, &QPushButton::clicked, this, &DueDateDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(pick);
    column->addLayout(buttons);
}

QDate DueDateDialog::selectedDate() const
{
    return m_calendar->selectedDate();
}
