#pragma once

#include <QLayout>
#include <QWidget>

// Holds one item at most maxWidth wide, centred horizontally and vertically in the space it
// gets. Unlike an aligned item in a box layout, the item's height for width is asked at the
// width it really gets, so that wrapped texts inside it are never cut off.
class CenteredLayout final : public QLayout
{
    Q_OBJECT

public:
    explicit CenteredLayout(QWidget *parent = nullptr, int maxWidth = QWIDGETSIZE_MAX);
    ~CenteredLayout() override;

    void setMaximumContentWidth(int width);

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
    int itemWidth(int available) const;
    int itemHeight(int width) const;

    QLayoutItem *m_item = nullptr;
    int m_maxWidth;
};
