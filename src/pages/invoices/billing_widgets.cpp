/*
 * Builds the invoice pages' tables, row buttons and dialog frames. The cell builders write text,
 * weights, colours and pill tone into item roles, and CellDelegate reads those roles back when it
 * measures and paints, so the two sides meet only in the model. A table is made over its model
 * first, then filled and given its row button widgets, and fitted last, because fitting measures
 * what is there at that moment. The dialog helpers lay out widgets and hand pointers to them back,
 * so that the caller can connect them.
 */
#include "pages/invoices/billing_widgets.h"

#include "ui/busy_indicator.h"
#include "ui/status_pill.h"
#include "ui/theme.h"
#include "ui/table_cell_delegates.h"

#include <QApplication>
#include <QDialog>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace BillingWidgets {

namespace {

// paint() and sizeHint() both count with these four values; a size changed in one of them alone
// would leave columns too narrow for their text, or too wide.
constexpr int cellPadding = 10;
constexpr int pillPaddingX = 8;
constexpr int pillPaddingY = 3;
constexpr int lineGap = 2;

QFont mainFont(const QModelIndex &index)
{
    // An unset role gives an invalid QVariant, whose toInt() would be 0, so the default weight has
    // to be chosen by isValid().
    const QVariant weight = index.data(WeightRole);
    return Theme::body(13.5, weight.isValid() ? weight.toInt() : 500);
}

QFont secondFont(const QModelIndex &index)
{
    const QVariant weight = index.data(SecondLineWeightRole);
    return Theme::body(11.5, weight.isValid() ? weight.toInt() : 600);
}

QFont pillFont()
{
    return Theme::body(10.5, 900);
}

// The tone arrives as the int that pillCell() stored. Neutral passes false for both flags and so
// takes the colour StatusPill has for neither state.
QColor pillColor(const QVariant &tone)
{
    const auto value = static_cast<Tone>(tone.toInt());
    return StatusPill::colorFor(value == Tone::Positive, value == Tone::Warning);
}

} // namespace

QStandardItem *cell(const QString &text, int weight, const QString &secondLine, const QColor &secondColor)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    item->setData(weight, WeightRole);
    if (!secondLine.isEmpty())
        item->setData(secondLine, SecondLineRole);
    // A QVariant holding an invalid colour is itself valid, so storing one would make paint() use
    // it instead of falling back to Theme::Muted.
    if (secondColor.isValid())
        item->setData(secondColor, SecondLineColorRole);
    item->setData(QVariant(Qt::AlignLeft | Qt::AlignVCenter), Qt::TextAlignmentRole);
    // A screen reader reads both lines of the cell.
    item->setData(secondLine.isEmpty() ? text : text + u", "_s + secondLine, Qt::AccessibleTextRole);
    return item;
}

QStandardItem *moneyCell(const QString &text, int weight)
{
    QStandardItem *item = cell(text, weight);
    // Replaces the left alignment that cell() has just set, so it has to come after that call;
    // paint() applies it to both lines of the cell.
    item->setData(QVariant(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    return item;
}

QStandardItem *pillCell(const QString &label, Tone tone)
{
    QStandardItem *item = cell(label);
    // The mere presence of this role turns the cell into a pill. Neutral is stored as 0 and still
    // counts, since readers test isValid() and not the number.
    item->setData(static_cast<int>(tone), PillToneRole);
    return item;
}

// Paints in two passes: the style draws the item without its text, then the pill or the one or two
// text lines go on top, placed from the item's roles.
void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The style draws the background, the selection and the row's divider; the texts are ours.
    QStyleOptionViewItem background = option;
    // This fills in the text from the index, so the text is cleared afterwards; the other way
    // round the style would draw it a second time under ours.
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    // The last pixel row is left out of the centring. A cell of 100 by 48 gives an area of 80 by
    // 47.
    const QRect area = option.rect.adjusted(cellPadding, 0, -cellPadding, -1);
    const QString text = index.data(Qt::DisplayRole).toString();
    // Just the horizontal part is kept, because the vertical position is worked out below from the
    // font heights. With no alignment set this is 0, which draws to the left.
    const Qt::Alignment alignment =
        Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
    // Each way out below has to call restore(), or the pen, font and render hint would leak into
    // the cells painted next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QVariant tone = index.data(PillToneRole);
    if (tone.isValid()) {
        // A pill cell without text stays blank instead of showing an empty box.
        if (!text.isEmpty()) {
            const QFontMetrics metrics(pillFont());
            // The extra 2 is one pixel of border on each side. A label 40 wide and 14 high gives a
            // box of 58 by 22.
            const QSize size(metrics.horizontalAdvance(text) + 2 * pillPaddingX + 2,
                             metrics.height() + 2 * pillPaddingY + 2);
            // Dividing by 2.0 keeps the half pixel: a box 22 high in an area of 47 starts 12.5
            // down. Pills start at the left edge whatever the cell's alignment.
            const QRectF box(area.left(), area.top() + (area.height() - size.height()) / 2.0, size.width(),
                             size.height());
            QPainterPath outer;
            outer.addRoundedRect(box, 3, 3);
            // The border is not stroked: the ink shape is filled whole and a shape one pixel
            // smaller on each side is filled over it.
            painter->fillPath(outer, Theme::Ink);
            QPainterPath inner;
            inner.addRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
            painter->fillPath(inner, pillColor(tone));
            painter->setPen(Theme::Ink);
            painter->setFont(pillFont());
            painter->drawText(box, Qt::AlignCenter, text);
        }
        painter->restore();
        return;
    }

    const QString second = index.data(SecondLineRole).toString();
    const QFont font = mainFont(index);
    const QFontMetrics metrics(font);
    const QFontMetrics secondMetrics(secondFont(index));
    const int height = metrics.height() + (second.isEmpty() ? 0 : lineGap + secondMetrics.height());
    const int top = area.top() + (area.height() - height) / 2;
    const QVariant foreground = index.data(Qt::ForegroundRole);
    painter->setPen(foreground.isValid() ? foreground.value<QBrush>().color() : Theme::Ink);
    painter->setFont(font);
    painter->drawText(QRect(area.left(), top, area.width(), metrics.height()), alignment | Qt::AlignVCenter,
                      metrics.elidedText(text, Qt::ElideRight, area.width()));
    if (!second.isEmpty()) {
        const QVariant color = index.data(SecondLineColorRole);
        painter->setPen(color.isValid() ? color.value<QColor>() : Theme::Muted);
        painter->setFont(secondFont(index));
        painter->drawText(QRect(area.left(), top + metrics.height() + lineGap, area.width(), secondMetrics.height()),
                          alignment | Qt::AlignVCenter,
                          secondMetrics.elidedText(second, Qt::ElideRight, area.width()));
    }
    painter->restore();
}

void CellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                        const QModelIndex &) const
{
    // The row buttons (index widgets) take the whole cell, not the text area inside its padding.
    editor->setGeometry(option.rect);
}

// Measures with the same fonts and padding as paint(), without eliding; resizeColumnToContents()
// in fitColumns() relies on this width.
QSize CellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    int width = 0;
    if (index.data(PillToneRole).isValid()) {
        width = QFontMetrics(pillFont()).horizontalAdvance(text) + 2 * pillPaddingX + 2;
    } else {
        width = QFontMetrics(mainFont(index)).horizontalAdvance(text);
        const QString second = index.data(SecondLineRole).toString();
        if (!second.isEmpty())
            width = std::max(width, QFontMetrics(secondFont(index)).horizontalAdvance(second));
    }
    // The last 2 pixels are slack against eliding a text that just fits: 100 of text asks for 122.
    // The height repeats the row's own when the option carries one, and is 48 otherwise.
    return {width + 2 * cellPadding + 2, option.rect.height() > 0 ? option.rect.height() : 48};
}

// The table comes back without a parent, and setModel() does not take ownership, so the caller has
// to place the table and keep the model alive as long as it is in use.
QTableView *makeTable(QStandardItemModel *model, int rowHeight, const QString &objectName)
{
    auto *table = new QTableView;
    table->setObjectName(objectName);
    table->setModel(model);
    // The view does not own its delegate either; the table is made its parent so that both go
    // together.
    table->setItemDelegate(new CellDelegate(table));
    // Called before the settings below, so that they have the last word on whatever it sets as
    // well.
    TableCells::setUpList(table, rowHeight, QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With this policy the view opens no menu itself but emits customContextMenuRequested, which
    // the caller has to connect.
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tab leaves the table for the next control instead of walking through the cells.
    table->setTabKeyNavigation(false);
    // The row buttons keep their width: the last column is as wide as they need, not the rest.
    table->horizontalHeader()->setStretchLastSection(false);
    return table;
}

// Text columns are sized by the delegate's hints, the action column by its widgets. Call it after
// the rows and their index widgets are in place, and again when they change.
void fitColumns(QTableView *table, int actionColumn)
{
    const QAbstractItemModel *model = table->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (column == actionColumn)
            continue;
        table->resizeColumnToContents(column);
    }
    // Starting from the header's own width keeps the column title readable even when there are no
    // rows.
    int actions = table->horizontalHeader()->sectionSizeHint(actionColumn);
    for (int row = 0; row < model->rowCount(); ++row) {
        // Rows without a widget are passed over. The layout is cast without a check, so a widget
        // in this column must have a QHBoxLayout, as buttonCell() gives it.
        if (QWidget *widget = table->indexWidget(model->index(row, actionColumn))) {
            // Measured from the buttons themselves once the style sheet has given them their font
            // and padding; the cell's layout may still hold a size from before.
            const auto *layout = static_cast<QHBoxLayout *>(widget->layout());
            const QMargins margins = layout->contentsMargins();
            int width = margins.left() + margins.right();
            int count = 0;
            for (QPushButton *button : widget->findChildren<QPushButton *>()) {
                button->ensurePolished();
                width += button->sizeHint().width();
                ++count;
            }
            // Spacing counts the gaps, one fewer than the buttons, and max() keeps it from going
            // negative with none. Buttons of 80 and 70 in a buttonCell() need 16 + 150 + 6 = 172,
            // and 4 more are added as slack.
            width += std::max(0, count - 1) * layout->spacing();
            actions = std::max(actions, width + 4);
        }
    }
    table->setColumnWidth(actionColumn, actions);
}

QPushButton *rowButton(const QString &text, Icons::Code icon, const QString &accessibleName,
                       const QString &objectName, bool tonal)
{
    QPushButton *button = tonal ? Theme::tonalButton(text, icon) : Theme::outlinedButton(text, icon);
    button->setObjectName(objectName);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    // Inside a dialog a push button is auto-default, and Enter could then click it.
    button->setAutoDefault(false);
    button->setFont(Theme::body(12, 900));
    button->setIconSize(QSize(16, 16));
    // Compact, so that four fit in the row without the table growing wide.
    button->setStyleSheet(u"QPushButton { padding: 2px 8px; min-height: 18px; }"_s);
    return button;
}

// The layout makes the holder the buttons' parent. The holder itself has none until the caller
// sets it as an index widget, whereupon the view owns it.
QWidget *buttonCell(const QList<QPushButton *> &buttons)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    for (QPushButton *button : buttons)
        row->addWidget(button, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return holder;
}

QWidget *labelValue(const QString &label, const QString &value, int labelWidth, const QString &objectName)
{
    auto *line = new QWidget;
    line->setObjectName(objectName);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *caption = new QLabel(label);
    caption->setProperty("role", u"muted"_s);
    caption->setFont(Theme::body(13, 600));
    // A fixed caption width lines up the values of rows stacked under each other; a longer label
    // wraps instead of pushing its value aside.
    caption->setFixedWidth(labelWidth);
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *text = new QLabel(value);
    text->setObjectName(u"value"_s);
    text->setFont(Theme::body(13.5, 800));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAccessibleName(label);
    row->addWidget(caption, 0, Qt::AlignTop);
    row->addWidget(text, 1, Qt::AlignTop);
    return line;
}

// The dialog must not have a layout yet, as this installs one. The form passes into the scroll
// area's ownership and from there to the dialog.
FormButtons layOutFormDialog(QDialog *dialog, QWidget *form, const QString &saveText, Icons::Code saveIcon,
                             const QString &saveName)
{
    auto *scroll = new QScrollArea;
    // The form follows the width of the view. With the horizontal bar off, anything wider would be
    // cut off out of reach.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(form);

    QPushButton *cancel = Theme::outlinedButton(u"Batal"_s);
    cancel->setObjectName(u"cancelButton"_s);
    cancel->setAccessibleName(u"Batal"_s);
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *save = new BusyButton(saveText, saveIcon, u"Menyimpan..."_s);
    save->setObjectName(saveName);
    save->setAccessibleName(saveText);
    save->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 8, 24, 18);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save);

    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Stretch 1 gives the form all the spare height, so the buttons keep their place at the bottom
    // edge.
    column->addWidget(scroll, 1);
    column->addLayout(buttons);
    return {cancel, save};
}

void fitFormDialog(QDialog *dialog, QWidget *form, int width, int maxHeight)
{
    // The buttons and their margins under the form.
    constexpr int buttonsHeight = 90;
    // With maxHeight 700, a form wanting 400 gives a dialog of 490, while one wanting 800 is held
    // at 700 and scrolls. Call it again after showing or hiding rows.
    dialog->resize(width, std::min(maxHeight, form->sizeHint().height() + buttonsHeight));
}

QIcon segmentIcon(Icons::Code code)
{
    // Ink on the plain segment, white on the chosen (ink) one.
    QIcon icon;
    // Each state gets a pixmap for normal and for double pixel density, so Qt can choose a sharp
    // one. The On pixmap is the one a checked button shows.
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(Icons::pixmap(code, 18, Theme::Ink, ratio), QIcon::Normal, QIcon::Off);
        icon.addPixmap(Icons::pixmap(code, 18, Theme::White, ratio), QIcon::Normal, QIcon::On);
    }
    return icon;
}

PrintFoot addPrintFoot(QVBoxLayout *column, const QString &invoiceName, const QString &receiptName)
{
    PrintFoot foot{};
    foot.error = Theme::errorBox();
    foot.error->setObjectName(u"printError"_s);
    foot.error->setWordWrap(true);
    foot.error->hide();
    column->addWidget(foot.error);

    foot.invoice = Theme::outlinedButton(u"Invoice"_s, Icons::Description);
    foot.invoice->setObjectName(u"printInvoiceButton"_s);
    foot.invoice->setAccessibleName(invoiceName);
    foot.receipt = Theme::outlinedButton(u"Kwitansi"_s, Icons::Receipt);
    foot.receipt->setObjectName(u"printReceiptButton"_s);
    foot.receipt->setAccessibleName(receiptName);
    foot.done = Theme::filledButton(u"Selesai"_s, Icons::Check);
    foot.done->setObjectName(u"doneButton"_s);
    foot.done->setAccessibleName(u"Selesai"_s);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    for (QPushButton *button : {foot.invoice, foot.receipt, foot.done}) {
        button->setAutoDefault(false);
        // The stretch goes in just before the last button and so pushes it alone to the right
        // edge.
        if (button == foot.done)
            buttons->addStretch(1);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    foot.done->setFocus();
    return foot;
}

QWidget *divider()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    // A bare QWidget needs this attribute to have its style sheet background painted.
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(u"background-color: %1;"_s.arg(Theme::Ink.name()));
    return line;
}

} // namespace BillingWidgets
