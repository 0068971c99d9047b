#include "pages/cashier_shift/shift_dialog_parts.h"

#include "pages/cashier/affix_line_edit.h"
#include "ui/theme.h"

#include <QEvent>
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

namespace {

void fitNow(QWidget *dialog)
{
    const int height = dialog->layout()->totalHeightForWidth(dialog->width());
    if (height <= 0 || height == dialog->height())
        return;
    // The minimum follows both ways, so that the dialog also gets smaller when a line goes.
    dialog->setMinimumHeight(0);
    dialog->resize(dialog->width(), height);
    dialog->setMinimumHeight(height);
}

// Fits the dialog again whenever its layout changes: a line that appears (the running
// difference of the close dialog, an error) makes it taller instead of pushing the buttons over
// the fields.
class HeightFitter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()) {
            auto *dialog = static_cast<QWidget *>(watched);
            if (dialog->layout())
                fitNow(dialog);
        }
        return false;
    }
};

} // namespace

void fitHeightToWidth(QWidget *dialog)
{
    dialog->ensurePolished();
    fitNow(dialog);
    if (dialog->property("nolvariFitsHeight").toBool())
        return;
    dialog->setProperty("nolvariFitsHeight", true);
    dialog->installEventFilter(new HeightFitter(dialog));
}

QLabel *dialogTitle(const QString &text, QWidget *parent)
{
    QLabel *title = Theme::headingLabel(text, 22, 900, parent);
    title->setObjectName(u"dialogTitle"_s);
    return title;
}

} // namespace ShiftDialogParts
