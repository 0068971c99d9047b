/*
 * Builds the form that gives a waitlist entry a provider, a date and hours, and posts the result.
 * The constructor shows the form at once and starts loadOptions(), which fills the provider list
 * while the date, hours and notes can already be edited. The inputs write into m_date, m_start and
 * m_end through callbacks, and save() reads those members, not the widgets. Busy state, errors and
 * closing are left to ScheduleFormDialog.
 */
#include "pages/schedules/schedule_dialog.h"

#include "core/format/format.h"
#include "pages/schedules/schedule_inputs.h"
#include "pages/schedules/schedule_requests.h"
#include "pages/schedules/schedule_values.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

// Without a freed slot the form starts at 08:00 to 09:00 with no provider chosen.
ScheduleDialog::ScheduleDialog(ApiClient api, const QDate &date, QJsonObject waitlist, QWidget *parent)
    : ScheduleDialog(std::move(api), FreedSlot{date, QTime(8, 0), QTime(9, 0), std::nullopt}, false,
                     std::move(waitlist), parent)
{}

ScheduleDialog::ScheduleDialog(ApiClient api, const FreedSlot &slot, QJsonObject waitlist, QWidget *parent)
    : ScheduleDialog(std::move(api), slot, true, std::move(waitlist), parent)
{}

// The time inputs read m_start and m_end in this list, which works because the header declares
// those members before the widgets. When offered is false, a provider in the slot is ignored.
ScheduleDialog::ScheduleDialog(ApiClient api, const FreedSlot &freed, bool offered, QJsonObject waitlist,
                               QWidget *parent)
    : ScheduleFormDialog(u"waitlistScheduleDialog"_s, u"Jadwalkan Pasien dari Inden"_s, 680, parent)
    , m_api(std::move(api))
    , m_waitlist(std::move(waitlist))
    , m_providerId(offered ? freed.providerId : std::nullopt)
    , m_date(freed.date)
    , m_start(freed.start)
    , m_end(freed.end)
    , m_providerField(new SearchSelectField(u"Petugas *"_s, u"Memuat petugas..."_s, std::nullopt, {}))
    , m_noProviders(new QLabel(
          u"Belum ada Petugas yang terhubung. Data Petugas diambil dari karyawan aktif Vevozivi Reruvo yang sudah mempunyai koneksi rm_staff_id/rm_staff_type ke petugas atau dokter pada Rekam Medis."_s))
    , m_dateInput(new DateInput(
          u"Tanggal"_s, freed.date, [this](QDate day) { m_date = day; }, DateRange{30, 730}))
    , m_startInput(new TimeInput(u"Mulai"_s, m_start, [this](QTime time) { m_start = time; }))
    , m_endInput(new TimeInput(u"Selesai"_s, m_end, [this](QTime time) { m_end = time; }))
    , m_notes(textArea(u"notesInput"_s, u"Catatan jadwal"_s, 2))
{
    m_providerField->setObjectName(u"providerField"_s);
    m_noProviders->setObjectName(u"noProvidersText"_s);
    m_noProviders->setWordWrap(true);
    m_noProviders->setStyleSheet(u"color: %1; font-weight: 700;"_s.arg(Theme::Error.name()));
    m_dateInput->setObjectName(u"dateInput"_s);
    m_startInput->setObjectName(u"startInput"_s);
    m_endInput->setObjectName(u"endInput"_s);
    m_notes->setPlainText(formText(m_waitlist.value(u"notes"_s)));

    auto *panel = new InfoPanel(compactName(m_waitlist.value(u"patient_name_snapshot"_s)) + u" \u00B7 RM "_s +
                                    compactName(m_waitlist.value(u"no_rm"_s)),
                                {u"Layanan: "_s + compactName(m_waitlist.value(u"service_name"_s)),
                                 u"Inden: "_s + compactName(m_waitlist.value(u"waitlist_code"_s))});
    panel->setObjectName(u"waitlistPanel"_s);

    QVBoxLayout *column = formColumn();
    column->addWidget(panel);
    column->addWidget(m_providerField);
    auto *slot = new QHBoxLayout;
    slot->setSpacing(12);
    slot->addWidget(m_dateInput, 2);
    slot->addWidget(m_startInput, 1);
    slot->addWidget(m_endInput, 1);
    column->addLayout(slot);
    column->addWidget(labeled(u"Catatan jadwal"_s, m_notes));
    column->addWidget(m_noProviders);
    finishFrame(u"Simpan Jadwal"_s, Icons::Save, LoadingLook::OverForm);

    m_providerField->setAction([this] { QCoro::connect(pickProvider(), this, [] {}); });
    // Loading is set before the first render() so that the field shows the loading hint, not the
    // "no providers" text, while the list is still empty.
    setLoading(true);
    render();
    QCoro::connect(loadOptions(), this, [] {});
}

ScheduleDialog::~ScheduleDialog() = default;

QString ScheduleDialog::day() const
{
    return dayText(m_date);
}

QString ScheduleDialog::notes() const
{
    return m_notes->toPlainText();
}

// An empty list keeps the save button off, whether loading failed or returned no providers. A
// missing choice does not: save() answers that with a message.
bool ScheduleDialog::canSave() const
{
    return ScheduleFormDialog::canSave() && !m_providers.isEmpty();
}

QCoro::Task<void> ScheduleDialog::loadOptions()
{
    QPointer self(this);
    QCoro::Task<std::optional<ScheduleOptions>> asked = fetchOptions(m_api);
    std::optional<ScheduleOptions> options = co_await std::move(asked);
    // The dialog can be destroyed while the request is pending, so no member may be touched before
    // this check.
    if (!self)
        co_return;
    // After a failure fetchOptions() has already set the error line, and m_providers stays empty.
    if (options)
        m_providers = std::move(options->providers);
    // An offered slot's provider who is no longer among the options is not kept out of sight.
    if (m_providerId && !findByInt(m_providers, m_providerId))
        m_providerId.reset();
    // fetchOptions() refreshed the buttons while m_providers was still empty; this second refresh
    // is what enables saving.
    render();
}

void ScheduleDialog::render()
{
    m_providerField->setHint(isLoading() ? u"Memuat petugas..."_s
                                         : u"Cari nama, ID karyawan, atau profesi petugas..."_s);
    // The label is looked up from the id on each render, so an id that is not in the list, as
    // before the options arrive, shows as no choice.
    const std::optional<QJsonObject> provider = findByInt(m_providers, m_providerId);
    m_providerField->setChoice(provider ? std::optional(providerLabel(*provider)) : std::nullopt);
    m_providerField->setEnabled(!isLoading() && !m_providers.isEmpty());
    m_noProviders->setVisible(!isLoading() && m_providers.isEmpty());
    refreshActions();
}

QCoro::Task<void> ScheduleDialog::pickProvider()
{
    QPointer self(this);
    QCoro::Task<std::optional<QJsonObject>> asked = chooseProvider(this, m_providers, m_providerId);
    std::optional<QJsonObject> provider = co_await std::move(asked);
    // Closing the picker without a choice keeps the previous provider.
    if (!self || !provider)
        co_return;
    m_providerId = schedules::providerId(*provider);
    render();
}

void ScheduleDialog::startSave()
{
    QCoro::connect(save(), this, [] {});
}

QCoro::Task<void> ScheduleDialog::save()
{
    if (!m_providerId) {
        setError(u"Pilih petugas yang sudah terhubung dengan Rekam Medis."_s);
        co_return;
    }
    // The hours are the portal's to check here: a waitlist slot may be agreed outside the usual.
    JsonBody body =
        waitlistScheduleBody(m_waitlist, *m_providerId, {m_date, m_start, m_end}, m_notes->toPlainText());
    // The lambda holds its own copies of the client and the body, so the request does not depend
    // on the dialog's members or on later edits to the form.
    QCoro::Task<void> saving = runSave([api = m_api, body] { return postSchedule(api, body); }, true);
    co_await std::move(saving);
}

} // namespace schedules
