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
    if (m_inputs != now) {
        m_inputs = std::move(now);
        m_sizeHint.reset();
        m_minimumSizeHint.reset();
        m_heightForWidth.clear();
    }
    return true;
}

QSize WrappingLabel::sizeHint() const
{
    if (!refresh())
        return QLabel::sizeHint();
    if (!m_sizeHint)
        m_sizeHint = QLabel::sizeHint();
    return *m_sizeHint;
}

QSize WrappingLabel::minimumSizeHint() const
{
    if (!refresh())
        return QLabel::minimumSizeHint();
    if (!m_minimumSizeHint)
        m_minimumSizeHint = QLabel::minimumSizeHint();
    return *m_minimumSizeHint;
}

int WrappingLabel::heightForWidth(int width) const
{
    if (!refresh())
        return QLabel::heightForWidth(width);
    const auto known = m_heightForWidth.constFind(width);
    if (known != m_heightForWidth.cend())
        return *known;
    const int height = QLabel::heightForWidth(width);
    m_heightForWidth.insert(width, height);
    return height;
}
