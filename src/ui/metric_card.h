#pragma once

#include "ui/hard_shadow_frame.h"
#include "ui/icons.h"

class QLabel;

// A figure with its label, an icon and an optional note, on a coloured box with a hard shadow.
// The colour follows the icon (code point modulo 4: yellow, pink, blue, green), so a figure
// keeps its colour while its value changes.
class MetricCard final : public HardShadowFrame
{
    Q_OBJECT

public:
    explicit MetricCard(const QString &label, const QString &value, Icons::Code icon,
                        const QString &note = QString(), QWidget *parent = nullptr);

    static QColor colorForIcon(Icons::Code icon);

    void setLabel(const QString &label);
    void setValue(const QString &value);
    void setNote(const QString &note);
    void setIcon(Icons::Code icon);

    QString label() const;
    QString value() const;
    QString note() const;
    Icons::Code icon() const { return m_icon; }

private:
    Icons::Code m_icon;
    Icons::IconLabel *m_glyph;
    QLabel *m_label;
    QLabel *m_value;
    QLabel *m_note;
};
