/*
 * Answers a label's size questions from a cache: each override first lets refresh() compare the
 * present inputs with those of the last measuring, and QLabel measures only what is not yet known.
 */
#include "ui/wrapping_label.h"

WrappingLabel::WrappingLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{}

WrappingLabel::Inputs WrappingLabel::inputs() const
{
    return {text(),   font(),         contentsMargins(), frameWidth(),      margin(),
            indent(), maximumWidth(), int(alignment()),  int(textFormat()), wordWrap()};
}

bool WrappingLabel::refresh() const
{
    if (text().isEmpty() && (!pixmap().isNull() || movie()))
        return false;
    Inputs now = inputs();
    // The first call lands here too, since an empty optional differs from any value. One changed
    // input drops all three kinds of answer together.
    if (m_inputs != now) {
        m_inputs = std::move(now);
        m_sizeHint.reset();
        m_minimumSizeHint.reset();
        m_heightForWidth.clear();
    }
    return true;
}

// measure is QLabel's own (a pointer to the virtual function would call this class's again).
QSize WrappingLabel::cached(std::optional<QSize> &slot, const std::function<QSize()> &measure) const
{
    if (!refresh())
        return measure();
    if (!slot)
        slot = measure();
    return *slot;
}

QSize WrappingLabel::sizeHint() const
{
    return cached(m_sizeHint, [this] { return QLabel::sizeHint(); });
}

QSize WrappingLabel::minimumSizeHint() const
{
    return cached(m_minimumSizeHint, [this] { return QLabel::minimumSizeHint(); });
}

int WrappingLabel::heightForWidth(int width) const
{
    if (!refresh())
        return QLabel::heightForWidth(width);
    // Heights are kept per width: asking for 200, 300 and 200 again measures twice.
    const auto known = m_heightForWidth.constFind(width);
    if (known != m_heightForWidth.cend())
        return *known;
    const int height = QLabel::heightForWidth(width);
    m_heightForWidth.insert(width, height);
    return height;
}
