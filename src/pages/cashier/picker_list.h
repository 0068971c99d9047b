#pragma once

#include "ui/icons.h"

#include <QJsonObject>
#include <QString>
#include <QListWidget>

class QKeyEvent;
class QLineEdit;

// The list of a cashier picker: one row per record with a round icon, a bold title, a muted
// second line and, at the right, a bold figure or a chevron; rows are separated by dividers. A
// click, or Enter on the current row, picks the row's record.
class PickerList final : public QListWidget
{
    Q_OBJECT

public:
    struct Row
    {
        QString title;
        QString subtitle;
        QString trailing; // empty: a chevron
        QJsonObject record;
    };

    explicit PickerList(Icons::Code icon, QWidget *parent = nullptr);

    void setRows(const QList<Row> &rows);
    QJsonObject recordAt(int row) const;
    // The rectangle of a row in viewport coordinates (tests click it).
    QRect rowRect(int row) const;

    // The keyboard between the search field and the list: Down in the field goes to the first
    // row, Up on the first row goes back to the field; with pickFirstOnEnter, Enter in the field
    // picks the first row shown (a code typed in full, then Enter).
    void followKeysOf(QLineEdit *search, bool pickFirstOnEnter = false);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void picked(const QJsonObject &record);

private:
    QLineEdit *m_search = nullptr;
    bool m_pickFirstOnEnter = false;
};

class QDialog;

// The frame that both cashier pickers share: the title, the search field over the list area in a
// fixed 720 x 470 box, and "Batal" at the bottom right.
void layOutPickerDialog(QDialog *dialog, const QString &title, QWidget *search, QWidget *body);
