/*
 * Builds the small widget pieces that the cashier screens are assembled from, each configured in
 * one call and returned without a parent. The caller must put the result in a layout or give it a
 * parent, or nothing will delete it. The functions that wrap other widgets install their layout on
 * the holder first, so whatever is added becomes the holder's child and is destroyed with it. No
 * state is kept between calls.
 */
#include "pages/cashier/cashier_widgets.h"

#include "pages/cashier/affix_line_edit.h"
#include "ui/hard_shadow_frame.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace CashierWidgets {

HardShadowFrame *box(const QColor &fill, qreal border, int shadow, qreal radius)
{
    auto *frame = new HardShadowFrame;
    frame->setFillColor(fill);
    frame->setBorderWidth(border);
    frame->setShadowOffset(shadow);
    frame->setRadius(radius);
    return frame;
}

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, bool wrap)
{
    auto *label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(wrap);
    // Ink text gets no style sheet of its own. For other colours name() yields "#rrggbb", so any
    // alpha in the colour is dropped.
    if (color != Theme::Ink)
        label->setStyleSheet(u"color: %1;"_s.arg(color.name()));
    return label;
}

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
    // The stretch gives the title all the width left beside the fixed 28-pixel square.
    layout->addWidget(text, 1);
    return row;
}

QWidget *labelledField(const QString &label, QWidget *field, QLabel *note)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(Theme::fieldLabel(label, field, nullptr));
    column->addWidget(field);
    if (note)
        column->addWidget(note);
    return holder;
}

AffixLineEdit *amountField(const QString &objectName)
{
    auto *field = new AffixLineEdit;
    field->setObjectName(objectName);
    // A hint for input methods such as on-screen keyboards, not a validator, so code reading the
    // field must still check the text.
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

QScrollArea *scrollColumn(const QString &objectName)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width; with the horizontal bar off, anything with a
    // larger minimum width is cut off at the right.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop of its own, where nothing would show the focus: it scrolls to whatever field
    // the Tab key reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
    return scroll;
}

QWidget *holderFor(QWidget *card, const QString &objectName)
{
    auto *holder = new QWidget;
    holder->setObjectName(objectName);
    auto *column = new QVBoxLayout(holder);
    // Room for the card's hard shadow and, at the right, for the column's scroll bar, which
    // would otherwise touch the shadow.
    column->setContentsMargins(0, 0, ScrollBarRoom, 2);
    column->setSpacing(0);
    column->addWidget(card);
    // Takes the spare height: in an 800-pixel holder a card that wants 300 keeps 300, and 498 go
    // here after the bottom margin of 2.
    column->addStretch(1);
    return holder;
}

} // namespace CashierWidgets
