#pragma once

#include "ui/icons.h"
#include "ui/theme.h"

#include <QColor>
#include <QFont>
#include <QString>

class AffixLineEdit;
class HardShadowFrame;
class QLabel;
class QScrollArea;
class QWidget;

// The small building blocks that the cashier page and its sale panel share: boxes, labels,
// section titles, fields and the scrolling columns, in the page's own tints.
namespace CashierWidgets {

inline constexpr QColor PaleGreen{0xDC, 0xF1, 0xE2};
inline constexpr QColor PaleGrey{0xF1, 0xEF, 0xE8};
inline constexpr QColor PaleYellow{0xFF, 0xF1, 0xC2};
inline constexpr QColor PositiveInk{0x1E, 0x6B, 0x3A};

// Padding inside the panel cards.
inline constexpr int CardPadding = 20;
// The scrolling columns reach into the page's right margin by this much, so that their scroll
// bars sit beside the cards while the cards line up with the header.
inline constexpr int ScrollBarRoom = 14;

HardShadowFrame *box(const QColor &fill, qreal border = 1.4, int shadow = 0, qreal radius = 4);
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color = Theme::Ink, bool wrap = true);
// "1. Pasien": a small pink square with the icon, then the title in the heading face.
QWidget *sectionTitle(const QString &title, Icons::Code icon);
// A field under its label, with an optional note under the field.
QWidget *labelledField(const QString &label, QWidget *field, QLabel *note = nullptr);
AffixLineEdit *amountField(const QString &objectName);
QScrollArea *scrollColumn(const QString &objectName);
// A panel card and the room under it, so that a short card does not stretch in a tall column.
QWidget *holderFor(QWidget *card, const QString &objectName);

} // namespace CashierWidgets
