#pragma once

#include <QHash>
#include <QLabel>
#include <functional>
#include <optional>

// A label that measures its text once for each width. QLabel lays its whole text out again (and
// shapes it again) for every size question, and with the application's style sheet a screen's
// labels are asked the same questions many times while the screen is built, polished and laid
// out; for the word-wrapped texts of a screen that was most of the time before it was first shown.
// The answers are kept while what they depend on stays the same.
class WrappingLabel : public QLabel
{
public:
    explicit WrappingLabel(const QString &text = {}, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

private:
    // Everything QLabel's measuring of text reads.
    struct Inputs
    {
        QString text;
        QFont font;
        QMargins margins;
        int frame = 0;
        int margin = 0;
        int indent = 0;
        int maximumWidth = 0;
        int alignment = 0;
        int format = 0;
        bool wordWrap = false;
        bool operator==(const Inputs &) const = default;
    };
    Inputs inputs() const;
    // False when something else than text is shown, which is then measured as QLabel does.
    bool refresh() const;
    // QLabel's measure, kept in slot while the inputs stay the same.
    QSize cached(std::optional<QSize> &slot, const std::function<QSize()> &measure) const;

    mutable std::optional<Inputs> m_inputs;
    mutable std::optional<QSize> m_sizeHint;
    mutable std::optional<QSize> m_minimumSizeHint;
    mutable QHash<int, int> m_heightForWidth;
};
