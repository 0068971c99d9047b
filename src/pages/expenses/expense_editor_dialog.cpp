/*
 * Builds the form for one expense and runs its two asynchronous steps, picking a date and saving.
 * Both steps change member state such as m_date, m_error and m_saving, then call render() to bring
 * the widgets in line with it. entry() reads the inputs, and the checks and the request body come
 * from the Expenses functions. Since the dialog can be destroyed while a step is suspended, each
 * step checks a QPointer before touching members again.
 */
#include "pages/expenses/expense_editor_dialog.h"

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "pages/invoices/date_pick_dialog.h"
#include "pages/invoices/billing_widgets.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_await.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int dialogWidth = 520;
constexpr Icons::Code dateRangeIcon = 0xe916;

QLineEdit *textField(const QString &objectName, const QString &label, int maxLength, const QString &hint = {})
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setAccessibleName(label);
    field->setMaxLength(maxLength);
    field->setPlaceholderText(hint);
    return field;
}

} // namespace

// An invalid date falls back to the system date. m_date is initialised from m_today, so m_today
// has to stay declared before it in the class.
ExpenseEditorDialog::ExpenseEditorDialog(ApiClient client, QDate today, QWidget *parent)
    : QDialog(parent)
    , m_client(std::move(client))
    , m_today(today.isValid() ? today : QDate::currentDate())
    , m_date(m_today)
{
    setObjectName(u"expenseEditorDialog"_s);
    setWindowTitle(u"Input Pengeluaran Klinik"_s);
    setModal(true);
    setFixedWidth(dialogWidth);
    // The default picker is the real dialog; setDatePicker() can replace it.
    m_pickDate = [this](QDate start) { return openDatePicker(start); };

    auto *content = new QWidget;
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(24, 20, 24, 12);
    form->setSpacing(8);
    QLabel *title = Theme::headingLabel(u"Input Pengeluaran Klinik"_s, 20, 900);
    title->setObjectName(u"dialogTitle"_s);
    form->addWidget(title);
    form->addWidget(Theme::mutedLabel(u"Khusus pengeluaran yang sudah dibayar."_s));
    form->addSpacing(4);

    m_dateButton = Theme::outlinedButton(QString(), dateRangeIcon);
    m_dateButton->setObjectName(u"dateButton"_s);
    // Buttons in a QDialog are auto-default, so without this Enter in a text field could open the
    // date picker.
    m_dateButton->setAutoDefault(false);
    connect(m_dateButton, &QPushButton::clicked, this, [this] { QCoro::connect(pickDate(), this, [] {}); });
    form->addWidget(m_dateButton, 0, Qt::AlignLeft);

    const auto addField = [form](const QString &label, QWidget *field) {
        QLabel *caption = Theme::fieldLabel(label);
        caption->setBuddy(field);
        form->addWidget(caption);
        form->addWidget(field);
    };
    m_category = new QComboBox;
    m_category->setObjectName(u"categoryInput"_s);
    m_category->setAccessibleName(u"Kategori"_s);
    // StrongFocus accepts tab and click but not the mouse wheel, so scrolling over the box does
    // not move the focus into it.
    m_category->setFocusPolicy(Qt::StrongFocus);
    // The code travels as item data behind the visible label, and entry() reads it back with
    // currentData().
    for (const Expenses::Choice &category : Expenses::categories())
        m_category->addItem(category.label, category.code);
    addField(u"Kategori"_s, m_category);

    m_description = textField(u"descriptionInput"_s, u"Nama barang / keperluan"_s, 500,
                              u"Contoh: Tinta printer dan kertas A4"_s);
    addField(u"Nama barang / keperluan *"_s, m_description);
    m_amount = textField(u"amountInput"_s, u"Nominal (Rp)"_s, 16, u"Contoh: 150000"_s);
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // This only limits typing to digits and dots, so "1.250.000" can be entered. isValidAmount()
    // decides on save and refuses it, since a dot there marks decimals and not thousands.
    m_amount->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9.]*"_s), m_amount));
    addField(u"Nominal (Rp) *"_s, m_amount);

    m_method = new QComboBox;
    m_method->setObjectName(u"methodInput"_s);
    m_method->setAccessibleName(u"Metode Pembayaran"_s);
    m_method->setFocusPolicy(Qt::StrongFocus);
    for (const Expenses::Choice &method : Expenses::paymentMethods())
        m_method->addItem(method.label, method.code);
    addField(u"Metode Pembayaran"_s, m_method);
    m_vendor = textField(u"vendorInput"_s, u"Nama toko / penerima (opsional)"_s, 150);
    addField(u"Nama toko / penerima (opsional)"_s, m_vendor);
    m_receipt = textField(u"receiptInput"_s, u"No. nota / bukti (opsional)"_s, 100);
    addField(u"No. nota / bukti (opsional)"_s, m_receipt);

    m_errorLabel = Theme::errorBox();
    m_errorLabel->setObjectName(u"dialogError"_s);
    m_errorLabel->setWordWrap(true);
    form->addWidget(m_errorLabel);
    form->addStretch(1);

    const BillingWidgets::FormButtons buttons =
        BillingWidgets::layOutFormDialog(this, content, u"Simpan Pengeluaran"_s, Icons::Save, u"saveExpenseButton"_s);
    m_cancel = buttons.cancel;
    m_save = buttons.save;
    connect(m_save, &QPushButton::clicked, this, [this] { QCoro::connect(save(), this, [] {}); });
    render();
    BillingWidgets::fitFormDialog(this, content, dialogWidth, 720);
    m_description->setFocus();
}

ExpenseEditorDialog::~ExpenseEditorDialog() = default;

// An empty function is ignored, so m_pickDate can be called without a check.
void ExpenseEditorDialog::setDatePicker(DatePicker picker)
{
    if (picker)
        m_pickDate = std::move(picker);
}

// QDialog also sends Escape and the window's close button through here, so the guard covers those
// ways out as well as the cancel button.
void ExpenseEditorDialog::reject()
{
    // An entry on its way is not left behind unseen.
    if (m_saving)
        return;
    QDialog::reject();
}

// Texts are returned as typed; entryRefusal() and createBody() do the trimming.
Expenses::Entry ExpenseEditorDialog::entry() const
{
    return {m_date,
            m_category->currentData().toString(),
            m_description->text(),
            m_amount->text(),
            m_method->currentData().toString(),
            m_vendor->text(),
            m_receipt->text()};
}

void ExpenseEditorDialog::render()
{
    const QString dateText = u"Tanggal: "_s + fmtDate(QJsonValue(m_date.toString(u"yyyy-MM-dd"_s)));
    m_dateButton->setText(dateText);
    m_dateButton->setAccessibleName(dateText + u". Ubah tanggal pengeluaran"_s);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    for (QWidget *input : {static_cast<QWidget *>(m_dateButton), static_cast<QWidget *>(m_category),
                           static_cast<QWidget *>(m_method), static_cast<QWidget *>(m_cancel)})
        input->setEnabled(!m_saving);
    // Text fields become read-only instead of disabled, so what was entered stays legible and
    // selectable during the save.
    for (QLineEdit *field : {m_description, m_amount, m_vendor, m_receipt})
        field->setReadOnly(m_saving);
    m_save->setBusy(m_saving);
}

QCoro::Task<std::optional<QDate>> ExpenseEditorDialog::openDatePicker(QDate start)
{
    // The picker is a child of this editor and dies with it, so the QPointer tells after the wait
    // whether it still exists.
    QPointer dialog = new DatePickDialog(u"Pilih tanggal pengeluaran"_s, u"Tanggal pengeluaran"_s, start,
                                         QDate(2020, 1, 1), m_today, this);
    const std::optional<int> result = co_await openAndWait(dialog);
    std::optional<QDate> chosen;
    // An empty result compares unequal to Accepted, so a wait that ends without an answer counts
    // as a cancel.
    if (dialog && result == QDialog::Accepted)
        chosen = dialog->selectedDate();
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}

QCoro::Task<void> ExpenseEditorDialog::pickDate()
{
    if (m_saving)
        co_return;
    QPointer self(this);
    QCoro::Task<std::optional<QDate>> picking = m_pickDate(m_date);
    const std::optional<QDate> date = co_await std::move(picking);
    if (!self)
        co_return;
    // The bounds are checked again because a picker set from outside need not keep them. A
    // cancelled or out-of-range choice leaves the earlier date in place.
    if (date && date->isValid() && *date >= QDate(2020, 1, 1) && *date <= m_today)
        m_date = *date;
    render();
}

QCoro::Task<void> ExpenseEditorDialog::save()
{
    if (m_saving)
        co_return;
    // The inputs are read once, so the check and the request body work on the same values.
    const Expenses::Entry values = entry();
    const QString refusal = Expenses::entryRefusal(values);
    if (!refusal.isEmpty()) {
        // A refused entry returns before a request identifier is made and before anything is sent.
        m_error = refusal;
        render();
        co_return;
    }
    // Made once, on the first save that passes the checks; every retry in this editor reuses it.
    if (m_requestId.isEmpty())
        m_requestId = Expenses::newRequestId();
    QPointer self(this);
    // Set before the first suspension, so a second click during the request returns at the guard
    // above.
    m_saving = true;
    m_error.clear();
    render();
    QJsonObject body = Expenses::createBody(values, m_requestId);
    // The coroutine keeps its own copy of the client, because m_client would vanish if the dialog
    // were destroyed during the request.
    const ApiClient client = m_client;
    bool saved = false;
    try {
        co_await client.post(Expenses::expensesPath, std::move(body));
        saved = true;
    } catch (const std::exception &error) {
        // The request can fail after the dialog is gone, and writing m_error would then touch
        // freed memory.
        if (!self)
            co_return;
        m_error = ::errorText(error);
    }
    if (!self)
        co_return;
    // Cleared after success and failure alike, which unlocks the form; after a failure the inputs
    // and m_requestId are kept for the next try.
    m_saving = false;
    render();
    // Accepting comes last, since code reacting to it may dispose of the dialog and no member is
    // used afterwards.
    if (saved)
        accept();
}
