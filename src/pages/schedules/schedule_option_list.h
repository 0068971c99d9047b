#pragma once

#include <QJsonObject>
#include <QListWidget>
#include <QString>

class QDialog;
class QWidget;

// The list of a schedule picker: one entry per record with an optional framed code in front, a
// bold title, a muted second line and a check mark on the current choice; thin dividers between
// entries. A click, or Enter on the current entry, picks its record.
namespace schedules {

class OptionList final : public QListWidget
{
    Q_OBJECT

public:
    struct Entry
    {
        QString title;
        QString subtitle;
        QString code; // empty: no code box
        bool checked = false;
        QJsonObject record;
    };

    explicit OptionList(QWidget *parent = nullptr);

    void setEntries(const QList<Entry> &entries);
    QJsonObject recordAt(int row) const;
    QString titleAt(int row) const;
    QString subtitleAt(int row) const;
    bool isCheckedAt(int row) const;
    QRect entryRect(int row) const;

Q_SIGNALS:
    void picked(const QJsonObject &record);
};

// The frame of every schedule picker: the title, the search row over the body and "Tutup".
void layOutPicker(QDialog *dialog, const QString &title, QWidget *search, QWidget *body, const QSize &size);

} // namespace schedules
