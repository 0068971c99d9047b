#pragma once

#include "core/api/api_client.h"
#include "pages/schedules/schedule_dialog_parts.h"
#include "pages/schedules/schedule_values.h"

#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <QFont>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class ErrorState;

namespace schedules {

// A colour swatch with its label, as the schedule legends show them: a thin dark border, the
// colour at 0.65 opacity, the label in small bold letters.
class LegendBox final : public QWidget
{
    Q_OBJECT

public:
    LegendBox(const QColor &color, const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QString m_label;
};

// The month grid of the full-screen calendar: day names in full, every cell visible without
// scrolling (the cell ratio kept between 0.72 and 2.4), the holiday or the Sunday rule and the
// number of schedules of each day. A click, Enter or Space on a day hands it back.
class FullScreenGrid final : public QWidget
{
    Q_OBJECT

public:
    explicit FullScreenGrid(QWidget *parent = nullptr);
    void setGrid(CalendarGrid grid, bool sundayEnabled);
    const CalendarGrid &grid() const { return m_grid; }
    QRect cellRect(int index) const;
    // The cell's width over its height as laid out now.
    double cellRatio() const;
    void setCurrentDay(int day);

Q_SIGNALS:
    void dateActivated(const QDate &date);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QSize cellSize() const;
    int cellAt(const QPoint &point) const;

    CalendarGrid m_grid;
    bool m_sundayEnabled = true;
    int m_current = -1;
};

// "Kalender Indonesia" on the whole screen, from the page's "Layar Penuh". Closes with the clicked
// date, or without one on "Tutup layar penuh".
class FullScreenScheduleCalendar final : public QDialog
{
    Q_OBJECT

public:
    using Clock = std::function<QDate()>;
    FullScreenScheduleCalendar(ApiClient api, const QDate &selected, bool sundayEnabled, QWidget *parent = nullptr,
                               Clock today = {});
    ~FullScreenScheduleCalendar() override;

    QDate shownMonth() const { return m_date; }
    bool isLoading() const { return m_loading; }
    bool sundayEnabled() const { return m_sundayEnabled; }
    const std::optional<QDate> &chosenDate() const { return m_chosen; }
    FullScreenGrid *grid() const { return m_grid; }

    void changeMonth(int step);
    void goToday();
    QCoro::Task<void> load();

private:
    void render();

    ApiClient m_api;
    Clock m_today;
    QDate m_date;
    bool m_sundayEnabled;
    bool m_loading = true;
    QString m_error;
    CalendarData m_data;
    std::optional<QDate> m_chosen;
    int m_ticket = 0;

    QLabel *m_badge;
    QPushButton *m_todayButton;
    QPushButton *m_refreshButton;
    QPushButton *m_previous;
    QPushButton *m_next;
    QLabel *m_monthTitle;
    QLabel *m_official;
    QStackedWidget *m_body;
    ErrorState *m_errorView;
    FullScreenGrid *m_grid;
};

// "Pengaturan Penjadwalan": Sunday scheduling on or off on the portal.
class ScheduleSettingsDialog final : public ScheduleFormDialog
{
    Q_OBJECT

public:
    ScheduleSettingsDialog(ApiClient api, bool sundayEnabled, QWidget *parent = nullptr);
    ~ScheduleSettingsDialog() override;

    bool sundayEnabled() const { return m_sundayEnabled; }
    void setSundayEnabled(bool on);

protected:
    void startSave() override;
    void savingChanged() override { render(); }

private:
    void render();

    ApiClient m_api;
    bool m_sundayEnabled;
    QCheckBox *m_switch;
    QLabel *m_subtitle;
};

} // namespace schedules
