#pragma once

#include <QAbstractItemView>
#include <QStyledItemDelegate>

class QTableView;

// Cells of read-only tables that are painted rather than made of widgets, so that a table of a
// hundred rows stays light: a status pill, and a bold first line over a small grey second one.
// Both keep the table's own row background and divider.
namespace TableCells {

// Data roles the delegates read besides Qt::DisplayRole.
enum Role
{
    // PillDelegate: the tone of the pill (a Tone).
    PillToneRole = Qt::UserRole + 40,
    // TwoLineDelegate: the second, small line.
    SecondLineRole,
};

enum class Tone
{
    Neutral,
    Positive,
    Warning
};

// The label (Qt::DisplayRole) as a StatusPill, at the left of the cell, centred in height.
class PillDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Qt::DisplayRole in bold over SecondLineRole in small grey type, each on one line.
class TwoLineDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Plain text in a column of a set width whatever it holds; longer texts end with an ellipsis.
class FixedWidthDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    FixedWidthDelegate(int width, QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_width;
};

// The app's style sheet draws items itself and leaves out their background role: this paints a
// row's tint (Qt::BackgroundRole) under the cell, then the cell as `inner` draws it (plain text
// without one). A width above 0 fixes the column's width as FixedWidthDelegate does. Owns `inner`.
class TintedDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TintedDelegate(QObject *parent, QStyledItemDelegate *inner = nullptr, int width = 0);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QStyledItemDelegate *m_inner;
    int m_width;
};

// Makes `table` a read-only list as every page shows one: rows of `rowHeight` without row
// numbers, plain left-aligned headings that do not sort, each cell on one line (elided at the
// right) and sideways scrolling by the pixel.
void setUpList(QTableView *table, int rowHeight,
               QAbstractItemView::SelectionMode selection = QAbstractItemView::NoSelection);

} // namespace TableCells
