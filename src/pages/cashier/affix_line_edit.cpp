/*
 * Makes room for fixed text around what is typed by reserving it in the line edit's text margins.
 * A new affix, font or style measures the affixes again and resets the margins; the size hint and
 * the painting read those margins back, so the widths are worked out in one place.
 */
#include "pages/cashier/affix_line_edit.h"

#include "ui/theme.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {
// Room between an affix and the typed text.
constexpr int affixGap = 2;
} // namespace

AffixLineEdit::AffixLineEdit(QWidget *parent)
    : QLineEdit(parent)
{}

void AffixLineEdit::setPrefix(const QString &prefix)
{
    m_prefix = prefix;
    updateMargins();
}

void AffixLineEdit::setSuffix(const QString &suffix)
{
    m_suffix = suffix;
    updateMargins();
}

void AffixLineEdit::updateMargins()
{
    const QFontMetrics metrics(font());
    // The gap is part of the margin. With the prefix drawn flush left and the suffix flush right,
    // it falls beside the typed text.
    const int left = m_prefix.isEmpty() ? 0 : metrics.horizontalAdvance(m_prefix) + affixGap;
    const int right = m_suffix.isEmpty() ? 0 : metrics.horizontalAdvance(m_suffix) + affixGap;
    setTextMargins(left, 0, right, 0);
    updateGeometry();
    update();
}

QSize AffixLineEdit::minimumSizeHint() const
{
    QSize size = QLineEdit::minimumSizeHint();
    const QMargins margins = textMargins();
    size.setWidth(qMax(size.width(), margins.left() + margins.right() + 48));
    return size;
}

void AffixLineEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // The margins are widths measured in the old font or style, so they must be measured again to
    // keep fitting the affixes.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateMargins();
}

void AffixLineEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (m_prefix.isEmpty() && m_suffix.isEmpty())
        return;
    QStyleOptionFrame option;
    initStyleOption(&option);
    // The contents rectangle still holds the text margins; the affixes sit in them.
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(isEnabled() ? Theme::Muted : QColor(0x9A, 0x9A, 0x9A));
    if (!m_prefix.isEmpty()) {
        const QRect area(contents.left(), contents.top(), margins.left(), contents.height());
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, m_prefix);
    }
    if (!m_suffix.isEmpty()) {
        // QRect::right() is the last pixel inside, hence the + 1: contents from 0 to 99 with a
        // margin of 20 start the area at 80.
        const QRect area(contents.right() + 1 - margins.right(), contents.top(), margins.right(),
                         contents.height());
        painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter, m_suffix);
    }
}
