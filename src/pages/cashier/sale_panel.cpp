/*
 * Draws the sale side of the cashier page in three sections: the patient, the services in the
 * cart, and the discounts and benefits. The constructor builds the fixed widgets once and render()
 * fills them from the CashierModel, which holds the transaction. Typed values and cart buttons go
 * straight to the model, while requests to pick a patient or a service leave as signals. The panel
 * does not redraw itself on a model change, so its owner must call render() after one, and once
 * before the panel is first shown. Cart rows and SKTM chips are rebuilt only when their contents
 * have changed.
 */
#include "pages/cashier/sale_panel.h"

#include "core/api/api_number.h"
#include "core/format/format.h"
#include "pages/cashier/affix_line_edit.h"
#include "pages/cashier/cashier_model.h"
#include "pages/cashier/cashier_widgets.h"
#include "pages/cashier/clickable_frame.h"
#include "ui/busy_indicator.h"
#include "ui/flow_layout.h"
#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace CashierWidgets;

namespace {

// Icons of this panel that the shared set does not name.
constexpr Icons::Code RemoveIcon = 0xe15b;       // remove
constexpr Icons::Code PersonSearchIcon = 0xf106; // person_search
constexpr Icons::Code DiscountIcon = 0xe54e;     // local_offer
constexpr Icons::Code VerifiedIcon = 0xef76;     // verified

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

    // Adds 12 px at each side and 4 px above and below the text. A text of 60 x 15 px gives a chip
    // of 84 x 23.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 8};
    }
    // The same as the preferred size, so a narrow layout moves the chip to another line rather
    // than cutting its text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half pixel inset puts the 1 px outline wholly inside the widget; on the edge itself,
        // half of it would be cut off.
        const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Theme::Ink, 1));
        painter.setBrush(Theme::White);
        // A radius of half the height turns both ends into half circles.
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.setPen(Theme::Ink);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A value that apiNumber() cannot read as a number, such as a missing key, counts as 0, so callers
// can compare the result without a separate check.
double amountOf(const QJsonObject &record, const QString &key)
{
    return apiNumber(record.value(key)).value_or(0.0);
}

// An input follows the model only where they differ, so that typing keeps its cursor.
void showText(QLineEdit *input, const QString &text)
{
    if (input->text() != text)
        input->setText(text);
}

} // namespace

// The model is not owned and has to exist already: the benefit section connects its inputs to it
// while the panel is being built.
SalePanel::SalePanel(CashierModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    HardShadowFrame *card = Theme::makeCard(nullptr, true);
    card->setObjectName(u"salePanel"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(CardPadding, CardPadding, CardPadding, CardPadding);
    column->setSpacing(22);
    column->addWidget(buildPatientSection());
    column->addWidget(buildServicesSection());
    column->addWidget(buildBenefitSection());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
}

QWidget *SalePanel::buildPatientSection()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(sectionTitle(u"1. Pasien"_s, Icons::Person));

    // The whole box is the button for picking a patient. It holds two alternative contents, the
    // prompt and the chosen patient, and renderPatient() shows exactly one of them.
    auto *patientBox = new ClickableFrame([this] { Q_EMIT patientPickRequested(); });
    patientBox->setObjectName(u"patientBox"_s);
    patientBox->setAccessibleName(u"Pilih pasien"_s);
    // This only names the key in the tooltip; it does not bind F2 to anything.
    patientBox->setToolTip(Theme::withShortcut(u"Pilih pasien"_s, QKeySequence(Qt::Key_F2)));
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
    // The border radius of 22 in the style below is half of this size, which makes the avatar
    // round. Change both together.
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
    // Raises the same signal as the box around it, so the page handles the first choice and a
    // change of patient in one place.
    connect(change, &QPushButton::clicked, this, &SalePanel::patientPickRequested);
    chosenRow->addWidget(change, 0, Qt::AlignVCenter);

    boxRow->addWidget(m_patientEmpty);
    boxRow->addWidget(m_patientChosen);
    column->addWidget(patientBox);

    // Lists the patient's active certificates below the patient box. It is shown only while a
    // patient is chosen and the context holds at least one.
    m_patientSktmBox = box(PaleGreen, 1.2, 0, 4);
    m_patientSktmBox->setObjectName(u"patientSktmBox"_s);
    auto *sktmColumn = new QVBoxLayout(m_patientSktmBox);
    sktmColumn->setContentsMargins(14, 12, 14, 12);
    sktmColumn->setSpacing(8);
    auto *sktmHead = new QHBoxLayout;
    sktmHead->setSpacing(8);
    sktmHead->addWidget(new Icons::IconLabel(VerifiedIcon, 20, PositiveInk), 0, Qt::AlignTop);
    m_patientSktmCount = textLabel(QString(), Theme::body(14, 800));
    m_patientSktmCount->setObjectName(u"patientSktmCount"_s);
    sktmHead->addWidget(m_patientSktmCount, 1);
    sktmColumn->addLayout(sktmHead);
    m_patientSktmLead = textLabel(QString(), Theme::body(13, 600));
    m_patientSktmLead->setObjectName(u"patientSktmLead"_s);
    sktmColumn->addWidget(m_patientSktmLead);
    m_patientSktmChips = new QWidget;
    m_patientSktmChips->setObjectName(u"patientSktmChips"_s);
    // The layout installs itself on the widget it is given and is owned by it; renderPatient()
    // gets it back through layout().
    new FlowLayout(m_patientSktmChips, 6);
    sktmColumn->addWidget(m_patientSktmChips);
    column->addWidget(m_patientSktmBox);
    return section;
}

QWidget *SalePanel::buildServicesSection()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *head = new QHBoxLayout;
    head->addWidget(sectionTitle(u"2. Layanan"_s, Icons::MedicalServices), 1);
    m_addServiceButton = Theme::tonalButton(u"Tambah Layanan"_s, Icons::Add);
    m_addServiceButton->setObjectName(u"addServiceButton"_s);
    m_addServiceButton->setToolTip(Theme::withShortcut(u"Tambah Layanan"_s, QKeySequence(Qt::Key_F3)));
    connect(m_addServiceButton, &QPushButton::clicked, this, &SalePanel::servicePickRequested);
    head->addWidget(m_addServiceButton);
    column->addLayout(head);

    // The rows sit in a widget of their own, so that renderCart() can hide the whole list, with
    // its spacing, when the cart is empty and show the "Belum ada layanan" box instead.
    auto *rows = new QWidget;
    rows->setObjectName(u"cartRows"_s);
    // Only the layout is kept as a member. The widget around it is reached through parentWidget().
    m_cartRows = new QVBoxLayout(rows);
    m_cartRows->setContentsMargins(0, 0, 0, 0);
    m_cartRows->setSpacing(8);
    column->addWidget(rows);

    HardShadowFrame *empty = box(PaleGrey, 1.2, 0, 4);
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

QWidget *SalePanel::buildBenefitSection()
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(sectionTitle(u"3. Potongan & Benefit"_s, DiscountIcon));

    // Tells what the certificates do to this sale. The title and the text depend on whether the
    // patient has any, the last line on what the quote made of them.
    m_sktmBox = box(PaleGrey, 1.2, 0, 4);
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
    // Both fields are aligned to the top because the points field can have a note below it;
    // otherwise the voucher field would shift when the note appears or goes. The voucher gets two
    // thirds of the width.
    benefits->addWidget(labelledField(u"Voucher / Kupon"_s, m_voucherInput), 2, Qt::AlignTop);
    benefits->addWidget(labelledField(u"Tukar poin"_s, m_pointsInput, m_pointsNote), 1, Qt::AlignTop);
    column->addLayout(benefits);

    // What the cashier types goes to the model, which asks for a quote after the typing pause;
    // Enter in the voucher asks at once.
    connect(m_discountPercent, &QLineEdit::textEdited, m_model, &CashierModel::setDiscountPercent);
    // textEdited is raised only by the user's own typing, not by setText(). The values that
    // renderBenefits() writes into these inputs therefore do not return to the model as new edits.
    connect(m_discountAmount, &QLineEdit::textEdited, m_model, &CashierModel::setDiscountAmount);
    connect(m_voucherInput, &QLineEdit::textEdited, m_model, &CashierModel::setVoucherCode);
    connect(m_pointsInput, &QLineEdit::textEdited, m_model, &CashierModel::setPointsRedeem);
    connect(m_voucherInput, &QLineEdit::returnPressed, this, [this] { m_model->scheduleAutoQuote(true); });

    // One line that tells whether the total is being calculated, is up to date or still waits for
    // a patient and services.
    m_statusBox = box(PaleGrey, 1.2, 0, 4);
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
    // Lets the cashier select the message with the mouse and copy it.
    m_quoteErrorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_quoteErrorLabel->setStyleSheet(
        u"QLabel { background: %1; color: %2; border: 1px solid %3; border-radius: 3px;"
        " padding: 7px 10px; }"_s.arg(Theme::ErrorBox.name(), Theme::Error.name(), Theme::Ink.name()));
    column->addWidget(m_quoteErrorLabel);
    return section;
}

// ---- rendering --------------------------------------------------------------------------------

void SalePanel::render()
{
    // Each part reads the model on its own. renderPatient() and renderCart() can return early,
    // which must not keep the later parts from being drawn.
    renderPatient();
    renderCart();
    renderBenefits();
}

// Shows the prompt or the chosen patient, then the SKTM box. Without a patient or certificates it
// returns before filling that box, whose old contents stay behind but are hidden.
void SalePanel::renderPatient()
{
    const std::optional<QJsonObject> &patient = m_model->patient();
    m_patientEmpty->setVisible(!patient);
    m_patientChosen->setVisible(patient.has_value());
    // The box is a button: it says which patient is chosen, and that pressing it picks another.
    const QString boxName = patient ? u"Pasien "_s + compactName(patient->value(u"nama_pasien"_s)) + u", RM "_s +
                                          m_model->patientNoRm() + u". Ganti pasien"_s
                                    : u"Pilih pasien"_s;
    // Written only when it differs, so a render that changes nothing for the patient leaves the
    // name that assistive tools read alone.
    if (m_patientBox->accessibleName() != boxName)
        m_patientBox->setAccessibleName(boxName);
    if (patient) {
        const QString name = m_model->patientName().trimmed();
        // The avatar shows the first letter in upper case: "siti" gives "S". A name that is empty
        // or only spaces gives "?".
        m_patientAvatar->setText(name.isEmpty() ? u"?"_s : name.left(1).toUpper());
        m_patientNameLabel->setText(compactName(patient->value(u"nama_pasien"_s)));
        m_patientLine->setText(u"RM "_s + m_model->patientNoRm() + u" \u00B7 Saldo poin "_s +
                               QString::number(m_model->pointsBalance()));
    }

    const std::optional<QJsonObject> &context = m_model->context();
    // Before a context is loaded, and when it has no "sktm" list, this is an empty array, which is
    // treated as a patient without certificates.
    const QJsonArray certificates = context ? context->value(u"sktm"_s).toArray() : QJsonArray();
    m_patientSktmBox->setVisible(patient && !certificates.isEmpty());
    if (!patient || certificates.isEmpty())
        return;
    m_patientSktmCount->setText(QString::number(certificates.size()) +
                                u" SKTM aktif ditemukan untuk pasien ini."_s);
    // There can be certificates and still no names, when the records carry no service data. The
    // count is shown all the same; the lead then says that the data is not available, and the chip
    // area is hidden.
    const QStringList names = Cashier::sktmServiceNames(certificates);
    m_patientSktmLead->setText(names.isEmpty() ? u"Data layanan SKTM belum tersedia pada record ini."_s
                                               : u"Layanan yang mendapatkan SKTM:"_s);
    m_patientSktmChips->setVisible(!names.isEmpty());

    // Chips are made again only when the names change.
    const QStringList shown = m_patientSktmChips->property("names").toStringList();
    // The names last drawn are kept in a property of the chip area. Before the first drawing the
    // property is unset and reads as an empty list, which is right for an area without chips. The
    // order counts too: the same names in another order are drawn again.
    if (shown == names)
        return;
    QLayout *flow = m_patientSktmChips->layout();
    // takeAt() gives up only the layout item. The chip still belongs to the area widget and has to
    // be deleted on its own, or it would stay on screen.
    while (QLayoutItem *item = flow->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const QString &name : names)
        flow->addWidget(new Chip(name));
    // Stored after the chips are made, so that the property always describes what is in the area.
    m_patientSktmChips->setProperty("names", names);
}

// The button and the choice between list and empty box are updated at each call; the rows only
// when the model's cart revision differs from the one last drawn. Whatever changes what a row
// shows, or its position in the cart, must therefore also change the revision.
void SalePanel::renderCart()
{
    const QList<Cashier::CartLine> &cart = m_model->cart();
    // Services can be added only once their list is loaded and the model allows the cashier to
    // transact.
    m_addServiceButton->setEnabled(!m_model->isLoadingServices() && m_model->cashierCanTransact());
    m_cartEmpty->setVisible(cart.isEmpty());
    m_cartRows->parentWidget()->setVisible(!cart.isEmpty());
    // Skipping the rebuild also keeps the keyboard focus on a row's button when something else,
    // such as a quote, causes the render.
    if (m_shownCartRevision == m_model->cartRevision())
        return;
    m_shownCartRevision = m_model->cartRevision();

    // Rows are replaced whole: a cart holds a handful of lines. The old rows go later, since the
    // button that changed the cart may still be running its click.
    while (QLayoutItem *item = m_cartRows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater() acts only when control is back in the event loop. Hiding the row now
            // keeps it from being seen together with the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Rows made now would come last in the Tab order; each is put right after the one above it,
    // the first after "Tambah Layanan", so that Tab goes through the cart where it is drawn.
    QWidget *tabBefore = m_addServiceButton;
    for (qsizetype i = 0; i < cart.size(); ++i) {
        // Valid only during this pass. The click handlers capture i and not this reference, since
        // the cart may have changed by the time they run.
        const Cashier::CartLine &line = cart.at(i);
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

        // The line's buttons say which service they change.
        const QString service = compactName(line.service.value(u"service_name"_s));
        QToolButton *decrease = Theme::iconButton(RemoveIcon, u"Kurangi"_s);
        decrease->setAccessibleName(u"Kurangi "_s + service);
        decrease->setObjectName(u"decreaseButton"_s);
        // A quantity of 2 can go down to 1, but 1 cannot go to 0 with this button; taking a line
        // out is left to "Hapus".
        decrease->setEnabled(line.quantity >= 2);
        connect(decrease, &QToolButton::clicked, this, [this, i] { m_model->changeQuantity(i, -1); });
        auto *quantity = new QLabel(QString::number(line.quantity));
        quantity->setObjectName(u"quantityLabel"_s);
        quantity->setFont(Theme::heading(16, 900));
        quantity->setAlignment(Qt::AlignCenter);
        quantity->setMinimumWidth(30);
        // The number alone means little to a screen reader, so the spoken name carries the service
        // too, as in "Jumlah Konsultasi: 2".
        quantity->setAccessibleName(u"Jumlah "_s + service + u": "_s + QString::number(line.quantity));
        QToolButton *increase = Theme::iconButton(Icons::Add, u"Tambah"_s);
        increase->setAccessibleName(u"Tambah "_s + service);
        increase->setObjectName(u"increaseButton"_s);
        connect(increase, &QToolButton::clicked, this, [this, i] { m_model->changeQuantity(i, 1); });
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
        // Reserves room for eight digits in the font actually used, so that the steppers and
        // amounts of different rows line up. A larger amount makes its own row's column wider
        // instead of being cut.
        gross->setMinimumWidth(QFontMetrics(gross->font()).horizontalAdvance(u"Rp 00.000.000"_s));
        layout->addWidget(gross, 0, Qt::AlignVCenter);

        QToolButton *remove = Theme::iconButton(Icons::Delete, u"Hapus"_s);
        remove->setAccessibleName(u"Hapus "_s + service);
        remove->setObjectName(u"removeButton"_s);
        // Replaces the icon set by iconButton() with the same one in the error colour.
        remove->setIcon(Icons::icon(Icons::Delete, Theme::Error));
        connect(remove, &QToolButton::clicked, this, [this, i] { m_model->removeLine(i); });
        layout->addWidget(remove, 0, Qt::AlignVCenter);

        // The row joins the panel before the Tab order is set, because setTabOrder() needs both
        // widgets in the same window.
        m_cartRows->addWidget(row);
        // With two lines, Tab goes from "Tambah Layanan" to the first line's decrease, increase
        // and remove buttons and then to the same three of the second line. tabBefore carries the
        // last stop from one line to the next.
        for (QWidget *stop : {static_cast<QWidget *>(decrease), static_cast<QWidget *>(increase),
                              static_cast<QWidget *>(remove)}) {
            QWidget::setTabOrder(tabBefore, stop);
            tabBefore = stop;
        }
    }
}

// Fills the third section from the context (certificates), the quote (the discount really given),
// the settings (points) and the model's typed values. Context and quote may both be absent, and
// each case below has a text for that.
void SalePanel::renderBenefits()
{
    const std::optional<QJsonObject> &context = m_model->context();
    const std::optional<QJsonObject> &quote = m_model->quote();
    const QJsonArray certificates = context ? context->value(u"sktm"_s).toArray() : QJsonArray();
    const bool hasSktm = !certificates.isEmpty();
    m_sktmBox->setFillColor(hasSktm ? PaleGreen : PaleGrey);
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
    // Without a quote this is 0, the same as a quote that gave no SKTM discount; the branch below
    // tells the two apart by asking for the quote itself.
    const double sktmDiscount = quote ? amountOf(*quote, u"sktm_discount_amount"_s) : 0.0;
    QString applied;
    // A quoted discount of 50000 shows the amount applied. A quote with 0 for a patient who has a
    // certificate, and a cart that is not empty, explains that the services do not match and names
    // the covered ones when known. In other cases, such as before a quote, nothing can be said yet
    // and the line is hidden.
    if (sktmDiscount > 0) {
        applied = u"Potongan SKTM diterapkan: "_s + idr(sktmDiscount);
    } else if (hasSktm && quote && !m_model->cart().isEmpty()) {
        applied =
            u"SKTM pasien aktif, tetapi layanan di transaksi belum cocok dengan layanan SKTM. Potongan tidak diterapkan ke layanan lain."_s;
        const QStringList names = Cashier::sktmServiceNames(certificates);
        if (!names.isEmpty())
            applied += u" Layanan SKTM: "_s + names.join(u", "_s);
    }
    m_sktmApplied->setText(applied);
    m_sktmApplied->setVisible(!applied.isEmpty());

    // Brings the inputs in line when the model changed by another way than typing, for example
    // when its values are cleared. After the cashier's own typing the texts are normally equal
    // already and nothing is written.
    showText(m_discountPercent, m_model->discountPercent());
    showText(m_discountAmount, m_model->discountAmount());
    showText(m_voucherInput, m_model->voucherCode());
    showText(m_pointsInput, m_model->pointsRedeem());

    // With points off in the settings the field is disabled and the note "Belum aktif" appears;
    // the balance is still shown as the suffix, for example "/ 120".
    const bool pointsOn = Cashier::pointsEnabled(m_model->settings());
    m_pointsInput->setEnabled(pointsOn);
    m_pointsInput->setSuffix(u"/ "_s + QString::number(m_model->pointsBalance()));
    m_pointsNote->setVisible(!pointsOn);

    // Tested before the quote: while a new total is being calculated an earlier quote may still be
    // there, and saying that the total is up to date would be wrong.
    const bool calculating = m_model->isCalculating();
    if (calculating) {
        m_statusBox->setFillColor(PaleYellow);
        m_statusText->setText(u"Menghitung total otomatis..."_s);
    } else {
        m_statusBox->setFillColor(PaleGrey);
        m_statusText->setText(
            quote ? u"Total sudah diperbarui otomatis setiap ada perubahan potongan atau benefit."_s
                  : u"Total akan dihitung otomatis setelah pasien dan layanan dipilih."_s);
    }
    m_statusBusy->setVisible(calculating);

    // The error has a label of its own beside the status line, so both can be visible at once. An
    // empty text hides the label together with its coloured frame.
    m_quoteErrorLabel->setText(m_model->quoteError());
    m_quoteErrorLabel->setVisible(!m_model->quoteError().isEmpty());
}
