#include "ui/page_header.h"

#include "ui/flow_layout.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// A wrapped label whose height is asked for a width beyond its maximum width (the layouts ask
// with the width of the column) answers for the width it will really get, so that a subtitle of
// several lines is never cut.
class CappedLabel final : public QLabel
{
public:
    using QLabel::QLabel;
    int heightForWidth(int width) const override { return QLabel::heightForWidth(qMin(width, maximumWidth())); }
};

} // namespace

PageHeader::PageHeader(const QString &title, const QString &subtitle, const QList<QWidget *> &actions,
                       QWidget *parent)
    : QWidget(parent)
    , m_title(Theme::headingLabel(title, 28, 900))
    , m_subtitle(new CappedLabel(subtitle))
    , m_actions(new QWidget)
    , m_actionsLayout(new FlowLayout(m_actions, 8))
{
    m_title->setObjectName(u"pageTitle"_s);
    m_subtitle->setObjectName(u"pageSubtitle"_s);
    m_subtitle->setProperty("role", u"muted"_s);
    m_subtitle->setFont(Theme::body(14, 500));
    m_subtitle->setWordWrap(true);
    m_subtitle->setMaximumWidth(760);
    // Only ever hidden here: showing a widget that has no parent yet opens it as a window of its
    // own for a moment, which takes the keyboard focus away from the program's window.
    if (subtitle.isEmpty())
        m_subtitle->hide();

    auto *textColumn = new QWidget;
    // When the window is narrow the actions give way first, so the title keeps a readable width.
    textColumn->setMinimumWidth(260);
    auto *texts = new QVBoxLayout(textColumn);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(8);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);

    m_actions->setObjectName(u"pageActions"_s);
    m_actionsLayout->setLineAlignment(Qt::AlignRight);
    // The actions give up width before the title does, down to their widest control.
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    m_actions->setSizePolicy(policy);
    for (QWidget *action : actions)
        m_actionsLayout->addWidget(action);
    if (actions.isEmpty())
        m_actions->hide();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(textColumn, 1, Qt::AlignTop);
    row->addWidget(m_actions, 0, Qt::AlignTop);
}

void PageHeader::setTitle(const QString &title)
{
    m_title->setText(title);
}

void PageHeader::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void PageHeader::addActionWidget(QWidget *action)
{
    m_actionsLayout->addWidget(action);
    m_actions->setVisible(true);
}
