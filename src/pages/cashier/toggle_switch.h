#pragma once

#include <QAbstractButton>

// An on/off switch with its label at the right: an ink-bordered track that turns green with the
// knob at the right when on. Checkable; toggled() reports changes.
class ToggleSwitch final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};
