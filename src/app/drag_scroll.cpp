#include "app/drag_scroll.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextEdit>

namespace {

// Grabs the drag gestures for each scroll area once, when it is first polished. Text editors keep
// their drag for selecting text, and combo-box pop-ups keep theirs for choosing.
class DragScrollInstaller final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(watched))
                install(area);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void install(QAbstractScrollArea *area)
    {
        if (qobject_cast<QTextEdit *>(area) || qobject_cast<QPlainTextEdit *>(area))
            return;
        if (area->property("nolvariDragScroll").toBool())
            return;
        for (QWidget *up = area->parentWidget(); up; up = up->parentWidget()) {
            if (qobject_cast<QComboBox *>(up) || qobject_cast<QAbstractSpinBox *>(up))
                return;
        }
        area->setProperty("nolvariDragScroll", true);
        QWidget *viewport = area->viewport();
        QScroller::grabGesture(viewport, QScroller::TouchGesture);
        QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
        QScrollerProperties properties = QScroller::scroller(viewport)->scrollerProperties();
        // The flat look has no rubber band at the ends of a list.
        properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                                   QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
        properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                                   QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
        // A click that moves a little is still a click, not a drag.
        properties.setScrollMetric(QScrollerProperties::DragStartDistance, 0.004);
        QScroller::scroller(viewport)->setScrollerProperties(properties);
    }
};

} // namespace

void installDesktopDragScroll(QApplication &app)
{
    app.installEventFilter(new DragScrollInstaller(&app));
}
