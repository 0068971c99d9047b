// The pure rules of the billing pages: the lenient readers, the installment rule, the due state,
// the row values, the payment chosen for a receipt, the payment calculator and the invoice
// editor's checks and request.

#include "core/format/format.h"
#include "core/json/api_values.h"
#include "pages/invoices/invoice_form.h"
#include "pages/invoices/invoice_payment.h"
#include "pages/invoices/invoice_rules.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The slots with a _data twin run once per row of that table; the others state their cases inline.
// No state is kept between slots, so they can run in any order or alone.
class TestBillingRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One value goes through three readers. A whole of 7 means that apiInt could not read the
    // value and gave back its fallback, and a decimal of 0.0 is the same for apiDouble, except in
    // the row "0", where zero is the value read.
    void readers_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<qint64>("whole"); // fallback 7
        QTest::addColumn<double>("decimal");
        // A JSON true is a flag but not a number, so both number readers fall back.
        QTest::newRow("true") << QJsonValue(true) << true << qint64(7) << 0.0;
        QTest::newRow("2") << QJsonValue(2) << true << qint64(2) << 2.0;
        QTest::newRow("0") << QJsonValue(0) << false << qint64(0) << 0.0;
        // Words are read without regard to case or surrounding blanks, here "Y " and below "ON".
        QTest::newRow("Y with a blank") << QJsonValue(u"Y "_s) << true << qint64(7) << 0.0;
        QTest::newRow("on") << QJsonValue(u"ON"_s) << true << qint64(7) << 0.0;
        QTest::newRow("no") << QJsonValue(u"no"_s) << false << qint64(7) << 0.0;
        // Text and numbers differ as flags: the text "12.9" is none of the accepted words and so
        // false, while the number -3.7 is true because it is not zero. Both whole numbers are cut
        // towards zero, to 12 and -3, not rounded to 13 and -4.
        QTest::newRow("12.9") << QJsonValue(u"12.9"_s) << false << qint64(12) << 12.9;
        QTest::newRow("-3.7 number") << QJsonValue(-3.7) << true << qint64(-3) << -3.7;
        QTest::newRow("padded whole") << QJsonValue(u" 42 "_s) << false << qint64(42) << 42.0;
        QTest::newRow("abc") << QJsonValue(u"abc"_s) << false << qint64(7) << 0.0;
        // The text "1" is the one numeric text in this table that counts as true; " 42 " above
        // does not.
        QTest::newRow("1") << QJsonValue(u"1"_s) << true << qint64(1) << 1.0;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false << qint64(7) << 0.0;
        QTest::newRow("null") << QJsonValue() << false << qint64(7) << 0.0;
        // 1e300 does not fit into a qint64, so the fallback is expected rather than a clamped or
        // wrapped number. The flag and the decimal still read it.
        QTest::newRow("huge") << QJsonValue(1e300) << true << qint64(7) << 1e300;
    }
    void readers()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, flag);
        QFETCH(qint64, whole);
        QFETCH(double, decimal);
        QCOMPARE(apiBool(value), flag);
        // The fallback 7 differs from 0, so a value read as 0 can be told from one that was not
        // read.
        QCOMPARE(apiInt(value, 7), whole);
        QCOMPARE(apiDouble(value), decimal);
    }

    void dateOnlyTakesTheDay()
    {
        // The time after the day is dropped, and blanks around the text do not matter.
        QCOMPARE(dateOnly(QJsonValue(u"2026-03-14 10:22:05"_s)), std::optional(QDate(2026, 3, 14)));
        QCOMPARE(dateOnly(QJsonValue(u" 2026-03-14 "_s)), std::optional(QDate(2026, 3, 14)));
        QCOMPARE(dateOnly(QJsonValue(u"-"_s)), std::nullopt);
        // The text has the right shape but names a day the calendar lacks. It has to come back
        // empty, not roll over into March.
        QCOMPARE(dateOnly(QJsonValue(u"2026-02-30"_s)), std::nullopt);
        QCOMPARE(dateOnly(QJsonValue(u"besok"_s)), std::nullopt);
        QCOMPARE(dateOnly(QJsonValue()), std::nullopt);
    }

    // The rows fix an order of precedence: a known type word decides first, then the installment
    // flag, and the number of payments only when neither of them is there.
    void installmentRule_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<bool>("installment");
        QTest::newRow("CICILAN") << QJsonObject{{u"transaction_type"_s, u" cicilan "_s}} << true;
        QTest::newRow("PARTIAL checkout type") << QJsonObject{{u"checkout_type"_s, u"partial"_s}} << true;
        // Three payments alone would make an installment, but the type LUNAS is known and ends the
        // question.
        QTest::newRow("LUNAS beats the count")
            << QJsonObject{{u"transaction_type"_s, u"LUNAS"_s}, {u"payment_count"_s, 3}} << false;
        // A key that is present but null counts as missing, so the search moves on to
        // billing_type.
        QTest::newRow("null type falls to the next key")
            << QJsonObject{{u"transaction_type"_s, QJsonValue()}, {u"billing_type"_s, u"ANGSURAN"_s}} << true;
        // MANUAL is a type but says nothing about installments, so the flag gets its turn.
        QTest::newRow("unknown type, flag")
            << QJsonObject{{u"transaction_type"_s, u"MANUAL"_s}, {u"is_installment"_s, u"yes"_s}} << true;
        // A flag that is present and false is an answer too: the four payments are not looked at.
        // Treating 0 as missing would turn this row into an installment.
        QTest::newRow("flag false beats the count")
            << QJsonObject{{u"is_installment"_s, 0}, {u"payment_count"_s, 4}} << false;
        // The count may come as text. Two payments are the smallest number that makes an
        // installment, as the next row shows with one.
        QTest::newRow("two payments") << QJsonObject{{u"payment_count"_s, u"2"_s}} << true;
        QTest::newRow("one payment") << QJsonObject{{u"payment_count"_s, 1}} << false;
    }
    void installmentRule()
    {
        QFETCH(QJsonObject, record);
        QFETCH(bool, installment);
        QCOMPARE(Billing::isPaidInstallment(record), installment);
    }

    // The expected labels count from 14 March 2026, the day passed in by the test below, so they
    // do not depend on the clock.
    void dueStateAroundToday_data()
    {
        QTest::addColumn<QJsonValue>("due");
        QTest::addColumn<QJsonValue>("balance");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("pressing");
        QTest::newRow("yesterday") << QJsonValue(u"2026-03-13"_s) << QJsonValue(100) << u"TERLAMBAT 1 HARI"_s << true;
        // From 12 February to 14 March are 16 days to the end of a 28-day February and 14 more,
        // together 30. The row also covers a due date with a time and a balance sent as text.
        QTest::newRow("a month ago") << QJsonValue(u"2026-02-12 00:00:00"_s) << QJsonValue(u"5000"_s)
                                     << u"TERLAMBAT 30 HARI"_s << true;
        // The due day itself is already pressing, though not yet late; the day before it, in the
        // next row, is not.
        QTest::newRow("today") << QJsonValue(u"2026-03-14"_s) << QJsonValue(100) << u"JATUH TEMPO HARI INI"_s << true;
        QTest::newRow("tomorrow") << QJsonValue(u"2026-03-15"_s) << QJsonValue(100) << u"H-1"_s << false;
        // A balance of 0.004 is below a cent and counts as paid, which wins over the date that has
        // passed.
        QTest::newRow("no balance") << QJsonValue(u"2026-03-13"_s) << QJsonValue(0.004) << u"LUNAS"_s << false;
        // Without a readable date there is no label at all, even though money is owed, and an
        // empty label is not pressing.
        QTest::newRow("no date") << QJsonValue() << QJsonValue(100) << QString() << false;
        QTest::newRow("unreadable date") << QJsonValue(u"segera"_s) << QJsonValue(100) << QString() << false;
    }
    void dueStateAroundToday()
    {
        QFETCH(QJsonValue, due);
        QFETCH(QJsonValue, balance);
        QFETCH(QString, label);
        QFETCH(bool, pressing);
        const QString state = Billing::dueStateLabel(due, balance, QDate(2026, 3, 14));
        QCOMPARE(state, label);
        // The check takes the label just made and not the date, so a changed wording in
        // dueStateLabel has to be matched in isPressingDueState.
        QCOMPARE(Billing::isPressingDueState(state), pressing);
    }

    void rowValues()
    {
        // The type label is the portal's word upper-cased as sent, a trailing blank kept.
        QCOMPARE(Billing::typeLabel({{u"transaction_type"_s, u"angsuran "_s}}), u"ANGSURAN "_s);
        // Without a type word the label is worked out: nothing is owed, but two payments were
        // needed, hence CICILAN. With no count it is LUNAS, and with 10 still open it is CICILAN
        // again.
        QCOMPARE(Billing::typeLabel({{u"outstanding_amount"_s, 0}, {u"payment_count"_s, 2}}), u"CICILAN"_s);
        QCOMPARE(Billing::typeLabel({{u"outstanding_amount"_s, 0}}), u"LUNAS"_s);
        QCOMPARE(Billing::typeLabel({{u"outstanding_amount"_s, 10}}), u"CICILAN"_s);

        // The portal's flag is enough for a receipt although the count is 0; in the last of these
        // three cases the count is enough without the flag.
        QVERIFY(Billing::hasReceipt({{u"payment_count"_s, 0}, {u"receipt_available"_s, u"yes"_s}}));
        QVERIFY(!Billing::hasReceipt({{u"payment_count"_s, 0}}));
        QVERIFY(Billing::hasReceipt({{u"payment_count"_s, u"1"_s}}));

        const QJsonObject open{{u"outstanding_amount"_s, 1000}, {u"status"_s, u"PARTIAL"_s}};
        // Paying needs three things at once: the right, passed as the second argument, a balance
        // of more than a rounding rest, and a status that is not void. The next lines take away
        // one at a time.
        QVERIFY(Billing::canPay(open, true));
        QVERIFY(!Billing::canPay(open, false));
        // The status is compared without regard to case, so "Void" blocks the payment even with
        // 1000 open.
        QVERIFY(!Billing::canPay({{u"outstanding_amount"_s, 1000}, {u"status"_s, u"Void"_s}}, true));
        QVERIFY(!Billing::canPay({{u"outstanding_amount"_s, 0.004}, {u"status"_s, u"open"_s}}, true));

        // The gross amount is preferred, but a gross of 0 counts as not given and the total is
        // used. In the next line the gross is set and wins over the smaller total.
        QCOMPARE(Billing::servicePrice({{u"gross_amount"_s, 0}, {u"total_amount"_s, 90000}}), 90000.0);
        QCOMPARE(Billing::servicePrice({{u"gross_amount"_s, u"120000"_s}, {u"total_amount"_s, 90000}}), 120000.0);
        // A lone dash stands for a missing number, so there is nothing to copy, even with blanks
        // around it.
        QCOMPARE(Billing::copyableNumber(QJsonValue(u" - "_s)), QString());
        QCOMPARE(Billing::copyableNumber(QJsonValue(u" INV-1 "_s)), u"INV-1"_s);
    }

    void dueTextOfTheDetail()
    {
        const QDate today(2026, 3, 14);
        // Without a due date the text is a dash, whatever is owed.
        QCOMPARE(Billing::dueText({{u"outstanding_amount"_s, 100}}, today), u"-"_s);
        // The day is past, yet the state after the dot is LUNAS because the balance is 0.
        QCOMPARE(Billing::dueText({{u"due_at"_s, u"2026-03-10"_s}, {u"outstanding_amount"_s, 0}}, today),
                 u"10 Mar 2026 · LUNAS"_s);
        // A date that does not read comes back as written, without a state.
        QCOMPARE(Billing::dueText({{u"due_at"_s, u"akhir bulan"_s}, {u"outstanding_amount"_s, 10}}, today),
                 u"akhir bulan"_s);
    }

    void receiptPaymentOfAnInvoiceWithoutPayments()
    {
        // The invoice was covered without money: nothing is owed and the payment list is empty, so
        // the receipt needs a payment record made up from the invoice's own fields.
        const QJsonObject detail{{u"invoice_no"_s, u"INV-7"_s},
                                 {u"issued_at"_s, u"2026-03-01 09:00:00"_s},
                                 {u"voucher_code_snapshot"_s, u"HEMAT50K"_s},
                                 {u"cashier_shift_code"_s, u"PAGI"_s},
                                 {u"outstanding_amount"_s, 0},
                                 {u"payments"_s, QJsonArray()}};
        const QJsonObject made = Billing::latestReceiptPayment(detail);
        QCOMPARE(made.value(u"methods"_s).toString(), u"VOUCHER"_s);
        QCOMPARE(made.value(u"amount"_s).toDouble(), 0.0);
        // With no transaction to name, the invoice number takes the place of the transaction
        // number.
        QCOMPARE(made.value(u"transaction_no"_s).toString(), u"INV-7"_s);
        QCOMPARE(made.value(u"shift_code"_s).toString(), u"PAGI"_s);
        // The mark tells a made-up record from a payment that the portal sent.
        QVERIFY(made.value(u"synthetic"_s).toBool());
        QJsonObject plain = detail;
        // A voucher code of blanks counts as no voucher, so the method becomes BENEFIT instead of
        // VOUCHER.
        plain.insert(u"voucher_code_snapshot"_s, u"  "_s);
        QCOMPARE(Billing::latestReceiptPayment(plain).value(u"methods"_s).toString(), u"BENEFIT"_s);
    }

    void receiptPaymentOfAHistoryRow()
    {
        // The two payments differ in number and amount, so returning the wrong one shows up in the
        // comparison of the whole objects.
        const QJsonObject first{{u"transaction_no"_s, u"TRX-2"_s}, {u"amount"_s, 200}};
        const QJsonObject second{{u"transaction_no"_s, u"TRX-1"_s}, {u"amount"_s, 100}};
        const QJsonObject detail{{u"payments"_s, QJsonArray{first, second}}};
        // The match goes by transaction number and not by place: TRX-1 is the second entry and has
        // to come back.
        QCOMPARE(Billing::transactionReceiptPayment(detail, {{u"transaction_no"_s, u"TRX-1"_s}}), second);
        // A number that is not among the payments prints the first one.
        QCOMPARE(Billing::transactionReceiptPayment(detail, {{u"transaction_no"_s, u"TRX-9"_s}}), first);
        // A benefit without payments: a record made up from the row.
        const QJsonObject made = Billing::transactionReceiptPayment(
            {{u"payments"_s, QJsonArray()}},
            {{u"transaction_no"_s, u"TRX-3"_s}, {u"event_at"_s, u"2026-03-02 08:00:00"_s}, {u"shift_code"_s, u"SIANG"_s}});
        QCOMPARE(made.value(u"methods"_s).toString(), u"BENEFIT"_s);
        QCOMPARE(made.value(u"amount"_s).toDouble(), 0.0);
        // The row's event time becomes the time of payment, since there is no payment to take it
        // from.
        QCOMPARE(made.value(u"paid_at"_s).toString(), u"2026-03-02 08:00:00"_s);
        QCOMPARE(made.value(u"shift_code"_s).toString(), u"SIANG"_s);
        QCOMPARE(made.value(u"outstanding_after"_s).toDouble(), 0.0);
        // After posting: the detail's payment with the posted number, else its first one.
        QCOMPARE(Billing::postedPaymentIn(detail, {{u"transaction_no"_s, u"TRX-1"_s}}), second);
        QCOMPARE(Billing::postedPaymentIn(detail, {{u"transaction_no"_s, u"TRX-X"_s}}), first);
        const QJsonObject posted{{u"transaction_no"_s, u"TRX-X"_s}};
        // An empty detail holds nothing to choose from, so the posted payment itself comes back
        // and can still be shown.
        QCOMPARE(Billing::postedPaymentIn({}, posted), posted);
    }

    // ---- the payment calculator ------------------------------------------------------------------

    void paymentCalculation_data()
    {
        QTest::addColumn<QStringList>("parts"); // "METHOD:amount"
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("received");
        QTest::addColumn<double>("applied");
        QTest::addColumn<double>("change");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<QString>("refusal");
        // Cash may exceed the balance: of 200000 received, 150000 is applied and 50000 is given
        // back as change, without a refusal.
        QTest::newRow("cash above the balance") << QStringList{u"CASH:200000"_s} << 150000.0 << 200000.0 << 150000.0
                                                << 50000.0 << 0.0 << QString();
        // The same amounts by QRIS are refused, as only cash gives change. The applied part is
        // still capped at 150000 and the change stays 0.
        QTest::newRow("QRIS above the balance")
            << QStringList{u"QRIS:200000"_s} << 150000.0 << 200000.0 << 150000.0 << 0.0 << 0.0
            << u"Nominal QRIS melebihi sisa tagihan. Kembalian hanya berlaku untuk Cash / Tunai."_s;
        QTest::newRow("cash and transfer") << QStringList{u"CASH:100000"_s, u"TRANSFER:50000"_s} << 150000.0
                                           << 150000.0 << 150000.0 << 0.0 << 0.0 << QString();
        // The order of the lines matters. The transfer has covered the bill, so the cash after it
        // is a needless line and not a source of change: it adds to the received 170000 but is
        // refused.
        QTest::newRow("cash after the balance is covered")
            << QStringList{u"TRANSFER:150000"_s, u"CASH:20000"_s} << 150000.0 << 170000.0 << 150000.0 << 0.0
            << 0.0 << u"Tagihan sudah terpenuhi. Hapus metode pembayaran tambahan yang tidak diperlukan."_s;
        // A line without an amount adds nothing, so 100000 remains, and it is refused although the
        // first line is good.
        QTest::newRow("second amount missing") << QStringList{u"CASH:50000"_s, u"TRANSFER:"_s} << 150000.0
                                               << 50000.0 << 50000.0 << 0.0 << 100000.0
                                               << u"Nominal pembayaran harus lebih dari 0."_s;
        // An excess of 0.004 is within the tolerance: no refusal, and the applied amount is still
        // exactly the balance.
        QTest::newRow("transfer within a cent") << QStringList{u"TRANSFER:150000.004"_s} << 150000.0 << 150000.004
                                                << 150000.0 << 0.0 << 0.0 << QString();
        // With a balance of 0 the first line is already one too many, so even cash is refused and
        // yields no change.
        QTest::newRow("nothing left to pay") << QStringList{u"CASH:1000"_s} << 0.0 << 1000.0 << 0.0 << 0.0 << 0.0
                                             << u"Tagihan sudah terpenuhi. Hapus metode pembayaran tambahan yang tidak diperlukan."_s;
        // Text that is not an amount reads as 0 and gets the same refusal as a missing amount.
        QTest::newRow("a word") << QStringList{u"CASH:seratus"_s} << 150000.0 << 0.0 << 0.0 << 0.0 << 150000.0
                                << u"Nominal pembayaran harus lebih dari 0."_s;
    }
    void paymentCalculation()
    {
        QFETCH(QStringList, parts);
        QFETCH(double, balance);
        QList<Billing::PaymentLine> lines;
        // The first colon splits the part, so "TRANSFER:" gives a line with an empty amount rather
        // than no line.
        for (const QString &part : parts)
            lines.append({part.section(u':', 0, 0), part.section(u':', 1)});
        const Billing::PaymentCalculation result = Billing::paymentCalculation(lines, balance);
        QTEST(result.received, "received");
        QTEST(result.applied, "applied");
        QTEST(result.change, "change");
        QTEST(result.remaining, "remaining");
        // The refusal is asked for separately from the figures, which are filled in even when the
        // payment is refused.
        QTEST(Billing::paymentRefusal(lines, balance), "refusal");
    }

    void amountsReadTheSameInEveryForm_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("amount");
        QTest::newRow("Rp, blank and dots") << u"Rp 1.500.000"_s << 1500000.0;
        QTest::newRow("plain digits") << u"1500000"_s << 1500000.0;
        // Dots followed by groups of three digits separate thousands.
        QTest::newRow("dots only") << u"1.500.000"_s << 1500000.0;
        QTest::newRow("decimal comma") << u"1500000,00"_s << 1500000.0;
        // A dot followed by a single digit is a decimal point: 1.5 is one and a half, not 15.
        QTest::newRow("one digit, dot, one digit") << u"1.5"_s << 1.5;
    }
    void amountsReadTheSameInEveryForm()
    {
        QFETCH(QString, typed);
        QFETCH(double, amount);
        // With a single line the received sum is the parsed amount itself. The balance of 1e9 lies
        // above the rows' amounts, so none of them overpays.
        QCOMPARE(Billing::paymentCalculation({{u"CASH"_s, typed}}, 1e9).received, amount);
    }

    void startAmountAndLabels()
    {
        QCOMPARE(Billing::startAmount(150000), u"150000"_s);
        // A balance with cents is offered whole, so that taking the offer settles it exactly:
        // rounded down, Rp 0,45 would stay open while the calculator showed nothing left.
        for (const double balance : {100000.45, 99999.6, 0.45, 1234567.05}) {
            const QString offered = Billing::startAmount(balance);
            // The offered text has to read back as the same amount, since the form parses it like
            // typed input.
            QCOMPARE(parseAmount(offered), balance);
            // QRIS is the stricter choice here: an offer rounded up would be refused for lack of
            // change, and one rounded down would leave a remainder. Only the exact amount passes
            // both checks.
            const Billing::PaymentCalculation paid = Billing::paymentCalculation({{u"QRIS"_s, offered}}, balance);
            QVERIFY2(paid.error.isEmpty(), qPrintable(paid.error));
            QCOMPARE(paid.remaining, 0.0);
            QCOMPARE(paid.applied, balance);
        }
        // A balance with cents is written with grouped thousands and a decimal comma, a whole one
        // as plain digits.
        QCOMPARE(Billing::startAmount(100000.45), u"100.000,45"_s);
        // An overpaid balance offers 0 and not a negative amount.
        QCOMPARE(Billing::startAmount(-5), u"0"_s);
        // What is left is shown with its cents, never as "Rp 0" while cents are owed.
        QCOMPARE(idrExact(Billing::paymentCalculation({{u"CASH"_s, u"100000"_s}}, 100000.45).remaining),
                 u"Rp 0,45"_s);
        // Cash asks for the money handed over, which may exceed the bill; other methods ask for
        // the amount to pay. The number is the line's place, counted from 1.
        QCOMPARE(Billing::amountLabel(u"CASH"_s, 1), u"Uang diterima 1"_s);
        QCOMPARE(Billing::amountLabel(u"QRIS"_s, 2), u"Nominal bayar 2"_s);
        // What is sent carries the parsed number, not the text with "Rp" and dots as typed.
        const QJsonArray posted = Billing::postedParts({{u"CASH"_s, u"Rp 200.000"_s}});
        QCOMPARE(posted.first().toObject().value(u"amount"_s).toDouble(), 200000.0);
    }

    // ---- the invoice editor ----------------------------------------------------------------------

    void editorSummaryAndChecks_data()
    {
        // The paid amount is text, as typed into the form, and is held against a price of 300000.
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("nothing paid") << u"0"_s << u"BELUM LUNAS"_s << QString();
        QTest::newRow("part paid") << u"100000"_s << u"CICILAN"_s << QString();
        QTest::newRow("all paid") << u"300000"_s << u"LUNAS"_s << QString();
        // One rupiah above the price still shows LUNAS, so the status alone does not stop the
        // form; the refusal does.
        QTest::newRow("more than the price")
            << u"300001"_s << u"LUNAS"_s << u"Nominal yang sudah dibayar tidak boleh melebihi total harga layanan."_s;
        // A negative amount is shown like nothing paid and refused with a text of its own.
        QTest::newRow("negative") << u"-5"_s << u"BELUM LUNAS"_s
                                  << u"Nominal yang sudah dibayar tidak boleh kurang dari 0."_s;
    }
    void editorSummaryAndChecks()
    {
        QFETCH(QString, paid);
        Billing::InvoiceForm form;
        form.patient = QJsonObject{{u"no_rm"_s, u"240001"_s}, {u"nama_pasien"_s, u" Alya "_s}};
        form.service = QJsonObject{{u"id"_s, 7}, {u"service_name"_s, u"Terapi Wicara"_s}, {u"base_price"_s, 300000}};
        form.paidBefore = paid;
        QTEST(Billing::initialStatus(form), "status");
        QTEST(Billing::invoiceFormRefusal(form), "refusal");
    }

    void editorRefusesWithoutPatientServiceOrPrice()
    {
        // The form is filled step by step, which fixes the order of the checks: patient, then
        // service, then price. An empty form names only the first thing missing.
        Billing::InvoiceForm form;
        QCOMPARE(Billing::invoiceFormRefusal(form), u"Pilih pasien dari Data Pasien terlebih dahulu."_s);
        // A patient with a name but a blank record number counts as not chosen.
        form.patient = QJsonObject{{u"no_rm"_s, u"  "_s}, {u"nama_pasien"_s, u"Tanpa RM"_s}};
        QCOMPARE(Billing::invoiceFormRefusal(form), u"Pilih pasien dari Data Pasien terlebih dahulu."_s);
        form.patient = QJsonObject{{u"no_rm"_s, u"240001"_s}};
        // An id of 0 is no service, even as text and with a name and a price beside it.
        form.service = QJsonObject{{u"id"_s, u"0"_s}, {u"service_name"_s, u"X"_s}, {u"base_price"_s, 1}};
        QCOMPARE(Billing::invoiceFormRefusal(form), u"Pilih layanan dari Data Layanan terlebih dahulu."_s);
        form.service = QJsonObject{{u"id"_s, 3}, {u"service_name"_s, u"X"_s}, {u"base_price"_s, 0}};
        QCOMPARE(Billing::invoiceFormRefusal(form), u"Nominal tagihan wajib lebih dari 0."_s);
        // Without a price there is nothing to compare the paid amount with, so the status is a
        // dash.
        QCOMPARE(Billing::initialStatus(form), u"-"_s);
    }

    void editorRequest()
    {
        Billing::InvoiceForm form;
        form.patient = QJsonObject{{u"no_rm"_s, u" 240001 "_s}, {u"nama_pasien"_s, u" Alya Putri "_s}};
        // The id comes as text and the name with blanks around it; the request below must hold the
        // number 7 and the trimmed name.
        form.service = QJsonObject{{u"id"_s, u"7"_s},
                                   {u"service_name"_s, u" Terapi Wicara "_s},
                                   {u"service_code"_s, u"TW01"_s},
                                   {u"base_price"_s, 150000.5}};
        form.paidBefore = u"50000"_s;
        form.notes = u"  dari buku kas  "_s;
        // A fraction is written with two decimals and a point, a whole price without decimals, and
        // a price of 0 as empty text.
        QCOMPARE(Billing::amountText(form.service->value(u"base_price"_s)), u"150000.50"_s);
        // The display rounds to whole rupiah, 150000.5 to 150.001, while the request below keeps
        // the half. The shown text must not be the source of the sent amount.
        QCOMPARE(idr(Billing::masterPrice(form)), u"Rp 150.001"_s);
        QCOMPARE(Billing::amountText(QJsonValue(300000)), u"300000"_s);
        QCOMPARE(Billing::amountText(QJsonValue(0)), QString());

        QJsonObject body = Billing::createInvoiceBody(form);
        QCOMPARE(body.value(u"no_rm"_s).toString(), u"240001"_s);
        QCOMPARE(body.value(u"patient_name"_s).toString(), u"Alya Putri"_s);
        QCOMPARE(body.value(u"total_amount"_s).toDouble(), 150000.5);
        QCOMPARE(body.value(u"opening_paid_amount"_s).toDouble(), 50000.0);
        QCOMPARE(body.value(u"notes"_s).toString(), u"dari buku kas"_s);
        // Without a due date the key is still sent, with null as its value. Leaving the key out
        // would fail this check.
        QVERIFY(body.contains(u"due_at"_s) && body.value(u"due_at"_s).isNull());
        const QJsonObject item = body.value(u"items"_s).toArray().first().toObject();
        QCOMPARE(item.value(u"service_catalog_id"_s).toInteger(), 7);
        QCOMPARE(item.value(u"description"_s).toString(), u"Terapi Wicara"_s);
        QCOMPARE(item.value(u"quantity"_s).toInt(), 1);
        QCOMPARE(item.value(u"unit_price"_s).toDouble(), 150000.5);

        // Setting the date changes the same key from null to text in the order year, month, day.
        form.dueDate = QDate(2031, 3, 5);
        QCOMPARE(Billing::createInvoiceBody(form).value(u"due_at"_s).toString(), u"2031-03-05"_s);
    }

    void serviceSearchNarrowsLocally()
    {
        const QList<QJsonObject> services{
            {{u"service_name"_s, u"Terapi Wicara"_s}, {u"service_code"_s, u"TW01"_s}, {u"offering_type"_s, u"SINGLE"_s}},
            {{u"service_name"_s, u"Paket Okupasi"_s}, {u"service_type_label"_s, u"Okupasi Terapi"_s},
             {u"offering_type"_s, u"PACKAGE"_s}},
        };
        // A search of blanks is no search and keeps both services.
        QCOMPARE(Billing::filterServices(services, u"  "_s).size(), 2);
        // Part of the code is enough, and case does not matter: "tw0" finds TW01.
        QCOMPARE(Billing::filterServices(services, u"tw0"_s), QList<QJsonObject>{services.at(0)});
        // The words stand in this order only in the type label; the service's name is "Paket
        // Okupasi". So the label has to be searched as well.
        QCOMPARE(Billing::filterServices(services, u"okupasi terapi"_s), QList<QJsonObject>{services.at(1)});
        QCOMPARE(Billing::filterServices(services, u"package"_s).size(), 1);
    }

    void dueDatePickerStaysInItsRange()
    {
        const QDate today(2026, 3, 14);
        // With no date chosen the picker opens a week ahead, 14 March giving 21 March.
        QCOMPARE(Billing::dueDatePickerStart(std::nullopt, today), QDate(2026, 3, 21));
        // A chosen date outside the range is moved to the nearer end: 1999 to the first day of
        // 2000, and 2060 to the last day of 2046 when today lies in 2026.
        QCOMPARE(Billing::dueDatePickerStart(QDate(1999, 5, 1), today), QDate(2000, 1, 1));
        QCOMPARE(Billing::dueDatePickerStart(QDate(2060, 1, 1), today), QDate(2046, 12, 31));
    }
};

// Starts the tests with a core application only, so they run without a display. The include after
// it is needed because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestBillingRules)
#include "test_billing_rules.moc"
