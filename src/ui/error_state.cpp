/*
 * Fills a frameless scroll area with a page that centres an error panel of icon, title, message
 * and retry button. A click first runs the optional action and then emits retried(), so an owner
 * can use the callback, the signal or both.
 */
#include "ui/error_state.h"

#include "ui/centered_layout.h"
#include "ui/hard_shadow_frame.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

ErrorState::ErrorState(const QString &message, std::function<void()> retry, QWidget *parent)
    : QScrollArea(parent)
    , m_message(new QLabel(message))
    , m_retry(Theme::outlinedButton(u"Coba Lagi"_s, Icons::Refresh))
    , m_action(std::move(retry))
{
    setFrameShape(QFrame::NoFrame);
    // Lets the page grow with the area; otherwise it would keep its own size and the panel would
    // not be centred in the view.
    setWidgetResizable(true);

    constexpr int shadow = 4;
    auto *panel = new HardShadowFrame;
    panel->setObjectName(u"errorPanel"_s);
    panel->setFillColor(Theme::ErrorBox);
    panel->setBorderWidth(1.6);
    panel->setRadius(4);
    panel->setShadowOffset(shadow);

    auto *title = Theme::headingLabel(u"Data belum dapat dimuat"_s, 16, 900);
    title->setObjectName(u"errorTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    m_message->setObjectName(u"errorMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    // Wrapping makes the panel's height depend on its width, which CenteredLayout takes into
    // account through heightForWidth().
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_retry->setObjectName(u"retryButton"_s);

    auto *content = new QVBoxLayout(panel);
    content->setContentsMargins(22, 20, 22, 20);
    content->setSpacing(10);
    content->addWidget(new Icons::IconLabel(Icons::CloudOff, 36, Theme::Ink), 0, Qt::AlignHCenter);
    content->addWidget(title);
    content->addWidget(m_message);
    content->addSpacing(4);
    content->addWidget(m_retry, 0, Qt::AlignHCenter);

    auto *page = new QWidget;
    page->setObjectName(u"errorStatePage"_s);
    // The limit covers the frame with its shadow, so adding the offset leaves the box itself up to
    // 520 wide.
    auto *centre = new CenteredLayout(page, 520 + shadow);
    centre->setContentsMargins(24, 24, 24, 24);
    centre->addWidget(panel);
    setWidget(page);

    connect(m_retry, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, hence the test. The action must not delete this
        // widget directly, since the signal is emitted from it afterwards.
        if (m_action)
            m_action();
        Q_EMIT retried();
    });
}

void ErrorState::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString ErrorState::message() const
{
    return m_message->text();
}
