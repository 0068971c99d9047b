/*
 * Draws a list of records as painted rows and hands back the record of the row that is picked.
 * setRows() stores each row's texts and its JSON record in item roles; PickerRowDelegate reads the
 * texts back when it paints, and a click or activation sends the record out through picked().
 * followKeysOf() ties a search field to the list: the event filter handles keys pressed in the
 * field, keyPressEvent() the way back. layOutPickerDialog() stands apart and arranges a title, a
 * search field, a body and a cancel button in a dialog.
 */
#include "pages/cashier/picker_list.h"

#include "ui/theme.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each role holds one part of a PickerList::Row. setRows() writes them and the delegate or the
// pick handlers read them, so both sides must use the same number.
constexpr int subtitleRole = Qt::UserRole + 1;
constexpr int trailingRole = Qt::UserRole + 2;
constexpr int recordRole = Qt::UserRole + 3;

// paint() centres the badge from these: (62 - 38) / 2 leaves 12 px above and below it.
constexpr int rowHeight = 62;
constexpr int badgeSize = 38;
constexpr int sidePadding = 14;

// Paints a whole row itself and never calls the base paint(), so the usual selection look and item
// text do not appear; the highlight depends only on the mouse and the focus.
class PickerRowDelegate final : public QStyledItemDelegate
{
public:
    PickerRowDelegate(Icons::Code icon, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_icon(icon)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        const bool hovered = option.state & QStyle::State_MouseOver;
        const bool current = option.state & QStyle::State_HasFocus;
        if (hovered || current)
            painter->fillRect(r, QColor(0xFB, 0xEB, 0xBD));

        // Divider under every row.
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(0x17, 0x17, 0x17, 60));

        // The row is laid out from both ends: the badge at the left, then the trailing figure or
        // chevron at the right, and the two text lines get what is left between them.
        const QRect badge(r.left() + sidePadding, r.top() + (r.height() - badgeSize) / 2, badgeSize,
                          badgeSize);
        painter->setPen(QPen(Theme::Ink, 1.5));
        painter->setBrush(Theme::Green);
        // The outline is 1.5 px wide and centred on its path, so an inset of half of that, 0.75,
        // keeps it inside the badge.
        painter->drawEllipse(QRectF(badge).adjusted(0.75, 0.75, -0.75, -0.75));
        painter->drawPixmap(
            badge.adjusted(9, 9, -9, -9),
            Icons::pixmap(m_icon, badgeSize - 18, Theme::Ink, painter->device()->devicePixelRatioF()));

        // The trailing text is measured before the title is placed, because its width decides
        // where the title must end. An empty text reserves 22 px for the chevron instead.
        const QString trailing = index.data(trailingRole).toString();
        const QFont trailingFont = Theme::body(14, 800);
        const QFontMetrics trailingMetrics(trailingFont);
        const int trailingWidth = trailing.isEmpty() ? 22 : trailingMetrics.horizontalAdvance(trailing);
        const QRect trailingArea(r.right() - sidePadding - trailingWidth, r.top(), trailingWidth, r.height());
        if (trailing.isEmpty()) {
            painter->drawPixmap(
                QRect(trailingArea.left(), r.top() + (r.height() - 22) / 2, 22, 22),
                Icons::pixmap(Icons::ChevronRight, 22, Theme::Ink, painter->device()->devicePixelRatioF()));
        } else {
            painter->setPen(Theme::Ink);
            painter->setFont(trailingFont);
            painter->drawText(trailingArea, Qt::AlignRight | Qt::AlignVCenter, trailing);
        }

        const int textLeft = badge.right() + 14;
        // In a row 320 px wide that starts at 0, with a chevron, the trailing area starts at 319 -
        // 14 - 22 = 283 and the text at 14 + 37 + 14 = 65, which leaves 283 - 12 - 65 = 206 px.
        // qMax keeps the width from going negative when a long figure fills the row; longer titles
        // are elided.
        const int textWidth = qMax(0, trailingArea.left() - 12 - textLeft);
        const QFont titleFont = Theme::body(14.5, 800);
        const QFont subtitleFont = Theme::body(12.5, 500);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics subtitleMetrics(subtitleFont);
        const int total = titleMetrics.height() + 3 + subtitleMetrics.height();
        const int top = r.top() + (r.height() - total) / 2;
        painter->setPen(Theme::Ink);
        painter->setFont(titleFont);
        painter->drawText(
            QRect(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
        painter->setPen(Theme::Muted);
        painter->setFont(subtitleFont);
        painter->drawText(
            QRect(textLeft, top + titleMetrics.height() + 3, textWidth, subtitleMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            subtitleMetrics.elidedText(index.data(subtitleRole).toString(), Qt::ElideRight, textWidth));
        painter->restore();
    }

    // The height is the same for each row, which setUniformItemSizes(true) in the list relies on.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {320, rowHeight};
    }

private:
    Icons::Code m_icon;
};

} // namespace

PickerList::PickerList(Icons::Code icon, QWidget *parent)
    : QListWidget(parent)
{
    setItemDelegate(new PickerRowDelegate(icon, this));
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        u"PickerList { background: %1; border: 1px solid %2; border-radius: 3px; }"
        "PickerList::item { padding: 0; border: none; }"_s.arg(Theme::White.name(), Theme::Ink.name()));

    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { Q_EMIT picked(item->data(recordRole).toJsonObject()); });
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { Q_EMIT picked(item->data(recordRole).toJsonObject()); });
}

void PickerList::setRows(const QList<Row> &rows)
{
    // This deletes the old items, so item pointers taken before a call to setRows() are no longer
    // valid.
    clear();
    for (const Row &row : rows) {
        // Constructing the item with the list as parent appends it and gives the list its
        // ownership.
        auto *item = new QListWidgetItem(row.title, this);
        item->setData(subtitleRole, row.subtitle);
        item->setData(trailingRole, row.trailing);
        item->setData(recordRole, row.record);
        item->setToolTip(row.title);
        // A screen reader reads the whole row, record number included ("RM 240004"), not only
        // the painted title.
        QStringList spoken{row.title};
        if (!row.subtitle.trimmed().isEmpty())
            spoken.append(row.subtitle.trimmed());
        if (!row.trailing.trimmed().isEmpty())
            spoken.append(row.trailing.trimmed());
        item->setData(Qt::AccessibleTextRole, spoken.join(u", "_s));
    }
}

// The field is not owned, and keyPressEvent() uses the pointer again, so it must live as long as
// the list takes keys. A later call with another field replaces it: the filter reacts only to the
// latest one.
void PickerList::followKeysOf(QLineEdit *search, bool pickFirstOnEnter)
{
    m_search = search;
    m_pickFirstOnEnter = pickFirstOnEnter;
    search->installEventFilter(this);
}

bool PickerList::eventFilter(QObject *watched, QEvent *event)
{
    // With no rows the keys stay with the field, so setCurrentRow(0) and recordAt(0) below always
    // have a row to work on.
    if (watched == m_search && event->type() == QEvent::KeyPress && count() > 0) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_PageDown) {
            setFocus(Qt::TabFocusReason);
            setCurrentRow(0);
            // Returning true keeps the key from the field, and so also from the dialog's own
            // handling of Enter.
            return true;
        }
        if (m_pickFirstOnEnter && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            Q_EMIT picked(recordAt(0));
            return true;
        }
    }
    return QListWidget::eventFilter(watched, event);
}

void PickerList::keyPressEvent(QKeyEvent *event)
{
    // currentRow() is -1 when no row is current, and Up then goes back to the field as it does
    // from row 0.
    if (m_search && event->key() == Qt::Key_Up && currentRow() <= 0) {
        m_search->setFocus(Qt::BacktabFocusReason);
        return;
    }
    QListWidget::keyPressEvent(event);
}

QJsonObject PickerList::recordAt(int row) const
{
    // item() gives null for a row outside the list, which becomes an empty object here and an
    // empty rectangle in rowRect().
    const QListWidgetItem *it = item(row);
    return it ? it->data(recordRole).toJsonObject() : QJsonObject();
}

QRect PickerList::rowRect(int row) const
{
    const QListWidgetItem *it = item(row);
    return it ? visualItemRect(it) : QRect();
}

void layOutPickerDialog(QDialog *dialog, const QString &title, QWidget *search, QWidget *body)
{
    auto *heading = Theme::headingLabel(title, 20, 900);
    heading->setObjectName(u"dialogTitle"_s);

    // Created without a parent: adding it to the dialog's layout below makes the dialog its owner,
    // and its own column takes over the search field and the body.
    auto *content = new QWidget;
    content->setFixedSize(720, 470);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(search);
    column->addWidget(body, 1);

    auto *cancel = Theme::outlinedButton(u"Batal"_s);
    cancel->setObjectName(u"cancelButton"_s);
    // Without this, QDialog could press "Batal" when Enter is typed in the search field.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    layout->addWidget(heading);
    layout->addWidget(content);
    layout->addLayout(buttons);
    // The dialog keeps the size its contents ask for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
