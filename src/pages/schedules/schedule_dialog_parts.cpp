/*
 * Supplies the frame, the loading and saving flow, and the notices and pickers that schedule
 * dialogs build on. A subclass fills the form column, calls finishFrame(), and then drives its
 * work through fetchOptions() and runSave(), which switch the busy flags and route failures to the
 * error line. Nearly every state change ends in refreshActions(), which asks the subclass's
 * canSave(). The coroutines hold dialogs through QPointer and check it after each wait, because a
 * window can be destroyed while they are suspended.
 */
#include "pages/schedules/schedule_dialog_parts.h"

#include "core/api/api_exception.h"
#include "pages/schedules/patient_picker.h"
#include "pages/schedules/provider_picker_dialog.h"
#include "pages/schedules/schedule_values.h"
#include "pages/schedules/service_picker_dialog.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_await.h"
#include "ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

// Plain is the fallthrough case and gives a white box. Text and border share one ink colour in
// every tone.
QLabel *noteBox(const QString &text, NoteTone tone, const QString &objectName)
{
    const QColor background = tone == NoteTone::Warning   ? QColor(0xFF, 0xE7, 0xA8)
                              : tone == NoteTone::Success ? Theme::Green
                              : tone == NoteTone::Danger  ? Theme::ErrorBox
                                                          : Theme::White;
    auto *box = new QLabel(text);
    box->setObjectName(objectName);
    box->setWordWrap(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setStyleSheet(
        u"QLabel { background-color: %1; color: %2; border: 2px solid %2; border-radius: 4px;"
        u" padding: 9px 12px; font-weight: 600; }"_s.arg(background.name(), Theme::Ink.name()));
    return box;
}

// The returned box has no parent yet but takes over the field, so the caller must place the box,
// not the field, in a layout.
QWidget *labeled(const QString &label, QWidget *field)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QLabel *caption = Theme::fieldLabel(label);
    caption->setBuddy(field);
    column->addWidget(caption);
    column->addWidget(field);
    if (field->accessibleName().isEmpty())
        field->setAccessibleName(label);
    return box;
}

QPlainTextEdit *textArea(const QString &objectName, const QString &accessibleName, int lines,
                         const QString &hint)
{
    auto *edit = new QPlainTextEdit;
    edit->setObjectName(objectName);
    edit->setAccessibleName(accessibleName);
    edit->setPlaceholderText(hint);
    edit->setTabChangesFocus(true);
    const QFontMetrics metrics(edit->font());
    // The extra 18 pixels leave room for the frame and margins: with a line spacing of 17, two
    // lines give 17 * 2 + 18 = 52.
    edit->setFixedHeight(metrics.lineSpacing() * lines + 18);
    return edit;
}

namespace {

// Keeps wheel events from a field without the focus. It must be installed on the field itself,
// since it tests the focus of the watched object.
class WheelGuard final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && !widget->hasFocus()) {
                // Returning true keeps the event from the field, and leaving it ignored lets Qt
                // pass it on to the parent, so the form scrolls. Without ignore() the wheel would
                // do nothing over the field.
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void guardWheel(QWidget *field)
{
    // Combo boxes and spin boxes accept focus from the wheel by default, which would give the
    // field the focus before the filter tests it. StrongFocus leaves only Tab and click.
    field->setFocusPolicy(Qt::StrongFocus);
    // The field is the guard's parent, so both go away together.
    field->installEventFilter(new WheelGuard(field));
}

// The strings are taken by value because the coroutine's frame must own whatever it uses across a
// suspension.
QCoro::Task<void> showScheduleNotice(QWidget *parent, QString objectName, QString messageName, QString title,
                                     QString message)
{
    QPointer<QDialog> notice(new QDialog(parent));
    notice->setObjectName(objectName);
    notice->setWindowTitle(title);
    notice->setModal(true);
    notice->setFixedWidth(460);
    auto *heading = Theme::headingLabel(title, 19, 900);
    heading->setObjectName(u"dialogTitle"_s);
    auto *text = new QLabel(message);
    text->setObjectName(messageName);
    text->setWordWrap(true);
    text->setFont(Theme::body(14, 500));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *ok = Theme::filledButton(u"OK"_s, Icons::Check);
    ok->setObjectName(u"okButton"_s);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, notice.data(), &QDialog::accept);
    auto *column = new QVBoxLayout(notice);
    column->setContentsMargins(24, 20, 24, 18);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new Icons::IconLabel(Icons::EventAvailable, 26, Theme::Ink));
    top->addWidget(heading, 1);
    column->addLayout(top);
    column->addWidget(text);
    column->addWidget(ok, 0, Qt::AlignRight);
    ok->setFocus();
    co_await openAndWait(notice);
    // If the parent was destroyed during the wait, it took the notice with it and the pointer is
    // null.
    if (notice)
        notice->deleteLater();
}

QCoro::Task<void> showHolidayShiftNotice(QWidget *parent, QJsonObject data)
{
    const std::optional<QString> message = holidayShiftMessage(data);
    if (!message)
        co_return;
    QCoro::Task<void> telling =
        showScheduleNotice(parent, u"holidayShiftNotice"_s, u"holidayShiftMessage"_s, u"Jadwal otomatis digeser"_s,
                           *message);
    co_await std::move(telling);
}

// ---- pickers -----------------------------------------------------------------------------------

namespace {

// Opens the picker and takes its choice once it is done; deletes it afterwards.
template<typename Picker, typename Choice>
QCoro::Task<std::optional<QJsonObject>> choose(QPointer<Picker> picker, Choice choice)
{
    // The picker stays alive after it is done, so its choice can still be read; it is deleted only
    // after that.
    co_await openAndWait(picker);
    // A null pointer here means the parent dialog was destroyed and the picker with it, which
    // counts as no choice.
    if (!picker)
        co_return std::nullopt;
    std::optional<QJsonObject> chosen = (picker.data()->*choice)();
    picker->deleteLater();
    co_return chosen;
}

} // namespace

// Not a coroutine itself: the picker is created during this call, with the requesting dialog as
// its parent, and only the waiting is left to choose().
QCoro::Task<std::optional<QJsonObject>> choosePatient(QWidget *parent, ApiClient api, PickerFor use)
{
    return choose(QPointer(new PatientPicker(std::move(api), use, parent)), &PatientPicker::selectedPatient);
}

QCoro::Task<std::optional<QJsonObject>> chooseProvider(QWidget *parent, QList<QJsonObject> options,
                                                       std::optional<qint64> current, PickerFor use)
{
    return choose(QPointer(new ProviderPickerDialog(std::move(options), current, use, parent)),
                  &ProviderPickerDialog::selectedProvider);
}

QCoro::Task<std::optional<QJsonObject>> chooseService(QWidget *parent, QList<QJsonObject> options,
                                                      QString title, std::optional<QString> current, PickerFor use)
{
    return choose(QPointer(new ServicePickerDialog(std::move(options), title, std::move(current), use, parent)),
                  &ServicePickerDialog::selectedService);
}

// ---- ScheduleFormDialog -------------------------------------------------------------------------

ScheduleFormDialog::ScheduleFormDialog(const QString &objectName, const QString &title, int width,
                                       QWidget *parent)
    : QDialog(parent)
    , m_column(new QVBoxLayout)
    , m_form(new QWidget)
    , m_loadingView(new QWidget)
    , m_inlineLoading(new QWidget)
    , m_stack(new QStackedWidget)
    , m_scroll(new QScrollArea)
    , m_errorLabel(new QLabel)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(width);
    resize(width, 560);

    auto *heading = Theme::headingLabel(title, 22, 900);
    heading->setObjectName(u"dialogTitle"_s);

    auto *loading = new QVBoxLayout(m_loadingView);
    auto *indicator = new BusyIndicator(48, 5);
    indicator->setObjectName(u"optionsLoading"_s);
    indicator->setAccessibleName(u"Memuat pilihan jadwal"_s);
    loading->addWidget(indicator, 0, Qt::AlignCenter);
    m_loadingView->setMinimumHeight(220);

    auto *inline_ = new QHBoxLayout(m_inlineLoading);
    inline_->setContentsMargins(0, 0, 0, 0);
    inline_->setSpacing(8);
    auto *small = new BusyIndicator(18, 2.5);
    small->setAccessibleName(u"Memuat pilihan jadwal"_s);
    inline_->addWidget(small);
    inline_->addWidget(Theme::mutedLabel(u"Memuat pilihan layanan dan petugas..."_s), 1);
    m_inlineLoading->hide();

    m_errorLabel->setObjectName(u"dialogError"_s);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(Theme::body(13.5, 700));
    m_errorLabel->setStyleSheet(u"color: %1;"_s.arg(Theme::Error.name()));
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorLabel->hide();

    m_column->setContentsMargins(0, 0, 6, 0);
    m_column->setSpacing(12);
    m_column->addWidget(m_inlineLoading);
    auto *formLayout = new QVBoxLayout(m_form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(12);
    // The subclass's column and the error label are separate items, so widgets added later to the
    // column still stand above the error.
    formLayout->addLayout(m_column);
    formLayout->addWidget(m_errorLabel);
    formLayout->addStretch(1);
    m_scroll->setObjectName(u"formScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_form);
    m_stack->addWidget(m_scroll);
    // A form that grows (a chosen patient's panel, an error) grows the dialog with it.
    m_form->installEventFilter(this);
    // The order of the pages matters: setLoading() selects the form as index 0 and this view as
    // index 1.
    m_stack->addWidget(m_loadingView);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    layout->addWidget(heading);
    layout->addWidget(m_stack, 1);
}

// Must run in the subclass's constructor, once the column is filled: canSave() then resolves to
// the subclass, and the first fit measures the complete form. Until this call there are no
// buttons, which is why other methods test m_save and m_cancel for null.
void ScheduleFormDialog::finishFrame(const QString &saveText, Icons::Code icon, LoadingLook look)
{
    m_look = look;
    m_cancel = Theme::outlinedButton(u"Batal"_s);
    m_cancel->setObjectName(u"cancelButton"_s);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &ScheduleFormDialog::reject);
    m_save = new BusyButton(saveText, icon, u"Menyimpan..."_s);
    m_save->setObjectName(u"saveButton"_s);
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Asks canSave() again at the click, so a button left enabled by a missed refresh still
        // cannot start a save.
        if (!m_saving && canSave())
            startSave();
    });
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    static_cast<QVBoxLayout *>(layout())->addLayout(buttons);

    // Applies style sheets and fonts first, so that the size hint measured next is the real one.
    m_form->ensurePolished();
    fitToForm();
    refreshActions();
}

void ScheduleFormDialog::fitToForm()
{
    // Layout requests can arrive before finishFrame() has added the buttons, and a fit at that
    // point would be too short.
    if (!m_save)
        return;
    // Everything outside the scroll viewport: margins, heading and buttons. For example, height
    // 560 and viewport 430 give 130, raised to 150 below; a form of 600 then wants 750, and on an
    // 800-pixel screen the dialog gets 740 and the form scrolls.
    const int chrome = height() - m_scroll->viewport()->height();
    const int wanted = m_form->sizeHint().height() + std::max(chrome, 150);
    const int available = screen() ? screen()->availableGeometry().height() - 60 : 900;
    // std::clamp needs its upper bound to be no lower than its lower one, hence the inner max for
    // very small screens.
    const int fitted = std::clamp(wanted, 300, std::max(300, available));
    // Only ever taller: a dialog that shrinks under the pointer is harder to use.
    if (fitted > height())
        resize(width(), fitted);
}

bool ScheduleFormDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Deferred to the next turn of the event loop, so the form finishes its own layout before it
    // is measured. The timer is dropped if the dialog is destroyed first.
    if (watched == m_form && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &ScheduleFormDialog::fitToForm);
    return QDialog::eventFilter(watched, event);
}

// Escape, the window's close button and the cancel button all arrive here. runSave() closes
// through accept(), which this refusal does not touch.
void ScheduleFormDialog::reject()
{
    if (m_saving)
        return;
    QDialog::reject();
}

QCoro::Task<std::optional<ScheduleOptions>> ScheduleFormDialog::fetchOptions(ApiClient api)
{
    QPointer self(this);
    setLoading(true);
    std::optional<ScheduleOptions> options;
    try {
        options = co_await loadScheduleOptions(std::move(api));
        if (!self)
            co_return std::nullopt;
    } catch (const std::exception &error) {
        // An exception can also arrive after the dialog is gone, so this path needs the same check
        // before setError().
        if (!self)
            co_return std::nullopt;
        setError(::errorText(error));
    }
    // Reached after success and failure alike, so the indicator never outlasts the request.
    setLoading(false);
    co_return options;
}

// The request is held by value in this coroutine's frame, so whatever it captured lives until the
// answer is in. A failure leaves the dialog open with the entered values, ready for another try.
QCoro::Task<void> ScheduleFormDialog::runSave(SaveRequest request, bool tellHolidayShift)
{
    QPointer self(this);
    // Set before the request starts, so a second click is refused from the first moment. The flag
    // stays on while the notices are shown, which keeps the dialog from being cancelled after the
    // portal has already answered.
    setSaving(true);
    setError(QString());
    try {
        QCoro::Task<QJsonObject> sending = request();
        const QJsonObject data = co_await std::move(sending);
        if (!self)
            co_return;
        if (tellHolidayShift) {
            co_await showHolidayShiftNotice(this, data);
            // The notice runs its own wait, so the earlier check no longer holds.
            if (!self)
                co_return;
        }
        QCoro::Task<void> telling = tellAnswer(data);
        co_await std::move(telling);
        if (!self)
            co_return;
        // Cleared before accept(), so code reacting to the close sees isSaving() as false.
        setSaving(false);
        accept();
        co_return;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setError(::errorText(error));
    }
    setSaving(false);
}

// By default nothing is told and the task completes at once; a subclass that overrides this delays
// the closing until its own task is done.
QCoro::Task<void> ScheduleFormDialog::tellAnswer(QJsonObject)
{
    co_return;
}

// While loading, ReplacesForm shows page 1 and OverForm keeps page 0 with the small indicator
// above the form. Once loading ends, both show page 0 without an indicator.
void ScheduleFormDialog::setLoading(bool loading)
{
    m_loading = loading;
    const bool replace = m_look == LoadingLook::ReplacesForm;
    m_stack->setCurrentIndex(loading && replace ? 1 : 0);
    m_inlineLoading->setVisible(loading && !replace);
    refreshActions();
}

void ScheduleFormDialog::setSaving(bool saving)
{
    m_saving = saving;
    if (m_save)
        m_save->setBusy(saving);
    if (m_cancel)
        m_cancel->setEnabled(!saving);
    // Comes after setBusy(false), so canSave() has the last word on whether the button is enabled.
    // During a save this call changes nothing.
    refreshActions();
    // Last, so an override sees the flag and the buttons in their new state.
    savingChanged();
}

// An empty string clears and hides the line, as runSave() does before each attempt.
void ScheduleFormDialog::setError(const QString &error)
{
    m_error = error;
    m_errorLabel->setText(error);
    m_errorLabel->setVisible(!error.isEmpty());
    // The label has just been shown and has no final position yet; waiting one turn of the event
    // loop lets the layout place it before the form scrolls to it.
    if (!error.isEmpty()) {
        // The message stands under the form; it is brought into view even when the form scrolls.
        QTimer::singleShot(0, this, [this] {
            fitToForm();
            m_scroll->ensureWidgetVisible(m_errorLabel);
        });
    }
}

void ScheduleFormDialog::refreshActions()
{
    // During a save the button belongs to its busy look, so its enabled state is left alone until
    // setSaving(false).
    if (m_save && !m_saving)
        m_save->setEnabled(canSave());
}

} // namespace schedules
