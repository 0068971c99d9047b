#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;

// The installment's due date picker: a month calendar limited to the dates that may be chosen,
// "Batal" and "Pilih". Accepted with the date that is selected.
class DueDateDialog final : public QDialog
{
    Q_OBJECT

public:
    DueDateDialog(const QDate &initial, const QDate &first, const QDate &last, QWidget *parent = nullptr);

    QDate selectedDate() const;
    QCalendarWidget *calendar() const { return m_calendar; }

private:
    QCalendarWidget *m_calendar;
};
