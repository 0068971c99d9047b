#include "ui/empty_state.h"

#include "app/theme.h"
#include "ui/hard_shadow_frame.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

EmptyState::EmptyState(const QString &title, const QString &message, Icons::Code icon, QWidget *parent)
    : QWidget(parent)
    , m_title(Theme::headingLabel(title, 16, 900))
    , m_message(Theme::mutedLabel(message))
{
    auto *square = new HardShadowFrame;
    square->setObjectName(u"emptyStateIcon"_s);
    square->setFillColor(Theme::Blue);
    square->setBorderWidth(1.5);
    square->setRadius(3);
    square->setFixedSize(54, 54);
    auto *squareLayout = new QVBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(new Icons::IconLabel(icon, 28, Theme::Ink), 0, Qt::AlignCenter);

    m_title->setObjectName(u"emptyStateTitle"_s);
    m_title->setAlignment(Qt::AlignCenter);
    m_message->setObjectName(u"emptyStateMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setMaximumWidth(460);
    m_message->setVisible(!message.isEmpty());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(square, 0, Qt::AlignHCenter);
    column->addSpacing(14);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    column->addWidget(m_message, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void EmptyState::setTitle(const QString &title)
{
    m_title->setText(title);
}

void EmptyState::setMessage(const QString &message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}
