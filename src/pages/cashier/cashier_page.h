#pragma once

#include "core/api/api_client.h"
#include "pages/cashier/cashier_model.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QWidget>

class HardShadowFrame;
class PaymentPanel;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class SalePanel;
class StatusPill;

// "Kasir / Transaksi", the point of sale: one patient, services with quantities, manual
// discounts, a voucher and points, then full payment or installment with one to five payment
// lines. The sale itself (the portal's quote, the payment rules, the checkout and its
// Idempotency-Key) is the CashierModel's; this view draws it and forwards what the cashier does.
// It also owns the dialogs: the pickers, the settings, the due date, the resend confirmation and
// the checkout's confirmation. Sales are possible only while the portal reports an open cashier
// shift for this employee; otherwise the page shows its locked panel.
class CashierPage final : public QWidget
{
    Q_OBJECT

public:
    // From this width the sale and summary panels stand side by side.
    static constexpr int SideBySideWidth = 1100;

    CashierPage(ApiClient api, bool canChangeSettings, QWidget *parent = nullptr);
    ~CashierPage() override;

    CashierModel *model() const { return m_model; }
    bool isSideBySide() const { return m_sideBySide; }
    PaymentPanel *paymentPanel() const { return m_paymentPanel; }

    // The sale as shown, read from the model, for the end-to-end roads that reach the page
    // through the shell; tests of the page itself read model().
    const std::optional<QJsonObject> &context() const { return m_model->context(); }
    bool isLoadingServices() const { return m_model->isLoadingServices(); }
    bool cashierCanTransact() const { return m_model->cashierCanTransact(); }
    QJsonObject cashierShift() const { return m_model->cashierShift(); }
    QString patientNoRm() const { return m_model->patientNoRm(); }
    const QList<Cashier::CartLine> &cart() const { return m_model->cart(); }
    bool isCalculating() const { return m_model->isCalculating(); }
    const std::optional<QJsonObject> &quote() const { return m_model->quote(); }
    const QString &quoteError() const { return m_model->quoteError(); }
    const QList<Cashier::PaymentPart> &paymentLines() const { return m_model->paymentLines(); }
    const std::optional<QDate> &dueDate() const { return m_model->dueDate(); }
    bool isCheckingOut() const { return m_model->isCheckingOut(); }
    bool isCheckoutOutcomeUnknown() const { return m_model->isCheckoutOutcomeUnknown(); }
    const QString &pageMessage() const { return m_model->pageMessage(); }

Q_SIGNALS:
    // The cashier asked to go to "Shift Kasir" from the locked panel.
    void shiftPageRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> pickPatient();
    QCoro::Task<void> pickService();
    QCoro::Task<void> openCashierSettings();
    QCoro::Task<void> pickInstallmentDueDate();
    QCoro::Task<bool> confirmResend(bool sameSale);
    QCoro::Task<bool> confirmChange(double change, double total);
    QCoro::Task<void> showSale(QJsonObject sale);

    QWidget *buildHeader();
    QWidget *buildMessageBox();
    QWidget *buildLockedView();
    QWidget *buildSummaryPanel();
    void updateLayoutMode();

    void render();
    void renderHeader();
    void renderLocked();
    void renderSummary();
    void renderPayment();

    CashierModel *m_model;
    bool m_canChangeSettings;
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
    SalePanel *m_salePanel = nullptr;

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
    PaymentPanel *m_paymentPanel = nullptr;
};
