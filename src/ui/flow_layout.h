#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in lines, left to right, and starts a new line when the next item does not
// fit; every line can be aligned to the right (headers keep their actions at the right edge).
class FlowLayout final : public QLayout
{
    Q_OBJECT

public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 8);
    ~FlowLayout() override;

    // Alignment of each line within the available width: Qt::AlignLeft or Qt::AlignRight.
    void setLineAlignment(Qt::Alignment alignment);
    Qt::Alignment lineAlignment() const { return m_lineAlignment; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items (when apply is true) and returns the height used for the given area.
    int arrange(const QRect &area, bool apply) const;

    QList<QLayoutItem *> m_items;
    Qt::Alignment m_lineAlignment = Qt::AlignLeft;
};
