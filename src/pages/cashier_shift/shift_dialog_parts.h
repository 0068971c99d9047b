#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// Pieces shared by the open and close shift dialogs.
namespace ShiftDialogParts {

// The money reading of the shift dialogs: every character that is not a digit is dropped and
// the rest read as whole rupiah, so "Rp 1.500.000" is one and a half million. Empty or
// unreadable gives 0; decimal separators are not recognised (counts are whole rupiah).
double money(const QString &text);

// A field for a cash amount: "Rp " stands fixed in front of the text, and touch keyboards are
// asked for digits.
QLineEdit *moneyField(const QString &objectName, QWidget *parent = nullptr);

// Makes a dialog of fixed width as high as its wrapped texts need at that width (a dialog is
// otherwise sized from hints that ignore how the texts wrap), now and whenever its content
// changes later (a line that appears or goes). Call once the layout is complete.
void fitHeightToWidth(QWidget *dialog);

// The dialog's title in the heading face.
QLabel *dialogTitle(const QString &text, QWidget *parent = nullptr);

} // namespace ShiftDialogParts
