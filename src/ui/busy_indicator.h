#pragma once

#include <QColor>
#include <QPushButton>
#include <QWidget>

class QTimer;

// A circular progress indicator: an ink arc that turns while the widget is visible.
class BusyIndicator final : public QWidget
{
    Q_OBJECT

public:
    explicit BusyIndicator(int diameter = 56, qreal strokeWidth = 5, const QColor &color = QColor(0x17, 0x17, 0x17),
                           QWidget *parent = nullptr);

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    qreal m_stroke;
    QColor m_color;
    int m_angle = 0;
    QTimer *m_timer;
};

// A filled button that shows a small white progress circle and another text while busy; it is
// disabled for as long as it is busy, so the same request cannot be sent twice.
class BusyButton final : public QPushButton
{
    Q_OBJECT

public:
    BusyButton(const QString &text, char32_t icon, const QString &busyText, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    void setIdleText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_idleText;
    QString m_busyText;
    QIcon m_icon;
    bool m_busy = false;
    int m_angle = 0;
    QTimer *m_timer;
};
