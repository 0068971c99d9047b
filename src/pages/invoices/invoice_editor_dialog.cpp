/*
 * Builds the form for an invoice entered by hand and sends it to the portal. What the user picks
 * or types is gathered in m_form; the Billing functions derive the amounts, the starting status,
 * the refusals and the request body from it, and render() writes the result into the widgets. The
 * patient, service and due date come from pickers that run as coroutines, with m_picking letting
 * one open at a time. save() checks the form, locks it through m_saving, sends the body with a key
 * from m_key and accepts the dialog once the request has succeeded.
 */
#include "pages/invoices/invoice_editor_dialog.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "pages/cashier/affix_line_edit.h"
#include "pages/invoices/billing_requests.h"
#include "pages/invoices/confirm_dialog.h"
#include "pages/invoices/date_pick_dialog.h"
#include "pages/invoices/invoice_pickers.h"
#include "pages/invoices/billing_widgets.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_await.h"
#include "ui/hard_shadow_frame.h"
#include "ui/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Used for the dialog's fixed width and again when fitFormDialog sizes it, so that both work with
// the same number.
constexpr int dialogWidth = 560;
constexpr Icons::Code personSearchIcon = 0xf106;
constexpr Icons::Code arrowDropDownIcon = 0xe5c5;
constexpr Icons::Code eventIcon = 0xe878;

QLabel *helpText(const QString &text, const QString &objectName)
{
    QLabel *label = Theme::mutedLabel(text);
    label->setObjectName(objectName);
    label->setFont(Theme::body(12, 500));
    // The dialog's width is fixed, so a long hint has to wrap and grow downwards.
    label->setWordWrap(true);
    return label;
}

// A field that opens a picker: an icon, a bold line and a small line, and a drop-down arrow.
QPushButton *pickerField(Icons::Code icon, const QString &objectName, QLabel *&title, QLabel *&line)
{
    auto *field = new QPushButton;
    field->setObjectName(objectName);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
    // could then open a picker.
    field->setAutoDefault(false);
    field->setCursor(Qt::PointingHandCursor);
    // A QPushButton takes its size hint from its own text and icon, not from a layout placed on
    // it, so the height for two lines is set by hand.
    field->setMinimumHeight(58);
    field->setStyleSheet(u"QPushButton { text-align: left; padding: 6px 10px; font-weight: 500; }"_s);
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(12, 6, 10, 6);
    row->setSpacing(10);
    row->addWidget(new Icons::IconLabel(icon, 22), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    title = new QLabel;
    title->setFont(Theme::body(14, 800));
    // The labels cover most of the button; letting mouse events through makes a click on the text
    // a click on the button.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    line = new QLabel;
    line->setProperty("role", u"muted"_s);
    line->setFont(Theme::body(12, 500));
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    row->addWidget(new Icons::IconLabel(arrowDropDownIcon, 24), 0, Qt::AlignVCenter);
    return field;
}

// Right alignment puts the amounts of the summary's second column under one another by their last
// digits.
QLabel *summaryValue(const QString &objectName, int weight)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setFont(Theme::body(14, weight));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

InvoiceEditorDialog::InvoiceEditorDialog(ApiClient api, QWidget *parent)
    : QDialog(parent)
    , m_api(std::move(api))
    , m_today(QDate::currentDate())
{
    setObjectName(u"invoiceEditorDialog"_s);
    setWindowTitle(u"Buat Tagihan Baru"_s);
    setModal(true);
    setFixedWidth(dialogWidth);
    // The default pickers, which setPickers() can replace. Each lambda is a plain function that
    // returns the member coroutine's task, so the running coroutine depends on the dialog and not
    // on the lambda's capture.
    m_pickPatient = [this] { return openPatientPicker(); };
    m_pickService = [this] { return openServicePicker(); };
    m_pickDate = [this](QDate start) { return openDatePicker(start); };

    auto *content = new QWidget;
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(24, 20, 24, 12);
    form->setSpacing(8);
    QLabel *title = Theme::headingLabel(u"Buat Tagihan Baru"_s, 20, 900);
    title->setObjectName(u"dialogTitle"_s);
    form->addWidget(title);
    form->addWidget(helpText(
        u"Pilih pasien langsung dari Data Pasien agar Nama Pasien dan No. RM selalu sesuai dengan data Rekam Medis."_s,
        u"introHint"_s));
    form->addSpacing(6);

    QLabel *patientLabel = Theme::fieldLabel(u"Pasien *"_s);
    // pickerField() hands its two labels back through the reference arguments; they stay without
    // text until render() fills them.
    m_patientField = pickerField(personSearchIcon, u"patientField"_s, m_patientTitle, m_patientLine);
    m_patientField->setAccessibleName(u"Pasien, wajib. Klik untuk memilih pasien"_s);
    patientLabel->setBuddy(m_patientField);
    // The click handler returns while the picker is still open. The empty callback is enough
    // because pickPatient() stores the choice and renders by itself.
    connect(m_patientField, &QPushButton::clicked, this, [this] { QCoro::connect(pickPatient(), this, [] {}); });
    m_patientHelp = helpText(QString(), u"patientHelp"_s);
    form->addWidget(patientLabel);
    form->addWidget(m_patientField);
    form->addWidget(m_patientHelp);
    form->addSpacing(6);

    QLabel *serviceLabel = Theme::fieldLabel(u"Layanan *"_s);
    m_serviceField = pickerField(Icons::MedicalServices, u"serviceField"_s, m_serviceTitle, m_serviceLine);
    m_serviceField->setAccessibleName(u"Layanan, wajib. Klik untuk memilih layanan"_s);
    serviceLabel->setBuddy(m_serviceField);
    connect(m_serviceField, &QPushButton::clicked, this, [this] { QCoro::connect(pickService(), this, [] {}); });
    m_serviceHelp = helpText(QString(), u"serviceHelp"_s);
    form->addWidget(serviceLabel);
    form->addWidget(m_serviceField);
    form->addWidget(m_serviceHelp);
    form->addSpacing(6);

    QLabel *priceLabel = Theme::fieldLabel(u"Harga Layanan (Master) *"_s);
    m_price = new AffixLineEdit;
    m_price->setObjectName(u"priceInput"_s);
    m_price->setAccessibleName(u"Harga Layanan (Master)"_s);
    m_price->setPrefix(u"Rp "_s);
    // The field only displays the price: render() fills it, while the amounts are computed from
    // the service record and never read back from this text.
    m_price->setReadOnly(true);
    priceLabel->setBuddy(m_price);
    form->addWidget(priceLabel);
    form->addWidget(m_price);
    form->addWidget(helpText(
        u"Nominal dikunci dari Data Layanan Vevozivi Reruvo agar invoice tidak berbeda dari harga layanan."_s,
        u"priceHelp"_s));
    form->addSpacing(6);

    QLabel *paidLabel = Theme::fieldLabel(u"Sudah Dibayar / Pembayaran Sebelumnya *"_s);
    m_paidBefore = new AffixLineEdit;
    m_paidBefore->setObjectName(u"paidBeforeInput"_s);
    m_paidBefore->setAccessibleName(u"Sudah Dibayar / Pembayaran Sebelumnya"_s);
    m_paidBefore->setPrefix(u"Rp "_s);
    // Shows the form's starting value. Only textEdited is connected below, which fires for the
    // user's edits and not for setText().
    m_paidBefore->setText(m_form.paidBefore);
    m_paidBefore->setInputMethodHints(Qt::ImhDigitsOnly);
    // Takes digits alone, at most 13, so the largest entry is 9999999999999, a whole number a
    // double still holds exactly. An empty field passes as well.
    m_paidBefore->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,13}"_s), m_paidBefore));
    paidLabel->setBuddy(m_paidBefore);
    // The raw text is kept and turned into a number where it is needed. An earlier refusal may no
    // longer apply after an edit, so it is cleared. render() does not write into this field, which
    // leaves the cursor where the user is typing.
    connect(m_paidBefore, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_form.paidBefore = text;
        m_error.clear();
        render();
    });
    form->addWidget(paidLabel);
    form->addWidget(m_paidBefore);
    form->addWidget(helpText(
        u"Untuk data lama. Isi 0 bila belum pernah membayar; isi nominal yang sudah pernah dibayar bila sebelumnya sudah mencicil."_s,
        u"paidHelp"_s));
    form->addSpacing(6);

    auto *summary = new QFrame;
    summary->setObjectName(u"summaryBox"_s);
    // The first rule is bound to the object name so that the border is not inherited by the frames
    // and labels inside; the second keeps the labels plain on the box's background.
    summary->setStyleSheet(u"QFrame#summaryBox { background-color: %1; border: 1px solid %2; border-radius: 6px; }"
                           "QFrame#summaryBox QLabel { background: transparent; border: none; }"_s.arg(
                               Theme::Surface.name(), Theme::Ink.name()));
    auto *summaryGrid = new QGridLayout(summary);
    summaryGrid->setContentsMargins(14, 10, 14, 10);
    summaryGrid->setVerticalSpacing(5);
    m_summaryPrice = summaryValue(u"summaryPrice"_s, 700);
    m_summaryPaid = summaryValue(u"summaryPaid"_s, 500);
    m_summaryRest = summaryValue(u"summaryRest"_s, 900);
    m_summaryStatus = Theme::mutedLabel(QString());
    m_summaryStatus->setObjectName(u"summaryStatus"_s);
    m_summaryStatus->setFont(Theme::body(12, 600));
    auto *restCaption = new QLabel(u"Sisa Tagihan"_s);
    restCaption->setFont(Theme::body(14, 900));
    summaryGrid->addWidget(new QLabel(u"Total Harga Layanan"_s), 0, 0);
    summaryGrid->addWidget(m_summaryPrice, 0, 1);
    summaryGrid->addWidget(new QLabel(u"Sudah Dibayar"_s), 1, 0);
    summaryGrid->addWidget(m_summaryPaid, 1, 1);
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(u"background-color: %1; border: none;"_s.arg(Theme::Ink.name()));
    summaryGrid->addWidget(line, 2, 0, 1, 2);
    summaryGrid->addWidget(restCaption, 3, 0);
    summaryGrid->addWidget(m_summaryRest, 3, 1);
    summaryGrid->addWidget(m_summaryStatus, 4, 0, 1, 2);
    form->addWidget(summary);
    form->addSpacing(6);

    QLabel *dueLabel = Theme::fieldLabel(u"Jatuh Tempo"_s);
    m_dueField = new QPushButton;
    m_dueField->setObjectName(u"dueDateField"_s);
    m_dueField->setAutoDefault(false);
    m_dueField->setMinimumHeight(42);
    m_dueField->setCursor(Qt::PointingHandCursor);
    m_dueField->setStyleSheet(u"QPushButton { text-align: left; padding: 4px 10px; }"_s);
    auto *dueRow = new QHBoxLayout(m_dueField);
    dueRow->setContentsMargins(12, 4, 6, 4);
    dueRow->setSpacing(10);
    dueRow->addWidget(new Icons::IconLabel(eventIcon, 20), 0, Qt::AlignVCenter);
    m_dueText = new QLabel;
    m_dueText->setObjectName(u"dueDateText"_s);
    m_dueText->setAttribute(Qt::WA_TransparentForMouseEvents);
    dueRow->addWidget(m_dueText, 1);
    m_clearDue = Theme::iconButton(Icons::Close, u"Hapus tanggal jatuh tempo"_s);
    m_clearDue->setObjectName(u"clearDueDateButton"_s);
    m_clearDue->setAccessibleName(u"Hapus tanggal jatuh tempo"_s);
    // The clear button lies inside the due date button and takes its own clicks, so clearing the
    // date does not open the picker as well.
    dueRow->addWidget(m_clearDue, 0, Qt::AlignVCenter);
    dueLabel->setBuddy(m_dueField);
    connect(m_dueField, &QPushButton::clicked, this, [this] { QCoro::connect(pickDueDate(), this, [] {}); });
    connect(m_clearDue, &QToolButton::clicked, this, &InvoiceEditorDialog::clearDueDate);
    form->addWidget(dueLabel);
    form->addWidget(m_dueField);
    form->addWidget(helpText(u"Mendukung input data lama mulai 1 Jan 2000 dan tanggal mendatang."_s, u"dueHelp"_s));
    form->addSpacing(6);

    QLabel *notesLabel = Theme::fieldLabel(u"Catatan"_s);
    m_notes = new QPlainTextEdit;
    m_notes->setObjectName(u"notesInput"_s);
    m_notes->setAccessibleName(u"Catatan"_s);
    // Tab moves on to the next control instead of putting a tab character into the note.
    m_notes->setTabChangesFocus(true);
    // Room for two lines plus 18 pixels for the frame and margins: with a line spacing of 16 the
    // height is 2 * 16 + 18 = 50.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 18);
    notesLabel->setBuddy(m_notes);
    // No render() is needed here, since nothing else in the form is derived from the note.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] { m_form.notes = m_notes->toPlainText(); });
    form->addWidget(notesLabel);
    form->addWidget(m_notes);

    m_errorLabel = Theme::errorBox();
    m_errorLabel->setObjectName(u"dialogError"_s);
    m_errorLabel->setWordWrap(true);
    form->addWidget(m_errorLabel);
    form->addStretch(1);

    const BillingWidgets::FormButtons buttons =
        BillingWidgets::layOutFormDialog(this, content, u"Simpan Tagihan"_s, Icons::Save, u"saveInvoiceButton"_s);
    m_cancel = buttons.cancel;
    m_save = buttons.save;
    connect(m_save, &QPushButton::clicked, this, [this] { QCoro::connect(save(), this, [] {}); });
    // render() dereferences the fields, the labels and both buttons, so it can run only after all
    // of them have been created. A new widget that it touches must be set up above this call.
    render();
    BillingWidgets::fitFormDialog(this, content, dialogWidth, 780);
    m_patientField->setFocus();
}

InvoiceEditorDialog::~InvoiceEditorDialog() = default;

// An empty function leaves the present picker in place, so a caller can replace one of them and
// pass nullptr for the others.
void InvoiceEditorDialog::setPickers(Picker patient, Picker service, DatePicker dueDate)
{
    if (patient)
        m_pickPatient = std::move(patient);
    if (service)
        m_pickService = std::move(service);
    if (dueDate)
        m_pickDate = std::move(dueDate);
}

// QDialog sends Escape and the window's close button through reject(), so the rules here hold for
// those ways out too. accept() does not pass through it, which is how a successful save closes the
// dialog without a question.
void InvoiceEditorDialog::reject()
{
    // The invoice on its way is not left behind unseen.
    if (m_saving)
        return;
    // A save whose answer was lost may have made the invoice: closing is a choice.
    if (m_key.isOutcomeUnknown()) {
        // The condition reads m_saving when it is called, not when the question is opened, so it
        // reflects a save started in between.
        closeAfterAsking(
            this, u"Tutup Form Tagihan?"_s,
            u"Server belum menjawab penyimpanan tagihan ini, jadi belum pasti apakah tagihan sudah dibuat. Setelah form ditutup, periksa daftar tagihan sebelum membuatnya lagi."_s,
            [this] { return !m_saving; });
        return;
    }
    QDialog::reject();
}

// Reads the labels and not the form, so it gives the amounts as of the last render().
QString InvoiceEditorDialog::summaryText() const
{
    return u"Total Harga Layanan "_s + m_summaryPrice->text() + u" · Sudah Dibayar "_s + m_summaryPaid->text() +
           u" · Sisa Tagihan "_s + m_summaryRest->text() + u" · "_s + m_summaryStatus->text();
}

// Brings the widgets in line with m_form, m_error and m_saving. It changes none of these, so it
// can be called again at any time, and code that changes one of them has to call it for the change
// to be seen.
void InvoiceEditorDialog::render()
{
    // A missing record, a missing value and a value of spaces alone all come out as "-", so no
    // line is left blank.
    const auto trimmed = [](const std::optional<QJsonObject> &record, const QString &key) {
        const QString text = record ? valueText(record->value(key)).trimmed() : QString();
        return text.isEmpty() ? u"-"_s : text;
    };
    if (m_form.patient) {
        m_patientTitle->setText(trimmed(m_form.patient, u"nama_pasien"_s));
        m_patientLine->setText(u"No. RM "_s + trimmed(m_form.patient, u"no_rm"_s));
        // The other branch hides this line, so it has to be shown again once a patient is chosen.
        m_patientLine->show();
        m_patientHelp->setText(u"Nama dan No. RM diisi otomatis dari Data Pasien"_s);
    } else {
        m_patientTitle->setText(u"Klik untuk memilih pasien"_s);
        m_patientLine->hide();
        m_patientHelp->setText(u"Sumber: Data Pasien / Rekam Medis"_s);
    }
    if (m_form.service) {
        const QJsonObject &service = *m_form.service;
        m_serviceTitle->setText(valueText(service.value(u"service_name"_s)));
        m_serviceLine->setText(valueText(service.value(u"service_code"_s)) + u" · "_s +
                               valueText(service.value(u"service_type_label"_s)) + u" · "_s +
                               idr(service.value(u"base_price"_s)));
        m_serviceLine->show();
        m_serviceHelp->setText(
            u"Harga tagihan mengikuti harga master layanan dan tidak dapat diubah dari halaman ini"_s);
    } else {
        m_serviceTitle->setText(u"Klik untuk memilih layanan"_s);
        m_serviceLine->hide();
        m_serviceHelp->setText(u"Sumber: Data Layanan Vevozivi Reruvo"_s);
    }
    // The text carries no currency sign because the field's own prefix supplies "Rp ".
    m_price->setText(m_form.service ? Billing::amountText(m_form.service->value(u"base_price"_s)) : QString());

    // These amounts are recomputed from the form each time. The rest is held at zero, so a prior
    // payment above the price shows a rest of 0 here and is turned away only by save().
    m_summaryPrice->setText(idr(Billing::masterPrice(m_form)));
    m_summaryPaid->setText(idr(Billing::paidBeforeAmount(m_form)));
    m_summaryRest->setText(idr(Billing::restAmount(m_form)));
    m_summaryStatus->setText(u"Status awal: "_s + Billing::initialStatus(m_form));

    if (m_form.dueDate) {
        // fmtDate() takes a JSON value, so the date is first written as ISO text: 5 March 2030
        // goes in as "2030-03-05".
        m_dueText->setText(fmtDate(QJsonValue(m_form.dueDate->toString(u"yyyy-MM-dd"_s))));
        m_dueText->setStyleSheet(u"color: %1; font-weight: 800;"_s.arg(Theme::Ink.name()));
        m_dueField->setAccessibleName(u"Jatuh Tempo "_s + m_dueText->text());
    } else {
        m_dueText->setText(u"Tidak ditentukan"_s);
        m_dueText->setStyleSheet(u"color: %1; font-weight: 500;"_s.arg(Theme::Muted.name()));
        m_dueField->setAccessibleName(u"Jatuh Tempo, tidak ditentukan"_s);
    }
    m_clearDue->setVisible(m_form.dueDate.has_value());

    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    // While an invoice is on its way the whole form is locked, so what is shown stays the same as
    // what was sent.
    m_patientField->setEnabled(!m_saving);
    m_serviceField->setEnabled(!m_saving);
    m_paidBefore->setEnabled(!m_saving);
    m_dueField->setEnabled(!m_saving);
    m_clearDue->setEnabled(!m_saving);
    m_notes->setEnabled(!m_saving);
    m_cancel->setEnabled(!m_saving);
    m_save->setBusy(m_saving);
}

// Waits for the picker and gives its patient, or nothing when it was closed without a choice. The
// form itself is left alone; pickPatient() decides whether to take the result.
QCoro::Task<std::optional<QJsonObject>> InvoiceEditorDialog::openPatientPicker()
{
    QPointer dialog = new InvoicePatientPickerDialog(m_api, this);
    const std::optional<int> result = co_await openAndWait(dialog);
    std::optional<QJsonObject> chosen;
    // The picker is a child of this dialog and can be destroyed with it during the wait. The
    // QPointer is then null and the selection must not be read.
    if (dialog && result == QDialog::Accepted)
        chosen = dialog->selectedPatient();
    // As a child the picker would otherwise live as long as the form, one more for each opening.
    // deleteLater() leaves the deletion to the event loop, after the picker's own signal handling
    // has ended.
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}

// Works as openPatientPicker() does, with the service picker.
QCoro::Task<std::optional<QJsonObject>> InvoiceEditorDialog::openServicePicker()
{
    QPointer dialog = new InvoiceServicePickerDialog(m_api, this);
    const std::optional<int> result = co_await openAndWait(dialog);
    std::optional<QJsonObject> chosen;
    if (dialog && result == QDialog::Accepted)
        chosen = dialog->selectedService();
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}

// Offers dates from 1 January 2000 to the end of the twentieth year after m_today; start is
// expected to lie within that range, as dueDatePickerStart() ensures.
QCoro::Task<std::optional<QDate>> InvoiceEditorDialog::openDatePicker(QDate start)
{
    QPointer dialog = new DatePickDialog(u"Pilih tanggal jatuh tempo"_s, u"Tanggal jatuh tempo"_s, start,
                                         Billing::firstDueDate(), Billing::lastDueDate(m_today), this);
    const std::optional<int> result = co_await openAndWait(dialog);
    std::optional<QDate> chosen;
    if (dialog && result == QDialog::Accepted)
        chosen = dialog->selectedDate();
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}

// m_picking is shared by the three pick methods, so a second click, on this field or another, does
// nothing while a picker is open. A closed picker without a choice leaves the earlier patient in
// place.
QCoro::Task<void> InvoiceEditorDialog::pickPatient()
{
    if (m_saving || m_picking)
        co_return;
    QPointer self(this);
    m_picking = true;
    QCoro::Task<std::optional<QJsonObject>> picking = m_pickPatient();
    const std::optional<QJsonObject> patient = co_await std::move(picking);
    // The dialog may have been destroyed during the wait, so this check has to come before any
    // member is touched, m_picking included.
    if (!self)
        co_return;
    m_picking = false;
    // A patient without a record number is never taken (the picker refuses it as well).
    if (patient && !valueText(patient->value(u"no_rm"_s)).trimmed().isEmpty()) {
        m_form.patient = patient;
        m_error.clear();
    }
    render();
}

// Takes the service as the picker gives it. Whether it has a usable id, name and price is judged
// by invoiceFormRefusal() when saving.
QCoro::Task<void> InvoiceEditorDialog::pickService()
{
    if (m_saving || m_picking)
        co_return;
    QPointer self(this);
    m_picking = true;
    QCoro::Task<std::optional<QJsonObject>> picking = m_pickService();
    const std::optional<QJsonObject> service = co_await std::move(picking);
    if (!self)
        co_return;
    m_picking = false;
    if (service) {
        m_form.service = service;
        m_error.clear();
    }
    render();
}

QCoro::Task<void> InvoiceEditorDialog::pickDueDate()
{
    if (m_saving || m_picking)
        co_return;
    QPointer self(this);
    m_picking = true;
    // The picker opens on the date already chosen, or a week from today when there is none.
    QCoro::Task<std::optional<QDate>> picking = m_pickDate(Billing::dueDatePickerStart(m_form.dueDate, m_today));
    const std::optional<QDate> date = co_await std::move(picking);
    if (!self)
        co_return;
    m_picking = false;
    // The error text stays as it is, because no refusal of the form depends on the due date.
    if (date && date->isValid())
        m_form.dueDate = *date;
    render();
}

// Without a due date the request carries null for it, and the picker starts a week from today
// again.
void InvoiceEditorDialog::clearDueDate()
{
    if (m_saving)
        return;
    m_form.dueDate.reset();
    render();
}

// Sends the form once. A call during a running save returns at once, and a refused form is
// reported without any request being made.
QCoro::Task<void> InvoiceEditorDialog::save()
{
    if (m_saving)
        co_return;
    const QString refusal = Billing::invoiceFormRefusal(m_form);
    if (!refusal.isEmpty()) {
        m_error = refusal;
        render();
        co_return;
    }
    QPointer self(this);
    // Set before the first co_await, so that a second click, which can arrive as soon as control
    // returns to the event loop, finds the save already running.
    m_saving = true;
    m_error.clear();
    render();
    QJsonObject body = Billing::createInvoiceBody(m_form);
    // The key is asked for with the finished body, and before that body is moved into the request.
    // An unchanged form gives an equal body, on which the promise in the message below rests.
    const QString key = m_key.keyFor(body);
    // A copy in the coroutine's own frame, so the client handed to the request does not depend on
    // the dialog staying alive.
    const ApiClient api = m_api;
    bool created = false;
    try {
        co_await Billing::createInvoice(api, std::move(body), key);
        created = true;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_error = ::errorText(error);
        // A lost answer and a clear failure are treated differently. Without an answer the invoice
        // may exist, so the key is marked as lost and the user is told to resend the form
        // unchanged; otherwise the server's answer is recorded for this key.
        if (CheckoutKey::isUnknownOutcome(error)) {
            m_key.lost();
            m_error += u"\nTagihan mungkin sudah dibuat walaupun server tidak menjawab. Tekan Simpan Tagihan lagi tanpa mengubah isian: tagihan yang sama dikirim ulang dengan kode yang sama sehingga tidak dibuat dua kali."_s;
        } else {
            m_key.answered(key);
        }
    }
    if (created)
        m_key.succeeded();
    if (!self)
        co_return;
    // Cleared after success and failure alike. After a failure this unlocks the fields and lets
    // reject() close the dialog again.
    m_saving = false;
    render();
    if (created)
        accept();
}
