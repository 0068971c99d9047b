#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

// The start-up references' window: it quits the application after its first paint, which is
// when the program's --exit-when-ready would end too.
class FirstPaintWindow final : public QWidget
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        if (!m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
    }

private:
    bool m_painted = false;
};
