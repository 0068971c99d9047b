/*
 * Turns a left-button drag over a scroll area's viewport into horizontal scrolling by filtering
 * the viewport's events. A press records the pointer position and the scroll bar value, later
 * moves set the bar from these two, and the release ends the gesture. Presses and short moves
 * still reach the view, while dragging moves and the release that ends them are swallowed.
 */
#include "ui/drag_scroll.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

class DragScrollFilter final : public QObject
{
public:
    explicit DragScrollFilter(QAbstractScrollArea *area)
        : QObject(area)
        , m_area(area)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_area->viewport())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *press = static_cast<QMouseEvent *>(event);
            m_pressed = press->button() == Qt::LeftButton;
            m_dragging = false;
            m_origin = press->position().toPoint();
            m_startValue = m_area->horizontalScrollBar()->value();
            return false;
        }
        case QEvent::MouseMove: {
            auto *move = static_cast<QMouseEvent *>(event);
            // The button state is tested again because a release may not reach the viewport; a
            // stale press would then scroll on mere hovering.
            if (!m_pressed || !(move->buttons() & Qt::LeftButton))
                return false;
            const int dx = move->position().toPoint().x() - m_origin.x();
            // The distance counts only until the drag starts, so moving back close to the origin
            // keeps scrolling.
            if (!m_dragging && std::abs(dx) < QApplication::startDragDistance())
                return false;
            m_dragging = true;
            // Measured from the press, not from the previous move: a start value of 100 and a
            // pointer 30 to the left give 130.
            m_area->horizontalScrollBar()->setValue(m_startValue - dx);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const bool wasDragging = m_dragging;
            m_pressed = false;
            m_dragging = false;
            // A drag ends as a drag, not as a click on the cell under the pointer.
            return wasDragging;
        }
        default:
            return false;
        }
    }

private:
    QAbstractScrollArea *m_area;
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_origin;
    int m_startValue = 0;
};

} // namespace

namespace DragScroll {

void install(QAbstractScrollArea *area)
{
    // The table follows the pointer pixel by pixel, not a whole column at a time.
    if (auto *view = qobject_cast<QAbstractItemView *>(area))
        view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The area is the filter's parent and deletes it.
    area->viewport()->installEventFilter(new DragScrollFilter(area));
}

} // namespace DragScroll
