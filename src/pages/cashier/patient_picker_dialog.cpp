/*
 * Searches patients through the API and keeps the one that is picked. Each search goes from
 * startSearch through the search coroutine to render, which chooses the loading, error or list
 * page from m_loading, m_error and m_rows. m_sequence marks the newest search so that late answers
 * are dropped. A pick ends in choose, which stores the record and accepts the dialog.
 */
#include "pages/cashier/patient_picker_dialog.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "core/json/record_read.h"
#include "pages/cashier/picker_list.h"
#include "ui/busy_indicator.h"
#include "ui/search_toolbar.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString patientsPath = u"/api/v1/ms/patients.php"_s;
} // namespace

PatientPickerDialog::PatientPickerDialog(ApiClient api, QWidget *parent)
    : QDialog(parent)
    , m_api(std::move(api))
    , m_search(new SearchToolbar(u"Cari No. RM atau nama pasien..."_s))
    , m_body(new QStackedWidget)
    , m_loadingView(new QWidget)
    , m_errorLabel(new QLabel)
    , m_list(new PickerList(Icons::Person))
{
    setObjectName(u"patientPickerDialog"_s);
    setWindowTitle(u"Pilih Pasien"_s);
    setModal(true);

    auto *loadingLayout = new QVBoxLayout(m_loadingView);
    auto *indicator = new BusyIndicator(40, 4);
    indicator->setObjectName(u"pickerBusy"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);

    m_errorLabel->setObjectName(u"pickerError"_s);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(Theme::body(14, 700));
    m_errorLabel->setStyleSheet(u"color: %1;"_s.arg(Theme::Error.name()));
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_list->setObjectName(u"patientList"_s);
    m_body->addWidget(m_loadingView);
    m_body->addWidget(m_errorLabel);
    m_body->addWidget(m_list);

    layOutPickerDialog(this, u"Pilih Pasien"_s, m_search, m_body);

    connect(m_search, &SearchToolbar::searched, this, &PatientPickerDialog::startSearch);
    connect(m_list, &PickerList::picked, this, &PatientPickerDialog::choose);
    m_list->followKeysOf(m_search->input());

    m_search->input()->setFocus();
    // The first search runs with the empty text, so the dialog opens on the loading page and not
    // on an empty list.
    startSearch();
}

PatientPickerDialog::~PatientPickerDialog() = default;

QString PatientPickerDialog::titleFor(const QJsonObject &patient)
{
    return compactName(patient.value(u"nama_pasien"_s));
}

QString PatientPickerDialog::subtitleFor(const QJsonObject &patient)
{
    return u"RM "_s + compactName(patient.value(u"no_rm"_s)) + u" \u00B7 "_s +
           compactName(patient.value(u"no_telp"_s));
}

void PatientPickerDialog::startSearch()
{
    QCoro::connect(search(), this, [] {});
}

QCoro::Task<void> PatientPickerDialog::search()
{
    QPointer self(this);
    // A slower answer to an earlier search must not replace the rows of the text searched now.
    const int sequence = ++m_sequence;
    // Set and drawn before the wait, so an earlier error or list disappears at once.
    m_loading = true;
    m_error.clear();
    render();

    // A copy in the coroutine's frame, which does not depend on the dialog staying alive during
    // the request.
    const ApiClient api = m_api;
    const ApiQuery query{{u"q"_s, m_search->text().trimmed()}, {u"page"_s, u"1"_s}, {u"limit"_s, u"20"_s}};
    try {
        const QJsonObject answer = co_await api.get(patientsPath, query);
        // self comes first because m_sequence belongs to the dialog. If search 2 starts while 1 is
        // waiting, answer 1 finds 1 against 2 and leaves; the loading page stays until answer 2.
        if (!self || sequence != m_sequence)
            co_return;
        m_rows = readRecords(answer.value(u"data"_s).toObject().value(u"rows"_s));
    } catch (const std::exception &error) {
        if (!self || sequence != m_sequence)
            co_return;
        // m_rows keeps its earlier content after a failure, but render tests the error first and
        // does not show it.
        m_error = ::errorText(error);
    }
    m_loading = false;
    render();
    Q_EMIT searched();
}

void PatientPickerDialog::choose(const QJsonObject &patient)
{
    // The first pick stands; a second signal before the dialog closes changes nothing.
    if (m_selected)
        return;
    m_selected = patient;
    accept();
}

void PatientPickerDialog::render()
{
    if (m_loading) {
        m_body->setCurrentWidget(m_loadingView);
        return;
    }
    if (!m_error.isEmpty()) {
        m_errorLabel->setText(m_error);
        m_body->setCurrentWidget(m_errorLabel);
        return;
    }
    QList<PickerList::Row> rows;
    rows.reserve(m_rows.size());
    // Each row carries the whole patient record beside its texts.
    for (const QJsonObject &patient : std::as_const(m_rows))
        rows.append({titleFor(patient), subtitleFor(patient), QString(), patient});
    m_list->setRows(rows);
    m_body->setCurrentWidget(m_list);
}
