#pragma once

#include "core/api/api_client.h"
#include "pages/schedules/schedule_dialog_parts.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QTime>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace schedules {

class DateInput;
class SearchSelectField;
class TimeInput;

// "Jadwalkan Pasien dari Inden": turns a waitlist entry into a schedule. The patient and the
// service come from the entry; the user picks the provider, the date and the hours, and the
// portal decides whether the hours fit. Offered a freed slot, the form starts on its date, hours
// and provider.
class ScheduleDialog final : public ScheduleFormDialog
{
    Q_OBJECT

public:
    ScheduleDialog(ApiClient api, const QDate &date, QJsonObject waitlist, QWidget *parent = nullptr);
    ScheduleDialog(ApiClient api, const FreedSlot &slot, QJsonObject waitlist, QWidget *parent = nullptr);
    ~ScheduleDialog() override;

    const std::optional<qint64> &providerId() const { return m_providerId; }
    QString day() const;
    const QTime &start() const { return m_start; }
    const QTime &end() const { return m_end; }
    QString notes() const;

protected:
    bool canSave() const override;
    void startSave() override;

private:
    ScheduleDialog(ApiClient api, const FreedSlot &slot, bool offered, QJsonObject waitlist, QWidget *parent);

    QCoro::Task<void> loadOptions();
    QCoro::Task<void> save();
    QCoro::Task<void> pickProvider();
    void render();

    ApiClient m_api;
    QJsonObject m_waitlist;
    QList<QJsonObject> m_providers;
    std::optional<qint64> m_providerId;
    QDate m_date;
    QTime m_start{8, 0};
    QTime m_end{9, 0};

    SearchSelectField *m_providerField;
    QLabel *m_noProviders;
    DateInput *m_dateInput;
    TimeInput *m_startInput;
    TimeInput *m_endInput;
    QPlainTextEdit *m_notes;
};

} // namespace schedules
