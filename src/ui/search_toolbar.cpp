#include "ui/search_toolbar.h"

#include "ui/theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

SearchToolbar::SearchToolbar(const QString &hint, QWidget *parent)
    : QWidget(parent)
    , m_input(new QLineEdit)
    , m_button(Theme::filledButton(u"Cari"_s, Icons::Search))
{
    m_input->setObjectName(u"searchInput"_s);
    m_input->setPlaceholderText(hint);
    m_input->setClearButtonEnabled(true);
    m_input->addAction(Icons::icon(Icons::Search, Theme::Ink), QLineEdit::LeadingPosition);
    m_input->installEventFilter(this);

    m_button->setObjectName(u"searchButton"_s);
    // Inside a dialog the button must not become the default one: Enter belongs to the input.
    m_button->setAutoDefault(false);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_input, 1);
    row->addWidget(m_button);

    connect(m_button, &QPushButton::clicked, this, &SearchToolbar::searched);
}

QString SearchToolbar::text() const
{
    return m_input->text();
}

bool SearchToolbar::eventFilter(QObject *watched, QEvent *event)
{
    // Enter is taken here rather than through returnPressed: a line edit passes the key on to
    // its dialog, which would also press the dialog's default button.
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Q_EMIT searched();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
