#pragma once

#include "ui/hard_shadow_frame.h"

#include <QColor>
#include <functional>

// A box that runs an action when it is clicked or, with the keyboard focus, on Space or Enter: the
// patient box of the cashier page, which holds the patient's details and a "Ganti" button of its
// own. To a screen reader it is a button with its accessible name and a press action, not a pane.
class ClickableFrame final : public HardShadowFrame
{
    Q_OBJECT

public:
    explicit ClickableFrame(std::function<void()> action, QWidget *parent = nullptr);

    void press();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    std::function<void()> m_action;
    QColor m_restingFill;
};
