/*
 * Gives the whole application one look: palette, default font, style sheet and a proxy style, plus
 * factories for buttons, labels and cards that fit it. applyAppTheme() puts the global parts in
 * place, while the factories tag single widgets with the dynamic properties "variant", "role" and
 * "error". Selectors in the style sheet match those properties, and the proxy style reads "error"
 * when it paints drop-downs and spin boxes, which the sheet leaves to it. Because a changed
 * property has no effect on a polished widget by itself, setters that may run later go through
 * repolish(). Measures are shared between sheet and style, so a change to line edit borders or
 * padding has to be made in both.
 */
#include "ui/theme.h"

#include "ui/hard_shadow_frame.h"
#include "ui/wrapping_label.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace Theme {

namespace {

// Sizes of the design are device-independent pixels; Qt fonts and style sheets use points at
// 96 logical dots per inch on every desktop that the program runs on.
qreal pointsFromPixels(qreal pixels)
{
    // A point is 1/72 inch, so the factor is 72 / 96: a 14 pixel text becomes 10.5 points.
    return pixels * 0.75;
}

QString rgb(const QColor &color)
{
    // HexRgb drops the alpha channel, so the result is always opaque; rgba() serves the
    // see-through colours.
    return color.name(QColor::HexRgb);
}

QString rgba(const QColor &color, qreal alpha)
{
    // The alpha goes in as a fraction from 0 to 1 and comes out on the 0 to 255 scale: 0.45 gives
    // 114.75, rounded to 115. Any alpha the colour itself has is ignored.
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(qRound(alpha * 255));
}

// Check boxes, radio buttons and the arrows of drop-downs and spin boxes are drawn here rather
// than by images in the style sheet: they follow the ink colours at every size and ratio.
class NolvariStyle final : public QProxyStyle
{
public:
    // Fusion draws whatever the overrides below pass on, on every platform alike. The proxy takes
    // ownership of the base style.
    NolvariStyle()
        : QProxyStyle(QStyleFactory::create(u"Fusion"_s))
    {
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            // One size for both kinds of indicator; drawCheckBox() and drawRadioButton() scale
            // their marks from the rectangle that results, so this number can change alone.
            return 18;
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing:
            return 8;
        case PM_ComboBoxFrameWidth:
        case PM_SpinBoxFrameWidth:
            // As wide as the thickest frame drawFieldFrame() paints, the focused one, and equal to
            // the 3 pixel insets in subControlRect().
            return 3;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        switch (hint) {
        case SH_DialogButtonBox_ButtonsHaveIcons:
            // Standard buttons in dialogs show text only, like buttons made without an icon code.
            return 0;
        case SH_ItemView_ShowDecorationSelected:
            // The selection colour runs under an item's icon as well as its text.
            return 1;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }

    using QProxyStyle::polish;
    // The using-declaration above keeps the palette and application overloads of polish() visible,
    // which this override would otherwise hide.
    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        // With an application style sheet, Qt sizes spin and date boxes itself and ignores
        // sizeFromContents(); a minimum height keeps them as tall as the line edits.
        if (qobject_cast<QAbstractSpinBox *>(widget)) {
            // Same sum as fieldHeight in sizeFromContents(), and the two must stay equal: a font
            // 17 high gives 31, and one of 10 counts as 14 and gives 28.
            const int height = qMax(widget->fontMetrics().height(), 14) + 14;
            // The minimum is only ever raised, so a taller one set by a page survives, and
            // polishing again through repolish() changes nothing.
            if (widget->minimumHeight() < height)
                widget->setMinimumHeight(height);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                           const QWidget *widget) const override
    {
        // As tall as a line edit of the style sheet (text, 1 + 1 margin, 4 + 4 padding, 2 + 2
        // border) so that the fields of a form line up.
        const int fieldHeight = qMax(option->fontMetrics.height(), 14) + 14;
        switch (type) {
        case CT_ComboBox:
            // Room for the text inset, the arrow and 4 spare pixels: contents 100 wide give 142.
            // The 6 added to the height are the 3 pixel frame at top and bottom, which matters
            // only when the contents are taller than a plain line of text.
            return {contents.width() + fieldTextInset + comboArrowWidth + 4, qMax(fieldHeight, contents.height() + 6)};
        case CT_SpinBox: {
            const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
            // The cast yields null for an option of another type; the box is then measured as if
            // it had no buttons.
            const bool buttons = spin && spin->buttonSymbols != QAbstractSpinBox::NoButtons;
            // Contents 100 wide give 136 with buttons and 116 without; subControlRect() hands the
            // same widths out again.
            return {contents.width() + fieldTextInset + (buttons ? spinButtonWidth : 0) + 6,
                    qMax(fieldHeight, contents.height() + 6)};
        }
        default:
            return QProxyStyle::sizeFromContents(type, option, contents, widget);
        }
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override
    {
        const QRect r = option->rect;
        // Rectangles are worked out for left-to-right layouts, and visualRect() mirrors them
        // inside the control for right-to-left ones. Both drawing and mouse hits rely on them, so
        // they must agree with what drawComplexControl() paints.
        if (control == CC_ComboBox) {
            switch (sub) {
            case SC_ComboBoxFrame:
            // The popup is given the whole box, not just the text part, so that the list lines up
            // with the outer frame.
            case SC_ComboBoxListBoxPopup:
                return r;
            case SC_ComboBoxArrow:
                // QRect::right() is the last pixel inside, not the one after it: for a box 200
                // wide at x 0 it is 199, so the arrow covers x 171 to 195 and stays clear of the
                // frame.
                return visualRect(option->direction, r,
                                  QRect(r.right() - comboArrowWidth, r.top() + 3, comboArrowWidth - 3, r.height() - 6));
            case SC_ComboBoxEditField:
                return visualRect(option->direction, r, r.adjusted(fieldTextInset, 3, -comboArrowWidth, -3));
            // Parts without a rectangle of their own leave the switch and reach the base style at
            // the end of the method.
            default:
                break;
            }
        } else if (control == CC_SpinBox) {
            const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
            // Zero without buttons, which lets the text field below grow into their place.
            const int buttons = spin && spin->buttonSymbols != QAbstractSpinBox::NoButtons ? spinButtonWidth : 0;
            // The height between the frames. At a box height of 31 it is 25, of which the upper
            // button gets 12 and the lower one 13, so an odd pixel leaves no gap.
            const int inner = r.height() - 6;
            switch (sub) {
            case SC_SpinBoxFrame:
                return r;
            case SC_SpinBoxEditField:
                // With buttons in a box 200 wide the text covers x 10 to 176 and the buttons 177
                // to 196, leaving 3 pixels for the frame.
                return visualRect(option->direction, r, r.adjusted(fieldTextInset, 3, -buttons - 3, -3));
            case SC_SpinBoxUp:
                // An empty rectangle means there is nothing to hit, and drawChevron() paints
                // nothing in it.
                if (!buttons)
                    return {};
                return visualRect(option->direction, r,
                                  QRect(r.right() - buttons - 2, r.top() + 3, buttons, inner / 2));
            case SC_SpinBoxDown:
                if (!buttons)
                    return {};
                return visualRect(option->direction, r,
                                  QRect(r.right() - buttons - 2, r.top() + 3 + inner / 2, buttons, inner - inner / 2));
            default:
                break;
            }
        }
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        // Set by setFieldError(). Without a widget, or on one that never had the property, this is
        // false.
        const bool error = widget && widget->property("error").toBool();
        if (control == CC_ComboBox) {
            const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
            // An editable box or one in a table cell can ask for no frame; an option of another
            // type gets one.
            if (!combo || combo->frame)
                drawFieldFrame(painter, option->rect, option->state, error);
            if (option->subControls & SC_ComboBoxArrow) {
                // Copies just the common part of the option, namely state, palette and direction,
                // which is all drawChevron() needs beside the new rectangle.
                QStyleOption arrow(*option);
                arrow.rect = subControlRect(control, option, SC_ComboBoxArrow, widget);
                drawChevron(PE_IndicatorArrowDown, &arrow, painter, 10);
            }
            // Stops before the base style, which would paint its own frame over this one. The
            // current text is not lost: Qt draws it as a control element of its own.
            return;
        }
        if (control == CC_SpinBox) {
            const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
            if (!spin || spin->frame)
                drawFieldFrame(painter, option->rect, option->state, error);
            // The buttons need the real option type, since stepEnabled tells which direction is
            // still open.
            if (spin && spin->buttonSymbols != QAbstractSpinBox::NoButtons) {
                QStyleOption arrow(*option);
                arrow.rect = subControlRect(control, option, SC_SpinBoxUp, widget);
                // At the maximum the upward arrow turns grey while the box itself stays enabled.
                if (!(spin->stepEnabled & QAbstractSpinBox::StepUpEnabled))
                    arrow.state &= ~State_Enabled;
                // Smaller than the 10 of a drop-down, as each button has only half the inner
                // height.
                drawChevron(PE_IndicatorArrowUp, &arrow, painter, 8);
                // Undoes the disabling above; without it the lower arrow would be grey too
                // whenever the box is at its maximum.
                arrow.state = option->state;
                arrow.rect = subControlRect(control, option, SC_SpinBoxDown, widget);
                if (!(spin->stepEnabled & QAbstractSpinBox::StepDownEnabled))
                    arrow.state &= ~State_Enabled;
                drawChevron(PE_IndicatorArrowDown, &arrow, painter, 8);
            }
            return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        // The month arrows of calendars and the back and forward buttons use these.
        switch (icon) {
        // Chevrons from the icon font replace the base style's arrows, so they match the icon
        // buttons.
        case SP_ArrowLeft:
        case SP_ArrowBack:
            return Icons::icon(Icons::ChevronLeft, Ink);
        case SP_ArrowRight:
        case SP_ArrowForward:
            return Icons::icon(Icons::ChevronRight, Ink);
        default:
            return QProxyStyle::standardIcon(icon, option, widget);
        }
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        switch (element) {
        case PE_IndicatorCheckBox:
        // Check marks in lists and tables go the same way as real check boxes and so look alike.
        case PE_IndicatorItemViewItemCheck:
            drawCheckBox(option, painter);
            return;
        case PE_IndicatorRadioButton:
            drawRadioButton(option, painter);
            return;
        case PE_IndicatorArrowDown:
        case PE_IndicatorArrowUp:
        case PE_IndicatorArrowLeft:
        case PE_IndicatorArrowRight:
            // Covers arrows that other controls ask for; drop-downs and spin boxes call
            // drawChevron() directly to choose the size.
            drawChevron(element, option, painter, 10);
            return;
        // Takes the place of the base style's focus rectangle wherever a control asks for one.
        case PE_FrameFocusRect:
            drawFocusRing(option, painter);
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

private:
    // The line edit's 2 pixel border plus its 8 pixel side padding in the style sheet, so that
    // text in all fields starts at the same x.
    static constexpr int fieldTextInset = 10;
    // Used for measuring in sizeFromContents() and for placing in subControlRect(), so both follow
    // when it changes.
    static constexpr int comboArrowWidth = 28;
    static constexpr int spinButtonWidth = 20;

    // The frame of drop-downs and spin boxes, matching the line edits of the style sheet:
    // white, radius 3, ink border 2 wide and 3 when focused, the error colour on error.
    static void drawFieldFrame(QPainter *painter, const QRect &rect, State state, bool error)
    {
        const bool enabled = state & State_Enabled;
        // Disabled wins over error: a disabled field with an error has the grey border.
        const QColor border = !enabled ? QColor(0x9A, 0x9A, 0x9A) : error ? Error : Ink;
        const int width = enabled && (state & State_HasFocus) ? 3 : 2;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The border is not a stroke but a full shape in the border colour with a smaller one laid
        // over it. The outer edge therefore stays put when focus takes the width from 2 to 3; only
        // the inside shrinks.
        painter->setPen(Qt::NoPen);
        QPainterPath outer;
        outer.addRoundedRect(QRectF(rect), 3, 3);
        painter->setBrush(border);
        painter->drawPath(outer);
        QPainterPath inner;
        inner.addRoundedRect(QRectF(rect).adjusted(width, width, -width, -width), 1, 1);
        // The same colours as the line edit's normal and disabled backgrounds in the style sheet.
        painter->setBrush(enabled ? White : QColor(0xF3, 0xF1, 0xEA));
        painter->drawPath(inner);
        painter->restore();
    }

    // Buttons and check boxes show focus only when it came from the keyboard: a window that
    // opens with focus on its first button should not look as if that button were pressed.
    static void drawFocusRing(const QStyleOption *option, QPainter *painter)
    {
        // Both flags are needed: one tells that the window's focus was last moved by keyboard, the
        // other that this control has it.
        if (!(option->state & State_KeyboardFocusChange) || !(option->state & State_HasFocus))
            return;
        // Picks a ring that stands out: the accent on a button colour darker than half lightness,
        // ink on a lighter one.
        const bool darkBackground = option->palette.color(QPalette::Button).lightness() < 128;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(darkBackground ? Accent : Ink, 2));
        painter->setBrush(Qt::NoBrush);
        // The ring reaches 2 pixels past the rectangle at the sides and 1 at top and bottom, so it
        // does not touch the contents.
        painter->drawRoundedRect(QRectF(option->rect).adjusted(-2, -1, 2, 1), 2, 2);
        painter->restore();
    }

    // Rounds a line width to whole device pixels, at least one, so that edges stay sharp on scaled
    // screens. For 1.8 a ratio of 1 gives 2, a ratio of 1.25 gives 2.25, rounded to 2, hence 1.6,
    // and a ratio of 2 gives 3.6, rounded to 4, hence 2.
    static qreal pixelWidth(const QPainter *painter, qreal width)
    {
        // A painter without a device counts as unscaled.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        return qMax<qreal>(1, std::round(width * ratio)) / ratio;
    }

    static void drawCheckBox(const QStyleOption *option, QPainter *painter)
    {
        const bool enabled = option->state & State_Enabled;
        const bool on = option->state & State_On;
        const bool partial = option->state & State_NoChange;
        const QColor ink = enabled ? Ink : QColor(0x9A, 0x9A, 0x9A);
        // The smaller side makes a square, which is then centred, so a stretched rectangle does
        // not distort the box.
        const int side = qMin(option->rect.width(), option->rect.height());
        QRectF box(0, 0, side, side);
        box.moveCenter(QRectF(option->rect).center());
        const qreal border = pixelWidth(painter, 1.8);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        QPainterPath outer;
        outer.addRoundedRect(box, 2, 2);
        painter->setBrush(ink);
        painter->drawPath(outer);
        // Only an empty box gets a white middle; a checked or partly checked one stays solid ink
        // with a white mark on it.
        if (!on && !partial) {
            QPainterPath inner;
            inner.addRoundedRect(box.adjusted(border, border, -border, -border), 1, 1);
            painter->setBrush(White);
            painter->drawPath(inner);
        }
        // An eighth of the side but never under 2: a box of 18 gets a mark 2.25 thick.
        QPen mark(White, qMax<qreal>(2, side / 8.0), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        painter->setPen(mark);
        painter->setBrush(Qt::NoBrush);
        const qreal s = box.width();
        // Tested before the checked state, so a box that carries both flags shows the dash.
        if (partial) {
            painter->drawLine(QPointF(box.left() + s * 0.27, box.center().y()),
                              QPointF(box.right() - s * 0.27, box.center().y()));
        } else if (on) {
            // Fractions of the side, from the left end over the low corner to the upper right. In
            // a box of 18 they are about (4.3, 9.4), (7.7, 12.6) and (13.9, 5.8).
            const QPointF points[] = {{box.left() + s * 0.24, box.top() + s * 0.52},
                                      {box.left() + s * 0.43, box.top() + s * 0.70},
                                      {box.left() + s * 0.77, box.top() + s * 0.32}};
            painter->drawPolyline(points, 3);
        }
        painter->restore();
    }

    static void drawRadioButton(const QStyleOption *option, QPainter *painter)
    {
        const bool enabled = option->state & State_Enabled;
        const QColor ink = enabled ? Ink : QColor(0x9A, 0x9A, 0x9A);
        const int side = qMin(option->rect.width(), option->rect.height());
        QRectF circle(0, 0, side, side);
        circle.moveCenter(QRectF(option->rect).center());
        const qreal border = pixelWidth(painter, 1.8);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ink);
        painter->drawEllipse(circle);
        painter->setBrush(White);
        // The white middle is painted in both states; unlike a check box, a chosen radio button
        // keeps its ring and gains a dot.
        painter->drawEllipse(circle.adjusted(border, border, -border, -border));
        if (option->state & State_On) {
            painter->setBrush(ink);
            // Leaves a dot of 44 percent of the side, about 7.9 in a button of 18.
            const qreal inset = side * 0.28;
            painter->drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
        }
        painter->restore();
    }

    static void drawChevron(PrimitiveElement element, const QStyleOption *option, QPainter *painter, qreal maxSize)
    {
        const bool enabled = option->state & State_Enabled;
        // The text colour comes from the palette, so arrows follow a widget with a palette of its
        // own; disabled ones have a fixed grey.
        const QColor color = enabled ? option->palette.color(QPalette::ButtonText) : QColor(0x9A, 0x9A, 0x9A);
        // maxSize is an upper limit; in a smaller rectangle the arrow shrinks to the shorter side.
        const qreal size = qMin(maxSize, qreal(qMin(option->rect.width(), option->rect.height())));
        // Too small to be read as an arrow. Empty rectangles, such as those of hidden spin
        // buttons, end here as well.
        if (size <= 2)
            return;
        const QPointF c = QRectF(option->rect).center();
        // The arrow spans the full size across and half of it along its direction: size 10 gives
        // one 10 wide and 5 high when it points up or down.
        const qreal h = size / 2.0;
        const qreal q = size / 4.0;
        QPointF points[3];
        switch (element) {
        case PE_IndicatorArrowUp:
            points[0] = {c.x() - h, c.y() + q};
            points[1] = {c.x(), c.y() - q};
            points[2] = {c.x() + h, c.y() + q};
            break;
        case PE_IndicatorArrowLeft:
            points[0] = {c.x() + q, c.y() - h};
            points[1] = {c.x() - q, c.y()};
            points[2] = {c.x() + q, c.y() + h};
            break;
        case PE_IndicatorArrowRight:
            points[0] = {c.x() - q, c.y() - h};
            points[1] = {c.x() + q, c.y()};
            points[2] = {c.x() - q, c.y() + h};
            break;
        // Down is the fallback, so any other element passed in also gets a downward arrow.
        default:
            points[0] = {c.x() - h, c.y() - q};
            points[1] = {c.x(), c.y() + q};
            points[2] = {c.x() + h, c.y() - q};
            break;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(color, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPolyline(points, 3);
        painter->restore();
    }
};

// Returns a template whose %NAME% marks are replaced with the theme's colours at the end. The
// "variant", "error" and "role" selectors must match the property values set further down, letter
// for letter.
QString styleSheet()
{
    // Border widths of the design are fractional; style sheets take whole pixels, so 1.2 and 1.4
    // become 1, and 1.5, 1.6 and 1.8 become 2. Focused fields go from 2 to 3 (the design's 1.5 to
    // 2.2), and their padding shrinks by the same pixel so that the text does not move.
    QString css = uR"css(
QToolTip {
    background-color: %INK%; color: %WHITE%; border: 1px solid %INK%; border-radius: 2px;
    padding: 4px 6px; font-weight: 600;
}

QLineEdit, QTextEdit, QPlainTextEdit {
    background-color: %WHITE%; color: %INK%; border: 2px solid %INK%; border-radius: 3px;
    padding: 4px 8px; selection-background-color: %ACCENT%; selection-color: %INK%;
}
QTextEdit, QPlainTextEdit { padding: 2px 4px; }
QLineEdit:focus { border-width: 3px; padding: 3px 7px; }
QTextEdit:focus, QPlainTextEdit:focus { border-width: 3px; padding: 1px 3px; }
QLineEdit[error="true"], QTextEdit[error="true"], QPlainTextEdit[error="true"] { border-color: %ERROR%; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled {
    background-color: #F3F1EA; color: %MUTED%; border-color: #9A9A9A;
}
QLineEdit[readOnly="true"], QTextEdit[readOnly="true"], QPlainTextEdit[readOnly="true"] {
    background-color: %SURFACE%;
}
/* Drop-downs, spin boxes and date boxes are drawn whole by the style (frame, error border and
   arrows); the text field inside them stays bare. */
QAbstractSpinBox QLineEdit, QComboBox QLineEdit {
    border: none; padding: 0; background: transparent; selection-background-color: %ACCENT%;
    selection-color: %INK%;
}
QComboBox QAbstractItemView {
    background-color: %WHITE%; color: %INK%; border: 2px solid %INK%; outline: 0;
    selection-background-color: %ACCENT%; selection-color: %INK%; padding: 2px;
}

QCalendarWidget QWidget#qt_calendar_navigationbar {
    background-color: %ACCENT%; border: 1px solid %INK%; border-bottom-width: 2px;
}
QCalendarWidget QToolButton {
    color: %INK%; background: transparent; border: none; border-radius: 2px;
    padding: 4px 8px; font-weight: 800;
}
QCalendarWidget QToolButton:hover { background-color: rgba(23, 23, 23, 26); }
QCalendarWidget QMenu { background-color: %SURFACE%; }
QCalendarWidget QAbstractItemView {
    background-color: %WHITE%; color: %INK%; outline: 0;
    selection-background-color: %INK%; selection-color: %WHITE%;
}
QCalendarWidget QAbstractItemView:disabled { color: #9A9A9A; }
QCalendarWidget QTableView { border: 1px solid %INK%; border-top: none; }
QCalendarWidget QTableView::item { border: none; padding: 0; }
QCalendarWidget QTableView::item:selected { background-color: %INK%; color: %WHITE%; }

QPushButton {
    background-color: %WHITE%; color: %INK%; border: 2px solid %INK%; border-radius: 3px;
    padding: 5px 14px; font-weight: 900; min-height: 20px;
}
QPushButton:hover { background-color: %ACCENT_20%; }
QPushButton:pressed, QPushButton:checked { background-color: %ACCENT_45%; }
QPushButton:disabled { background-color: %WHITE%; color: #9A9A9A; border-color: #9A9A9A; }

QPushButton[variant="filled"] { background-color: %INK%; color: %WHITE%; border-color: %INK%; }
QPushButton[variant="filled"]:hover { background-color: #333333; border-color: #333333; }
QPushButton[variant="filled"]:pressed { background-color: #000000; }
QPushButton[variant="filled"]:disabled {
    background-color: %DISABLED%; border-color: %DISABLED%; color: %WHITE%;
}

QPushButton[variant="tonal"] { background-color: %ACCENT%; color: %INK%; border-color: %INK%; }
QPushButton[variant="tonal"]:hover { background-color: #F9D46A; }
QPushButton[variant="tonal"]:pressed { background-color: #E9B92F; }
QPushButton[variant="tonal"]:disabled {
    background-color: #F3F1EA; color: #9A9A9A; border-color: #9A9A9A;
}

QPushButton[variant="danger"] { background-color: %ERROR%; color: %WHITE%; border-color: %ERROR%; }
QPushButton[variant="danger"]:hover { background-color: #9A1F18; border-color: #9A1F18; }
QPushButton[variant="danger"]:disabled {
    background-color: %DISABLED%; border-color: %DISABLED%; color: %WHITE%;
}

QPushButton[variant="text"] {
    background-color: transparent; color: %INK%; border: none; border-radius: 2px;
    padding: 4px 6px; text-decoration: underline;
}
QPushButton[variant="text"]:hover { background-color: %ACCENT_20%; }
QPushButton[variant="text"]:pressed { background-color: %ACCENT_45%; }
QPushButton[variant="text"]:disabled { background-color: transparent; color: #9A9A9A; }

QPushButton[variant="segment"] { padding: 5px 12px; font-weight: 800; }
QPushButton[variant="segment"]:checked { background-color: %INK%; color: %WHITE%; }
QPushButton[variant="segment"]:checked:disabled { background-color: %DISABLED%; border-color: %DISABLED%; color: %WHITE%; }

QToolButton {
    background-color: transparent; color: %INK%; border: 2px solid transparent;
    border-radius: 3px; padding: 3px; font-weight: 800;
}
QToolButton:hover { background-color: %ACCENT_20%; }
QToolButton:pressed, QToolButton:checked { background-color: %ACCENT_45%; }
QToolButton[variant="icon"] { border: none; padding: 5px; }

QCheckBox, QRadioButton { color: %INK%; spacing: 8px; }
QCheckBox:disabled, QRadioButton:disabled { color: #9A9A9A; }

QTableView, QTreeView, QListView {
    background-color: %WHITE%; color: %INK%; border: 1px solid %INK%; outline: 0;
    gridline-color: %INK%; alternate-background-color: %SURFACE%;
    selection-background-color: %ACCENT_45_SOLID%; selection-color: %INK%;
}
QTableView { qproperty-showGrid: false; }
QTableView::item { border-bottom: 1px solid %INK%; padding: 4px 8px; }
QTableView::item:selected { background-color: %ACCENT_45_SOLID%; color: %INK%; }
QListView::item { padding: 3px 6px; }
QHeaderView { background-color: %ACCENT%; border: none; }
QTabBar { qproperty-drawBase: 0; }
QHeaderView::section {
    background-color: %ACCENT%; color: %INK%; font-weight: 900; border: none;
    border-bottom: 1px solid %INK%; padding: 6px 8px;
}
QTableCornerButton::section { background-color: %ACCENT%; border: none; border-bottom: 1px solid %INK%; }

QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; border: none; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; border: none; }
QScrollBar::handle:vertical { background-color: %INK_55%; border-radius: 2px; min-height: 28px; margin: 2px; }
QScrollBar::handle:horizontal { background-color: %INK_55%; border-radius: 2px; min-width: 28px; margin: 2px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background-color: %INK%; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QMenu { background-color: %SURFACE%; color: %INK%; border: 2px solid %INK%; padding: 4px; }
QMenu::item { padding: 6px 24px 6px 12px; border-radius: 2px; background: transparent; }
QMenu::item:selected { background-color: %ACCENT%; color: %INK%; }
QMenu::item:disabled { color: #9A9A9A; }
QMenu::separator { height: 1px; background-color: %INK%; margin: 4px 6px; }

QTabWidget::pane { border: 2px solid %INK%; border-radius: 3px; background-color: %SURFACE%; top: -2px; }
QTabBar::tab {
    background-color: %WHITE%; color: %INK%; border: 2px solid %INK%; border-radius: 3px;
    padding: 5px 14px; margin: 0 6px 6px 0; font-weight: 800;
}
QTabBar::tab:hover { background-color: %ACCENT_20%; }
QTabBar::tab:selected { background-color: %INK%; color: %WHITE%; }

QProgressBar {
    background-color: %WHITE%; color: %INK%; border: 1px solid %INK%; border-radius: 2px;
    text-align: center; font-weight: 800;
}
QProgressBar::chunk { background-color: %INK%; }

QGroupBox {
    background-color: %SURFACE%; border: 1px solid %INK%; border-radius: 4px;
    margin-top: 14px; padding: 12px 10px 10px 10px; font-weight: 800;
}
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; color: %INK%; }

QLabel[role="muted"] { color: %MUTED%; }
QLabel[role="fieldLabel"] { color: %INK%; font-weight: 700; }
QLabel[role="errorBox"] {
    background-color: %ERROR_BOX%; color: %INK%; border: 1px solid %INK%; border-radius: 3px;
    padding: 8px 10px; font-weight: 600;
}
)css"_s;

    // The accent at 45 percent over white, worked out as an opaque colour: a channel of 0.2
    // becomes 1 - 0.45 * 0.8 = 0.64. Selected rows use it, so whatever lies under them does not
    // show through.
    const QColor accent45 = QColor::fromRgbF(1 - 0.45 * (1 - Accent.redF()), 1 - 0.45 * (1 - Accent.greenF()),
                                             1 - 0.45 * (1 - Accent.blueF()));
    // Each mark used in the sheet needs an entry here, or it stays in the text as it is. The
    // closing percent sign keeps names apart, so %ACCENT% does not match inside %ACCENT_45% and
    // the order of entries is free.
    const std::pair<QString, QString> values[] = {
        {u"%INK_55%"_s, rgba(Ink, 0.55)},
        {u"%INK%"_s, rgb(Ink)},
        {u"%WHITE%"_s, rgb(White)},
        {u"%ACCENT_20%"_s, rgba(Accent, 0.20)},
        {u"%ACCENT_45_SOLID%"_s, rgb(accent45)},
        {u"%ACCENT_45%"_s, rgba(Accent, 0.45)},
        {u"%ACCENT%"_s, rgb(Accent)},
        {u"%SURFACE%"_s, rgb(Surface)},
        {u"%ERROR_BOX%"_s, rgb(ErrorBox)},
        {u"%ERROR%"_s, rgb(Error)},
        {u"%MUTED%"_s, rgb(Muted)},
        {u"%DISABLED%"_s, rgb(Disabled)},
    };
    // Each pass replaces every occurrence. The values contain no percent sign, so a later pass
    // cannot alter them.
    for (const auto &[key, value] : values)
        css.replace(key, value);
    return css;
}

// Covers what the style sheet does not reach, among them the colours that the proxy style reads
// from the option while painting.
QPalette palette()
{
    QPalette p;
    const QColor disabledText(0x9A, 0x9A, 0x9A);
    QColor placeholder = Ink;
    // Placeholder text is ink with reduced alpha, so it blends with whatever field background is
    // behind it.
    placeholder.setAlphaF(0.48f);

    // setColor() without a group fills the active, inactive and disabled groups at once.
    p.setColor(QPalette::Window, Background);
    p.setColor(QPalette::WindowText, Ink);
    p.setColor(QPalette::Base, White);
    p.setColor(QPalette::AlternateBase, Surface);
    p.setColor(QPalette::Text, Ink);
    p.setColor(QPalette::Button, White);
    // Also the colour of the arrows in drawChevron().
    p.setColor(QPalette::ButtonText, Ink);
    p.setColor(QPalette::BrightText, White);
    p.setColor(QPalette::Highlight, Accent);
    p.setColor(QPalette::HighlightedText, Ink);
    p.setColor(QPalette::ToolTipBase, Ink);
    p.setColor(QPalette::ToolTipText, White);
    p.setColor(QPalette::PlaceholderText, placeholder);
    p.setColor(QPalette::Link, Ink);
    p.setColor(QPalette::LinkVisited, Ink);
    p.setColor(QPalette::Light, White);
    p.setColor(QPalette::Midlight, Surface);
    p.setColor(QPalette::Mid, QColor(0x9A, 0x9A, 0x9A));
    p.setColor(QPalette::Dark, Muted);
    p.setColor(QPalette::Shadow, Ink);
    // Has to come after the calls above, since they write the disabled group too and would
    // overwrite these greys.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0xF3, 0xF1, 0xEA));
    return p;
}

// Common path of the button factories: text first, then the variant, then an optional icon. The
// icon colour is fixed here and does not follow a later change of variant, so callers pass one
// that suits the text colour.
QPushButton *makeButton(ButtonVariant variant, const QString &text, Icons::Code icon, const QColor &iconColor,
                        QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    setButtonVariant(button, variant);
    // Code 0 stands for no icon, as segmentButton() uses it.
    if (icon != 0) {
        button->setIcon(Icons::icon(icon, iconColor));
        button->setIconSize(QSize(18, 18));
    }
    return button;
}

} // namespace

QFont body(qreal pixelSize, int weight)
{
    QFont font(BodyFamily);
    // The hint guides Qt's choice of a face when neither the family nor a substitute is found.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointsFromPixels(pixelSize));
    // The weight is on the scale of QFont::Weight, where 400 is normal and 700 bold.
    font.setWeight(QFont::Weight(weight));
    return font;
}

QFont heading(qreal pixelSize, int weight)
{
    QFont font(HeadingFamily);
    // Asks for a typewriter face, so headings stay monospaced even on a fallback.
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(pointsFromPixels(pixelSize));
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Substitutes are tried in the order listed. body() and heading() go on naming the design's
// family, and Qt resolves the name, so no other code needs to know which face is in use.
void installFonts()
{
    // Installed faces of the same kind stand in for the design's faces; on Windows they exist.
    if (!QFontDatabase::hasFamily(BodyFamily))
        QFont::insertSubstitutions(BodyFamily, {u"Liberation Sans"_s, u"DejaVu Sans"_s, u"Arial"_s});
    if (!QFontDatabase::hasFamily(HeadingFamily))
        QFont::insertSubstitutions(HeadingFamily,
                                   {u"Liberation Mono"_s, u"DejaVu Sans Mono"_s, u"Courier New"_s});
    Icons::fontFamily();
}

AppTheme buildAppTheme()
{
    // Only builds the values and leaves the application untouched. The default font is 14 pixels,
    // or 10.5 points, at normal weight.
    return {palette(), body(14, 400), styleSheet()};
}

void applyAppTheme(QApplication &app)
{
    // Before anything else, so that the substitutes are known when fonts are first resolved.
    installFonts();
    const AppTheme theme = buildAppTheme();
    // The application takes ownership of the style. Palette and font follow it, so the design's
    // values replace those the style brings along.
    app.setStyle(new NolvariStyle);
    app.setPalette(theme.palette);
    app.setFont(theme.font);
    app.setStyleSheet(theme.styleSheet);
}

void setButtonVariant(QAbstractButton *button, ButtonVariant variant)
{
    // Indexed by the enum's value, so the order must be that of ButtonVariant, and a new variant
    // needs a name here. "outlined" has no rule of its own in the style sheet and gets the plain
    // QPushButton look.
    static const QString names[] = {u"filled"_s, u"outlined"_s, u"text"_s,   u"tonal"_s,
                                    u"danger"_s, u"segment"_s,  u"icon"_s};
    button->setProperty("variant", names[int(variant)]);
    // Segments show their choice through the sheet's :checked rule, which needs a checkable
    // button.
    if (variant == ButtonVariant::Segment)
        button->setCheckable(true);
    if (variant == ButtonVariant::Text)
        button->setCursor(Qt::PointingHandCursor);
    // The button may already have been polished with another variant, and the sheet's selectors
    // are not tested again by themselves.
    repolish(button);
}

QPushButton *filledButton(const QString &text, Icons::Code icon, QWidget *parent)
{
    // White, like the text of this variant on its ink background.
    return makeButton(ButtonVariant::Filled, text, icon, White, parent);
}

QPushButton *outlinedButton(const QString &text, Icons::Code icon, QWidget *parent)
{
    return makeButton(ButtonVariant::Outlined, text, icon, Ink, parent);
}

QPushButton *textButton(const QString &text, Icons::Code icon, QWidget *parent)
{
    return makeButton(ButtonVariant::Text, text, icon, Ink, parent);
}

QPushButton *tonalButton(const QString &text, Icons::Code icon, QWidget *parent)
{
    return makeButton(ButtonVariant::Tonal, text, icon, Ink, parent);
}

QPushButton *dangerButton(const QString &text, Icons::Code icon, QWidget *parent)
{
    // White again, to match the text on the error colour.
    return makeButton(ButtonVariant::Danger, text, icon, White, parent);
}

QPushButton *segmentButton(const QString &text, QWidget *parent)
{
    // Passes no icon, so the colour is unused. The button comes out checkable, but nothing here
    // makes a group of them exclusive.
    return makeButton(ButtonVariant::Segment, text, 0, Ink, parent);
}

QToolButton *iconButton(Icons::Code icon, const QString &toolTip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    setButtonVariant(button, ButtonVariant::Icon);
    button->setIcon(Icons::icon(icon, Ink));
    // With the 5 pixel padding and no border that the sheet gives this variant, the button comes
    // to about 30 by 30.
    button->setIconSize(QSize(20, 20));
    button->setToolTip(toolTip);
    // There is no text on the button, so the tool tip doubles as the name that screen readers
    // announce.
    button->setAccessibleName(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void setFieldError(QWidget *field, bool error)
{
    // Skips the costly repolish when nothing changes, which suits checks on every keystroke. A
    // property never set reads as false, so clearing a fresh field does nothing.
    if (field->property("error").toBool() == error)
        return;
    // Line and text edits pick this up through the sheet's [error="true"] selectors, drop-downs
    // and spin boxes through drawComplexControl().
    field->setProperty("error", error);
    repolish(field);
}

bool hasFieldError(const QWidget *field)
{
    // False also for a field on which setFieldError() was never called.
    return field->property("error").toBool();
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Set before the label is first shown and polished, so no repolish() is needed.
    label->setProperty("role", u"fieldLabel"_s);
    return label;
}

QLabel *fieldLabel(const QString &text, QWidget *field, QWidget *parent)
{
    QLabel *label = fieldLabel(text, parent);
    labelFor(label, field);
    return label;
}

void labelFor(QLabel *label, QWidget *field)
{
    // Either pointer may be null; nothing is linked then.
    if (!label || !field)
        return;
    // As a buddy, the field takes the focus when the label's mnemonic key is pressed.
    label->setBuddy(field);
    QString name = label->text().trimmed();
    // Drops one trailing asterisk so that it is not read out: "Name *" becomes "Name". The visible
    // label keeps it.
    if (name.endsWith(u'*'))
        name = name.chopped(1).trimmed();
    field->setAccessibleName(name);
}

void addLeadingIcon(QLineEdit *field, Icons::Code icon)
{
    constexpr int iconSize = 18;
    constexpr int inset = 10; // the field's border and padding
    // A child of the field, so it moves and is deleted with it.
    auto *mark = new Icons::IconLabel(icon, iconSize, Ink, field);
    mark->setObjectName(u"leadingIcon"_s);
    // Clicks on the icon reach the line edit below and place the cursor there.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->setFocusPolicy(Qt::NoFocus);
    QMargins margins = field->textMargins();
    // Replaces only the left margin and keeps the others. The icon covers x 10 to 28, and this 24
    // comes on top of the field's own 10, which leaves 6 pixels between icon and text.
    margins.setLeft(iconSize + 6);
    field->setTextMargins(margins);

    // Kept in the middle of the field's height whatever size the layout gives the field.
    struct Placer final : QObject
    {
        // Not owned: icon and placer are both children of the same field.
        QWidget *mark;
        Placer(QObject *parent, QWidget *icon)
            : QObject(parent)
            , mark(icon)
        {
        }
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
                // The cast holds because the filter is installed on the field alone, which is a
                // widget.
                auto *owner = static_cast<QWidget *>(watched);
                // A mark 18 high in a field of 32 goes to y 7. The x stays fixed at the inset.
                mark->move(inset, (owner->height() - mark->height()) / 2);
            }
            // The event is only watched; the field still has to handle it.
            return false;
        }
    };
    // The field owns the placer, so the filter lasts exactly as long as the field.
    field->installEventFilter(new Placer(field, mark));
    // Places the icon once right away, for a field that already has its final size and may get no
    // further resize.
    mark->move(inset, (field->height() - mark->height()) / 2);
}

QString withShortcut(const QString &text, const QKeySequence &shortcut)
{
    // For "Save" with Ctrl+S this gives "Save (Ctrl+S)"; NativeText writes the keys the way the
    // platform shows them.
    return text + u" ("_s + shortcut.toString(QKeySequence::NativeText) + u')';
}

QLabel *mutedLabel(const QString &text, QWidget *parent)
{
    auto *label = new WrappingLabel(text, parent);
    // The grey comes from the sheet's role selector, not from a palette of the label.
    label->setProperty("role", u"muted"_s);
    label->setWordWrap(true);
    return label;
}

QLabel *headingLabel(const QString &text, qreal pixelSize, int weight, QWidget *parent)
{
    auto *label = new WrappingLabel(text, parent);
    // Set on the label itself, since headings use another family than the application's default
    // font.
    label->setFont(heading(pixelSize, weight));
    label->setWordWrap(true);
    return label;
}

QLabel *errorBox(const QString &text, QWidget *parent)
{
    auto *label = new WrappingLabel(text, parent);
    label->setProperty("role", u"errorBox"_s);
    label->setWordWrap(true);
    // Lets the user mark and copy the message.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A fixed name by which the box can be looked up among a page's children; the sheet goes by
    // the role instead.
    label->setObjectName(u"errorBox"_s);
    return label;
}

// Makes the style sheet test its property selectors again. The widget must not be null. Runs the
// proxy style's polish() as well, which is harmless to repeat.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    // Drop-downs and spin boxes read the "error" property only while painting, so a repaint has to
    // be asked for.
    widget->update();
}

// With no blur the shadow is a sharp copy shifted equally right and down. A widget holds one
// graphics effect and owns it, so a second call replaces the first shadow.
void applyHardShadow(QWidget *widget, int offset, const QColor &color)
{
    auto *effect = new QGraphicsDropShadowEffect(widget);
    effect->setBlurRadius(0);
    effect->setOffset(offset, offset);
    effect->setColor(color);
    widget->setGraphicsEffect(effect);
}

HardShadowFrame *makeCard(QWidget *parent, bool withShadow)
{
    auto *card = new HardShadowFrame(parent);
    card->setFillColor(Surface);
    card->setBorderColor(Ink);
    card->setBorderWidth(1);
    card->setRadius(4);
    // The shadow is a setting of the frame, not a graphics effect as in applyHardShadow(), so the
    // card's effect slot stays free. An offset of 0 stands for no shadow.
    card->setShadowOffset(withShadow ? 4 : 0);
    return card;
}

} // namespace Theme
