// The confirmation after a checkout: the amounts it derives where the portal left them out, the
// invoice and payment records it hands to the documents, the rows it shows, and printing the
// receipt and the invoice (read back from the PDF that reaches the print service).

#include "documents/pdf_text.h"
#include "pages/cashier/checkout_success_dialog.h"
#include "support/recording_print_service.h"
#include "ui/pdf_preview_dialog.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

using Rows = QList<CheckoutSuccessDialog::Row>;

namespace {

// A figure left as nullopt puts no key in the line, rather than a 0 or a null. Thus
// payment("QRIS", 100000) holds just the method and the amount, and the tests can tell a line
// without amount_received from one that names it.
QJsonObject payment(const QString &method, double amount, std::optional<double> received = std::nullopt,
                    std::optional<double> change = std::nullopt)
{
    QJsonObject record{{u"method"_s, method}, {u"amount"_s, amount}};
    if (received)
        record.insert(u"amount_received"_s, *received);
    if (change)
        record.insert(u"change_amount"_s, *change);
    return record;
}

// The subtotal follows from price and quantity, so an item cannot contradict itself: 175000 with
// the default quantity of 1 gives a subtotal of 175000.
QJsonObject item(const QString &name, double price, int quantity = 1)
{
    return {{u"service_name"_s, name},
            {u"quantity"_s, quantity},
            {u"unit_price"_s, price},
            {u"subtotal"_s, price * quantity}};
}

// A checkout answer as the portal gives it: Terapi Wicara and Okupasi Terapi, a voucher, paid
// with QRIS 100.000 and cash 200.000 received for the remaining 125.000.
QJsonObject fullAnswer()
{
    // The figures depend on each other and have to be changed together. The items give 175000 +
    // 200000 = 375000 gross, less 150000 discount is 225000. The lines pay 100000 + 125000 =
    // 225000, and 100000 + 200000 = 300000 received leaves 75000 change. The voucher's 25000 is
    // already part of the 150000; taking it off again would miss the grand total.
    return {
        {u"transaction_no"_s, u"TRX-NVR-260007"_s},
        {u"invoice_no"_s, u"INV-NVR/26/00042"_s},
        {u"invoice_id"_s, 42},
        {u"invoice_status"_s, u"PAID"_s},
        {u"transaction_type"_s, u"LUNAS"_s},
        {u"patient_name"_s, u"Alya Putri Ramadhani"_s},
        {u"no_rm"_s, u"000812"_s},
        {u"patient_address"_s, u"Jl. Kenanga 4, Bandung"_s},
        {u"patient_phone"_s, u"081234567890"_s},
        {u"amount_paid"_s, 225000},
        {u"amount_received"_s, 300000},
        {u"change_amount"_s, 75000},
        {u"outstanding_amount"_s, 0},
        {u"due_at"_s, QJsonValue::Null},
        {u"paid_at"_s, u"2026-08-05 10:12:30"_s},
        {u"cashier_name"_s, u"Sari Lestari"_s},
        {u"shift_code"_s, u"PAGI"_s},
        {u"cashier_shift_id"_s, 9},
        {u"service_name_snapshot"_s, u"Terapi Wicara, Okupasi Terapi"_s},
        {u"points_earned"_s, 20},
        {u"points_balance_after"_s, 140},
        {u"payments"_s,
         QJsonArray{payment(u"QRIS"_s, 100000, 100000, 0), payment(u"CASH"_s, 125000, 200000, 75000)}},
        {u"quote"_s,
         QJsonObject{
             {u"grand_total"_s, 225000},
             {u"gross_amount"_s, 375000},
             {u"discount_amount_total"_s, 150000},
             {u"voucher"_s, QJsonObject{{u"code"_s, u"TUMBUH10"_s}, {u"amount"_s, 25000}}},
             {u"points_used"_s, 0},
             {u"items"_s, QJsonArray{item(u"Terapi Wicara"_s, 175000), item(u"Okupasi Terapi"_s, 200000)}}}},
    };
}

// Searches the application's top-level widgets, so a preview is found without a pointer from the
// dialog that opened it. A preview that was closed but still exists as an object is not counted,
// which lets printFrom() wait for exactly one.
QList<PdfPreviewDialog *> visiblePreviews()
{
    QList<PdfPreviewDialog *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<PdfPreviewDialog *>(widget); dialog && dialog->isVisible())
            found.append(dialog);
    }
    return found;
}

// The document text without the line of the printing time, which moves with the clock.
QString withoutPrintTime(const QString &text)
{
    QStringList kept;
    for (const QString &line : text.split(u'\n')) {
        // The whole line goes, so anything else printed beside the time is left out of the
        // comparison as well.
        if (!line.contains(u"Dicetak"_s))
            kept.append(line);
    }
    return kept.join(u'\n');
}

} // namespace

// The first tests call the dialog's static functions on plain JSON and need no window; the
// printing tests show a real dialog and press its buttons. Qt Test runs init() and cleanup()
// around each test function and each data row, so the recorder starts empty and the job counts
// begin at 0 every time.
class TestCheckoutSuccessDialog : public QObject
{
    Q_OBJECT

    std::shared_ptr<RecordingPrintService> m_printer;

    // Prints one document from the dialog: its button, the preview, "Cetak", then the preview is
    // closed. Returns the text of the job that reached the print service.
    QString printFrom(CheckoutSuccessDialog &dialog, const char *button)
    {
        // Taken before the click, so the wait further down looks for one job more than there were.
        // That lets a test print several times from the same dialog.
        const qsizetype jobs = m_printer->jobs.size();
        dialog.findChild<QAbstractButton *>(QString::fromLatin1(button))->click();
        // A failed wait returns a marker text, because QVERIFY expands to a plain return and
        // cannot be used in a function that returns a QString. The caller's check for a document
        // text then fails and prints the marker, which names the step that got stuck.
        if (!QTest::qWaitFor([] { return visiblePreviews().size() == 1; }, 10000))
            return u"<no preview>"_s;
        PdfPreviewDialog *preview = visiblePreviews().first();
        // A visible preview may not hold its document yet. Pressing print is held back until there
        // are bytes to send.
        if (!QTest::qWaitFor([&] { return !preview->pdf().isEmpty(); }, 10000))
            return u"<no document>"_s;
        preview->findChild<QAbstractButton *>(u"printButton"_s)->click();
        // Both conditions count: the recorder has the new job, and the preview has finished its
        // own printing state. Closing it on the first alone could interrupt a print still being
        // wound up.
        if (!QTest::qWaitFor([&] { return m_printer->jobs.size() == jobs + 1 && !preview->isPrinting(); },
                             5000))
            return u"<no job>"_s;
        preview->reject();
        // Closing takes effect over the event loop. Returning before the preview's open flag and
        // the dialog's printing flag are both cleared would let the next printFrom() click into a
        // run that has not ended.
        if (!QTest::qWaitFor([&] { return !AppPdfPreviewDialog::isOpen() && !dialog.isPrinting(); }, 5000))
            return u"<preview stays>"_s;
        // Reads the bytes that reached the print service, not those of the preview, so the text
        // checked is what would have been printed.
        const PdfText text = readPdf(m_printer->jobs.last().job.pdf);
        return text.loaded ? text.allText() : u"<unreadable>"_s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode moves the QStandardPaths locations to separate test folders, so a run does not
        // touch the user's own files. It is set before the theme or a dialog can ask for a path.
        QStandardPaths::setTestModeEnabled(true);
        // The cast holds because QTEST_MAIN creates a QApplication when the test is built with Qt
        // Widgets; instance() returns it as the base type.
        Theme::applyAppTheme(*static_cast<QApplication *>(QCoreApplication::instance()));
    }

    void init()
    {
        // The test keeps a share in the recorder it registers, so it can read the jobs from the
        // same object the dialogs print through.
        m_printer = std::make_shared<RecordingPrintService>();
        PrintService::setCurrent(m_printer);
    }

    void cleanup()
    {
        // A check that fails returns from its test at once and can leave a preview open. Closing
        // it here keeps it from being taken for the preview of the next test.
        for (PdfPreviewDialog *preview : visiblePreviews())
            preview->reject();
        // The open flag may clear some time after reject(), so this waits before the print service
        // is taken away.
        QTRY_VERIFY(!AppPdfPreviewDialog::isOpen());
        PrintService::setCurrent(nullptr);
    }

    // ---- the derived amounts --------------------------------------------------------------

    void derivedAmounts_data()
    {
        // Each row gives an answer and the figures expected from it. derivedAmounts() checks the
        // same columns against the amounts, the invoice record and the payment record, so one
        // expectation covers the three.
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<double>("paid");
        QTest::addColumn<double>("outstanding");
        QTest::addColumn<double>("received");
        QTest::addColumn<double>("change");
        QTest::addColumn<QString>("status");

        const QJsonObject grand200{{u"grand_total"_s, 200000}};
        // Figures the portal sent are taken as they are. The status keeps its upper case "PAID"
        // too, whereas a derived one is lower case.
        QTest::newRow("the portal's own figures")
            << fullAnswer() << 225000.0 << 0.0 << 300000.0 << 75000.0 << u"PAID"_s;
        // Without amount_paid the lines are added up: 100000 + 50000 = 150000, which leaves 0 of
        // the 150000 bill. The lines name no received amount either, so their own amounts count as
        // received, again 150000.
        QTest::newRow("paid from the lines, 100000 and 50000")
            << QJsonObject{{u"quote"_s, QJsonObject{{u"grand_total"_s, 150000}}},
                           {u"payments"_s,
                            QJsonArray{payment(u"QRIS"_s, 100000), payment(u"TRANSFER"_s, 50000)}}}
            << 150000.0 << 0.0 << 150000.0 << 0.0 << u"paid"_s;
        // 200000 - 150000 leaves 50000, and anything left makes the status "partial". Received
        // stays 0: with neither a figure nor lines, it is not filled in from amount_paid.
        QTest::newRow("outstanding derived: part paid")
            << QJsonObject{{u"quote"_s, grand200}, {u"amount_paid"_s, 150000}} << 150000.0 << 50000.0 << 0.0
            << 0.0 << u"partial"_s;
        QTest::newRow("outstanding derived: all paid")
            << QJsonObject{{u"quote"_s, grand200}, {u"amount_paid"_s, 200000}} << 200000.0 << 0.0 << 0.0
            << 0.0 << u"paid"_s;
        // The amount comes as text and is still read as a number. 200000 - 250000 would be -50000;
        // the outstanding amount is held at 0, while paid keeps the full 250000.
        QTest::newRow("outstanding never below 0")
            << QJsonObject{{u"quote"_s, grand200}, {u"amount_paid"_s, u"250000"_s}} << 250000.0 << 0.0 << 0.0
            << 0.0 << u"paid"_s;
        // A null status counts as absent and does not become an empty text. With nothing paid the
        // word is still "partial"; there is no separate one for an untouched bill.
        QTest::newRow("a null status is derived") << QJsonObject{{u"quote"_s, grand200},
                                                                 {u"amount_paid"_s, 0},
                                                                 {u"invoice_status"_s, QJsonValue::Null}}
                                                  << 0.0 << 200000.0 << 0.0 << 0.0 << u"partial"_s;
        // An outstanding amount of 0 is a figure and not a gap. It beats the calculation, which
        // would give 200000 - 150000 = 50000, and the status follows it to "paid".
        QTest::newRow("the portal's outstanding wins")
            << QJsonObject{{u"quote"_s, grand200}, {u"amount_paid"_s, 150000}, {u"outstanding_amount"_s, 0}}
            << 150000.0 << 0.0 << 0.0 << 0.0 << u"paid"_s;
        // A line without amount_received counts with its amount, so 50000 + 200000 = 250000 is
        // received. The change is 0 from the first line plus 50000 from the second.
        QTest::newRow("received and change from the lines")
            << QJsonObject{{u"quote"_s, grand200},
                           {u"amount_paid"_s, 200000},
                           {u"payments"_s,
                            QJsonArray{payment(u"QRIS"_s, 50000), payment(u"CASH"_s, 150000, 200000, 50000)}}}
            << 200000.0 << 0.0 << 250000.0 << 50000.0 << u"paid"_s;
    }
    void derivedAmounts()
    {
        QFETCH(QJsonObject, data);
        const CheckoutSuccessDialog::Amounts amounts = CheckoutSuccessDialog::amounts(data);
        QTEST(amounts.paid, "paid");
        QTEST(amounts.outstanding, "outstanding");
        QTEST(amounts.received, "received");
        QTEST(amounts.change, "change");

        // The printed records must agree with amounts(). If one of them derived a figure in its
        // own way, the document would differ from what the dialog shows.
        const QJsonObject invoice = CheckoutSuccessDialog::printableInvoice(data);
        QTEST(invoice.value(u"status"_s).toString(), "status");
        QTEST(invoice.value(u"paid_amount"_s).toDouble(), "paid");
        QTEST(invoice.value(u"outstanding_amount"_s).toDouble(), "outstanding");
        const QJsonObject printed = CheckoutSuccessDialog::printablePayment(data);
        QTEST(printed.value(u"amount"_s).toDouble(), "paid");
        QTEST(printed.value(u"amount_received"_s).toDouble(), "received");
        QTEST(printed.value(u"change_amount"_s).toDouble(), "change");
        QTEST(printed.value(u"outstanding_after"_s).toDouble(), "outstanding");
        // The invoice lists the checkout as one payment record, the same one printablePayment()
        // returns, even where the customer paid in several lines.
        QCOMPARE(invoice.value(u"payments"_s).toArray(), QJsonArray{printed});
    }

    void printableRecordsCarryTheAnswer()
    {
        // Qt's JSON values are copies, so the quote, its items and the item are each taken out,
        // changed and put back. Leaving out one of the inserts would leave the answer as it was.
        QJsonObject data = fullAnswer();
        QJsonObject quote = data.value(u"quote"_s).toObject();
        QJsonArray items = quote.value(u"items"_s).toArray();
        QJsonObject described = items.at(1).toObject();
        // The description differs from the service name, to show that it goes before it. The first
        // item has none and falls back to "Terapi Wicara".
        described.insert(u"description"_s, u"Okupasi Terapi (sesi 2 dari 8)"_s);
        items.replace(1, described);
        items.append(u"not an item"_s);
        quote.insert(u"items"_s, items);
        data.insert(u"quote"_s, quote);

        const QJsonObject invoice = CheckoutSuccessDialog::printableInvoice(data);
        QCOMPARE(invoice.value(u"id"_s).toInt(), 42);
        QCOMPARE(invoice.value(u"external_invoice_id"_s).toString(), u"INV-NVR/26/00042"_s);
        QCOMPARE(invoice.value(u"invoice_no"_s).toString(), u"INV-NVR/26/00042"_s);
        QCOMPARE(invoice.value(u"patient_name_snapshot"_s).toString(), u"Alya Putri Ramadhani"_s);
        QCOMPARE(invoice.value(u"issued_at"_s).toString(), u"2026-08-05 10:12:30"_s);
        QCOMPARE(invoice.value(u"total_amount"_s).toDouble(), 225000.0);
        QCOMPARE(invoice.value(u"gross_amount"_s).toDouble(), 375000.0);
        QCOMPARE(invoice.value(u"discount_amount_total"_s).toDouble(), 150000.0);
        QCOMPARE(invoice.value(u"voucher_code_snapshot"_s).toString(), u"TUMBUH10"_s);
        QCOMPARE(invoice.value(u"transaction_type"_s).toString(), u"LUNAS"_s);
        const QJsonArray printedItems = invoice.value(u"items"_s).toArray();
        QCOMPARE(printedItems.size(), 2); // the text is no item
        QCOMPARE(printedItems.at(0).toObject().value(u"description"_s).toString(), u"Terapi Wicara"_s);
        QCOMPARE(printedItems.at(1).toObject().value(u"description"_s).toString(),
                 u"Okupasi Terapi (sesi 2 dari 8)"_s);

        const QJsonObject printed = CheckoutSuccessDialog::printablePayment(data);
        // The methods are joined in the order of the lines, while the lines themselves travel on
        // unchanged under "parts".
        QCOMPARE(printed.value(u"methods"_s).toString(), u"QRIS + CASH"_s);
        QCOMPARE(printed.value(u"parts"_s).toArray(), data.value(u"payments"_s).toArray());
        QCOMPARE(printed.value(u"transaction_no"_s).toString(), u"TRX-NVR-260007"_s);
        QCOMPARE(printed.value(u"invoice_paid_after"_s).toDouble(), 225000.0);

        // Without a voucher, a type or payments: null, "LUNAS" and an empty list.
        const QJsonObject bare{{u"quote"_s, QJsonObject{{u"grand_total"_s, 0}}},
                               {u"payments"_s, QJsonArray{QJsonObject{{u"amount"_s, 0}}}}};
        const QJsonObject bareInvoice = CheckoutSuccessDialog::printableInvoice(bare);
        // The key has to be there with a null. For an absent key value() returns Undefined, and
        // isNull() is false for that.
        QVERIFY(bareInvoice.value(u"voucher_code_snapshot"_s).isNull());
        QCOMPARE(bareInvoice.value(u"transaction_type"_s).toString(), u"LUNAS"_s);
        // The one line here has an amount but no method, so it adds nothing to the text.
        QCOMPARE(CheckoutSuccessDialog::printablePayment(bare).value(u"methods"_s).toString(), QString());
        QCOMPARE(CheckoutSuccessDialog::printablePayment(QJsonObject()).value(u"parts"_s).toArray(),
                 QJsonArray());
    }

    // ---- the rows -------------------------------------------------------------------------

    void rowsOfAFullPaymentWithChange()
    {
        CheckoutSuccessDialog dialog(fullAnswer());
        QCOMPARE(CheckoutSuccessDialog::title(dialog.data()), u"Transaksi Berhasil"_s);
        // The order counts, as the lists are compared whole. A settled bill has no "Sisa Tagihan"
        // and no "Jatuh Tempo" row. The cash line shows the 200000 handed over, not the 125000 it
        // settles, with the change in brackets; the QRIS line has a change of 0 and gets no
        // brackets.
        const Rows expected{
            {u"No. Transaksi"_s, u"TRX-NVR-260007"_s},
            {u"Invoice"_s, u"INV-NVR/26/00042"_s},
            {u"Jenis"_s, u"LUNAS"_s},
            {u"Pasien"_s, u"Alya Putri Ramadhani \u00B7 RM 000812"_s},
            {u"Total Tagihan"_s, u"Rp 225.000"_s},
            {u"Masuk Pembayaran"_s, u"Rp 225.000"_s},
            {u"Uang Diterima"_s, u"Rp 300.000"_s},
            {u"Kembalian"_s, u"Rp 75.000"_s},
            {u"Pembayaran"_s, u"QRIS Rp 100.000 + CASH Rp 200.000 (kembali Rp 75.000)"_s},
            {u"Kasir"_s, u"Sari Lestari"_s},
            {u"Poin didapat"_s, u"20 poin"_s},
            {u"Saldo poin"_s, u"140 poin"_s},
        };
        QCOMPARE(CheckoutSuccessDialog::rows(dialog.data()), expected);
        // The dialog shows exactly these.
        Rows shown;
        // The value labels share one object name, and each carries its row's label as a property.
        // Their order among the children has to be the order of the rows for this comparison to
        // hold.
        for (QLabel *value : dialog.findChildren<QLabel *>(u"successValue"_s))
            shown.append({value->property("rowLabel").toString(), value->text()});
        QCOMPARE(shown, expected);
        QCOMPARE(dialog.findChild<QLabel *>(u"successTitle"_s)->text(), u"Transaksi Berhasil"_s);
    }

    void rowsOfAnInstallmentAndOfBenefitsOnly()
    {
        const QJsonObject installment{
            {u"transaction_no"_s, u"TRX-NVR-260008"_s},
            {u"transaction_type"_s, u"cicilan"_s},
            {u"patient_name"_s, u"Kenzo Hartanto"_s},
            {u"quote"_s, QJsonObject{{u"grand_total"_s, 350000}}},
            {u"amount_paid"_s, 0},
            {u"due_at"_s, u"2026-08-12"_s},
            {u"payments"_s, QJsonArray()},
            {u"points_earned"_s, 0},
        };
        QCOMPARE(CheckoutSuccessDialog::title(installment), u"Cicilan Berhasil Disimpan"_s);
        // Absent texts show as "-", here the invoice, the record number and the cashier. The rows
        // for change and for points earned drop out at 0, but received money and the points
        // balance stay with a 0. The 350000 left is derived from the quote, as the answer names no
        // outstanding amount.
        const Rows expected{
            {u"No. Transaksi"_s, u"TRX-NVR-260008"_s},
            {u"Invoice"_s, u"-"_s},
            {u"Jenis"_s, u"cicilan"_s},
            {u"Pasien"_s, u"Kenzo Hartanto \u00B7 RM -"_s},
            {u"Total Tagihan"_s, u"Rp 350.000"_s},
            {u"Masuk Pembayaran"_s, u"Rp 0"_s},
            {u"Uang Diterima"_s, u"Rp 0"_s},
            {u"Sisa Tagihan"_s, u"Rp 350.000"_s},
            {u"Jatuh Tempo"_s, u"2026-08-12"_s},
            {u"Pembayaran"_s, u"Lunas dengan benefit/poin"_s},
            {u"Kasir"_s, u"-"_s},
            {u"Saldo poin"_s, u"0 poin"_s},
        };
        QCOMPARE(CheckoutSuccessDialog::rows(installment), expected);

        // Paid entirely with points and a voucher: no lines, the bill of the quote as the money.
        const QJsonObject benefits{{u"transaction_type"_s, u"LUNAS"_s},
                                   {u"quote"_s, QJsonObject{{u"grand_total"_s, 0}}},
                                   {u"points_balance_after"_s, 5}};
        const Rows rows = CheckoutSuccessDialog::rows(benefits);
        QVERIFY(rows.contains(CheckoutSuccessDialog::Row{u"Pembayaran"_s, u"Lunas dengan benefit/poin"_s}));
        QVERIFY(rows.contains(CheckoutSuccessDialog::Row{u"Uang Diterima"_s, u"Rp 0"_s}));
        QVERIFY(rows.contains(CheckoutSuccessDialog::Row{u"Saldo poin"_s, u"5 poin"_s}));
        // With a bill of 0 nothing is left and nothing is handed back, so neither row may appear.
        // The label is passed along so that a failure names the row.
        for (const auto &row : rows)
            QVERIFY2(row.label != u"Sisa Tagihan"_s && row.label != u"Kembalian"_s, qPrintable(row.label));
    }

    void rowsShowTheCentsOfAFractionalTotal()
    {
        // 12.25 % off Rp 175.000, paid to the cent by one QRIS line: nothing shows rounded.
        const QJsonObject data{
            {u"transaction_type"_s, u"LUNAS"_s},
            {u"quote"_s, QJsonObject{{u"grand_total"_s, 153562.5}}},
            {u"amount_paid"_s, 153562.5},
            {u"amount_received"_s, u"153562.50"_s},
            {u"payments"_s, QJsonArray{QJsonObject{{u"method"_s, u"QRIS"_s}, {u"amount"_s, 153562.5}}}},
        };
        // 12.25 % of 175000 is 21437.5, which leaves 153562.5. The amount shows with a dot for the
        // thousands and two decimals after a comma, "Rp 153.562,50", whether it came as a number
        // or as the text "153562.50". Whole amounts, as in the other tests, show no decimals.
        const Rows rows = CheckoutSuccessDialog::rows(data);
        QVERIFY(rows.contains(CheckoutSuccessDialog::Row{u"Total Tagihan"_s, u"Rp 153.562,50"_s}));
        QVERIFY(rows.contains(CheckoutSuccessDialog::Row{u"Masuk Pembayaran"_s, u"Rp 153.562,50"_s}));
        QVERIFY(rows.contains(CheckoutSuccessDialog::Row{u"Uang Diterima"_s, u"Rp 153.562,50"_s}));
        QVERIFY(rows.contains(CheckoutSuccessDialog::Row{u"Pembayaran"_s, u"QRIS Rp 153.562,50"_s}));
    }

    // ---- printing -------------------------------------------------------------------------

    void printsTheReceiptTwiceAndTheInvoice()
    {
        QJsonObject data = fullAnswer();
        data.remove(u"amount_paid"_s); // the receipt's amount comes from the lines then
        CheckoutSuccessDialog dialog(data);
        dialog.show();
        // The window has to be on screen before its buttons are pressed and the preview opens from
        // it.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        const QString receipt = printFrom(dialog, "printReceiptButton");
        QCOMPARE(m_printer->jobs.size(), 1);
        QVERIFY2(receipt.contains(u"TRX-NVR-260007"_s), qPrintable(receipt));
        QVERIFY2(receipt.contains(u"225.000"_s), qPrintable(receipt)); // 100000 + 125000 from the lines
        QVERIFY2(receipt.contains(u"300.000"_s), qPrintable(receipt)); // received
        QVERIFY2(receipt.contains(u"75.000"_s), qPrintable(receipt));  // change
        QVERIFY2(receipt.contains(u"Alya Putri Ramadhani"_s), qPrintable(receipt));
        // The job name tells the two documents apart: the receipt's begins with "Kwitansi", the
        // invoice's with "invoice-".
        QVERIFY(m_printer->jobs.first().job.jobName.startsWith(u"Kwitansi"_s));
        QVERIFY(dialog.isVisible());

        // Again: the same document.
        const QString again = printFrom(dialog, "printReceiptButton");
        QCOMPARE(m_printer->jobs.size(), 2);
        // The two runs can fall into different moments, so the line with the printing time is
        // taken out of both texts before they are compared.
        QCOMPARE(withoutPrintTime(again), withoutPrintTime(receipt));

        const QString invoice = printFrom(dialog, "printInvoiceButton");
        QCOMPARE(m_printer->jobs.size(), 3);
        QVERIFY(m_printer->jobs.last().job.jobName.startsWith(u"invoice-"_s));
        QVERIFY2(invoice.contains(u"INV-NVR/26/00042"_s), qPrintable(invoice));
        QVERIFY2(invoice.contains(u"Terapi Wicara"_s) && invoice.contains(u"Okupasi Terapi"_s),
                 qPrintable(invoice));
        // The voucher of the quote counts among the methods; its reduction is in the discount.
        QVERIFY2(invoice.contains(u"VOUCHER"_s), qPrintable(invoice));
        // 375000 - 150000 = 225000: the voucher's 25000 sits inside the 150000, so the total on
        // the next line shows it was not taken off twice.
        QVERIFY2(invoice.contains(u"Potongan Rp 150.000"_s), qPrintable(invoice));
        QVERIFY2(invoice.contains(u"Total Tagihan Rp 225.000"_s), qPrintable(invoice));
        QVERIFY2(invoice.contains(u"PEMBAYARAN LUNAS"_s), qPrintable(invoice));
        QVERIFY(dialog.isVisible());

        // A picture of the dialog is written when this variable names a folder; otherwise the step
        // is skipped. Once the folder exists, a picture that cannot be saved fails the test.
        const QString folder = qEnvironmentVariable("NOLVARI_SCREENSHOT_DIR");
        if (!folder.isEmpty() && QDir().mkpath(folder))
            QVERIFY(dialog.grab().save(folder + u"/checkout_success_dialog.png"_s));

        dialog.findChild<QAbstractButton *>(u"doneButton"_s)->click();
        // result() returns an int, and QCOMPARE wants the same type on both sides, hence the
        // conversion of the enum value.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void refusedCashFiguresBecomeANotice()
    {
        // Cash alone, received 200.000 for 150.000 with a change of 10.000: the receipt refuses
        // to print figures that do not add up.
        const QJsonObject data{
            {u"transaction_no"_s, u"TRX-NVR-260009"_s},
            {u"quote"_s, QJsonObject{{u"grand_total"_s, 150000}}},
            {u"amount_paid"_s, 150000},
            {u"amount_received"_s, 200000},
            {u"change_amount"_s, 10000},
            {u"payments"_s, QJsonArray{payment(u"CASH"_s, 150000, 200000, 10000)}},
        };
        CheckoutSuccessDialog dialog(data);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.findChild<QAbstractButton *>(u"printReceiptButton"_s)->click();
        QWidget *notice = nullptr;
        // QTRY_VERIFY evaluates the expression again on each attempt, so the assignment inside it
        // keeps looking until the notice exists, and the pointer is set for the checks below.
        QTRY_VERIFY((notice = dialog.findChild<QWidget *>(u"notice"_s)) != nullptr);
        QVERIFY2(notice->accessibleName().startsWith(u"Gagal membuka cetak: "_s),
                 qPrintable(notice->accessibleName()));
        // The notice must say more than the prefix: the reason for the refusal has to follow it.
        QVERIFY(notice->accessibleName().size() > u"Gagal membuka cetak: "_s.size());
        QVERIFY(visiblePreviews().isEmpty());
        QVERIFY(m_printer->jobs.isEmpty());
        QVERIFY(dialog.isVisible());
        // The printing state has to end after a refusal too, not just after a preview was closed.
        QTRY_VERIFY(!dialog.isPrinting());
    }
};

// The test class is declared in this source file, so its moc output is included below; without it
// the Q_OBJECT code would not link.
QTEST_MAIN(TestCheckoutSuccessDialog)
#include "test_checkout_success_dialog.moc"
