#include "ui/search_toolbar.h"

#include "ui/theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

using namespace Qt::Literals::StringLiterals;

SearchToolbar::SearchToolbar(const QString &hint, QWidget *parent)
    : QWidget(parent)
    , m_input(new QLineEdit)
    , m_button(Theme::filledButton(u"Cari"_s, Icons::Search))
{
    m_input->setObjectName(u"searchInput"_s);
    m_input->setPlaceholderText(hint);
    m_input->setClearButtonEnabled(true);
    Theme::addLeadingIcon(m_input, Icons::Search);
    m_input->installEventFilter(this);
    // The hint says what is searched; it is the field's name for a screen reader too.
    QString name = hint.trimmed();
    while (name.endsWith(u'.') || name.endsWith(u'\u2026'))
        name.chop(1);
    m_input->setAccessibleName(name);
    // Qt's clear button inside the field is a button of its own that must say what it does.
    if (auto *clear = m_input->findChild<QAction *>(u"_q_qlineeditclearaction"_s)) {
        clear->setText(u"Hapus pencarian"_s);
        clear->setToolTip(u"Hapus pencarian"_s);
    }
    // Ctrl+F reaches the search of the window from anywhere in it.
    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        m_input->setFocus(Qt::ShortcutFocusReason);
        m_input->selectAll();
    });
    m_input->setToolTip(Theme::withShortcut(name, QKeySequence::Find));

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
