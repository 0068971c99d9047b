#pragma once

#include "ui/icons.h"

#include <QColor>
#include <QDate>
#include <QDialog>
#include <QPushButton>
#include <optional>

class BusyButton;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// Pieces shared by the patient services dialogs: icons the screens name, tinted note boxes, the
// frame of a form dialog, and the select and date boxes of the forms.
namespace PatientServiceParts {

namespace Glyph {
inline constexpr Icons::Code History = 0xe889;
inline constexpr Icons::Code Verified = 0xef76;
inline constexpr Icons::Code Bell = 0xe7f4;
inline constexpr Icons::Code Folder = 0xe2c7;
inline constexpr Icons::Code Block = 0xe14b;
inline constexpr Icons::Code Send = 0xe163;
inline constexpr Icons::Code Stop = 0xe047;
inline constexpr Icons::Code School = 0xe80c;
inline constexpr Icons::Code ArrowForward = 0xe5c8;
inline constexpr Icons::Code Approval = 0xe90e;
} // namespace Glyph

QColor tint(const QColor &color, double alpha);
// A box in the colour at that opacity with an ink border; rich text allowed.
QLabel *noteBox(const QString &text, const QColor &color, double alpha, const QString &objectName = {});
// The label above a field, tied to it for screen readers.
QWidget *labeled(const QString &label, QWidget *field, const QString &helper = {});
QLabel *smallText(const QString &text);
QLabel *boldText(const QString &text, qreal size = 14);

// A form dialog: the title, a scrolling column, the error line in red bold, and the actions at the
// bottom right. Closing is refused while its request runs (the answer decides what comes next).
class FormDialog : public QDialog
{
    Q_OBJECT

public:
    QVBoxLayout *column() const { return m_column; }
    QHBoxLayout *actions() const { return m_actions; }
    void setError(const QString &error);
    QString errorText() const;
    QLabel *errorLabel() const { return m_error; }
    void setBusy(bool busy) { m_busy = busy; }
    bool isBusy() const { return m_busy; }
    void reject() override;

protected:
    FormDialog(const QString &objectName, const QString &title, int width, QWidget *parent);

private:
    QVBoxLayout *m_column;
    QHBoxLayout *m_actions;
    QLabel *m_error;
    bool m_busy = false;
};

// A read-only field showing a bold value; with a search icon when it can be chosen, with a lock
// when it cannot.
class SelectBox final : public QPushButton
{
    Q_OBJECT

public:
    SelectBox(const QString &label, QWidget *parent = nullptr);
    void setValue(const QString &value);
    QString value() const { return m_value; }
    void setChoosable(bool choosable);

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize sizeHint() const override;

private:
    QString m_label;
    QString m_value;
    bool m_choosable = true;
};

// A date shown as fmtDate (or "-"), a calendar button that opens a picker from 1 January 2000 to
// 1 January ten years ahead, and, when clearable, a small clear button while a date is set.
class DateBox final : public QWidget
{
    Q_OBJECT

public:
    DateBox(const QString &label, bool clearable, QWidget *parent = nullptr);
    std::optional<QDate> date() const { return m_date; }
    void setDate(std::optional<QDate> date);
    QPushButton *pickButton() const { return m_pick; }
    QToolButton *clearButton() const { return m_clear; }

Q_SIGNALS:
    void dateChanged();

private:
    void pick();

    QString m_label;
    std::optional<QDate> m_date;
    QPushButton *m_pick;
    QToolButton *m_clear = nullptr;
};

} // namespace PatientServiceParts
