#pragma once

#include <QTableView>

// A table as high as its rows, for pages that scroll as a whole: it scrolls only sideways, its
// columns keep the width of their contents (and of any index widgets), and the width left over
// goes to one column.
class FittedTableView final : public QTableView
{
    Q_OBJECT

public:
    explicit FittedTableView(int fillColumn, int columnPadding = 0, QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    // Fits columns and height again; call it after index widgets were set.
    void refit();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitColumns();
    void fitHeight();

    int m_fillColumn;
    int m_columnPadding;
};
