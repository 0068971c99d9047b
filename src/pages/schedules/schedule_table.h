#pragma once

#include "pages/schedules/schedule_values.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <optional>

// The tables of the schedules page (the daily list and the waitlist): a few lines per cell, a
// status pill where a cell has one, the row tinted by its status, and an action button in the
// last column. Everything is painted by one delegate, so a day of two hundred schedules fills at
// once; the rows answer a click on the button, a right-click, Enter and the menu key.
namespace schedules {

struct CellLine
{
    QString text;
    int weight = 500;
    qreal size = 13;
    QColor color; // invalid: the ink colour
};

struct Pill
{
    QString label;
    PillTone tone = PillTone::Neutral;
};

struct TableCell
{
    QList<CellLine> lines;
    std::optional<Pill> pill;
    QString toolTip;
    // What a screen reader says; the lines joined when empty.
    QString accessibleText;
    QString accessibleDescription;
    bool actionButton = false;
};

struct TableRow
{
    QList<TableCell> cells;
    QColor background; // invalid: transparent
    QJsonObject record;
};

class LinesTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit LinesTableModel(QStringList headers, QObject *parent = nullptr);

    void setRows(QList<TableRow> rows);
    const TableRow &rowAt(int row) const { return m_rows.at(row); }
    const TableCell *cell(const QModelIndex &index) const;
    // The height a row needs for its tallest cell, at least the given minimum.
    int rowHeight(int row, int minimum) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_headers;
    QList<TableRow> m_rows;
};

class ScheduleTableView final : public QTableView
{
    Q_OBJECT

public:
    // The last column holds the action button, labelled actionText; an empty text means a table
    // without actions.
    ScheduleTableView(LinesTableModel *model, const QList<int> &columnWidths, const QString &actionText,
                      QWidget *parent = nullptr);

    LinesTableModel *linesModel() const { return m_model; }
    // The column that takes the width left over (the notes), or -1.
    void setStretchColumn(int column);
    // Rows are at least this high (52 by default).
    void setMinimumRowHeight(int height) { m_minimumRow = height; }
    // Fits the row heights to the rows after the model changed.
    void fitRows();
    int hoveredRow() const { return m_hover; }
    // The action button of a row, in viewport coordinates (tests click it).
    QRect actionRect(int row) const;

Q_SIGNALS:
    // The action button of a row was pressed; the menu opens at the global point.
    void actionRequested(int row, const QPoint &globalPos);
    // A right-click or the menu key on a row.
    void contextMenuRequested(int row, const QPoint &globalPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void setHover(int row);

    LinesTableModel *m_model;
    int m_actionColumn;
    int m_hover = -1;
    int m_minimumRow = 52;
};

} // namespace schedules
