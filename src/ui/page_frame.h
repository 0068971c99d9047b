#pragma once

#include <QList>
#include <QString>

class HardShadowFrame;
class QHBoxLayout;
class QPushButton;
class QWidget;

// The frame that the pages share: one column of cards at the page's margins, in an area that
// scrolls as a whole.
namespace PageFrame {

inline constexpr int margin = 24;
inline constexpr int spacing = 18;

// A card around one widget, usually a list's stack of loading, error, empty and list states, with
// the padding of every card on the pages.
HardShadowFrame *card(QWidget *inside, const QString &objectName);

// The page's parts one under the other at the page's margins, kept to the top.
QWidget *column(const QList<QWidget *> &parts, const QString &objectName, int gap = spacing);

// Fills `page` with an area that scrolls `content` up and down, never sideways. The area is no Tab
// stop of its own, where nothing would show the focus: it scrolls to the field that Tab reaches.
void scrollingPage(QWidget *page, QWidget *content, const QString &scrollName);

// The row under a paged list: the previous and next buttons at its right, the next one with its
// arrow after the text. Names them previousPageButton and nextPageButton.
QHBoxLayout *pager(QPushButton *previous, QPushButton *next);

} // namespace PageFrame
