/*
 * Confirms a validation draft with the portal from a form for price, amount paid, cashier invoice
 * and notes. The constructor fills the form from the draft and ties both amounts to
 * refreshRemaining(). A click runs confirm(), which stops at the first problem check() reports,
 * then sends confirmationBody() and accepts the dialog only when the answer's ok is true. A
 * failure shows its message and makes the form usable again. showPatientServiceValidationDialog()
 * wraps all this into one awaitable yes or no.
 */
#include "pages/patient_services/validation_dialog.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "core/json/record_read.h"
#include "pages/patient_services/patient_service_requests.h"
#include "pages/patient_services/patient_service_rules.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_await.h"
#include "ui/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace PatientServiceParts;
namespace Rules = PatientServiceRules;

namespace {

QJsonValue either(const QJsonObject &record, const QString &first, const QString &second)
{
    return firstPresent(record, {first, second});
}

// Only a missing or null validation_id leads on to draft_id. confirmationBody() repeats this
// choice to send the raw JSON value, so a change here has to be made there too, or check() would
// test a different id from the one sent.
QString draftId(const QJsonObject &draft)
{
    const QJsonValue id = draft.contains(u"validation_id"_s) && !draft.value(u"validation_id"_s).isNull()
                              ? draft.value(u"validation_id"_s)
                              : draft.value(u"draft_id"_s);
    return valueText(id).trimmed();
}

QLineEdit *numberField(const QString &objectName)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    // Only a hint for on-screen keyboards: other text can still be typed or pasted, which is why
    // the fields are parsed again in check().
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setMinimumHeight(42);
    return field;
}

// Zero stands for no usable number: empty text, stray characters and values too large for 64 bits
// all fail the conversion. " 12 " gives 12, "12a" gives 0.
qint64 invoiceNumber(const QString &text)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    return ok ? number : 0;
}

} // namespace

ValidationDialog::ValidationDialog(ApiClient api, QJsonObject draft, QWidget *parent)
    : FormDialog(u"validationDialog"_s, u"Validasi Layanan Pasien"_s, 620, parent)
    , m_api(std::move(api))
    , m_draft(std::move(draft))
    , m_price(numberField(u"priceInput"_s))
    , m_paid(numberField(u"paidInput"_s))
    , m_invoice(numberField(u"invoiceIdInput"_s))
    , m_notes(new QPlainTextEdit)
    , m_remaining(boldText(QString(), 15))
    , m_confirm(new BusyButton(u"Data Sudah Benar"_s, Glyph::Verified, u"Memvalidasi..."_s))
{
    // The parameter has already been moved from, so the draft must be read through the member.
    const QJsonObject &d = m_draft;
    QLabel *who = boldText(compactName(d.value(u"patient_name_snapshot"_s)) + u" · RM "_s +
                               compactName(d.value(u"no_rm"_s)),
                           16);
    who->setObjectName(u"validationPatient"_s);
    const QJsonValue packageNo = d.value(u"package_no"_s);
    auto *service = new QLabel(compactName(d.value(u"service_name"_s)) + u" · Paket "_s +
                               (isPresent(packageNo) ? valueText(packageNo) : u"Non Paket"_s));
    service->setObjectName(u"validationService"_s);
    service->setWordWrap(true);
    auto *sessions =
        new QLabel(u"Kunjungan terverifikasi: "_s +
                   Rules::completedText(either(d, u"sessions_completed"_s, u"attended_sessions"_s)) + u"/"_s +
                   Rules::targetText(either(d, u"sessions_target"_s, u"session_target"_s)) +
                   u" sesi · Mulai "_s + fmtDate(d.value(u"started_at"_s)));
    sessions->setObjectName(u"validationSessions"_s);
    sessions->setWordWrap(true);
    column()->addWidget(who);
    column()->addWidget(service);
    column()->addWidget(sessions);
    column()->addWidget(smallText(
        u"Jadwal dan jumlah sesi berasal dari Penjadwalan/RME; tidak dapat diubah di tahap validasi."_s));

    m_price->setText(Rules::moneyText(either(d, u"service_price_snapshot"_s, u"suggested_price"_s)));
    // Only what the draft itself holds. The ledger's figure for the patient and service may be the
    // payment of an earlier package, already validated there: offered here it would validate this
    // package with the same money. A draft without a paid amount leaves the field to be filled.
    const QJsonValue paid = d.value(u"paid_amount"_s);
    m_paid->setText(isPresent(paid) ? Rules::moneyText(paid) : QString());
    column()->addWidget(labeled(u"Harga paket / layanan (Rp) *"_s, m_price));
    column()->addWidget(labeled(u"Total sudah dibayar (Rp) *"_s, m_paid,
                                u"Nilai harus sama dengan pembayaran POSTED pada invoice yang dipilih."_s));
    m_remaining->setObjectName(u"remainingLabel"_s);
    column()->addWidget(m_remaining);
    column()->addWidget(labeled(u"ID invoice Kasir (wajib jika sudah dibayar)"_s, m_invoice,
                                u"Nomor ID internal dari daftar tagihan, bukan nomor RM."_s));
    m_notes->setObjectName(u"validationNotes"_s);
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(64);
    column()->addWidget(labeled(u"Catatan validasi"_s, m_notes));
    column()->addWidget(
        smallText(u"Setelah disetujui server, draf hilang dari antrean dan muncul di Pasien Aktif. "
                  "Pembayaran harus dicocokkan dengan transaksi resmi pada backend."_s));

    auto *cancel = Theme::outlinedButton(u"Batal"_s);
    m_cancel = cancel;
    cancel->setObjectName(u"cancelButton"_s);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a field could
    // then press one. Both buttons switch it off, so confirming takes a deliberate press.
    cancel->setAutoDefault(false);
    m_confirm->setObjectName(u"confirmButton"_s);
    m_confirm->setAutoDefault(false);
    Theme::setButtonVariant(m_confirm, Theme::ButtonVariant::Filled);
    actions()->addWidget(cancel);
    actions()->addWidget(m_confirm);
    connect(cancel, &QPushButton::clicked, this, &ValidationDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (!m_confirming)
            QCoro::connect(confirm(), this, [] {});
    });
    // Connected after the fields received their starting text, so those changes went unnoticed and
    // the explicit refreshRemaining() below draws the first remainder.
    connect(m_price, &QLineEdit::textChanged, this, &ValidationDialog::refreshRemaining);
    connect(m_paid, &QLineEdit::textChanged, this, &ValidationDialog::refreshRemaining);
    refreshRemaining();
    m_price->setFocus();
}

// Runs at each change of either amount, so validationRemaining() is handed half-typed text as
// well.
void ValidationDialog::refreshRemaining()
{
    m_remaining->setText(u"Sisa tagihan: "_s +
                         Rules::rupiahWithCents(Rules::validationRemaining(m_price->text(), m_paid->text())));
}

std::optional<QString> ValidationDialog::check() const
{
    if (draftId(m_draft).isEmpty())
        return u"ID draf validasi tidak tersedia dari server."_s;
    // In cents, as the portal compares them: a payment a cent above the price is above it.
    const std::optional<qint64> price = Rules::rupiahCents(m_price->text());
    const std::optional<qint64> paid = Rules::rupiahCents(m_paid->text());
    // Text that gives no amount is refused together with an overpayment. With a price of 100000
    // cents, 100000 paid passes and 100001 does not.
    if (!price || !paid || *paid > *price)
        return u"Isi harga dan total pembayaran valid (0 sampai harga paket)."_s;
    // The invoice is demanded only once something has been paid. With 0 paid the field may stay
    // empty, and the body then carries invoice_id 0.
    if (*paid > 0 && invoiceNumber(m_invoice->text()) < 1)
        return u"Masukkan ID invoice kasir untuk pembayaran yang sudah terjadi."_s;
    return std::nullopt;
}

// Does no checking of its own, so check() has to pass first: an unreadable amount would go out as
// 0 here. The id keeps the JSON type the draft gave it, and version is returned as received, or as
// null when the draft has none.
QJsonObject ValidationDialog::confirmationBody() const
{
    const QJsonValue id = m_draft.contains(u"validation_id"_s) && !m_draft.value(u"validation_id"_s).isNull()
                              ? m_draft.value(u"validation_id"_s)
                              : m_draft.value(u"draft_id"_s);
    return {{u"action"_s, u"confirm"_s},
            {u"validation_id"_s, id},
            {u"service_price_snapshot"_s, Rules::centsValue(Rules::rupiahCents(m_price->text()).value_or(0))},
            {u"verified_paid_amount"_s, Rules::centsValue(Rules::rupiahCents(m_paid->text()).value_or(0))},
            {u"invoice_id"_s, invoiceNumber(m_invoice->text())},
            {u"notes"_s, m_notes->toPlainText().trimmed()},
            {u"version"_s, m_draft.contains(u"version"_s) ? m_draft.value(u"version"_s) : QJsonValue()}};
}

QCoro::Task<void> ValidationDialog::confirm()
{
    // The button tests this too; the test here covers direct callers of confirm().
    if (m_confirming)
        co_return;
    if (const std::optional<QString> problem = check()) {
        setError(*problem);
        co_return;
    }
    // The dialog can be destroyed while the request is out, and the coroutine then resumes without
    // it. After the wait, self must be tested before any member is touched.
    QPointer self(this);
    m_confirming = true;
    setBusy(true);
    setError({});
    m_confirm->setBusy(true);
    m_cancel->setEnabled(false);
    try {
        // The body is built from the fields before the wait, so the request holds what was typed
        // at the click.
        QCoro::Task<QJsonObject> task = PatientServiceRequests::confirmValidation(m_api, confirmationBody());
        const QJsonObject answer = co_await std::move(task);
        if (!self)
            co_return;
        // Only a JSON true counts. A missing ok, a 1 or the text "true" is thrown into the catch
        // below and handled like a failed request.
        if (answer.value(u"ok"_s) != QJsonValue(true))
            throw ApiException(u"Validasi belum dikonfirmasi server."_s);
        // Cleared before accept(), so whatever reacts to the closing already finds isConfirming()
        // false.
        m_confirming = false;
        setBusy(false);
        m_confirm->setBusy(false);
        m_cancel->setEnabled(true);
        accept();
        co_return;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setError(::errorText(error));
    }
    // Reached only after a failure. The typed values are left as they were, so the user can
    // correct them and try again.
    m_confirming = false;
    setBusy(false);
    m_confirm->setBusy(false);
    m_cancel->setEnabled(true);
}

QCoro::Task<bool> showPatientServiceValidationDialog(QWidget *parent, ApiClient api, QJsonObject draft)
{
    // A QPointer because the parent may delete the dialog during the wait; deleteLater() is then
    // skipped.
    QPointer<ValidationDialog> dialog = new ValidationDialog(std::move(api), std::move(draft), parent);
    const std::optional<int> result = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    // An empty result does not equal Accepted, so a wait that ends without a result code also
    // gives false.
    co_return result == QDialog::Accepted;
}
