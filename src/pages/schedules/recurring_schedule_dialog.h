#pragma once

#include "core/api/api_client.h"
#include "pages/schedules/recurring_plan.h"
#include "pages/schedules/recurring_requests.h"
#include "pages/schedules/schedule_dialog_parts.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class QVBoxLayout;

namespace schedules {

class DateInput;
class InfoPanel;
class SearchSelectField;

// What the opener gives the recurring dialog.
struct RecurringDialogInputs
{
    QDate startDate = QDate::currentDate();
    bool sundayEnabled = true;
    // At least "no_rm" and "nama_pasien".
    std::optional<QJsonObject> patient;
    std::optional<QString> serviceCode;
    bool continuation = false;
    // The continuation belongs to a next package that already exists; the switch is then fixed.
    bool linkExistingPackage = false;
    QJsonValue previousPatientServiceId; // null when none
    QJsonValue existingPatientServiceId; // null when none
};

// "Buat Jadwal Tetap" / "Penjadwalan Paket Lanjutan": a weekly pattern of one to six meetings
// that the portal expands into dated schedules from the start date until the target session, with
// holidays moved a week and a draft for "Validasi Layanan". Beside the form, a preview shows the
// dates the plan will produce, with the holidays, the Sundays while they are off and the clashes
// with the providers' schedules that the portal's calendar and daily lists show; the portal still
// decides, and the report of the save says where its answer differs from the preview.
class RecurringScheduleDialog final : public ScheduleFormDialog
{
    Q_OBJECT

public:
    RecurringScheduleDialog(ApiClient api, RecurringDialogInputs inputs, QWidget *parent = nullptr);
    ~RecurringScheduleDialog() override;

    const QList<RecurringSlotDraft> &pattern() const { return m_pattern; }
    const QList<QJsonObject> &components() const { return m_components; }
    bool reuseLocked() const;
    bool continuation() const { return m_continuation; }
    const QString &continuationMode() const { return m_mode; }
    QDate startDate() const { return m_startDate; }
    bool hasContext() const { return m_context.has_value(); }
    bool isContextLoading() const { return m_contextLoading; }
    const QString &requestKey() const { return m_requestKey.current(); }
    QString summaryText() const;
    // The preview of the current plan and what it took to draw it after the portal's answers.
    const RecurringPreview &preview() const { return m_preview; }
    bool isPreviewLoading() const { return m_previewLoading; }
    qint64 lastPreviewMilliseconds() const { return m_previewMs; }
    // The answer's data of the save that closed the dialog, and the text that reported it.
    const QJsonObject &savedData() const { return m_saved; }
    const QString &reportText() const { return m_report; }

    // What the form's inputs do, for the keyboard-free tests and the continuation entry point.
    void setContinuation(bool on);
    void setContinuationMode(const QString &mode);
    void addSlot();
    void removeSlot(int index);
    void setSlotWeekday(int index, int weekday);
    void setSlotProvider(int index, qint64 providerId);
    void setSlotTimes(int index, const QTime &start, const QTime &end);
    void setSessions(const QString &completed, const QString &target);
    void setStartDate(const QDate &date);
    // Runs the preview now instead of after the short pause that follows a change.
    void refreshPreviewNow();

protected:
    bool canSave() const override;
    void startSave() override;

private:
    QCoro::Task<void> loadOptions();
    QCoro::Task<void> refreshContext();
    QCoro::Task<void> refreshPreview();
    QCoro::Task<void> save();
    QCoro::Task<void> pickPatient();
    QCoro::Task<void> pickService();
    QCoro::Task<void> pickProvider(int index);
    QCoro::Task<void> showReport(QString text);
    void usePreviousSlots();
    void addDefaultSlot();
    void resetPlan();
    void planChanged();
    void render();
    void renderSlots();
    void renderPreview();
    QList<PlannedSession> currentExpansion() const;
    QWidget *slotCard(int index);

    ApiClient m_api;
    RecurringDialogInputs m_inputs;
    std::optional<QJsonObject> m_patient;
    std::optional<QString> m_serviceCode;
    bool m_continuation = false;
    QString m_mode;
    std::optional<QJsonObject> m_previousPattern;
    RecurringRequestKey m_requestKey;
    QList<QJsonObject> m_services;
    QList<QJsonObject> m_providers;
    std::optional<QJsonObject> m_context;
    QList<QJsonObject> m_components;
    QDate m_startDate;
    QList<RecurringSlotDraft> m_pattern;
    bool m_contextLoading = false;
    int m_contextTicket = 0;

    PreviewSources m_sources;
    RecurringPreview m_preview;
    QString m_previewError;
    bool m_previewLoading = false;
    int m_previewTicket = 0;
    qint64 m_previewMs = -1;
    QJsonObject m_saved;
    QString m_report;

    QLabel *m_title = nullptr;
    SearchSelectField *m_patientField;
    SearchSelectField *m_serviceField;
    QCheckBox *m_continuationSwitch;
    QWidget *m_modeRow;
    QComboBox *m_modeCombo;
    QLabel *m_modeHint;
    QProgressBar *m_contextBar;
    QWidget *m_contextBlock;
    InfoPanel *m_packagePanel;
    QLineEdit *m_completedInput;
    QLineEdit *m_targetInput;
    DateInput *m_startInput;
    QLabel *m_summary;
    QPushButton *m_addSlotButton;
    QVBoxLayout *m_slotsColumn;
    QWidget *m_slotsHolder = nullptr;
    QPlainTextEdit *m_notes;
    QLabel *m_sundayNote;

    QLabel *m_previewStatus;
    QLabel *m_previewCounts;
    QLabel *m_previewHolidayNotice;
    QTableWidget *m_previewTable;
    QTimer *m_previewTimer;
};

// Opens the recurring dialog as the continuation of a patient's package, from a record of the
// patient services list (keys "id", "no_rm", "patient_name_snapshot", "service_code",
// "service_name", "package_no", "sessions_target", and "status" and
// "previous_patient_service_id" when known). A record that is itself the next package (it names
// its previous one and still waits for validation or is active) is extended; any other record is
// the finished package that the new one follows. True when the plan was saved and the portal
// confirmed the continuation. The record is taken by value: the dialog outlives the caller's copy.
QCoro::Task<bool> openRecurringContinuation(QWidget *parent, ApiClient api, QJsonObject patientService);

} // namespace schedules
