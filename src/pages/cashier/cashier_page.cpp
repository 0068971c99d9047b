#include "pages/cashier/cashier_page.h"

#include "core/api/api_exception.h"
#include "core/api/api_number.h"
#include "core/api/path_fallback.h"
#include "core/format/format.h"
#include "core/json/record_read.h"
#include "pages/cashier/affix_line_edit.h"
#include "pages/cashier/checkout_success_dialog.h"
#include "pages/cashier/due_date_dialog.h"
#include "pages/cashier/patient_picker_dialog.h"
#include "pages/cashier/payment_panel.h"
#include "pages/cashier/point_settings_dialog.h"
#include "pages/cashier/resend_confirm_dialog.h"
#include "pages/cashier/service_picker_dialog.h"
#include "ui/busy_indicator.h"
#include "ui/centered_layout.h"
#include "ui/dialog_await.h"
#include "ui/flow_layout.h"
#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"
#include "ui/page_header.h"
#include "ui/status_pill.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString servicesPath = u"/api/v1/services.php"_s;
const QString cashierBase = u"/api/v1/ms/cashier"_s;
const QString defaultBlockReason = u"Shift Kasir belum dibuka."_s;
const QString unknownOutcomeNote =
    u"Transaksi mungkin sudah tercatat walaupun server tidak menjawab. Periksa menu Riwayat Transaksi sebelum mengirim ulang; transaksi yang sama dikirim ulang dengan kode yang sama sehingga tidak tercatat dua kali."_s;

constexpr int pageMargin = 24;
constexpr int panelSpacing = 20;
constexpr int cardPadding = 20;
constexpr int lockedMaxWidth = 720;
// The scrolling columns reach into the page's right margin by this much, so that their scroll
// bars sit beside the cards while the cards line up with the header.
constexpr int scrollBarRoom = 14;

// Icons of this page that the shared set does not name.
constexpr Icons::Code RemoveIcon = 0xe15b;       // remove
constexpr Icons::Code PersonSearchIcon = 0xf106; // person_search
constexpr Icons::Code DiscountIcon = 0xe54e;     // local_offer
constexpr Icons::Code VerifiedIcon = 0xef76;     // verified
constexpr Icons::Code ReceiptLongIcon = 0xef6e;  // receipt_long
constexpr Icons::Code StorefrontIcon = 0xea12;   // storefront

constexpr QColor paleGreen{0xDC, 0xF1, 0xE2};
constexpr QColor paleGrey{0xF1, 0xEF, 0xE8};
constexpr QColor paleYellow{0xFF, 0xF1, 0xC2};
constexpr QColor positiveInk{0x1E, 0x6B, 0x3A};

// A box that runs an action when it is clicked or, with the keyboard focus, on Space or Enter.
class ClickableFrame final : public HardShadowFrame
{
public:
    explicit ClickableFrame(std::function<void()> action, QWidget *parent = nullptr)
        : HardShadowFrame(parent)
        , m_action(std::move(action))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action)
            m_action();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && m_action) {
            m_action();
            return;
        }
        HardShadowFrame::keyPressEvent(event);
    }
    // A darker fill marks the keyboard focus without changing the box's size.
    void focusInEvent(QFocusEvent *event) override
    {
        m_restingFill = fillColor();
        setFillColor(m_restingFill.darker(112));
        HardShadowFrame::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        if (m_restingFill.isValid())
            setFillColor(m_restingFill);
        HardShadowFrame::focusOutEvent(event);
    }

private:
    std::function<void()> m_action;
    QColor m_restingFill;
};

HardShadowFrame *box(const QColor &fill, qreal border = 1.4, int shadow = 0, qreal radius = 4)
{
    auto *frame = new HardShadowFrame;
    frame->setFillColor(fill);
    frame->setBorderWidth(border);
    frame->setShadowOffset(shadow);
    frame->setRadius(radius);
    return frame;
}

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color = Theme::Ink, bool wrap = true)
{
    auto *label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(wrap);
    if (color != Theme::Ink)
        label->setStyleSheet(u"color: %1;"_s.arg(color.name()));
    return label;
}

// "1. Pasien": a small pink square with the icon, then the title in the heading face.
QWidget *sectionTitle(const QString &title, Icons::Code icon)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *square = box(Theme::Pink, 1.4, 0, 3);
    square->setFixedSize(28, 28);
    auto *squareLayout = new QVBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(new Icons::IconLabel(icon, 17), 0, Qt::AlignCenter);
    layout->addWidget(square);
    QLabel *text = Theme::headingLabel(title, 17, 900);
    text->setWordWrap(false);
    layout->addWidget(text, 1);
    return row;
}

QWidget *labelledField(const QString &label, QWidget *field, QLabel *note = nullptr)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(Theme::fieldLabel(label));
    column->addWidget(field);
    if (note)
        column->addWidget(note);
    return holder;
}

AffixLineEdit *amountField(const QString &objectName)
{
    auto *field = new AffixLineEdit;
    field->setObjectName(objectName);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

QScrollArea *scrollColumn(const QString &objectName)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// A panel card and the room under it, so that a short card does not stretch in a tall column.
QWidget *holderFor(QWidget *card, const QString &objectName)
{
    auto *holder = new QWidget;
    holder->setObjectName(objectName);
    auto *column = new QVBoxLayout(holder);
    // Room for the card's hard shadow and, at the right, for the column's scroll bar, which
    // would otherwise touch the shadow.
    column->setContentsMargins(0, 0, scrollBarRoom, 2);
    column->setSpacing(0);
    column->addWidget(card);
    column->addStretch(1);
    return holder;
}

// The rounded chip of a covered service: a label that paints its own pill, so that the ends stay
// round at any height.
class Chip final : public QLabel
{
public:
    explicit Chip(const QString &text)
        : QLabel(text)
    {
        setObjectName(u"sktmServiceChip"_s);
        setFont(Theme::body(12, 700));
        setAlignment(Qt::AlignCenter);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 8};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Theme::Ink, 1));
        painter.setBrush(Theme::White);
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.setPen(Theme::Ink);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

double amountOf(const QJsonObject &record, const QString &key)
{
    return apiNumber(record.value(key)).value_or(0.0);
}

} // namespace

CashierPage::CashierPage(ApiClient api, bool canChangeSettings, QWidget *parent)
    : QWidget(parent)
    , m_api(std::move(api))
    , m_canChangeSettings(canChangeSettings)
    , m_quoteTimer(new QTimer(this))
{
    setObjectName(u"cashierPage"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_quoteTimer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early, that is before the typing pause has passed.
    m_quoteTimer->setTimerType(Qt::PreciseTimer);
    connect(m_quoteTimer, &QTimer::timeout, this, [this] { QCoro::connect(calculate(true), this, [] {}); });

    m_body = new QStackedWidget;
    m_body->setObjectName(u"cashierBody"_s);

    m_loadingView = new QWidget;
    m_loadingView->setObjectName(u"loadingView"_s);
    auto *loadingLayout = new QVBoxLayout(m_loadingView);
    auto *indicator = new BusyIndicator;
    indicator->setObjectName(u"loadingIndicator"_s);
    indicator->setAccessibleName(u"Memuat"_s);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);

    m_saleHolder = holderFor(buildSalePanel(), u"saleHolder"_s);
    m_summaryHolder = holderFor(buildSummaryPanel(), u"summaryHolder"_s);

    m_saleScroll = scrollColumn(u"saleScroll"_s);
    m_summaryScroll = scrollColumn(u"summaryScroll"_s);
    m_wideView = new QWidget;
    m_wideView->setObjectName(u"sideBySideView"_s);
    auto *wide = new QHBoxLayout(m_wideView);
    wide->setContentsMargins(0, 0, 0, 0);
    wide->setSpacing(panelSpacing - scrollBarRoom);
    wide->addWidget(m_saleScroll, 7);
    wide->addWidget(m_summaryScroll, 4);

    m_narrowScroll = scrollColumn(u"stackedView"_s);
    auto *narrowContent = new QWidget;
    m_narrowColumn = new QVBoxLayout(narrowContent);
    m_narrowColumn->setContentsMargins(0, 0, 0, 0);
    m_narrowColumn->setSpacing(panelSpacing);
    m_narrowColumn->addWidget(m_saleHolder);
    m_narrowColumn->addWidget(m_summaryHolder);
    m_narrowColumn->addStretch(1);
    m_narrowScroll->setWidget(narrowContent);

    m_saleView = new QWidget;
    m_saleView->setObjectName(u"saleView"_s);
    auto *saleLayout = new QVBoxLayout(m_saleView);
    saleLayout->setContentsMargins(0, 0, 0, 0);
    saleLayout->addWidget(m_wideView);
    saleLayout->addWidget(m_narrowScroll);
    m_wideView->hide();

    m_body->addWidget(m_loadingView);
    m_body->addWidget(buildLockedView());
    m_body->addWidget(m_saleView);

    auto *top = new QWidget;
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 0, scrollBarRoom, 0);
    topColumn->setSpacing(16);
    topColumn->addWidget(buildHeader());
    topColumn->addWidget(buildMessageBox());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(pageMargin, pageMargin, pageMargin - scrollBarRoom, pageMargin);
    column->setSpacing(16);
    column->addWidget(top);
    column->addWidget(m_body, 1);

    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, &CashierPage::reloadContext);

    updateLayoutMode();
    render();
    QCoro::connect(loadServices(), this, [] {});
    reloadContext();
}

CashierPage::~CashierPage() = default;

// ---- state readers ----------------------------------------------------------------------------

bool CashierPage::cashierCanTransact() const
{
    if (!m_context)
        return false;
    const QJsonValue flag = m_context->value(u"cashier_can_transact"_s);
    return flag.isBool() && flag.toBool();
}

QJsonObject CashierPage::cashierShift() const
{
    return m_context ? m_context->value(u"cashier_shift"_s).toObject() : QJsonObject();
}

QString CashierPage::patientName() const
{
    return m_patient ? valueText(m_patient->value(u"nama_pasien"_s)) : QString();
}

QString CashierPage::patientNoRm() const
{
    return m_patient ? valueText(m_patient->value(u"no_rm"_s)) : QString();
}

QString CashierPage::blockReason() const
{
    const QString reason = m_context ? valueText(m_context->value(u"cashier_block_reason"_s)) : QString();
    return reason.isEmpty() ? defaultBlockReason : reason;
}

qint64 CashierPage::pointsBalance() const
{
    return m_context ? Cashier::asInt(m_context->value(u"points_balance"_s)) : 0;
}

QJsonObject CashierPage::settings() const
{
    return m_context ? m_context->value(u"settings"_s).toObject() : QJsonObject();
}

void CashierPage::setPaymentLines(QList<Cashier::PaymentPart> lines)
{
    m_payments = std::move(lines);
    render();
}

double CashierPage::number(const QString &input)
{
    return parseAmount(input);
}

QString CashierPage::ymd(const QDate &date)
{
    return Cashier::ymd(date);
}

QJsonObject CashierPage::payload(const QString &action) const
{
    Cashier::SaleForm form;
    form.noRm = patientNoRm();
    form.patientName = patientName();
    form.cart = m_cart;
    form.discountPercent = m_discountPercent->text();
    form.discountAmount = m_discountAmount->text();
    form.voucherCode = m_voucherInput->text();
    form.pointsRedeem = m_pointsInput->text();
    form.transactionType = m_transactionType;
    form.dueDate = m_dueDate;
    form.shiftCode = valueText(cashierShift().value(u"shift_code"_s));
    form.notes = m_notes;
    return Cashier::salePayload(action, form);
}

double CashierPage::displayedTotal() const
{
    if (m_quote)
        return amountOf(*m_quote, u"grand_total"_s);
    return Cashier::cartGross(m_cart);
}

// ---- requests ---------------------------------------------------------------------------------

QCoro::Task<QJsonObject> CashierPage::cashierGet(ApiQuery query) const
{
    return getWithFallback(m_api, pathForms(cashierBase), std::move(query), movesOnForNotFoundOrUnknownRoute);
}

QCoro::Task<QJsonObject> CashierPage::cashierPost(QJsonObject body) const
{
    return postWithFallback(m_api, pathForms(cashierBase), Cashier::orderedSaleBody(body),
                            movesOnForNotFoundOrUnknownRoute);
}

QCoro::Task<void> CashierPage::loadServices()
{
    QPointer self(this);
    m_servicesLoading = true;
    m_pageMessage.clear();
    render();

    const ApiClient api = m_api;
    try {
        const QJsonObject answer = co_await api.get(servicesPath);
        if (!self)
            co_return;
        m_services = readRecords(answer.value(u"services"_s));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_pageMessage = ::errorText(error);
    }
    m_servicesLoading = false;
    render();
}

void CashierPage::reloadContext()
{
    QCoro::connect(loadContext(), this, [] {});
}

QCoro::Task<void> CashierPage::loadContext()
{
    QPointer self(this);
    // Patients can be changed faster than the portal answers; the context of an earlier
    // patient must not be shown for the one chosen now.
    const int sequence = ++m_contextSequence;
    ApiQuery query;
    if (m_patient)
        query = {{u"no_rm"_s, patientNoRm()}, {u"patient_name"_s, patientName()}};
    m_contextLoading = true;
    render();

    try {
        const QJsonObject answer = co_await cashierGet(query);
        if (!self || sequence != m_contextSequence)
            co_return;
        m_context = answer.value(u"data"_s).toObject();
        m_contextLoading = false;
        scheduleAutoQuote(true);
    } catch (const std::exception &error) {
        if (!self || sequence != m_contextSequence)
            co_return;
        m_pageMessage = ::errorText(error);
        m_contextLoading = false;
    }
    render();
}

void CashierPage::clearSinglePaymentAmount()
{
    if (m_payments.size() == 1)
        m_payments[0].amount.clear();
}

void CashierPage::scheduleAutoQuote(bool immediate)
{
    m_quoteTimer->stop();
    ++m_quoteSequence;
    m_quote.reset();
    m_quoteError.clear();
    clearSinglePaymentAmount();
    if (m_patient && !m_cart.isEmpty()) {
        m_calculating = true;
        m_quoteTimer->start(immediate ? 0 : QuoteDebounceMs);
    } else {
        m_calculating = false;
    }
    render();
}

QCoro::Task<void> CashierPage::requestQuote()
{
    return calculate(false);
}

QCoro::Task<void> CashierPage::calculate(bool automatic)
{
    const auto refuse = [this, automatic](const QString &message) {
        if (!automatic)
            m_pageMessage = message;
        // Nothing is on its way when no newer quote waits either.
        if (!m_quoteTimer->isActive())
            m_calculating = false;
        render();
    };
    if (!cashierCanTransact()) {
        refuse(blockReason());
        co_return;
    }
    if (!m_patient || m_cart.isEmpty()) {
        refuse(!m_patient ? u"Pilih pasien terlebih dahulu."_s
                          : u"Tambahkan minimal satu layanan ke transaksi."_s);
        co_return;
    }

    QPointer self(this);
    const int sequence = ++m_quoteSequence;
    m_calculating = true;
    m_quoteError.clear();
    if (!automatic)
        m_pageMessage.clear();
    render();

    try {
        const QJsonObject answer = co_await cashierPost(payload(u"quote"_s));
        if (!self || sequence != m_quoteSequence)
            co_return;
        m_quote = answer.value(u"data"_s).toObject();
        m_quoteError.clear();
        m_pageMessage.clear();
        // A single card, QRIS or transfer line on a full payment is the whole total; a single
        // cash line waits for what the cashier really receives.
        if (m_payments.size() == 1 && m_transactionType == u"LUNAS"_s && m_payments[0].method != u"CASH"_s &&
            m_payments[0].amount.trimmed().isEmpty()) {
            m_payments[0].amount = QString::number(std::llround(amountOf(*m_quote, u"grand_total"_s)));
        }
    } catch (const std::exception &error) {
        if (!self || sequence != m_quoteSequence)
            co_return;
        m_quote.reset();
        m_quoteError = ::errorText(error);
        if (!automatic)
            m_pageMessage = m_quoteError;
    }
    m_calculating = false;
    render();
}

// ---- actions ----------------------------------------------------------------------------------

void CashierPage::resetTransaction(bool keepPatient)
{
    m_quoteTimer->stop();
    ++m_quoteSequence;
    // The answer of a quote in flight is dropped now, so nothing else would end "calculating".
    m_calculating = false;
    m_payments = {Cashier::PaymentPart{}};
    if (!keepPatient)
        m_patient.reset();
    m_cart.clear();
    m_cartChanged = true;
    m_quote.reset();
    m_quoteError.clear();
    m_discountPercent->clear();
    m_discountAmount->clear();
    m_voucherInput->clear();
    m_pointsInput->clear();
    m_notes.clear();
    m_dueDate.reset();
    m_pageMessage.clear();
    m_transactionType = u"LUNAS"_s;
    m_checkoutKey.newTransaction();
    render();
}

QCoro::Task<void> CashierPage::pickPatient()
{
    if (!cashierCanTransact())
        co_return;
    QPointer self(this);
    QPointer dialog = new PatientPickerDialog(m_api, this);
    co_await openAndWait(dialog);
    if (!self || !dialog)
        co_return;
    const std::optional<QJsonObject> chosen = dialog->selectedPatient();
    dialog->deleteLater();
    if (!chosen)
        co_return;
    m_patient = *chosen;
    m_quote.reset();
    m_quoteError.clear();
    m_voucherInput->clear();
    m_pointsInput->clear();
    render();
    reloadContext();
}

QCoro::Task<void> CashierPage::pickService()
{
    if (!cashierCanTransact() || m_servicesLoading)
        co_return;
    QPointer self(this);
    QPointer dialog = new ServicePickerDialog(m_services, this);
    co_await openAndWait(dialog);
    if (!self || !dialog)
        co_return;
    const std::optional<QJsonObject> chosen = dialog->selectedService();
    dialog->deleteLater();
    if (!chosen)
        co_return;
    Cashier::addService(m_cart, *chosen);
    m_cartChanged = true;
    scheduleAutoQuote(true);
}

void CashierPage::changeQuantity(qsizetype line, int delta)
{
    if (line < 0 || line >= m_cart.size())
        return;
    m_cart[line].quantity = qMax(1, m_cart[line].quantity + delta);
    m_cartChanged = true;
    scheduleAutoQuote(true);
}

void CashierPage::removeLine(qsizetype line)
{
    if (line < 0 || line >= m_cart.size())
        return;
    m_cart.removeAt(line);
    m_cartChanged = true;
    scheduleAutoQuote(true);
}

QCoro::Task<void> CashierPage::openCashierSettings()
{
    if (!m_canChangeSettings)
        co_return;
    QPointer self(this);
    const ApiClient api = m_api;
    // Not a coroutine itself: it hands back the task of the fallback, which holds its own copies.
    CashierPost post = [api](QJsonObject body) {
        return postWithFallback(api, pathForms(cashierBase), std::move(body),
                                movesOnForNotFoundOrUnknownRoute);
    };
    QPointer dialog = new PointSettingsDialog(std::move(post), settings(), this);
    const std::optional<int> result = co_await openAndWait(dialog);
    if (!self)
        co_return;
    if (dialog)
        dialog->deleteLater();
    if (result == QDialog::Accepted)
        reloadContext();
}

// ---- payment and checkout ---------------------------------------------------------------------

Cashier::PaymentCalculation CashierPage::paymentCalculation(double total) const
{
    return Cashier::paymentCalculation(m_payments, total);
}

std::optional<double> CashierPage::quotedTotal() const
{
    if (!m_quote)
        return std::nullopt;
    return amountOf(*m_quote, u"grand_total"_s);
}

void CashierPage::chooseTransactionType(const QString &type)
{
    if (type != Cashier::FullPayment && type != Cashier::Installment)
        return;
    m_transactionType = type;
    if (type == Cashier::FullPayment)
        m_dueDate.reset();
    Cashier::applyTransactionType(m_payments, type, quotedTotal());
    render();
}

void CashierPage::changePaymentMethod(qsizetype line, const QString &method)
{
    Cashier::applyMethodChange(m_payments, line, method, m_transactionType, quotedTotal());
    render();
}

void CashierPage::editPaymentAmount(qsizetype line, const QString &text)
{
    if (line < 0 || line >= m_payments.size())
        return;
    // Only the calculator follows; amounts never ask for a new quote.
    m_payments[line].amount = text;
    render();
}

void CashierPage::addPayment()
{
    if (Cashier::addPaymentLine(m_payments))
        render();
}

void CashierPage::removePayment(qsizetype line)
{
    if (Cashier::removePaymentLine(m_payments, line))
        render();
}

QCoro::Task<void> CashierPage::pickInstallmentDueDate()
{
    if (m_transactionType != Cashier::Installment)
        co_return;
    QPointer self(this);
    const QDate today = QDate::currentDate();
    QDate initial = m_dueDate.value_or(today.addDays(7));
    if (initial < today)
        initial = today;
    QPointer dialog = new DueDateDialog(initial, today, QDate(today.year() + 5, 12, 31), this);
    const std::optional<int> result = co_await openAndWait(dialog);
    if (!self)
        co_return;
    if (dialog) {
        if (result == QDialog::Accepted)
            m_dueDate = dialog->selectedDate();
        dialog->deleteLater();
    }
    render();
}

QCoro::Task<void> CashierPage::checkout()
{
    if (m_checkingOut)
        co_return;
    QPointer self(this);
    const auto refuse = [this](const QString &message) {
        m_pageMessage = message;
        render();
    };
    if (!cashierCanTransact()) {
        refuse(blockReason());
        co_return;
    }
    if (m_transactionType == Cashier::Installment && !m_dueDate) {
        refuse(u"Pilih tanggal jatuh tempo terlebih dahulu untuk transaksi cicilan."_s);
        co_return;
    }
    if (!m_quote) {
        // The quote that the cashier would have asked for: its refusal or failure is the message.
        co_await calculate(false);
        if (!self || !m_quote)
            co_return;
    }
    const double total = amountOf(*m_quote, u"grand_total"_s);
    const QString refusal =
        Cashier::checkoutRefusal(m_transactionType, paymentCalculation(total), total);
    if (!refusal.isEmpty()) {
        refuse(refusal);
        co_return;
    }

    const auto checkoutBody = [this] {
        QJsonObject body = payload(u"checkout"_s);
        body.insert(u"payments"_s, Cashier::checkoutPayments(m_payments));
        return body;
    };
    QJsonObject body = checkoutBody();

    if (m_checkoutKey.isOutcomeUnknown()) {
        QPointer dialog = new ResendConfirmDialog(m_checkoutKey.isUnanswered(body), this);
        const std::optional<int> confirmed = co_await openAndWait(dialog);
        if (!self)
            co_return;
        if (dialog)
            dialog->deleteLater();
        // A context reload may have requoted meanwhile: what was confirmed is sent, or nothing.
        if (confirmed != QDialog::Accepted || m_checkingOut || !m_quote || checkoutBody() != body)
            co_return;
    }

    const QString key = m_checkoutKey.keyFor(body);
    m_checkingOut = true;
    m_pageMessage.clear();
    render();

    std::optional<QJsonObject> answer;
    const ApiClient api = m_api;
    ApiHeaders headers;
    headers.append({QByteArrayLiteral("Idempotency-Key"), key.toLatin1()});
    try {
        answer = co_await postWithFallback(api, pathForms(cashierBase), Cashier::orderedSaleBody(body),
                                           movesOnForNotFoundOrUnknownRoute, std::move(headers));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // Nothing is cleared: the cashier corrects what the message says and sends again.
        m_pageMessage = ::errorText(error);
        if (CheckoutKey::isUnknownOutcome(error)) {
            m_checkoutKey.lost();
            m_pageMessage += u"\n"_s + unknownOutcomeNote;
        } else {
            m_checkoutKey.answered(key);
        }
    }
    if (!self)
        co_return;
    m_checkingOut = false;
    if (!answer) {
        render();
        co_return;
    }

    m_checkoutKey.succeeded();
    render();
    QPointer dialog = new CheckoutSuccessDialog(answer->value(u"data"_s).toObject(), this);
    co_await openAndWait(dialog);
    if (!self)
        co_return;
    if (dialog)
        dialog->deleteLater();
    resetTransaction(true);
    reloadContext();
}

void CashierPage::renderPayment()
{
    PaymentPanel::View view;
    view.type = m_transactionType;
    view.dueDate = m_dueDate;
    view.lines = m_payments;
    view.total = displayedTotal();
    view.calculation = paymentCalculation(view.total);
    view.shift = cashierShift();
    view.notes = m_notes;
    view.canCheckout = m_quote.has_value() && !m_checkingOut;
    view.checkingOut = m_checkingOut;
    m_paymentPanel->render(view);
}

// ---- building ---------------------------------------------------------------------------------

QWidget *CashierPage::buildHeader()
{
    m_shiftPill = new StatusPill(u"SHIFT TERKUNCI"_s, false, true);
    m_shiftPill->setObjectName(u"shiftPill"_s);

    m_refreshButton = Theme::outlinedButton(u"Refresh Shift"_s, Icons::Refresh);
    m_refreshButton->setObjectName(u"refreshShiftButton"_s);
    connect(m_refreshButton, &QPushButton::clicked, this, &CashierPage::reloadContext);

    // The pill stands in the middle of the buttons' height.
    auto *pillHolder = new QWidget;
    auto *pillColumn = new QVBoxLayout(pillHolder);
    pillColumn->setContentsMargins(0, 0, 0, 0);
    pillColumn->addWidget(m_shiftPill, 0, Qt::AlignVCenter);
    pillHolder->setMinimumHeight(m_refreshButton->sizeHint().height());

    QList<QWidget *> actions{pillHolder, m_refreshButton};
    if (m_canChangeSettings) {
        m_settingsButton = Theme::outlinedButton(u"Pengaturan Kasir"_s, Icons::Settings);
        m_settingsButton->setObjectName(u"cashierSettingsButton"_s);
        connect(m_settingsButton, &QPushButton::clicked, this,
                [this] { QCoro::connect(openCashierSettings(), this, [] {}); });
        actions.append(m_settingsButton);
    }
    m_newTransactionButton = Theme::filledButton(u"Transaksi Baru"_s, Icons::Add);
    m_newTransactionButton->setObjectName(u"newTransactionButton"_s);
    connect(m_newTransactionButton, &QPushButton::clicked, this, [this] { resetTransaction(false); });
    actions.append(m_newTransactionButton);

    auto *header = new PageHeader(
        u"Kasir / Transaksi"_s,
        u"Buat satu transaksi untuk beberapa layanan, terapkan potongan/voucher/poin, lalu bayar dengan satu atau beberapa metode sekaligus."_s,
        actions);
    header->setObjectName(u"cashierHeader"_s);
    return header;
}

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
    connect(recheck, &QPushButton::clicked, this, &CashierPage::reloadContext);
    auto *toShift = Theme::outlinedButton(u"Buka Shift Kasir"_s, Icons::LockClock);
    toShift->setObjectName(u"openShiftPageButton"_s);
    connect(toShift, &QPushButton::clicked, this, &CashierPage::shiftPageRequested);
    auto *buttons = new QWidget;
    auto *buttonFlow = new FlowLayout(buttons, 10);
    buttonFlow->addWidget(recheck);
    buttonFlow->addWidget(toShift);
    column->addWidget(buttons, 0, Qt::AlignHCenter);

    auto *content = new QWidget;
    content->setObjectName(u"lockedContent"_s);
    auto *centred = new CenteredLayout(content, lockedMaxWidth);
    centred->setContentsMargins(0, 8, scrollBarRoom, 8);
    centred->addWidget(panel);

    m_lockedView = scrollColumn(u"lockedView"_s);
    m_lockedView->setWidget(content);
    return m_lockedView;
}

QWidget *CashierPage::buildSalePanel()
{
    HardShadowFrame *card = Theme::makeCard(nullptr, true);
    card->setObjectName(u"salePanel"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column->setSpacing(22);
    column->addWidget(buildPatientSection());
    column->addWidget(buildServicesSection());
    column->addWidget(buildBenefitSection());
    return card;
}

QWidget *CashierPage::buildPatientSection()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(sectionTitle(u"1. Pasien"_s, Icons::Person));

    auto *patientBox = new ClickableFrame([this] { QCoro::connect(pickPatient(), this, [] {}); });
    patientBox->setObjectName(u"patientBox"_s);
    patientBox->setAccessibleName(u"Pilih pasien"_s);
    patientBox->setFillColor(Theme::Green);
    patientBox->setBorderWidth(1.5);
    patientBox->setShadowOffset(3);
    patientBox->setRadius(4);
    m_patientBox = patientBox;
    auto *boxRow = new QVBoxLayout(patientBox);
    boxRow->setContentsMargins(16, 14, 16, 14);

    m_patientEmpty = new QWidget;
    auto *emptyRow = new QHBoxLayout(m_patientEmpty);
    emptyRow->setContentsMargins(0, 4, 0, 4);
    emptyRow->setSpacing(10);
    emptyRow->addWidget(new Icons::IconLabel(PersonSearchIcon, 24));
    QLabel *emptyText = textLabel(u"Klik untuk cari dan pilih pasien"_s, Theme::body(15, 800));
    emptyText->setObjectName(u"patientPrompt"_s);
    emptyRow->addWidget(emptyText, 1);
    emptyRow->addWidget(new Icons::IconLabel(Icons::ChevronRight, 22));

    m_patientChosen = new QWidget;
    auto *chosenRow = new QHBoxLayout(m_patientChosen);
    chosenRow->setContentsMargins(0, 0, 0, 0);
    chosenRow->setSpacing(12);
    m_patientAvatar = new QLabel;
    m_patientAvatar->setObjectName(u"patientAvatar"_s);
    m_patientAvatar->setFixedSize(44, 44);
    m_patientAvatar->setAlignment(Qt::AlignCenter);
    m_patientAvatar->setFont(Theme::heading(20, 900));
    m_patientAvatar->setStyleSheet(
        u"QLabel { background: %1; color: %2; border: 2px solid %2; border-radius: 22px; }"_s.arg(
            Theme::Surface.name(), Theme::Ink.name()));
    chosenRow->addWidget(m_patientAvatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_patientNameLabel = textLabel(QString(), Theme::body(16, 900));
    m_patientNameLabel->setObjectName(u"patientName"_s);
    m_patientLine = textLabel(QString(), Theme::body(13, 600));
    m_patientLine->setObjectName(u"patientLine"_s);
    texts->addWidget(m_patientNameLabel);
    texts->addWidget(m_patientLine);
    chosenRow->addLayout(texts, 1);
    auto *change = Theme::textButton(u"Ganti"_s, Icons::Edit);
    change->setObjectName(u"changePatientButton"_s);
    connect(change, &QPushButton::clicked, this, [this] { QCoro::connect(pickPatient(), this, [] {}); });
    chosenRow->addWidget(change, 0, Qt::AlignVCenter);

    boxRow->addWidget(m_patientEmpty);
    boxRow->addWidget(m_patientChosen);
    column->addWidget(patientBox);

    m_patientSktmBox = box(paleGreen, 1.2, 0, 4);
    m_patientSktmBox->setObjectName(u"patientSktmBox"_s);
    auto *sktmColumn = new QVBoxLayout(m_patientSktmBox);
    sktmColumn->setContentsMargins(14, 12, 14, 12);
    sktmColumn->setSpacing(8);
    auto *sktmHead = new QHBoxLayout;
    sktmHead->setSpacing(8);
    sktmHead->addWidget(new Icons::IconLabel(VerifiedIcon, 20, positiveInk), 0, Qt::AlignTop);
    m_patientSktmCount = textLabel(QString(), Theme::body(14, 800));
    m_patientSktmCount->setObjectName(u"patientSktmCount"_s);
    sktmHead->addWidget(m_patientSktmCount, 1);
    sktmColumn->addLayout(sktmHead);
    m_patientSktmLead = textLabel(QString(), Theme::body(13, 600));
    m_patientSktmLead->setObjectName(u"patientSktmLead"_s);
    sktmColumn->addWidget(m_patientSktmLead);
    m_patientSktmChips = new QWidget;
    m_patientSktmChips->setObjectName(u"patientSktmChips"_s);
    new FlowLayout(m_patientSktmChips, 6);
    sktmColumn->addWidget(m_patientSktmChips);
    column->addWidget(m_patientSktmBox);
    return section;
}

QWidget *CashierPage::buildServicesSection()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *head = new QHBoxLayout;
    head->addWidget(sectionTitle(u"2. Layanan"_s, Icons::MedicalServices), 1);
    m_addServiceButton = Theme::tonalButton(u"Tambah Layanan"_s, Icons::Add);
    m_addServiceButton->setObjectName(u"addServiceButton"_s);
    connect(m_addServiceButton, &QPushButton::clicked, this,
            [this] { QCoro::connect(pickService(), this, [] {}); });
    head->addWidget(m_addServiceButton);
    column->addLayout(head);

    auto *rows = new QWidget;
    rows->setObjectName(u"cartRows"_s);
    m_cartRows = new QVBoxLayout(rows);
    m_cartRows->setContentsMargins(0, 0, 0, 0);
    m_cartRows->setSpacing(8);
    column->addWidget(rows);

    HardShadowFrame *empty = box(paleGrey, 1.2, 0, 4);
    empty->setObjectName(u"cartEmpty"_s);
    auto *emptyRow = new QHBoxLayout(empty);
    emptyRow->setContentsMargins(14, 16, 14, 16);
    emptyRow->setSpacing(10);
    emptyRow->addStretch(1);
    emptyRow->addWidget(new Icons::IconLabel(Icons::ShoppingBag, 22, Theme::Muted));
    emptyRow->addWidget(
        textLabel(u"Belum ada layanan di transaksi"_s, Theme::body(14, 700), Theme::Muted, false));
    emptyRow->addStretch(1);
    m_cartEmpty = empty;
    column->addWidget(empty);
    return section;
}

QWidget *CashierPage::buildBenefitSection()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(sectionTitle(u"3. Potongan & Benefit"_s, DiscountIcon));

    m_sktmBox = box(paleGrey, 1.2, 0, 4);
    m_sktmBox->setObjectName(u"sktmBox"_s);
    auto *sktmColumn = new QVBoxLayout(m_sktmBox);
    sktmColumn->setContentsMargins(14, 12, 14, 12);
    sktmColumn->setSpacing(4);
    m_sktmTitle = textLabel(QString(), Theme::body(14, 900));
    m_sktmTitle->setObjectName(u"sktmTitle"_s);
    m_sktmText = textLabel(QString(), Theme::body(13, 500));
    m_sktmText->setObjectName(u"sktmText"_s);
    m_sktmApplied = textLabel(QString(), Theme::body(13, 800));
    m_sktmApplied->setObjectName(u"sktmApplied"_s);
    sktmColumn->addWidget(m_sktmTitle);
    sktmColumn->addWidget(m_sktmText);
    sktmColumn->addWidget(m_sktmApplied);
    column->addWidget(m_sktmBox);

    m_discountPercent = amountField(u"discountPercentInput"_s);
    m_discountPercent->setSuffix(u"%"_s);
    m_discountAmount = amountField(u"discountAmountInput"_s);
    m_discountAmount->setPrefix(u"Rp "_s);
    auto *discounts = new QHBoxLayout;
    discounts->setSpacing(12);
    discounts->addWidget(labelledField(u"Potongan persen"_s, m_discountPercent), 1);
    discounts->addWidget(labelledField(u"Potongan nominal"_s, m_discountAmount), 1);
    column->addLayout(discounts);

    m_voucherInput = new AffixLineEdit;
    m_voucherInput->setObjectName(u"voucherInput"_s);
    m_voucherInput->setPlaceholderText(u"Ketik / scan kode voucher"_s);
    m_pointsInput = amountField(u"pointsInput"_s);
    m_pointsNote = textLabel(u"Belum aktif"_s, Theme::body(12, 600), Theme::Muted);
    m_pointsNote->setObjectName(u"pointsNote"_s);
    auto *benefits = new QHBoxLayout;
    benefits->setSpacing(12);
    benefits->addWidget(labelledField(u"Voucher / Kupon"_s, m_voucherInput), 2, Qt::AlignTop);
    benefits->addWidget(labelledField(u"Tukar poin"_s, m_pointsInput, m_pointsNote), 1, Qt::AlignTop);
    column->addLayout(benefits);

    for (QLineEdit *input :
         {static_cast<QLineEdit *>(m_discountPercent), static_cast<QLineEdit *>(m_discountAmount),
          static_cast<QLineEdit *>(m_voucherInput), static_cast<QLineEdit *>(m_pointsInput)})
        connect(input, &QLineEdit::textEdited, this, [this] { scheduleAutoQuote(false); });
    connect(m_voucherInput, &QLineEdit::returnPressed, this, [this] { scheduleAutoQuote(true); });

    m_statusBox = box(paleGrey, 1.2, 0, 4);
    m_statusBox->setObjectName(u"quoteStatus"_s);
    auto *statusRow = new QHBoxLayout(m_statusBox);
    statusRow->setContentsMargins(12, 9, 12, 9);
    statusRow->setSpacing(10);
    m_statusBusy = new BusyIndicator(18, 2.5);
    m_statusBusy->setObjectName(u"quoteBusy"_s);
    statusRow->addWidget(m_statusBusy, 0, Qt::AlignVCenter);
    m_statusText = textLabel(QString(), Theme::body(13, 700));
    m_statusText->setObjectName(u"quoteStatusText"_s);
    statusRow->addWidget(m_statusText, 1);
    column->addWidget(m_statusBox);

    m_quoteErrorLabel = textLabel(QString(), Theme::body(13, 700));
    m_quoteErrorLabel->setObjectName(u"quoteError"_s);
    m_quoteErrorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_quoteErrorLabel->setStyleSheet(
        u"QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 3px;"
        " padding: 7px 10px; }"_s.arg(Theme::ErrorBox.name(), Theme::Error.name(), Theme::Ink.name()));
    column->addWidget(m_quoteErrorLabel);
    return section;
}

QWidget *CashierPage::buildSummaryPanel()
{
    HardShadowFrame *card = Theme::makeCard(nullptr, true);
    card->setObjectName(u"summaryPanel"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    column->setSpacing(10);
    column->addWidget(sectionTitle(u"Ringkasan Transaksi"_s, ReceiptLongIcon));
    column->addSpacing(4);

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

    auto *payment = new QWidget;
    payment->setObjectName(u"paymentArea"_s);
    m_paymentArea = new QVBoxLayout(payment);
    m_paymentArea->setContentsMargins(0, 6, 0, 0);
    m_paymentArea->setSpacing(12);
    column->addWidget(payment);

    m_paymentPanel = new PaymentPanel;
    m_paymentArea->addWidget(m_paymentPanel);
    connect(m_paymentPanel, &PaymentPanel::typeChosen, this, &CashierPage::chooseTransactionType);
    connect(m_paymentPanel, &PaymentPanel::methodChosen, this, &CashierPage::changePaymentMethod);
    connect(m_paymentPanel, &PaymentPanel::amountEdited, this, &CashierPage::editPaymentAmount);
    connect(m_paymentPanel, &PaymentPanel::addLineRequested, this, &CashierPage::addPayment);
    connect(m_paymentPanel, &PaymentPanel::removeLineRequested, this, &CashierPage::removePayment);
    connect(m_paymentPanel, &PaymentPanel::notesEdited, this, &CashierPage::setNotes);
    connect(m_paymentPanel, &PaymentPanel::dueDateRequested, this,
            [this] { QCoro::connect(pickInstallmentDueDate(), this, [] {}); });
    connect(m_paymentPanel, &PaymentPanel::checkoutRequested, this,
            [this] { QCoro::connect(checkout(), this, [] {}); });
    return card;
}

// ---- layout -----------------------------------------------------------------------------------

void CashierPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayoutMode();
}

void CashierPage::updateLayoutMode()
{
    const bool sideBySide = width() >= SideBySideWidth;
    const bool placed = m_saleScroll->widget() == m_saleHolder;
    if (sideBySide == placed)
        return;
    m_sideBySide = sideBySide;
    if (sideBySide) {
        m_narrowColumn->removeWidget(m_saleHolder);
        m_narrowColumn->removeWidget(m_summaryHolder);
        m_saleScroll->setWidget(m_saleHolder);
        m_summaryScroll->setWidget(m_summaryHolder);
        m_narrowScroll->hide();
        m_wideView->show();
    } else {
        m_saleScroll->takeWidget();
        m_summaryScroll->takeWidget();
        m_narrowColumn->insertWidget(0, m_saleHolder);
        m_narrowColumn->insertWidget(1, m_summaryHolder);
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
    const bool canTransact = cashierCanTransact();
    if (!m_context && m_contextLoading) {
        m_body->setCurrentWidget(m_loadingView);
    } else if (!canTransact) {
        renderLocked();
        m_body->setCurrentWidget(m_lockedView);
    } else {
        m_body->setCurrentWidget(m_saleView);
    }
    // The sale's widgets follow the state even while hidden, so that they are right when the
    // shift opens.
    renderPatient();
    renderCart();
    renderBenefits();
    renderSummary();
    renderPayment();
}

void CashierPage::renderHeader()
{
    const bool canTransact = cashierCanTransact();
    m_shiftPill->setStatus(canTransact ? u"SHIFT AKTIF"_s : u"SHIFT TERKUNCI"_s, canTransact, !canTransact);
    m_newTransactionButton->setEnabled(canTransact);
    m_messageLabel->setText(m_pageMessage);
    m_messageBox->setVisible(!m_pageMessage.isEmpty());
}

void CashierPage::renderLocked()
{
    m_lockedReason->setText(blockReason());
    const QJsonObject attendance =
        m_context ? m_context->value(u"attendance"_s).toObject().value(u"attendance"_s).toObject()
                  : QJsonObject();
    const QString status = valueText(attendance.value(u"status_label"_s));
    m_lockedAttendance->setText(u"Absensi: "_s + (status.isEmpty() ? u"Belum ada"_s : status) +
                                u" \u00B7 Check-in "_s + fmtDateTime(attendance.value(u"check_in"_s)));
}

void CashierPage::renderPatient()
{
    m_patientEmpty->setVisible(!m_patient);
    m_patientChosen->setVisible(m_patient.has_value());
    if (m_patient) {
        const QString name = patientName().trimmed();
        m_patientAvatar->setText(name.isEmpty() ? u"?"_s : name.left(1).toUpper());
        m_patientNameLabel->setText(compactName(m_patient->value(u"nama_pasien"_s)));
        m_patientLine->setText(u"RM "_s + patientNoRm() + u" \u00B7 Saldo poin "_s +
                               QString::number(pointsBalance()));
    }

    const QJsonArray certificates = m_context ? m_context->value(u"sktm"_s).toArray() : QJsonArray();
    m_patientSktmBox->setVisible(m_patient && !certificates.isEmpty());
    if (!m_patient || certificates.isEmpty())
        return;
    m_patientSktmCount->setText(QString::number(certificates.size()) +
                                u" SKTM aktif ditemukan untuk pasien ini."_s);
    const QStringList names = Cashier::sktmServiceNames(certificates);
    m_patientSktmLead->setText(names.isEmpty() ? u"Data layanan SKTM belum tersedia pada record ini."_s
                                               : u"Layanan yang mendapatkan SKTM:"_s);
    m_patientSktmChips->setVisible(!names.isEmpty());

    // Chips are made again only when the names change.
    const QStringList shown = m_patientSktmChips->property("names").toStringList();
    if (shown == names)
        return;
    QLayout *flow = m_patientSktmChips->layout();
    while (QLayoutItem *item = flow->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const QString &name : names)
        flow->addWidget(new Chip(name));
    m_patientSktmChips->setProperty("names", names);
}

void CashierPage::renderCart()
{
    m_addServiceButton->setEnabled(!m_servicesLoading && cashierCanTransact());
    m_cartEmpty->setVisible(m_cart.isEmpty());
    m_cartRows->parentWidget()->setVisible(!m_cart.isEmpty());
    if (!m_cartChanged)
        return;
    m_cartChanged = false;

    // Rows are replaced whole: a cart holds a handful of lines. The old rows go later, since the
    // button that changed the cart may still be running its click.
    while (QLayoutItem *item = m_cartRows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (qsizetype i = 0; i < m_cart.size(); ++i) {
        const Cashier::CartLine &line = m_cart.at(i);
        HardShadowFrame *row = box(Theme::White, 1.2, 0, 4);
        row->setObjectName(u"cartLine"_s);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(14, 10, 10, 10);
        layout->setSpacing(8);

        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *name = textLabel(compactName(line.service.value(u"service_name"_s)), Theme::body(14.5, 800));
        name->setObjectName(u"cartLineName"_s);
        QLabel *detail =
            textLabel(compactName(line.service.value(u"service_code"_s)) + u" \u00B7 "_s + idr(line.price()),
                      Theme::body(12.5, 600), Theme::Muted);
        detail->setObjectName(u"cartLineDetail"_s);
        texts->addWidget(name);
        texts->addWidget(detail);
        layout->addLayout(texts, 1);

        QToolButton *decrease = Theme::iconButton(RemoveIcon, u"Kurangi"_s);
        decrease->setObjectName(u"decreaseButton"_s);
        decrease->setEnabled(line.quantity >= 2);
        connect(decrease, &QToolButton::clicked, this, [this, i] { changeQuantity(i, -1); });
        auto *quantity = new QLabel(QString::number(line.quantity));
        quantity->setObjectName(u"quantityLabel"_s);
        quantity->setFont(Theme::heading(16, 900));
        quantity->setAlignment(Qt::AlignCenter);
        quantity->setMinimumWidth(30);
        QToolButton *increase = Theme::iconButton(Icons::Add, u"Tambah"_s);
        increase->setObjectName(u"increaseButton"_s);
        connect(increase, &QToolButton::clicked, this, [this, i] { changeQuantity(i, 1); });
        auto *stepper = box(Theme::Surface, 1.2, 0, 3);
        auto *stepperRow = new QHBoxLayout(stepper);
        stepperRow->setContentsMargins(2, 1, 2, 1);
        stepperRow->setSpacing(0);
        stepperRow->addWidget(decrease);
        stepperRow->addWidget(quantity);
        stepperRow->addWidget(increase);
        layout->addWidget(stepper, 0, Qt::AlignVCenter);

        QLabel *gross = textLabel(idr(line.gross()), Theme::body(14.5, 900), Theme::Ink, false);
        gross->setObjectName(u"cartLineGross"_s);
        gross->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gross->setMinimumWidth(QFontMetrics(gross->font()).horizontalAdvance(u"Rp 00.000.000"_s));
        layout->addWidget(gross, 0, Qt::AlignVCenter);

        QToolButton *remove = Theme::iconButton(Icons::Delete, u"Hapus"_s);
        remove->setObjectName(u"removeButton"_s);
        remove->setIcon(Icons::icon(Icons::Delete, Theme::Error));
        connect(remove, &QToolButton::clicked, this, [this, i] { removeLine(i); });
        layout->addWidget(remove, 0, Qt::AlignVCenter);

        m_cartRows->addWidget(row);
    }
}

void CashierPage::renderBenefits()
{
    const QJsonArray certificates = m_context ? m_context->value(u"sktm"_s).toArray() : QJsonArray();
    const bool hasSktm = !certificates.isEmpty();
    m_sktmBox->setFillColor(hasSktm ? paleGreen : paleGrey);
    if (hasSktm) {
        m_sktmTitle->setText(u"SKTM aktif \u00B7 potongan otomatis"_s);
        m_sktmText->setText(
            u"Pasien memiliki "_s + QString::number(certificates.size()) +
            u" SKTM aktif. Layanan yang sesuai SKTM langsung dipotong otomatis tanpa tindakan kasir."_s);
    } else {
        m_sktmTitle->setText(u"SKTM otomatis"_s);
        m_sktmText->setText(
            u"Jika pasien memiliki SKTM aktif untuk layanan yang dipilih, potongan akan diterapkan otomatis."_s);
    }
    const double sktmDiscount = m_quote ? amountOf(*m_quote, u"sktm_discount_amount"_s) : 0.0;
    QString applied;
    if (sktmDiscount > 0) {
        applied = u"Potongan SKTM diterapkan: "_s + idr(sktmDiscount);
    } else if (hasSktm && m_quote && !m_cart.isEmpty()) {
        applied =
            u"SKTM pasien aktif, tetapi layanan di transaksi belum cocok dengan layanan SKTM. Potongan tidak diterapkan ke layanan lain."_s;
        const QStringList names = Cashier::sktmServiceNames(certificates);
        if (!names.isEmpty())
            applied += u" Layanan SKTM: "_s + names.join(u", "_s);
    }
    m_sktmApplied->setText(applied);
    m_sktmApplied->setVisible(!applied.isEmpty());

    const bool pointsOn = Cashier::pointsEnabled(settings());
    m_pointsInput->setEnabled(pointsOn);
    m_pointsInput->setSuffix(u"/ "_s + QString::number(pointsBalance()));
    m_pointsNote->setVisible(!pointsOn);

    if (m_calculating) {
        m_statusBox->setFillColor(paleYellow);
        m_statusText->setText(u"Menghitung total otomatis..."_s);
    } else {
        m_statusBox->setFillColor(paleGrey);
        m_statusText->setText(
            m_quote ? u"Total sudah diperbarui otomatis setiap ada perubahan potongan atau benefit."_s
                    : u"Total akan dihitung otomatis setelah pasien dan layanan dipilih."_s);
    }
    m_statusBusy->setVisible(m_calculating);

    m_quoteErrorLabel->setText(m_quoteError);
    m_quoteErrorLabel->setVisible(!m_quoteError.isEmpty());
}

void CashierPage::renderSummary()
{
    const QJsonObject quote = m_quote.value_or(QJsonObject());
    m_subtotalRow.value->setText(m_quote ? idr(quote.value(u"gross_amount"_s))
                                         : idr(Cashier::cartGross(m_cart)));

    const auto discount = [](FigureRow &row, double amount) {
        row.row->setVisible(amount > 0);
        if (amount > 0)
            row.value->setText(idr(-amount));
    };
    discount(m_sktmRow, amountOf(quote, u"sktm_discount_amount"_s));
    m_percentRow.label->setText(u"Potongan "_s + valueText(quote.value(u"manual_discount_percent"_s)) +
                                u"%"_s);
    discount(m_percentRow, amountOf(quote, u"manual_percent_amount"_s));
    discount(m_amountRow, amountOf(quote, u"manual_discount_amount"_s));
    const QJsonObject voucher = quote.value(u"voucher"_s).toObject();
    m_voucherRow.label->setText(u"Voucher "_s + valueText(voucher.value(u"code"_s)));
    discount(m_voucherRow, amountOf(voucher, u"amount"_s));
    m_pointsRow.label->setText(u"Poin ("_s + valueText(quote.value(u"points_used"_s)) + u" poin)"_s);
    discount(m_pointsRow, amountOf(quote, u"points_discount_amount"_s));

    m_totalValue->setText(m_quote ? idr(quote.value(u"grand_total"_s)) : idr(Cashier::cartGross(m_cart)));
}
