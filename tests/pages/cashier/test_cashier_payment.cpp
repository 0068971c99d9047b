// The payment half of the counter without widgets: the split of what was received, the checks of
// a checkout, the payments it sends, the rules that keep a single line in step with the type and
// the quote, and the Idempotency-Key that makes a resend harmless.

#include "core/api/api_exception.h"
#include "core/format/format.h"
#include "core/state_error.h"
#include "pages/cashier/checkout_key.h"
#include "pages/cashier/payment_calculation.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <cmath>

using namespace Qt::Literals::StringLiterals;
using Cashier::PaymentPart;

using Lines = QList<PaymentPart>;
// The data tables hold whole payment lists as columns, and QTest stores each cell by its meta
// type. The macro specialises a Qt template, so it stands at global scope and not in the unnamed
// namespace below.
Q_DECLARE_METATYPE(Lines)

namespace {

// Expected when a line comes after nothing is left to pay, whatever its method. Messages are
// compared in full, so a change of wording must be made here as well.
const QString covered = u"Tagihan sudah terpenuhi. Hapus metode pembayaran tambahan yang tidak diperlukan."_s;

// Takes the method code and not the label: the DEBIT row expects "Nominal DEBIT melebihi ...", not
// "Kartu Debit".
QString exceeds(const QString &method)
{
    return u"Nominal "_s + method + u" melebihi sisa tagihan. Kembalian hanya berlaku untuk Cash / Tunai."_s;
}

// The amount stays text, as typed at the counter, so every row also exercises the parsing inside
// the code under test.
PaymentPart line(const QString &method, const QString &amount)
{
    return {method, amount};
}

} // namespace

// Each slot with the suffix _data fills a table, and QTest runs the slot of the same name once per
// row. The slots build their own lines and keys and share no members, so they can run alone or in
// another order.
class TestCashierPayment : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void methodsInTheirOrder()
    {
        QStringList codes;
        QStringList labels;
        for (const Cashier::PaymentMethod &method : Cashier::paymentMethods()) {
            codes.append(method.code);
            labels.append(method.label);
        }
        // Whole lists are compared, so an added, dropped or moved method fails here as well as a
        // renamed one.
        QCOMPARE(codes,
                 (QStringList{u"CASH"_s, u"QRIS"_s, u"TRANSFER"_s, u"DEBIT"_s, u"CREDIT"_s, u"OTHER"_s}));
        QCOMPARE(labels, (QStringList{u"Cash / Tunai"_s, u"QRIS"_s, u"Transfer Bank"_s, u"Kartu Debit"_s,
                                      u"Kartu Kredit"_s, u"Lainnya"_s}));
    }

    // Lines and total go in; the other columns are expected results. Received adds up the positive
    // amounts even when a line is refused, while applied stops at the total. For a total of zero
    // or more, applied plus remaining gives the total back.
    void calculation_data()
    {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("received");
        QTest::addColumn<double>("applied");
        QTest::addColumn<double>("change");
        QTest::addColumn<double>("remaining");
        // An empty string means that no line was refused.
        QTest::addColumn<QString>("error");

        QTest::newRow("no lines") << Lines{} << 150000.0 << 0.0 << 0.0 << 0.0 << 150000.0 << QString();
        QTest::newRow("empty cash line")
            << Lines{line(u"CASH"_s, u""_s)} << 150000.0 << 0.0 << 0.0 << 0.0 << 150000.0 << QString();
        QTest::newRow("cash with change") << Lines{line(u"CASH"_s, u"200000"_s)} << 150000.0 << 200000.0
                                          << 150000.0 << 50000.0 << 0.0 << QString();
        // The "Rp" prefix is ignored and the dot groups thousands, so "Rp 200.000" reads as 200000
        // and not as 200.
        QTest::newRow("amounts typed the Indonesian way")
            << Lines{line(u"CASH"_s, u"Rp 200.000"_s)} << 150000.0 << 200000.0 << 150000.0 << 50000.0 << 0.0
            << QString();
        // Lines are settled from the top: QRIS takes 100000 and leaves 50000, then cash of 100000
        // pays those 50000 and gives 50000 back.
        QTest::newRow("QRIS then cash: only cash gives change")
            << Lines{line(u"QRIS"_s, u"100000"_s), line(u"CASH"_s, u"100000"_s)} << 150000.0 << 200000.0
            << 150000.0 << 50000.0 << 0.0 << QString();
        // The same amounts as the row above in the other order. Cash leaves 50000, QRIS brings
        // 100000, and the excess is refused instead of becoming change.
        QTest::newRow("cash then QRIS over the remainder")
            << Lines{line(u"CASH"_s, u"100000"_s), line(u"QRIS"_s, u"100000"_s)} << 150000.0 << 200000.0
            << 150000.0 << 0.0 << 0.0 << exceeds(u"QRIS"_s);
        // Nothing was left before the transfer, so the message is the one for a covered bill and
        // not the one for passing the remainder. Its 10000 still counts as received.
        QTest::newRow("an extra line on a covered bill")
            << Lines{line(u"CASH"_s, u"150000"_s), line(u"TRANSFER"_s, u"10000"_s)} << 150000.0 << 160000.0
            << 150000.0 << 0.0 << 0.0 << covered;
        // The excess of 0.004 is tolerated but not applied: applied stops at 150000 while received
        // keeps the fraction.
        QTest::newRow("a non-cash line may pass the remainder by less than half a cent")
            << Lines{line(u"DEBIT"_s, u"150000,004"_s)} << 150000.0 << 150000.004 << 150000.0 << 0.0 << 0.0
            << QString();
        QTest::newRow("a non-cash line a cent over the remainder")
            << Lines{line(u"DEBIT"_s, u"150000,01"_s)} << 150000.0 << 150000.01 << 150000.0 << 0.0 << 0.0
            << exceeds(u"DEBIT"_s);
        // The first line leaves 0.004, which is too little for another line to pay. The remainder
        // is still reported as it is and not set to zero.
        QTest::newRow("a bill covered to less than half a cent takes no more")
            << Lines{line(u"CASH"_s, u"149999,996"_s), line(u"CASH"_s, u"1"_s)} << 150000.0 << 150000.996
            << 149999.996 << 0.0 << 0.004 << covered;
        // The cash line would be refused too, because QRIS has already used up the bill, but the
        // earlier message is not overwritten. Both lines count as received: 205000.
        QTest::newRow("only the first error")
            << Lines{line(u"QRIS"_s, u"200000"_s), line(u"CASH"_s, u"5000"_s)} << 150000.0 << 205000.0
            << 150000.0 << 0.0 << 0.0 << exceeds(u"QRIS"_s);
        // Skipped lines add nothing to received and raise no error, so only the last 50000 counts
        // and 100000 stays open. A negative amount does not lower the sum.
        QTest::newRow("zero, negative and unreadable lines are skipped")
            << Lines{line(u"QRIS"_s, u"0"_s), line(u"CASH"_s, u"-5000"_s), line(u"TRANSFER"_s, u"abc"_s),
                     line(u"CASH"_s, u"50000"_s)}
            << 150000.0 << 50000.0 << 50000.0 << 0.0 << 100000.0 << QString();
        // Paying too little is no error at this level. Whether it is allowed depends on the
        // transaction type, which checkoutRefusal looks at.
        QTest::newRow("installment part paid") << Lines{line(u"TRANSFER"_s, u"50000"_s)} << 150000.0
                                               << 50000.0 << 50000.0 << 0.0 << 100000.0 << QString();
        // Cash is refused here like the other methods, and the 1000 received is not shown as
        // change.
        QTest::newRow("a bill of nothing (points and vouchers) takes no line")
            << Lines{line(u"CASH"_s, u"1000"_s)} << 0.0 << 1000.0 << 0.0 << 0.0 << 0.0 << covered;
        // The remainder stops at zero instead of turning into -2500.
        QTest::newRow("a negative total counts as nothing owed")
            << Lines{} << -2500.0 << 0.0 << 0.0 << 0.0 << 0.0 << QString();
    }
    void calculation()
    {
        QFETCH(Lines, lines);
        QFETCH(double, total);
        QFETCH(double, received);
        QFETCH(double, applied);
        QFETCH(double, change);
        QFETCH(double, remaining);
        const Cashier::PaymentCalculation result = Cashier::paymentCalculation(lines, total);
        // Figures to a millionth of a rupiah: the sums are made in binary floating point.
        const auto near = [](double a, double b) {
            // The margin lies far below the smallest fraction in the table, 0.004, so it hides
            // rounding noise but no wrong result.
            return std::abs(a - b) < 1e-6;
        };
        // QVERIFY2 prints only the text it is given, so the computed figure is passed along to
        // show up in a failure.
        QVERIFY2(near(result.received, received), qPrintable(QString::number(result.received, 'f', 6)));
        QVERIFY2(near(result.applied, applied), qPrintable(QString::number(result.applied, 'f', 6)));
        QVERIFY2(near(result.change, change), qPrintable(QString::number(result.change, 'f', 6)));
        QVERIFY2(near(result.remaining, remaining), qPrintable(QString::number(result.remaining, 'f', 6)));
        // QTEST reads the expected value from the named column itself, which is why error has no
        // QFETCH above.
        QTEST(result.error, "error");
    }

    // LUNAS is a full payment and CICILAN an installment. An empty refusal means that the checkout
    // may go ahead.
    void checkoutChecks_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("refusal");

        QTest::newRow("full payment covered with change")
            << u"LUNAS"_s << Lines{line(u"CASH"_s, u"200000"_s)} << 150000.0 << QString();
        // In doubles, 150000 - 149999.99 comes out slightly above 0.01, so a plain comparison of
        // the shortfall with 0.01 would refuse this row.
        QTest::newRow("full payment a cent short passes")
            << u"LUNAS"_s << Lines{line(u"CASH"_s, u"149999,99"_s)} << 150000.0 << QString();
        QTest::newRow("full payment a cent short of a total with cents passes")
            << u"LUNAS"_s << Lines{line(u"QRIS"_s, u"1234567,88"_s)} << 1234567.89 << QString();
        // A shortfall under a rupiah is told with its cents, not as "kurang Rp 0".
        QTest::newRow("full payment two cents short") << u"LUNAS"_s << Lines{line(u"CASH"_s, u"149999,98"_s)}
                                                      << 150000.0 << u"Transaksi Lunas masih kurang Rp 0,02."_s;
        QTest::newRow("full payment half a rupiah short of a fractional total")
            << u"LUNAS"_s << Lines{line(u"CASH"_s, u"153562"_s)} << 153562.5
            << u"Transaksi Lunas masih kurang Rp 0,50."_s;
        // A whole shortfall is written without decimals, "Rp 1", while the fractional ones above
        // show two.
        QTest::newRow("full payment one rupiah short") << u"LUNAS"_s << Lines{line(u"CASH"_s, u"149999"_s)}
                                                       << 150000.0 << u"Transaksi Lunas masih kurang Rp 1."_s;
        QTest::newRow("full payment with nothing paid")
            << u"LUNAS"_s << Lines{line(u"CASH"_s, u""_s)} << 150000.0
            << u"Transaksi Lunas masih kurang Rp 150.000."_s;
        QTest::newRow("full payment of nothing, all by points")
            << u"LUNAS"_s << Lines{line(u"CASH"_s, u""_s)} << 0.0 << QString();
        // The lines leave nothing open, so the type alone would let this pass. The refusal comes
        // from the error found in the calculation.
        QTest::newRow("a line error wins over the type")
            << u"LUNAS"_s << Lines{line(u"CASH"_s, u"100000"_s), line(u"QRIS"_s, u"100000"_s)} << 150000.0
            << exceeds(u"QRIS"_s);
        // An installment may start without any payment, where the same empty line is refused for
        // LUNAS.
        QTest::newRow("installment with nothing paid")
            << u"CICILAN"_s << Lines{line(u"CASH"_s, u""_s)} << 150000.0 << QString();
        QTest::newRow("installment paying part")
            << u"CICILAN"_s << Lines{line(u"QRIS"_s, u"50000"_s)} << 150000.0 << QString();
        QTest::newRow("installment paying everything")
            << u"CICILAN"_s << Lines{line(u"CASH"_s, u"150000"_s)} << 150000.0
            << u"Pembayaran ini melunasi tagihan. Pilih jenis transaksi Lunas."_s;
        // The cent of tolerance is the same as for LUNAS: 149999.99 counts as paid in full there,
        // so it cannot be an installment here.
        QTest::newRow("installment within a cent of everything")
            << u"CICILAN"_s << Lines{line(u"CASH"_s, u"149999,99"_s)} << 150000.0
            << u"Pembayaran ini melunasi tagihan. Pilih jenis transaksi Lunas."_s;
        // The counterpart of the LUNAS row with 149999,98, which is refused. The two types divide
        // at the same point, so this amount fits only the installment.
        QTest::newRow("installment two cents short of everything")
            << u"CICILAN"_s << Lines{line(u"CASH"_s, u"149999,98"_s)} << 150000.0 << QString();
    }
    void checkoutChecks()
    {
        QFETCH(QString, type);
        QFETCH(Lines, lines);
        QFETCH(double, total);
        QTEST(Cashier::checkoutRefusal(type, Cashier::paymentCalculation(lines, total), total), "refusal");
    }

    void paymentsSentAreTheLinesAbove0()
    {
        // The blank TRANSFER and the zero DEBIT drop out, and the rest keep their order. Amounts
        // leave as JSON numbers and not as typed text: "Rp 100.000" becomes 100000 and "12,5"
        // becomes 12.5.
        const QJsonArray payments = Cashier::checkoutPayments(
            {line(u"QRIS"_s, u"100000"_s), line(u"TRANSFER"_s, u""_s), line(u"CASH"_s, u"Rp 100.000"_s),
             line(u"DEBIT"_s, u"0"_s), line(u"OTHER"_s, u"12,5"_s)});
        QCOMPARE(payments, (QJsonArray{QJsonObject{{u"method"_s, u"QRIS"_s}, {u"amount"_s, 100000}},
                                       QJsonObject{{u"method"_s, u"CASH"_s}, {u"amount"_s, 100000}},
                                       QJsonObject{{u"method"_s, u"OTHER"_s}, {u"amount"_s, 12.5}}}));
        // An installment with nothing paid sends an empty list.
        QCOMPARE(Cashier::checkoutPayments({line(u"CASH"_s, u""_s)}), QJsonArray());
    }

    // For quoted rows the runner uses a total of 149999.6, so a line of 150000 pays more than
    // everything.
    void typeSwitchOnASingleLine_data()
    {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<Lines>("expected");

        QTest::newRow("full payment fills an empty QRIS line with the exact total")
            << Lines{line(u"QRIS"_s, u" "_s)} << u"LUNAS"_s << true << Lines{line(u"QRIS"_s, u"149.999,60"_s)};
        QTest::newRow("full payment leaves an empty cash line")
            << Lines{line(u"CASH"_s, u""_s)} << u"LUNAS"_s << true << Lines{line(u"CASH"_s, u""_s)};
        // 90000 does not cover a full payment, but typed amounts are not overwritten. The
        // shortfall is left to the checkout check.
        QTest::newRow("full payment keeps a typed QRIS amount")
            << Lines{line(u"QRIS"_s, u"90000"_s)} << u"LUNAS"_s << true << Lines{line(u"QRIS"_s, u"90000"_s)};
        QTest::newRow("nothing is filled before a quote")
            << Lines{line(u"QRIS"_s, u""_s)} << u"LUNAS"_s << false << Lines{line(u"QRIS"_s, u""_s)};
        QTest::newRow("installment empties a line that pays everything")
            << Lines{line(u"QRIS"_s, u"150000"_s)} << u"CICILAN"_s << true << Lines{line(u"QRIS"_s, u""_s)};
        QTest::newRow("installment empties cash above the total")
            << Lines{line(u"CASH"_s, u"200000"_s)} << u"CICILAN"_s << true << Lines{line(u"CASH"_s, u""_s)};
        QTest::newRow("installment keeps a part payment")
            << Lines{line(u"CASH"_s, u"50000"_s)} << u"CICILAN"_s << true
            << Lines{line(u"CASH"_s, u"50000"_s)};
        // The QRIS line alone pays more than the total and would be emptied if it stood by itself.
        // With a second line present, neither is touched.
        QTest::newRow("two lines are left alone")
            << Lines{line(u"QRIS"_s, u"150000"_s), line(u"CASH"_s, u""_s)} << u"CICILAN"_s << true
            << Lines{line(u"QRIS"_s, u"150000"_s), line(u"CASH"_s, u""_s)};
    }
    void typeSwitchOnASingleLine()
    {
        QFETCH(Lines, lines);
        QFETCH(QString, type);
        QFETCH(bool, quoted);
        QFETCH(Lines, expected);
        // The lines are changed in place. An empty optional stands for a total that has not been
        // quoted yet, which is different from a total of zero.
        Cashier::applyTransactionType(lines, type, quoted ? std::optional<double>(149999.6) : std::nullopt);
        // QCOMPARE leaves the slot on a failure, so the loop below cannot index past the end of
        // the expected list.
        QCOMPARE(lines.size(), expected.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines.at(i).method, expected.at(i).method);
            QCOMPARE(lines.at(i).amount, expected.at(i).amount);
        }
    }

    // The steps build on one another: each change works on the lines left by the one before,
    // unless the list is assigned anew.
    void methodChangesClearOrFill()
    {
        const std::optional<double> total = 150000.4;
        Lines lines{line(u"QRIS"_s, u"150000"_s)};
        // QRIS -> cash: a cash line waits for what is really received.
        Cashier::applyMethodChange(lines, 0, u"CASH"_s, u"LUNAS"_s, total);
        QCOMPARE(lines.first().method, u"CASH"_s);
        QCOMPARE(lines.first().amount, QString());
        // cash -> QRIS on a full payment: the whole total with its cents, never rounded above it.
        Cashier::applyMethodChange(lines, 0, u"QRIS"_s, u"LUNAS"_s, total);
        QCOMPARE(lines.first().amount, u"150.000,40"_s);
        // The filled text must also parse back to the total. A fill of 150000 would be 0.40 short
        // and refused for LUNAS, and 150001 would pass the bill.
        QCOMPARE(parseAmount(lines.first().amount), 150000.4);
        // A non-cash to non-cash change keeps the amount.
        lines.first().amount = u"120000"_s;
        Cashier::applyMethodChange(lines, 0, u"DEBIT"_s, u"LUNAS"_s, total);
        QCOMPARE(lines.first().amount, u"120000"_s);
        // Cash to cash keeps what was typed.
        lines = {line(u"CASH"_s, u"200000"_s)};
        Cashier::applyMethodChange(lines, 0, u"CASH"_s, u"LUNAS"_s, total);
        QCOMPARE(lines.first().amount, u"200000"_s);
        // Installments and second lines are not filled.
        lines = {line(u"CASH"_s, u""_s)};
        Cashier::applyMethodChange(lines, 0, u"QRIS"_s, u"CICILAN"_s, total);
        QCOMPARE(lines.first().amount, QString());
        lines = {line(u"CASH"_s, u"50000"_s), line(u"TRANSFER"_s, u""_s)};
        // 100000 is still open here, yet the second line stays empty: neither the total nor the
        // remainder is written into it.
        Cashier::applyMethodChange(lines, 1, u"QRIS"_s, u"LUNAS"_s, total);
        QCOMPARE(lines.at(1).method, u"QRIS"_s);
        QCOMPARE(lines.at(1).amount, QString());
        // Nothing happens for a line that does not exist.
        Cashier::applyMethodChange(lines, 5, u"QRIS"_s, u"LUNAS"_s, total);
        QCOMPARE(lines.size(), 2);
    }

    // The total written into a line reads back to exactly the total, so that a single non-cash
    // line never ends above what is owed (a rounded 153.563 would be refused for 153.562,50).
    void totalWrittenIntoALine_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("text");
        // Whole totals get no thousands dots, unlike those with a fraction and unlike the text
        // from rupiahText.
        QTest::newRow("whole rupiah stay plain digits") << 175000.0 << u"175000"_s;
        QTest::newRow("half a rupiah") << 153562.5 << u"153.562,50"_s;
        QTest::newRow("cents below a thousand") << 999.99 << u"999,99"_s;
        QTest::newRow("millions with cents") << 1234567.05 << u"1.234.567,05"_s;
        // Digits past the cents are kept. Cut to 12,34 or raised to 12,35, the text would no
        // longer read back to the total.
        QTest::newRow("finer than cents") << 12.345 << u"12,345"_s;
        QTest::newRow("zero") << 0.0 << u"0"_s;
        // In doubles 0.1 + 0.2 is not 0.3, and it takes 17 significant digits to write it so that
        // it reads back to the same value.
        QTest::newRow("binary noise") << 0.1 + 0.2 << u"0,30000000000000004"_s;
    }
    void totalWrittenIntoALine()
    {
        QFETCH(double, total);
        QFETCH(QString, text);
        QCOMPARE(Cashier::totalAsAmount(total), text);
        QCOMPARE(parseAmount(text), total);
        // As the only QRIS line of a full payment it settles the bill exactly.
        const Cashier::PaymentCalculation calculation =
            Cashier::paymentCalculation({line(u"QRIS"_s, text)}, total);
        QCOMPARE(calculation.error, QString());
        // QCOMPARE allows doubles a small relative difference, but against 0.0 that leaves no
        // room, so the remainder has to be exactly zero.
        QCOMPARE(calculation.remaining, 0.0);
        QCOMPARE(Cashier::checkoutRefusal(u"LUNAS"_s, calculation, total), QString());
    }

    // This text is for reading and not for filling a line. It rounds to cents and drops them when
    // they are zero, where totalAsAmount keeps every digit. The minus sign goes before "Rp".
    void rupiahOnTheCounter_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 175000.0 << u"Rp 175.000"_s;
        QTest::newRow("half a rupiah") << 153562.5 << u"Rp 153.562,50"_s;
        QTest::newRow("cents") << 1234567.05 << u"Rp 1.234.567,05"_s;
        QTest::newRow("negative discount") << -21437.5 << u"-Rp 21.437,50"_s;
        QTest::newRow("noise below a cent is whole") << 150000.0000001 << u"Rp 150.000"_s;
        QTest::newRow("zero") << 0.0 << u"Rp 0"_s;
    }
    void rupiahOnTheCounter()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(Cashier::rupiahText(amount), text);
    }

    // The list is held between one line and MaxPaymentLines. Adding or removing returns false at
    // either limit and leaves the size as it was.
    void oneToFiveLines()
    {
        Lines lines;
        QVERIFY(Cashier::addPaymentLine(lines));
        // An empty list starts with cash, while the line that fills the list below is a transfer
        // with no amount.
        QCOMPARE(lines.first().method, u"CASH"_s);
        while (lines.size() < Cashier::MaxPaymentLines)
            QVERIFY(Cashier::addPaymentLine(lines));
        QCOMPARE(lines.last().method, u"TRANSFER"_s);
        QCOMPARE(lines.last().amount, QString());
        QVERIFY(!Cashier::addPaymentLine(lines));
        // The literal 5 is deliberate: the loop above follows the constant, so a changed limit is
        // noticed only here.
        QCOMPARE(lines.size(), 5);

        lines[1].amount = u"1"_s;
        QVERIFY(Cashier::removePaymentLine(lines, 1));
        QCOMPARE(lines.size(), 4);
        QVERIFY(!Cashier::removePaymentLine(lines, 9));
        while (lines.size() > 1)
            QVERIFY(Cashier::removePaymentLine(lines, 0));
        // The last remaining line cannot be removed, even with a valid index.
        QVERIFY(!Cashier::removePaymentLine(lines, 0));
        QCOMPARE(lines.size(), 1);
    }

    // The order of calls matters throughout: lost() marks the body most recently given to keyFor,
    // and later steps rely on the keys handed out earlier.
    void keyIsKeptForTheSameBodyOnly()
    {
        const QJsonObject cart{{u"action"_s, u"checkout"_s}, {u"items"_s, QJsonArray{1, 2}}};
        QJsonObject changed = cart;
        changed.insert(u"transaction_type"_s, u"CICILAN"_s);

        CheckoutKey key;
        QVERIFY(!key.isOutcomeUnknown());
        const QString first = key.keyFor(cart);
        QCOMPARE(first.size(), 36); // a UUID without braces
        // A resend of an unchanged body must carry the same key, or the server could not tell it
        // from a second sale.
        QCOMPARE(key.keyFor(cart), first);
        const QString second = key.keyFor(changed);
        QVERIFY(second != first);

        // The lost body keeps its key, also after the cart was changed and put back.
        key.lost();
        QVERIFY(key.isOutcomeUnknown());
        QVERIFY(key.isUnanswered(changed));
        QVERIFY(!key.isUnanswered(cart));
        const QString third = key.keyFor(cart);
        // The cart had a key of its own before, but only an unanswered body gets its old key back,
        // so it receives a third one.
        QVERIFY(third != first && third != second);
        QCOMPARE(key.keyFor(changed), second);

        // An answer to another key leaves the outcome unknown; one to the lost key settles it.
        key.answered(third);
        QVERIFY(key.isOutcomeUnknown());
        key.answered(second);
        QVERIFY(!key.isOutcomeUnknown());

        // A fresh transaction makes a new key even for an identical body, but keeps a warning.
        QCOMPARE(key.keyFor(changed), second);
        key.lost();
        // Starting over does not forget a lost request. It may have been booked, and a new key for
        // the same body could book it twice.
        key.newTransaction();
        QVERIFY(key.isOutcomeUnknown());
        QCOMPARE(key.keyFor(changed), second); // still the unanswered one
        // Success ends both the current key and the unanswered one. The same items sold again are
        // a new sale and need a new key.
        key.succeeded();
        QVERIFY(!key.isOutcomeUnknown());
        QVERIFY(key.keyFor(changed) != second);
    }

    // A status code proves that the server replied, so even a 500 counts as an answer. Only the
    // ApiException built without a status is unknown, and a StateError is not counted as one
    // either.
    void onlyFailuresWithoutAnswerAreUnknown()
    {
        QVERIFY(CheckoutKey::isUnknownOutcome(ApiException(u"Tidak dapat terhubung ke server."_s)));
        QVERIFY(!CheckoutKey::isUnknownOutcome(ApiException(u"Server error"_s, 500)));
        QVERIFY(!CheckoutKey::isUnknownOutcome(ApiException(u"Ditolak"_s, 422, u"payment_invalid"_s)));
        QVERIFY(!CheckoutKey::isUnknownOutcome(StateError(u"Gagal"_s)));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCashierPayment)
#include "test_cashier_payment.moc"
