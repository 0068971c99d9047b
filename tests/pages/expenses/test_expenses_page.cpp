// "Pengeluaran Klinik" offscreen: a failed load shown in its card with input off, the month's
// figures, chart and entries drawn from the model, and the editor keeping its request identifier
// across retries.

#include "pages/expenses/expense_bar_chart.h"
#include "pages/expenses/expense_editor_dialog.h"
#include "pages/expenses/expenses_page.h"
#include "support/scripted_portal.h"
#include "support/task_runner.h"
#include "ui/metric_card.h"
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString expensesPath = u"/api/v1/ms/expenses.php"_s;

QJsonObject record(int id, const QString &description, double amount, const QString &source, bool voided)
{
    return {{u"id"_s, id},
            {u"expense_date"_s, u"2026-03-05"_s},
            {u"category"_s, u"UTILITIES"_s},
            {u"description"_s, description},
            {u"amount"_s, amount},
            {u"payment_method"_s, u"TRANSFER"_s},
            {u"vendor_name"_s, u"PLN"_s},
            {u"source_system"_s, source},
            {u"voided_at"_s, voided ? QJsonValue(u"2026-03-06 10:00:00"_s) : QJsonValue()}};
}

QJsonObject month(const QJsonArray &rows, const QJsonArray &annual)
{
    return {{u"ok"_s, true},
            {u"data"_s, QJsonObject{{u"rows"_s, rows},
                                    {u"categories"_s, QJsonArray{QJsonObject{{u"category"_s, u"UTILITIES"_s},
                                                                             {u"total_amount"_s, 1250000}}}},
                                    {u"annual"_s, annual},
                                    {u"summary"_s, QJsonObject{{u"amount"_s, 1250000}, {u"count"_s, 1}}}}}};
}

} // namespace

class TestExpensesPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;

    ApiClient client() const
    {
        ApiClientOptions options;
        options.responseStartTimeout = 3s;
        return ApiClient(m_portal->baseUrl(), u"token"_s, options);
    }

    std::unique_ptr<ExpensesPage> openPage()
    {
        auto page = std::make_unique<ExpensesPage>(client(), QString(), QDate(2026, 3, 14));
        page->resize(1280, 900);
        page->show();
        if (!QTest::qWaitFor([&] { return !page->model()->isLoading(); }, 5000))
            return nullptr;
        return page;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Theme::applyAppTheme(*qApp);
    }

    void init()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        QVERIFY(m_portal->isListening());
    }

    void aMissingEndpointKeepsInputOff()
    {
        m_portal->onGet(expensesPath, ScriptedAnswer::text(404, "Not Found"));
        auto page = openPage();
        QVERIFY(page);
        QVERIFY(page->findChild<QWidget *>(u"errorCard"_s)->isVisible());
        QVERIFY(page->findChild<QLabel *>(u"errorText"_s)->text().startsWith(
            u"Endpoint pengeluaran belum terpasang di Vevozivi Reruvo. Alamat: "_s + m_portal->baseUrl() +
            u"/api/v1/ms/expenses.php"_s));
        QVERIFY(page->findChild<QLabel *>(u"unverifiedNote"_s)->isVisible());
        QVERIFY(!page->findChild<QPushButton *>(u"inputExpenseButton"_s)->isEnabled());
        QVERIFY(page->findChild<QPushButton *>(u"refreshButton"_s)->isEnabled());
        // An empty month: every bar a 3 % stub, the figures at nothing.
        for (int m = 1; m <= 12; ++m)
            QCOMPARE(page->chart()->barHeight(m), 5);
        QCOMPARE(page->findChild<MetricCard *>(u"amountCard"_s)->value(), u"Rp 0"_s);
        QCOMPARE(page->findChild<MetricCard *>(u"countCard"_s)->value(), u"0"_s);
    }

    void theMonthIsDrawn()
    {
        m_portal->onGet(expensesPath,
                        ScriptedAnswer::json(month({record(1, u"Listrik Maret"_s, 1250000, u"ZADEDUDURO_SYSTEM"_s, false),
                                                    record(2, u"Sewa ruko"_s, 4500000, u"ORVANTA_PUSAT"_s, false),
                                                    record(3, u"Listrik dobel"_s, 1250000, u"ZADEDUDURO_SYSTEM"_s, true)},
                                                   {2500000, 0, 1250000})));
        auto page = openPage();
        QVERIFY(page);
        QVERIFY(!page->findChild<QWidget *>(u"errorCard"_s)->isVisible());
        QVERIFY(!page->findChild<QLabel *>(u"unverifiedNote"_s)->isVisible());
        QVERIFY(page->findChild<QPushButton *>(u"inputExpenseButton"_s)->isEnabled());
        QCOMPARE(page->findChild<QPushButton *>(u"monthButton"_s)->text(), u"Mar 2026"_s);
        QCOMPARE(page->findChild<MetricCard *>(u"amountCard"_s)->value(), u"Rp 1.250.000"_s);
        QCOMPARE(page->findChild<MetricCard *>(u"categoryCountCard"_s)->value(), u"1"_s);
        QCOMPARE(page->findChild<QLabel *>(u"historyTitle"_s)->text(), u"Riwayat Pengeluaran · 2026-03"_s);
        QCOMPARE(page->findChild<QLabel *>(u"chartTitle"_s)->text(), u"Perbandingan Pengeluaran Bulanan 2026"_s);

        QCOMPARE(page->chart()->barHeight(1), ExpenseBarChart::chartHeight);
        QCOMPARE(page->chart()->barHeight(3), ExpenseBarChart::chartHeight / 2);
        QCOMPARE(page->chart()->barHeight(2), 5);
        QCOMPARE(page->chart()->bar(3)->accessibleName(), u"Pengeluaran Mar: Rp 1.250.000"_s);

        // Only an own entry that is not voided can be voided; a voided one is struck through.
        const QList<QPushButton *> voids = page->findChildren<QPushButton *>(u"voidButton"_s);
        QCOMPARE(voids.size(), 1);
        QCOMPARE(voids.first()->accessibleName(), u"Batalkan pengeluaran Listrik Maret"_s);
        QStringList subtitles;
        for (QLabel *label : page->findChildren<QLabel *>(u"expenseSubtitle"_s))
            subtitles.append(label->text());
        QVERIFY(subtitles.contains(u"05 Mar 2026 · Listrik / Air / Internet · TRANSFER · PLN · DIBATALKAN"_s));
        int struck = 0;
        for (QLabel *title : page->findChildren<QLabel *>(u"expenseTitle"_s))
            struck += title->font().strikeOut() ? 1 : 0;
        QCOMPARE(struck, 1);
    }

    void theEditorKeepsItsRequestIdAcrossRetries()
    {
        m_portal->scriptSequence("POST", expensesPath,
                                 {ScriptedAnswer::json(QJsonObject{{u"ok"_s, false}, {u"message"_s, u"Database sibuk."_s}}, 500),
                                  ScriptedAnswer::json(QJsonObject{{u"ok"_s, true}, {u"data"_s, QJsonObject()}})});
        ExpenseEditorDialog editor(client(), QDate(2026, 3, 14));
        editor.show();
        auto *save = editor.findChild<QPushButton *>(u"saveExpenseButton"_s);
        save->click();
        QCOMPARE(editor.errorMessage(), u"Isi nama barang/keperluan dan nominal positif yang valid."_s);
        QVERIFY(editor.requestId().isEmpty());
        QTest::keyClicks(editor.findChild<QLineEdit *>(u"descriptionInput"_s), u"Tinta printer"_s);
        QTest::keyClicks(editor.findChild<QLineEdit *>(u"amountInput"_s), u"150000,5x.5"_s); // digits and "." only
        QCOMPARE(editor.findChild<QLineEdit *>(u"amountInput"_s)->text(), u"1500005.5"_s);
        editor.findChild<QComboBox *>(u"categoryInput"_s)->setCurrentIndex(3);
        save->click();
        QVERIFY(QTest::qWaitFor([&] { return !editor.isSaving() && !editor.errorMessage().isEmpty(); }, 5000));
        QCOMPARE(editor.errorMessage(), u"Database sibuk."_s);
        const QString first = m_portal->lastRequest().json->value(u"request_id"_s).toString();
        QCOMPARE(first, editor.requestId());
        QCOMPARE(m_portal->lastRequest().json->value(u"category"_s).toString(), u"UTILITIES"_s);
        QCOMPARE(m_portal->lastRequest().json->value(u"amount"_s).toString(), u"1500005.5"_s);
        save->click();
        QVERIFY(QTest::qWaitFor([&] { return editor.result() == QDialog::Accepted; }, 5000));
        QCOMPARE(m_portal->lastRequest().json->value(u"request_id"_s).toString(), first);
        QCOMPARE(editor.savedDate(), QDate(2026, 3, 14));

        ExpenseEditorDialog another(client(), QDate(2026, 3, 14));
        QTest::keyClicks(another.findChild<QLineEdit *>(u"descriptionInput"_s), u"Kertas"_s);
        QTest::keyClicks(another.findChild<QLineEdit *>(u"amountInput"_s), u"5000"_s);
        QVERIFY(runTask(another.save(), 5s).ok());
        QVERIFY(m_portal->lastRequest().json->value(u"request_id"_s).toString() != first);
    }
};

QTEST_MAIN(TestExpensesPage)
#include "test_expenses_page.moc"
