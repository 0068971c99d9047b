#pragma once

#include "core/api/api_client.h"
#include "pages/schedules/schedule_requests.h"
#include "pages/schedules/schedule_values.h"
#include "ui/icons.h"

#include <QCoroTask>
#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class BusyButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

// What the schedule dialogs share: their frame (title, a form that scrolls when the screen is
// small, the red error line under it, "Batal" and a save button that shows its progress), the
// busy rules (one save at a time; no closing while it runs) and the small boxes of their forms.
namespace schedules {

enum class NoteTone
{
    Plain,
    Warning,
    Success,
    Danger
};

// A bordered note in the tone's colour.
QLabel *noteBox(const QString &text, NoteTone tone, const QString &objectName);
// A label over its field; the field takes the label as its accessible name when it has none.
QWidget *labeled(const QString &label, QWidget *field);
// A text field of a few lines; Tab leaves it.
QPlainTextEdit *textArea(const QString &objectName, const QString &accessibleName, int lines,
                         const QString &hint = QString());

// A drop-down or spin box changes on the mouse wheel only while it has the focus; otherwise the
// wheel scrolls the form under it.
void guardWheel(QWidget *field);

// A short modal notice with a title, the message (a label named messageName) and "OK"; completes
// once it is closed.
QCoro::Task<void> showScheduleNotice(QWidget *parent, QString objectName, QString messageName, QString title,
                                     QString message);
// The "Jadwal otomatis digeser" notice for a save answer's data, when the portal moved the date
// off a holiday; completes once it is closed (at once when there is nothing to tell).
QCoro::Task<void> showHolidayShiftNotice(QWidget *parent, QJsonObject data);

// The pickers of the schedule dialogs, opened over a dialog: what was chosen, or nothing when the
// picker was closed or went away with its dialog.
QCoro::Task<std::optional<QJsonObject>> choosePatient(QWidget *parent, ApiClient api,
                                                      PickerFor use = PickerFor::ScheduleDialog);
QCoro::Task<std::optional<QJsonObject>> chooseProvider(QWidget *parent, QList<QJsonObject> options,
                                                       std::optional<qint64> current,
                                                       PickerFor use = PickerFor::ScheduleDialog);
QCoro::Task<std::optional<QJsonObject>> chooseService(QWidget *parent, QList<QJsonObject> options,
                                                      QString title, std::optional<QString> current,
                                                      PickerFor use = PickerFor::ScheduleDialog);

class ScheduleFormDialog : public QDialog
{
    Q_OBJECT

public:
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    const QString &errorMessage() const { return m_error; }
    BusyButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Closing is refused while a save runs: its answer decides what happens next.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    enum class LoadingLook
    {
        ReplacesForm, // only a progress indicator until the options are in
        OverForm,     // a progress indicator over the form, which stays usable
    };

    ScheduleFormDialog(const QString &objectName, const QString &title, int width, QWidget *parent);

    // The column of the form, above the error line; fill it, then call finishFrame().
    QVBoxLayout *formColumn() const { return m_column; }
    void finishFrame(const QString &saveText, Icons::Code icon, LoadingLook look);

    // The schedule options, loaded with the loading look; a failure shows as the error. None when
    // it failed or the dialog went away meanwhile (the caller checks that itself).
    QCoro::Task<std::optional<ScheduleOptions>> fetchOptions(ApiClient api);
    // Callers name the task before awaiting it: GCC 12 releases twice the temporaries that a
    // coroutine call inside a co_await expression copies into its frame.
    // One save: the request runs with the busy look, its answer's holiday shift is told when
    // asked, and the dialog closes with Accepted; a failure shows the message and keeps the form.
    using SaveRequest = std::function<QCoro::Task<QJsonObject>()>;
    QCoro::Task<void> runSave(SaveRequest request, bool tellHolidayShift);
    // What the dialog tells of a save's answer before it closes (after the holiday shift).
    virtual QCoro::Task<void> tellAnswer(QJsonObject data);

    void setLoading(bool loading);
    void setSaving(bool saving);
    void setError(const QString &error);
    // Sets the save button from canSave(); call after every change of the state.
    void refreshActions();
    virtual bool canSave() const { return !m_loading && !m_saving; }
    // A save started or ended: for inputs of the form that follow the saving state.
    virtual void savingChanged() {}
    // The save button was pressed (never while a save runs).
    virtual void startSave() = 0;

private:
    // Grows the dialog to what its form needs, within the screen; the form scrolls beyond that.
    void fitToForm();

    bool m_loading = false;
    bool m_saving = false;
    QString m_error;
    LoadingLook m_look = LoadingLook::OverForm;
    QVBoxLayout *m_column;
    QWidget *m_form;
    QWidget *m_loadingView;
    QWidget *m_inlineLoading;
    QStackedWidget *m_stack;
    QScrollArea *m_scroll;
    QLabel *m_errorLabel;
    QPushButton *m_cancel = nullptr;
    BusyButton *m_save = nullptr;
};

} // namespace schedules
