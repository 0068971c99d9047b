/*
 * Keeps the state behind the schedule views, namely the mode, search text, chosen date and the
 * rows of each mode, and loads that data from the API. Navigation methods change the state and
 * start load(), which has requestMode() build the request and storeAnswer() file the reply.
 * changed() goes out when a load starts and again when the latest one ends, and listeners read the
 * state back through the getters. The ticked patients are kept apart from the loaded rows, so
 * loading another page leaves them alone.
 */
#include "pages/schedules/schedules_model.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "pages/schedules/schedule_requests.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;
using namespace schedules;

// An empty clock falls back to the system time. m_selected calls m_clock while being built, so
// m_clock must be declared ahead of it.
SchedulesModel::SchedulesModel(ApiClient api, Clock clock, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
    , m_selected(m_clock())
{}

SchedulesModel::~SchedulesModel() = default;

QString SchedulesModel::modeCode(Mode mode)
{
    switch (mode) {
    case Mode::Schedule:
        return u"schedule"_s;
    case Mode::Patients:
        return u"patients"_s;
    case Mode::Calendar:
        return u"calendar"_s;
    case Mode::Waitlist:
        return u"waitlist"_s;
    }
    return u"schedule"_s;
}

QDateTime SchedulesModel::now() const
{
    return m_clock();
}

QString SchedulesModel::day() const
{
    return dayText(m_selected.date());
}

CalendarGrid SchedulesModel::calendarGrid() const
{
    const QDate date = m_selected.date();
    return schedules::calendarGrid(date.year(), date.month(), m_calendar, now().date());
}

// ---- selection ----------------------------------------------------------------------------------

QString SchedulesModel::patientKey(const QJsonObject &patient)
{
    return compactName(patient.value(u"no_rm"_s));
}

// m_selection finds a patient by key and m_selectionOrder remembers the order of ticking, so a
// change to one has to be matched in the other.
QList<QJsonObject> SchedulesModel::selectedPatients() const
{
    QList<QJsonObject> patients;
    patients.reserve(m_selectionOrder.size());
    for (const QString &key : m_selectionOrder)
        patients.append(m_selection.value(key));
    return patients;
}

bool SchedulesModel::isPageSelected() const
{
    // Without this the loop would find nothing missing and an empty page would count as fully
    // ticked.
    if (m_patientRows.isEmpty())
        return false;
    for (const QJsonObject &row : m_patientRows) {
        if (!m_selection.contains(patientKey(row)))
            return false;
    }
    return true;
}

void SchedulesModel::setPatientSelected(const QJsonObject &patient, bool selected)
{
    const QString key = patientKey(patient);
    if (selected) {
        // Ticking a patient again refreshes the stored row but keeps its place: A, B, then A again
        // still gives A, B.
        if (!m_selection.contains(key))
            m_selectionOrder.append(key);
        m_selection.insert(key, patient);
    } else if (m_selection.remove(key) > 0) {
        m_selectionOrder.removeOne(key);
    }
    Q_EMIT changed();
}

// Unticking removes only the patients on this page. changed() is sent once after the loop, not per
// row.
void SchedulesModel::setPageSelected(bool selected)
{
    for (const QJsonObject &row : std::as_const(m_patientRows)) {
        const QString key = patientKey(row);
        if (selected) {
            if (!m_selection.contains(key))
                m_selectionOrder.append(key);
            m_selection.insert(key, row);
        } else if (m_selection.remove(key) > 0) {
            m_selectionOrder.removeOne(key);
        }
    }
    Q_EMIT changed();
}

void SchedulesModel::clearSelection()
{
    m_selection.clear();
    m_selectionOrder.clear();
    Q_EMIT changed();
}

// ---- loading ------------------------------------------------------------------------------------

void SchedulesModel::start()
{
    // The settings request runs beside the first load and takes no part in m_sequence, so neither
    // cancels the other.
    QCoro::connect(loadScheduleSettings(), this, [] {});
    reload();
}

void SchedulesModel::reload()
{
    QCoro::connect(load(), this, [] {});
}

QCoro::Task<QJsonObject> SchedulesModel::requestMode(Mode mode, std::optional<int> patientTarget) const
{
    const QString query = m_search.trimmed();
    ApiQuery parameters;
    QString path = schedulesPath;
    switch (mode) {
    case Mode::Schedule:
        parameters = {{u"q"_s, query},
                      {u"date_from"_s, day()},
                      {u"date_to"_s, day()},
                      {u"limit"_s, QString::number(dailyLimit)}};
        break;
    case Mode::Patients:
        parameters = {{u"mode"_s, u"patients"_s},
                      {u"q"_s, query},
                      {u"page"_s, QString::number(patientTarget.value_or(m_patientPage))},
                      {u"limit"_s, QString::number(patientLimit)}};
        break;
    case Mode::Calendar:
        parameters = {{u"mode"_s, u"calendar"_s},
                      {u"year"_s, QString::number(m_selected.date().year())},
                      {u"month"_s, QString::number(m_selected.date().month())}};
        break;
    case Mode::Waitlist:
        path = waitlistPath;
        parameters = {{u"q"_s, query}, {u"status"_s, u"waiting"_s}};
        break;
    }
    return m_api.get(path, std::move(parameters));
}

void SchedulesModel::storeAnswer(Mode mode, const QJsonObject &data)
{
    // Everything is read before anything is stored, so that an answer of the wrong shape fails
    // the load without touching the rows on screen.
    switch (mode) {
    case Mode::Schedule:
        m_dailyRows = readRows(data.value(u"rows"_s));
        break;
    case Mode::Patients: {
        const SchedulePage page = readSchedulePage(data);
        m_patientRows = page.rows;
        m_patientTotal = page.total;
        m_patientPage = page.page;
        m_patientPages = page.pages;
        break;
    }
    case Mode::Calendar:
        m_calendar = readCalendarData(data);
        m_sundayEnabled = m_calendar.sundayEnabled;
        break;
    case Mode::Waitlist:
        m_waitlistRows = readRows(data.value(u"rows"_s));
        break;
    }
    // Moves only after a successful read; when a reader throws, the revision stays and views
    // needn't rebuild their rows.
    ++m_dataRevision;
}

QCoro::Task<void> SchedulesModel::load(std::optional<int> patientTarget)
{
    QPointer self(this);
    const int sequence = ++m_sequence;
    const Mode mode = m_mode;
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();

    try {
        const QJsonObject answer = co_await requestMode(mode, patientTarget);
        // Drops the answer if the model is gone or a newer load has begun, as after switching
        // modes quickly; the newer load then clears m_loading. The catch block repeats the test so
        // that a late failure can't show over newer data.
        if (!self || sequence != m_sequence)
            co_return;
        storeAnswer(mode, answerData(answer));
    } catch (const std::exception &error) {
        if (!self || sequence != m_sequence)
            co_return;
        m_error = ::errorText(error);
    }
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<void> SchedulesModel::loadScheduleSettings()
{
    QPointer self(this);
    try {
        ApiQuery query{{u"mode"_s, u"settings"_s}};
        const QJsonObject answer = co_await m_api.get(schedulesPath, std::move(query));
        if (!self)
            co_return;
        const bool enabled = trueUnlessFalse(answerData(answer).value(u"sunday_enabled"_s));
        if (enabled != m_sundayEnabled) {
            m_sundayEnabled = enabled;
            Q_EMIT changed();
        }
    } catch (const std::exception &) {
        // A settings answer that does not come leaves the flag as it is; the calendar refreshes it.
    }
}

// ---- navigation ---------------------------------------------------------------------------------

void SchedulesModel::setMode(Mode mode)
{
    m_search.clear();
    m_mode = mode;
    if (mode == Mode::Patients) {
        m_patientPage = 1;
        QCoro::connect(load(1), this, [] {});
    } else {
        reload();
    }
}

// Stores the text without a request or changed(); the next load picks it up.
void SchedulesModel::setSearch(const QString &text)
{
    m_search = text;
}

void SchedulesModel::runSearch()
{
    // A new search may have fewer pages than the one before, so patients start again from page 1.
    if (m_mode == Mode::Patients)
        QCoro::connect(load(1), this, [] {});
    else
        reload();
}

void SchedulesModel::showPatientPage(int page)
{
    QCoro::connect(load(std::max(1, page)), this, [] {});
}

void SchedulesModel::pickDate(const QDate &date)
{
    if (!date.isValid())
        return;
    m_selected = QDateTime(date, m_selected.time());
    reload();
}

void SchedulesModel::changeCalendarMonth(int step)
{
    const QDate current = m_selected.date();
    // Steps from the 1st because addMonths() clips the day: from 31 January it would land on 28 or
    // 29 February. The chosen day therefore becomes the 1st of the new month, and December plus 1
    // rolls into January of the next year.
    const QDate first = QDate(current.year(), current.month(), 1).addMonths(step);
    m_selected = QDateTime(first, m_selected.time());
    reload();
}

void SchedulesModel::openCalendarDate(const QDate &date)
{
    if (!date.isValid())
        return;
    m_selected = QDateTime(date, m_selected.time());
    // Set directly rather than through setMode(), which would start a load of its own.
    m_mode = Mode::Schedule;
    m_search.clear();
    reload();
}

// Touches no model state; a failure is thrown on to whoever awaits the task.
QCoro::Task<void> SchedulesModel::stageValidation(qint64 planId)
{
    co_await stageExistingPlan(m_api, planId);
}

// freed is taken by value because the coroutine uses it again after the wait, when a caller's
// object might be gone. No usable slot, no matching entry, a failed request and a destroyed model
// all end in nullopt, so callers can't tell them apart.
QCoro::Task<std::optional<SchedulesModel::FreedSlotOffer>> SchedulesModel::freedSlotOffer(QJsonObject freed)
{
    const std::optional<FreedSlot> slot = freedSlot(freed, now());
    if (!slot)
        co_return std::nullopt;
    QPointer self(this);
    try {
        const ApiQuery query{{u"status"_s, u"waiting"_s}};
        const QJsonObject answer = co_await m_api.get(waitlistPath, query);
        if (!self)
            co_return std::nullopt;
        std::optional<QJsonObject> entry = waitingEntryFor(readRows(answerData(answer).value(u"rows"_s)), freed);
        if (!entry)
            co_return std::nullopt;
        co_return FreedSlotOffer{std::move(*entry), *slot};
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}
