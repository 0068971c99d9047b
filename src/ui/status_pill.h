#pragma once

#include <QColor>
#include <QWidget>

// A small status label with an ink border: green when positive, else yellow when warning, else
// grey. Positive wins when both are set.
class StatusPill final : public QWidget
{
    Q_OBJECT

public:
    explicit StatusPill(const QString &label, bool positive = false, bool warning = false,
                        QWidget *parent = nullptr);

    static QColor colorFor(bool positive, bool warning);

    void setStatus(const QString &label, bool positive, bool warning);
    QString label() const { return m_label; }
    QColor backgroundColor() const { return m_background; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QColor m_background;
};
