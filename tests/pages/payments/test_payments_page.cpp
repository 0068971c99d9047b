// "Riwayat Transaksi" offscreen: the rows as the table shows them, printing offered only for rows
// with an invoice, and the row menu.

#include "pages/invoices/billing_widgets.h"
#include "pages/payments/payments_page.h"
#include "pages/payments/recorded_transaction_dialog.h"
#include "support/task_runner.h"
#include "support/scripted_portal.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// Shows the payments page and the recorded-transaction dialog as real widgets over a scripted
// portal and reads back what a user would see. The page test loads one row with an invoice and one
// without, then compares cells, buttons and menus between them. The dialog test starts the
// question as a pending task, answers it with a click or Escape, and only then collects the
// result. initTestCase() must come first, because it sets up the paths and the theme for both.
class TestPaymentsPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPortal> m_portal;

    // Returns the entries right after emitting the signal, which works because the menu runs its
    // own event loop inside the emit. The timer has to be armed beforehand: it fires within that
    // loop, reads the menu and closes it, and the reference to entries is still valid then.
    QStringList menuEntries(PaymentsPage &page, int row)
    {
        QStringList entries;
        QTimer::singleShot(100, this, [&entries] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *menu = qobject_cast<QMenu *>(widget);
                if (!menu || !menu->isVisible())
                    continue;
                // Separators are written as "|" so that their position can be compared too.
                for (QAction *action : menu->actions())
                    entries.append(action->isSeparator() ? u"|"_s : action->text());
                // Ends the menu's loop; without it the emit below would not return.
                menu->close();
            }
        });
        // The handler gets a position, not a row, so the centre of a cell in the wanted row is
        // passed. The table must already be shown and filled, or the rectangle would be empty.
        const QRect cell = page.table()->visualRect(page.table()->model()->index(row, PaymentsPage::PatientColumn));
        Q_EMIT page.table()->customContextMenuRequested(cell.center());
        return entries;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends QStandardPaths to test locations, away from the user's own files, before any
        // widget is made.
        QStandardPaths::setTestModeEnabled(true);
        Theme::applyAppTheme(*qApp);
    }

    void rowsAndTheirPrinting()
    {
        m_portal = std::make_unique<ScriptedPortal>();
        // The second row leaves out the invoice, type and shift, so it shows what the table falls
        // back to.
        const QJsonArray rows{
            QJsonObject{{u"event_at"_s, u"2026-03-14 10:05:00"_s}, {u"transaction_no"_s, u"TRX-NVR-260032"_s},
                        {u"display_invoice_no"_s, u"INV-NVR/26/00033"_s}, {u"patient_name"_s, u"Syifa Utami"_s},
                        {u"no_rm"_s, u"240010"_s}, {u"transaction_type"_s, u"CICILAN"_s}, {u"methods"_s, u"DEBIT"_s},
                        {u"effective_shift_name"_s, u"Shift Pagi"_s}, {u"cashier_name"_s, u"Sari Lestari"_s},
                        {u"amount"_s, 600000}, {u"invoice_id"_s, 33}},
            QJsonObject{{u"event_at"_s, u"2026-03-14 09:00:00"_s}, {u"transaction_no"_s, u"TRX-LAMA-01"_s},
                        {u"patient_name"_s, u"Data Lama"_s}, {u"amount"_s, 50000}},
        };
        // Scripted before the page exists, since the page loads by itself and the test never calls
        // load().
        m_portal->onGet(u"/api/v1/ms/payments.php"_s,
                        ScriptedAnswer::json(QJsonObject{{u"ok"_s, true},
                                                         {u"data"_s, QJsonObject{{u"rows"_s, rows}, {u"total"_s, 2},
                                                                                 {u"page"_s, 1}, {u"pages"_s, 1}}}}));
        ApiClientOptions options;
        options.responseStartTimeout = 3s;
        PaymentsPage page(ApiClient(m_portal->baseUrl(), u"token"_s, options));
        page.resize(1400, 800);
        page.show();
        QVERIFY(QTest::qWaitFor([&] { return !page.model()->isLoading(); }, 5000));
        QCOMPARE(page.findChild<QLabel *>(u"summaryLabel"_s)->text(), u"2 transaksi"_s);
        QCOMPARE(page.findChild<QLabel *>(u"pageLabel"_s)->text(), u"Halaman 1 / 1"_s);
        const QAbstractItemModel *model = page.table()->model();
        QCOMPARE(model->index(0, PaymentsPage::DateColumn).data().toString(), u"14 Mar 2026, 10:05"_s);
        QCOMPARE(model->index(0, PaymentsPage::ShiftColumn).data().toString(), u"Shift Pagi"_s);
        // Thousands are grouped with dots: 600000 becomes "Rp 600.000".
        QCOMPARE(model->index(0, PaymentsPage::AmountColumn).data().toString(), u"Rp 600.000"_s);
        QCOMPARE(model->index(1, PaymentsPage::TypeColumn).data().toString(), u"LUNAS"_s);
        QCOMPARE(model->index(1, PaymentsPage::InvoiceColumn).data().toString(), u"-"_s);
        QCOMPARE(model->index(1, PaymentsPage::ActionColumn).data().toString(), u"-"_s);
        // Two rows but one button: the row without an invoice shows "-" in the action column
        // instead.
        QCOMPARE(page.findChildren<QPushButton *>(u"printReceiptButton"_s).size(), 1);
        // Page 1 of 1 has no neighbour on either side.
        QVERIFY(!page.findChild<QPushButton *>(u"previousPageButton"_s)->isEnabled());
        QVERIFY(!page.findChild<QPushButton *>(u"nextPageButton"_s)->isEnabled());

        QCOMPARE(menuEntries(page, 0), (QStringList{u"Salin No. Transaksi"_s, u"Salin No. Invoice"_s, u"|"_s,
                                                    u"Cetak Invoice"_s, u"Cetak Kwitansi"_s}));
        // Without an invoice the print entries go, and the separator with them; both copy entries
        // stay.
        QCOMPARE(menuEntries(page, 1), (QStringList{u"Salin No. Transaksi"_s, u"Salin No. Invoice"_s}));
    }

    // A sale found in the history after its answer was lost: the cashier says whether it is the
    // lost one. Only "Bukan Transaksi Ini" answers no; Selesai and closing keep it as recorded.
    void theCashierSaysWhetherTheFoundSaleIsTheLostOne_data()
    {
        // Holds the object name of the button to click; an empty name means the Escape key.
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("isTheLostSale");
        QTest::newRow("Bukan Transaksi Ini") << u"notTheLostSaleButton"_s << false;
        QTest::newRow("Selesai") << u"doneButton"_s << true;
        QTest::newRow("Escape") << QString() << true;
    }
    void theCashierSaysWhetherTheFoundSaleIsTheLostOne()
    {
        QFETCH(QString, press);
        QFETCH(bool, isTheLostSale);
        m_portal = std::make_unique<ScriptedPortal>();
        QWidget parent;
        parent.resize(900, 700);
        parent.show();
        const QJsonObject row{{u"event_at"_s, u"2026-03-14 10:05:00"_s}, {u"transaction_no"_s, u"TRX-NVR-260032"_s},
                              {u"display_invoice_no"_s, u"INV-NVR/26/00033"_s}, {u"patient_name"_s, u"Syifa Utami"_s},
                              {u"no_rm"_s, u"240010"_s}, {u"methods"_s, u"CASH"_s}, {u"amount"_s, 175000},
                              {u"invoice_id"_s, 33}};
        // The task is kept and not yet awaited, because the dialog has to be answered while the
        // question is still open.
        auto asking = RecordedTransactionDialog::ask(&parent, ApiClient(m_portal->baseUrl(), u"token"_s), row);
        RecordedTransactionDialog *dialog = nullptr;
        // The condition also stores the dialog it finds, so the pointer is set for the steps below
        // once the wait succeeds.
        QVERIFY(QTest::qWaitFor([&] { return (dialog = parent.findChild<RecordedTransactionDialog *>()) && dialog->isVisible(); }, 2000));
        // Saves a picture of the dialog when the variable names a folder; unset or empty, the step
        // is skipped.
        if (const QString folder = qEnvironmentVariable("NOLVARI_SHOTS_DIR"); !folder.isEmpty())
            dialog->grab().save(QDir(folder).filePath(u"recorded-sale-question.png"_s));
        if (press.isEmpty())
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->findChild<QPushButton *>(press)->click();
        // The answer is collected after the press. The task is moved in because it cannot be
        // copied.
        const TaskResult<bool> answer = runTask(std::move(asking), 5s);
        // QVERIFY leaves the test on failure, so the value below is read only when there is one.
        QVERIFY(answer.ok());
        QCOMPARE(*answer.value, isTheLostSale);
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestPaymentsPage)
#include "test_payments_page.moc"
