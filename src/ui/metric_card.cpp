/*
 * Builds a card with an icon in a white square beside a column of label, value and note, and
 * updates it in place. The labels themselves hold the texts, so the getters read back from them;
 * only the icon code is kept in a field. The fill colour is derived from the icon, in the
 * constructor and again in setIcon. Changing the note also shows or hides its label.
 */
#include "ui/metric_card.h"

#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

MetricCard::MetricCard(const QString &label, const QString &value, Icons::Code icon, const QString &note,
                       QWidget *parent)
    : HardShadowFrame(parent)
    , m_icon(icon)
    , m_glyph(new Icons::IconLabel(icon, 24, Theme::Ink))
    , m_label(new QLabel(label))
    , m_value(Theme::headingLabel(value, 20, 900))
    , m_note(new QLabel(note))
{
    setBorderWidth(1.6);
    setRadius(4);
    setShadowOffset(4);
    setFillColor(colorForIcon(icon));

    auto *square = new HardShadowFrame;
    square->setFillColor(Theme::White);
    square->setBorderWidth(1.5);
    square->setRadius(3);
    square->setFixedSize(42, 42);
    auto *squareLayout = new QVBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(m_glyph, 0, Qt::AlignCenter);

    m_label->setObjectName(u"metricLabel"_s);
    m_label->setFont(Theme::body(12, 800));
    m_label->setWordWrap(true);
    m_value->setObjectName(u"metricValue"_s);
    m_value->setWordWrap(false);
    m_note->setObjectName(u"metricNote"_s);
    m_note->setFont(Theme::body(10.5, 600));
    m_note->setWordWrap(true);
    // Only hidden before it has a parent: shown, it would open as a window of its own.
    if (note.isEmpty())
        m_note->hide();

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_label);
    texts->addWidget(m_value);
    texts->addWidget(m_note);

    // Installing the row on the card gives the parentless widgets above an owner: the square and,
    // through the nested layout, the three labels become children of the card.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(square, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
}

QColor MetricCard::colorForIcon(Icons::Code icon)
{
    // Code is unsigned, so the remainder is 0 to 3 and stays inside the table. Home, 0xe88a,
    // leaves 2 and gives Theme::Blue.
    static constexpr QColor colors[] = {Theme::Accent, Theme::Pink, Theme::Blue, Theme::Green};
    return colors[icon % 4];
}

void MetricCard::setLabel(const QString &label)
{
    m_label->setText(label);
}

void MetricCard::setValue(const QString &value)
{
    m_value->setText(value);
}

void MetricCard::setNote(const QString &note)
{
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

void MetricCard::setIcon(Icons::Code icon)
{
    // The field, the glyph and the fill all depend on the code, so they change together.
    m_icon = icon;
    m_glyph->setCode(icon);
    setFillColor(colorForIcon(icon));
}

QString MetricCard::label() const
{
    return m_label->text();
}

QString MetricCard::value() const
{
    return m_value->text();
}

QString MetricCard::note() const
{
    return m_note->text();
}
