#pragma once

#include "ui/icons.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStyledItemDelegate>

class BusyButton;
class QDialog;
class QLabel;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QVBoxLayout;
class QWidget;

// The pieces that the invoice list, the transaction history and their dialogs share: the table
// with its two-line cells and status pills, the compact row buttons, and the label/value lines
// of the dialogs.
namespace BillingWidgets {

// Item data of the table's cells besides the text (Qt::DisplayRole) and its colour
// (Qt::ForegroundRole).
enum Role {
    SecondLineRole = Qt::UserRole + 1, // a small line under the text
    SecondLineColorRole,               // its colour (grey when unset)
    SecondLineWeightRole,              // its weight (600 when unset)
    WeightRole,                        // the text's weight (500 when unset)
    PillToneRole,                      // set: the text is drawn as a status pill of this tone
    RecordRole,                        // the row's record, on the first cell
};

enum class Tone { Neutral = 0, Warning = 1, Positive = 2 };

// A cell with its text, optional weight and small second line.
QStandardItem *cell(const QString &text, int weight = 500, const QString &secondLine = QString(),
                    const QColor &secondColor = QColor());
QStandardItem *moneyCell(const QString &text, int weight = 500);
QStandardItem *pillCell(const QString &label, Tone tone);

// Draws the cells: the text and its second line stacked and centred in the row, a pill where the
// cell asks for one; selection and the row divider as the theme's tables have them.
class CellDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
};

// A read-only table of one page of records: rows of the given height, the row menu on a secondary
// click (Qt::CustomContextMenu), scrolling both ways.
QTableView *makeTable(QStandardItemModel *model, int rowHeight, const QString &objectName);
// Fits the columns to their texts and the index widgets of the last column.
void fitColumns(QTableView *table, int actionColumn);

// A small outlined button for a table row; the accessible name says what it does to which row.
QPushButton *rowButton(const QString &text, Icons::Code icon, const QString &accessibleName,
                       const QString &objectName, bool tonal = false);
// The index widget of a row's buttons, side by side and centred in the row.
QWidget *buttonCell(const QList<QPushButton *> &buttons);

// A dialog line: the label in grey in a slot of the given width, the value in bold beside it.
QWidget *labelValue(const QString &label, const QString &value, int labelWidth, const QString &objectName);
// The icon of a segment button of a view switch, legible on both its states.
QIcon segmentIcon(Icons::Code code);
// The frame of a form dialog (payment, invoice, expense): the form scrolls, "Batal" and the busy
// save button stay under it. "Batal" rejects the dialog; the caller connects the save button.
struct FormButtons
{
    QPushButton *cancel;
    BusyButton *save;
};
FormButtons layOutFormDialog(QDialog *dialog, QWidget *form, const QString &saveText, Icons::Code saveIcon,
                             const QString &saveName);
// Makes the dialog as high as its form is now (hidden rows left out), at most maxHeight; a longer
// form scrolls.
void fitFormDialog(QDialog *dialog, QWidget *form, int width, int maxHeight);

// A thin ink divider.
// The foot of a confirmation that prints: its print error (hidden), then "Invoice" and "Kwitansi"
// on the left and "Selesai" on the right, which takes the focus. The caller connects them.
struct PrintFoot
{
    QLabel *error;
    QPushButton *invoice;
    QPushButton *receipt;
    QPushButton *done;
};
PrintFoot addPrintFoot(QVBoxLayout *column, const QString &invoiceName, const QString &receiptName);

QWidget *divider();

} // namespace BillingWidgets
