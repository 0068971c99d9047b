/*
 * Builds a centred column of framed icon, title and message, at most 480 wide with a margin of 32
 * around it. The constructor assembles the widgets once, and the setters later change only the
 * texts, the glyph and whether the message shows. Widgets created without a parent get one when
 * they are added to a layout.
 */
#include "ui/empty_state.h"

#include "ui/centered_layout.h"
#include "ui/hard_shadow_frame.h"
#include "ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

EmptyState::EmptyState(const QString &title, const QString &message, Icons::Code icon, QWidget *parent)
    : QWidget(parent)
    , m_title(Theme::headingLabel(title, 16, 900))
    , m_message(Theme::mutedLabel(message))
    , m_icon(new Icons::IconLabel(icon, 28, Theme::Ink))
{
    auto *square = new HardShadowFrame;
    square->setObjectName(u"emptyStateIcon"_s);
    square->setFillColor(Theme::Blue);
    square->setBorderWidth(1.5);
    square->setRadius(3);
    // The frame reserves its 1.5 border as 2 whole pixels a side, so 50 of the 54 remain and the
    // 28-pixel icon has 11 around it.
    square->setFixedSize(54, 54);
    auto *squareLayout = new QVBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(m_icon, 0, Qt::AlignCenter);

    m_title->setObjectName(u"emptyStateTitle"_s);
    m_title->setAlignment(Qt::AlignCenter);
    m_message->setObjectName(u"emptyStateMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    // Only hidden before it has a parent: shown, it would open as a window of its own.
    if (message.isEmpty())
        m_message->hide();

    auto *column = new QWidget;
    auto *content = new QVBoxLayout(column);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addWidget(square, 0, Qt::AlignHCenter);
    content->addSpacing(14);
    content->addWidget(m_title);
    // A spacer item of its own, so it stays when the message is hidden.
    content->addSpacing(6);
    content->addWidget(m_message);

    auto *centre = new CenteredLayout(this, 480);
    centre->setContentsMargins(32, 32, 32, 32);
    centre->addWidget(column);
}

void EmptyState::setTitle(const QString &title)
{
    m_title->setText(title);
}

void EmptyState::setMessage(const QString &message)
{
    m_message->setText(message);
    // Hiding the empty label frees its line; the next text that is not empty brings it back.
    m_message->setVisible(!message.isEmpty());
}

void EmptyState::setIcon(Icons::Code icon)
{
    m_icon->setCode(icon);
}

Icons::Code EmptyState::icon() const
{
    return m_icon->code();
}
