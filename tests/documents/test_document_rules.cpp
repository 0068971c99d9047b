// Pure rules of the documents: record reading, payment checks, receipt layout, dates, and the
// values that the receipt and invoice derive from the portal's records.

#include "core/json/record_read.h"
#include "core/state_error.h"
#include "documents/clinic_identity.h"
#include "documents/document_text.h"
#include "documents/payment_integrity.h"
#include "documents/receipt_layout.h"
#include "documents/transaction_printing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

// Checks how portal records become receipt and invoice text, mostly through paired slots: a slot
// ending in _data fills a table, and the slot it is named after runs once per row and fetches the
// columns by name. Records are parsed from JSON literals, handed to the readers, payment checks,
// layout and printing functions, and the results are compared with exact strings. A fixed print
// time keeps results independent of the clock, and refusals are compared through the message of
// the thrown StateError. The slots share no fields, but two of them change process-wide state: the
// settings location and the time zone. The metatype declared here lets an InvoiceRow be a table
// column.
Q_DECLARE_METATYPE(InvoiceRow)

char *toString(const InvoiceRow &row)
{
    // QCOMPARE finds this overload by argument-dependent lookup, so it has to stay outside the
    // unnamed namespace. It makes a failing comparison print label, value and the bold mark. The
    // returned buffer is heap memory that QtTest releases with delete[].
    return QTest::toString(row.label + u" | "_s + row.value + (row.bold ? u" | bold"_s : QString()));
}

namespace {

QJsonObject json(const char *text)
{
    // A misspelt literal would otherwise parse to an empty object, which many tests use as a valid
    // "nothing recorded" case. Aborting the run keeps such a typo from passing unnoticed.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(error.errorString()));
    // Gives an empty object when the literal holds an array, so tests that need a bare list call
    // QJsonDocument themselves.
    return document.object();
}

QString blanks(int n)
{
    // Padding is written as a count so that expected lines can be checked by arithmetic against
    // the 38-column width.
    return QString(n, u' ');
}

// Passed wherever a print time is needed. Receipts show it as 12/03/2025 14:05, and invoices
// without dates fall back to it.
const QDateTime printedAt(QDate(2025, 3, 12), QTime(14, 5));

QString stateErrorOf(const std::function<void()> &action)
{
    // An empty result means the action was not refused, which lets one table hold refused and
    // accepted cases. Exceptions of other types pass through and fail the test.
    try {
        action();
    } catch (const StateError &error) {
        return error.message();
    }
    return {};
}

ReceiptValues fittingValues()
{
    // Each value is short enough for the 24 columns beside a label, so each takes one line. The
    // due date stays unset, which makes this the 27-line receipt that the page tests build on.
    ReceiptValues v;
    v.receiptNumber = u"KW-1"_s;
    v.paidAt = u"10/03/2025 09:20"_s;
    v.invoiceNumber = u"INV-1"_s;
    v.patientName = u"Aulia"_s;
    v.medicalRecordNumber = u"RM-1"_s;
    v.serviceNames = u"Terapi Wicara"_s;
    v.serviceDate = u"10/03/2025"_s;
    v.paymentMethod = u"CASH"_s;
    v.invoiceTotal = v.paymentAmount = v.moneyReceived = u"Rp 300.000"_s;
    v.change = v.balance = u"Rp 0"_s;
    v.status = u"LUNAS"_s;
    v.cashierName = u"Sari"_s;
    v.printedAt = u"12/03/2025 14:05"_s;
    return v;
}

QStringList labels(const QList<InvoiceRow> &rows)
{
    // Reduces the rows to their labels, so a test can pin which rows appear and in what order
    // without repeating the values.
    QStringList out;
    for (const InvoiceRow &row : rows)
        out.append(row.label);
    return out;
}

const InvoiceRow *rowLabelled(const QList<InvoiceRow> &rows, const QString &label)
{
    // The pointer refers into the caller's list and is valid only as long as that list lives and
    // is not changed. A null result lets a test assert that a row is absent; tests that read the
    // value directly rely on the row being there.
    for (const InvoiceRow &row : rows) {
        if (row.label == label)
            return &row;
    }
    return nullptr;
}

} // namespace

// QtTest finds the private slots through the meta-object and runs them in the order they are
// declared.
class TestDocumentRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- record readers -------------------------------------------------------------------

    void readersFollowChains_data()
    {
        // Rows must stream their values in this column order and with these exact types. A number
        // for the double column is therefore written 0.0, since a plain 0 would be an int and
        // QtTest would stop on the mismatch.
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        // Chain: "a", then "b"; text default "-".
        QTest::newRow("first key") << json(R"({"a":"x","b":"y"})") << u"x"_s << 0.0;
        // The missing "a" is skipped, and the text found under "b" is trimmed from " y " to "y".
        QTest::newRow("absent falls through") << json(R"({"b":" y "})") << u"y"_s << 0.0;
        QTest::newRow("null falls through") << json(R"({"a":null,"b":"12.5"})") << u"12.5"_s << 12.5;
        // An empty string counts as a present value: it ends the chain and yields the default,
        // even though "b" holds text. Only absent and null keys pass the search on.
        QTest::newRow("empty stops the chain") << json(R"({"a":"","b":"y"})") << u"-"_s << 0.0;
        // The 7 under "b" is not reached, because a blank text ends the chain just as an empty one
        // does.
        QTest::newRow("blank stops the chain") << json(R"({"a":"  ","b":7})") << u"-"_s << 0.0;
        // A JSON number read as text keeps plain digits, with no decimal part and no exponent.
        QTest::newRow("whole number") << json(R"({"a":150000})") << u"150000"_s << 150000.0;
        QTest::newRow("fraction") << json(R"({"a":0.25})") << u"0.25"_s << 0.25;
        // The blanks are removed before the number is parsed, so both readers accept the padded
        // text.
        QTest::newRow("numeric text") << json(R"({"a":" 1500.5 "})") << u"1500.5"_s << 1500.5;
        // Text that is not a number reads as 0 instead of raising an error.
        QTest::newRow("word") << json(R"({"a":"abc"})") << u"abc"_s << 0.0;
        // The two readers differ here: a boolean has a text form but counts as 0 when read as a
        // number.
        QTest::newRow("boolean") << json(R"({"a":true})") << u"true"_s << 0.0;
        QTest::newRow("nothing") << json(R"({})") << u"-"_s << 0.0;
    }
    void readersFollowChains()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, text);
        QFETCH(double, number);
        // Both readers get the same record and chain, so they must agree on which key supplies the
        // value.
        QCOMPARE(readText(record, {u"a"_s, u"b"_s}), text);
        QCOMPARE(readNumber(record, {u"a"_s, u"b"_s}), number);
    }

    void chainsCrossRecords()
    {
        // The chain passes an absent "amount" and then a null "paid_amount" in the payment before
        // it reaches the invoice, whose text "250000" is converted to a number.
        const QJsonObject payment = json(R"({"paid_amount":null})");
        const QJsonObject invoice = json(R"({"paid_amount":"250000"})");
        QCOMPARE(readNumber({{payment, u"amount"_s}, {payment, u"paid_amount"_s}, {invoice, u"paid_amount"_s}}),
                 250000.0);
        // The last argument replaces the "-" that is returned when no key in the chain has a
        // value.
        QCOMPARE(readText({{payment, u"x"_s}}, u"NOLVARI"_s), u"NOLVARI"_s);
        // Of the five elements only the two objects remain; the number, the text and the null are
        // dropped without an error.
        QCOMPARE(readRecords(json(R"({"l":[1,{"a":1},"x",{"b":2},null]})").value(u"l"_s)).size(), 2);
        // A single object where a list is expected is not treated as a list of one.
        QVERIFY(readRecords(json(R"({"l":{"a":1}})").value(u"l"_s)).isEmpty());
    }

    void clinicIdentityFromSettings()
    {
        // Holds the settings file for this test and is deleted, with its content, when the slot
        // returns.
        QTemporaryDir dir;
        // The organisation and application names select the file a default-constructed QSettings
        // opens, so they must be set before the first read.
        QCoreApplication::setOrganizationName(u"NOLVARI"_s);
        QCoreApplication::setApplicationName(u"Zadeduduro System"_s);
        // Format and path together redirect settings into the temporary directory. Without them
        // the test would read and overwrite the settings of the user who runs it. Both remain in
        // force for the rest of the process.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());

        // Has to run before anything is stored, since it checks the values used when both keys are
        // missing.
        const ClinicIdentity defaults = ClinicIdentity::fromSettings();
        QCOMPARE(defaults.email, ClinicIdentity::defaultEmail());
        QCOMPARE(defaults.town, ClinicIdentity::defaultTown());
        QVERIFY(defaults.email.contains(u'@'));

        {
            // The inner scope destroys the settings object before the next read, which writes its
            // pending changes to the file.
            QSettings settings;
            settings.setValue(QString::fromLatin1(ClinicIdentity::emailKey), u" kasir@klinik.example "_s);
            // A stored value of blanks is treated like a missing one, so the town returns to its
            // default, while the padded e-mail address above is trimmed and kept.
            settings.setValue(QString::fromLatin1(ClinicIdentity::townKey), u"  "_s);
        }
        const ClinicIdentity set = ClinicIdentity::fromSettings();
        QCOMPARE(set.email, u"kasir@klinik.example"_s);
        QCOMPARE(set.town, ClinicIdentity::defaultTown());
    }

    // --- payment integrity ----------------------------------------------------------------

    void cashOnly_data()
    {
        // The rows cover the sources of a method: the parts list first, then a text under
        // "methods", "method" or "payment_method". One method other than CASH or TUNAI is enough
        // to make the answer false.
        QTest::addColumn<QJsonObject>("payment");
        QTest::addColumn<bool>("cashOnly");
        // Both words for cash are accepted whatever their case and surrounding blanks.
        QTest::newRow("parts cash and tunai") << json(R"({"parts":[{"method":" cash "},{"method":"Tunai"}]})") << true;
        QTest::newRow("parts cash and qris") << json(R"({"parts":[{"method":"CASH"},{"method":"QRIS"}]})") << false;
        // The bare text "QRIS" is not a record and is ignored, so only the cash part is judged.
        QTest::newRow("parts skip non-records") << json(R"({"parts":["QRIS",{"method":"cash"}]})") << true;
        // A part that is a record but names no method counts against cash, unlike an element that
        // is no record at all.
        QTest::newRow("part without method") << json(R"({"parts":[{"method":"cash"},{}]})") << false;
        // A joined text is split at "+", and the next rows do the same with "/" and ",". Each
        // piece has to be a cash word.
        QTest::newRow("joined cash words") << json(R"({"method":"cash+tunai"})") << true;
        QTest::newRow("cash slash transfer") << json(R"({"method":"CASH / TRANSFER"})") << false;
        QTest::newRow("comma list") << json(R"({"payment_method":"TUNAI, CASH"})") << true;
        // "methods" is read before "method", so the CASH in the later key has no effect.
        QTest::newRow("methods wins over method") << json(R"({"methods":"QRIS","method":"CASH"})") << false;
        // A null key is passed over like a missing one.
        QTest::newRow("null methods falls through") << json(R"({"methods":null,"method":"CASH"})") << true;
        // An empty list says nothing about the method, so the text key decides.
        QTest::newRow("empty parts fall back") << json(R"({"parts":[],"method":"CASH"})") << true;
        // An unknown method is not taken for cash, which keeps the cash check from refusing
        // payments it cannot judge.
        QTest::newRow("no method at all") << json(R"({"amount":5})") << false;
        QTest::newRow("empty method text") << json(R"({"method":""})") << false;
    }
    void cashOnly()
    {
        QFETCH(QJsonObject, payment);
        QFETCH(bool, cashOnly);
        QCOMPARE(PaymentIntegrity::isCashOnly(payment), cashOnly);
    }

    void cashAmounts_data()
    {
        QTest::addColumn<QJsonObject>("payment");
        QTest::addColumn<double>("change");
        QTest::addColumn<bool>("inconsistent");
        // Received 200, amount 150 throughout.
        const QJsonObject cash = json(R"({"method":"CASH","amount_received":200,"change_amount":50})");
        // The record decides whether the check applies at all; the figures compared are the ones
        // passed as arguments. Here 200 - 150 - 50 leaves 0.
        QTest::newRow("exact") << cash << 50.0 << false;
        // The record still says 50, but the argument 49.97 is used: 200 - 150 - 49.97 leaves 0.03,
        // more than the tolerance of two cents.
        QTest::newRow("off by 0.03") << cash << 49.97 << true;
        QTest::newRow("off by 0.01") << cash << 49.99 << false;
        QTest::newRow("received_amount key") << json(R"({"method":"CASH","received_amount":200,"change_amount":0})")
                                             << 49.97 << true;
        // Without a recorded change there is nothing to contradict, so the payment passes although
        // 200 - 150 - 0 leaves 50. A null change is handled the same way.
        QTest::newRow("no change recorded") << json(R"({"method":"CASH","amount_received":200})") << 0.0 << false;
        QTest::newRow("null change") << json(R"({"method":"CASH","amount_received":200,"change_amount":null})")
                                     << 0.0 << false;
        // The received amount must be recorded as well; one of the two figures alone does not
        // start the check.
        QTest::newRow("no received recorded") << json(R"({"method":"CASH","change_amount":0})") << 0.0 << false;
        // A mixed payment may have received more than its cash share, so the 50 left over is not
        // judged.
        QTest::newRow("not cash") << json(R"({"method":"CASH+QRIS","amount_received":200,"change_amount":0})")
                                  << 0.0 << false;
        QTest::newRow("no method") << json(R"({"amount_received":200,"change_amount":0})") << 0.0 << false;
    }
    void cashAmounts()
    {
        QFETCH(QJsonObject, payment);
        QFETCH(double, change);
        QFETCH(bool, inconsistent);
        // The argument order is amount, change, received. All three are doubles, so swapping two
        // of them compiles without complaint and changes the result.
        QCOMPARE(PaymentIntegrity::hasInconsistentCashAmounts(payment, 150, change, 200), inconsistent);
    }

    // The tolerance is judged in whole cents: 400000.02 - 300000 - 100000 is 0.0200000000186 in
    // binary floating point and must pass as exactly two cents.
    void cashAmountsAreJudgedInCents_data()
    {
        // The columns follow the order of the subtraction, received - amount - change, which
        // differs from the order of the function's parameters.
        QTest::addColumn<double>("received");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("change");
        QTest::addColumn<bool>("inconsistent");
        QTest::newRow("two cents over, with float noise") << 400000.02 << 300000.0 << 100000.0 << false;
        // The tolerance works in both directions: 399999.98 - 300000 - 100000 is minus two cents
        // and passes.
        QTest::newRow("two cents under") << 399999.98 << 300000.0 << 100000.0 << false;
        QTest::newRow("three cents over") << 400000.03 << 300000.0 << 100000.0 << true;
        // 200000 - 153562.5 - 46437.52 is -0.02, so exactly two cents pass with fractions in the
        // amount and the change too.
        QTest::newRow("fractional change") << 200000.0 << 153562.5 << 46437.52 << false;
        // 200000 - 153562.5 - 46437.47 is 0.03 and is refused.
        QTest::newRow("fractional change three cents off") << 200000.0 << 153562.5 << 46437.47 << true;
    }
    void cashAmountsAreJudgedInCents()
    {
        QFETCH(double, received);
        QFETCH(double, amount);
        QFETCH(double, change);
        QFETCH(bool, inconsistent);
        // Both keys have to be in the record, otherwise the check would be skipped and the refused
        // rows would fail.
        const QJsonObject cash{{u"method"_s, u"CASH"_s}, {u"amount_received"_s, received}, {u"change_amount"_s, change}};
        QCOMPARE(PaymentIntegrity::hasInconsistentCashAmounts(cash, amount, change, received), inconsistent);

        // The receipt and the invoice refuse, or print, exactly alike.
        const QJsonObject payment{{u"method"_s, u"CASH"_s},
                                  {u"amount"_s, amount},
                                  {u"amount_received"_s, received},
                                  {u"change_amount"_s, change}};
        // Total and paid amount equal the single payment and nothing is outstanding, so the check
        // of the payment history has no reason to refuse. A refusal can then come only from the
        // cash figures.
        const QJsonObject invoice{{u"invoice_no"_s, u"INV-1"_s},
                                  {u"total_amount"_s, amount},
                                  {u"paid_amount"_s, amount},
                                  {u"outstanding_amount"_s, 0},
                                  {u"payments"_s, QJsonArray{payment}}};
        // The two documents word their refusals differently, so only the fact of a refusal is
        // compared.
        const bool receiptRefused =
            !stateErrorOf([&] { TransactionPrinting::receiptValues(invoice, payment, printedAt); }).isEmpty();
        const bool invoiceRefused =
            !stateErrorOf([&] { TransactionPrinting::invoiceContent(invoice, printedAt); }).isEmpty();
        QCOMPARE(receiptRefused, inconsistent);
        QCOMPARE(invoiceRefused, inconsistent);
    }

    // --- receipt layout -------------------------------------------------------------------

    void center_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        // The left margin is half of the free columns: (38 - 12) / 2 = 13. No padding is added on
        // the right.
        QTest::newRow("12 characters") << u"TERIMA KASIH"_s << blanks(13) + u"TERIMA KASIH"_s;
        // The division drops the remainder: (38 - 37) / 2 is 0, so a single free column stays on
        // the right.
        QTest::newRow("37 characters") << QString(37, u'x') << QString(37, u'x');
        QTest::newRow("36 characters") << QString(36, u'x') << u" "_s + QString(36, u'x');
        // A text that fills the line or exceeds it comes back whole. Centring does not cut or
        // wrap, so longer text has to be wrapped by the caller.
        QTest::newRow("38 unchanged") << QString(38, u'x') << QString(38, u'x');
        QTest::newRow("45 unchanged") << QString(45, u'x') << QString(45, u'x');
        // Runs of white space become one blank and the ends are trimmed before measuring: "a b"
        // has 3 characters, and (38 - 3) / 2 gives 17.
        QTest::newRow("cleaned first") << u" a\t\tb \n"_s << blanks(17) + u"a b"_s;
        // Characters beyond the Basic Multilingual Plane are one column each, not two.
        QTest::newRow("emoji count once") << u"\U0001F31F TERIMA KASIH \U0001F31F"_s
                                          << blanks(11) + u"\U0001F31F TERIMA KASIH \U0001F31F"_s;
    }
    void center()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(ReceiptLayout::center(text), line);
    }

    void wrap_data()
    {
        // Widths are counted in characters, and blanks between words count towards the line. Most
        // rows use a width of 4, 5 or 10 to keep the sums short.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        // Text without content still yields one line, so a row on the receipt shows "-" beside its
        // label.
        QTest::newRow("empty") << u" \t "_s << 10 << QStringList{u"-"_s};
        // Each line takes as many words as fit: "aa bb" fills 5 columns, so "cc" starts the next
        // line.
        QTest::newRow("greedy") << u"aa bb cc dd"_s << 5 << QStringList{u"aa bb"_s, u"cc dd"_s};
        // 4 + 1 + 5 makes 10, and a line may use the full width.
        QTest::newRow("exact fit") << u"aaaa bbbbb"_s << 10 << QStringList{u"aaaa bbbbb"_s};
        // A word longer than the line is cut into pieces of the full width, here 4 + 4 + 2, since
        // a line may not run past the paper.
        QTest::newRow("long word cut") << u"ABCDEFGHIJ"_s << 4 << QStringList{u"ABCD"_s, u"EFGH"_s, u"IJ"_s};
        // The last piece of a cut word stays open for more: "IJ" + blank + "K" is exactly 4.
        QTest::newRow("next word joins the last piece")
            << u"ABCDEFGHIJ K"_s << 4 << QStringList{u"ABCD"_s, u"EFGH"_s, u"IJ K"_s};
        // "IJ KLM" would need 6 columns, so the next word starts a line of its own.
        QTest::newRow("next word too long for the last piece")
            << u"ABCDEFGHIJ KLM"_s << 4 << QStringList{u"ABCD"_s, u"EFGH"_s, u"IJ"_s, u"KLM"_s};
        // The cut word starts on a fresh line instead of using the one column left after "ab" and
        // a blank.
        QTest::newRow("long word after a word") << u"ab CDEFG"_s << 4 << QStringList{u"ab"_s, u"CDEF"_s, u"G"_s};
        // Eight characters divide evenly into two lines, and no empty piece remains before the
        // next word.
        QTest::newRow("exact multiple") << u"ABCDEFGH x"_s << 4 << QStringList{u"ABCD"_s, u"EFGH"_s, u"x"_s};
        QTest::newRow("line breaks flattened") << u"a\nb\tc"_s << 38 << QStringList{u"a b c"_s};
        // Each of these characters takes two UTF-16 units, so QString's own length would be 10 for
        // five of them. Cutting after four characters must not separate the two units of one.
        QTest::newRow("emoji word cut by characters, never inside a pair")
            << u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"_s << 4
            << QStringList{u"\U0001F600\U0001F600\U0001F600\U0001F600"_s, u"\U0001F600"_s};
        // 2 + 1 + 2 characters fit the width of 5, though the text is 9 UTF-16 units long.
        QTest::newRow("rare CJK characters join by characters")
            << u"\U00020000\U00020001 \U00020002\U00020003"_s << 5
            << QStringList{u"\U00020000\U00020001 \U00020002\U00020003"_s};
    }
    void wrap()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        QCOMPARE(ReceiptLayout::wrap(text, width), lines);
    }

    void wrapRejectsWidthBelowOne()
    {
        // A line of no columns could hold no character, so cutting a word would make no progress.
        // Such a width is rejected even for a text as short as this.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ReceiptLayout::wrap(u"x"_s, 0));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ReceiptLayout::wrap(u"x"_s, -3));
        // The macro above checks only the exception's type; calling again by hand gives access to
        // its message, which must name the offending argument.
        try {
            ReceiptLayout::wrap(u"x"_s, 0);
        } catch (const std::invalid_argument &error) {
            QVERIFY(QString::fromUtf8(error.what()).contains(u"width"_s));
        }
    }

    void rows_data()
    {
        // Selects between the two kinds of row: plain values start right after the label, while
        // money ends at column 38.
        QTest::addColumn<bool>("money");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("lines");
        // The label is padded to 12 columns and followed by a colon and a blank, which leaves 38 -
        // 14 = 24 columns for the value.
        QTest::newRow("empty value") << false << u"Pasien"_s << QString() << QStringList{u"Pasien      : -"_s};
        QTest::newRow("blank value") << false << u"Pasien"_s << u"   "_s << QStringList{u"Pasien      : -"_s};
        // "Terapi Wicara Intensif," has 23 characters and the next word no longer fits in 24. The
        // second line is indented by 14 so that it stays under the value.
        QTest::newRow("value wraps at 24")
            << false << u"Layanan"_s << u"Terapi Wicara Intensif, Sensori Integrasi"_s
            << QStringList{u"Layanan     : Terapi Wicara Intensif,"_s, blanks(14) + u"Sensori Integrasi"_s};
        // A label longer than 12 columns is not cut; its colon follows at once and the value moves
        // one column to the right.
        QTest::newRow("13-character label")
            << false << u"Uang diterima"_s << u"x"_s << QStringList{u"Uang diterima: x"_s};
        QTest::newRow("flattened value")
            << false << u"Pasien"_s << u"Aulia\n\tRahma"_s << QStringList{u"Pasien      : Aulia Rahma"_s};
        // 14 columns of label and colon, 12 blanks and 12 characters of money add up to 38.
        QTest::newRow("money ends at column 38")
            << true << u"Total tagihan"_s << u"Rp 1.234.567"_s
            << QStringList{u"Total tagihan:"_s + blanks(12) + u"Rp 1.234.567"_s};
        // The padded label takes 13 columns with its colon, so 21 blanks put the 4 characters of
        // "Rp 0" at the right edge.
        QTest::newRow("money with short label")
            << true << u"Kembalian"_s << u"Rp 0"_s << QStringList{u"Kembalian   :"_s + blanks(21) + u"Rp 0"_s};
        // The longest amount that still shares the label's line: 14 + 1 + 23 = 38.
        QTest::newRow("money gap of one")
            << true << u"Pembayaran"_s << QString(23, u'9') << QStringList{u"Pembayaran  : "_s + u" "_s + QString(23, u'9')};
        // One digit more leaves no blank beyond the 14 columns of the label, so the amount moves
        // to a second line and still ends at column 38. The label line then has one blank before
        // its colon, where the padded form has two.
        QTest::newRow("money too long for the label")
            << true << u"Pembayaran"_s << QString(24, u'9')
            << QStringList{u"Pembayaran :"_s, blanks(14) + QString(24, u'9')};
        // The value has 12 + 6 + 6 = 24 characters and just fits. Counted in UTF-16 units it would
        // be 30 and would wrap.
        QTest::newRow("value with emoji fits by characters")
            << false << u"Pasien"_s << u"Aulia Rahma \U0001F31F\U0001F31F\U0001F31F\U0001F31F\U0001F31F\U0001F31F Putri"_s
            << QStringList{u"Pasien      : Aulia Rahma \U0001F31F\U0001F31F\U0001F31F\U0001F31F\U0001F31F\U0001F31F Putri"_s};
        // The symbol counts as one column: 13 + 15 + 10 = 38.
        QTest::newRow("money with emoji ends at column 38")
            << true << u"Kembalian"_s << u"\U0001F4B0 Rp 5.000"_s
            << QStringList{u"Kembalian   :"_s + blanks(15) + u"\U0001F4B0 Rp 5.000"_s};
        // An amount of 40 digits is cut at 38, and the two remaining digits are right-aligned as
        // well.
        QTest::newRow("money longer than a line")
            << true << u"Sisa tagihan"_s << QString(40, u'9')
            << QStringList{u"Sisa tagihan:"_s, QString(38, u'9'), blanks(36) + u"99"_s};
    }
    void rows()
    {
        QFETCH(bool, money);
        QFETCH(QString, label);
        QFETCH(QString, value);
        QFETCH(QStringList, lines);
        const QStringList got = money ? ReceiptLayout::moneyRow(label, value) : ReceiptLayout::labelRow(label, value);
        QCOMPARE(got, lines);
        // Counts code points, because QString::size() would report more than 38 for the emoji rows
        // that fit.
        for (const QString &line : got)
            QVERIFY2(line.toUcs4().size() <= ReceiptLayout::lineWidth, qPrintable(line));
    }

    void receiptLinesAndPages()
    {
        // Pins the page length that the sums below depend on: 27 lines without a due date, 28 with
        // one.
        QCOMPARE(ReceiptLayout::maxLinesPerPage, 28);

        ReceiptValues v = fittingValues();
        const QStringList plain = ReceiptLayout::buildLines(v);
        QCOMPARE(plain.size(), 27);
        // The clinic name has 14 characters, so its margin is (38 - 14) / 2 = 12.
        QCOMPARE(plain.first(), blanks(12) + u"KLINIK NOLVARI"_s);
        QCOMPARE(plain.last(), blanks(13) + u"TERIMA KASIH"_s);
        QVERIFY(!plain.join(u'\n').contains(u"Jatuh tempo"_s));

        // A due date of blanks counts as none; otherwise a row with "-" would be added.
        v.dueDate = u" "_s;
        QCOMPARE(ReceiptLayout::buildLines(v).size(), 27);

        // The due date adds one line and fills the page exactly, which must not start a second
        // one.
        v.dueDate = u"10/04/2025"_s;
        const QStringList withDue = ReceiptLayout::buildLines(v);
        QCOMPARE(withDue.size(), 28);
        // The due row is the 24th line, with four lines below it, so rows added or removed above
        // it change this index.
        QCOMPARE(withDue.at(23), u"Jatuh tempo : 10/04/2025"_s);
        QCOMPARE(ReceiptLayout::paginate(withDue).size(), 1);

        // One wrapped value pushes the thank-you line onto a page of its own.
        v.serviceNames = u"Terapi Wicara Intensif Lanjutan"_s;
        // The service text has 31 characters and takes two lines of 24, which makes 29 lines: one
        // full page and one line left over.
        const QList<QStringList> pages = ReceiptLayout::paginate(ReceiptLayout::buildLines(v));
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.at(0).size(), 28);
        QCOMPARE(pages.at(1), QStringList{blanks(13) + u"TERIMA KASIH"_s});
        for (const QStringList &page : pages) {
            // The plain size suffices here, as these values hold no characters outside the Basic
            // Multilingual Plane. Lines must also end without trailing blanks.
            for (const QString &line : page)
                QVERIFY2(line.size() <= 38 && !line.endsWith(u' '), qPrintable(line));
        }
    }

    void paginate_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<int>>("pageSizes");
        // No lines still give one page, an empty one, so a caller that takes the first page finds
        // it.
        QTest::newRow("none") << 0 << QList<int>{0};
        QTest::newRow("one") << 1 << QList<int>{1};
        QTest::newRow("one full page") << 28 << QList<int>{28};
        // An exact multiple of 28 adds no empty page at the end.
        QTest::newRow("two full pages") << 56 << QList<int>{28, 28};
        QTest::newRow("one over") << 57 << QList<int>{28, 28, 1};
    }
    void paginate()
    {
        QFETCH(int, lines);
        QFETCH(QList<int>, pageSizes);
        QStringList input;
        // Numbering the lines makes each one distinct, so the joined pages reveal a line that was
        // lost, repeated or moved, which the sizes alone would not show.
        for (int i = 0; i < lines; ++i)
            input.append(QString::number(i));
        const QList<QStringList> pages = ReceiptLayout::paginate(input);
        QList<int> sizes;
        QStringList joined;
        for (const QStringList &page : pages) {
            sizes.append(static_cast<int>(page.size()));
            joined += page;
        }
        QCOMPARE(sizes, pageSizes);
        QCOMPARE(joined, input);
    }

    // --- dates and names ------------------------------------------------------------------

    void dates_data()
    {
        // Each text is formatted twice, once with the time and once as a date only, and both forms
        // must agree on whether it can be read.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("dateTime");
        QTest::addColumn<QString>("date");
        QTest::newRow("blank separator") << u"2025-03-10 14:03:00"_s << u"10/03/2025 14:03"_s << u"10/03/2025"_s;
        // A date without a time is shown as midnight when a time is asked for.
        QTest::newRow("date only") << u"2025-03-10"_s << u"10/03/2025 00:00"_s << u"10/03/2025"_s;
        // The clock time is printed in UTC and not moved to the computer's zone, so the result is
        // the same wherever the test runs.
        QTest::newRow("utc stays utc") << u"2025-03-10T23:30:00Z"_s << u"10/03/2025 23:30"_s << u"10/03/2025"_s;
        // 05:30 at +07:00 is 22:30 UTC on the day before, so the date alone changes as well.
        QTest::newRow("offset shown in utc")
            << u"2025-03-11T05:30:00+07:00"_s << u"10/03/2025 22:30"_s << u"10/03/2025"_s;
        // Seconds and their fraction are dropped, not rounded.
        QTest::newRow("fraction of a second") << u"2025-03-10T14:03:00.250"_s << u"10/03/2025 14:03"_s
                                               << u"10/03/2025"_s;
        // Unreadable text is printed trimmed, so the reader still sees what was recorded.
        QTest::newRow("not a date") << u"  besok pagi "_s << u"besok pagi"_s << u"besok pagi"_s;
        // Texts that only begin like a date are not read as one: no invented 00:00.
        QTest::newRow("zone name after the time")
            << u"2025-03-10 14:30:00 WIB"_s << u"2025-03-10 14:30:00 WIB"_s << u"2025-03-10 14:30:00 WIB"_s;
        QTest::newRow("slashes") << u"2025/03/10"_s << u"2025/03/10"_s << u"2025/03/10"_s;
        // An invalid time makes the whole text unreadable; the valid date in front of it is not
        // used alone.
        QTest::newRow("impossible time") << u"2025-03-10 25:61"_s << u"2025-03-10 25:61"_s << u"2025-03-10 25:61"_s;
        // 30 February is not moved to a day in March.
        QTest::newRow("impossible date") << u"2025-02-30 10:00"_s << u"2025-02-30 10:00"_s << u"2025-02-30 10:00"_s;
        // The offset is understood with or without its colon: 05:30 minus 7 hours is 22:30 on the
        // day before.
        QTest::newRow("offset without colon") << u"2025-03-11T05:30+0700"_s << u"10/03/2025 22:30"_s
                                               << u"10/03/2025"_s;
        QTest::newRow("empty") << u" "_s << u"-"_s << u"-"_s;
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QString, dateTime);
        QFETCH(QString, date);
        QCOMPARE(DocumentText::receiptDateTime(text), dateTime);
        QCOMPARE(DocumentText::receiptDate(text), date);
    }

    // A time without a zone prints as written also where the computer's zone skips it for
    // daylight saving (and on the shift report's time column as well).
    void wallTimeInADaylightSavingGap()
    {
        // The zone applies to the whole process, so the old value is kept for later. A null array
        // means the variable was unset, which differs from set but empty.
        const QByteArray previous = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library take up the changed variable; without this call local times could
        // still use the previous zone.
        tzset();
        // In Berlin the clocks went from 02:00 to 03:00 on this day, so 02:30 did not exist. A
        // conversion through local time would shift it by an hour.
        const QString skipped = DocumentText::receiptDateTime(u"2024-03-31 02:30:00"_s);
        // On this day the clocks went back from 03:00 to 02:00, so 02:30 occurred twice.
        const QString repeated = DocumentText::receiptDateTime(u"2024-10-27 02:30:00"_s);
        const std::optional<QTime> time = DocumentText::timeOfDay(u"2024-03-31 02:30"_s);
        const QDateTime issued =
            TransactionPrinting::invoiceContent(json(R"({"issued_at":"2024-03-31 02:30:00"})"), printedAt)
                .issuedAt;
        // The zone is restored before the comparisons, because a failing QCOMPARE leaves the slot
        // at once and the later tests would then run in the Berlin zone.
        if (previous.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", previous);
        tzset();
        QCOMPARE(skipped, u"31/03/2024 02:30"_s);
        QCOMPARE(repeated, u"27/10/2024 02:30"_s);
        QCOMPARE(time, std::optional<QTime>(QTime(2, 30)));
        QCOMPARE(DocumentText::shortDateTime(issued), u"31 Mar 2024 02:30"_s);
    }

    void namedDatesAndFileNames()
    {
        const QDateTime moment(QDate(2025, 8, 5), QTime(9, 7));
        // Month names are Indonesian whatever the system's language, and the day keeps its leading
        // zero.
        QCOMPARE(DocumentText::longDate(moment.date()), u"05 Agustus 2025"_s);
        QCOMPARE(DocumentText::mediumDate(moment.date()), u"05 Agu 2025"_s);
        QCOMPARE(DocumentText::shortDateTime(moment), u"05 Agu 2025 09:07"_s);
        // An invalid date prints as "-", the same mark that is used for missing text.
        QCOMPARE(DocumentText::longDate(QDate()), u"-"_s);
        // The slash and the blank become hyphens, while letters, digits, dots, underscores and
        // hyphens are kept.
        QCOMPARE(DocumentText::safeFileName(u"KW/2025 03.b_c-d"_s), u"KW-2025-03.b_c-d"_s);
        // The blank and the accented letter are replaced one by one, and the two hyphens are not
        // merged.
        QCOMPARE(DocumentText::safeFileName(u"Kuitansi é"_s), u"Kuitansi--"_s);
        // A name without characters is replaced by a fixed word, since a file needs a name.
        QCOMPARE(DocumentText::safeFileName(QString()), u"dokumen"_s);
    }

    // --- receipt values -------------------------------------------------------------------

    void receiptValuesFromRecords()
    {
        // The total is given as text and the balance as a number, so both forms pass through one
        // receipt. The items mix different name keys, a repeated name, a blank description, an
        // element that is no record and the generic service name.
        const QJsonObject invoice = json(R"({
            "invoice_no": "INV-7", "issued_at": "2025-03-01 08:00:00", "service_date": "2025-03-02",
            "patient_name": "Bima", "no_rm": "RM-7", "total_amount": "1200000", "outstanding_amount": 800000,
            "due_at": "2025-03-10", "cashier_name_snapshot": "Rudi",
            "items": [{"description": "Terapi Wicara"}, {"service_name": "Terapi Wicara"},
                      {"description": " ", "name": "Sensori"}, "not a record", {"description": "Layanan Klinik"}]
        })");
        const QJsonObject payment = json(R"({
            "receipt_no": null, "transaction_no": "TRX 1/2", "paid_at": "2025-03-05T10:15:00",
            "paid_amount": 400000,
            "parts": [{"method": "CASH"}, {"method": " cash "}, {"method": "TRANSFER"}, {"method": ""}]
        })");
        const ReceiptValues v = TransactionPrinting::receiptValues(invoice, payment, printedAt);
        // The null receipt number gives way to the transaction number, which is printed unchanged;
        // the slash and blank are replaced only in file names.
        QCOMPARE(v.receiptNumber, u"TRX 1/2"_s);
        QCOMPARE(v.paidAt, u"05/03/2025 10:15"_s);
        QCOMPARE(v.invoiceNumber, u"INV-7"_s);
        QCOMPARE(v.patientName, u"Bima"_s);
        // The second item repeats the first under another key and is merged. A blank description
        // moves on to "name" here, unlike in the plain readers, and the generic "Layanan Klinik"
        // is left out when real services exist.
        QCOMPARE(v.serviceNames, u"Terapi Wicara, Sensori"_s);
        QCOMPARE(v.serviceDate, u"02/03/2025"_s);
        // " cash " is the same method as "CASH" once trimmed and upper-cased, and the empty method
        // is dropped.
        QCOMPARE(v.paymentMethod, u"CASH + TRANSFER"_s);
        QCOMPARE(v.invoiceTotal, u"Rp 1.200.000"_s);
        QCOMPARE(v.paymentAmount, u"Rp 400.000"_s);
        // Received falls back to the payment's own amount only, never the invoice's.
        QCOMPARE(v.moneyReceived, u"Rp 0"_s);
        QCOMPARE(v.change, u"Rp 0"_s);
        // Comes from the invoice, as the payment records no balance of its own.
        QCOMPARE(v.balance, u"Rp 800.000"_s);
        // The status follows from the balance: more than nothing is owed, so the invoice is open
        // and the due date is printed as well.
        QCOMPARE(v.status, u"BELUM LUNAS"_s);
        QCOMPARE(v.dueDate, u"10/03/2025"_s);
        QCOMPARE(v.cashierName, u"Rudi"_s);
        QCOMPARE(v.printedAt, u"12/03/2025 14:05"_s);
    }

    void receiptFallbacks_data()
    {
        QTest::addColumn<QJsonObject>("invoice");
        QTest::addColumn<QJsonObject>("payment");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        const QJsonObject none;
        // The empty number ends the chain, so the default is printed although TRX-1 and INV-1 are
        // both available.
        QTest::newRow("empty receipt number stops the chain")
            << json(R"({"invoice_no":"INV-1"})") << json(R"({"receipt_no":"","transaction_no":"TRX-1"})")
            << u"receipt"_s << u"NOLVARI"_s;
        QTest::newRow("receipt number from the invoice")
            << json(R"({"invoice_no":"INV-1"})") << none << u"receipt"_s << u"INV-1"_s;
        // Status and due date are joined with "|" to test them together; nothing after the bar
        // means that no due date is printed.
        QTest::newRow("paid in full hides the due date")
            << json(R"({"outstanding_amount":0,"due_date":"2025-03-10"})") << none << u"status+due"_s
            << u"LUNAS|"_s;
        // The balance is above zero yet less than half a cent, and it must not leave the receipt
        // open.
        QTest::newRow("a balance of 0.004 is paid")
            << json(R"({"outstanding_amount":0.004,"due_date":"2025-03-10"})") << none << u"status+due"_s
            << u"LUNAS|"_s;
        // The balance recorded after this payment comes before the invoice's own, so an invoice
        // with nothing outstanding still prints as open.
        QTest::newRow("outstanding_after wins")
            << json(R"({"outstanding_amount":0,"due_date":"2025-03-10"})") << json(R"({"outstanding_after":5})")
            << u"status+due"_s << u"BELUM LUNAS|10/03/2025"_s;
        QTest::newRow("no due date given")
            << json(R"({"outstanding_amount":5,"due_date":" "})") << none << u"status+due"_s << u"BELUM LUNAS|"_s;
        // Text that is no date is kept on the receipt; the invoice drops it instead.
        QTest::newRow("unparseable due date printed as is")
            << json(R"({"outstanding_amount":5,"due_at":"akhir bulan"})") << none << u"status+due"_s
            << u"BELUM LUNAS|akhir bulan"_s;
        // The generic and the blank description supply no service, so the snapshots are consulted,
        // the payment's before the invoice's.
        QTest::newRow("services fall back to the payment snapshot")
            << json(R"({"items":[{"description":"Layanan Klinik"},{"description":" "}],"service_name_snapshot":"B"})")
            << json(R"({"service_name_snapshot":"Terapi A"})") << u"services"_s << u"Terapi A"_s;
        QTest::newRow("services fall back to the invoice snapshot")
            << json(R"({"items":[],"service_name_snapshot":"Terapi B"})") << none << u"services"_s << u"Terapi B"_s;
        // The generic name returns as the last resort when no source names a service.
        QTest::newRow("no services at all") << none << none << u"services"_s << u"Layanan Klinik"_s;
        QTest::newRow("repeated description once")
            << json(R"({"items":[{"description":"Okupasi"},{"description":"Okupasi"}]})") << none << u"services"_s
            << u"Okupasi"_s;
        // The text under "methods" is preferred to the parts list, so X does not appear.
        QTest::newRow("methods text upper-cased")
            << none << json(R"({"methods":" qris + cash ","parts":[{"method":"X"}]})") << u"method"_s
            << u"QRIS + CASH"_s;
        // The part has only a blank method, so the invoice's voucher code tells how the amount was
        // settled.
        QTest::newRow("voucher without parts")
            << json(R"({"voucher_code_snapshot":"HEMAT"})") << json(R"({"parts":[{"method":" "}]})") << u"method"_s
            << u"VOUCHER"_s;
        QTest::newRow("no method at all") << none << none << u"method"_s << u"PEMBAYARAN"_s;
        QTest::newRow("unparseable payment date")
            << none << json(R"({"paid_at":" kemarin sore "})") << u"paidAt"_s << u"kemarin sore"_s;
        QTest::newRow("missing dates") << none << none << u"paidAt"_s << u"-"_s;
        // With no received amount recorded, the payment's "amount" is printed in its place.
        QTest::newRow("received falls back to the amount")
            << none << json(R"({"amount":75000})") << u"received"_s << u"Rp 75.000"_s;
    }
    void receiptFallbacks()
    {
        QFETCH(QJsonObject, invoice);
        QFETCH(QJsonObject, payment);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const ReceiptValues v = TransactionPrinting::receiptValues(invoice, payment, printedAt);
        // All candidate fields are computed for each row and the table names the one to compare. A
        // misspelt field name gives an empty string and fails, since no row expects an empty text.
        const QHash<QString, QString> fields{
            {u"receipt"_s, v.receiptNumber},          {u"status+due"_s, v.status + u'|' + v.dueDate},
            {u"services"_s, v.serviceNames},          {u"method"_s, v.paymentMethod},
            {u"paidAt"_s, v.paidAt},                  {u"received"_s, v.moneyReceived},
        };
        QCOMPARE(fields.value(field), expected);
    }

    void receiptRefusesInconsistentCash()
    {
        // 100000 - 80000 - 10000 leaves 10000 unexplained, far more than two cents. The invoice
        // passed is empty, so the refusal rests on the payment alone.
        const QJsonObject payment = json(
            R"({"method":"CASH","amount":80000,"amount_received":100000,"change_amount":10000})");
        QCOMPARE(stateErrorOf([&] { TransactionPrinting::receiptValues({}, payment, printedAt); }),
                 u"Riwayat kas pada pembayaran ini tidak konsisten. Uang diterima Rp 100.000, masuk Rp 80.000, "
                 u"kembalian Rp 10.000. Periksa data sebelum mencetak kwitansi."_s);

        // The same figures paid by transfer are never judged.
        QJsonObject transfer = payment;
        // Changing the copy leaves the original payment as it was. The method is then the only
        // difference between the refused and the accepted record.
        transfer[u"method"_s] = u"TRANSFER"_s;
        QCOMPARE(TransactionPrinting::receiptValues({}, transfer, printedAt).moneyReceived, u"Rp 100.000"_s);
    }

    // --- invoice content ------------------------------------------------------------------

    void invoiceItemRows_data()
    {
        QTest::addColumn<QJsonObject>("invoice");
        QTest::addColumn<InvoiceRow>("firstRow");
        // Without items one generic row appears. It shows the gross amount, because the discount
        // follows in a row of its own.
        QTest::newRow("no items: gross")
            << json(R"({"gross_amount":500000,"total_amount":450000})")
            << InvoiceRow{u"Nama Layanan"_s, u"Rp 500.000"_s, false};
        // A gross amount of 0 is treated as not given, and the total is shown instead.
        QTest::newRow("no items: total when gross is 0")
            << json(R"({"gross_amount":0,"total_amount":450000})")
            << InvoiceRow{u"Nama Layanan"_s, u"Rp 450.000"_s, false};
        // Quantity and unit price win over the recorded subtotal: 3 x 50000 gives 150000, not
        // 120000.
        QTest::newRow("quantity times unit price")
            << json(R"({"items":[{"description":"Okupasi","quantity":3,"unit_price":50000,"subtotal":120000}]})")
            << InvoiceRow{u"Okupasi (3 x Rp 50.000)"_s, u"Rp 150.000"_s, false};
        // Without a unit price the subtotal is the only usable figure. The quantity is read from
        // text, and the label still shows the price of 0.
        QTest::newRow("subtotal without unit price")
            << json(R"({"items":[{"description":"Okupasi","quantity":"3","unit_price":0,"subtotal":120000}]})")
            << InvoiceRow{u"Okupasi (3 x Rp 0)"_s, u"Rp 120.000"_s, false};
        // A quantity of 0 would make the row worthless, so it counts as 1, and a quantity of 1
        // adds no suffix to the label.
        QTest::newRow("quantity 0 counts as 1")
            << json(R"({"items":[{"name":"Okupasi","quantity":0,"unit_price":50000}]})")
            << InvoiceRow{u"Okupasi"_s, u"Rp 50.000"_s, false};
        // The amount keeps the fraction, 1.4 x 50000 = 70000, though the label shows no quantity.
        // The service code serves as the name when no other is given.
        QTest::newRow("quantity 1.4 shows no suffix")
            << json(R"({"items":[{"service_code":"OK-1","quantity":1.4,"unit_price":50000}]})")
            << InvoiceRow{u"OK-1"_s, u"Rp 70.000"_s, false};
        // A blank description leaves the item without a name, so the generic one is used.
        QTest::newRow("nameless item") << json(R"({"items":[{"description":"  ","quantity":1,"subtotal":9}]})")
                                       << InvoiceRow{u"Layanan Klinik"_s, u"Rp 9"_s, false};
    }
    void invoiceItemRows()
    {
        QFETCH(QJsonObject, invoice);
        QFETCH(InvoiceRow, firstRow);
        QCOMPARE(TransactionPrinting::invoiceContent(invoice, printedAt).rows.first(), firstRow);
    }

    void settledInstallmentRows()
    {
        // Three payments out of order, one of zero amount, plus an amount paid before the system.
        const QJsonObject invoice = json(R"({
            "invoice_no": "INV-9", "transaction_type": "cicilan", "status": "paid",
            "gross_amount": 1000000, "discount_amount_total": 100000, "total_amount": 900000,
            "paid_amount": 900000, "outstanding_amount": 0, "opening_paid_amount": 150000,
            "due_at": "2025-03-06", "voucher_code_snapshot": "HEMAT",
            "items": [{"description": "Sensori Integrasi", "quantity": 6, "unit_price": 150000},
                      {"description": "sensori integrasi", "quantity": 1, "unit_price": 100000}],
            "payments": [
                {"id": 2, "paid_at": "2025-02-05 11:00:00", "amount": 250000, "method": "qris"},
                {"id": 1, "paid_at": "2025-01-06 08:35:00", "amount": 200000, "method": "TRANSFER + qris",
                 "cashier_name": "Sari"},
                {"id": 4, "paid_at": "2025-02-20 09:00:00", "amount": 0, "method": "CASH"},
                {"id": 3, "paid_at": "2025-03-04 15:45:00", "amount": 300000, "amount_received": 320000,
                 "change_amount": 20000, "method": "CASH", "cashier_name": " "}
            ]
        })");
        // The figures are chosen to pass both checks: 150000 + 200000 + 250000 + 300000 equals the
        // 900000 paid, and 320000 - 300000 equals the change of 20000.
        const InvoiceContent c = TransactionPrinting::invoiceContent(invoice, printedAt);
        // Instalments are numbered by date, not by list position. The payment of amount 0 gets no
        // number, so the March payment is the third. Methods from the whole history are listed
        // once each, followed by the voucher. Received money and change are those of the latest
        // payment.
        const QList<InvoiceRow> expected{
            {u"Sensori Integrasi (6 x Rp 150.000)"_s, u"Rp 900.000"_s, false},
            {u"sensori integrasi"_s, u"Rp 100.000"_s, false},
            {u"Potongan"_s, u"Rp 100.000"_s, false},
            {u"Total Tagihan"_s, u"Rp 900.000"_s, true},
            {u"Metode Pembayaran"_s, u"CASH + QRIS + TRANSFER + VOUCHER"_s, false},
            {u"Cicilan Sebelum Sistem (Akumulasi)"_s, u"Rp 150.000"_s, false},
            {u"Cicilan ke-1"_s, u"Rp 200.000"_s, false},
            {u"Cicilan ke-2"_s, u"Rp 250.000"_s, false},
            {u"Cicilan ke-3"_s, u"Rp 300.000"_s, false},
            {u"Total yang Telah Dibayar"_s, u"Rp 900.000"_s, true},
            {u"Uang yang Diterima"_s, u"Rp 320.000"_s, false},
            {u"Kembalian"_s, u"Rp 20.000"_s, false},
            {u"Sisa Tagihan"_s, u"Rp 0"_s, true},
        };
        QCOMPARE(c.rows, expected);
        QCOMPARE(c.headline, u"TAGIHAN LUNAS"_s);
        QCOMPARE(c.statusLabel, u"Lunas"_s);
        QCOMPARE(c.transactionTypeLabel, u"Cicilan"_s);
        // Names that differ only in case are merged into the first spelling, though each item
        // keeps its own row above.
        QCOMPARE(c.serviceSummary, u"Sensori Integrasi"_s);
        // The latest payment has a blank cashier name, so the name comes from an earlier payment
        // that has one.
        QCOMPARE(c.cashierName, u"Sari"_s);
        QVERIFY(c.showReceivedNote);
        QVERIFY(c.settled && c.installment);
    }

    void fullPaymentRows()
    {
        // One payment of type LUNAS, without items, discount, received amount or change, shows
        // which rows remain in the simplest settled invoice.
        const QJsonObject invoice = json(R"({
            "transaction_type": "LUNAS", "total_amount": 300000, "paid_amount": 300000, "outstanding_amount": 0,
            "cashier_name": "Dewi", "payments": [{"amount": 300000, "method": "TRANSFER"}]
        })");
        const InvoiceContent c = TransactionPrinting::invoiceContent(invoice, printedAt);
        // A settled invoice that was not paid in instalments has its own headline, different from
        // the "TAGIHAN LUNAS" of the instalment test.
        QCOMPARE(c.headline, u"PEMBAYARAN LUNAS"_s);
        // The extra parentheses keep the preprocessor from splitting the braced list at its
        // commas. A single "Pembayaran Lunas" row replaces the numbered instalments, and there is
        // no "Kembalian" row.
        QCOMPARE(labels(c.rows), (QStringList{u"Nama Layanan"_s, u"Potongan"_s, u"Total Tagihan"_s,
                                              u"Metode Pembayaran"_s, u"Pembayaran Lunas"_s,
                                              u"Total yang Telah Dibayar"_s, u"Uang yang Diterima"_s,
                                              u"Sisa Tagihan"_s}));
        // No received amount is recorded, and the invoice shows "-" for it, where the receipt
        // falls back to the payment's amount.
        QCOMPARE(rowLabelled(c.rows, u"Uang yang Diterima"_s)->value, u"-"_s);
        QCOMPARE(c.cashierName, u"Dewi"_s);
        QCOMPARE(c.transactionTypeLabel, u"Lunas"_s);
    }

    void openInvoiceRows_data()
    {
        QTest::addColumn<QJsonObject>("invoice");
        QTest::addColumn<QString>("lastLabel");
        QTest::addColumn<QString>("currentInstallment");
        QTest::addColumn<bool>("note");
        QTest::addColumn<QString>("status");
        // The due date becomes part of the balance label. No status is recorded, so it follows
        // from the figures: 300 of 900 paid is a partial payment.
        QTest::newRow("due date on the balance")
            << json(R"({"total_amount":900,"paid_amount":300,"outstanding_amount":600,"due_at":"2025-03-10",
                        "payments":[{"amount":300}]})")
            << u"Sisa Tagihan / Jatuh Tempo 10 Maret 2025"_s << u"Rp 300"_s << true << u"Cicilan / Belum Lunas"_s;
        // The invoice looks only at "due_at", whereas the receipt accepts "due_date" as well.
        // Nothing has been paid, so the derived status is "Belum Bayar".
        QTest::newRow("due_date is not read")
            << json(R"({"total_amount":900,"outstanding_amount":900,"due_date":"2025-03-10"})") << u"Sisa Tagihan"_s
            << u"Rp 0"_s << false << u"Belum Bayar"_s;
        // A due date that cannot be read is left out of the label. The recorded status PARTIAL
        // decides the status text even though no payment is listed.
        QTest::newRow("unparseable due date")
            << json(R"({"total_amount":900,"outstanding_amount":900,"due_at":"segera","status":"PARTIAL"})")
            << u"Sisa Tagihan"_s << u"Rp 0"_s << false << u"Cicilan / Belum Lunas"_s;
        // A latest payment of 0 shows as Rp 0 and brings no note about received money.
        QTest::newRow("zero latest payment")
            << json(R"({"total_amount":900,"outstanding_amount":900,"status":"void","payments":[{"amount":0}]})")
            << u"Sisa Tagihan"_s << u"Rp 0"_s << false << u"Dibatalkan"_s;
    }
    void openInvoiceRows()
    {
        QFETCH(QJsonObject, invoice);
        QFETCH(QString, lastLabel);
        QFETCH(QString, currentInstallment);
        QFETCH(bool, note);
        QFETCH(QString, status);
        const InvoiceContent c = TransactionPrinting::invoiceContent(invoice, printedAt);
        QCOMPARE(c.rows.last().label, lastLabel);
        // Reads through the pointer unchecked, so each row of the table needs an open invoice that
        // has this label.
        QCOMPARE(rowLabelled(c.rows, u"Cicilan yang Dibayar"_s)->value, currentInstallment);
        QCOMPARE(c.showReceivedNote, note);
        QCOMPARE(c.statusLabel, status);
        // The headline depends on the balance and not on the status, so a voided invoice with
        // money outstanding carries it too.
        QCOMPARE(c.headline, u"TAGIHAN BELUM LUNAS"_s);
        // None of these invoices records any change, so the row must be absent and not print as Rp
        // 0.
        QVERIFY(!rowLabelled(c.rows, u"Kembalian"_s));
    }

    void settledInvoiceNeverShowsDueDate()
    {
        // A balance of 0.004 counts as settled and hides the due date, while the status text still
        // follows the recorded "cancelled".
        const InvoiceContent c = TransactionPrinting::invoiceContent(
            json(R"({"status":"cancelled","outstanding_amount":0.004,"due_at":"2025-03-10"})"), printedAt);
        QCOMPARE(c.rows.last().label, u"Sisa Tagihan"_s);
        QCOMPARE(c.statusLabel, u"Dibatalkan"_s);
        QVERIFY(c.settled);
    }

    void installmentDecision_data()
    {
        // A known type decides alone. For an unknown or empty type, more than one payment or an
        // opening amount makes the invoice an instalment.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("payments");
        QTest::addColumn<double>("opening");
        QTest::addColumn<bool>("installment");
        const QString one = u"[{\"amount\":100}]"_s;
        const QString two = u"[{\"amount\":50},{\"amount\":50}]"_s;
        QTest::newRow("angsuran") << u"angsuran"_s << one << 0.0 << true;
        QTest::newRow("installment") << u"INSTALLMENT"_s << one << 0.0 << true;
        // The type outweighs the two payments, which would otherwise suggest instalments.
        QTest::newRow("full with two payments") << u"full"_s << two << 0.0 << false;
        QTest::newRow("one_shot") << u"ONE_SHOT"_s << one << 0.0 << false;
        // An unknown type leaves the decision to the history, and two payments make it an
        // instalment.
        QTest::newRow("other with two payments") << u"PAKET"_s << two << 0.0 << true;
        QTest::newRow("empty with one payment") << QString() << one << 0.0 << false;
        // The 10 paid before the system count as an earlier payment, so one listed payment is
        // enough.
        QTest::newRow("empty with an opening amount") << QString() << one << 10.0 << true;
    }
    void installmentDecision()
    {
        QFETCH(QString, type);
        QFETCH(QString, payments);
        QFETCH(double, opening);
        QFETCH(bool, installment);
        QJsonObject invoice;
        invoice[u"transaction_type"_s] = type;
        // Parsed directly, because the json() helper returns only objects and would turn this list
        // into an empty one.
        invoice[u"payments"_s] = QJsonDocument::fromJson(payments.toUtf8()).array();
        // Both payment lists add up to 100, so this total passes the check on instalment history,
        // which would otherwise throw before the flag could be read.
        invoice[u"paid_amount"_s] = 100 + opening;
        invoice[u"opening_paid_amount"_s] = opening;
        QCOMPARE(TransactionPrinting::invoiceContent(invoice, printedAt).installment, installment);
    }

    void paymentOrder_data()
    {
        // The amounts serve as names for the payments, so the printed values show the resulting
        // order directly.
        QTest::addColumn<QString>("payments");
        QTest::addColumn<QStringList>("oldestFirst");
        // "created_at" supplies the date when "paid_at" is missing, and dates with and without a
        // time are compared with each other.
        QTest::newRow("by date")
            << uR"([{"paid_at":"2025-02-01","amount":2},{"created_at":"2025-01-01 10:00","amount":1},
                   {"paid_at":"2025-03-01T00:00:00","amount":3}])"_s
            << QStringList{u"Rp 1"_s, u"Rp 2"_s, u"Rp 3"_s};
        // Identifiers are compared as numbers, and the text "9" under "payment_id" takes its place
        // after 3 and 7.
        QTest::newRow("undated by identifier")
            << uR"([{"id":7,"amount":2},{"payment_id":"9","amount":3},{"id":3,"amount":1}])"_s
            << QStringList{u"Rp 1"_s, u"Rp 2"_s, u"Rp 3"_s};
        // The dated payment comes first in spite of its list position, so an identifier does not
        // place an undated payment among dated ones.
        QTest::newRow("dated before undated")
            << uR"([{"id":99,"amount":1},{"id":1,"paid_at":"2020-01-01","amount":2}])"_s
            << QStringList{u"Rp 1"_s, u"Rp 2"_s};
        // Neither a date nor a usable identifier separates these payments; an identifier of 0 is
        // no better than none. Read oldest first, they appear in the reverse of the list: amounts
        // 1, 2, 3 print as 3, 2, 1.
        QTest::newRow("equal without identifiers keep their order")
            << uR"([{"amount":1},{"amount":2},{"id":0,"amount":3}])"_s
            << QStringList{u"Rp 3"_s, u"Rp 2"_s, u"Rp 1"_s};
    }
    void paymentOrder()
    {
        QFETCH(QString, payments);
        QFETCH(QStringList, oldestFirst);
        QJsonObject invoice;
        const QJsonArray list = QJsonDocument::fromJson(payments.toUtf8()).array();
        // The paid amount is summed from the list so that the history adds up and the invoice is
        // not refused.
        double paid = 0;
        for (const QJsonValue &p : list)
            paid += p.toObject().value(u"amount"_s).toDouble();
        invoice[u"payments"_s] = list;
        // The type forces numbered instalment rows, which are the ones collected below.
        invoice[u"transaction_type"_s] = u"CICILAN"_s;
        invoice[u"paid_amount"_s] = paid;
        invoice[u"outstanding_amount"_s] = 0;
        QStringList shown;
        for (const InvoiceRow &row : TransactionPrinting::invoiceContent(invoice, printedAt).rows) {
            if (row.label.startsWith(u"Cicilan ke-"_s))
                shown.append(row.value);
        }
        QCOMPARE(shown, oldestFirst);
    }

    void invoiceRefusals_data()
    {
        // An empty message marks an invoice that must be accepted.
        QTest::addColumn<QJsonObject>("invoice");
        QTest::addColumn<QString>("message");
        // 100000 + 200000 is 50000 short of the 350000 paid. The message shows both sums so that
        // the user can compare them with the records.
        QTest::newRow("history does not add up")
            << json(R"({"transaction_type":"CICILAN","paid_amount":350000,"outstanding_amount":0,
                        "payments":[{"amount":100000},{"amount":200000}]})")
            << u"Riwayat cicilan tidak sesuai akumulasi tagihan: pembayaran tercatat Rp 300.000, total dibayar "
               u"Rp 350.000. Periksa pembayaran historis dan detail Core API sebelum mencetak."_s;
        // Differences that are exact in binary: 1/64 passes, 1/32 does not.
        QTest::newRow("a difference within 0.02 passes")
            << json(R"({"transaction_type":"CICILAN","paid_amount":300000.015625,"payments":[{"amount":300000}]})")
            << QString();
        // Both sums print as Rp 300.000 because amounts are shown without cents, so the message
        // can look as if the figures agreed.
        QTest::newRow("a difference above 0.02 fails")
            << json(R"({"transaction_type":"CICILAN","paid_amount":300000.03125,"payments":[{"amount":300000}]})")
            << u"Riwayat cicilan tidak sesuai akumulasi tagihan: pembayaran tercatat Rp 300.000, total dibayar "
               u"Rp 300.000. Periksa pembayaran historis dan detail Core API sebelum mencetak."_s;
        // As with cash, the difference is judged in whole cents: 400000.02 - 400000 passes as two
        // cents, and the next row fails with three.
        QTest::newRow("exactly two cents with float noise passes")
            << json(R"({"transaction_type":"CICILAN","paid_amount":400000.02,"outstanding_amount":0,
                        "payments":[{"amount":300000},{"amount":100000}]})")
            << QString();
        QTest::newRow("three cents fails")
            << json(R"({"transaction_type":"CICILAN","paid_amount":400000.03,"outstanding_amount":0,
                        "payments":[{"amount":300000},{"amount":100000}]})")
            << u"Riwayat cicilan tidak sesuai akumulasi tagihan: pembayaran tercatat Rp 400.000, total dibayar "
               u"Rp 400.000. Periksa pembayaran historis dan detail Core API sebelum mencetak."_s;
        // 300000 from the payment and 50000 from before the system make up the 350000 paid.
        QTest::newRow("the opening amount counts")
            << json(R"({"transaction_type":"CICILAN","paid_amount":350000,"opening_paid_amount":50000,
                        "payments":[{"amount":300000}]})")
            << QString();
        // 50000 is missing here as well, but the comparison applies to instalments only.
        QTest::newRow("full payments are not checked")
            << json(R"({"transaction_type":"LUNAS","paid_amount":350000,"payments":[{"amount":300000}]})")
            << QString();
        // This history does not add up either, 80001 against 999, yet the cash message is the one
        // thrown, so the order of the two checks matters. The older payment is off by 5 - 1 - 0 =
        // 4 and goes unmentioned, as only the latest is judged.
        QTest::newRow("latest cash payment inconsistent, checked first")
            << json(R"({"transaction_type":"CICILAN","paid_amount":999,
                        "payments":[{"paid_at":"2025-01-01","amount":1,"method":"CASH","amount_received":5,
                                     "change_amount":0},
                                    {"paid_at":"2025-02-01","amount":80000,"method":"tunai",
                                     "amount_received":100000,"change_amount":10000}]})")
            << u"Data pembayaran terakhir tidak konsisten: uang diterima Rp 100.000, pembayaran Rp 80.000, "
               u"kembalian Rp 10.000. Mohon periksa data Core API dan riwayat pembayaran sebelum mencetak invoice."_s;
        // A blank received amount is present, not missing, so the check runs with 0: 0 - 80000 - 0
        // is far from balanced.
        QTest::newRow("blank received reads as 0")
            << json(R"({"payments":[{"amount":80000,"method":"CASH","amount_received":" ","change_amount":0}]})")
            << u"Data pembayaran terakhir tidak konsisten: uang diterima Rp 0, pembayaran Rp 80.000, "
               u"kembalian Rp 0. Mohon periksa data Core API dan riwayat pembayaran sebelum mencetak invoice."_s;
    }
    void invoiceRefusals()
    {
        QFETCH(QJsonObject, invoice);
        QFETCH(QString, message);
        QCOMPARE(stateErrorOf([&] { TransactionPrinting::invoiceContent(invoice, printedAt); }), message);
    }

    void invoiceDatesFallBackToNow()
    {
        // An empty record must still give a complete invoice, with the print time as issue date
        // and "-" or generic names for the rest.
        const InvoiceContent none = TransactionPrinting::invoiceContent({}, printedAt);
        QCOMPARE(none.issuedAt, printedAt);
        QCOMPARE(none.serviceDate, printedAt.date());
        QCOMPARE(none.invoiceNumber, u"-"_s);
        QCOMPARE(none.note, u"Terima kasih atas kepercayaan Anda kepada Klinik Nolvari."_s);
        QCOMPARE(none.transactionTypeLabel, u"Layanan Klinik"_s);
        QCOMPARE(none.serviceSummary, u"Layanan Klinik"_s);
        QCOMPARE(rowLabelled(none.rows, u"Metode Pembayaran"_s)->value, u"-"_s);

        // A missing service date takes the issue date when there is one, and the print date only
        // when both are missing.
        const InvoiceContent dated = TransactionPrinting::invoiceContent(
            json(R"({"issued_at":"2025-01-06 08:30:00","service_date":null,"payment_method":"qris+ Cash"})"),
            printedAt);
        QCOMPARE(dated.issuedAt.date(), QDate(2025, 1, 6));
        QCOMPARE(dated.issuedAt.time(), QTime(8, 30));
        QCOMPARE(dated.serviceDate, QDate(2025, 1, 6));
        // With no payments listed, the method comes from the invoice itself. It is upper-cased and
        // evenly spaced, and the methods keep the order in which they were written.
        QCOMPARE(rowLabelled(dated.rows, u"Metode Pembayaran"_s)->value, u"QRIS + CASH"_s);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The include below brings in
// the meta-object code that a Q_OBJECT class defined in a source file requires.
QTEST_GUILESS_MAIN(TestDocumentRules)
#include "test_document_rules.moc"
