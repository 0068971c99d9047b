/*
 * Builds the frame of a sign-in screen and the widgets that go into it. AuthLayout receives a
 * brand panel and a form and puts them side by side. Each resize hands the new width to
 * applyWidth(), which shows or hides the brand and recolours the form's background only when the
 * split is crossed. The form's container enters the scroll area late, when event() sees a polish.
 * The functions that return a widget give it no parent, so the caller has to place it in a layout.
 */
#include "screens/auth_layout.h"

#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/wrapping_label.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// A colour field that paints two tilted blocks at its upper right corner.
class BrandBackground final : public QWidget
{
public:
    BrandBackground(const QColor &background, const QColor &decorA, const QColor &decorB)
        : m_background(background)
        , m_decorA(decorA)
        , m_decorB(decorB)
    {
        // Qt then skips erasing the widget before a paint, so paintEvent() has to cover the whole
        // rectangle itself; its first fill does that.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), m_background);
        // An angle of -0.28 radians in the degrees that QPainter::rotate() takes: about -16, which
        // tilts the blocks counter-clockwise.
        constexpr qreal tiltDegrees = -0.28 * 180.0 / 3.14159265358979;
        const auto block = [&](QPointF centre, QSizeF size, const QColor &fill) {
            painter.save();
            painter.translate(centre);
            painter.rotate(tiltDegrees);
            // Centred on the origin, which translate() has moved to the block's centre, so the
            // rotation turns the block about its own middle. The shadow is drawn first, under the
            // fill, and its offset tilts with the block.
            const QRectF box(-size.width() / 2, -size.height() / 2, size.width(), size.height());
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::Ink);
            painter.drawRect(box.translated(6, 6));
            painter.setPen(QPen(Theme::Ink, 2));
            painter.setBrush(fill);
            painter.drawRect(box);
            painter.restore();
        };
        // Both blocks are placed from the right edge and follow it on a resize. In a panel 500
        // wide the second is centred at x 460 and reaches 520 before the tilt, so the edge cuts it
        // off.
        block(QPointF(width() - 90, 70), QSizeF(190, 120), m_decorA);
        block(QPointF(width() - 40, 175), QSizeF(120, 90), m_decorB);
    }

private:
    QColor m_background;
    QColor m_decorA;
    QColor m_decorB;
};

} // namespace

QWidget *makeLogo(int height)
{
    auto *logo = new QLabel;
    // Drawn at twice its size for sharp high-density screens; up to 52 high from the small copy,
    // which decodes in a sixth of the time of the full one.
    const QString file = height * 2 <= 104 ? u":/images/logo-104.png"_s : u":/images/logo.png"_s;
    // A height of 48 takes the small copy and scales it to 96; the label then shrinks that into
    // its fixed 48 by 48. A height of 53 needs 106 and takes the full image.
    logo->setPixmap(QPixmap(file).scaledToHeight(height * 2, Qt::SmoothTransformation));
    logo->setScaledContents(true);
    logo->setFixedSize(height, height);
    return logo;
}

QWidget *makeBrandPanel(const QColor &background, const QColor &decorA, const QColor &decorB,
                        const QColor &titleBox, const QString &title, int titleSize, const QString &text,
                        const QString &tag)
{
    auto *panel = new BrandBackground(background, decorA, decorB);
    panel->setObjectName(u"brandPanel"_s);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(48, 44, 48, 40);
    column->setSpacing(22);

    auto *logoBox = new HardShadowFrame;
    logoBox->setFillColor(Theme::Surface);
    logoBox->setBorderWidth(2);
    logoBox->setShadowOffset(4);
    logoBox->setRadius(3);
    auto *logoLayout = new QVBoxLayout(logoBox);
    logoLayout->setContentsMargins(8, 8, 8, 8);
    logoLayout->addWidget(makeLogo(48));
    column->addWidget(logoBox, 0, Qt::AlignLeft);
    // One part of stretch here and two below the title: of 300 spare pixels 100 go above the title
    // box and 200 below it.
    column->addStretch(1);

    auto *titleFrame = new HardShadowFrame;
    titleFrame->setFillColor(titleBox);
    titleFrame->setBorderWidth(2);
    titleFrame->setShadowOffset(6);
    titleFrame->setRadius(3);
    titleFrame->setMaximumWidth(560);
    auto *titleLayout = new QVBoxLayout(titleFrame);
    titleLayout->setContentsMargins(26, 22, 26, 24);
    titleLayout->setSpacing(14);
    auto *titleLabel = Theme::headingLabel(title, titleSize, 900);
    titleLabel->setObjectName(u"brandTitle"_s);
    titleLayout->addWidget(titleLabel);
    auto *textLabel = new WrappingLabel(text);
    textLabel->setWordWrap(true);
    textLabel->setFont(Theme::body(15, 600));
    titleLayout->addWidget(textLabel);
    column->addWidget(titleFrame);
    column->addStretch(2);

    auto *tagFrame = new HardShadowFrame;
    tagFrame->setFillColor(Theme::Surface);
    tagFrame->setBorderWidth(2);
    tagFrame->setShadowOffset(3);
    tagFrame->setRadius(2);
    auto *tagLayout = new QHBoxLayout(tagFrame);
    tagLayout->setContentsMargins(14, 8, 14, 8);
    auto *tagLabel = new QLabel(tag);
    tagLabel->setFont(Theme::heading(12, 900));
    tagLayout->addWidget(tagLabel);
    column->addWidget(tagFrame, 0, Qt::AlignLeft);
    return panel;
}

QLineEdit *makeAuthInput(const QString &objectName, char32_t icon, const QString &placeholder)
{
    auto *input = new QLineEdit;
    input->setObjectName(objectName);
    input->setPlaceholderText(placeholder);
    input->setMinimumHeight(42);
    Theme::addLeadingIcon(input, icon);
    return input;
}

void addPasswordToggle(QLineEdit *input, const QString &toggleObjectName)
{
    input->setEchoMode(QLineEdit::Password);
    auto *toggle = input->addAction(Icons::icon(Icons::Visibility, Theme::Ink), QLineEdit::TrailingPosition);
    toggle->setObjectName(toggleObjectName);
    // The eye is announced by what it does; its text is the name of the button that shows it.
    toggle->setText(u"Tampilkan password"_s);
    toggle->setToolTip(u"Tampilkan password"_s);
    // The echo mode is the only record of the state. It is read before it is flipped, so hidden
    // describes the field before the click: a hidden password becomes readable, and the icon and
    // text change to offer hiding it again.
    QObject::connect(toggle, &QAction::triggered, input, [input, toggle] {
        const bool hidden = input->echoMode() == QLineEdit::Password;
        input->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        toggle->setIcon(Icons::icon(hidden ? Icons::VisibilityOff : Icons::Visibility, Theme::Ink));
        const QString action = hidden ? u"Sembunyikan password"_s : u"Tampilkan password"_s;
        toggle->setText(action);
        toggle->setToolTip(action);
    });
}

// The container starts as a child of the viewport, so it has an owner until event() hands it to
// the scroll area. This needs m_scroll to be declared before m_centre, because members are
// initialised in the order of their declaration.
AuthLayout::AuthLayout(QWidget *brand, QWidget *form, const QColor &narrowColor, QWidget *parent)
    : QWidget(parent)
    , m_brand(brand)
    , m_formArea(new QWidget)
    , m_scroll(new QScrollArea)
    , m_centre(new QWidget(m_scroll->viewport()))
    , m_narrowColor(narrowColor)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_brand, 5);

    // The form is centred, at most 520 wide, and scrolls when the window is low.
    form->setMaximumWidth(520);
    QWidget *centre = m_centre;
    centre->setObjectName(u"authCentre"_s);
    auto *centreLayout = new QHBoxLayout(centre);
    centreLayout->setContentsMargins(28, 28, 28, 28);
    centreLayout->addStretch(1);
    auto *formColumn = new QVBoxLayout;
    formColumn->addStretch(1);
    formColumn->addWidget(form);
    formColumn->addStretch(1);
    centreLayout->addLayout(formColumn, 100);
    centreLayout->addStretch(1);

    centre->setAutoFillBackground(true);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *areaLayout = new QVBoxLayout(m_formArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->addWidget(m_scroll);
    row->addWidget(m_formArea, 4);
    // Comes after the brand has joined the row: showing a widget without a parent would open it as
    // a window of its own. It also gives showsBrand() an answer before the first resize.
    applyWidth(width());
}

// The move into the scroll area happens once: from then on the area has its widget, and later
// polish events pass straight through.
bool AuthLayout::event(QEvent *event)
{
    // The scroll area measures its content as soon as it is given it. Given here, just before
    // the first layout, it measures a finished tree once; given in the constructor, it polished
    // the form early, and each later move of the screen into its parents polished it again (with
    // the application's style sheet, every move re-polishes the whole subtree).
    if (event->type() == QEvent::Polish && !m_scroll->widget())
        m_scroll->setWidget(m_centre);
    return QWidget::event(event);
}

bool AuthLayout::showsBrand() const
{
    // isHidden() asks for the brand's own flag; isVisible() would also be false while the window
    // is not shown yet.
    return !m_brand->isHidden();
}

void AuthLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

void AuthLayout::applyWidth(int width)
{
    const bool wide = width >= splitWidth;
    // The first call finds m_wide empty and goes on. After that a resize from 1000 to 950 stops
    // here, while 900 to 899 crosses the split and redoes visibility and colour.
    if (m_wide.has_value() && *m_wide == wide)
        return;
    m_wide = wide;
    m_brand->setVisible(wide);
    QPalette palette = m_centre->palette();
    palette.setColor(QPalette::Window, wide ? Theme::Background : m_narrowColor);
    m_centre->setPalette(palette);
}
