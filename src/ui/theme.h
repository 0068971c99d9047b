#pragma once

#include "ui/icons.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QAbstractButton;
class QApplication;
class QKeySequence;
class QLabel;
class QLineEdit;
class QPushButton;
class QStyle;
class QToolButton;
class QWidget;
class HardShadowFrame;

// The look of the whole program: flat and hard-edged, ink borders, hard offset shadows
// without blur, small corner radii. Every colour and type face of the screens comes from here.
namespace Theme {

inline constexpr QColor Ink{0x17, 0x17, 0x17};
inline constexpr QColor OnInk{0xFF, 0xFF, 0xFF};
inline constexpr QColor Accent{0xF7, 0xC8, 0x43};    // yellow: table headings, metric cards
inline constexpr QColor Surface{0xFF, 0xFC, 0xF3};   // cream: cards and bars
inline constexpr QColor Background{0xFF, 0xF8, 0xE8}; // light cream: page background
inline constexpr QColor Error{0xB3, 0x26, 0x1E};
inline constexpr QColor Pink{0xF3, 0xAC, 0xD1};
inline constexpr QColor Blue{0x62, 0xBC, 0xE8};
inline constexpr QColor Green{0xB9, 0xE3, 0xC6};
inline constexpr QColor ErrorBox{0xFF, 0xD8, 0xD3}; // error and warning boxes
inline constexpr QColor Muted{0x5C, 0x5C, 0x5C};    // subtitles, small body text
inline constexpr QColor Disabled{0xB9, 0xB9, 0xB9}; // disabled filled buttons
inline constexpr QColor Neutral{0xEA, 0xE7, 0xDF};  // neutral status pills
inline constexpr QColor White{0xFF, 0xFF, 0xFF};

// Type faces as the design names them; where they are not installed, applyAppTheme() maps them
// to installed faces of the same kind (a sans serif and a monospace).
inline const QString BodyFamily = QStringLiteral("Segoe UI");
inline const QString HeadingFamily = QStringLiteral("Consolas");

// Sizes are device-independent pixels, as the design gives them (10.5 is allowed).
QFont body(qreal pixelSize = 14, int weight = 400);
QFont heading(qreal pixelSize = 20, int weight = 900);

// The theme as values: a Fusion-based style, the palette, the base font and one style sheet.
struct AppTheme
{
    QPalette palette;
    QFont font;
    QString styleSheet;
};
AppTheme buildAppTheme();

// Installs the font substitutes and the icon font, then the style, palette, font and style sheet
// of buildAppTheme() on the application. Call once, before the first window is shown.
void applyAppTheme(QApplication &app);
// The font substitutes alone (documents and tests that draw text without the full theme).
void installFonts();

// Buttons. The kind is the dynamic property "variant" that the style sheet reads; a push button
// without it looks outlined. The helpers make a button of a kind, with an optional icon.
enum class ButtonVariant { Filled, Outlined, Text, Tonal, Danger, Segment, Icon };
void setButtonVariant(QAbstractButton *button, ButtonVariant variant);
QPushButton *filledButton(const QString &text, Icons::Code icon = 0, QWidget *parent = nullptr);
QPushButton *outlinedButton(const QString &text, Icons::Code icon = 0, QWidget *parent = nullptr);
QPushButton *textButton(const QString &text, Icons::Code icon = 0, QWidget *parent = nullptr);
QPushButton *tonalButton(const QString &text, Icons::Code icon = 0, QWidget *parent = nullptr);
QPushButton *dangerButton(const QString &text, Icons::Code icon = 0, QWidget *parent = nullptr);
// A checkable button of a segmented choice (ink when chosen); group them in a QButtonGroup.
QPushButton *segmentButton(const QString &text, QWidget *parent = nullptr);
QToolButton *iconButton(Icons::Code icon, const QString &toolTip, QWidget *parent = nullptr);

// Text fields (line edits, combo boxes, date and spin boxes) with the error border on or off.
void setFieldError(QWidget *field, bool error);
bool hasFieldError(const QWidget *field);

// Labels of the kinds the screens use: a field label (ink, weight 700), muted text, a heading
// in the heading face, and the error box (#FFD8D3, ink border) that dialogs keep under a form.
QLabel *fieldLabel(const QString &text, QWidget *parent = nullptr);
// The label over a field, naming it: the label is the field's buddy, and the field's accessible
// name is the label's text (without a trailing "*"), so that a screen reader announces a field
// by what the eye reads above it.
QLabel *fieldLabel(const QString &text, QWidget *field, QWidget *parent);
void labelFor(QLabel *label, QWidget *field);
// A decorative icon at the start of a text field. Unlike QLineEdit::addAction it is no button:
// a screen reader does not meet an unnamed button inside every search field.
void addLeadingIcon(QLineEdit *field, Icons::Code icon);
// A text with its keyboard shortcut as tooltips show it: "Pilih pasien (F2)".
QString withShortcut(const QString &text, const QKeySequence &shortcut);
QLabel *mutedLabel(const QString &text, QWidget *parent = nullptr);
QLabel *headingLabel(const QString &text, qreal pixelSize = 20, int weight = 900, QWidget *parent = nullptr);
QLabel *errorBox(const QString &text = QString(), QWidget *parent = nullptr);

// Re-reads the style sheet rules of a widget after one of its dynamic properties changed.
void repolish(QWidget *widget);

// Hard offset shadow without blur, drawn by a graphics effect. For boxes that hold other widgets
// prefer HardShadowFrame, which paints the shadow itself.
void applyHardShadow(QWidget *widget, int offset = 4, const QColor &color = Ink);

// A cream card with an ink border and radius 4, optionally with a hard shadow. Give it a layout.
HardShadowFrame *makeCard(QWidget *parent = nullptr, bool withShadow = false);

} // namespace Theme
