/*
 * Lays out one patient record for reading, entirely in the constructor. PatientDetail turns the
 * record into display texts, the main contact and lists of labelled fields; section() makes each
 * list a titled box and cell() each field a caption over its value. The title row stays fixed
 * above a scroll area that holds the contact box, the sections and, when there are leftover
 * fields, one extra section. The dialog sends nothing and leaves the record unchanged.
 */
#include "pages/patients/patient_detail_dialog.h"

#include "pages/patients/patient_detail_rules.h"
#include "ui/cell_grid_layout.h"
#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr Icons::Code personSearchIcon = 0xf106;
constexpr Icons::Code phoneIcon = 0xe0cd;
// Used twice in section()'s grid, in the column rule and as the last grid option, so both move
// together.
constexpr int twoColumnWidth = 720;
constexpr int cellMinimumHeight = 64;

// One labelled value: the label small and grey over the value in bold, selectable.
QWidget *cell(const QString &label, const QString &value)
{
    auto *box = new QWidget;
    box->setObjectName(u"detailCell"_s);
    box->setMinimumHeight(cellMinimumHeight);
    // Tells Qt to draw the box from its style sheet, which gives the cell its fill and bottom
    // line.
    box->setAttribute(Qt::WA_StyledBackground);
    // The selector limits the rule to the box; without it the labels inside would get a bottom
    // line too.
    box->setStyleSheet(u"#detailCell { background-color: %1; border-bottom: 1px solid %2; }"_s.arg(
        Theme::White.name(), Theme::Neutral.darker(115).name()));
    auto *caption = new QLabel(label);
    caption->setObjectName(u"detailLabel"_s);
    caption->setFont(Theme::body(12, 600));
    caption->setStyleSheet(u"color: %1;"_s.arg(Theme::Muted.name()));
    auto *text = new QLabel(value);
    text->setObjectName(u"detailValue"_s);
    text->setFont(Theme::body(14, 800));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A screen reader reads the pair as one: "Nama Pasien: Salsa Kusuma".
    text->setAccessibleName(label);
    text->setAccessibleDescription(value);
    // With a buddy set, an "&" in the caption marks a shortcut key that moves focus to the value.
    caption->setBuddy(text);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 9, 14, 9);
    column->setSpacing(3);
    column->addWidget(caption);
    column->addWidget(text);
    // Keeps caption and value together at the top when the cell is taller than its text needs, as
    // the minimum height can make it.
    column->addStretch(1);
    return box;
}

// A titled box of cells that flow in two columns from 720 wide, else in one.
QWidget *section(const QString &title, const QList<PatientDetail::Field> &fields, const QString &objectName)
{
    auto *holder = new QWidget;
    holder->setObjectName(objectName);
    auto *heading = new QLabel(title);
    heading->setObjectName(u"sectionTitle"_s);
    heading->setFont(Theme::body(15, 900));

    auto *box = new HardShadowFrame;
    box->setObjectName(u"sectionBox"_s);
    box->setFillColor(Theme::White);
    box->setBorderWidth(1);
    box->setRadius(4);
    auto *cells = new QWidget(box);
    // The column count follows the grid's current width: 720 gives two columns, 719 gives one.
    auto *grid = new CellGridLayout(
        cells, {[](int width) { return width >= twoColumnWidth ? 2 : 1; }, {}, 1, 240, twoColumnWidth});
    for (const auto &[label, value] : fields)
        grid->addWidget(cell(label, value));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height of the cells depends on their width: six fields need three rows in two columns
    // but six rows in one. The policy announces this to the layouts around them.
    policy.setHeightForWidth(true);
    cells->setSizePolicy(policy);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(cells);

    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading);
    column->addWidget(box);
    return holder;
}

} // namespace

PatientDetailDialog::PatientDetailDialog(QJsonObject record, QWidget *parent)
    : QDialog(parent)
    , m_record(std::move(record))
{
    setObjectName(u"patientDetailDialog"_s);
    setWindowTitle(u"Detail Data Pasien"_s);
    setModal(true);
    setMaximumSize(maxWidth, maxHeight);

    // The title row: what this is, whose record, and the way out.
    auto *badge = new HardShadowFrame;
    badge->setFillColor(Theme::Blue);
    badge->setBorderWidth(1.5);
    badge->setRadius(3);
    badge->setFixedSize(44, 44);
    auto *badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    // Icons::exists() decides whether the search icon can be used; otherwise the plain person icon
    // takes its place.
    badgeLayout->addWidget(
        new Icons::IconLabel(Icons::exists(personSearchIcon) ? personSearchIcon : Icons::Person, 26,
                             Theme::Ink),
        0, Qt::AlignCenter);
    QLabel *title = Theme::headingLabel(u"Detail Data Pasien"_s, 20, 900);
    title->setObjectName(u"detailTitle"_s);
    auto *subtitle = Theme::mutedLabel(PatientDetail::displayText(m_record, u"no_rm"_s) + u" \u00B7 "_s +
                                       PatientDetail::displayText(m_record, u"nama_pasien"_s) +
                                       u" \u00B7 Data Rekam Medis"_s);
    subtitle->setObjectName(u"detailSubtitle"_s);
    subtitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    QToolButton *close = Theme::iconButton(Icons::Close, u"Tutup"_s);
    close->setObjectName(u"closeDetailButton"_s);
    close->setAccessibleName(u"Tutup"_s);
    // The button ends the dialog with Accepted, but there is nothing to save, so the result code
    // carries no decision.
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(badge, 0, Qt::AlignTop);
    titleRow->addLayout(titles, 1);
    titleRow->addWidget(close, 0, Qt::AlignTop);

    // The number to call, where the eye lands first.
    auto *contact = new HardShadowFrame;
    contact->setObjectName(u"contactBox"_s);
    contact->setFillColor(Theme::Green);
    contact->setBorderWidth(1);
    contact->setRadius(4);
    auto *contactCaption = new QLabel(u"Kontak utama yang dapat dihubungi"_s);
    contactCaption->setFont(Theme::body(13, 700));
    auto *contactValue = new QLabel(PatientDetail::primaryContact(m_record));
    contactValue->setObjectName(u"primaryContact"_s);
    contactValue->setFont(Theme::body(22, 900));
    contactValue->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    contactValue->setAccessibleName(u"Kontak utama yang dapat dihubungi"_s);
    // Taken from the label itself, so the spoken number cannot differ from the one shown.
    contactValue->setAccessibleDescription(contactValue->text());
    auto *contactTexts = new QVBoxLayout;
    contactTexts->setSpacing(2);
    contactTexts->addWidget(contactCaption);
    contactTexts->addWidget(contactValue);
    auto *contactRow = new QHBoxLayout(contact);
    contactRow->setContentsMargins(16, 12, 16, 12);
    contactRow->setSpacing(12);
    contactRow->addWidget(new Icons::IconLabel(phoneIcon, 28, Theme::Ink), 0, Qt::AlignVCenter);
    contactRow->addLayout(contactTexts, 1);

    auto *body = new QWidget;
    body->setObjectName(u"detailBody"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(22, 8, 22, 22);
    column->setSpacing(18);
    column->addWidget(contact);
    // Gives the sections the object names detailSection0, detailSection1 and so on, in the order
    // of sections(). Reordering them there shifts the names for any code that looks them up.
    int index = 0;
    for (const PatientDetail::Section &part : PatientDetail::sections(m_record))
        column->addWidget(section(part.title, part.fields, u"detailSection%1"_s.arg(index++)));
    // The extra box appears only when there is something in it, so no empty titled frame is left
    // at the end.
    const QList<PatientDetail::Field> extra = PatientDetail::extraFields(m_record);
    if (!extra.isEmpty())
        column->addWidget(
            section(QString::fromLatin1(PatientDetail::extraSectionTitle), extra, u"extraSection"_s));
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"detailScroll"_s);
    // The body follows the viewport's width, and that is what lets the cells switch between one
    // and two columns when the dialog is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);

    auto *layout = new QVBoxLayout(this);
    // No side margins here: the title row and the body each bring their own 22, so the scroll area
    // reaches the dialog's edges.
    layout->setContentsMargins(0, 20, 0, 0);
    layout->setSpacing(10);
    auto *top = new QWidget;
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(22, 0, 22, 4);
    topLayout->addLayout(titleRow);
    layout->addWidget(top);
    layout->addWidget(scroll, 1);

    // As large as the record deserves, within the screen.
    QSize size(maxWidth, maxHeight);
    // The parent's screen counts, or the primary one without a parent; with no screen at all the
    // maximum size stands. Width and height are limited separately to 92 percent of the available
    // area: 1366 by 768 allows at most 1257 by 707.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 0.92);
    resize(size);
    // Otherwise the focus could start in one of the values, since they can be selected by
    // keyboard.
    close->setFocus();
}

// The widgets belong to the dialog through Qt's parent chain, so nothing is released by hand.
PatientDetailDialog::~PatientDetailDialog() = default;
