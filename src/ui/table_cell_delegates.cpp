/*
 * Draws table cells as pills, as two lines of text or over a tint, and applies common settings to
 * list tables. The pill and two-line delegates first let the table's style paint the cell without
 * text, then draw the model's text themselves. Their size hints repeat the paddings and fonts used
 * in painting, so the two must change together. TintedDelegate fills the cell and passes the
 * drawing on to an inner delegate or the base class.
 */
#include "ui/table_cell_delegates.h"

#include "ui/status_pill.h"
#include "ui/theme.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int cellPadding = 8;
constexpr int pillPaddingX = 8;
constexpr int pillPaddingY = 3;

// Painting and measuring both use this font; a different one in either would make the hinted width
// miss the drawn text.
QFont pillFont()
{
    return Theme::body(10.5, 900);
}

// The cell's background and divider as the table's style draws them, without its text; the
// option is the one the delegate initialised for the cell.
void paintBackground(QPainter *painter, const QStyleOptionViewItem &option)
{
    QStyleOptionViewItem plain(option);
    plain.text.clear();
    plain.icon = {};
    plain.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
}

} // namespace

namespace TableCells {

void PillDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    paintBackground(painter, cell);
    const QString label = index.data(Qt::DisplayRole).toString();
    if (label.isEmpty())
        return;
    // A cell without this role yields 0 and so gets the tone whose value is 0.
    const auto tone = static_cast<Tone>(index.data(PillToneRole).toInt());
    const QFont font = pillFont();
    const QFontMetrics metrics(font);
    const QSizeF size(metrics.horizontalAdvance(label) + 2 * pillPaddingX + 2,
                      metrics.height() + 2 * pillPaddingY + 2);
    // QRect::center() gives whole pixels, so the half pixel brings the pill to the middle of an
    // odd row: in one 41 high from y 0, a 20-pixel pill spans 10.5 to 30.5. A narrow column caps
    // the width: 60 pixels leave 60 - 16 = 44.
    const QRectF box(option.rect.left() + cellPadding, option.rect.center().y() - size.height() / 2 + 0.5,
                     std::min<qreal>(size.width(), option.rect.width() - 2 * cellPadding), size.height());

    // The view uses the same painter for other cells, so the pen, brush, font and render hint set
    // here must not leak into them.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QPainterPath outer;
    outer.addRoundedRect(box, 3, 3);
    painter->setBrush(Theme::Ink);
    painter->drawPath(outer);
    QPainterPath inner;
    inner.addRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
    painter->setBrush(StatusPill::colorFor(tone == Tone::Positive, tone == Tone::Warning));
    painter->drawPath(inner);
    painter->setPen(Theme::Ink);
    painter->setFont(font);
    // Keeps 4 pixels of the box free of text. A pill at its full width has 18 to spare and is not
    // elided; one capped at 44 leaves 40 for the label.
    painter->drawText(box, Qt::AlignCenter, metrics.elidedText(label, Qt::ElideRight, int(box.width()) - 4));
    painter->restore();
}

QSize PillDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics metrics(pillFont());
    const QString label = index.data(Qt::DisplayRole).toString();
    // Adds the cell padding that paint() takes off again: a 50-pixel label asks for 50 + 16 + 2 +
    // 16 = 84, which leaves the pill its full 68.
    return {metrics.horizontalAdvance(label) + 2 * pillPaddingX + 2 + 2 * cellPadding,
            std::max(option.rect.height(), metrics.height() + 2 * pillPaddingY + 2)};
}

void TwoLineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    paintBackground(painter, cell);
    const QString first = index.data(Qt::DisplayRole).toString();
    const QString second = index.data(SecondLineRole).toString();
    const QFont bold = Theme::body(14, 800);
    const QFont small = Theme::body(12, 600);
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics smallMetrics(small);
    const int height = boldMetrics.height() + 2 + smallMetrics.height();
    const QRect area = option.rect.adjusted(cellPadding, 0, -cellPadding, 0);
    // Centres both lines and their 2-pixel gap as one block: line heights of 19 and 16 make 37, so
    // a row of 56 starts the text 9 pixels down.
    const int top = area.top() + (area.height() - height) / 2;

    painter->save();
    painter->setPen(Theme::Ink);
    painter->setFont(bold);
    painter->drawText(QRect(area.left(), top, area.width(), boldMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      boldMetrics.elidedText(first, Qt::ElideRight, area.width()));
    painter->setPen(Theme::Muted);
    painter->setFont(small);
    painter->drawText(QRect(area.left(), top + boldMetrics.height() + 2, area.width(), smallMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      smallMetrics.elidedText(second, Qt::ElideRight, area.width()));
    painter->restore();
}

QSize TwoLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics boldMetrics(Theme::body(14, 800));
    const QFontMetrics smallMetrics(Theme::body(12, 600));
    const int width = std::max(boldMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()),
                               smallMetrics.horizontalAdvance(index.data(SecondLineRole).toString()));
    // The wider line sets the width, with 2 pixels of slack against eliding: 100 gives 118. The 8
    // in the height leaves 4 pixels above and below the block.
    return {width + 2 * cellPadding + 2,
            std::max(option.rect.height(), boldMetrics.height() + 2 + smallMetrics.height() + 8)};
}

FixedWidthDelegate::FixedWidthDelegate(int width, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_width(width)
{}

QSize FixedWidthDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Only the width is fixed; the height still follows the cell's content through the base class.
    return {m_width, QStyledItemDelegate::sizeHint(option, index).height()};
}

TintedDelegate::TintedDelegate(QObject *parent, QStyledItemDelegate *inner, int width)
    : QStyledItemDelegate(parent)
    , m_inner(inner)
    , m_width(width)
{
    // Reparenting ties the inner delegate's lifetime to this one, which deletes it as a child. It
    // must therefore not be shared with another owner that outlives this delegate.
    if (m_inner)
        m_inner->setParent(this);
}

void TintedDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    const QVariant tint = index.data(Qt::BackgroundRole);
    // The fill goes first so that the text lands on top of it. A cell without a background role
    // has an invalid variant, which does not convert, and stays unfilled.
    if (tint.canConvert<QBrush>())
        painter->fillRect(option.rect, tint.value<QBrush>());
    if (m_inner)
        m_inner->paint(painter, option, index);
    else
        QStyledItemDelegate::paint(painter, option, index);
}

QSize TintedDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = m_inner ? m_inner->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
    // A width of 0 or less keeps the width that the inner or base delegate asked for.
    if (m_width > 0)
        size.setWidth(m_width);
    return size;
}

void setUpList(QTableView *table, int rowHeight, QAbstractItemView::SelectionMode selection)
{
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(selection);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->verticalHeader()->hide();
    // With fixed sections the rows take rowHeight and not the delegates' height hints, so the
    // caller must pass a height that holds the tallest cell, such as two lines of text.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    table->horizontalHeader()->setHighlightSections(false);
    // Keeps a click on a column header from selecting the whole column.
    table->horizontalHeader()->setSectionsClickable(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace TableCells
