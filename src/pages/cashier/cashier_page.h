#pragma once

#include "core/api/api_client.h"
#include "pages/cashier/cashier_logic.h"
#include "pages/cashier/checkout_key.h"
#include "pages/cashier/payment_calculation.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class AffixLineEdit;
class BusyIndicator;
class HardShadowFrame;
class PageHeader;
class PaymentPanel;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class StatusPill;

namespace Icons {
class IconLabel;
}

// "Kasir / Transaksi", the point of sale: one patient, services with quantities, manual
// discounts, a voucher and points. The portal prices everything: after every change the page
// asks it for a quote and shows its figures. Sales are possible only while the portal reports an
// open cashier shift for this employee; otherwise the page shows its locked panel.
//
// The payment half of the summary: full payment or installment with its due date, one to five
// payment lines split into what goes to the bill and the change, and the checkout, which the
// portal records once even when the cashier has to send it again after a lost answer.
class CashierPage final : public QWidget
{
    Q_OBJECT

public:
    // From this width the sale and summary panels stand side by side.
    static constexpr int SideBySideWidth = 1100;
    // Typing waits this long after the last key before a quote is asked.
    static constexpr int QuoteDebounceMs = 350;

    CashierPage(ApiClient api, bool canChangeSettings, QWidget *parent = nullptr);
    ~CashierPage() override;

    // State as the page shows it.
    const QList<QJsonObject> &services() const { return m_services; }
    bool isLoadingServices() const { return m_servicesLoading; }
    const std::optional<QJsonObject> &context() const { return m_context; }
    const std::optional<QJsonObject> &patient() const { return m_patient; }
    const QList<Cashier::CartLine> &cart() const { return m_cart; }
    const std::optional<QJsonObject> &quote() const { return m_quote; }
    const QString &quoteError() const { return m_quoteError; }
    bool isCalculating() const { return m_calculating; }
    int quoteSequence() const { return m_quoteSequence; }
    const QString &pageMessage() const { return m_pageMessage; }
    bool isSideBySide() const { return m_sideBySide; }

    // True exactly when the context's "cashier_can_transact" is the boolean true.
    bool cashierCanTransact() const;
    // The context's "cashier_shift", or an empty object.
    QJsonObject cashierShift() const;
    QString patientName() const;
    QString patientNoRm() const;

    // The payment half's state.
    const QList<Cashier::PaymentPart> &paymentLines() const { return m_payments; }
    // Replaces the lines as given; the payment panel applies its rules before it calls this.
    void setPaymentLines(QList<Cashier::PaymentPart> lines);
    const QString &transactionType() const { return m_transactionType; }
    const std::optional<QDate> &dueDate() const { return m_dueDate; }
    // "Catatan transaksi", entered in the payment part.
    const QString &notes() const { return m_notes; }
    void setNotes(const QString &notes) { m_notes = notes; }
    bool isCheckingOut() const { return m_checkingOut; }
    // A checkout was sent and no answer came back: the portal may have recorded it.
    bool isCheckoutOutcomeUnknown() const { return m_checkoutKey.isOutcomeUnknown(); }
    PaymentPanel *paymentPanel() const { return m_paymentPanel; }
    // The payment part of the summary panel sits here, under the figures.
    QVBoxLayout *paymentArea() const { return m_paymentArea; }

    // The body of a quote or checkout for what is entered now ("action" is "quote" or
    // "checkout"; a checkout adds its "payments").
    QJsonObject payload(const QString &action) const;
    // The grand total on screen: the quote's, or before a quote the cart's gross.
    double displayedTotal() const;

    // Starts over: one empty cash line, empty cart, inputs and due date cleared, type "LUNAS";
    // the patient is forgotten unless kept. The context stays.
    void resetTransaction(bool keepPatient = false);
    // Asks the portal for the context again (the shift, the patient's points and SKTM); a quote
    // follows at once.
    void reloadContext();
    // Requests a quote as the cashier asked for it (not automatic): refusals and failures go to
    // the page message. Completes when the answer is applied or dropped.
    QCoro::Task<void> requestQuote();

    // Amount typed in Indonesian or plain form ("Rp 1.250.000", "1,5"); anything else is 0.
    static double number(const QString &input);
    // YYYY-MM-DD.
    static QString ymd(const QDate &date);

Q_SIGNALS:
    // The cashier asked to go to "Shift Kasir" from the locked panel.
    void shiftPageRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> loadServices();
    QCoro::Task<void> loadContext();
    void scheduleAutoQuote(bool immediate = false);
    QCoro::Task<void> calculate(bool automatic = false);
    QCoro::Task<QJsonObject> cashierGet(ApiQuery query) const;
    QCoro::Task<QJsonObject> cashierPost(QJsonObject body) const;
    QCoro::Task<void> pickPatient();
    QCoro::Task<void> pickService();
    QCoro::Task<void> openCashierSettings();
    QString blockReason() const;
    qint64 pointsBalance() const;
    QJsonObject settings() const;

    // The payment half.
    Cashier::PaymentCalculation paymentCalculation(double total) const;
    // The quote's "grand_total" (0 when absent), or nothing before a quote.
    std::optional<double> quotedTotal() const;
    void chooseTransactionType(const QString &type);
    void changePaymentMethod(qsizetype line, const QString &method);
    void editPaymentAmount(qsizetype line, const QString &text);
    void addPayment();
    void removePayment(qsizetype line);
    QCoro::Task<void> pickInstallmentDueDate();
    QCoro::Task<void> checkout();
    void renderPayment();

    void changeQuantity(qsizetype line, int delta);
    void removeLine(qsizetype line);
    void clearSinglePaymentAmount();

    QWidget *buildHeader();
    QWidget *buildMessageBox();
    QWidget *buildLockedView();
    QWidget *buildSalePanel();
    QWidget *buildSummaryPanel();
    QWidget *buildPatientSection();
    QWidget *buildServicesSection();
    QWidget *buildBenefitSection();
    void updateLayoutMode();

    void render();
    void renderHeader();
    void renderLocked();
    void renderPatient();
    void renderCart();
    void renderBenefits();
    void renderSummary();

    ApiClient m_api;
    bool m_canChangeSettings;

    QList<QJsonObject> m_services;
    bool m_servicesLoading = true;
    std::optional<QJsonObject> m_context;
    bool m_contextLoading = false;
    int m_contextSequence = 0;
    std::optional<QJsonObject> m_patient;
    QList<Cashier::CartLine> m_cart;
    bool m_cartChanged = true;
    std::optional<QJsonObject> m_quote;
    QString m_quoteError;
    bool m_calculating = false;
    int m_quoteSequence = 0;
    QTimer *m_quoteTimer;
    QString m_pageMessage;
    QString m_transactionType = QStringLiteral("LUNAS");
    std::optional<QDate> m_dueDate;
    QString m_notes;
    QList<Cashier::PaymentPart> m_payments{Cashier::PaymentPart{}};
    bool m_checkingOut = false;
    CheckoutKey m_checkoutKey;
    bool m_sideBySide = false;

    // Header and message.
    StatusPill *m_shiftPill = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QPushButton *m_settingsButton = nullptr;
    QPushButton *m_newTransactionButton = nullptr;
    QWidget *m_messageBox = nullptr;
    QLabel *m_messageLabel = nullptr;

    // Body: loading, locked or the sale.
    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingView = nullptr;
    QScrollArea *m_lockedView = nullptr;
    QLabel *m_lockedReason = nullptr;
    QLabel *m_lockedAttendance = nullptr;
    QWidget *m_saleView = nullptr;
    QWidget *m_wideView = nullptr;
    QScrollArea *m_saleScroll = nullptr;
    QScrollArea *m_summaryScroll = nullptr;
    QScrollArea *m_narrowScroll = nullptr;
    QVBoxLayout *m_narrowColumn = nullptr;
    QWidget *m_saleHolder = nullptr;
    QWidget *m_summaryHolder = nullptr;

    // 1. Pasien
    HardShadowFrame *m_patientBox = nullptr;
    QWidget *m_patientEmpty = nullptr;
    QWidget *m_patientChosen = nullptr;
    QLabel *m_patientAvatar = nullptr;
    QLabel *m_patientNameLabel = nullptr;
    QLabel *m_patientLine = nullptr;
    HardShadowFrame *m_patientSktmBox = nullptr;
    QLabel *m_patientSktmCount = nullptr;
    QLabel *m_patientSktmLead = nullptr;
    QWidget *m_patientSktmChips = nullptr;

    // 2. Layanan
    QPushButton *m_addServiceButton = nullptr;
    QVBoxLayout *m_cartRows = nullptr;
    QWidget *m_cartEmpty = nullptr;

    // 3. Potongan & Benefit
    HardShadowFrame *m_sktmBox = nullptr;
    QLabel *m_sktmTitle = nullptr;
    QLabel *m_sktmText = nullptr;
    QLabel *m_sktmApplied = nullptr;
    AffixLineEdit *m_discountPercent = nullptr;
    AffixLineEdit *m_discountAmount = nullptr;
    AffixLineEdit *m_voucherInput = nullptr;
    AffixLineEdit *m_pointsInput = nullptr;
    QLabel *m_pointsNote = nullptr;
    HardShadowFrame *m_statusBox = nullptr;
    BusyIndicator *m_statusBusy = nullptr;
    QLabel *m_statusText = nullptr;
    QLabel *m_quoteErrorLabel = nullptr;

    // Summary
    struct FigureRow
    {
        QWidget *row = nullptr;
        QLabel *label = nullptr;
        QLabel *value = nullptr;
    };
    FigureRow m_subtotalRow;
    FigureRow m_sktmRow;
    FigureRow m_percentRow;
    FigureRow m_amountRow;
    FigureRow m_voucherRow;
    FigureRow m_pointsRow;
    QLabel *m_totalValue = nullptr;
    QVBoxLayout *m_paymentArea = nullptr;
    PaymentPanel *m_paymentPanel = nullptr;
};
