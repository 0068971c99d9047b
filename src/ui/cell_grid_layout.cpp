/*
 * Places items row by row in cells of one common size, with the column count and optional aspect
 * ratio supplied by the rules. arrange() does all the arithmetic and returns the total height; it
 * moves the items only when apply is set.
 */
#include "ui/cell_grid_layout.h"

#include <QtMath>

CellGridLayout::CellGridLayout(QWidget *parent, Rules rules)
    : QLayout(parent)
    , m_rules(std::move(rules))
{
    setContentsMargins(0, 0, 0, 0);
}

CellGridLayout::~CellGridLayout()
{
    // A QLayout subclass has to delete its own items.
    while (!m_items.isEmpty())
        delete m_items.takeFirst();
}

QLayoutItem *CellGridLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

void CellGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int CellGridLayout::arrange(const QRect &area, bool apply) const
{
    if (m_items.isEmpty())
        return 0;
    const int spacing = m_rules.spacing;
    const int cols = qMax(1, m_rules.columns(area.width()));
    // Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = int((m_items.size() + cols - 1) / cols);
    const qreal cellWidth = qMax<qreal>(0, (area.width() - (cols - 1) * spacing) / qreal(cols));
    int cellHeight = m_rules.aspectRatio ? qRound(cellWidth / m_rules.aspectRatio(cols)) : 0;
    // The neediest item sets the height of every row. With an aspect ratio, only minimum heights
    // or height-for-width can exceed it.
    for (const QLayoutItem *item : m_items) {
        const int needed = item->hasHeightForWidth() ? item->heightForWidth(int(cellWidth))
                                                     : (m_rules.aspectRatio ? item->minimumSize().height()
                                                                            : item->sizeHint().height());
        cellHeight = qMax(cellHeight, needed);
    }
    if (apply) {
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            const int row = int(i / cols);
            const int col = int(i % cols);
            // Both edges are rounded from the exact position, so errors do not add up: width 100,
            // 3 columns and no spacing give cells of 33, 34 and 33.
            const int left = area.x() + qRound(col * (cellWidth + spacing));
            const int right = area.x() + qRound(col * (cellWidth + spacing) + cellWidth);
            m_items[i]->setGeometry(QRect(left, area.y() + row * (cellHeight + spacing), right - left, cellHeight));
        }
    }
    return rows * cellHeight + (rows - 1) * spacing;
}
