/*
 * Checks the conversions between JSON values, typed text and what the user reads: rupiah amounts,
 * Indonesian dates, names, entered amounts and numbers from the API. Each slot ending in _data
 * fills a table, and Qt Test then runs the slot of the same name without that ending once per row.
 * The slots share no members. Only the time zone test changes the process environment, and it
 * restores it before comparing anything.
 */
#include "core/api/api_number.h"
#include "core/format/format.h"
#include "core/json/record_read.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <ctime>

using namespace Qt::Literals::StringLiterals;

class TestFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Numbers and numeric text both give an amount. Whatever holds no number, such as a word, a
    // list, a bool, null or an absent value, gives Rp 0 and not an empty text.
    void idrRounds_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << QJsonValue(0) << u"Rp 0"_s;
        QTest::newRow("millions") << QJsonValue(1250000) << u"Rp 1.250.000"_s;
        QTest::newRow("negative") << QJsonValue(-1500) << u"-Rp 1.500"_s;
        // Grouping follows rounding: 999.5 becomes 1000, and only then does the fourth digit bring
        // in a dot.
        QTest::newRow("half up") << QJsonValue(999.5) << u"Rp 1.000"_s;
        QTest::newRow("word") << QJsonValue(u"abc"_s) << u"Rp 0"_s;
        // The sign has to be taken from the rounded amount. Taken from -0.4 itself, it would give
        // "-Rp 0".
        QTest::newRow("tiny negative") << QJsonValue(-0.4) << u"Rp 0"_s;
        // Rounding half to even would give 2 here, while it gives 1000 for 999.5 as well. This row
        // and the next are the ones that fix the rounding mode.
        QTest::newRow("2.5 away from zero") << QJsonValue(2.5) << u"Rp 3"_s;
        QTest::newRow("-2.5 away from zero") << QJsonValue(-2.5) << u"-Rp 3"_s;
        QTest::newRow("numeric text") << QJsonValue(u"1500.5"_s) << u"Rp 1.501"_s;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << u"Rp 0"_s;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << u"Rp 0"_s;
        QTest::newRow("billion") << QJsonValue(1000000000) << u"Rp 1.000.000.000"_s;
        QTest::newRow("three digits") << QJsonValue(100) << u"Rp 100"_s;
        QTest::newRow("four digits") << QJsonValue(1000) << u"Rp 1.000"_s;
        QTest::newRow("text with spaces") << QJsonValue(u" 25000 "_s) << u"Rp 25.000"_s;
        // A single dot in JSON text is the decimal mark even before three digits: 12.500 is twelve
        // and a half, which rounds to 13.
        QTest::newRow("dot is decimal") << QJsonValue(u"12.500"_s) << u"Rp 13"_s;
        QTest::newRow("list") << QJsonValue(QJsonArray{1}) << u"Rp 0"_s;
        QTest::newRow("bool") << QJsonValue(true) << u"Rp 0"_s;
        // The largest signed 64-bit integer is about 9.2e18, so an amount of this size cannot pass
        // through one on its way to the digits.
        QTest::newRow("beyond int64") << QJsonValue(1e20) << u"Rp 100.000.000.000.000.000.000"_s;
    }
    void idrRounds()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        QCOMPARE(idr(value), expected);
    }

    void idrOfNonFiniteIsZero()
    {
        QCOMPARE(idr(std::numeric_limits<double>::infinity()), u"Rp 0"_s);
        QCOMPARE(idr(std::numeric_limits<double>::quiet_NaN()), u"Rp 0"_s);
    }

    // Each row holds one input with both expected forms. Text that is no complete, valid date
    // comes back unchanged in both, so the user still sees what was sent; empty, null and absent
    // values become a dash.
    void dates_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("dateTime");
        QTest::newRow("date only") << QJsonValue(u"2024-12-01"_s) << u"01 Des 2024"_s << u"01 Des 2024, 00:00"_s;
        // Seconds are cut off, not rounded: 14:03:59 stays 14:03.
        QTest::newRow("blank separator") << QJsonValue(u"2024-08-05 14:03:59"_s) << u"05 Agu 2024"_s
                                         << u"05 Agu 2024, 14:03"_s;
        QTest::newRow("T separator") << QJsonValue(u"2024-01-09T07:05:00"_s) << u"09 Jan 2024"_s
                                     << u"09 Jan 2024, 07:05"_s;
        // The late hour makes a shift visible: seven hours further east it would already be 1
        // June, 06:30.
        QTest::newRow("utc stays utc") << QJsonValue(u"2024-05-31T23:30:00Z"_s) << u"31 Mei 2024"_s
                                       << u"31 Mei 2024, 23:30"_s;
        // 02:15 at +07:00 is 19:15 UTC on the day before, which is 29 February in the leap year
        // 2024. The date alone follows UTC too.
        QTest::newRow("offset shown in utc") << QJsonValue(u"2024-03-01T02:15:00+07:00"_s) << u"29 Feb 2024"_s
                                             << u"29 Feb 2024, 19:15"_s;
        QTest::newRow("word unchanged") << QJsonValue(u"besok"_s) << u"besok"_s << u"besok"_s;
        QTest::newRow("empty") << QJsonValue(u""_s) << u"-"_s << u"-"_s;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << u"-"_s << u"-"_s;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << u"-"_s << u"-"_s;
        // An impossible day is not carried over into March.
        QTest::newRow("impossible day") << QJsonValue(u"2024-02-30"_s) << u"2024-02-30"_s << u"2024-02-30"_s;
        QTest::newRow("date with trailing junk") << QJsonValue(u"2024-12-01xyz"_s) << u"2024-12-01xyz"_s
                                                 << u"2024-12-01xyz"_s;
        QTest::newRow("impossible hour") << QJsonValue(u"2024-12-01 25:00"_s) << u"2024-12-01 25:00"_s
                                         << u"2024-12-01 25:00"_s;
        // A blank before the offset makes the whole text unreadable, while the offset without a
        // colon in the next row is accepted: 07:05 less seven hours is 00:05.
        QTest::newRow("blank before zone") << QJsonValue(u"2024-12-01T07:05:00 +07:00"_s)
                                           << u"2024-12-01T07:05:00 +07:00"_s << u"2024-12-01T07:05:00 +07:00"_s;
        QTest::newRow("compact offset") << QJsonValue(u"2024-12-01T07:05:00+0700"_s) << u"01 Des 2024"_s
                                        << u"01 Des 2024, 00:05"_s;
    }
    void dates()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, date);
        QFETCH(QString, dateTime);
        QCOMPARE(fmtDate(value), date);
        QCOMPARE(fmtDateTime(value), dateTime);
    }

    // Wall times are shown as written whatever the computer's zone, also one that daylight
    // saving skips or repeats there.
    void wallTimeIgnoresTheLocalZone()
    {
        const QByteArray previous = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        // The C library takes up a changed TZ for certain only after tzset, hence the call here
        // and again after restoring.
        tzset();
        // In Berlin the clock jumps from 02:00 to 03:00 on 31 March 2024, so 02:30 does not exist;
        // on 27 October 02:30 occurs twice. A conversion through local time could move either one.
        const QString skipped = fmtDateTime(QJsonValue(u"2024-03-31 02:30:00"_s));
        const QString repeated = fmtDateTime(QJsonValue(u"2024-10-27 02:30:00"_s));
        const QString utc = fmtDateTime(QJsonValue(u"2024-03-31T01:30:00Z"_s));
        // A null array means TZ was unset, which differs from set but empty. The restore comes
        // before the comparisons because a failing QCOMPARE leaves the function at once.
        if (previous.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", previous);
        tzset();
        QCOMPARE(skipped, u"31 Mar 2024, 02:30"_s);
        QCOMPARE(repeated, u"27 Okt 2024, 02:30"_s);
        QCOMPARE(utc, u"31 Mar 2024, 01:30"_s);
    }

    void compactNames_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");
        // Spaces alone count as no name, but spaces around a name are left in place.
        QTest::newRow("spaces only") << QJsonValue(u"   "_s) << u"-"_s;
        QTest::newRow("keeps spaces") << QJsonValue(u" Budi "_s) << u" Budi "_s;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << u"-"_s;
        QTest::newRow("number") << QJsonValue(42) << u"42"_s;
        // Fractions in their shortest form, never with the noise of 17 digits.
        QTest::newRow("percent with a fraction") << QJsonValue(1.1) << u"1.1"_s;
        QTest::newRow("quarter percent") << QJsonValue(12.25) << u"12.25"_s;
        // This sum is not the double nearest to 0.3, so even its shortest exact text needs 17
        // significant digits.
        QTest::newRow("sum with binary noise") << QJsonValue(0.1 + 0.2) << u"0.30000000000000004"_s;
        QTest::newRow("large fraction") << QJsonValue(153562.5) << u"153562.5"_s;
    }
    void compactNames()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        QCOMPARE(compactName(value), expected);
    }

    // What is shown of a number reads back to the very same number.
    void valueTextReadsBack()
    {
        for (const double value : {1.1, 12.25, 0.1 + 0.2, 153562.5, 1e-7, 123456789.123, 1e20, -2.5}) {
            const QString text = valueText(QJsonValue(value));
            // The documents' reader writes numbers the same way.
            QCOMPARE(plainText(QJsonValue(value)), text);
            bool ok = false;
            QCOMPARE(text.toDouble(&ok), value);
            QVERIFY(ok);
            // 19 is the length of 0.30000000000000004, the longest text here. Written out in full,
            // 1e20 would take 21 characters, so it has to use an exponent.
            QVERIFY2(text.size() <= 19, qPrintable(text));
        }
    }

    // Typed amounts follow Indonesian habit: the comma is the decimal mark and dots separate
    // thousands. Empty or unreadable input gives 0, with nothing to tell it from a typed zero.
    void amounts_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<double>("expected");
        QTest::newRow("indonesian decimal") << u"1.500,50"_s << 1500.50;
        // A dot before exactly three digits separates thousands. One digit after it, as in 150.5,
        // or four, as in 1.5000, makes it a decimal point.
        QTest::newRow("thousands dots") << u"150.000"_s << 150000.0;
        QTest::newRow("millions dots") << u"1.250.000"_s << 1250000.0;
        QTest::newRow("plain decimal") << u"150.5"_s << 150.5;
        QTest::newRow("comma decimal") << u"12,5"_s << 12.5;
        QTest::newRow("rupiah prefix") << u" Rp 75.000 "_s << 75000.0;
        QTest::newRow("rp prefix is case-sensitive") << u"rp 75000"_s << 0.0;
        QTest::newRow("plain") << u"250000"_s << 250000.0;
        QTest::newRow("empty") << u""_s << 0.0;
        QTest::newRow("word") << u"abc"_s << 0.0;
        QTest::newRow("four-digit group stays decimal") << u"1.5000"_s << 1.5;
        // The comma decides: the dot is dropped as a separator and the comma becomes the decimal
        // mark, so 1,500.50 turns into 1.50050.
        QTest::newRow("comma thousands with dot") << u"1,500.50"_s << 1.5005;
        QTest::newRow("negative") << u"-5000"_s << -5000.0;
        // Qt's text conversion accepts inf and nan as numbers, so they need a check of their own.
        QTest::newRow("infinity is no amount") << u"inf"_s << 0.0;
        QTest::newRow("nan is no amount") << u"nan"_s << 0.0;
        QTest::newRow("inner spaces") << u"1 500 000"_s << 1500000.0;
        QTest::newRow("no-break space after Rp") << u"Rp\u00A0150.000"_s << 150000.0;
        QTest::newRow("narrow no-break groups") << u"1\u202F500\u202F000"_s << 1500000.0;
        QTest::newRow("figure and ideographic spaces") << u"\u2007Rp\u3000 75.000\u2009"_s << 75000.0;
        QTest::newRow("tab and line break") << u"\t1.250.000\n"_s << 1250000.0;
    }
    void amounts()
    {
        QFETCH(QString, input);
        QFETCH(double, expected);
        QCOMPARE(parseAmount(input), expected);
    }

    void apiNumbers_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("expected");
        QTest::newRow("spaced integer text") << QJsonValue(u" 42 "_s) << true << 42.0;
        QTest::newRow("empty text") << QJsonValue(u""_s) << false << 0.0;
        QTest::newRow("exponent") << QJsonValue(u"1e3"_s) << true << 1000.0;
        QTest::newRow("bool") << QJsonValue(true) << false << 0.0;
        QTest::newRow("number") << QJsonValue(12.25) << true << 12.25;
        QTest::newRow("dot decimal") << QJsonValue(u"12.500"_s) << true << 12.5;
        QTest::newRow("word") << QJsonValue(u"dua"_s) << false << 0.0;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false << 0.0;
        QTest::newRow("object") << QJsonValue(QJsonObject{}) << false << 0.0;
        QTest::newRow("infinity word") << QJsonValue(u"Infinity"_s) << false << 0.0;
        // 1e999 is beyond the range of a double and counts as no number, not as infinity.
        QTest::newRow("overflowing exponent") << QJsonValue(u"1e999"_s) << false << 0.0;
        QTest::newRow("negative fraction") << QJsonValue(u"-0.75"_s) << true << -0.75;
    }
    void apiNumbers()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, present);
        QFETCH(double, expected);
        const auto number = apiNumber(value);
        // This comparison ends the row on a mismatch, so the optional is dereferenced below only
        // when it holds a value.
        QCOMPARE(number.has_value(), present);
        if (present)
            QCOMPARE(*number, expected);
    }
};

QTEST_GUILESS_MAIN(TestFormat)
#include "test_format.moc"
