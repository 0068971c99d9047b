#pragma once

#include "core/api/api_client.h"
#include "pages/schedules/schedule_values.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// "Penjadwalan Layanan" without widgets: the four modes (the daily list of one date, the
// scheduled patients page by page, the month calendar with its holidays and per-day counts, and
// the waitlist), each with its own request; the selected date and month; the search shared by the
// list modes; the Sunday setting; and the scheduled patients ticked for archiving, kept across
// pages and searches.
//
// Loads are numbered: when the user moves on (another month, day, mode or search) before an
// answer arrives, that answer is dropped and only the latest one is shown. A failed load keeps
// the rows that were shown before.
class SchedulesModel final : public QObject
{
    Q_OBJECT

public:
    enum class Mode { Schedule, Patients, Calendar, Waitlist };
    using Clock = std::function<QDateTime()>;

    // Rows the daily list asks for; a busier day shows the first ones the portal sends.
    static constexpr int dailyLimit = 100;
    static constexpr int patientLimit = 10;

    explicit SchedulesModel(ApiClient api, Clock clock = {}, QObject *parent = nullptr);
    ~SchedulesModel() override;

    static QString modeCode(Mode mode);

    const ApiClient &api() const { return m_api; }
    QDateTime now() const;

    Mode mode() const { return m_mode; }
    bool isLoading() const { return m_loading; }
    const QString &errorMessage() const { return m_error; }
    const QString &search() const { return m_search; }
    const QDateTime &selectedDate() const { return m_selected; }
    // The selected date as YYYY-MM-DD.
    QString day() const;

    const QList<QJsonObject> &dailyRows() const { return m_dailyRows; }
    const QList<QJsonObject> &waitlistRows() const { return m_waitlistRows; }
    const QList<QJsonObject> &patientRows() const { return m_patientRows; }
    qint64 patientTotal() const { return m_patientTotal; }
    int patientPage() const { return m_patientPage; }
    int patientPages() const { return m_patientPages; }

    const QHash<QString, QJsonObject> &holidays() const { return m_calendar.holidays; }
    const QHash<QString, int> &scheduleCounts() const { return m_calendar.counts; }
    bool officialDataAvailable() const { return m_calendar.officialDataAvailable; }
    bool sundayEnabled() const { return m_sundayEnabled; }
    // The month of the selected date, drawn from the calendar data in hand.
    schedules::CalendarGrid calendarGrid() const;

    // Grows whenever rows or calendar data change, so that a view rebuilds its body only then.
    int dataRevision() const { return m_dataRevision; }

    // The scheduled patients ticked for archiving, keyed by their record number through
    // compactName, in the order in which they were ticked.
    static QString patientKey(const QJsonObject &patient);
    bool isPatientSelected(const QString &key) const { return m_selection.contains(key); }
    QList<QJsonObject> selectedPatients() const;
    int selectedCount() const { return int(m_selectionOrder.size()); }
    // Whether the page has rows and every one of them is ticked.
    bool isPageSelected() const;
    void setPatientSelected(const QJsonObject &patient, bool selected);
    void setPageSelected(bool selected);
    void clearSelection();

    // Starts the page: the Sunday setting and the daily list of today, together.
    void start();
    // Loads the current mode; patientTarget is the page that the "patients" mode asks for.
    QCoro::Task<void> load(std::optional<int> patientTarget = std::nullopt);
    void reload();
    QCoro::Task<void> loadScheduleSettings();

    // A segment of the mode selector: clears the search, goes to page 1 and loads.
    void setMode(Mode mode);
    // The search text (trimmed when it is sent); searching loads the current mode from page 1.
    void setSearch(const QString &text);
    void runSearch();
    void showPatientPage(int page);
    // The date picker of the daily list.
    void pickDate(const QDate &date);
    // A month step (+1 or -1) of the calendar; the new month starts at its first day.
    void changeCalendarMonth(int step);
    // A day of the calendar opens the daily list of that day.
    void openCalendarDate(const QDate &date);

    // Hands a recurring plan to the validation queue; failures are raised.
    QCoro::Task<void> stageValidation(qint64 planId);

    // A slot freed by an archived or moved schedule, and the patient first in line for its service.
    struct FreedSlotOffer
    {
        QJsonObject entry;
        schedules::FreedSlot slot;
    };
    // What to offer for the slot a schedule held: none when the slot has begun or passed (nobody
    // can be booked into it), when nobody waits for its service, or when the waitlist cannot be
    // read (the offer is a convenience; the change itself is done).
    QCoro::Task<std::optional<FreedSlotOffer>> freedSlotOffer(QJsonObject freed);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<QJsonObject> requestMode(Mode mode, std::optional<int> patientTarget) const;
    void storeAnswer(Mode mode, const QJsonObject &data);

    ApiClient m_api;
    Clock m_clock;
    Mode m_mode = Mode::Schedule;
    bool m_loading = true;
    QString m_error;
    QString m_search;
    QDateTime m_selected;

    QList<QJsonObject> m_dailyRows;
    QList<QJsonObject> m_waitlistRows;
    QList<QJsonObject> m_patientRows;
    qint64 m_patientTotal = 0;
    int m_patientPage = 1;
    int m_patientPages = 1;

    QHash<QString, QJsonObject> m_selection;
    QStringList m_selectionOrder;

    schedules::CalendarData m_calendar;
    bool m_sundayEnabled = true;

    // Numbers the loads: an answer counts only while its number is the latest.
    int m_sequence = 0;
    int m_dataRevision = 0;
};
