/*
 * Builds a card whose body is a stack of four pages with one visible at a time: a busy indicator,
 * an error panel, the table with its summary and pager, and a widget handed in for the empty case.
 * The card stores no records and no page number. Its owner picks the page with showState() and
 * fills the labels and button states through setSummary() and setPaging(). These calls are
 * independent, so switching to the rows page does not refresh its texts or buttons.
 */
#include "pages/invoices/list_card.h"

#include "ui/busy_indicator.h"
#include "ui/error_state.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/page_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

ListCard::ListCard(const QString &what, QTableView *table, QWidget *empty, std::function<void()> retry,
                   QWidget *parent)
    : HardShadowFrame(parent)
    , m_body(new QStackedWidget)
    , m_loading(new QWidget)
    , m_error(new ErrorState(QString(), std::move(retry)))
    , m_rows(new QWidget)
    , m_empty(empty)
    , m_summary(new QLabel)
    , m_pageText(Theme::mutedLabel(QString()))
    , m_previous(Theme::outlinedButton(u"Sebelumnya"_s, Icons::ChevronLeft))
    , m_next(Theme::outlinedButton(u"Selanjutnya"_s, Icons::ChevronRight))
{
    // The look of Theme::makeCard with its shadow.
    setFillColor(Theme::Surface);
    setRadius(4);
    setShadowOffset(4);

    m_loading->setObjectName(u"loadingView"_s);
    auto *indicator = new BusyIndicator;
    indicator->setObjectName(u"loadingIndicator"_s);
    indicator->setAccessibleName(u"Memuat "_s + what);
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(indicator, 0, Qt::AlignCenter);
    m_error->setObjectName(u"errorView"_s);
    m_error->retryButton()->setAccessibleName(u"Muat ulang "_s + what);

    m_rows->setObjectName(u"listView"_s);
    m_summary->setObjectName(u"summaryLabel"_s);
    m_summary->setFont(Theme::body(14, 800));
    m_pageText->setObjectName(u"pageLabel"_s);
    m_pageText->setFont(Theme::body(13, 600));
    auto *summaryRow = new QHBoxLayout;
    summaryRow->addWidget(m_summary);
    summaryRow->addStretch(1);
    summaryRow->addWidget(m_pageText);
    m_previous->setAccessibleName(u"Halaman sebelumnya"_s);
    m_next->setAccessibleName(u"Halaman berikutnya"_s);
    QHBoxLayout *pager = PageFrame::pager(m_previous, m_next);
    auto *rowsLayout = new QVBoxLayout(m_rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(12);
    rowsLayout->addLayout(summaryRow);
    // Adding the table here reparents it to m_rows, so the card deletes it along with itself. The
    // same goes for the empty widget added to the stack below.
    rowsLayout->addWidget(table, 1);
    rowsLayout->addLayout(pager);

    m_body->addWidget(m_loading);
    m_body->addWidget(m_error);
    m_body->addWidget(m_rows);
    m_body->addWidget(m_empty);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->addWidget(m_body);
}

void ListCard::addPagerButton(QPushButton *button)
{
    // The pager layout is looked up by object name below m_rows, so this depends on
    // PageFrame::pager() naming it "pager".
    auto *pager = m_rows->findChild<QHBoxLayout *>(u"pager"_s);
    // The position of m_previous is read afresh on each call, so buttons keep the order in which
    // they were added: A and then B gives A, B, Sebelumnya.
    pager->insertWidget(pager->indexOf(m_previous), button);
}

void ListCard::showState(State state, const QString &error)
{
    // The message is set for every state, so a later switch to the error page cannot show the text
    // of an earlier failure.
    m_error->setMessage(error);
    switch (state) {
    case State::Loading:
        m_body->setCurrentWidget(m_loading);
        break;
    case State::Failed:
        m_body->setCurrentWidget(m_error);
        break;
    case State::Rows:
        m_body->setCurrentWidget(m_rows);
        break;
    case State::Empty:
        m_body->setCurrentWidget(m_empty);
        break;
    }
}

void ListCard::setSummary(const QString &summary, const QString &pageText)
{
    m_summary->setText(summary);
    m_pageText->setText(pageText);
}

void ListCard::setPaging(bool previous, bool next)
{
    m_previous->setEnabled(previous);
    m_next->setEnabled(next);
}
