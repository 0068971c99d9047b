/*
 * Runs the register's requests as coroutines and reports each step through changed(), after which
 * a view reads the state again. List loads are numbered, so only the latest may store its answer;
 * the detail and the card each have a flag that admits one at a time until its display completes.
 * Each coroutine that waits holds a QPointer to the model and checks it before touching a member,
 * since the model may be destroyed during a request or while a dialog is open.
 */
#include "pages/patients/patients_model.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "core/state_error.h"
#include "pages/patients/patient_rows.h"

#include <QPointer>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString patientsPath = u"/api/v1/ms/patients.php"_s;
const QStringList sessionPaths = {u"/api/v1/auth/employee-session.php"_s, u"/api/v1/auth/employee-session/"_s,
                                  u"/api/v1/auth/employee-session"_s};
const QString noRecordNumber = u"No. Rekam Medis pasien belum tersedia."_s;

// Stands in for a missing display, so that m_showDetail can always be called; an empty
// std::function would throw.
QCoro::Task<void> showNothing(QJsonObject)
{
    co_return;
}

QCoro::Task<void> showNoCard(QString, QString, PatientKipData)
{
    co_return;
}

} // namespace

PatientsModel::PatientsModel(ApiClient api, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_showDetail(showNothing)
    , m_showCard(showNoCard)
    , m_searchTimer(new QTimer(this))
{
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(searchDebounceMs);
    // m_loadedQuery is empty before the first load and after a failed one, and an empty optional
    // differs from every text, so the pause then loads. After "budi" has loaded, typing a blank
    // behind it sends nothing.
    connect(m_searchTimer, &QTimer::timeout, this, [this] {
        // A pause after typing that changed nothing of the query sends nothing.
        if (m_loadedQuery != m_searchText.trimmed())
            startLoad(1);
    });
}

PatientsModel::~PatientsModel() = default;

void PatientsModel::setDetailDisplay(DetailDisplay display)
{
    m_showDetail = display ? std::move(display) : DetailDisplay(showNothing);
}

void PatientsModel::setCardDisplay(CardDisplay display)
{
    m_showCard = display ? std::move(display) : CardDisplay(showNoCard);
}

bool PatientsModel::isSearchPending() const
{
    return m_searchTimer->isActive();
}

void PatientsModel::search()
{
    // This load already carries the current text, so the pending pause has nothing left to do.
    m_searchTimer->stop();
    startLoad(1);
}

void PatientsModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    // Starting a running timer restarts it, so the 350 ms count from the last change of the text.
    m_searchTimer->start();
}

void PatientsModel::reload()
{
    startLoad(m_list.page);
}

void PatientsModel::showPage(int page)
{
    m_searchTimer->stop();
    startLoad(page);
}

void PatientsModel::startLoad(int page)
{
    // The coroutine runs at once up to its first wait, so changed() has been emitted with the
    // loading state before this returns. The task's end needs no handling, as load() reports
    // failures itself.
    QCoro::connect(load(page), this, [] {});
}

QCoro::Task<void> PatientsModel::load(int page)
{
    QPointer self(this);
    // With "bu" sent as load 1 and "budi" as load 2, a late answer to load 1 finds m_sequence at 2
    // and is dropped. Its early return leaves m_loading alone, because the newer load still needs
    // it.
    const int sequence = ++m_sequence;
    const QString query = m_searchText.trimmed();
    m_loadedQuery = query;
    m_loading = true;
    m_error.clear();
    Q_EMIT changed();

    // The copy lives in the coroutine's frame, so the request does not depend on the model's own
    // member while it waits.
    const ApiClient api = m_api;
    ApiQuery request{
        {u"q"_s, query}, {u"page"_s, QString::number(page)}, {u"limit"_s, QString::number(pageLimit)}};
    try {
        const QJsonObject answer = co_await api.get(patientsPath, std::move(request));
        if (!self || sequence != m_sequence)
            co_return;
        m_list = PagedList::read(answer.value(u"data"_s).toObject(), 1);
        // Raised only on success, so a failed load does not make the view rebuild rows that have
        // not changed.
        ++m_rowsRevision;
    } catch (const std::exception &error) {
        if (!self || sequence != m_sequence)
            co_return;
        m_error = ::errorText(error);
        // The same query is sent again on the next pause or Enter.
        m_loadedQuery.reset();
    }
    m_loading = false;
    Q_EMIT changed();
}

bool PatientsModel::selectPatient(const QJsonObject &row)
{
    const QString key = PatientRows::patientKey(row);
    if (key.isEmpty() || key == m_selectedKey)
        return false;
    m_selectedKey = key;
    Q_EMIT changed();
    return true;
}

QCoro::Task<void> PatientsModel::showDetail(QJsonObject row)
{
    if (m_openingDetail)
        co_return;
    // Only "no_rm" serves for the request. A row chosen by its "id" alone ends here with the
    // notice.
    const QString noRm = valueText(row.value(u"no_rm"_s)).trimmed();
    if (noRm.isEmpty()) {
        Q_EMIT noticePosted(noRecordNumber);
        co_return;
    }
    QPointer self(this);
    m_openingDetail = true;
    Q_EMIT changed();

    // The row is the fallback: it is replaced only by an answer that holds a record with content.
    QJsonObject record = row;
    const ApiClient api = m_api;
    ApiQuery query{{u"detail"_s, u"1"_s}, {u"no_rm"_s, noRm}};
    try {
        const QJsonObject answer = co_await api.get(patientsPath, std::move(query));
        if (!self)
            co_return;
        const QJsonObject data = answer.value(u"data"_s).toObject();
        const QJsonValue patient = data.value(u"patient"_s);
        // The record may lie under "patient" or be "data" itself. A "patient" that is neither null
        // nor an object turns into an empty object, and the row stays.
        const QJsonObject full = patient.isUndefined() || patient.isNull() ? data : patient.toObject();
        if (!full.isEmpty())
            record = full;
    } catch (const std::exception &) {
        if (!self)
            co_return;
        Q_EMIT noticePosted(
            u"Detail lengkap Rekam Medis belum dapat dibaca. Menampilkan data pasien yang tersedia."_s);
    }
    // A failure of the display is caught apart from that of the request, so that it is reported
    // with its own text and the flag below is still cleared.
    try {
        co_await m_showDetail(record);
    } catch (const std::exception &error) {
        if (self)
            Q_EMIT noticePosted(::errorText(error));
    }
    if (!self)
        co_return;
    m_openingDetail = false;
    Q_EMIT changed();
}

QCoro::Task<void> PatientsModel::ensureClinicIdentity()
{
    // Both are set together after the first success, so later cards send no request.
    if (!m_clinicCode.isEmpty() && !m_clinicName.isEmpty())
        co_return;
    QPointer self(this);
    const ApiClient api = m_api;
    std::optional<ApiException> last;
    for (const QString &path : sessionPaths) {
        // An ApiException or a blank code leads on to the next path; any other exception leaves
        // the loop and reaches the caller.
        try {
            const QJsonObject answer = co_await api.get(path);
            if (!self)
                co_return;
            const QJsonObject clinic = answer.value(u"clinic"_s).toObject();
            const QString code = valueText(clinic.value(u"clinic_code"_s)).trimmed();
            if (code.isEmpty())
                continue;
            const QString name = valueText(clinic.value(u"clinic_name"_s)).trimmed();
            m_clinicCode = code;
            // The name must not stay empty, or the check at the top would ask for the identity
            // again at each card.
            m_clinicName = name.isEmpty() ? u"Klinik NOLVARI"_s : name;
            co_return;
        } catch (const ApiException &error) {
            last = error;
        }
    }
    // When no path gave a code, the latest request failure is raised, as it says more than the
    // general text below.
    if (last)
        throw *last;
    throw ApiException(u"Identitas klinik tidak tersedia."_s);
}

QCoro::Task<void> PatientsModel::showKip(QJsonObject row)
{
    if (m_openingCard)
        co_return;
    QPointer self(this);
    m_openingCard = true;
    Q_EMIT changed();
    try {
        co_await ensureClinicIdentity();
        if (!self)
            co_return;
        PatientKipData data = PatientKipData::fromRow(row);
        // Thrown rather than posted, so that the notice gets the same opening words as the other
        // card failures.
        if (data.medicalRecordNumber.isEmpty())
            throw StateError(noRecordNumber);
        co_await m_showCard(m_clinicCode, m_clinicName, std::move(data));
    } catch (const std::exception &error) {
        if (self)
            Q_EMIT noticePosted(u"KIP pasien belum dapat dibuka. "_s + ::errorText(error));
    }
    if (!self)
        co_return;
    // Reached after success and failure alike; a flag left set would block each further card.
    m_openingCard = false;
    Q_EMIT changed();
}
