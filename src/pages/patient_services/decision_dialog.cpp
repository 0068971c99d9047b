/*
 * Lets the user file a request to replace a patient's service, graduate the patient or delete the
 * record, and posts it. The constructor builds a loading page and a form, then starts
 * loadOptions(), which fetches the services that can serve as a replacement. The decision, the
 * chosen replacement and the loading and submitting flags are the shared state, and refresh()
 * derives the look of the form from them. submit() validates, posts and either stores the answer
 * and accepts or shows the error. showPatientServiceDecision() wraps this into one awaitable call.
 */
#include "pages/patient_services/decision_dialog.h"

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
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace PatientServiceParts;
namespace Rules = PatientServiceRules;

namespace {

// These strings are both the item data of the combo box and the decision_type sent with the
// request, so changing one changes what the server receives.
const QString replaceService = u"REPLACE_SERVICE"_s;
const QString graduatePatient = u"GRADUATE_PATIENT"_s;
const QString deleteRecord = u"DELETE_RECORD"_s;

} // namespace

// A decisionType other than graduation or deletion, including an empty one, becomes
// REPLACE_SERVICE. m_decision therefore starts with a value that the combo box contains.
DecisionDialog::DecisionDialog(ApiClient api, QString decisionType, QJsonObject record, QWidget *parent)
    : FormDialog(u"decisionDialog"_s, u"Pengajuan Keputusan Layanan"_s, 700, parent)
    , m_api(std::move(api))
    , m_record(std::move(record))
    , m_decision(decisionType == graduatePatient || decisionType == deleteRecord ? decisionType
                                                                                 : replaceService)
    , m_stack(new QStackedWidget)
    , m_type(new QComboBox)
    , m_replacementRow(nullptr)
    , m_replacementBox(new SelectBox(u"Layanan Pengganti"_s))
    , m_reasonLabel(nullptr)
    , m_reason(new QPlainTextEdit)
    , m_note(boldText(QString(), 13.5))
    , m_cancel(Theme::outlinedButton(u"Batal"_s))
    , m_submit(new BusyButton(u"Kirim Pengajuan"_s, Glyph::Send, u"Mengirim..."_s))
{
    resize(700, 560);
    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *indicator = new BusyIndicator;
    indicator->setAccessibleName(u"Memuat data layanan"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);
    loading->setMinimumHeight(220);

    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The label shows rich text, so names and codes are escaped: a name with "<" in it would
    // otherwise be read as markup. The arguments are filled in by one call, so a "%1" inside a
    // name is not replaced again.
    QLabel *header = noteBox(u"<b>%1 · RM %2</b><br>%3 · %4 · %5/%6 sesi"_s.arg(
                                 compactName(m_record.value(u"patient_name_snapshot"_s)).toHtmlEscaped(),
                                 compactName(m_record.value(u"no_rm"_s)).toHtmlEscaped(),
                                 compactName(m_record.value(u"service_code"_s)).toHtmlEscaped(),
                                 compactName(m_record.value(u"service_name"_s)).toHtmlEscaped(),
                                 Rules::completedText(m_record.value(u"sessions_completed"_s)),
                                 Rules::targetText(m_record.value(u"sessions_target"_s))),
                             Theme::Accent, 0.45, u"decisionHeader"_s);
    header->setTextFormat(Qt::RichText);
    layout->addWidget(header);
    m_type->setObjectName(u"decisionType"_s);
    m_type->setMinimumHeight(42);
    m_type->addItem(u"Ganti Layanan"_s, replaceService);
    m_type->addItem(u"Lulus / Selesai Seluruh Layanan"_s, graduatePatient);
    m_type->addItem(u"Hapus Permanen Detail Layanan"_s, deleteRecord);
    // Selected before currentIndexChanged is connected, so setDecision() does not run while the
    // form is still being built.
    m_type->setCurrentIndex(m_type->findData(m_decision));
    layout->addWidget(labeled(u"Jenis Pengajuan"_s, m_type));
    m_replacementBox->setObjectName(u"replacementBox"_s);
    m_replacementRow = labeled(u"Layanan Pengganti"_s, m_replacementBox);
    layout->addWidget(m_replacementRow);
    m_reason->setObjectName(u"reasonInput"_s);
    m_reason->setTabChangesFocus(true);
    m_reason->setFixedHeight(104);
    QWidget *reasonBox = labeled(u"Alasan / Hasil Evaluasi"_s, m_reason);
    // The caption label is picked out of the labelled box because refresh() rewords it when the
    // decision changes.
    m_reasonLabel = reasonBox->findChild<QLabel *>();
    layout->addWidget(reasonBox);
    m_note->setObjectName(u"decisionNote"_s);
    layout->addWidget(m_note);
    // The order matters: refresh() selects the pages by number, 0 for loading and 1 for the form.
    m_stack->addWidget(loading);
    m_stack->addWidget(form);
    column()->addWidget(m_stack);

    m_cancel->setObjectName(u"cancelButton"_s);
    // Push buttons in a QDialog are auto-default unless told otherwise. With this off for both,
    // Enter in another field does not cancel or send the request.
    m_cancel->setAutoDefault(false);
    m_submit->setObjectName(u"submitButton"_s);
    m_submit->setAutoDefault(false);
    Theme::setButtonVariant(m_submit, Theme::ButtonVariant::Filled);
    actions()->addWidget(m_cancel);
    actions()->addWidget(m_submit);
    connect(m_cancel, &QPushButton::clicked, this, &DecisionDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, [this] {
        if (!m_submitting && !m_loadingOptions)
            QCoro::connect(submit(), this, [] {});
    });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        // An index of -1 means that nothing is selected; the empty string passed then makes
        // setDecision() fall back to replacement.
        setDecision(m_type->currentIndex() >= 0 ? m_type->currentData().toString() : QString());
    });
    connect(m_replacementBox, &QPushButton::clicked, this,
            [this] { QCoro::connect(pickReplacement(), this, [] {}); });
    // The first refresh() puts the widgets in line with the starting state before the request for
    // the options begins.
    refresh();
    QCoro::connect(loadOptions(), this, [] {});
}

// Leaving replacement forgets the chosen service. Someone who picks a service, switches to
// deletion and comes back has to pick again.
void DecisionDialog::setDecision(const QString &type)
{
    m_decision = type.isEmpty() ? replaceService : type;
    if (m_decision != replaceService)
        m_replacement.reset();
    refresh();
}

void DecisionDialog::chooseReplacement(const QJsonObject &service)
{
    m_replacement = service;
    refresh();
}

// Recomputes the form from the decision, the replacement and the two flags. A change to one of
// these shows only after a call to this method, so code that sets them has to call it afterwards.
void DecisionDialog::refresh()
{
    m_stack->setCurrentIndex(m_loadingOptions ? 0 : 1);
    const bool removal = m_decision == deleteRecord;
    m_replacementRow->setVisible(m_decision == replaceService);
    m_replacementBox->setValue(m_replacement
                                   ? compactName(m_replacement->value(u"service_code"_s)) + u" · "_s +
                                         compactName(m_replacement->value(u"service_name"_s))
                                   : u"Pilih layanan pengganti"_s);
    m_replacementBox->setChoosable(!m_submitting);
    const QString reasonLabel = removal ? u"Alasan Penghapusan Permanen"_s : u"Alasan / Hasil Evaluasi"_s;
    if (m_reasonLabel)
        m_reasonLabel->setText(reasonLabel);
    m_reason->setAccessibleName(reasonLabel);
    m_reason->setPlaceholderText(
        removal ? u"Jelaskan mengapa record ini harus dihapus permanen setelah disetujui pejabat berwenang."_s
                : u"Jelaskan alasan perubahan untuk keputusan Approval Center sesuai kewenangan."_s);
    m_note->setText(
        removal ? u"Penghapusan bersifat PERMANEN setelah pejabat berwenang menyetujui. Tidak ada recycle "
                  "bin. Riwayat approval tetap disimpan sebagai audit governance."_s
                : u"Data Detail Layanan belum berubah ketika pengajuan dikirim. Perubahan baru diterapkan "
                  "setelah disetujui pejabat berwenang."_s);
    m_submit->setEnabled(!m_loadingOptions && !m_submitting);
    m_submit->setBusy(m_submitting);
    m_cancel->setEnabled(!m_submitting);
}

// Fills the list that pickReplacement() offers. A failure leaves that list empty and shows the
// error but still opens the form, since graduation and deletion need no replacement.
QCoro::Task<void> DecisionDialog::loadOptions()
{
    QPointer self(this);
    try {
        QCoro::Task<QJsonObject> task = PatientServiceRequests::psGet(m_api);
        const QJsonObject answer = co_await std::move(task);
        if (!self)
            co_return;
        // The record's own service cannot replace itself, also when a code differs only in blanks.
        const QString own = compactName(m_record.value(u"service_code"_s)).trimmed();
        m_replacements.clear();
        for (const QJsonObject &service :
             readRecords(answer.value(u"data"_s).toObject().value(u"services"_s)))
            if (compactName(service.value(u"service_code"_s)).trimmed() != own)
                m_replacements.append(service);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_replacements.clear();
        setError(::errorText(error));
    }
    // Reached after success and failure alike; without it the dialog would stay on the loading
    // page with sending disabled.
    m_loadingOptions = false;
    refresh();
}

QCoro::Task<void> DecisionDialog::pickReplacement()
{
    QPointer self(this);
    // The id of the current choice is passed for preselection, with 0 standing for no choice yet.
    const int selected = m_replacement ? Rules::asInt(m_replacement->value(u"id"_s)) : 0;
    QCoro::Task<std::optional<QJsonObject>> task = pickCatalogueService(this, m_replacements, selected);
    const std::optional<QJsonObject> chosen = co_await std::move(task);
    // A picker closed without a choice gives no value, and the earlier replacement then stays as
    // it was.
    if (self && chosen)
        chooseReplacement(*chosen);
}

// new_service_code is present for each kind of decision but is an empty string unless a
// replacement is being requested.
QJsonObject DecisionDialog::submissionBody() const
{
    return {{u"action"_s, u"submit_decision"_s},
            {u"patient_service_id"_s, m_record.value(u"id"_s)},
            {u"decision_type"_s, m_decision},
            {u"new_service_code"_s, m_decision == replaceService && m_replacement
                                        ? m_replacement->value(u"service_code"_s)
                                        : QJsonValue(QString())},
            {u"reason"_s, m_reason->toPlainText().trimmed()}};
}

// The checks come before any state changes, so a refused form stays editable with only the error
// message added.
QCoro::Task<void> DecisionDialog::submit()
{
    if (m_submitting || m_loadingOptions)
        co_return;
    if (m_decision == replaceService && !m_replacement) {
        setError(u"Pilih layanan pengganti."_s);
        co_return;
    }
    // The length is taken after trimming, so blanks around the text do not count: " too short "
    // comes to 9 characters and is refused.
    if (m_reason->toPlainText().trimmed().size() < 10) {
        setError(u"Alasan/hasil evaluasi minimal 10 karakter."_s);
        co_return;
    }
    QPointer self(this);
    // Set before the request is awaited, so another click during the wait is turned away by the
    // first check of this method.
    m_submitting = true;
    setBusy(true);
    setError({});
    refresh();
    try {
        QCoro::Task<QJsonObject> task = PatientServiceRequests::psPost(m_api, submissionBody());
        const QJsonObject answer = co_await std::move(task);
        if (!self)
            co_return;
        // Stored before accept(), because the waiting caller reads the result once the dialog has
        // finished. An answer without a data object gives an empty object here.
        m_result = answer.value(u"data"_s).toObject();
        m_submitting = false;
        setBusy(false);
        accept();
        co_return;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // After a failure the flags are cleared below and the input is kept, so the same request
        // can be corrected or sent again.
        setError(::errorText(error));
    }
    m_submitting = false;
    setBusy(false);
    refresh();
}

// Returns the data of the server's answer after a successful submission. A cancelled dialog gives
// no value, and neither does one destroyed during the wait, for instance together with its parent.
QCoro::Task<std::optional<QJsonObject>> showPatientServiceDecision(QWidget *parent, ApiClient api,
                                                                   QString decisionType, QJsonObject record)
{
    QPointer<DecisionDialog> dialog =
        new DecisionDialog(std::move(api), std::move(decisionType), std::move(record), parent);
    const std::optional<int> result = co_await openAndWait(dialog);
    std::optional<QJsonObject> data;
    // The data is copied out before deletion is scheduled. The guarded pointer is null if the
    // dialog is already gone.
    if (dialog) {
        if (result == QDialog::Accepted)
            data = dialog->result();
        dialog->deleteLater();
    }
    co_return data;
}
