/*
 * Puts a widget into a card, stacks parts in a column, wraps content in a scroll area and lines up
 * two paging buttons. The layouts and the scroll area take over the widgets passed in, so those
 * must not be deleted separately. column and pager return objects with no parent, which the caller
 * has to place.
 */
#include "ui/page_frame.h"

#include "ui/hard_shadow_frame.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace PageFrame {

HardShadowFrame *card(QWidget *inside, const QString &objectName)
{
    HardShadowFrame *frame = Theme::makeCard();
    frame->setObjectName(objectName);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(18, 16, 18, 18);
    layout->addWidget(inside);
    return frame;
}

QWidget *column(const QList<QWidget *> &parts, const QString &objectName, int gap)
{
    auto *content = new QWidget;
    content->setObjectName(objectName);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(gap);
    for (QWidget *part : parts)
        layout->addWidget(part);
    // Takes the spare height; without it the layout would share that height among the parts.
    layout->addStretch(1);
    return content;
}

void scrollingPage(QWidget *page, QWidget *content, const QString &scrollName)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(scrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the area fit the content to the viewport's width. Otherwise the content would keep its
    // own size and, with the horizontal bar off, its right side could be out of reach.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(content);
    // The page must not have a layout yet, since Qt does not install a second one.
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

QHBoxLayout *pager(QPushButton *previous, QPushButton *next)
{
    previous->setObjectName(QStringLiteral("previousPageButton"));
    next->setObjectName(QStringLiteral("nextPageButton"));
    next->setLayoutDirection(Qt::RightToLeft);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("pager"));
    row->setSpacing(10);
    row->addStretch(1);
    row->addWidget(previous);
    row->addWidget(next);
    return row;
}

} // namespace PageFrame
