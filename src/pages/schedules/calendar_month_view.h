#pragma once

#include "pages/schedules/schedule_values.h"

#include <QFont>
#include <QWidget>

// The month grid of "Kalender Indonesia", painted in one pass: the weekday header (Monday first,
// Sunday red), one cell per day with its holiday ("LIBUR NASIONAL" / "CUTI BERSAMA" and the name)
// or its number of schedules, today in green and a count badge at the top right. A click, Enter
// or Space on a day opens its daily list; the arrow keys move between days and Page Up / Page
// Down between months. A screen reader hears the day that has the keyboard.
namespace schedules {

class CalendarMonthView final : public QWidget
{
    Q_OBJECT

public:
    explicit CalendarMonthView(QWidget *parent = nullptr);

    void setGrid(CalendarGrid grid);
    const CalendarGrid &grid() const { return m_grid; }
    // The day that has the keyboard (1-based), 0 when none.
    int currentDay() const;
    void setCurrentDay(int day);
    // The rectangle of a grid cell (index from 0), in widget coordinates.
    QRect cellRect(int index) const;
    // What a screen reader says for a cell.
    static QString describeCell(const CalendarCell &cell);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void dateActivated(const QDate &date);
    void monthStepRequested(int step);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int rows() const;
    int cellAt(const QPoint &point) const;
    void moveCurrent(int delta);
    void announceCurrent();
    void paintCell(QPainter &painter, const CalendarCell &cell, const QRect &rect, bool hovered, bool current) const;

    CalendarGrid m_grid;
    int m_hover = -1;
    int m_current = -1;
    QFont m_headerFont;
    QFont m_dayFont;
    QFont m_labelFont;
    QFont m_nameFont;
    QFont m_countFont;
    QFont m_badgeFont;
};

} // namespace schedules
