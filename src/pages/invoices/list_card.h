#pragma once

#include "ui/hard_shadow_frame.h"

#include <QString>
#include <functional>

class ErrorState;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;

// The card of a paged billing list: while loading a progress circle; after a failure the error
// panel with its retry; with rows a summary line over the table and a pager under it; without
// rows the page's own empty state.
class ListCard final : public HardShadowFrame
{
    Q_OBJECT

public:
    enum class State { Loading, Failed, Rows, Empty };

    // what: the records in the accessible texts ("tagihan", "transaksi").
    ListCard(const QString &what, QTableView *table, QWidget *empty, std::function<void()> retry,
             QWidget *parent = nullptr);

    // A further pager button, before "Sebelumnya".
    void addPagerButton(QPushButton *button);
    QPushButton *previousButton() const { return m_previous; }
    QPushButton *nextButton() const { return m_next; }

    void showState(State state, const QString &error);
    void setSummary(const QString &summary, const QString &pageText);
    void setPaging(bool previous, bool next);

private:
    QStackedWidget *m_body;
    QWidget *m_loading;
    ErrorState *m_error;
    QWidget *m_rows;
    QWidget *m_empty;
    QLabel *m_summary;
    QLabel *m_pageText;
    QPushButton *m_previous;
    QPushButton *m_next;
};
