/*
 * Builds the cashier page and redraws it from a CashierModel, which holds the sale. What the
 * cashier does goes to the model as calls, and the model's changed() signal brings control back to
 * render(), which picks one of three views (loading, locked, sale) and refreshes the figures.
 * Dialogs run as coroutines that wait for the cashier, then hand the choice to the model or,
 * during a checkout, return an answer the model is waiting for. The sale and summary parts are
 * built once and moved between a wide and a narrow layout as the page is resized. Widgets have to
 * exist before the first render(), and the dialog functions are set before the model starts
 * loading.
 */
#include "pages/cashier/cashier_page.h"

#include "core/api/api_number.h"
#include "core/format/format.h"
#include "pages/cashier/cashier_requests.h"
#include "pages/cashier/cashier_widgets.h"
#include "pages/cashier/change_confirm_dialog.h"
#include "pages/cashier/checkout_success_dialog.h"
#include "pages/cashier/due_date_dialog.h"
#include "pages/cashier/patient_picker_dialog.h"
#include "pages/cashier/payment_panel.h"
#include "pages/cashier/point_settings_dialog.h"
#include "pages/cashier/resend_confirm_dialog.h"
#include "pages/cashier/sale_panel.h"
#include "pages/cashier/service_picker_dialog.h"
#include "pages/payments/recorded_transaction_dialog.h"
#include "ui/busy_indicator.h"
#include "ui/centered_layout.h"
#include "ui/dialog_await.h"
#include "ui/flow_layout.h"
#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"
#include "ui/page_header.h"
#include "ui/status_pill.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace CashierWidgets;

namespace {

// The right margin of the page is pageMargin less ScrollBarRoom, because the columns below keep
// that room at their own right edge. The gap between the two wide columns is reduced in the same
// way.
constexpr int pageMargin = 24;
constexpr int panelSpacing = 20;
constexpr int lockedMaxWidth = 720;

// Icons of this page that the shared set does not name.
constexpr Icons::Code ReceiptLongIcon = 0xef6e; // receipt_long

// An absent key, or a value that apiNumber cannot read, counts as 0. renderSummary relies on this:
// it reads from an empty object while there is no quote, gets 0 for each discount and so hides
// those rows.
double amountOf(const QJsonObject &record, const QString &key)
{
    return apiNumber(record.value(key)).value_or(0.0);
}

} // namespace

// The model is a child of the page and goes away with it. The order of the body matters: render()
// touches widgets from all the build methods, so they are built first, then changed() is
// connected, and load() comes last so that its results find a page that can show them.
CashierPage::CashierPage(ApiClient api, bool canChangeSettings, QWidget *parent)
    : QWidget(parent)
    , m_model(new CashierModel(std::move(api), this))
    , m_canChangeSettings(canChangeSettings)
{
    setObjectName(u"cashierPage"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_body = new QStackedWidget;
    m_body->setObjectName(u"cashierBody"_s);

    m_loadingView = new QWidget;
    m_loadingView->setObjectName(u"loadingView"_s);
    auto *loadingLayout = new QVBoxLayout(m_loadingView);
    auto *indicator = new BusyIndicator;
    indicator->setObjectName(u"loadingIndicator"_s);
    indicator->setAccessibleName(u"Memuat"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);

    m_salePanel = new SalePanel(m_model);
    // The panel only reports the wish to pick; the page owns the dialog. The task's end needs no
    // handling here, hence the empty callback, with the page as its context.
    connect(m_salePanel, &SalePanel::patientPickRequested, this,
            [this] { QCoro::connect(pickPatient(), this, [] {}); });
    connect(m_salePanel, &SalePanel::servicePickRequested, this,
            [this] { QCoro::connect(pickService(), this, [] {}); });
    // The holders are what updateLayoutMode moves between the layouts. The panels inside them are
    // never rebuilt, so a resize does not lose what has been typed or where things stand.
    m_saleHolder = holderFor(m_salePanel, u"saleHolder"_s);
    m_summaryHolder = holderFor(buildSummaryPanel(), u"summaryHolder"_s);

    m_saleScroll = scrollColumn(u"saleScroll"_s);
    m_summaryScroll = scrollColumn(u"summaryScroll"_s);
    m_wideView = new QWidget;
    m_wideView->setObjectName(u"sideBySideView"_s);
    auto *wide = new QHBoxLayout(m_wideView);
    wide->setContentsMargins(0, 0, 0, 0);
    wide->setSpacing(panelSpacing - ScrollBarRoom);
    wide->addWidget(m_saleScroll, 7);
    wide->addWidget(m_summaryScroll, 4);

    m_narrowScroll = scrollColumn(u"stackedView"_s);
    auto *narrowContent = new QWidget;
    m_narrowColumn = new QVBoxLayout(narrowContent);
    m_narrowColumn->setContentsMargins(0, 0, 0, 0);
    m_narrowColumn->setSpacing(panelSpacing);
    // Both holders start in the narrow column and the wide view starts hidden. updateLayoutMode
    // expects this: it takes an m_saleScroll without the sale holder to mean that the narrow
    // layout is in place.
    m_narrowColumn->addWidget(m_saleHolder);
    m_narrowColumn->addWidget(m_summaryHolder);
    m_narrowColumn->addStretch(1);
    m_narrowScroll->setWidget(narrowContent);

    m_saleView = new QWidget;
    m_saleView->setObjectName(u"saleView"_s);
    auto *saleLayout = new QVBoxLayout(m_saleView);
    saleLayout->setContentsMargins(0, 0, 0, 0);
    // The wide and narrow views share one layout, and one of them is hidden at a time; a hidden
    // widget takes no space, so the other fills the view.
    saleLayout->addWidget(m_wideView);
    saleLayout->addWidget(m_narrowScroll);
    m_wideView->hide();

    m_body->addWidget(m_loadingView);
    m_body->addWidget(buildLockedView());
    m_body->addWidget(m_saleView);

    auto *top = new QWidget;
    auto *topColumn = new QVBoxLayout(top);
    // Gives back the ScrollBarRoom that the page's right margin lacks, so that the header and the
    // message box end pageMargin from the edge.
    topColumn->setContentsMargins(0, 0, ScrollBarRoom, 0);
    topColumn->setSpacing(16);
    topColumn->addWidget(buildHeader());
    topColumn->addWidget(buildMessageBox());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(pageMargin, pageMargin, pageMargin - ScrollBarRoom, pageMargin);
    column->setSpacing(16);
    column->addWidget(top);
    column->addWidget(m_body, 1);

    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    // Refresh works while the focus is inside this page, unlike the function keys below, which use
    // the whole window as their context.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, m_model, &CashierModel::reloadContext);
    // The page's main steps from anywhere in the window, the sidebar included: F2 the patient,
    // F3 a service, F9 the checkout. Each does what its button does, and only when it could.
    const auto shortcut = [this](Qt::Key key, auto action) {
        auto *keys = new QShortcut(QKeySequence(key), this);
        keys->setContext(Qt::WindowShortcut);
        connect(keys, &QShortcut::activated, this, action);
    };
    shortcut(Qt::Key_F2, [this] {
        // The window-wide key also arrives while the loading or locked view is up, so the current
        // view is checked before a dialog is opened.
        if (m_body->currentWidget() == m_saleView)
            QCoro::connect(pickPatient(), this, [] {});
    });
    shortcut(Qt::Key_F3, [this] {
        if (m_body->currentWidget() == m_saleView)
            QCoro::connect(pickService(), this, [] {});
    });
    shortcut(Qt::Key_F9, [this] {
        QAbstractButton *checkout = m_paymentPanel->checkoutButton();
        // Clicking the button, instead of calling the model, keeps F9 on the same path as the
        // mouse. The enabled state is the one from the last render, so a checkout that the button
        // refuses is refused here too.
        if (m_body->currentWidget() == m_saleView && checkout->isEnabled())
            checkout->click();
    });

    // The checkout asks the cashier through the page's dialogs.
    m_model->setResendConfirmation([this](bool sameSale) { return confirmResend(sameSale); });
    m_model->setSaleDisplay([this](QJsonObject sale) { return showSale(std::move(sale)); });
    m_model->setRecordedDisplay([this](QJsonObject transaction) {
        return RecordedTransactionDialog::ask(this, m_model->api(), std::move(transaction));
    });
    m_model->setChangeConfirmation([this](double change, double total) { return confirmChange(change, total); });
    connect(m_model, &CashierModel::changed, this, &CashierPage::render);

    // The first call settles the layout for the width the page has now; later widths arrive
    // through resizeEvent.
    updateLayoutMode();
    render();
    m_model->load();
}

CashierPage::~CashierPage() = default;

// ---- dialogs ----------------------------------------------------------------------------------

QCoro::Task<void> CashierPage::pickPatient()
{
    // The button and F2 both end up here, so the shift is checked once for both.
    if (!m_model->cashierCanTransact())
        co_return;
    // The page can be destroyed while the dialog is open, and the dialog, its child, goes with it.
    // Both are therefore held by QPointer and tested after the wait, before any member is touched.
    QPointer self(this);
    QPointer dialog = new PatientPickerDialog(m_model->api(), this);
    co_await openAndWait(dialog);
    if (!self || !dialog)
        co_return;
    // The choice is copied out before the dialog is scheduled for deletion. It alone decides what
    // follows: without a selected patient the model is left as it was, and the dialog's result
    // code is not looked at.
    const std::optional<QJsonObject> chosen = dialog->selectedPatient();
    dialog->deleteLater();
    if (chosen)
        m_model->choosePatient(*chosen);
}

QCoro::Task<void> CashierPage::pickService()
{
    // The dialog is handed the catalogue when it is created, so it is not opened while the
    // services are still loading.
    if (!m_model->cashierCanTransact() || m_model->isLoadingServices())
        co_return;
    QPointer self(this);
    QPointer dialog = new ServicePickerDialog(m_model->services(), this);
    co_await openAndWait(dialog);
    if (!self || !dialog)
        co_return;
    // As with the patient, the selection is taken before deleteLater. Each run adds one service;
    // picking the same one again raises the quantity on its line.
    const std::optional<QJsonObject> chosen = dialog->selectedService();
    dialog->deleteLater();
    if (chosen)
        m_model->addService(*chosen);
}

QCoro::Task<void> CashierPage::openCashierSettings()
{
    // Without the context the clinic's settings are unknown: the form would show the defaults,
    // and saving them would switch points off for the whole clinic.
    if (!m_canChangeSettings || !m_model->context())
        co_return;
    QPointer self(this);
    QPointer dialog =
        new PointSettingsDialog(Cashier::cashierPoster(m_model->api()), m_model->settings(), this);
    // Only the result code is needed here, so a dialog that is already gone does not end the
    // method early. An empty result compares unequal to Accepted and leads to no reload.
    const std::optional<int> result = co_await openAndWait(dialog);
    if (!self)
        co_return;
    if (dialog)
        dialog->deleteLater();
    // The page keeps no copy of the settings. After a save the context is fetched again, and the
    // new settings and a fresh quote come with it.
    if (result == QDialog::Accepted)
        m_model->reloadContext();
}

QCoro::Task<void> CashierPage::pickInstallmentDueDate()
{
    // A due date belongs to an installment sale; for another type the request is ignored.
    if (m_model->transactionType() != Cashier::Installment)
        co_return;
    QPointer self(this);
    const QDate today = QDate::currentDate();
    // Starts from the date already chosen, or a week from today, and never before today, which is
    // also the lower limit. On 10 March 2026 without a date the dialog opens at 17 March 2026 and
    // allows up to 31 December 2031; a stored 5 March would be raised to 10 March.
    QDate initial = m_model->dueDate().value_or(today.addDays(7));
    if (initial < today)
        initial = today;
    QPointer dialog = new DueDateDialog(initial, today, QDate(today.year() + 5, 12, 31), this);
    const std::optional<int> result = co_await openAndWait(dialog);
    if (!self || !dialog)
        co_return;
    // The date is read from the dialog, so this has to come before deleteLater, and a cancelled
    // dialog leaves the earlier due date in place.
    if (result == QDialog::Accepted)
        m_model->setDueDate(dialog->selectedDate());
    dialog->deleteLater();
}

// The model waits for this answer before it sends a checkout again. A page that has gone, or a
// dialog that ended without a result, counts as no, so a doubtful case never leads to a second
// send.
QCoro::Task<bool> CashierPage::confirmResend(bool sameSale)
{
    QPointer self(this);
    QPointer dialog = new ResendConfirmDialog(sameSale, this);
    const std::optional<int> confirmed = co_await openAndWait(dialog);
    if (!self)
        co_return false;
    if (dialog)
        dialog->deleteLater();
    co_return confirmed == QDialog::Accepted;
}

// Asked by the model when the change is above both the bill and Rp 1.000.000. For a bill of
// 150.000, cash typed as 1.500.000 gives change of 1.350.000 and brings up this question. As in
// confirmResend, anything but Accepted means the checkout is not sent.
QCoro::Task<bool> CashierPage::confirmChange(double change, double total)
{
    QPointer self(this);
    QPointer dialog = new ChangeConfirmDialog(change, total, this);
    const std::optional<int> confirmed = co_await openAndWait(dialog);
    if (!self)
        co_return false;
    if (dialog)
        dialog->deleteLater();
    co_return confirmed == QDialog::Accepted;
}

// The sale is taken by value because the coroutine is suspended while the dialog is open and a
// reference could outlive its object. The model waits for this task, so the next sale starts after
// the dialog is closed.
QCoro::Task<void> CashierPage::showSale(QJsonObject sale)
{
    QPointer self(this);
    QPointer dialog = new CheckoutSuccessDialog(sale, this);
    co_await openAndWait(dialog);
    if (self && dialog)
        dialog->deleteLater();
}

// ---- building ---------------------------------------------------------------------------------

QWidget *CashierPage::buildHeader()
{
    m_shiftPill = new StatusPill(u"SHIFT TERKUNCI"_s, false, true);
    m_shiftPill->setObjectName(u"shiftPill"_s);

    m_refreshButton = Theme::outlinedButton(u"Refresh Shift"_s, Icons::Refresh);
    m_refreshButton->setObjectName(u"refreshShiftButton"_s);
    connect(m_refreshButton, &QPushButton::clicked, m_model, &CashierModel::reloadContext);

    // The pill stands in the middle of the buttons' height.
    auto *pillHolder = new QWidget;
    auto *pillColumn = new QVBoxLayout(pillHolder);
    pillColumn->setContentsMargins(0, 0, 0, 0);
    pillColumn->addWidget(m_shiftPill, 0, Qt::AlignVCenter);
    pillHolder->setMinimumHeight(m_refreshButton->sizeHint().height());

    QList<QWidget *> actions{pillHolder, m_refreshButton};
    // Without the right to change settings the button is not created at all, which is why
    // renderHeader tests the pointer before using it.
    if (m_canChangeSettings) {
        m_settingsButton = Theme::outlinedButton(u"Pengaturan Kasir"_s, Icons::Settings);
        m_settingsButton->setObjectName(u"cashierSettingsButton"_s);
        connect(m_settingsButton, &QPushButton::clicked, this,
                [this] { QCoro::connect(openCashierSettings(), this, [] {}); });
        actions.append(m_settingsButton);
    }
    m_newTransactionButton = Theme::filledButton(u"Transaksi Baru"_s, Icons::Add);
    m_newTransactionButton->setObjectName(u"newTransactionButton"_s);
    // The lambda fixes the argument: connected directly, the clicked signal would pass its checked
    // flag as keepPatient. False means the patient is forgotten as well.
    connect(m_newTransactionButton, &QPushButton::clicked, m_model,
            [this] { m_model->resetTransaction(false); });
    actions.append(m_newTransactionButton);

    auto *header = new PageHeader(
        u"Kasir / Transaksi"_s,
        u"Buat satu transaksi untuk beberapa layanan, terapkan potongan/voucher/poin, lalu bayar dengan satu atau beberapa metode sekaligus."_s,
        actions);
    header->setObjectName(u"cashierHeader"_s);
    return header;
}

// The frame and its label are kept in members because renderHeader fills them and hides the box
// while the model has no message. The text can be selected with the mouse, so a failure can be
// copied.
QWidget *CashierPage::buildMessageBox()
{
    HardShadowFrame *frame = box(Theme::ErrorBox, 1.4, 0, 4);
    frame->setObjectName(u"pageMessageBox"_s);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(new Icons::IconLabel(Icons::ErrorOutline, 22, Theme::Error), 0, Qt::AlignTop);
    m_messageLabel = textLabel(QString(), Theme::body(14, 700));
    m_messageLabel->setObjectName(u"pageMessage"_s);
    m_messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_messageLabel, 1);
    m_messageBox = frame;
    return frame;
}

// The reason and attendance labels are created empty and filled by renderLocked. The rest of the
// panel is fixed text and two buttons.
QWidget *CashierPage::buildLockedView()
{
    HardShadowFrame *panel = box(Theme::Accent, 1.5, 5, 4);
    panel->setObjectName(u"lockedPanel"_s);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(12);

    auto *badge = box(Theme::Surface, 1.5, 3, 4);
    badge->setFixedSize(64, 64);
    auto *badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new Icons::IconLabel(Icons::LockClock, 36), 0, Qt::AlignCenter);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(4);

    QLabel *title = Theme::headingLabel(u"KASIR TERKUNCI"_s, 26, 900);
    title->setObjectName(u"lockedTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    m_lockedReason = textLabel(QString(), Theme::body(16, 800));
    m_lockedReason->setObjectName(u"lockedReason"_s);
    m_lockedReason->setAlignment(Qt::AlignCenter);
    column->addWidget(m_lockedReason);

    m_lockedAttendance = textLabel(QString(), Theme::body(13.5, 600), Theme::Muted);
    m_lockedAttendance->setObjectName(u"lockedAttendance"_s);
    m_lockedAttendance->setAlignment(Qt::AlignCenter);
    column->addWidget(m_lockedAttendance);

    QLabel *instruction = textLabel(
        u"Buka menu Shift Kasir di sidebar. Absensi tidak menjadi syarat. Verifikasi ID Karyawan dan password Vevozivi Reruvo yang memiliki akses Zadeduduro System, lalu kembali ke Kasir / Transaksi."_s,
        Theme::body(14, 500));
    instruction->setObjectName(u"lockedInstruction"_s);
    instruction->setAlignment(Qt::AlignCenter);
    column->addWidget(instruction);
    column->addSpacing(6);

    auto *recheck = Theme::filledButton(u"Cek Ulang Status Shift"_s, Icons::Refresh);
    recheck->setObjectName(u"recheckShiftButton"_s);
    // Nothing here switches the view. When the reloaded context allows transactions, the model's
    // changed() leads to render(), which then shows the sale.
    connect(recheck, &QPushButton::clicked, m_model, &CashierModel::reloadContext);
    auto *toShift = Theme::outlinedButton(u"Buka Shift Kasir"_s, Icons::LockClock);
    toShift->setObjectName(u"openShiftPageButton"_s);
    // The page does not navigate itself; it emits a signal and leaves opening the shift page to
    // whoever is connected.
    connect(toShift, &QPushButton::clicked, this, &CashierPage::shiftPageRequested);
    auto *buttons = new QWidget;
    auto *buttonFlow = new FlowLayout(buttons, 10);
    buttonFlow->addWidget(recheck);
    buttonFlow->addWidget(toShift);
    column->addWidget(buttons, 0, Qt::AlignHCenter);

    auto *content = new QWidget;
    content->setObjectName(u"lockedContent"_s);
    auto *centred = new CenteredLayout(content, lockedMaxWidth);
    centred->setContentsMargins(0, 8, ScrollBarRoom, 8);
    centred->addWidget(panel);

    m_lockedView = scrollColumn(u"lockedView"_s);
    m_lockedView->setWidget(content);
    return m_lockedView;
}

// Lays out the figures, the total and the payment panel with empty values; renderSummary and
// renderPayment fill them. A discount row keeps its place in the column while hidden, so the order
// stays the same whichever discounts apply.
QWidget *CashierPage::buildSummaryPanel()
{
    HardShadowFrame *card = Theme::makeCard(nullptr, true);
    card->setObjectName(u"summaryPanel"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(CardPadding, CardPadding, CardPadding, CardPadding);
    column->setSpacing(10);
    column->addWidget(sectionTitle(u"Ringkasan Transaksi"_s, ReceiptLongIcon));
    column->addSpacing(4);

    // Creates one row and stores its widgets in the FigureRow member passed in, so that rendering
    // can reach them later. The value label is named after the row: "subtotalRow" gives
    // "subtotalRowValue".
    const auto figure = [column](FigureRow &row, const QString &objectName, bool muted) {
        row.row = new QWidget;
        row.row->setObjectName(objectName);
        auto *layout = new QHBoxLayout(row.row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        const QColor color = muted ? Theme::Muted : Theme::Ink;
        row.label = textLabel(QString(), Theme::body(14, muted ? 600 : 700), color);
        row.value = textLabel(QString(), Theme::body(14, 800), color, false);
        row.value->setObjectName(objectName + u"Value"_s);
        row.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(row.label, 1);
        layout->addWidget(row.value);
        column->addWidget(row.row);
    };
    figure(m_subtotalRow, u"subtotalRow"_s, false);
    m_subtotalRow.label->setText(u"Subtotal"_s);
    figure(m_sktmRow, u"sktmDiscountRow"_s, true);
    m_sktmRow.label->setText(u"Potongan SKTM"_s);
    // This label is not set here, nor are those of the voucher and points rows, because they
    // contain the percentage, code or points of the current quote.
    figure(m_percentRow, u"percentDiscountRow"_s, true);
    figure(m_amountRow, u"amountDiscountRow"_s, true);
    m_amountRow.label->setText(u"Potongan nominal"_s);
    figure(m_voucherRow, u"voucherRow"_s, true);
    figure(m_pointsRow, u"pointsRow"_s, true);

    auto *divider = new QFrame;
    divider->setFixedHeight(2);
    divider->setStyleSheet(u"background: %1;"_s.arg(Theme::Ink.name()));
    column->addSpacing(2);
    column->addWidget(divider);
    column->addSpacing(4);

    HardShadowFrame *total = box(Theme::Accent, 1.5, 3, 4);
    total->setObjectName(u"totalBox"_s);
    auto *totalRow = new QHBoxLayout(total);
    totalRow->setContentsMargins(16, 12, 16, 12);
    totalRow->setSpacing(12);
    totalRow->addWidget(Theme::headingLabel(u"TOTAL"_s, 20, 900), 0, Qt::AlignVCenter);
    m_totalValue = new QLabel;
    m_totalValue->setObjectName(u"totalValue"_s);
    m_totalValue->setFont(Theme::heading(26, 900));
    m_totalValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalRow->addWidget(m_totalValue, 1);
    column->addWidget(total);

    // The payment part of the summary sits under the figures.
    auto *payment = new QWidget;
    payment->setObjectName(u"paymentArea"_s);
    auto *paymentArea = new QVBoxLayout(payment);
    paymentArea->setContentsMargins(0, 6, 0, 0);
    paymentArea->setSpacing(12);
    column->addWidget(payment);

    m_paymentPanel = new PaymentPanel;
    paymentArea->addWidget(m_paymentPanel);
    // The panel knows nothing of the model. Plain edits go straight from its signals to the model,
    // while the due date and the checkout go through lambdas because they are coroutines.
    connect(m_paymentPanel, &PaymentPanel::typeChosen, m_model, &CashierModel::chooseTransactionType);
    connect(m_paymentPanel, &PaymentPanel::methodChosen, m_model, &CashierModel::changePaymentMethod);
    connect(m_paymentPanel, &PaymentPanel::amountEdited, m_model, &CashierModel::editPaymentAmount);
    connect(m_paymentPanel, &PaymentPanel::addLineRequested, m_model, &CashierModel::addPayment);
    connect(m_paymentPanel, &PaymentPanel::removeLineRequested, m_model, &CashierModel::removePayment);
    connect(m_paymentPanel, &PaymentPanel::notesEdited, m_model, &CashierModel::setNotes);
    connect(m_paymentPanel, &PaymentPanel::dueDateRequested, this,
            [this] { QCoro::connect(pickInstallmentDueDate(), this, [] {}); });
    connect(m_paymentPanel, &PaymentPanel::checkoutRequested, this,
            [this] { QCoro::connect(m_model->checkout(), this, [] {}); });
    return card;
}

// ---- layout -----------------------------------------------------------------------------------

void CashierPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayoutMode();
}

// Moves the two holders when the width crosses SideBySideWidth; a width exactly at the limit is
// side by side. The current layout is read from where the sale holder really sits, so repeated
// calls at the same side of the limit return at once without moving anything.
void CashierPage::updateLayoutMode()
{
    const bool sideBySide = width() >= SideBySideWidth;
    const bool placed = m_saleScroll->widget() == m_saleHolder;
    if (sideBySide == placed)
        return;
    m_sideBySide = sideBySide;
    if (sideBySide) {
        // The holders leave the narrow column before the scroll areas take them, so that no holder
        // is managed by two places at once.
        m_narrowColumn->removeWidget(m_saleHolder);
        m_narrowColumn->removeWidget(m_summaryHolder);
        m_saleScroll->setWidget(m_saleHolder);
        m_summaryScroll->setWidget(m_summaryHolder);
        m_narrowScroll->hide();
        m_wideView->show();
    } else {
        // takeWidget gives the holder back without deleting it, which a scroll area would
        // otherwise do when its widget is replaced or when it is destroyed itself.
        m_saleScroll->takeWidget();
        m_summaryScroll->takeWidget();
        // Positions 0 and 1 put the holders ahead of the stretch at the end of the column, with
        // the sale above the summary.
        m_narrowColumn->insertWidget(0, m_saleHolder);
        m_narrowColumn->insertWidget(1, m_summaryHolder);
        // A widget is hidden when its parent changes, so the holders have to be shown again
        // explicitly.
        m_saleHolder->show();
        m_summaryHolder->show();
        m_wideView->hide();
        m_narrowScroll->show();
    }
}

// ---- rendering --------------------------------------------------------------------------------

void CashierPage::render()
{
    renderHeader();
    const bool canTransact = m_model->cashierCanTransact();
    // The loading view is for the first load only: once there is a context, a refresh leaves the
    // current view in place. If that first load fails, there is no context and nothing loading, so
    // cashierCanTransact() is false and the locked view appears with its button to check again.
    if (!m_model->context() && m_model->isLoadingContext()) {
        m_body->setCurrentWidget(m_loadingView);
    } else if (!canTransact) {
        renderLocked();
        m_body->setCurrentWidget(m_lockedView);
    } else {
        m_body->setCurrentWidget(m_saleView);
    }
    // The sale's widgets follow the state even while hidden, so that they are right when the
    // shift opens.
    m_salePanel->render();
    renderSummary();
    renderPayment();
}

void CashierPage::renderHeader()
{
    const bool canTransact = m_model->cashierCanTransact();
    m_shiftPill->setStatus(canTransact ? u"SHIFT AKTIF"_s : u"SHIFT TERKUNCI"_s, canTransact, !canTransact);
    // Disabled during a checkout, so that the button cannot clear the sale while its answer is
    // awaited.
    m_newTransactionButton->setEnabled(canTransact && !m_model->isCheckingOut());
    if (m_settingsButton)
        m_settingsButton->setEnabled(m_model->context().has_value());
    m_messageLabel->setText(m_model->pageMessage());
    m_messageBox->setVisible(!m_model->pageMessage().isEmpty());
}

void CashierPage::renderLocked()
{
    m_lockedReason->setText(m_model->blockReason());
    const std::optional<QJsonObject> &context = m_model->context();
    // The record sits in an object of the same name, "attendance" within "attendance". If either
    // level is missing, toObject() gives an empty object, and an empty status is then shown as
    // "Belum ada".
    const QJsonObject attendance =
        context ? context->value(u"attendance"_s).toObject().value(u"attendance"_s).toObject()
                : QJsonObject();
    const QString status = valueText(attendance.value(u"status_label"_s));
    m_lockedAttendance->setText(u"Absensi: "_s + (status.isEmpty() ? u"Belum ada"_s : status) +
                                u" \u00B7 Check-in "_s + fmtDateTime(attendance.value(u"check_in"_s)));
}

void CashierPage::renderSummary()
{
    // An empty object stands in for a missing quote, so the reads below need no checks of their
    // own. The separate flag is needed for the subtotal and total, which fall back to the cart's
    // gross instead of 0.
    const QJsonObject quote = m_model->quote().value_or(QJsonObject());
    const bool quoted = m_model->quote().has_value();
    m_subtotalRow.value->setText(Cashier::rupiahText(quoted ? amountOf(quote, u"gross_amount"_s)
                                                            : Cashier::cartGross(m_model->cart())));

    // The portal gives discounts as positive amounts and they are shown as deductions: 25000 is
    // passed on as -25000. At 0 or below the row is hidden and its old text stays, which does no
    // harm because the next positive amount overwrites it.
    const auto discount = [](FigureRow &row, double amount) {
        row.row->setVisible(amount > 0);
        if (amount > 0)
            row.value->setText(Cashier::rupiahText(-amount));
    };
    discount(m_sktmRow, amountOf(quote, u"sktm_discount_amount"_s));
    m_percentRow.label->setText(u"Potongan "_s + valueText(quote.value(u"manual_discount_percent"_s)) +
                                u"%"_s);
    discount(m_percentRow, amountOf(quote, u"manual_percent_amount"_s));
    discount(m_amountRow, amountOf(quote, u"manual_discount_amount"_s));
    // Without a voucher this is an empty object: its amount reads as 0 and the row is hidden,
    // whatever the label says.
    const QJsonObject voucher = quote.value(u"voucher"_s).toObject();
    m_voucherRow.label->setText(u"Voucher "_s + valueText(voucher.value(u"code"_s)));
    discount(m_voucherRow, amountOf(voucher, u"amount"_s));
    m_pointsRow.label->setText(u"Poin ("_s + valueText(quote.value(u"points_used"_s)) + u" poin)"_s);
    discount(m_pointsRow, amountOf(quote, u"points_discount_amount"_s));

    // The total is taken from the quote and not added up from the rows above, since the portal
    // does the pricing.
    m_totalValue->setText(Cashier::rupiahText(quoted ? amountOf(quote, u"grand_total"_s)
                                                     : Cashier::cartGross(m_model->cart())));
}

void CashierPage::renderPayment()
{
    // The panel gets everything in one View and draws from that alone. The same total goes into
    // both view.total and the calculation, so what is still owed or given as change matches the
    // bill shown, including before a quote, when the cart's gross is used.
    PaymentPanel::View view;
    view.type = m_model->transactionType();
    view.dueDate = m_model->dueDate();
    view.lines = m_model->paymentLines();
    view.total = m_model->displayedTotal();
    view.calculation = m_model->paymentCalculation(view.total);
    view.shift = m_model->cashierShift();
    view.notes = m_model->notes();
    // The model could ask for a missing quote itself, but the panel is told that a checkout is
    // possible only once a quote is there and no checkout is running.
    view.canCheckout = m_model->quote().has_value() && !m_model->isCheckingOut();
    view.checkingOut = m_model->isCheckingOut();
    m_paymentPanel->render(view);
}
