/*
 * Runs the form that adds a patient's service record or edits an existing one, and posts it to the
 * portal. The constructor fills the fields and starts loadOptions(); until that ends, a progress
 * indicator covers the form and saving is off. The chosen patient and service are kept as JSON
 * objects, and refresh() redraws the widgets from them and from the loading and saving flags.
 * save() posts what saveBody() gathers and accepts only once the request succeeds; a failure
 * leaves the form open with its error. Each coroutine that waits checks a QPointer afterwards,
 * because the dialog may be gone by then.
 */
#include "pages/patient_services/patient_service_editor_dialog.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "core/json/record_read.h"
#include "pages/patient_services/patient_service_pickers.h"
#include "pages/patient_services/patient_service_requests.h"
#include "pages/patient_services/patient_service_rules.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_await.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace PatientServiceParts;
namespace Rules = PatientServiceRules;

namespace {

// The input hint only suggests a digit keyboard and does not limit typing. The field's content is
// handled as text throughout: saveBody() sends it trimmed, not converted to a number.
QLineEdit *numberField(const QString &name)
{
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setMinimumHeight(42);
    return field;
}

// The text of a value as the portal sent it; empty when absent or null.
QString textOf(const QJsonValue &value)
{
    return valueText(value);
}

// Gives the session and money fields their "0" on a new record, where the lookups find nothing.
QString textOr(const QJsonValue &value, const QString &fallback)
{
    return isPresent(value) ? valueText(value) : fallback;
}

} // namespace

// The base class is built first, so the title can still test the record parameter. After that it
// has been moved into m_record, which is why the save button's label tests the member; m_record
// must stay declared before m_save for this to work.
PatientServiceEditorDialog::PatientServiceEditorDialog(ApiClient api, std::optional<QJsonObject> record,
                                                       QWidget *parent)
    : FormDialog(u"patientServiceEditor"_s,
                 record ? u"Edit Detail Layanan Pasien"_s : u"Tambah Detail Layanan Pasien"_s, 820, parent)
    , m_api(std::move(api))
    , m_record(std::move(record))
    , m_stack(new QStackedWidget)
    , m_patientBox(new SelectBox(u"Pasien"_s))
    , m_serviceBox(new SelectBox(u"Layanan / Paket"_s))
    , m_packageRow(new QWidget)
    , m_packageNo(numberField(u"packageNoInput"_s))
    , m_target(new QLabel)
    , m_start(new DateBox(u"Tanggal Mulai"_s, false))
    , m_end(new DateBox(u"Tanggal Selesai"_s, true))
    , m_tracking(new DateBox(u"Mulai Tracking Kunjungan"_s, false))
    , m_status(new QComboBox)
    , m_legacy(numberField(u"legacySessionsInput"_s))
    , m_price(numberField(u"priceInput"_s))
    , m_paid(numberField(u"paidInput"_s))
    , m_notes(new QPlainTextEdit)
    , m_cancel(Theme::outlinedButton(u"Batal"_s))
    , m_save(new BusyButton(m_record ? u"Simpan Perubahan"_s : u"Simpan Detail Layanan"_s, Icons::Save,
                            u"Menyimpan..."_s))
{
    resize(820, 760);
    // A new record becomes an empty object, so the lookups below find no value and each field
    // takes its default without a separate branch.
    const QJsonObject r = m_record.value_or(QJsonObject());
    // The status the form starts from: anything the form does not offer starts as active.
    m_statusValue = compactName(r.value(u"status"_s)).toLower();
    if (m_statusValue != u"active"_s && m_statusValue != u"stopped"_s && m_statusValue != u"completed"_s)
        m_statusValue = u"active"_s;
    const std::optional<QDate> start = Rules::parseDate(r.value(u"started_at"_s));
    m_start->setDate(start.value_or(QDate::currentDate()));
    m_end->setDate(Rules::parseDate(r.value(u"ended_at"_s)));
    // Falls back to the start date, so m_start has to be filled first; the line above the end date
    // always gives it a value, which makes the dereference valid.
    m_tracking->setDate(Rules::parseDate(r.value(u"tracking_from_date"_s)).value_or(*m_start->date()));
    m_packageNo->setText(textOf(r.value(u"package_no"_s)));
    m_legacy->setText(textOr(r.value(u"legacy_sessions_completed"_s), u"0"_s));
    m_price->setText(textOr(r.value(u"service_price_snapshot"_s), u"0"_s));
    m_paid->setText(textOr(r.value(u"paid_amount"_s), u"0"_s));
    // Notes made only of blanks start as an empty field. Other notes keep their spacing here and
    // are trimmed when saved.
    m_notes->setPlainText(textOf(r.value(u"notes"_s)).trimmed().isEmpty() ? QString()
                                                                          : textOf(r.value(u"notes"_s)));
    // Rebuilds the patient and service under the key names that refresh(), isPackage() and
    // targetSessions() read, so an edited record passes through the same code as a picked one. The
    // offering type is inferred from the package number, and stands unless loadOptions() finds the
    // catalogue entry.
    if (m_record) {
        m_patient = QJsonObject{{u"id"_s, r.value(u"patient_external_id"_s)},
                                {u"no_rm"_s, r.value(u"no_rm"_s)},
                                {u"nama_pasien"_s, r.value(u"patient_name_snapshot"_s)}};
        const bool package = isPresent(r.value(u"package_no"_s));
        m_service = QJsonObject{{u"id"_s, r.value(u"service_catalog_id"_s)},
                                {u"service_code"_s, r.value(u"service_code"_s)},
                                {u"service_name"_s, r.value(u"service_name"_s)},
                                {u"offering_type"_s, package ? u"PACKAGE"_s : u"NON_PACKAGE"_s},
                                {u"session_count"_s, r.value(u"sessions_target"_s)},
                                {u"base_price"_s, r.value(u"service_price_snapshot"_s)}};
    }

    // While the catalogue loads only a progress indicator shows.
    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *indicator = new BusyIndicator;
    indicator->setObjectName(u"optionsLoading"_s);
    indicator->setAccessibleName(u"Memuat data layanan"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);
    loading->setMinimumHeight(220);
    auto *form = new QWidget;
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    int row = 0;
    grid->addWidget(
        noteBox(u"Data dasar dapat ditambah/diedit di Zadeduduro System. Mengganti layanan dan "
                "menetapkan LULUS tidak dilakukan dari form ini; keduanya wajib melalui Pengajuan dan "
                "persetujuan Approval Center sesuai kewenangan."_s,
                Theme::Green, 0.35, u"editorNote"_s),
        row++, 0, 1, 2);
    m_patientBox->setObjectName(u"patientBox"_s);
    m_serviceBox->setObjectName(u"serviceBox"_s);
    grid->addWidget(labeled(u"Pasien"_s, m_patientBox), row, 0);
    grid->addWidget(labeled(u"Layanan / Paket"_s, m_serviceBox), row++, 1);
    // Both package fields sit in one row widget so that refresh() can show or hide them together.
    auto *packageLayout = new QGridLayout(m_packageRow);
    packageLayout->setContentsMargins(0, 0, 0, 0);
    packageLayout->setHorizontalSpacing(16);
    m_packageNo->setPlaceholderText(u"Kosongkan untuk otomatis pada data baru"_s);
    m_target->setObjectName(u"targetValue"_s);
    m_target->setMinimumHeight(42);
    m_target->setFont(Theme::body(14, 800));
    m_target->setAccessibleName(u"Target Paket"_s);
    m_target->setStyleSheet(u"QLabel { border: 2px solid %1; background: %2; padding: 0 12px; }"_s.arg(
        Theme::Ink.name(), Theme::Neutral.name()));
    packageLayout->addWidget(labeled(u"Paket ke-"_s, m_packageNo), 0, 0);
    packageLayout->addWidget(labeled(u"Target Paket"_s, m_target), 0, 1);
    packageLayout->setColumnStretch(0, 1);
    packageLayout->setColumnStretch(1, 1);
    grid->addWidget(m_packageRow, row++, 0, 1, 2);
    m_start->setObjectName(u"startDateBox"_s);
    m_end->setObjectName(u"endDateBox"_s);
    m_tracking->setObjectName(u"trackingDateBox"_s);
    grid->addWidget(labeled(u"Tanggal Mulai"_s, m_start), row, 0);
    grid->addWidget(labeled(u"Tanggal Selesai"_s, m_end), row++, 1);
    m_status->setObjectName(u"statusInput"_s);
    m_status->setMinimumHeight(42);
    m_status->addItem(u"Aktif"_s, u"active"_s);
    m_status->addItem(u"Berhenti"_s, u"stopped"_s);
    // The completed status is offered only to a record that already has it, and the box is then
    // locked. The form can therefore send it back unchanged but cannot set it on another record.
    if (m_statusValue == u"completed"_s) {
        m_status->addItem(u"Lulus / Selesai (riwayat)"_s, u"completed"_s);
        m_status->setEnabled(false);
    }
    // The change signal is connected further down, so filling the box and selecting the entry here
    // do not write back into m_statusValue.
    m_status->setCurrentIndex(m_status->findData(m_statusValue));
    grid->addWidget(labeled(u"Status"_s, m_status), row++, 0);
    grid->addWidget(labeled(u"Sesi Data Lama / Baseline"_s, m_legacy,
                            u"Kunjungan RME setelah baseline akan dihitung otomatis."_s),
                    row, 0, Qt::AlignTop);
    grid->addWidget(labeled(u"Mulai Tracking Kunjungan"_s, m_tracking), row++, 1, Qt::AlignTop);
    grid->addWidget(labeled(u"Harga Layanan / Paket"_s, m_price), row, 0);
    grid->addWidget(labeled(u"Total Sudah Dibayar"_s, m_paid), row++, 1);
    m_notes->setObjectName(u"notesInput"_s);
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(80);
    grid->addWidget(labeled(u"Catatan"_s, m_notes), row++, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // The order fixes the page numbers refresh() relies on: 0 is the progress indicator, 1 the
    // form.
    m_stack->addWidget(loading);
    m_stack->addWidget(form);
    column()->addWidget(m_stack);

    m_cancel->setObjectName(u"cancelButton"_s);
    // Push buttons in a dialog are auto-default unless told otherwise; switching it off here and
    // for Save keeps Enter in a field from pressing either of them.
    m_cancel->setAutoDefault(false);
    m_save->setObjectName(u"saveButton"_s);
    m_save->setAutoDefault(false);
    Theme::setButtonVariant(m_save, Theme::ButtonVariant::Filled);
    actions()->addWidget(m_cancel);
    actions()->addWidget(m_save);
    connect(m_cancel, &QPushButton::clicked, this, &PatientServiceEditorDialog::reject);
    // The slot starts the coroutine and returns when it first waits, so the window stays
    // responsive while the request runs. save() repeats the check for callers that do not come
    // through the button.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_saving && !m_loadingOptions)
            QCoro::connect(save(), this, [] {});
    });
    connect(m_patientBox, &QPushButton::clicked, this,
            [this] { QCoro::connect(pickPatient(), this, [] {}); });
    connect(m_serviceBox, &QPushButton::clicked, this,
            [this] { QCoro::connect(pickService(), this, [] {}); });
    // An index of -1 means nothing is selected; the last status is then kept instead of being
    // replaced with an empty one.
    connect(m_status, &QComboBox::currentIndexChanged, this, [this] {
        if (m_status->currentIndex() >= 0)
            m_statusValue = m_status->currentData().toString();
    });
    refresh();
    // The coroutine begins running inside this call and refreshes the widgets straight away, so it
    // must stay after everything is built and connected.
    QCoro::connect(loadOptions(), this, [] {});
}

// The service in hand decides by its offering type. The record's package number counts only when
// there is no service object at all.
bool PatientServiceEditorDialog::isPackage() const
{
    if (m_service)
        return compactName(m_service->value(u"offering_type"_s)).toUpper() == u"PACKAGE"_s;
    return m_record && isPresent(m_record->value(u"package_no"_s));
}

// A session count on the service wins over the record's own target. Anything below 1 counts as no
// target: a service whose count is present but 0 yields none, even if the record says 12.
std::optional<int> PatientServiceEditorDialog::targetSessions() const
{
    int target = 0;
    if (m_service && isPresent(m_service->value(u"session_count"_s)))
        target = Rules::asInt(m_service->value(u"session_count"_s));
    else if (m_record)
        target = Rules::asInt(m_record->value(u"sessions_target"_s));
    if (target < 1)
        return std::nullopt;
    return target;
}

void PatientServiceEditorDialog::choosePatient(const QJsonObject &patient)
{
    m_patient = patient;
    refresh();
}

// A service outside packages clears the package number, since its row is about to be hidden and an
// old number should not linger. A base price replaces whatever is in the price field; a service
// without one leaves the field as it is.
void PatientServiceEditorDialog::chooseService(const QJsonObject &service)
{
    m_service = service;
    if (!isPackage())
        m_packageNo->clear();
    if (isPresent(service.value(u"base_price"_s)))
        m_price->setText(valueText(service.value(u"base_price"_s)));
    refresh();
}

// Maps state to widgets and changes no state itself, so it has to be called after each change to
// the patient, the service or the loading and saving flags.
void PatientServiceEditorDialog::refresh()
{
    m_stack->setCurrentIndex(m_loadingOptions ? 0 : 1);
    if (m_patient) {
        // Patient objects may carry the name under either key; nama_pasien is preferred.
        const QJsonValue name = isPresent(m_patient->value(u"nama_pasien"_s))
                                    ? m_patient->value(u"nama_pasien"_s)
                                    : m_patient->value(u"patient_name"_s);
        m_patientBox->setValue(compactName(name) + u" · RM "_s + compactName(m_patient->value(u"no_rm"_s)));
    } else {
        m_patientBox->setValue(u"Pilih pasien dari Rekam Medis"_s);
    }
    m_serviceBox->setValue(m_service ? compactName(m_service->value(u"service_code"_s)) + u" · "_s +
                                           compactName(m_service->value(u"service_name"_s))
                                     : u"Pilih layanan / paket"_s);
    // An existing record keeps its patient and service, so both boxes are locked while editing,
    // and saveBody() leaves the two ids out of an update.
    m_patientBox->setChoosable(!isEditing());
    m_serviceBox->setChoosable(!isEditing());
    m_packageRow->setVisible(isPackage());
    const std::optional<int> target = targetSessions();
    // A target of 12 reads "12 sesi"; without one the box shows "-".
    m_target->setText(target ? QString::number(*target) + u" sesi"_s : u"-"_s);
    m_save->setEnabled(!m_loadingOptions && !m_saving);
    m_save->setBusy(m_saving);
    m_cancel->setEnabled(!m_saving);
}

// Fetches the service catalogue. If that fails, the form still opens with the error shown: an edit
// goes on with the service rebuilt from its record, while a new record has an empty catalogue to
// pick from.
QCoro::Task<void> PatientServiceEditorDialog::loadOptions()
{
    // Taken before the first wait; after it no member may be touched until this pointer has been
    // checked.
    QPointer self(this);
    m_loadingOptions = true;
    refresh();
    try {
        QCoro::Task<QJsonObject> task = PatientServiceRequests::psGet(m_api);
        const QJsonObject answer = co_await std::move(task);
        if (!self)
            co_return;
        m_services = readRecords(answer.value(u"data"_s).toObject().value(u"services"_s));
        // The catalogue's entry, when the record names one, says the package type, sessions and price.
        const int catalogId = m_record ? Rules::asInt(m_record->value(u"service_catalog_id"_s)) : 0;
        // An id of 0 or less means the record names no catalogue entry, and the service built by
        // the constructor stays. The same happens when no entry in the list has that id.
        if (catalogId > 0) {
            for (const QJsonObject &service : std::as_const(m_services))
                if (Rules::asInt(service.value(u"id"_s)) == catalogId) {
                    // Set directly rather than through chooseService(), which would overwrite the
                    // price already stored on the record with the catalogue's base price.
                    m_service = service;
                    break;
                }
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The leading :: picks the free function that turns an exception into text; without it the
        // name would find FormDialog::errorText().
        setError(::errorText(error));
    }
    // Reached after success and failure alike, so the progress indicator does not stay up when the
    // request fails.
    m_loadingOptions = false;
    refresh();
}

// Refuses while editing even if called without the button. Cancelling the picker returns nothing
// and keeps the patient chosen before.
QCoro::Task<void> PatientServiceEditorDialog::pickPatient()
{
    if (isEditing())
        co_return;
    QPointer self(this);
    const QString selected = m_patient ? valueText(m_patient->value(u"id"_s)) : QString();
    QCoro::Task<std::optional<QJsonObject>> task = pickPatientForService(this, m_api, selected);
    const std::optional<QJsonObject> chosen = co_await std::move(task);
    if (self && chosen)
        choosePatient(*chosen);
}

QCoro::Task<void> PatientServiceEditorDialog::pickService()
{
    if (isEditing())
        co_return;
    QPointer self(this);
    // Passes the current service's id so the picker knows the present choice, with 0 when there is
    // none. The list is the one loadOptions() stored, so no new request is made from here.
    const int selected = m_service ? Rules::asInt(m_service->value(u"id"_s)) : 0;
    QCoro::Task<std::optional<QJsonObject>> task = pickCatalogueService(this, m_services, selected);
    const std::optional<QJsonObject> chosen = co_await std::move(task);
    if (self && chosen)
        chooseService(*chosen);
}

// An update names the record by its id; a create names the patient and the catalogue service.
// Either of those goes out as null when not chosen, which save() prevents by checking first.
QJsonObject PatientServiceEditorDialog::saveBody() const
{
    QJsonObject body{{u"action"_s, isEditing() ? u"update"_s : u"create"_s}};
    if (isEditing())
        body.insert(u"id"_s, m_record->value(u"id"_s));
    else {
        body.insert(u"patient_id"_s, m_patient ? m_patient->value(u"id"_s) : QJsonValue());
        body.insert(u"service_catalog_id"_s, m_service ? m_service->value(u"id"_s) : QJsonValue());
    }
    // Sent in both modes: empty for a service that is not a package, and also empty when the user
    // left a package's number blank.
    body.insert(u"package_no"_s, isPackage() ? m_packageNo->text().trimmed() : QString());
    body.insert(u"started_at"_s, Rules::isoDate(m_start->date()));
    body.insert(u"ended_at"_s, Rules::isoDate(m_end->date()));
    body.insert(u"status"_s, m_statusValue);
    body.insert(u"legacy_sessions_completed"_s, m_legacy->text().trimmed());
    body.insert(u"tracking_from_date"_s, Rules::isoDate(m_tracking->date()));
    // Amounts leave as the text in the field, so "500000" is sent as a string and not as a JSON
    // number.
    body.insert(u"service_price_snapshot"_s, m_price->text().trimmed());
    body.insert(u"paid_amount"_s, m_paid->text().trimmed());
    body.insert(u"notes"_s, m_notes->toPlainText().trimmed());
    return body;
}

// Checks everything before raising a flag, so an early return leaves the dialog usable and
// closable. The patient and service are required only for a new record.
QCoro::Task<void> PatientServiceEditorDialog::save()
{
    if (m_saving || m_loadingOptions)
        co_return;
    if (!isEditing() && !m_patient) {
        setError(u"Pilih pasien dari Data Pasien Rekam Medis."_s);
        co_return;
    }
    if (!isEditing() && !m_service) {
        setError(u"Pilih layanan dari Data Layanan."_s);
        co_return;
    }
    QPointer self(this);
    // m_saving blocks a second save and drives the buttons, while setBusy() makes reject() ignore
    // Escape and the close button. Both must be lowered again on every path that leaves the dialog
    // open.
    m_saving = true;
    setBusy(true);
    setError({});
    refresh();
    try {
        QCoro::Task<QJsonObject> task = PatientServiceRequests::psPost(m_api, saveBody());
        co_await std::move(task);
        if (!self)
            co_return;
        m_saving = false;
        setBusy(false);
        // Accepting is the only sign of success the caller gets; the content of the portal's
        // answer is not kept.
        accept();
        co_return;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setError(::errorText(error));
    }
    // Only a failed request gets here. The fields still hold what was typed, so the user can
    // correct it and save again.
    m_saving = false;
    setBusy(false);
    refresh();
}

// Returns true only when the dialog was accepted after a successful save. If the dialog is
// destroyed during the wait, the QPointer turns null and deleteLater() is skipped; an empty result
// compares unequal to Accepted and so gives false.
QCoro::Task<bool> showPatientServiceEditor(QWidget *parent, ApiClient api, std::optional<QJsonObject> record)
{
    QPointer<PatientServiceEditorDialog> dialog =
        new PatientServiceEditorDialog(std::move(api), std::move(record), parent);
    const std::optional<int> result = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    co_return result == QDialog::Accepted;
}
