/*
 * Places a single item by keeping its width between its own minimum and the smaller of the content
 * limit and its own maximum, then centring it inside the margins. Height queries and setGeometry()
 * go through the same itemWidth() and itemHeight(), so a height is measured at the width the item
 * is later given. Both helpers use the item without a null check, so their callers first test for
 * an empty layout.
 */
#include "ui/centered_layout.h"

CenteredLayout::CenteredLayout(QWidget *parent, int maxWidth)
    : QLayout(parent)
    , m_maxWidth(maxWidth)
{
    setContentsMargins(0, 0, 0, 0);
}

CenteredLayout::~CenteredLayout()
{
    delete m_item;
}

void CenteredLayout::setMaximumContentWidth(int width)
{
    m_maxWidth = width;
    invalidate();
}

void CenteredLayout::addItem(QLayoutItem *item)
{
    // One item only: a second one replaces the first.
    delete m_item;
    m_item = item;
    invalidate();
}

int CenteredLayout::count() const
{
    return m_item ? 1 : 0;
}

QLayoutItem *CenteredLayout::itemAt(int index) const
{
    return index == 0 ? m_item : nullptr;
}

QLayoutItem *CenteredLayout::takeAt(int index)
{
    if (index != 0 || !m_item)
        return nullptr;
    // Clearing the member hands ownership to the caller; otherwise addItem() or the destructor
    // would delete the item a second time.
    QLayoutItem *item = m_item;
    m_item = nullptr;
    invalidate();
    return item;
}

Qt::Orientations CenteredLayout::expandingDirections() const
{
    return Qt::Horizontal | Qt::Vertical;
}

bool CenteredLayout::hasHeightForWidth() const
{
    return m_item && m_item->hasHeightForWidth();
}

int CenteredLayout::itemWidth(int available) const
{
    // The item's minimum wins over both limits. With a limit of 480, 900 available gives 480 and
    // 300 gives 300, but an item whose minimum is 500 gets 500 either way.
    const int widest = qMin(m_maxWidth, m_item->maximumSize().width());
    return qMax(m_item->minimumSize().width(), qMin(available, widest));
}

int CenteredLayout::itemHeight(int width) const
{
    return m_item->hasHeightForWidth() ? m_item->heightForWidth(width) : m_item->sizeHint().height();
}

int CenteredLayout::heightForWidth(int width) const
{
    if (!m_item)
        return 0;
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    return itemHeight(itemWidth(inner)) + margins.top() + margins.bottom();
}

QSize CenteredLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    const QSize extra(margins.left() + margins.right(), margins.top() + margins.bottom());
    if (!m_item)
        return extra;
    // The height that the item needs at a given width comes from heightForWidth(); asking it at
    // the narrowest width here would make the whole page needlessly tall.
    return m_item->minimumSize() + extra;
}

QSize CenteredLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const QSize extra(margins.left() + margins.right(), margins.top() + margins.bottom());
    if (!m_item)
        return extra;
    const int width = qMin(m_maxWidth, qMax(m_item->sizeHint().width(), m_item->minimumSize().width()));
    return QSize(width, itemHeight(width)) + extra;
}

void CenteredLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    if (!m_item)
        return;
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const int width = itemWidth(inner.width());
    // The room inside the margins caps the height, even below the item's minimum. An item 200 high
    // in 500 keeps its 200 and starts 150 down.
    const int height = qMin(qMax(itemHeight(width), m_item->minimumSize().height()), qMax(inner.height(), 0));
    m_item->setGeometry(QRect(inner.left() + (inner.width() - width) / 2,
                              inner.top() + qMax(0, (inner.height() - height) / 2), width, height));
}
