#pragma once

#include <QColor>
#include <QWidget>

// A box with a solid fill, an ink border and a hard offset shadow (a copy of its outline moved
// right and down, no blur), painted by the widget itself so that child widgets stay ordinary.
// The shadow and the border are kept out of the contents rectangle: a layout set on the frame
// places its children inside the box.
class HardShadowFrame : public QWidget
{
    Q_OBJECT

public:
    explicit HardShadowFrame(QWidget *parent = nullptr);

    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &color);
    QColor borderColor() const { return m_border; }
    void setBorderColor(const QColor &color);
    // Fractional widths are rounded to whole device pixels so that the border stays crisp.
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    // 0 draws no shadow.
    int shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(int offset);
    QColor shadowColor() const { return m_shadow; }
    void setShadowColor(const QColor &color);

    // The box without the shadow, in widget coordinates.
    QRect boxRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateMargins();
    qreal deviceBorderWidth() const;

    QColor m_fill;
    QColor m_border;
    QColor m_shadow;
    qreal m_borderWidth = 1.0;
    qreal m_radius = 4.0;
    int m_shadowOffset = 0;
};
