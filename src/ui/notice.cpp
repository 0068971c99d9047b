/*
 * Shows a text bar over the bottom of a window and removes it after a delay. showNotice finds the
 * anchor's window, schedules an earlier bar there for deletion, then creates a new one as the
 * window's child. The bar watches its window through an event filter and places itself again on a
 * resize, measuring the wrapped text to find its height.
 */
#include "ui/notice.h"

#include "ui/theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int noticeMaxWidth = 640;
constexpr int outerMargin = 24;
constexpr int paddingX = 16;
constexpr int paddingY = 12;

class NoticeBar final : public QWidget
{
public:
    NoticeBar(QWidget *window, const QString &text)
        : QWidget(window)
        , m_text(text)
    {
        setObjectName(u"notice"_s);
        setAccessibleName(text);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFont(Theme::body(14, 700));
        window->installEventFilter(this);
        // Comes after setFont, because the height is measured with font().
        place();
    }

    QString text() const { return m_text; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 3, 3);
        painter.fillPath(box, Theme::Ink);
        painter.setPen(Theme::White);
        painter.setFont(font());
        // The same padding as in place(), so that the text wraps as it was measured.
        painter.drawText(rect().adjusted(paddingX, paddingY, -paddingX, -paddingY),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, m_text);
    }

private:
    void place()
    {
        const QWidget *window = parentWidget();
        // A window 1000 wide gives 640 and x = 180; one 500 wide gives 452 and x = 24. Below 168
        // the floor of 120 wins and the side margins shrink.
        const int width = qMax(120, qMin(noticeMaxWidth, window->width() - 2 * outerMargin));
        const QFontMetrics metrics(font());
        const QRect textRect = metrics.boundingRect(QRect(0, 0, width - 2 * paddingX, 10000),
                                                    Qt::TextWordWrap, m_text);
        const int height = textRect.height() + 2 * paddingY;
        setGeometry((window->width() - width) / 2, window->height() - outerMargin - height, width, height);
        raise();
    }

    QString m_text;
};

} // namespace

void showNotice(QWidget *anchor, const QString &text, int durationMs)
{
    if (!anchor)
        return;
    QWidget *window = anchor->window();
    for (QObject *child : window->children()) {
        // deleteLater leaves the child list unchanged during this loop; the old bar goes once
        // control is back in the event loop.
        if (child->objectName() == u"notice"_s && dynamic_cast<NoticeBar *>(child))
            child->deleteLater();
    }
    auto *notice = new NoticeBar(window, text);
    notice->show();
    notice->raise();
    // With the bar as context, the timer does nothing if the bar was deleted earlier.
    QTimer::singleShot(durationMs, notice, &QObject::deleteLater);
}
