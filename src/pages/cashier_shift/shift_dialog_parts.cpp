#include "pages/cashier_shift/shift_dialog_parts.h"

#include "pages/cashier/affix_line_edit.h"
#include "ui/theme.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace ShiftDialogParts {

double money(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    return ok ? value : 0.0;
}

QLineEdit *moneyField(const QString &objectName, QWidget *parent)
{
    auto *field = new AffixLineEdit(parent);
    field->setObjectName(objectName);
    field->setPrefix(u"Rp "_s);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    return field;
}

void fitHeightToWidth(QWidget *dialog)
{
    dialog->ensurePolished();
    const int height = dialog->layout()->totalHeightForWidth(dialog->width());
    dialog->setMinimumHeight(height);
    dialog->resize(dialog->width(), height);
}

QLabel *dialogTitle(const QString &text, QWidget *parent)
{
    QLabel *title = Theme::headingLabel(text, 22, 900, parent);
    title->setObjectName(u"dialogTitle"_s);
    return title;
}

} // namespace ShiftDialogParts
