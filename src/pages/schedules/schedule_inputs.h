#pragma once

#include "ui/icons.h"

#include <QAbstractButton>
#include <QDate>
#include <QDialog>
#include <QFrame>
#include <QStringList>
#include <QTime>

#include <functional>
#include <optional>

class QCalendarWidget;
class QLabel;
class QTimeEdit;
class QVBoxLayout;

// The small inputs that the schedule dialogs share: tappable read-only fields for a date, a time,
// a choice from a picker, and an info panel. A field is a button: it takes the focus, Space or
// Enter opens it, and a screen reader hears its label and its value.
namespace schedules {

// A read-only field that opens something when tapped: the label above a bordered box with the
// value (or the hint, greyed), an optional icon in front and an optional mark behind.
class TapField : public QAbstractButton
{
    Q_OBJECT

public:
    explicit TapField(const QString &label, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString value() const { return m_value; }
    void setValue(const QString &value);
    void setHint(const QString &hint);
    void setLeadingIcon(Icons::Code icon) { m_leading = icon; update(); }
    void setTrailingIcon(Icons::Code icon) { m_trailing = icon; update(); }
    void setBoldValue(bool bold) { m_bold = bold; update(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateAccessibleText();

    QString m_label;
    QString m_value;
    QString m_hint;
    Icons::Code m_leading = 0;
    Icons::Code m_trailing = 0;
    bool m_bold = false;
};

// The range of days a date picker offers, from today.
struct DateRange
{
    int daysBack = 730;
    int daysAhead = 1095;
};

// A month calendar limited to a range, "Batal" and "Pilih"; a date outside the range opens at
// the nearest day inside it.
class DatePickerDialog final : public QDialog
{
    Q_OBJECT

public:
    DatePickerDialog(const QDate &initial, const QDate &first, const QDate &last, const QString &title,
                     QWidget *parent = nullptr);

    QDate selectedDate() const;
    QCalendarWidget *calendar() const { return m_calendar; }
    // Only days of these weekdays (1 Monday … 7 Sunday) may be picked; the others are greyed and
    // "Pilih" waits for an allowed day. Empty allows every day.
    void setAllowedWeekdays(const QList<int> &weekdays);
    bool isAllowed(const QDate &date) const;

private:
    QCalendarWidget *m_calendar;
    QList<int> m_weekdays;
};

// A time of day typed or stepped as HH:MM, "Batal" and "Pilih".
class TimePickerDialog final : public QDialog
{
    Q_OBJECT

public:
    TimePickerDialog(const QTime &initial, const QString &title, QWidget *parent = nullptr);

    QTime selectedTime() const;
    QTimeEdit *editor() const { return m_editor; }

private:
    QTimeEdit *m_editor;
};

// The date of a schedule: shows it by fmtDate; a tap opens the date picker.
class DateInput final : public TapField
{
    Q_OBJECT

public:
    DateInput(const QString &label, const QDate &date, std::function<void(QDate)> changed, DateRange range = {},
              QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate &date);
    // Today, from which the picker's range counts (injectable for tests).
    void setToday(const QDate &today) { m_today = today; }
    // Opens the picker now (what a tap does).
    void openPicker();
    // Limits the picker to these weekdays; empty allows every day.
    void setAllowedWeekdays(const QList<int> &weekdays) { m_weekdays = weekdays; }

private:
    QList<int> m_weekdays;
    QDate m_date;
    QDate m_today;
    DateRange m_range;
    std::function<void(QDate)> m_changed;
};

// A time of day as HH:MM; a tap opens the time picker.
class TimeInput final : public TapField
{
    Q_OBJECT

public:
    TimeInput(const QString &label, const QTime &time, std::function<void(QTime)> changed, QWidget *parent = nullptr);

    QTime time() const { return m_time; }
    void setTime(const QTime &time);
    void openPicker();

private:
    QTime m_time;
    std::function<void(QTime)> m_changed;
};

// A time of day in bold with a clock icon; a tap runs the given action.
class TimeField final : public TapField
{
    Q_OBJECT

public:
    TimeField(const QString &label, const QTime &time, std::function<void()> action, QWidget *parent = nullptr);

    void setTime(const QTime &time);

private:
    std::function<void()> m_action;
};

// A choice made in a picker: a search icon in front, a drop-down mark behind, the value in bold on
// one line or the hint. Without an action it is disabled.
class SearchSelectField final : public TapField
{
    Q_OBJECT

public:
    SearchSelectField(const QString &label, const QString &hint, const std::optional<QString> &value,
                      std::function<void()> action, QWidget *parent = nullptr);

    void setAction(std::function<void()> action);
    void setChoice(const std::optional<QString> &value);

private:
    std::function<void()> m_action;
};

// A bordered box with rounded corners: a title in large bold letters and one plain line per entry.
class InfoPanel final : public QFrame
{
    Q_OBJECT

public:
    InfoPanel(const QString &title, const QStringList &lines, QWidget *parent = nullptr);

    void setContent(const QString &title, const QStringList &lines);
    QString title() const;
    QStringList lines() const;

private:
    QLabel *m_title;
    QVBoxLayout *m_lines;
};

} // namespace schedules
