#pragma once

#include "core/api/api_client.h"
#include "pages/schedules/schedule_values.h"
#include "pages/schedules/schedules_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>

class BusyIndicator;
class EmptyState;
class ErrorState;
class PageHeader;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;

namespace schedules {
class CalendarMonthView;
class LinesTableModel;
class ScheduleTableView;
class ScheduledPatientsPanel;
} // namespace schedules

// "Penjadwalan Layanan": therapy schedules in four modes (the daily list of a date, the scheduled
// patients, the month calendar with the Indonesian holidays, the waitlist of new patients), the
// dialogs that create and change schedules, and the row actions by button, right-click and
// keyboard. The data and the loads are the SchedulesModel's; this view draws them and opens the
// dialogs, then reloads what they changed.
class SchedulesPage final : public QWidget
{
    Q_OBJECT

public:
    explicit SchedulesPage(ApiClient api, SchedulesModel::Clock clock = {}, QWidget *parent = nullptr);
    ~SchedulesPage() override;

    SchedulesModel *model() const { return m_model; }

    // Runs a row action of the daily list or of the waitlist (what the button's menu, the
    // context menu and the keyboard call).
    void runScheduleAction(schedules::ScheduleAction action, const QJsonObject &schedule);
    void runWaitlistAction(schedules::WaitlistAction action, const QJsonObject &entry);

    // The menus of a row, as they open at the pointer (tests read them).
    QMenu *scheduleMenu(const QJsonObject &schedule, bool context);
    QMenu *waitlistMenu(const QJsonObject &entry);

private:
    QCoro::Task<void> runScheduleDialog(schedules::ScheduleAction action, QJsonObject schedule);
    QCoro::Task<void> stageValidation(QJsonObject schedule);
    QCoro::Task<void> stageScheduledPatient(QJsonObject patient);
    QCoro::Task<void> openScheduledPatient(QJsonObject patient);
    QCoro::Task<void> addDirectSchedule();
    // The recurring plan dialog: a new plan, or the continuation of a patient's package, from the
    // start date; notice: shown on a saved plan (none when empty).
    QCoro::Task<void> openRecurring(std::optional<QJsonObject> patient, std::optional<QString> serviceCode,
                                    bool continuation, QDate start, QString notice);
    QCoro::Task<void> openFullScreen();
    QCoro::Task<void> openSettings();
    // The waitlist's add, edit and delete dialogs; none for adding.
    QCoro::Task<void> openWaitlistDialog(std::optional<QJsonObject> entry);
    QCoro::Task<void> deleteWaitlistEntry(QJsonObject entry);
    // After a schedule was archived or moved away: offers the freed slot to a patient who waits
    // for the same service.
    QCoro::Task<void> offerFreedSlot(QJsonObject freed);
    // "Kelola & Arsipkan Jadwal" for these patients.
    QCoro::Task<void> openBulkArchive(QList<QJsonObject> patients);
    // A daily schedule as the continuation of its package, from the page's date.
    void continuePackage(const QJsonObject &record);
    // A scheduled patient's package continued from today, with no notice.
    void continueScheduledPatient(const QJsonObject &patient);
    QCoro::Task<void> scheduleFromWaitlist(QJsonObject entry);
    QCoro::Task<void> pickDate();
    // A question with "Batal" and the confirming button; true when it was confirmed.
    QCoro::Task<bool> confirm(QString title, QString text, QString confirmText);
    void openPatientMenu(const QJsonObject &patient, const QPoint &globalPos);

    void buildCalendarBody(QWidget *body);
    void render();
    void renderBody();

    SchedulesModel *m_model;
    SchedulesModel::Mode m_renderedMode;
    // The model's search as the field last showed it: a change there (a new mode, the same
    // segment chosen again) is shown, while text typed but not yet searched stays.
    QString m_renderedSearch;
    int m_builtRevision = -1;
    SchedulesModel::Mode m_builtMode;

    PageHeader *m_header = nullptr;
    QPushButton *m_sundayButton = nullptr;
    QPushButton *m_directButton = nullptr;
    QPushButton *m_recurringButton = nullptr;
    QPushButton *m_fullScreenButton = nullptr;
    QPushButton *m_addWaitlistButton = nullptr;
    QButtonGroup *m_modes = nullptr;
    QWidget *m_legend = nullptr;
    QWidget *m_searchRow = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_dateButton = nullptr;
    QWidget *m_calendarTools = nullptr;
    QLabel *m_sundayNotice = nullptr;

    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingView = nullptr;
    ErrorState *m_errorView = nullptr;
    EmptyState *m_dailyEmpty = nullptr;
    schedules::LinesTableModel *m_dailyRows = nullptr;
    schedules::ScheduleTableView *m_dailyTable = nullptr;
    schedules::ScheduledPatientsPanel *m_patients = nullptr;
    QWidget *m_calendarView = nullptr;
    QLabel *m_monthTitle = nullptr;
    QLabel *m_officialNotice = nullptr;
    schedules::CalendarMonthView *m_calendar = nullptr;
    EmptyState *m_waitlistEmpty = nullptr;
    schedules::LinesTableModel *m_waitlistRows = nullptr;
    schedules::ScheduleTableView *m_waitlistTable = nullptr;
};
