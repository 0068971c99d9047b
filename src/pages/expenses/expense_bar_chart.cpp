/*
 * Draws a year of amounts as twelve hand-placed bars with a label under each. The constructor
 * creates the child widgets once; after that setValues() turns amounts into fractions of the
 * largest one, recolours the bars and rewrites their accessible texts. Both setValues() and
 * resizeEvent() end in placeBars(), which computes geometry from the stored fractions and the
 * current width.
 */
#include "pages/expenses/expense_bar_chart.h"

#include "core/format/format.h"
#include "pages/expenses/expense_rules.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPainter>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor selectedBlue{0x25, 0x63, 0xEB};
const QColor mint{0x8D, 0xD7, 0xC6};
constexpr int labelHeight = 20;
constexpr int labelGap = 6;

// One bar: a filled box with an ink outline, drawn from the bottom of its slot.
class Bar final : public QWidget
{
public:
    explicit Bar(QWidget *parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::NoFocus);
    }

    QColor color = mint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::Ink, 1.2));
        painter.setBrush(color);
        // Insetting by 0.6, half the pen width, keeps the outline from being clipped at the top
        // and sides. The bottom is not inset, so the bar stands on the baseline.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, 0), 2, 2);
    }
};

} // namespace

ExpenseBarChart::ExpenseBarChart(QWidget *parent)
    : QWidget(parent)
    , m_fractions(12, Expenses::barStub)
{
    setObjectName(u"expenseChart"_s);
    setAccessibleName(u"Grafik pengeluaran bulanan"_s);
    setMinimumHeight(chartHeight + labelGap + labelHeight);
    setMinimumWidth(12 * 22);
    for (int month = 1; month <= 12; ++month) {
        auto *bar = new Bar(this);
        bar->setObjectName(u"bar_"_s + QString::number(month));
        m_bars.append(bar);
        auto *label = new QLabel(Expenses::shortMonth(month), this);
        label->setObjectName(u"barLabel_"_s + QString::number(month));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(Theme::body(11.5, 700));
        m_labels.append(label);
    }
    setValues(QList<double>(12, 0.0), 1);
}

void ExpenseBarChart::setValues(const QList<double> &annual, int selectedMonth)
{
    // A longer list is cut and a shorter one padded with zeros, because the loop below reads
    // twelve entries.
    QList<double> values = annual.mid(0, 12);
    while (values.size() < 12)
        values.append(0.0);
    m_fractions = Expenses::barFractions(values);
    m_selected = selectedMonth;
    for (int month = 1; month <= 12; ++month) {
        // The cast holds because the constructor puts only Bar objects into m_bars.
        auto *bar = static_cast<Bar *>(m_bars.at(month - 1));
        bar->color = month == selectedMonth ? selectedBlue : mint;
        bar->setAccessibleName(u"Pengeluaran "_s + Expenses::shortMonth(month) + u": "_s + idr(values.at(month - 1)));
        bar->setToolTip(bar->accessibleName());
        bar->update();
    }
    placeBars();
}

QWidget *ExpenseBarChart::bar(int month) const
{
    return month >= 1 && month <= 12 ? m_bars.at(month - 1) : nullptr;
}

int ExpenseBarChart::barHeight(int month) const
{
    // The 3 % stub gives 0.03 * 160 = 4.8, rounded to 5 pixels.
    return month >= 1 && month <= 12 ? static_cast<int>(std::lround(m_fractions.at(month - 1) * chartHeight)) : 0;
}

void ExpenseBarChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBars();
}

void ExpenseBarChart::placeBars()
{
    // No layout manages the children, so positions are worked out here. At width 600 a slot is 50
    // and a bar 28 wide; March is centred at 125 and starts at x = 111.
    const double slot = width() / 12.0;
    const int barWidth = std::max(8, static_cast<int>(slot * 0.56));
    for (int month = 1; month <= 12; ++month) {
        const int centre = static_cast<int>((month - 0.5) * slot);
        const int height = std::max(2, barHeight(month));
        m_bars.at(month - 1)->setGeometry(centre - barWidth / 2, chartHeight - height, barWidth, height);
        m_labels.at(month - 1)->setGeometry(static_cast<int>((month - 1) * slot), chartHeight + labelGap,
                                            static_cast<int>(slot), labelHeight);
    }
}
