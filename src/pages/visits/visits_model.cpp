/*
 * Loads the visit list and runs the check-in as coroutines on one object. scanKip and manualVisit
 * each arrive at a record number and hand it to openVisitRegistration, which fetches the patient,
 * then the reminders, and awaits the display callback; a saved visit reloads page 1. m_busy admits
 * one check-in at a time, while m_sequence lets only the newest list request change the list
 * state. The model can be destroyed during an await, so a coroutine tests its QPointer before it
 * touches members again.
 */
#include "pages/visits/visits_model.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "pages/visits/kip_scan.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString visitsPath = u"/api/v1/ms/visits.php"_s;
const QString patientsPath = u"/api/v1/ms/patients.php"_s;

// The stand-by display answers "not saved", so a check-in without a real display ends like a
// cancelled one.
QCoro::Task<bool> registerNothing(VisitsModel::Registration)
{
    co_return false;
}

QCoro::Task<std::optional<QJsonObject>> pickNothing()
{
    co_return std::nullopt;
}

} // namespace

VisitsModel::VisitsModel(ApiClient api, QString pairedClinicCode, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_pairedClinicCode(pairedClinicCode.trimmed().toUpper())
    , m_showRegistration(registerNothing)
    , m_pickPatient(pickNothing)
{}

VisitsModel::~VisitsModel() = default;

// An empty function is replaced by the default, because calling an empty std::function throws
// std::bad_function_call in the middle of a check-in.
void VisitsModel::setRegistrationDisplay(RegistrationDisplay display)
{
    m_showRegistration = display ? std::move(display) : RegistrationDisplay(registerNothing);
}

void VisitsModel::setPatientPicker(PatientPicker picker)
{
    m_pickPatient = picker ? std::move(picker) : PatientPicker(pickNothing);
}

bool VisitsModel::scanMessageIsSuccess() const
{
    // Success is recognised by wording: both texts set after a save contain "berhasil". Keep that
    // word when rewording them, or the page will draw them as errors.
    return m_scanMessage.toLower().contains(u"berhasil"_s);
}

void VisitsModel::setScanText(const QString &text)
{
    // This return ends the loop with the page, whose render() writes the text into the field,
    // which reports it back here.
    if (text == m_scanText)
        return;
    m_scanText = text;
    Q_EMIT changed();
}

// Emits nothing, since no drawn state changes. The text takes effect at the next load, including a
// reload or a page change.
void VisitsModel::setSearchText(const QString &text)
{
    m_searchText = text;
}

void VisitsModel::search()
{
    QCoro::connect(load(1), this, [] {});
}

void VisitsModel::reload()
{
    QCoro::connect(load(m_list.page), this, [] {});
}

void VisitsModel::showPage(int page)
{
    QCoro::connect(load(page), this, [] {});
}

QCoro::Task<void> VisitsModel::load(int page)
{
    QPointer self(this);
    // Each load takes a new number. If load 1 is still waiting when load 2 starts, the answer to
    // load 1 finds m_sequence at 2 and is dropped, and m_loading stays true until load 2 ends.
    const int sequence = ++m_sequence;
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();

    // The copy lives in the coroutine's frame, so the request does not depend on a member of a
    // model that may be destroyed meanwhile.
    const ApiClient api = m_api;
    ApiQuery query{{u"q"_s, m_searchText.trimmed()},
                   {u"page"_s, QString::number(page)},
                   {u"limit"_s, QString::number(pageLimit)}};
    try {
        const QJsonObject answer = co_await api.get(visitsPath, std::move(query));
        if (!self || sequence != m_sequence)
            co_return;
        m_list = PagedList::read(answer.value(u"data"_s).toObject(), 1);
        // Raised only when a new list has arrived. After a failure the former list and its
        // revision stay.
        ++m_rowsRevision;
    } catch (const std::exception &error) {
        // A late failure is dropped too, so that it cannot put an error over the result of a newer
        // request.
        if (!self || sequence != m_sequence)
            co_return;
        m_error = ::errorText(error);
    }
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<QJsonObject> VisitsModel::patientForVisit(QString medicalRecordNumber) const
{
    const ApiClient api = m_api;
    ApiQuery query{{u"detail"_s, u"1"_s}, {u"no_rm"_s, medicalRecordNumber}};
    const QJsonObject answer = co_await api.get(patientsPath, std::move(query));
    // toObject() gives an empty object for a missing or wrongly typed level, so every such answer
    // ends in the exception below.
    const QJsonObject patient = answer.value(u"data"_s).toObject().value(u"patient"_s).toObject();
    if (patient.isEmpty())
        throw ApiException(u"Pasien tidak ditemukan di Rekam Medis."_s);
    co_return patient;
}

QCoro::Task<QJsonObject> VisitsModel::patientVisitAlerts(QString medicalRecordNumber) const
{
    const ApiClient api = m_api;
    ApiQuery query{{u"mode"_s, u"patient_alerts"_s}, {u"no_rm"_s, medicalRecordNumber}};
    QJsonObject reminders;
    try {
        const QJsonObject answer = co_await api.get(visitsPath, std::move(query));
        reminders = answer.value(u"data"_s).toObject();
    } catch (const std::exception &error) {
        // The failure becomes data, because an exception here would end the check-in over mere
        // reminders.
        reminders = {{u"alert_error"_s, ::errorText(error)}};
    }
    co_return reminders;
}

// Gives true for a saved visit, false when the display closed without saving, and nothing when the
// model is gone. Exceptions of the patient lookup pass through to the caller, which shows them as
// the scan message.
QCoro::Task<std::optional<bool>> VisitsModel::openVisitRegistration(QString medicalRecordNumber,
                                                                    QString sourceMethod, QString title,
                                                                    QString foreignClinicCode)
{
    QPointer self(this);
    QCoro::Task<QJsonObject> finding = patientForVisit(medicalRecordNumber);
    QJsonObject patient = co_await std::move(finding);
    // The page may have closed during the lookup: its client is gone with it.
    if (!self)
        co_return std::nullopt;
    QCoro::Task<QJsonObject> reminding = patientVisitAlerts(medicalRecordNumber);
    QJsonObject reminders = co_await std::move(reminding);
    if (!self)
        co_return std::nullopt;
    Registration registration{std::move(patient), std::move(reminders), std::move(title),
                              std::move(sourceMethod), std::move(foreignClinicCode)};
    const bool saved = co_await m_showRegistration(std::move(registration));
    co_return saved;
}

void VisitsModel::finishCheckIn()
{
    // The order matters: the page enables the scan field again while handling changed(), and it
    // ignores a focus request for a disabled field.
    m_busy = false;
    Q_EMIT changed();
    Q_EMIT scanFocusRequested();
}

QCoro::Task<void> VisitsModel::scanKip(std::optional<QString> text)
{
    // No await lies between this test and the setting of m_busy below, so a second Enter cannot
    // slip in between.
    if (m_busy)
        co_return;
    const QString input = text.value_or(m_scanText);
    const std::optional<QString> record = KipScan::medicalRecordFromKip(input);
    // m_busy is still off here, so this exit only reports the message and asks for focus.
    if (!record) {
        m_scanMessage = u"Barcode/QR KIP belum terbaca."_s;
        Q_EMIT changed();
        Q_EMIT scanFocusRequested();
        co_return;
    }
    // A card of another clinic still opens the check-in, with a warning in the confirmation.
    const QString cardClinic = KipScan::clinicCodeFromKip(input);
    // Both codes must be known and differ: card "NVR0002" on a computer paired with "NVR0001"
    // gives "NVR0002", while a bare record number without a clinic code gives an empty text.
    const QString foreign =
        !cardClinic.isEmpty() && !m_pairedClinicCode.isEmpty() && cardClinic != m_pairedClinicCode
            ? cardClinic
            : QString();
    QPointer self(this);
    m_busy = true;
    m_scanMessage.clear();
    Q_EMIT changed();
    try {
        const std::optional<bool> saved = co_await openVisitRegistration(
            *record, QString::fromLatin1(scanMethod), u"Pendaftaran Kunjungan dari KIP"_s, foreign);
        if (!self)
            co_return;
        // Cleared after a cancelled confirmation as well as after a save, so the next card starts
        // in an empty field.
        m_scanText.clear();
        if (saved.value_or(false)) {
            m_scanMessage = u"Kunjungan berhasil dicatat ke Rekam Medis dari scan KIP pasien."_s;
            // load() turns its own failures into m_error, so a failed refresh does not replace the
            // message that the visit was saved. The check-in stays busy until the refresh ends.
            co_await load(1);
            if (!self)
                co_return;
        } else {
            m_scanMessage.clear();
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The scanned text stays, so that it can be checked or sent again.
        m_scanMessage = ::errorText(error);
    }
    finishCheckIn();
}

QCoro::Task<void> VisitsModel::manualVisit()
{
    if (m_busy)
        co_return;
    QPointer self(this);
    // The picker is a check-in of its own: nothing else starts while it is open.
    m_busy = true;
    Q_EMIT changed();
    const std::optional<QJsonObject> chosen = co_await m_pickPatient();
    if (!self)
        co_return;
    // Cancelling the picker leaves the message of the previous check-in in place.
    if (!chosen) {
        finishCheckIn();
        co_return;
    }
    // Only the record number is used from the picked patient; the confirmation gets the record
    // fetched anew by openVisitRegistration.
    const QString record = valueText(chosen->value(u"no_rm"_s)).trimmed();
    if (record.isEmpty()) {
        m_scanMessage = u"No. RM pasien belum tersedia."_s;
        finishCheckIn();
        co_return;
    }
    m_scanMessage.clear();
    Q_EMIT changed();
    try {
        const std::optional<bool> saved = co_await openVisitRegistration(
            record, QString::fromLatin1(manualMethod), u"Input Kunjungan Manual"_s, QString());
        if (!self)
            co_return;
        if (saved.value_or(false)) {
            m_scanMessage = u"Kunjungan pasien berhasil dicatat ke Rekam Medis."_s;
            co_await load(1);
            if (!self)
                co_return;
        } else {
            m_scanMessage.clear();
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_scanMessage = ::errorText(error);
    }
    finishCheckIn();
}
