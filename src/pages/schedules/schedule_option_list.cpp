/*
 * Shows picker entries in a list whose rows are painted entirely by a custom delegate. setEntries
 * stores the parts of each entry under item data roles; the delegate reads them to paint, and the
 * row accessors read them back. The full JSON record travels with its item, so picked can hand it
 * to the listener without a lookup by row. layOutPicker is separate from the list: it arranges a
 * heading, a search widget, a body and a close button in a dialog.
 */
#include "pages/schedules/schedule_option_list.h"

#include "ui/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace schedules {

namespace {

// These roles are the contract between setEntries, which writes them, and the delegate and
// accessors, which read them. Each needs its own number, or one value would overwrite another on
// the same item.
constexpr int subtitleRole = Qt::UserRole + 1;
constexpr int codeRole = Qt::UserRole + 2;
constexpr int checkedRole = Qt::UserRole + 3;
constexpr int recordRole = Qt::UserRole + 4;
constexpr int rowHeight = 60;
constexpr int padding = 14;

// Does not call the base paint, so anything a row should show, including highlight and divider,
// has to be drawn here.
class OptionDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view uses the same painter for other rows, so pen, brush, font and antialiasing are
        // put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        const bool hovered = option.state & QStyle::State_MouseOver;
        const bool current = (option.state & QStyle::State_HasFocus) || (option.state & QStyle::State_Selected);
        if (hovered || current)
            painter->fillRect(r, QColor(0xFB, 0xEB, 0xBD));
        // QRect's bottom() is the last pixel row inside the rectangle, so the divider stays within
        // its own entry. It is drawn after the highlight, which would otherwise cover it.
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(0x17, 0x17, 0x17, 50));

        int left = r.left() + padding;
        const QString code = index.data(codeRole).toString();
        if (!code.isEmpty()) {
            const QFont codeFont = Theme::heading(13, 800);
            const QFontMetrics metrics(codeFont);
            // The box is at least 52 wide so that short codes line up. A code 30 pixels wide needs
            // 46 and gets 52; one of 60 gets 76. In a row starting at 0, a 52 wide box covers 14
            // to 65 and the title begins at 77; without a code it begins at 14.
            const int width = std::max(52, metrics.horizontalAdvance(code) + 16);
            const QRect box(left, r.top() + (r.height() - 28) / 2, width, 28);
            painter->setPen(QPen(Theme::Ink, 1.5));
            painter->setBrush(Theme::Accent);
            // The inset is half of the 1.5 pen, which keeps the whole stroke inside the box.
            painter->drawRoundedRect(QRectF(box).adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
            painter->setFont(codeFont);
            painter->drawText(box, Qt::AlignCenter, code);
            left = box.right() + 12;
        }
        int right = r.right() - padding;
        if (index.data(checkedRole).toBool()) {
            painter->drawPixmap(QRect(right - 24, r.top() + (r.height() - 24) / 2, 24, 24),
                                Icons::pixmap(Icons::Check, 24, Theme::Ink, painter->device()->devicePixelRatioF()));
            // Reserves the 24 pixel mark plus a gap of 10. In a row 320 wide, right drops from 305
            // to 271, so long titles are cut before they reach the mark.
            right -= 34;
        }
        const int width = std::max(0, right - left);
        const QFont titleFont = Theme::body(14.5, 800);
        const QFont subtitleFont = Theme::body(12.5, 500);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics subtitleMetrics(subtitleFont);
        // Centres both lines as one block with a gap of 3. With line heights of 18 and 15 in a 60
        // pixel row, the title starts at 12 and the second line at 33. The second line's space is
        // kept even when its text is empty, so titles stay at one height across rows.
        const int top = r.top() + (r.height() - titleMetrics.height() - 3 - subtitleMetrics.height()) / 2;
        painter->setPen(Theme::Ink);
        painter->setFont(titleFont);
        painter->drawText(QRect(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
        painter->setPen(Theme::Muted);
        painter->setFont(subtitleFont);
        painter->drawText(QRect(left, top + titleMetrics.height() + 3, width, subtitleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          subtitleMetrics.elidedText(index.data(subtitleRole).toString(), Qt::ElideRight, width));
        painter->restore();
    }

    // The same size for each entry is what setUniformItemSizes relies on, since the view may then
    // measure one item and apply it to the rest. A delegate with varying heights would need that
    // setting removed.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {320, rowHeight}; }
};

} // namespace

OptionList::OptionList(QWidget *parent)
    : QListWidget(parent)
{
    // A view does not take ownership of its delegate, so the list is passed as its parent to have
    // it deleted along with the list.
    setItemDelegate(new OptionDelegate(this));
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(u"schedules--OptionList { background: %1; border: 2px solid %2; border-radius: 3px; }"
                  "schedules--OptionList::item { padding: 0; border: none; }"_s.arg(Theme::White.name(),
                                                                                   Theme::Ink.name()));
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { Q_EMIT picked(item->data(recordRole).toJsonObject()); });
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { Q_EMIT picked(item->data(recordRole).toJsonObject()); });
}

// Replaces the whole content. clear() deletes the old items, so item pointers must not be kept
// across this call.
void OptionList::setEntries(const QList<Entry> &entries)
{
    clear();
    for (const Entry &entry : entries) {
        // Passing the list as parent appends the item, so rows follow the order of entries.
        auto *item = new QListWidgetItem(entry.title, this);
        item->setData(subtitleRole, entry.subtitle);
        item->setData(codeRole, entry.code);
        item->setData(checkedRole, entry.checked);
        item->setData(recordRole, entry.record);
        // What a screen reader says for the entry: the code, the title, the line and the choice.
        QString spoken = entry.code.isEmpty() ? entry.title : entry.code + u", "_s + entry.title;
        // Follows the painted order, for example "A1, title, subtitle, terpilih" for a checked
        // entry whose code is A1.
        spoken += u", "_s + entry.subtitle;
        if (entry.checked)
            spoken += u", terpilih"_s;
        item->setData(Qt::AccessibleTextRole, spoken);
        item->setToolTip(entry.title);
    }
    // NoUpdate makes the first row current without selecting it. Arrow keys and Enter then have a
    // starting point, and the row is not highlighted as selected before the user does anything.
    if (count() > 0)
        setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

QJsonObject OptionList::recordAt(int row) const
{
    // item() returns null for a row outside the list, so the result is an empty object. The other
    // row accessors handle such a row the same way, with an empty text, false or an empty
    // rectangle.
    const QListWidgetItem *entry = item(row);
    return entry ? entry->data(recordRole).toJsonObject() : QJsonObject();
}

QString OptionList::titleAt(int row) const
{
    const QListWidgetItem *entry = item(row);
    return entry ? entry->text() : QString();
}

QString OptionList::subtitleAt(int row) const
{
    const QListWidgetItem *entry = item(row);
    return entry ? entry->data(subtitleRole).toString() : QString();
}

bool OptionList::isCheckedAt(int row) const
{
    const QListWidgetItem *entry = item(row);
    return entry && entry->data(checkedRole).toBool();
}

QRect OptionList::entryRect(int row) const
{
    const QListWidgetItem *entry = item(row);
    // The rectangle is in viewport coordinates and moves as the list scrolls, so it should be used
    // right away and not stored.
    return entry ? visualItemRect(entry) : QRect();
}

// Expects a dialog that has no layout yet, since Qt does not replace an existing one. The layout
// makes search and body children of the dialog, which then owns them. Only rejection is wired
// here; accepting a choice is up to the caller.
void layOutPicker(QDialog *dialog, const QString &title, QWidget *search, QWidget *body, const QSize &size)
{
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    auto *heading = Theme::headingLabel(title, 20, 900);
    heading->setObjectName(u"dialogTitle"_s);

    auto *close = Theme::outlinedButton(u"Tutup"_s);
    close->setObjectName(u"closeButton"_s);
    // Keeps QDialog from promoting this button to its default by itself, so that Enter typed in
    // the search row does not press it that way.
    close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(heading);
    layout->addWidget(search);
    // The stretch of 1 gives the body the extra height when the dialog grows.
    layout->addWidget(body, 1);
    layout->addLayout(buttons);
    dialog->resize(size);
}

} // namespace schedules
