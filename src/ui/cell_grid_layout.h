#pragma once

#include <QLayout>
#include <QList>

#include <functional>

// Figure cards in equal cells: as many columns as the width allows, the cells of a row equally
// high (at least as high as the tallest card needs, and, when a ratio is given, at least the
// cell width divided by it).
class CellGridLayout final : public QLayout
{
public:
    struct Rules
    {
        // Columns for the width of the laid-out area.
        std::function<int(int width)> columns;
        // Width-to-height ratio of a cell for a column count; none keeps cells as low as the cards.
        std::function<qreal(int columns)> aspectRatio;
        int spacing = 12;
        int minimumWidth = 200; // the width at which the minimum height is measured
        int hintWidth = 900;    // the width at which the size hint is measured
    };

    CellGridLayout(QWidget *parent, Rules rules);
    ~CellGridLayout() override;

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override { return {0, heightForWidth(m_rules.minimumWidth)}; }
    QSize sizeHint() const override { return {m_rules.hintWidth, heightForWidth(m_rules.hintWidth)}; }
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &area, bool apply) const;

    Rules m_rules;
    QList<QLayoutItem *> m_items;
};
