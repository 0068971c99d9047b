/*
 * Sizes a table to show all its rows, with column widths taken from contents, headers and index
 * widgets. Model resets and inserted or removed rows refit columns and height, a resize refits the
 * columns, and a new scroll bar range refits the height.
 */
#include "ui/fitted_table_view.h"

#include <QHeaderView>
#include <QScrollBar>

FittedTableView::FittedTableView(int fillColumn, int columnPadding, QWidget *parent)
    : QTableView(parent)
    , m_fillColumn(fillColumn)
    , m_columnPadding(columnPadding)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The bar comes or goes with its range, and the fixed height has to gain or lose the room for
    // it.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fitHeight(); });
}

void FittedTableView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    if (!model)
        return;
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, [this] { refit(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { refit(); });
    refit();
}

void FittedTableView::refit()
{
    // Columns go first: their total decides whether the horizontal bar is needed, which the height
    // depends on.
    fitColumns();
    fitHeight();
}

void FittedTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitColumns();
}

void FittedTableView::fitColumns()
{
    if (!model())
        return;
    QHeaderView *header = horizontalHeader();
    int total = 0;
    for (int column = 0; column < model()->columnCount(); ++column) {
        // The padding is added to the text and header width only. A hint of 80 with padding 10
        // gives 90, and a cell widget of 120 then raises it to 120.
        int width = qMax(sizeHintForColumn(column), header->sectionSizeHint(column)) + m_columnPadding;
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (const QWidget *cell = indexWidget(model()->index(row, column)))
                width = qMax(width, cell->sizeHint().width());
        }
        header->resizeSection(column, width);
        total += width;
    }
    // A viewport of 600 with columns totalling 450 widens the fill column by 150; a total of 700
    // leaves the widths alone and the table scrolls.
    const int slack = viewport()->width() - total;
    if (slack > 0 && m_fillColumn < model()->columnCount())
        header->resizeSection(m_fillColumn, header->sectionSize(m_fillColumn) + slack);
}

void FittedTableView::fitHeight()
{
    int height = 2 * frameWidth() + horizontalHeader()->sizeHint().height();
    if (model()) {
        for (int row = 0; row < model()->rowCount(); ++row)
            height += rowHeight(row);
    }
    if (horizontalScrollBar()->maximum() > 0)
        height += horizontalScrollBar()->sizeHint().height();
    setFixedHeight(height);
}
