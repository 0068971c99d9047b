/*
 * Wraps items into lines and stacks the lines from the top. arrange() does both the measuring for
 * heightForWidth() and the placing for setGeometry(), so the reported height and the real
 * positions follow the same line breaks. Items that report isEmpty(), such as hidden widgets, take
 * up neither room nor gaps. The layout owns its items until takeAt() hands them out.
 */
#include "ui/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int spacing)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

FlowLayout::~FlowLayout()
{
    // takeAt() returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::setLineAlignment(Qt::Alignment alignment)
{
    m_lineAlignment = alignment;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // The widest single item: anything narrower cannot be laid out at all.
    QSize size;
    for (const QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = qMax(height, hint.height());
        ++visible;
    }
    // Gaps lie only between items: three of width 50 with spacing 8 need 150 + 16 = 166. Without
    // the test, no visible item would subtract a gap.
    if (visible > 1)
        width += (visible - 1) * spacing();
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &area, bool apply) const
{
    // Only the left, top and width are used below; heightForWidth() passes a height of 0, which
    // margins turn negative.
    const QRect inner = area.marginsRemoved(contentsMargins());
    const int gap = qMax(0, spacing());

    struct Line
    {
        QList<QLayoutItem *> items;
        int width = 0;
        int height = 0;
    };
    // One empty line to start with keeps last() valid; if no item is visible it stays empty and is
    // skipped below.
    QList<Line> lines(1);
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // An item wider than the area is narrowed to it. The placing loop must apply the same
        // bound, or positions would no longer match the measured line width.
        const QSize hint = item->sizeHint().boundedTo(QSize(inner.width(), QWIDGETSIZE_MAX));
        Line *line = &lines.last();
        const int needed = line->items.isEmpty() ? hint.width() : line->width + gap + hint.width();
        // The first item of a line is taken however wide it is, so no empty line arises. In a
        // width of 200 with gap 8, items of 90 and 90 make 188 and share a line; a further 60
        // would make 256 and starts the next.
        if (!line->items.isEmpty() && needed > inner.width()) {
            lines.append(Line());
            line = &lines.last();
        }
        line->width = line->items.isEmpty() ? hint.width() : line->width + gap + hint.width();
        line->height = qMax(line->height, hint.height());
        line->items.append(item);
    }

    int y = inner.top();
    bool first = true;
    for (const Line &line : lines) {
        if (line.items.isEmpty())
            continue;
        // The gap goes before each line but the first, so none is left over at the bottom.
        if (!first)
            y += gap;
        first = false;
        if (apply) {
            // QRect::right() is one less than left plus width, hence the + 1: a line of 188 in an
            // area of 200 starting at 0 begins at 12.
            int x = m_lineAlignment & Qt::AlignRight ? inner.right() + 1 - line.width : inner.left();
            x = qMax(inner.left(), x);
            for (QLayoutItem *item : line.items) {
                const QSize hint = item->sizeHint().boundedTo(QSize(inner.width(), QWIDGETSIZE_MAX));
                // Items of one line share its height and are centred in it.
                item->setGeometry(QRect(QPoint(x, y + (line.height - hint.height()) / 2), hint));
                x += hint.width() + gap;
            }
        }
        y += line.height;
    }
    const QMargins margins = contentsMargins();
    // The margins taken off at the start are added back; without visible items they are the whole
    // height.
    return y - inner.top() + margins.top() + margins.bottom();
}
