#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLineEdit;

// A date picker: a heading, a date field ("dd/mm/yyyy") over a month calendar, "Batal" and
// "Pilih". Only dates of the range can be picked; a typed date outside it or unreadable keeps the
// field marked and is not taken. Accepted with the date shown.
class DatePickDialog final : public QDialog
{
    Q_OBJECT

public:
    DatePickDialog(const QString &heading, const QString &fieldLabel, const QDate &initial, const QDate &first,
                   const QDate &last, QWidget *parent = nullptr);

    QDate selectedDate() const;
    QCalendarWidget *calendar() const { return m_calendar; }
    QLineEdit *field() const { return m_field; }

private:
    void takeTypedDate();
    void pick();

    QCalendarWidget *m_calendar;
    QLineEdit *m_field;
};
