/*
 * Shows schedule rows as a table with painted pills and buttons, and turns mouse and keyboard
 * input on them into two signals. Finished rows enter the model through setRows, and fitRows must
 * follow, because the row sections are fixed and get their heights there. The delegate paints
 * straight from the model's cells and asks the view for the hovered row, the focus and the current
 * row. In return the view takes the button's place from the delegate, so the drawn button and the
 * clickable area agree. Measuring in cellHeight and drawing in paint use the same constants and
 * steps, and have to change together.
 */
#include "pages/schedules/schedule_table.h"

#include "ui/status_pill.h"
#include "ui/theme.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

namespace {

constexpr int cellPadding = 10;
constexpr int pillHeight = 22;
constexpr int lineGap = 2;
// An action cell needs 32 for its button and 10 of padding above and below, which is exactly this
// 52.
constexpr int minimumRow = 52;
constexpr int buttonHeight = 32;
constexpr Icons::Code moreIcon = 0xe5d4; // more_vert

QFont lineFont(const CellLine &line)
{
    return Theme::body(line.size, line.weight);
}

// The pill is a fixed 22 pixels high and is not measured from this font, so a larger font needs a
// larger pillHeight as well.
QFont pillFont()
{
    return Theme::body(11, 900);
}

// The gap of 2 is added only when something already stands above a line. A pill with two lines of
// 16 pixels gives 22 + 18 + 18 = 58, and 78 with the padding. An empty cell gives 20, which the
// callers raise to their minimum.
int cellHeight(const TableCell &cell)
{
    int height = 0;
    if (cell.pill)
        height += pillHeight;
    for (const CellLine &line : cell.lines)
        height += (height > 0 ? lineGap : 0) + QFontMetrics(lineFont(line)).height();
    // The button sets a floor instead of adding to the height, since paint draws no lines or pill
    // in an action cell.
    if (cell.actionButton)
        height = std::max(height, buttonHeight);
    return height + 2 * cellPadding;
}

// A colour darkened by the ink laid over it at 8 %.
QColor darkened(const QColor &color)
{
    const qreal a = 0.08;
    // Each channel moves 8 % of the way to the ink: 1.0 mixed with an ink channel of 0.1 becomes
    // 0.92 + 0.008 = 0.928.
    QColor result = QColor::fromRgbF(float(color.redF() * (1 - a) + Theme::Ink.redF() * a),
                                     float(color.greenF() * (1 - a) + Theme::Ink.greenF() * a),
                                     float(color.blueF() * (1 - a) + Theme::Ink.blueF() * a));
    // The three-channel fromRgbF gives an opaque colour. Without this line a translucent row tint
    // would turn solid under the pointer.
    result.setAlphaF(color.alphaF());
    return result;
}

// Both overrides cast the index's model to LinesTableModel without a check, so the view must show
// that model directly; a proxy model in between would break the cast.
class LinesDelegate final : public QStyledItemDelegate
{
public:
    LinesDelegate(ScheduleTableView *view, QString actionText)
        : QStyledItemDelegate(view)
        , m_view(view)
        , m_actionText(std::move(actionText))
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *model = static_cast<const LinesTableModel *>(index.model());
        const TableCell *cell = model->cell(index);
        // A row with fewer cells than there are headers leaves the remaining columns unpainted,
        // the row colour included.
        if (!cell)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;

        // The row's status colour; the hovered row a little darker, a plain one light blue.
        QColor background = model->rowAt(index.row()).background;
        if (index.row() == m_view->hoveredRow())
            background = background.isValid() ? darkened(background) : QColor::fromRgbF(0.384f, 0.737f, 0.910f, 0.16f);
        if (background.isValid())
            painter->fillRect(r, background);
        // QRect::bottom() is the last pixel row inside the cell, so this divider stays within its
        // own row.
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(0x17, 0x17, 0x17, 40));
        // The row that has the keyboard carries an ink line at its left and right ends.
        if (m_view->hasFocus() && m_view->currentIndex().row() == index.row()) {
            // Each cell draws its full width, so the pieces join into two bands along the top and
            // bottom edges of the row. The lower band covers the two pixel rows just above the
            // divider.
            painter->fillRect(QRect(r.left(), r.top(), r.width(), 2), Theme::Blue);
            painter->fillRect(QRect(r.left(), r.bottom() - 2, r.width(), 2), Theme::Blue);
        }

        const int width = r.width() - 2 * cellPadding;
        // An action cell shows only the button; a pill or lines in the same cell would not be
        // drawn.
        if (cell->actionButton) {
            const QRect button = buttonRect(r);
            painter->setPen(QPen(Theme::Ink, 2));
            painter->setBrush(Theme::White);
            // The 2-pixel pen is centred on the outline, so the inset of 1 keeps the whole stroke
            // inside the button's rectangle.
            painter->drawRoundedRect(QRectF(button).adjusted(1, 1, -1, -1), 3, 3);
            painter->setFont(Theme::body(12.5, 900));
            painter->setPen(Theme::Ink);
            // The right inset of 26 keeps the label clear of the icon, which starts 24 pixels
            // before the right edge. A button 96 wide leaves 96 - 10 - 26 = 60 for the text.
            const QRect text = button.adjusted(10, 0, -26, 0);
            painter->drawText(text, Qt::AlignCenter, m_actionText);
            painter->drawPixmap(QRect(button.right() - 24, button.center().y() - 9, 18, 18),
                                Icons::pixmap(moreIcon, 18, Theme::Ink, painter->device()->devicePixelRatioF()));
            // This branch leaves early, so it needs its own restore to match the save above.
            painter->restore();
            return;
        }

        // The content is centred in rows taller than it needs, but never starts above the padding.
        // A lone pill in a row of 52 starts at (52 - 22) / 2 = 15; in the cell that set the row's
        // height the result is the padding of 10.
        int contentHeight = cellHeight(*cell) - 2 * cellPadding;
        int top = r.top() + std::max(cellPadding, (r.height() - contentHeight) / 2);
        if (cell->pill) {
            const QFont font = pillFont();
            const QFontMetrics metrics(font);
            // The pill hugs its label with 18 pixels to spare and stops at the cell's inner width,
            // where the label is elided.
            const int pillWidth = std::min(width, metrics.horizontalAdvance(cell->pill->label) + 18);
            // Half of the 1.5 pen is 0.75, so the outline stays inside the pill's 22 pixels.
            const QRectF pill(r.left() + cellPadding + 0.75, top + 0.75, pillWidth - 1.5, pillHeight - 1.5);
            painter->setPen(QPen(Theme::Ink, 1.5));
            painter->setBrush(StatusPill::colorFor(cell->pill->tone == PillTone::Positive,
                                                   cell->pill->tone == PillTone::Warning));
            painter->drawRoundedRect(pill, pillHeight / 2.0, pillHeight / 2.0);
            painter->setFont(font);
            painter->setPen(Theme::Ink);
            painter->drawText(pill, Qt::AlignCenter, metrics.elidedText(cell->pill->label, Qt::ElideRight, pillWidth - 10));
            top += pillHeight + lineGap;
        }
        // Each entry takes one line and is elided, never wrapped, because cellHeight counts one
        // font height per entry.
        for (const CellLine &line : cell->lines) {
            const QFont font = lineFont(line);
            const QFontMetrics metrics(font);
            painter->setFont(font);
            painter->setPen(line.color.isValid() ? line.color : Theme::Ink);
            painter->drawText(QRect(r.left() + cellPadding, top, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(line.text, Qt::ElideRight, width));
            top += metrics.height() + lineGap;
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const auto *model = static_cast<const LinesTableModel *>(index.model());
        const TableCell *cell = model->cell(index);
        return {120, cell ? std::max(minimumRow, cellHeight(*cell)) : minimumRow};
    }

    // Shared by paint and actionRect. A cell 104 wide gives a button of 84, and one 120 wide
    // reaches the limit of 96.
    static QRect buttonRect(const QRect &cell)
    {
        const int width = std::min(cell.width() - 2 * cellPadding, 96);
        return {cell.left() + cellPadding, cell.center().y() - buttonHeight / 2, width, buttonHeight};
    }

private:
    // The view is also the delegate's parent, so it is not owned here.
    ScheduleTableView *m_view;
    QString m_actionText;
};

} // namespace

// ---- LinesTableModel ----------------------------------------------------------------------------

LinesTableModel::LinesTableModel(QStringList headers, QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers(std::move(headers))
{}

// The reset invalidates the indexes the view holds and clears its current cell, and pointers
// obtained from cell() must not be kept across it.
void LinesTableModel::setRows(QList<TableRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// The pointer leads into m_rows. Null means an invalid index, a row past the end, or a row that
// has no cell for that column.
const TableCell *LinesTableModel::cell(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return nullptr;
    const TableRow &row = m_rows.at(index.row());
    return index.column() < row.cells.size() ? &row.cells.at(index.column()) : nullptr;
}

// The row must exist, since at() does not tolerate an index out of range.
int LinesTableModel::rowHeight(int row, int minimum) const
{
    int height = minimum;
    for (const TableCell &cell : m_rows.at(row).cells)
        height = std::max(height, cellHeight(cell));
    return height;
}

// A flat table: cells have no children, so a valid parent gives 0 here and in columnCount.
int LinesTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LinesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant LinesTableModel::data(const QModelIndex &index, int role) const
{
    const TableCell *cell = this->cell(index);
    if (!cell)
        return {};
    // The pill's label comes first, as it does on screen.
    const auto joined = [cell] {
        QStringList texts;
        if (cell->pill)
            texts.append(cell->pill->label);
        for (const CellLine &line : cell->lines)
            texts.append(line.text);
        return texts.join(u'\n');
    };
    switch (role) {
    case Qt::DisplayRole:
        return joined();
    case Qt::AccessibleTextRole:
        // A patient cell with the lines "A" and "RM 1" is read out as "A, RM 1" unless the cell
        // brings its own text.
        return cell->accessibleText.isEmpty() ? joined().replace(u'\n', u", "_s) : cell->accessibleText;
    case Qt::AccessibleDescriptionRole:
        return cell->accessibleDescription;
    case Qt::ToolTipRole:
        // An invalid value makes the view show no tooltip at all.
        return cell->toolTip.isEmpty() ? QVariant() : QVariant(cell->toolTip);
    default:
        return {};
    }
}

QVariant LinesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // value() gives an empty string for a section without a header instead of failing.
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return m_headers.value(section);
    return {};
}

// ---- ScheduleTableView --------------------------------------------------------------------------

ScheduleTableView::ScheduleTableView(LinesTableModel *model, const QList<int> &columnWidths, const QString &actionText,
                                     QWidget *parent)
    : QTableView(parent)
    , m_model(model)
    , m_actionColumn(actionText.isEmpty() ? -1 : model->columnCount() - 1)
{
    setModel(model);
    // setItemDelegate does not take ownership; the delegate is freed because the view is its
    // parent.
    setItemDelegate(new LinesDelegate(this, actionText));
    // Without tracking, move events would come only while a button is held, and the hover colour
    // would not follow the pointer.
    setMouseTracking(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab leaves the table for the next widget instead of stepping through the cells.
    setTabKeyNavigation(false);
    // The row colours carry the meaning; the selection only follows the keyboard.
    setStyleSheet(u"QTableView { background: %1; border: none; selection-background-color: transparent; }"
                  "QTableView::item:selected { background: transparent; color: %2; }"_s.arg(Theme::White.name(),
                                                                                            Theme::Ink.name()));
    verticalHeader()->hide();
    // Fixed stops the user from dragging row heights, while resizeSection in fitRows still works.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < columnWidths.size(); ++column)
        setColumnWidth(column, columnWidths.at(column));
    // The last column keeps its given width; extra space goes to the column named in
    // setStretchColumn.
    horizontalHeader()->setStretchLastSection(false);
}

void ScheduleTableView::fitRows()
{
    // One height per row from its cells, without asking the view to measure every cell.
    for (int row = 0; row < m_model->rowCount(); ++row)
        verticalHeader()->resizeSection(row, m_model->rowHeight(row, m_minimumRow));
    // A reset leaves no current cell, so the first row is taken to give Enter and the menu key a
    // row to act on. A current cell that is still valid is kept.
    if (m_model->rowCount() > 0 && !currentIndex().isValid())
        setCurrentIndex(m_model->index(0, 0));
}

void ScheduleTableView::setStretchColumn(int column)
{
    // A negative column changes nothing, so it does not undo a stretch set earlier.
    if (column >= 0)
        horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
}

QRect ScheduleTableView::actionRect(int row) const
{
    // An empty rectangle contains no point, so a table without actions never matches a click.
    if (m_actionColumn < 0)
        return {};
    return LinesDelegate::buttonRect(visualRect(m_model->index(row, m_actionColumn)));
}

void ScheduleTableView::setHover(int row)
{
    if (row == m_hover)
        return;
    const int previous = m_hover;
    m_hover = row;
    // The tint spans the whole row, so both the row left and the row entered are repainted in
    // full. Going from 3 to none repaints only row 3, as -1 is skipped.
    for (const int changed : {previous, row}) {
        if (changed >= 0)
            viewport()->update(QRect(0, rowViewportPosition(changed), viewport()->width(), rowHeight(changed)));
    }
}

void ScheduleTableView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton) {
        // The row becomes current before the signal goes out, so a receiver that reads the current
        // row sees the pressed one.
        setCurrentIndex(index);
        // Without actions m_actionColumn is -1, which no valid index has as its column. A hit
        // returns without the base handler, so the press starts no selection or drag.
        if (index.column() == m_actionColumn && actionRect(index.row()).contains(event->position().toPoint())) {
            const QRect button = actionRect(index.row());
            Q_EMIT actionRequested(index.row(), viewport()->mapToGlobal(button.bottomLeft()));
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void ScheduleTableView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    setHover(index.isValid() ? index.row() : -1);
    // The hand shows over the whole action cell, while a press counts only inside the button.
    viewport()->setCursor(index.isValid() && index.column() == m_actionColumn ? Qt::PointingHandCursor
                                                                              : Qt::ArrowCursor);
    QTableView::mouseMoveEvent(event);
}

void ScheduleTableView::leaveEvent(QEvent *event)
{
    setHover(-1);
    QTableView::leaveEvent(event);
}

void ScheduleTableView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // Enter works from whichever column is current and sends the same row and point as a click on
    // the button. Without an action column the key goes on to the base class.
    if (current.isValid() && m_actionColumn >= 0 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        const QRect button = actionRect(current.row());
        Q_EMIT actionRequested(current.row(), viewport()->mapToGlobal(button.bottomLeft()));
        return;
    }
    QTableView::keyPressEvent(event);
    // The whole row is redrawn, so the keyboard's row marking follows.
    viewport()->update();
}

void ScheduleTableView::contextMenuEvent(QContextMenuEvent *event)
{
    int row = -1;
    QPoint global = event->globalPos();
    // The menu key acts on the current row and opens at the centre of its second column, since the
    // pointer may be elsewhere. A right-click keeps the pointer's position and makes its row
    // current first.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        row = currentIndex().isValid() ? currentIndex().row() : -1;
        if (row >= 0)
            global = viewport()->mapToGlobal(visualRect(m_model->index(row, 1)).center());
    } else {
        const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
        row = index.isValid() ? index.row() : -1;
        if (row >= 0)
            setCurrentIndex(index);
    }
    // Below the last row, or with no current row, no signal is sent.
    if (row >= 0)
        Q_EMIT contextMenuRequested(row, global);
}

} // namespace schedules
