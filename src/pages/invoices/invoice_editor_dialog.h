#pragma once

#include "core/api/api_client.h"
#include "pages/cashier/checkout_key.h"
#include "pages/invoices/invoice_form.h"

#include <QCoroTask>
#include <QDialog>
#include <functional>

class AffixLineEdit;
class BusyButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// "Buat Tagihan Baru": an invoice made by hand, mostly to bring an older, partly paid bill into
// the system. The patient comes from the patient list and the service from the catalogue, whose
// master price is the invoice's amount and cannot be edited; what was paid before, a due date and
// a note complete it. Accepted once the portal has created the invoice.
class InvoiceEditorDialog final : public QDialog
{
    Q_OBJECT

public:
    // Opens a picker and hands back its choice; tests replace the pickers with these.
    using Picker = std::function<QCoro::Task<std::optional<QJsonObject>>()>;
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QDate start)>;

    explicit InvoiceEditorDialog(ApiClient api, QWidget *parent = nullptr);
    ~InvoiceEditorDialog() override;

    void setPickers(Picker patient, Picker service, DatePicker dueDate);
    void setToday(const QDate &today) { m_today = today; }

    const Billing::InvoiceForm &form() const { return m_form; }
    bool isSaving() const { return m_saving; }
    // The last save got no answer: the invoice may have been made.
    bool isOutcomeUnknown() const { return m_key.isOutcomeUnknown(); }
    const QString &errorMessage() const { return m_error; }
    // The summary box's lines, as shown.
    QString summaryText() const;

    QCoro::Task<void> pickPatient();
    QCoro::Task<void> pickService();
    QCoro::Task<void> pickDueDate();
    void clearDueDate();
    QCoro::Task<void> save();

protected:
    void reject() override;

private:
    QCoro::Task<std::optional<QJsonObject>> openPatientPicker();
    QCoro::Task<std::optional<QJsonObject>> openServicePicker();
    QCoro::Task<std::optional<QDate>> openDatePicker(QDate start);
    void render();

    ApiClient m_api;
    Picker m_pickPatient;
    Picker m_pickService;
    DatePicker m_pickDate;
    QDate m_today;
    Billing::InvoiceForm m_form;
    bool m_saving = false;
    bool m_picking = false;
    CheckoutKey m_key;
    QString m_error;

    QPushButton *m_patientField = nullptr;
    QLabel *m_patientTitle = nullptr;
    QLabel *m_patientLine = nullptr;
    QLabel *m_patientHelp = nullptr;
    QPushButton *m_serviceField = nullptr;
    QLabel *m_serviceTitle = nullptr;
    QLabel *m_serviceLine = nullptr;
    QLabel *m_serviceHelp = nullptr;
    AffixLineEdit *m_price = nullptr;
    AffixLineEdit *m_paidBefore = nullptr;
    QLabel *m_summaryPrice = nullptr;
    QLabel *m_summaryPaid = nullptr;
    QLabel *m_summaryRest = nullptr;
    QLabel *m_summaryStatus = nullptr;
    QPushButton *m_dueField = nullptr;
    QLabel *m_dueText = nullptr;
    QToolButton *m_clearDue = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_cancel = nullptr;
    BusyButton *m_save = nullptr;
};
