#pragma once

#include <QList>
#include <QWidget>

class QLabel;

// The January–December bars of a year's expenses: each month's bar is its share of the largest
// month (at least a 3 % stub, so an empty month still shows), the chosen month blue and the others
// mint, the short month under each bar. Every bar is a child with its own accessible label
// ("Pengeluaran Jan: Rp 1.250.000"), so a screen reader can read the chart bar by bar.
class ExpenseBarChart final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int chartHeight = 160;

    explicit ExpenseBarChart(QWidget *parent = nullptr);

    // Twelve values, January first; selectedMonth 1 to 12.
    void setValues(const QList<double> &annual, int selectedMonth);

    // The bar of a month (1 to 12), for tests and screen readers.
    QWidget *bar(int month) const;
    // A bar's height in pixels, as drawn.
    int barHeight(int month) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBars();

    QList<QWidget *> m_bars;
    QList<QLabel *> m_labels;
    QList<double> m_fractions;
    int m_selected = 1;
};
