/*
 * Runs the form that turns a patient, a service and a weekly pattern into a recurring plan, with a
 * preview beside it. refreshContext needs both patient and service; its answer fills the session
 * numbers, the components and the first pattern. Edits of days, times, providers and numbers end
 * in planChanged, which restarts the preview timer. render draws the form from the members, and
 * renderSlots rebuilds the pattern's cards. Saving checks the plan, posts it, shows the result and
 * accepts the dialog. The loading, picking and saving coroutines hold a QPointer, because the
 * dialog can be destroyed while they wait.
 */
#include "pages/schedules/recurring_schedule_dialog.h"

#include "core/api/api_exception.h"
#include "core/api/api_number.h"
#include "core/format/format.h"
#include "core/json/api_values.h"
#include "pages/schedules/schedule_inputs.h"
#include "pages/schedules/schedule_requests.h"
#include "pages/schedules/schedule_values.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_await.h"
#include "ui/hard_shadow_frame.h"
#include "ui/table_cell_delegates.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

namespace {

// How long the plan must stay unchanged before the preview is computed again.
constexpr int previewPauseMs = 250;

const QString continuationTitle = u"Penjadwalan Paket Lanjutan"_s;
const QString newPlanTitle = u"Buat Jadwal Tetap"_s;
// Shown when the server answers a continuation without confirming it; save throws it, so the
// dialog stays open instead of reporting success.
const QString unconfirmed =
    u"Server belum mengonfirmasi perpanjangan paket otomatis. Tidak menandai proses sebagai berhasil."_s;

// The digits hint only steers on-screen keyboards and does not validate, so the text may still
// hold other characters. The value is therefore parsed with strictInt when saving. Four characters
// allow at most 9999.
QLineEdit *numberField(const QString &objectName, const QString &accessibleName)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setAccessibleName(accessibleName);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setMaxLength(4);
    return field;
}

QLabel *helper(const QString &text)
{
    auto *label = Theme::mutedLabel(text);
    label->setWordWrap(true);
    label->setFont(Theme::body(12, 500));
    return label;
}


} // namespace

// The base class is built first, so the title may still read inputs.continuation; after the move
// into m_inputs the other members must read m_inputs instead. The body lays out the form and the
// preview, connects the signals, starts loading the options and draws the form with what is known
// so far.
RecurringScheduleDialog::RecurringScheduleDialog(ApiClient api, RecurringDialogInputs inputs, QWidget *parent)
    : ScheduleFormDialog(u"recurringScheduleDialog"_s, inputs.continuation ? continuationTitle : newPlanTitle, 1180,
                         parent)
    , m_api(std::move(api))
    , m_inputs(std::move(inputs))
    , m_patient(m_inputs.patient)
    , m_serviceCode(m_inputs.serviceCode)
    , m_continuation(m_inputs.continuation)
    , m_mode(reusePrevious)
    , m_startDate(m_inputs.startDate)
    , m_patientField(new SearchSelectField(u"Pasien *"_s, u"Pilih dari Data Pasien"_s, std::nullopt, {}))
    , m_serviceField(new SearchSelectField(u"Layanan *"_s, u"Cari nama atau kode layanan"_s, std::nullopt, {}))
    , m_continuationSwitch(new QCheckBox(u"Mulai paket / periode layanan baru"_s))
    , m_modeRow(new QWidget)
    , m_modeCombo(new QComboBox)
    , m_modeHint(new QLabel(
          u"Pola lama belum tersedia. Backend harus menyertakan previous_pattern; pilih Jadwal Baru bila belum ada."_s))
    , m_contextBar(new QProgressBar)
    , m_contextBlock(new QWidget)
    , m_packagePanel(new InfoPanel(QString(), {}))
    , m_completedInput(numberField(u"completedInput"_s, u"Sesi penjadwalan yang sudah berjalan"_s))
    , m_targetInput(numberField(u"targetInput"_s, u"Target sesi penjadwalan"_s))
    , m_startInput(new DateInput(
          u"Mulai penjadwalan"_s, m_startDate, [this](QDate day) { setStartDate(day); }, DateRange{365, 1460}))
    , m_summary(new QLabel)
    , m_addSlotButton(Theme::outlinedButton(u"Tambah Pertemuan"_s, Icons::Add))
    , m_slotsColumn(new QVBoxLayout)
    , m_notes(textArea(u"notesInput"_s, u"Catatan jadwal"_s, 2))
    , m_sundayNote(noteBox(
          u"Penjadwalan hari Minggu sedang NONAKTIF. Pilihan Minggu disembunyikan dari pola Jadwal Tetap."_s,
          NoteTone::Warning, u"sundayNote"_s))
    , m_previewStatus(new QLabel)
    , m_previewCounts(new QLabel)
    , m_previewHolidayNotice(noteBox(QString(), NoteTone::Warning, u"previewHolidayNotice"_s))
    , m_previewTable(new QTableWidget(0, 4))
    , m_previewTimer(new QTimer(this))
{
    m_patientField->setObjectName(u"patientField"_s);
    m_serviceField->setObjectName(u"serviceField"_s);
    m_continuationSwitch->setObjectName(u"continuationSwitch"_s);
    m_continuationSwitch->setAccessibleName(u"Mulai paket / periode layanan baru"_s);
    m_continuationSwitch->setAccessibleDescription(u"Tidak perlu menghapus jadwal periode sebelumnya."_s);
    m_continuationSwitch->setFont(Theme::body(14, 700));
    m_modeCombo->setObjectName(u"continuationModeCombo"_s);
    m_modeCombo->setAccessibleName(u"Pola jadwal paket lanjutan"_s);
    m_modeCombo->addItem(u"Gunakan jadwal lama (hari, jam, petugas)"_s, reusePrevious);
    m_modeCombo->addItem(u"Buat pola penjadwalan baru"_s, newPattern);
    // The combo's items stay in this order, reusePrevious at 0 and newPattern at 1, because render
    // selects them by index.
    guardWheel(m_modeCombo);
    m_modeHint->setObjectName(u"modeHint"_s);
    m_modeHint->setWordWrap(true);
    m_modeHint->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(Theme::Error.name()));
    m_contextBar->setObjectName(u"contextLoading"_s);
    m_contextBar->setAccessibleName(u"Memuat konteks penjadwalan"_s);
    // A range of 0 to 0 makes Qt show a moving busy bar, as the length of the request is unknown.
    m_contextBar->setRange(0, 0);
    m_contextBar->setMaximumHeight(4);
    m_contextBar->setTextVisible(false);
    m_packagePanel->setObjectName(u"packagePanel"_s);
    m_startInput->setObjectName(u"startDateInput"_s);
    m_summary->setObjectName(u"summaryText"_s);
    m_summary->setWordWrap(true);
    m_summary->setFont(Theme::body(14, 800));
    m_addSlotButton->setObjectName(u"addSlotButton"_s);
    // Without this, Enter in one of the dialog's fields could press this button and add a meeting.
    m_addSlotButton->setAutoDefault(false);

    // The title label belongs to the base class and is found by its object name. The result can be
    // null, so setContinuation checks it before changing the text.
    m_title = findChild<QLabel *>(u"dialogTitle"_s);
    QVBoxLayout *column = formColumn();
    column->addWidget(noteBox(
        u"Jadwal terapi 1-6x/minggu. Untuk paket lanjutan, pilih gunakan pola sebelumnya atau jadwal baru. Jadwal lama tetap menjadi arsip. Setelah penjadwalan, data menunggu Validasi Layanan untuk harga dan pembayaran. Sesi hadir mengikuti Data Kunjungan RME."_s,
        NoteTone::Plain, u"recurringNote"_s));

    // The form on the left, the preview on the right.
    auto *sides = new QHBoxLayout;
    sides->setSpacing(18);
    auto *form = new QVBoxLayout;
    form->setSpacing(12);
    auto *who = new QHBoxLayout;
    who->setSpacing(12);
    who->addWidget(m_patientField, 1);
    who->addWidget(m_serviceField, 1);
    form->addLayout(who);
    form->addWidget(m_continuationSwitch);
    auto *modeLayout = new QVBoxLayout(m_modeRow);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    modeLayout->setSpacing(4);
    modeLayout->addWidget(labeled(u"Pola jadwal paket lanjutan"_s, m_modeCombo));
    modeLayout->addWidget(m_modeHint);
    form->addWidget(m_modeRow);
    form->addWidget(m_contextBar);

    // What depends on the server's context sits in this one block, so render can hide or show it
    // with a single call.
    auto *contextLayout = new QVBoxLayout(m_contextBlock);
    contextLayout->setContentsMargins(0, 0, 0, 0);
    contextLayout->setSpacing(10);
    contextLayout->addWidget(m_packagePanel);
    auto *numbers = new QHBoxLayout;
    numbers->setSpacing(12);
    auto *completedColumn = new QVBoxLayout;
    completedColumn->addWidget(labeled(u"Sesi penjadwalan yang sudah berjalan *"_s, m_completedInput));
    completedColumn->addWidget(
        helper(u"Paket baru dimulai sesi 0. Sesi hadir dihitung oleh RME, bukan dari pembuatan jadwal."_s));
    // The helper texts wrap to different heights; the stretch at the foot of each column keeps the
    // three inputs aligned at the top.
    completedColumn->addStretch();
    auto *targetColumn = new QVBoxLayout;
    targetColumn->addWidget(labeled(u"Target sesi penjadwalan *"_s, m_targetInput));
    targetColumn->addWidget(helper(u"Jadwal otomatis berhenti saat target sesi penjadwalan tercapai."_s));
    targetColumn->addStretch();
    auto *startColumn = new QVBoxLayout;
    startColumn->addWidget(m_startInput);
    startColumn->addStretch();
    numbers->addLayout(completedColumn, 1);
    numbers->addLayout(targetColumn, 1);
    numbers->addLayout(startColumn, 1);
    contextLayout->addLayout(numbers);
    contextLayout->addWidget(m_summary);
    auto *patternHeading = new QHBoxLayout;
    auto *heading = Theme::headingLabel(u"Pola Pertemuan Mingguan"_s, 17, 900);
    heading->setObjectName(u"patternHeading"_s);
    patternHeading->addWidget(heading, 1);
    patternHeading->addWidget(m_addSlotButton);
    contextLayout->addLayout(patternHeading);
    m_slotsColumn->setSpacing(10);
    // This column starts empty. renderSlots puts one holder widget in it and replaces that widget
    // whenever the pattern is redrawn.
    contextLayout->addLayout(m_slotsColumn);
    contextLayout->addWidget(labeled(u"Catatan jadwal"_s, m_notes));
    form->addWidget(m_contextBlock);
    form->addWidget(m_sundayNote);
    form->addStretch();

    // The preview: what the plan will produce, as far as the portal's data shows it.
    auto *previewCard = Theme::makeCard();
    previewCard->setObjectName(u"previewCard"_s);
    auto *preview = new QVBoxLayout(previewCard);
    preview->setContentsMargins(14, 12, 14, 12);
    preview->setSpacing(8);
    auto *previewHeading = Theme::headingLabel(u"Pratinjau Tanggal"_s, 17, 900);
    previewHeading->setObjectName(u"previewHeading"_s);
    preview->addWidget(previewHeading);
    m_previewStatus->setObjectName(u"previewStatus"_s);
    m_previewStatus->setWordWrap(true);
    m_previewStatus->setFont(Theme::body(12, 500));
    preview->addWidget(m_previewStatus);
    m_previewCounts->setObjectName(u"previewCounts"_s);
    m_previewCounts->setWordWrap(true);
    m_previewCounts->setFont(Theme::body(13, 800));
    preview->addWidget(m_previewCounts);
    m_previewHolidayNotice->hide();
    preview->addWidget(m_previewHolidayNotice);
    m_previewTable->setObjectName(u"previewTable"_s);
    m_previewTable->setAccessibleName(u"Pratinjau tanggal jadwal"_s);
    m_previewTable->setHorizontalHeaderLabels({u"Sesi"_s, u"Tanggal"_s, u"Jam"_s, u"Keterangan"_s});
    // A view does not take ownership of its delegate, so the table is given as parent to have the
    // delegate deleted with it.
    m_previewTable->setItemDelegate(new TableCells::TintedDelegate(m_previewTable));
    m_previewTable->verticalHeader()->setVisible(false);
    m_previewTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_previewTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_previewTable->setWordWrap(true);
    // The columns fit their contents, and the last one, the remarks, takes the width that is left.
    m_previewTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_previewTable->horizontalHeader()->setStretchLastSection(true);
    m_previewTable->setMinimumHeight(360);
    preview->addWidget(m_previewTable, 1);
    auto *legend = new QLabel(
        u"<span style='background:#FFF1C2'>&nbsp;&nbsp;&nbsp;&nbsp;</span> digeser dari tanggal merah &nbsp; "
        "<span style='background:#FFD8D3'>&nbsp;&nbsp;&nbsp;&nbsp;</span> bentrok / Minggu nonaktif"_s);
    legend->setObjectName(u"previewLegend"_s);
    legend->setFont(Theme::body(12, 600));
    preview->addWidget(legend);
    preview->addWidget(helper(u"Pratinjau hanya informasi; server tetap menentukan tanggal akhir."_s));

    // The stretch factors share the width 11 to 9, about 55 percent for the form and 45 percent
    // for the preview.
    sides->addLayout(form, 11);
    sides->addWidget(previewCard, 9);
    column->addLayout(sides);
    finishFrame(m_continuation ? u"Lanjutkan Paket && Jadwalkan"_s : u"Buat Jadwal Otomatis"_s, Icons::Save,
                LoadingLook::ReplacesForm);

    // Being single-shot, the timer fires once after the last change. QCoro::connect runs the
    // preview's coroutine without anything waiting for it here and ties its completion to this
    // dialog.
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(previewPauseMs);
    connect(m_previewTimer, &QTimer::timeout, this, [this] { QCoro::connect(refreshPreview(), this, [] {}); });
    m_patientField->setAction([this] { QCoro::connect(pickPatient(), this, [] {}); });
    m_serviceField->setAction([this] { QCoro::connect(pickService(), this, [] {}); });
    // The comparison lets through only a real change, so a switch that already agrees with
    // m_continuation does not reload the pattern.
    connect(m_continuationSwitch, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_continuation)
            setContinuation(on);
    });
    // activated is emitted for the user's choice only. The setCurrentIndex call in render
    // therefore does not come back here and overwrite the pattern.
    connect(m_modeCombo, &QComboBox::activated, this,
            [this](int index) { setContinuationMode(m_modeCombo->itemData(index).toString()); });
    // textEdited is not emitted by setText, so code that fills these fields has to call
    // planChanged itself, as refreshContext and setSessions do.
    connect(m_completedInput, &QLineEdit::textEdited, this, [this] { planChanged(); });
    connect(m_targetInput, &QLineEdit::textEdited, this, [this] { planChanged(); });
    connect(m_addSlotButton, &QPushButton::clicked, this, [this] { addSlot(); });

    // These are starting values until refreshContext writes the server's numbers.
    m_completedInput->setText(u"0"_s);
    m_targetInput->setText(u"1"_s);
    QCoro::connect(loadOptions(), this, [] {});
    render();
    renderSlots();
}

RecurringScheduleDialog::~RecurringScheduleDialog() = default;

// True while the old pattern is taken over unchanged. The cards and the add button are then
// disabled and removeSlot refuses. The slot setters do not check it themselves; they depend on the
// disabled controls.
bool RecurringScheduleDialog::reuseLocked() const
{
    return m_continuation && m_mode == reusePrevious;
}

QString RecurringScheduleDialog::summaryText() const
{
    return m_summary->text();
}

// A context is required on top of the base class's conditions, since the components and the
// supports flags that save examines come from it. While a new context is loading, saving is off as
// well. The plan's own values are not judged here but in save.
bool RecurringScheduleDialog::canSave() const
{
    return ScheduleFormDialog::canSave() && !m_contextLoading && m_context.has_value();
}

// ---- loading ------------------------------------------------------------------------------------

QCoro::Task<void> RecurringScheduleDialog::loadOptions()
{
    // Reads the services and providers and then, if the dialog was opened with a patient and a
    // service, their context. Without options the lists stay empty, so render leaves the service
    // field disabled and no context is requested here.
    QPointer self(this);
    setError(QString());
    QCoro::Task<std::optional<ScheduleOptions>> asked = fetchOptions(m_api);
    std::optional<ScheduleOptions> options = co_await std::move(asked);
    if (!self)
        co_return;
    if (options) {
        m_services = std::move(options->services);
        m_providers = std::move(options->providers);
    }
    render();
    if (options && m_patient && m_serviceCode && !m_serviceCode->isEmpty()) {
        // The loading state spans the whole context read. It is cleared only if the dialog still
        // exists afterwards, because setLoading works on its widgets.
        setLoading(true);
        QCoro::Task<void> reading = refreshContext();
        co_await std::move(reading);
        if (!self)
            co_return;
        setLoading(false);
    }
}

QCoro::Task<void> RecurringScheduleDialog::refreshContext()
{
    // With one of the two still unchosen there is nothing to ask for; the picker of the missing
    // one calls this method again.
    if (!m_patient || !m_serviceCode || m_serviceCode->isEmpty())
        co_return;
    QPointer self(this);
    // Only the newest request may write to the form. If the first read holds ticket 1 and the user
    // then picks another patient, resetPlan makes it 2 and the new read 3, so the first answer no
    // longer matches and is dropped. It also leaves m_contextLoading alone, which by then belongs
    // to the newer request.
    const int ticket = ++m_contextTicket;
    m_contextLoading = true;
    setError(QString());
    render();
    try {
        // valueText writes a numeric record number as its digits, never in exponent form.
        QCoro::Task<QJsonObject> asked =
            loadRecurringContext(m_api, valueText(m_patient->value(u"no_rm"_s)), *m_serviceCode);
        const QJsonObject context = co_await std::move(asked);
        if (!self || ticket != m_contextTicket)
            co_return;
        m_context = context;
        m_components = readRows(context.value(u"components"_s));
        const QJsonValue previous = context.value(u"previous_pattern"_s);
        // A previous_pattern that is missing, null or not an object counts as none. Reuse then has
        // no slots to take over, and render shows the hint that says so.
        m_previousPattern = previous.isObject() ? std::optional(previous.toObject()) : std::nullopt;
        const qint64 completed = apiInt(context.value(u"sessions_completed"_s), 0);
        const qint64 target = apiInt(context.value(u"sessions_target"_s), 1);
        // A continuation counts its new package from 0, whatever the server reports as completed;
        // a plain plan goes on from the server's number. With 3 completed sessions the field shows
        // 0 or 3.
        m_completedInput->setText(m_continuation ? u"0"_s : QString::number(completed));
        // The target is at least 1: a sessions_target of 0 or below is shown as 1.
        m_targetInput->setText(target > 0 ? QString::number(target) : u"1"_s);
        // The old pattern goes first, as the default slot below is only for a pattern that is
        // still empty. In the other order the default would be made and then replaced.
        if (m_continuation && m_mode == reusePrevious && m_previousPattern &&
            m_previousPattern->value(u"slots"_s).isArray())
            usePreviousSlots();
        if (m_pattern.isEmpty() && !m_components.isEmpty())
            addDefaultSlot();
    } catch (const std::exception &error) {
        // A failed request that has been overtaken must not put its error over the newer one's
        // state.
        if (!self || ticket != m_contextTicket)
            co_return;
        setError(errorText(error));
    }
    // Success and failure both end here, so the busy bar goes away in either case. After a failure
    // following resetPlan there is no context, which keeps the block hidden and saving off.
    m_contextLoading = false;
    render();
    renderSlots();
    planChanged();
}

// ---- the pattern --------------------------------------------------------------------------------

void RecurringScheduleDialog::usePreviousSlots()
{
    // Replaces the pattern with the previous package's slots. If slotsFromPattern yields none, the
    // present pattern and start date are kept. The callers redraw afterwards.
    if (!m_previousPattern)
        return;
    const QList<RecurringSlotDraft> made = slotsFromPattern(*m_previousPattern, m_inputs.sundayEnabled);
    if (made.isEmpty())
        return;
    m_pattern = made;
    // The start date follows the pattern, since render limits the date field to the pattern's
    // weekdays while reuse is on. The field gets the same date so that it and m_startDate agree.
    m_startDate = nextMatchingStart(m_startDate, m_pattern);
    m_startInput->setDate(m_startDate);
}

void RecurringScheduleDialog::addDefaultSlot()
{
    // Callers check that there are components first. Only the weekday and the service are set;
    // provider and times keep the draft's initial values for the user to fill in.
    RecurringSlotDraft slot;
    slot.weekday = defaultWeekday(m_startDate, m_inputs.sundayEnabled);
    slot.componentServiceCode = valueText(m_components.value(0).value(u"service_code"_s));
    m_pattern.append(slot);
}

void RecurringScheduleDialog::resetPlan()
{
    // Raising the ticket makes the answer of a request still under way count as outdated. Without
    // it, the old patient's context could arrive after the reset and fill the new plan. The
    // patient, the service, the mode, the start date and the notes are kept.
    ++m_contextTicket;
    m_context.reset();
    m_components.clear();
    m_previousPattern.reset();
    m_pattern.clear();
}

void RecurringScheduleDialog::setContinuation(bool on)
{
    // A plan linked to an existing package is a continuation by definition and cannot be switched;
    // render disables the switch for the same case.
    if (m_inputs.linkExistingPackage)
        return;
    m_continuation = on;
    // Switching on sets the count to 0 and, in reuse mode, replaces the pattern with the previous
    // one. Switching off brings back the server's count, 0 without a context, and keeps the
    // pattern as it stands, now open to editing.
    if (on) {
        m_completedInput->setText(u"0"_s);
        if (m_mode == reusePrevious && m_previousPattern)
            usePreviousSlots();
    } else {
        m_completedInput->setText(QString::number(
            m_context ? apiInt(m_context->value(u"sessions_completed"_s), 0) : 0));
    }
    if (m_title)
        m_title->setText(on ? continuationTitle : newPlanTitle);
    setWindowTitle(on ? continuationTitle : newPlanTitle);
    // The doubled ampersand is Qt's way to write a visible one in a button text; a single one
    // would mark a shortcut key.
    if (saveButton())
        saveButton()->setIdleText(on ? u"Lanjutkan Paket && Jadwalkan"_s : u"Buat Jadwal Otomatis"_s);
    render();
    renderSlots();
    planChanged();
}

void RecurringScheduleDialog::setContinuationMode(const QString &mode)
{
    m_mode = mode;
    // Going back to reuse loads the old slots again and drops edits made meanwhile, while a new
    // pattern starts over with one default slot. Without a previous pattern, choosing reuse leaves
    // the slots as they are.
    if (mode == reusePrevious && m_previousPattern) {
        usePreviousSlots();
    } else if (mode == newPattern) {
        m_pattern.clear();
        if (!m_components.isEmpty())
            addDefaultSlot();
    }
    render();
    renderSlots();
    planChanged();
}

void RecurringScheduleDialog::addSlot()
{
    // A slot needs a component's service code, and the components arrive only with the context,
    // hence the request to choose patient and service first.
    if (m_components.isEmpty()) {
        setError(u"Pilih pasien dan layanan terlebih dahulu."_s);
        return;
    }
    if (m_pattern.size() >= maxRecurringSlots) {
        setError(u"Maksimal 6 pertemuan tetap dalam satu minggu."_s);
        return;
    }
    setError(QString());
    RecurringSlotDraft slot;
    // The weekday is worked out from the slots already present, so this comes before the append.
    // The new slot gets the first component, which its card lets the user change when there are
    // several.
    slot.weekday = nextSlotWeekday(m_pattern, m_startDate, m_inputs.sundayEnabled);
    slot.componentServiceCode = valueText(m_components.first().value(u"service_code"_s));
    m_pattern.append(slot);
    renderSlots();
    planChanged();
}

void RecurringScheduleDialog::removeSlot(int index)
{
    // The last slot stays, as a plan needs at least one. The index is checked because the call
    // comes delayed from the card's button, and the pattern may have changed by then.
    if (index < 0 || index >= m_pattern.size() || m_pattern.size() < 2 || reuseLocked())
        return;
    m_pattern.removeAt(index);
    renderSlots();
    planChanged();
}

void RecurringScheduleDialog::setSlotWeekday(int index, int weekday)
{
    if (index < 0 || index >= m_pattern.size())
        return;
    // The combo already shows the chosen day, so the cards are not rebuilt.
    m_pattern[index].weekday = weekday;
    planChanged();
}

void RecurringScheduleDialog::setSlotProvider(int index, qint64 providerId)
{
    if (index < 0 || index >= m_pattern.size())
        return;
    m_pattern[index].providerId = providerId;
    // The card takes the provider's label when it is built, so the new choice appears only after a
    // rebuild.
    renderSlots();
    planChanged();
}

void RecurringScheduleDialog::setSlotTimes(int index, const QTime &start, const QTime &end)
{
    if (index < 0 || index >= m_pattern.size())
        return;
    m_pattern[index].start = start;
    m_pattern[index].end = end;
    // The rebuild replaces the time field whose callback may be running right now; renderSlots
    // allows for that by deleting the old cards later.
    renderSlots();
    planChanged();
}

void RecurringScheduleDialog::setSessions(const QString &completed, const QString &target)
{
    m_completedInput->setText(completed);
    m_targetInput->setText(target);
    planChanged();
}

void RecurringScheduleDialog::setStartDate(const QDate &date)
{
    m_startDate = date;
    // The field's own callback leads here and the date is written back to it. This holds only
    // while setDate does not report the same date again through that callback, or the two would
    // call each other without end.
    m_startInput->setDate(date);
    planChanged();
}

void RecurringScheduleDialog::planChanged()
{
    // The summary is cheap and follows at once, whereas the preview waits. Starting a running
    // timer restarts it, so two keystrokes 100 ms apart give one preview, 250 ms after the second.
    m_summary->setText(recurringSummary(m_completedInput->text(), m_targetInput->text()));
    m_previewTimer->start();
    refreshActions();
}

// ---- pickers ------------------------------------------------------------------------------------

QCoro::Task<void> RecurringScheduleDialog::pickPatient()
{
    // A cancelled choice leaves the plan untouched. A new patient clears the context and pattern
    // before the new read starts, so that nothing of the former patient can be saved with this
    // one.
    QPointer self(this);
    QCoro::Task<std::optional<QJsonObject>> asked = choosePatient(this, m_api, PickerFor::RecurringPlan);
    std::optional<QJsonObject> patient = co_await std::move(asked);
    if (!self || !patient)
        co_return;
    m_patient = std::move(patient);
    resetPlan();
    // Drawn here as well as in refreshContext, because that returns at once when no service is
    // chosen and the emptied plan would not be shown.
    render();
    renderSlots();
    QCoro::Task<void> reading = refreshContext();
    co_await std::move(reading);
}

QCoro::Task<void> RecurringScheduleDialog::pickService()
{
    QPointer self(this);
    QCoro::Task<std::optional<QJsonObject>> asked =
        chooseService(this, m_services, u"Pilih Layanan / Paket"_s, m_serviceCode, PickerFor::RecurringPlan);
    std::optional<QJsonObject> service = co_await std::move(asked);
    if (!self || !service)
        co_return;
    // The code is stored before the reset and the read, as refreshContext takes it from the
    // member. The pattern is cleared too, since its slots name components of the former service.
    m_serviceCode = valueText(service->value(u"service_code"_s));
    resetPlan();
    render();
    renderSlots();
    QCoro::Task<void> reading = refreshContext();
    co_await std::move(reading);
}

QCoro::Task<void> RecurringScheduleDialog::pickProvider(int index)
{
    // The index is checked before the chooser opens, as at() needs a valid one, and again after
    // the wait, during which slots may have been removed.
    if (index < 0 || index >= m_pattern.size())
        co_return;
    QPointer self(this);
    QCoro::Task<std::optional<QJsonObject>> asked = chooseProvider(this, m_providers, m_pattern.at(index).providerId, PickerFor::RecurringPlan);
    std::optional<QJsonObject> provider = co_await std::move(asked);
    if (!self || !provider || index >= m_pattern.size())
        co_return;
    setSlotProvider(index, providerId(*provider));
}

// ---- drawing ------------------------------------------------------------------------------------

void RecurringScheduleDialog::render()
{
    if (m_patient)
        m_patientField->setChoice(compactName(m_patient->value(u"nama_pasien"_s)) + u" \u00B7 RM "_s +
                                  compactName(m_patient->value(u"no_rm"_s)));
    else
        m_patientField->setChoice(std::nullopt);
    // The service is looked up in the loaded list, so it shows no choice until the options have
    // arrived, even if its code is already known.
    const std::optional<QJsonObject> service = findByString(m_services, m_serviceCode);
    m_serviceField->setChoice(service ? std::optional(serviceLabel(*service)) : std::nullopt);
    m_serviceField->setEnabled(!m_services.isEmpty());

    // The switch is drawn from m_continuation. With its signals blocked, setChecked cannot lead
    // back into setContinuation, which itself calls render.
    m_continuationSwitch->blockSignals(true);
    m_continuationSwitch->setChecked(m_continuation);
    m_continuationSwitch->blockSignals(false);
    m_continuationSwitch->setEnabled(!m_inputs.linkExistingPackage);
    m_modeRow->setVisible(m_continuation);
    m_modeCombo->setCurrentIndex(m_mode == newPattern ? 1 : 0);
    // The hint sits inside m_modeRow, so it stays invisible for a plain plan even when this
    // condition holds.
    m_modeHint->setVisible(m_mode == reusePrevious && !m_previousPattern);
    m_contextBar->setVisible(m_contextLoading);
    m_contextBlock->setVisible(m_context.has_value());
    if (m_context) {
        // If the service is not in the list, its name comes from the context, and the panel words
        // it as a single service because the offering type is then unknown.
        const QString name = service ? valueText(service->value(u"service_name"_s))
                                     : valueText(m_context->value(u"service_name"_s));
        const bool package = service && valueText(service->value(u"offering_type"_s)).toUpper() == u"PACKAGE"_s;
        QStringList names;
        for (const QJsonObject &component : std::as_const(m_components))
            names.append(valueText(component.value(u"service_name"_s)));
        const QJsonValue target = m_context->value(u"sessions_target"_s);
        // A fallback that no real target has tells an unreadable target from a genuine number: 3
        // completed of 12 reads 3/12, and with the target missing 3/-. A fallback of 0 could not
        // be told from a target of 0.
        constexpr qint64 unread = std::numeric_limits<qint64>::min();
        m_packagePanel->setContent(
            (package ? u"Paket "_s : u"Layanan "_s) + name,
            {package ? u"Komponen: "_s + names.join(u" + "_s) : u"Jadwal tetap untuk layanan tunggal."_s,
             u"Progress penjadwalan: %1/%2 sesi"_s.arg(apiInt(m_context->value(u"sessions_completed"_s), 0))
                 .arg(apiInt(target, unread) == unread ? u"-"_s : QString::number(apiInt(target, unread))),
             u"Jadwal menghasilkan draf Validasi Layanan. Kehadiran aktual tetap dibaca dari Data Kunjungan RME."_s});
    }
    // The count of a new package is written by setContinuation and refreshContext, so the user may
    // read it but not type over it.
    m_completedInput->setReadOnly(m_continuation);
    // While the old pattern is reused, the first day must be one of its days.
    QList<int> days;
    if (reuseLocked())
        for (const RecurringSlotDraft &slot : std::as_const(m_pattern))
            days.append(slot.weekday);
    m_startInput->setAllowedWeekdays(days);
    m_summary->setText(recurringSummary(m_completedInput->text(), m_targetInput->text()));
    m_addSlotButton->setEnabled(!reuseLocked() && m_pattern.size() < maxRecurringSlots);
    m_sundayNote->setVisible(!m_inputs.sundayEnabled);
    refreshActions();
}

QWidget *RecurringScheduleDialog::slotCard(int index)
{
    // The reference is used only while the card is built. The handlers capture the index instead
    // and look the slot up when they run, because the pattern can change or move in memory after
    // this.
    const RecurringSlotDraft &slot = m_pattern.at(index);
    const bool locked = reuseLocked();
    auto *card = new QFrame;
    card->setObjectName(u"slotCard%1"_s.arg(index + 1));
    // The selector names this card, so the border and background are not inherited by the widgets
    // inside it.
    card->setStyleSheet(u"#slotCard%1 { border: 1px solid %2; border-radius: 4px; background: %3; }"_s.arg(index + 1)
                            .arg(Theme::Ink.name(), Theme::White.name()));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    auto *top = new QHBoxLayout;
    auto *title = Theme::headingLabel(u"Pertemuan %1"_s.arg(index + 1), 15, 900);
    top->addWidget(title, 1);
    // The same rule as in removeSlot: no button for a lone slot or a locked pattern.
    if (m_pattern.size() >= 2 && !locked) {
        auto *remove = Theme::iconButton(Icons::Delete, u"Hapus pola"_s);
        remove->setObjectName(u"removeSlotButton"_s);
        remove->setAccessibleName(u"Hapus pola pertemuan %1"_s.arg(index + 1));
        connect(remove, &QToolButton::clicked, this, [this, index] {
            // The card goes away with its button: leave the click first.
            QTimer::singleShot(0, this, [this, index] { removeSlot(index); });
        });
        top->addWidget(remove);
    }
    layout->addLayout(top);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *day = new QComboBox;
    day->setObjectName(u"weekdayCombo"_s);
    day->setAccessibleName(u"Hari pertemuan %1"_s.arg(index + 1));
    // Sunday is weekday 7, so leaving it out only means ending the loop at 6.
    for (int weekday = 1; weekday <= (m_inputs.sundayEnabled ? 7 : 6); ++weekday)
        day->addItem(weekdayName(weekday), weekday);
    // findData gives -1 for a day that is not offered; the first row is then shown instead of an
    // empty combo.
    day->setCurrentIndex(std::max(0, day->findData(slot.weekday)));
    day->setEnabled(!locked);
    guardWheel(day);
    connect(day, &QComboBox::activated, this,
            [this, index, day](int chosen) { setSlotWeekday(index, day->itemData(chosen).toInt()); });
    row->addWidget(labeled(u"Hari *"_s, day), 1);
    // A choice is offered only from two components on. With one it is plain text, and a dash
    // stands for none.
    if (m_components.size() >= 2) {
        auto *component = new QComboBox;
        component->setObjectName(u"componentCombo"_s);
        component->setAccessibleName(u"Layanan pada pertemuan %1"_s.arg(index + 1));
        for (const QJsonObject &option : std::as_const(m_components))
            component->addItem(serviceLabel(option), valueText(option.value(u"service_code"_s)));
        component->setCurrentIndex(std::max(0, component->findData(slot.componentServiceCode)));
        component->setEnabled(!locked);
        guardWheel(component);
        connect(component, &QComboBox::activated, this, [this, index, component](int chosen) {
            // The combo shows the choice by itself, so it is only stored in the draft. The index
            // is checked in case the slot has gone since the card was built.
            if (index < m_pattern.size())
                m_pattern[index].componentServiceCode = component->itemData(chosen).toString();
        });
        row->addWidget(labeled(u"Layanan pada hari ini *"_s, component), 2);
    } else {
        auto *only = new QLabel(m_components.isEmpty() ? u"-"_s : serviceLabel(m_components.first()));
        only->setObjectName(u"componentText"_s);
        only->setWordWrap(true);
        only->setFont(Theme::body(14, 700));
        row->addWidget(labeled(u"Layanan"_s, only), 2);
    }
    layout->addLayout(row);

    auto *second = new QHBoxLayout;
    second->setSpacing(10);
    const std::optional<QJsonObject> provider = findByInt(m_providers, slot.providerId);
    auto *providerField = new SearchSelectField(u"Petugas *"_s, u"Cari Petugas"_s,
                                                provider ? std::optional(providerLabel(*provider)) : std::nullopt, {});
    providerField->setObjectName(u"providerField"_s);
    // Without an action the field only displays the provider. It gets one when there are providers
    // to choose from and the pattern is not locked.
    if (!m_providers.isEmpty() && !locked)
        providerField->setAction([this, index] { QCoro::connect(pickProvider(index), this, [] {}); });
    second->addWidget(providerField, 2);
    // Each of the two time fields reports its own value and takes the other from the pattern at
    // that moment, so changing the start keeps the end the slot has now.
    auto *start = new TimeInput(u"Jam mulai"_s, slot.start, [this, index](QTime time) {
        if (index < m_pattern.size())
            setSlotTimes(index, time, m_pattern.at(index).end);
    });
    start->setObjectName(u"startTimeInput"_s);
    start->setEnabled(!locked);
    auto *end = new TimeInput(u"Jam selesai"_s, slot.end, [this, index](QTime time) {
        if (index < m_pattern.size())
            setSlotTimes(index, m_pattern.at(index).start, time);
    });
    end->setObjectName(u"endTimeInput"_s);
    end->setEnabled(!locked);
    second->addWidget(start, 1);
    second->addWidget(end, 1);
    layout->addLayout(second);
    return card;
}

void RecurringScheduleDialog::renderSlots()
{
    // The old cards may be running the signal that led here; they go once it has returned.
    if (m_slotsHolder) {
        // deleteLater acts only when control is back in the event loop. Hiding the old cards first
        // keeps them from showing beside the new ones until then.
        m_slotsHolder->hide();
        m_slotsHolder->deleteLater();
    }
    m_slotsHolder = new QWidget;
    m_slotsHolder->setObjectName(u"slotCards"_s);
    auto *column = new QVBoxLayout(m_slotsHolder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The cards are all rebuilt together, so after a removal the numbers in the titles and the
    // indexes in the handlers match the pattern again.
    for (int i = 0; i < m_pattern.size(); ++i)
        column->addWidget(slotCard(i));
    m_slotsColumn->addWidget(m_slotsHolder);
    // Repeated from render because adding and removing slots calls only this method, and the sixth
    // slot has to disable the button.
    m_addSlotButton->setEnabled(!reuseLocked() && m_pattern.size() < maxRecurringSlots);
    refreshActions();
}

// ---- saving -------------------------------------------------------------------------------------

void RecurringScheduleDialog::startSave()
{
    QCoro::connect(save(), this, [] {});
}

QCoro::Task<void> RecurringScheduleDialog::save()
{
    // Works in three steps: the form is checked as a RecurringPlanInput, then made into a request,
    // then sent. Any problem found before sending ends the method without changing the saving
    // state.
    RecurringPlanInput input;
    input.hasPatient = m_patient.has_value();
    input.serviceCode = m_serviceCode.value_or(QString());
    input.hasContext = m_context.has_value();
    input.completed = m_completedInput->text();
    input.target = m_targetInput->text();
    input.continuation = m_continuation;
    // Only a JSON true counts as support. A missing field, the number 1 or the text "true" does
    // not equal it, so the plan is then treated as unsupported.
    input.supportsContinuation = m_context && m_context->value(u"supports_continuation"_s) == QJsonValue(true);
    input.supportsValidationDrafts =
        m_context && m_context->value(u"supports_validation_drafts"_s) == QJsonValue(true);
    input.reuseLocked = reuseLocked();
    input.hasPreviousPattern = m_previousPattern.has_value();
    input.startDate = m_startDate;
    input.pattern = m_pattern;
    // This has to come before the request is filled: the lines below dereference m_patient and
    // m_serviceCode and count on a plan without them having been refused.
    if (const std::optional<QString> problem = recurringPlanProblem(input)) {
        setError(*problem);
        co_return;
    }
    RecurringRequest request;
    request.noRmValue = m_patient->value(u"no_rm"_s);
    request.serviceCode = *m_serviceCode;
    request.startDate = m_startDate;
    request.completed = strictInt(input.completed).value_or(0);
    request.target = strictInt(input.target).value_or(1);
    request.notes = m_notes->toPlainText();
    request.continuation = m_continuation;
    request.continuationMode = m_mode;
    request.linkExisting = m_inputs.linkExistingPackage;
    request.existingPatientServiceId = m_inputs.existingPatientServiceId;
    request.previousPatientServiceId = m_inputs.previousPatientServiceId;
    request.previousPatternId = m_previousPattern ? m_previousPattern->value(u"id"_s) : QJsonValue();
    request.pattern = m_pattern;
    // The key is derived from the body while requestKey is still unset, so an unchanged plan gives
    // the same text on a repeated attempt. The body is built again for sending, now with the key
    // set. A status such as 422 marks the key as refused, while 503 or no status leaves it for the
    // next attempt.
    request.requestKey = m_requestKey.keyFor(recurringBody(request).toJson());
    // Taken before sending, so the server's dates are compared with the plan as it was sent and
    // not with what the form holds after the wait.
    const QList<PlannedSession> expected = currentExpansion();

    QPointer self(this);
    setSaving(true);
    setError(QString());
    try {
        QCoro::Task<QJsonObject> sending = postRecurringPlan(m_api, recurringBody(request));
        const QJsonObject data = co_await std::move(sending);
        if (!self)
            co_return;
        // The exception is caught further down in this method: the message appears in the form,
        // and neither the report nor accept is reached.
        if (m_continuation && !continuationConfirmed(data))
            throw ApiException(unconfirmed);
        m_saved = data;
        m_report = recurringResultText(data, request.completed, request.target);
        // The server may shift or leave out dates the preview could not foresee, so differences
        // are added to the report and do not count as an error.
        const QStringList differences = previewDifferences(expected, data);
        if (!differences.isEmpty())
            m_report += u"\n\nBerbeda dari pratinjau (yang berlaku adalah jadwal dari server):\n- "_s +
                        differences.join(u"\n- "_s);
        // The dialog closes only after the user has dismissed the report. It may be destroyed
        // while the report is open, hence another check before it is touched.
        QCoro::Task<void> telling = showReport(m_report);
        co_await std::move(telling);
        if (!self)
            co_return;
        setSaving(false);
        accept();
        co_return;
    } catch (const ApiException &error) {
        if (!self)
            co_return;
        // A refusal made nothing; without an answer the plan may exist, so its key stays.
        if (error.statusCode() && *error.statusCode() >= 400 && *error.statusCode() < 500)
            m_requestKey.refused();
        setError(errorText(error));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setError(errorText(error));
    }
    // Reached only after a failure, as success returns inside the try block. The form keeps its
    // values and can be sent again.
    setSaving(false);
}

QCoro::Task<void> RecurringScheduleDialog::showReport(QString text)
{
    // The report is a child of this dialog and dies with it. The QPointer then turns null, which
    // the code after the wait checks before deleting it. The text is taken by value so that it
    // lives as long as the coroutine.
    QPointer<QDialog> report(new QDialog(this));
    report->setObjectName(u"recurringResultDialog"_s);
    report->setWindowTitle(u"Jadwal berhasil dibuat"_s);
    report->setModal(true);
    report->setFixedWidth(520);
    auto *title = Theme::headingLabel(u"Jadwal berhasil dibuat"_s, 19, 900);
    title->setObjectName(u"dialogTitle"_s);
    auto *message = new QLabel(text);
    message->setObjectName(u"resultMessage"_s);
    message->setWordWrap(true);
    message->setFont(Theme::body(14, 500));
    // Lets the user copy the dates out of the message.
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *ok = Theme::filledButton(u"OK"_s, Icons::Check);
    ok->setObjectName(u"okButton"_s);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, report.data(), &QDialog::accept);
    auto *column = new QVBoxLayout(report);
    column->setContentsMargins(24, 20, 24, 18);
    column->setSpacing(12);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(new Icons::IconLabel(Icons::EventAvailable, 26, Theme::Ink));
    heading->addWidget(title, 1);
    column->addLayout(heading);
    column->addWidget(message);
    column->addWidget(ok, 0, Qt::AlignRight);
    // With the focus on the default button, Enter closes the report at once.
    ok->setFocus();
    co_await openAndWait(report);
    if (report)
        report->deleteLater();
}

// ---- the continuation entry point ---------------------------------------------------------------

QCoro::Task<bool> openRecurringContinuation(QWidget *parent, ApiClient api, QJsonObject patientService)
{
    // Opens the dialog for the package that follows patientService and tells the caller whether a
    // confirmed plan was saved. The plan starts from today with Sundays offered.
    RecurringDialogInputs inputs;
    inputs.startDate = QDate::currentDate();
    inputs.sundayEnabled = true;
    // The row names the patient's fields differently, so they are put under the keys that the
    // dialog reads from a chosen patient.
    inputs.patient = QJsonObject{{u"id"_s, patientService.value(u"patient_id"_s)},
                                 {u"no_rm"_s, patientService.value(u"no_rm"_s)},
                                 {u"nama_pasien"_s, patientService.value(u"patient_name_snapshot"_s)}};
    inputs.serviceCode = valueText(patientService.value(u"service_code"_s));
    inputs.continuation = true;
    const QString status = patientService.value(u"status"_s).toString().toLower();
    const QJsonValue previous = patientService.value(u"previous_patient_service_id"_s);
    // Decides whether the row is already the follow-up package or the one to be followed. An
    // active row with id 57 and previous id 41 is linked as the existing package, with 41 as its
    // predecessor. A row with id 57 and no previous id, or with another status, becomes the
    // predecessor itself. A null or empty previous id counts as none.
    const bool isNextPackage = (previous.isDouble() || (previous.isString() && !previous.toString().isEmpty())) &&
                               (status == u"validation"_s || status == u"active"_s);
    if (isNextPackage) {
        // This also fixes the dialog in continuation mode, as setContinuation refuses to change a
        // linked plan.
        inputs.linkExistingPackage = true;
        inputs.existingPatientServiceId = patientService.value(u"id"_s);
        inputs.previousPatientServiceId = previous;
    } else {
        inputs.previousPatientServiceId = patientService.value(u"id"_s);
    }
    // The parent may delete the dialog while it is open, so the pointer is checked before the
    // saved data is read and again before deleteLater.
    QPointer dialog(new RecurringScheduleDialog(std::move(api), inputs, parent));
    const std::optional<int> result = co_await openAndWait(dialog);
    // Accepting alone is not enough: the stored answer has to confirm the continuation as well. A
    // cancelled or vanished dialog gives false.
    const bool saved = result && *result == QDialog::Accepted && dialog &&
                       continuationConfirmed(dialog->savedData());
    if (dialog)
        dialog->deleteLater();
    co_return saved;
}

} // namespace schedules
