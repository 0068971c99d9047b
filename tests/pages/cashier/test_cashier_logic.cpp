/*
 * Feeds plain values into the cashier functions and checks what comes back, with no window,
 * network or event loop involved. Most checks run from what a cashier types, through a SaleForm
 * and salePayload, to the JSON that is sent, and then through orderedSaleBody, which settles the
 * order of its keys. The rest cover merging and pricing cart lines, searching the catalogue,
 * collecting certificate names, and turning settings into form texts and back. Each test builds
 * its own input, so the tests share no state and can run in any order. Functions ending in _data
 * fill the table of rows for the test of the same name.
 */
#include "pages/cashier/cashier_logic.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace Cashier;

namespace {

// The id is a QJsonValue and not an int so that a test can pass the number 11 or the text "11" for
// the same service. The price defaults to 100000 for tests that do not look at it.
QJsonObject service(const QJsonValue &id, const QString &code, const QJsonValue &price = 100000)
{
    return {{u"id"_s, id},
            {u"service_code"_s, code},
            {u"service_name"_s, QString(u"Layanan "_s + code)},
            {u"base_price"_s, price}};
}

} // namespace

class TestCashierLogic : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first three columns hold texts as typed, the last three the numbers expected in the
    // payload. Nothing is refused: a text that cannot be read is sent as 0.
    void payloadReadsTypedAmounts_data()
    {
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("points");
        QTest::addColumn<double>("sentPercent");
        QTest::addColumn<double>("sentAmount");
        QTest::addColumn<qint64>("sentPoints");
        QTest::newRow("empty") << QString() << QString() << QString() << 0.0 << 0.0 << qint64(0);
        // Dots followed by three digits are thousands groups, so "Rp 1.250.000" becomes 1250000
        // and not 1.25.
        QTest::newRow("rupiah with dot groups")
            << u"0"_s << u"Rp 1.250.000"_s << u"0"_s << 0.0 << 1250000.0 << qint64(0);
        // The comma is the decimal sign here. In "Rp1.500,50" the dot is therefore a group and the
        // comma starts the fraction, which gives 1500.5.
        QTest::newRow("comma decimal") << u"1,5"_s << u"Rp1.500,50"_s << u""_s << 1.5 << 1500.5 << qint64(0);
        // One digit after the dot is no thousands group, so "150.5" stays 150.5 and does not
        // become 1505.
        QTest::newRow("dot decimal stays") << u"12.5"_s << u"150.5"_s << u"7"_s << 12.5 << 150.5 << qint64(7);
        QTest::newRow("letters") << u"abc"_s << u"Rp"_s << u"poin"_s << 0.0 << 0.0 << qint64(0);
        // Points are whole numbers made of the digits alone: "1.000 poin" drops the dot and the
        // word and leaves 1000.
        QTest::newRow("points with dots and words")
            << u""_s << u""_s << u"1.000 poin"_s << 0.0 << 0.0 << qint64(1000);
        // Because only digits count for points, the minus is dropped and "-25" is sent as 25, so a
        // typed sign cannot produce a negative redemption.
        QTest::newRow("negative sign is no digit") << u""_s << u""_s << u"-25"_s << 0.0 << 0.0 << qint64(25);
        // These 23 digits do not fit a qint64, whose largest value has 19. The result is 0, not
        // the largest value and not a wrapped one.
        QTest::newRow("points beyond 64 bits")
            << u""_s << u""_s << u"99999999999999999999999"_s << 0.0 << 0.0 << qint64(0);
    }

    void payloadReadsTypedAmounts()
    {
        QFETCH(QString, percent);
        QFETCH(QString, amount);
        QFETCH(QString, points);
        QFETCH(double, sentPercent);
        QFETCH(double, sentAmount);
        QFETCH(qint64, sentPoints);
        // Only the three typed fields are set. The form has no patient and no cart, and
        // salePayload still has to build a body from it.
        SaleForm form;
        form.discountPercent = percent;
        form.discountAmount = amount;
        form.pointsRedeem = points;
        const QJsonObject body = salePayload(u"quote"_s, form);
        QCOMPARE(body.value(u"manual_discount_percent"_s).toDouble(), sentPercent);
        QCOMPARE(body.value(u"manual_discount_amount"_s).toDouble(), sentAmount);
        QCOMPARE(body.value(u"points_redeem"_s).toInteger(), sentPoints);
    }

    void payloadCarriesTheSaleAndDueDateOnlyForInstallments()
    {
        SaleForm form;
        form.noRm = u"000812"_s;
        form.patientName = u"Alya Putri Ramadhani"_s;
        // The second line has neither id nor code, which leads to the two nulls expected in the
        // items below.
        form.cart = {CartLine{service(11, u"TW-01"_s), 2},
                     CartLine{QJsonObject{{u"service_name"_s, u"Tanpa kode"_s}}, 1}};
        form.voucherCode = u"  HEMAT10 "_s;
        form.notes = u"  bayar di muka \n"_s;
        form.shiftCode = u"PAGI"_s;
        // The date is set while the transaction type still has its default, LUNAS, so the first
        // payload shows that a date alone does not bring in due_at.
        form.dueDate = QDate(2026, 9, 3);

        const QJsonObject lunas = salePayload(u"checkout"_s, form);
        QCOMPARE(lunas.value(u"action"_s), QJsonValue(u"checkout"_s));
        QCOMPARE(lunas.value(u"use_sktm"_s), QJsonValue(true));
        QCOMPARE(lunas.value(u"voucher_code"_s), QJsonValue(u"HEMAT10"_s));
        QCOMPARE(lunas.value(u"notes"_s), QJsonValue(u"bayar di muka"_s));
        QCOMPARE(lunas.value(u"transaction_type"_s), QJsonValue(u"LUNAS"_s));
        QVERIFY(!lunas.contains(u"due_at"_s));
        // Ids and codes go as the catalogue has them; a missing one is sent as null.
        QCOMPARE(lunas.value(u"items"_s).toArray(),
                 (QJsonArray{QJsonObject{{u"service_catalog_id"_s, 11},
                                         {u"service_code"_s, u"TW-01"_s},
                                         {u"quantity"_s, 2}},
                             QJsonObject{{u"service_catalog_id"_s, QJsonValue::Null},
                                         {u"service_code"_s, QJsonValue::Null},
                                         {u"quantity"_s, 1}}}));

        form.transactionType = u"CICILAN"_s;
        QCOMPARE(salePayload(u"checkout"_s, form).value(u"due_at"_s), QJsonValue(u"2026-09-03"_s));
        // The reverse case: the type is CICILAN but there is no date, and the key is left out
        // instead of being sent as null.
        form.dueDate.reset();
        QVERIFY(!salePayload(u"checkout"_s, form).contains(u"due_at"_s));
        // The year is padded to four digits, so 987 becomes 0987 and the text keeps its fixed
        // width.
        QCOMPARE(ymd(QDate(987, 1, 2)), u"0987-01-02"_s);
    }

    void payloadGoesOutInTheDocumentedKeyOrder()
    {
        SaleForm form;
        form.noRm = u"000812"_s;
        form.cart = {CartLine{service(11, u"TW-01"_s), 2}};
        form.transactionType = u"CICILAN"_s;
        form.dueDate = QDate(2026, 9, 3);
        QJsonObject payload = salePayload(u"checkout"_s, form);
        // salePayload adds no payments; they are inserted afterwards. orderedSaleBody must still
        // place them, after the notes.
        payload.insert(u"payments"_s, QJsonArray{QJsonObject{{u"method"_s, u"CASH"_s}, {u"amount"_s, 50000}}});

        const JsonBody body = orderedSaleBody(payload);
        QCOMPARE(body.keys(), (QStringList{u"action"_s, u"no_rm"_s, u"patient_name"_s, u"use_sktm"_s, u"items"_s,
                                           u"manual_discount_percent"_s, u"manual_discount_amount"_s,
                                           u"voucher_code"_s, u"points_redeem"_s, u"transaction_type"_s,
                                           u"due_at"_s, u"shift_code"_s, u"notes"_s, u"payments"_s}));
        // QJsonObject keeps its keys sorted, so reading the text back would hide the order. The
        // nested objects are therefore checked in the raw bytes: sorted keys would put quantity
        // before service_catalog_id and amount before method.
        const QByteArray json = body.toJson();
        QVERIFY(json.contains("\"items\":[{\"service_catalog_id\":11,\"service_code\":\"TW-01\",\"quantity\":2}]"));
        QVERIFY(json.contains("\"payments\":[{\"method\":\"CASH\",\"amount\":50000}]"));
        // Ordering changes nothing of what is sent.
        QCOMPARE(QJsonDocument::fromJson(json).object(), payload);
    }

    // addService returns the index of the line that received the service, whether that line is new
    // or already there.
    void sameServiceMergesWhetherItsIdIsANumberOrText()
    {
        QList<CartLine> cart;
        QCOMPARE(addService(cart, service(11, u"TW-01"_s)), 0);
        QCOMPARE(addService(cart, service(12, u"OT-01"_s)), 1);
        // The text "11" finds the line with the number 11, so index 0 comes back, the cart keeps
        // two lines and the first one's quantity rises from 1 to 2.
        QCOMPARE(addService(cart, service(u"11"_s, u"TW-01"_s)), 0);
        QCOMPARE(cart.size(), 2);
        QCOMPARE(cart.at(0).quantity, 2);
        // The first record stays the line's service.
        QCOMPARE(cart.at(0).service.value(u"id"_s), QJsonValue(11));
        // The text "12.5" is not cut down to 12. It gets a third line at index 2 and is not added
        // to service 12.
        QCOMPARE(addService(cart, service(u"12.5"_s, u"X"_s)), 2);
    }

    void pricesReadNumbersAndNumericTexts_data()
    {
        QTest::addColumn<QJsonValue>("price");
        QTest::addColumn<double>("read");
        QTest::newRow("number") << QJsonValue(175000) << 175000.0;
        QTest::newRow("decimal text") << QJsonValue(u"200000.00"_s) << 200000.0;
        QTest::newRow("text with blanks") << QJsonValue(u" 150000 "_s) << 150000.0;
        QTest::newRow("words") << QJsonValue(u"gratis"_s) << 0.0;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 0.0;
    }

    void pricesReadNumbersAndNumericTexts()
    {
        QFETCH(QJsonValue, price);
        QFETCH(double, read);
        QJsonObject record{{u"id"_s, 1}};
        // Undefined stands for a record without the key, so nothing is inserted and price() has to
        // cope with a missing base_price.
        if (!price.isUndefined())
            record.insert(u"base_price"_s, price);
        const CartLine line{record, 3};
        QCOMPARE(line.price(), read);
        // The gross is the price times the quantity of 3, for example 175000 gives 525000. An
        // unreadable price gives 0 here too.
        QCOMPARE(line.gross(), read * 3);
    }

    void serviceFilterIgnoresCaseOverNameCodeAndType()
    {
        const QList<QJsonObject> services{
            QJsonObject{{u"service_name"_s, u"Terapi Wicara"_s},
                        {u"service_code"_s, u"tw-01"_s},
                        {u"service_type_label"_s, u"Terapi"_s}},
            QJsonObject{{u"service_name"_s, u"Paket 8 Sesi"_s},
                        {u"service_code"_s, u"PKT-8"_s},
                        {u"service_type_label"_s, u"Paket Hemat"_s}},
            QJsonObject{{u"service_name"_s, u"Asesmen"_s}, {u"service_code"_s, 31}},
        };
        const auto names = [](const QList<QJsonObject> &list) {
            QStringList out;
            for (const QJsonObject &s : list)
                out << s.value(u"service_name"_s).toString();
            return out;
        };
        // A search of blanks only counts as no search: the whole list comes back in its own order.
        QCOMPARE(names(filterServices(services, u"  "_s)),
                 (QStringList{u"Terapi Wicara"_s, u"Paket 8 Sesi"_s, u"Asesmen"_s}));
        // The search is in capitals and the stored code in small letters, so this hit depends on
        // ignoring case on both sides.
        QCOMPARE(names(filterServices(services, u"TW-0"_s)), QStringList{u"Terapi Wicara"_s});
        // "Hemat" stands only in the type label, which shows that this field is searched as well.
        QCOMPARE(names(filterServices(services, u"HEMAT"_s)), QStringList{u"Paket 8 Sesi"_s});
        // The word occurs in both the name and the type of one service, and that service is still
        // listed once.
        QCOMPARE(names(filterServices(services, u"terapi"_s)), QStringList{u"Terapi Wicara"_s});
        // This code is stored as the number 31 and not as text; it must be turned into text before
        // it is compared. The record has no type label either.
        QCOMPARE(names(filterServices(services, u"31"_s)), QStringList{u"Asesmen"_s});
        QVERIFY(filterServices(services, u"renang"_s).isEmpty());
    }

    void sktmNamesAreUniqueAndSkipBlanks()
    {
        // The input mixes a blank name, a repeated name, an entry without a name and a certificate
        // whose services are a text instead of an array. All of these are passed over without
        // losing the good names.
        const QJsonArray certificates{
            QJsonObject{{u"services"_s, QJsonArray{QJsonObject{{u"service_name"_s, u"Terapi Wicara"_s}},
                                                   QJsonObject{{u"service_name"_s, u"  "_s}},
                                                   QJsonObject{{u"service_name"_s, u"Okupasi Terapi"_s}}}}},
            QJsonObject{{u"services"_s, QJsonArray{QJsonObject{{u"service_name"_s, u"Terapi Wicara"_s}},
                                                   QJsonObject{{u"service_id"_s, 4}}}}},
            QJsonObject{{u"services"_s, u"rusak"_s}},
        };
        // Names keep the order of their first appearance; they are not sorted.
        QCOMPARE(sktmServiceNames(certificates), (QStringList{u"Terapi Wicara"_s, u"Okupasi Terapi"_s}));
        QVERIFY(sktmServiceNames(QJsonValue()).isEmpty());
    }

    void asIntReadsTheSettingsLeniently_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("fallback");
        QTest::addColumn<qint64>("read");
        // The fraction is cut off, not rounded: 7.9 is read as 7.
        QTest::newRow("number") << QJsonValue(7.9) << qint64(0) << qint64(7);
        QTest::newRow("integer text") << QJsonValue(u"12"_s) << qint64(0) << qint64(12);
        QTest::newRow("decimal text") << QJsonValue(u"1000.75"_s) << qint64(0) << qint64(1000);
        // The fallback is 4 and not 0 in this row and the next two, so a function that simply
        // returned 0 for unreadable values would be caught.
        QTest::newRow("words") << QJsonValue(u"empat"_s) << qint64(4) << qint64(4);
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << qint64(4) << qint64(4);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(4) << qint64(4);
        // A boolean is not taken for a number: true gives the fallback 0 and not 1.
        QTest::newRow("boolean") << QJsonValue(true) << qint64(0) << qint64(0);
        // 1e30 is a valid JSON number but far beyond a qint64, so the fallback 3 is returned and
        // no out-of-range conversion shows through.
        QTest::newRow("huge") << QJsonValue(1e30) << qint64(3) << qint64(3);
    }

    void asIntReadsTheSettingsLeniently()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, fallback);
        QFETCH(qint64, read);
        QCOMPARE(asInt(value, fallback), read);
    }

    void pointsSwitchStartsOnOnlyForOne_data()
    {
        QTest::addColumn<QJsonValue>("flag");
        QTest::addColumn<bool>("on");
        QTest::newRow("number 1") << QJsonValue(1) << true;
        QTest::newRow("text 1") << QJsonValue(u"1"_s) << true;
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("2") << QJsonValue(2) << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    }

    void pointsSwitchStartsOnOnlyForOne()
    {
        QFETCH(QJsonValue, flag);
        QFETCH(bool, on);
        QJsonObject settings;
        if (!flag.isUndefined())
            settings.insert(u"points_enabled"_s, flag);
        // The form's switch and the separate function pointsEnabled read the same flag and must
        // agree, so each row checks both.
        QCOMPARE(PointSettings::fromSettings(settings).enabled, on);
        QCOMPARE(pointsEnabled(settings), on);
    }

    void settingsStartFromTheirDefaultsAndSaveCleanValues()
    {
        const PointSettings empty = PointSettings::fromSettings({});
        QCOMPARE(empty.transactionPrefix, u"TRX"_s);
        QCOMPARE(empty.transactionDigits, u"4"_s);
        QCOMPARE(empty.value, u"0"_s);
        // A prefix of blanks counts as missing and is replaced by the default. Without that,
        // receipts would start with spaces.
        QCOMPARE(PointSettings::fromSettings({{u"transaction_prefix"_s, u"   "_s}}).transactionPrefix,
                 u"TRX"_s);
        QCOMPARE(PointSettings::fromSettings(
                     {{u"transaction_prefix"_s, u"KWT"_s}, {u"transaction_digits"_s, u"6"_s}})
                     .transactionDigits,
                 u"6"_s);

        // The fields hold the texts of the form. body() turns them into numbers by the digits they
        // contain: "Rp 1.000" becomes 1000, "100.000" becomes 100000 and "10 poin" becomes 10.
        PointSettings typed;
        typed.enabled = true;
        typed.value = u"Rp 1.000"_s;
        typed.basis = u"100.000"_s;
        typed.earn = u"10 poin"_s;
        // The prefix is trimmed and put in capitals on saving, so this text is sent as "KWT-". The
        // hyphen is kept.
        typed.transactionPrefix = u"  kwt- "_s;
        typed.transactionDigits = u""_s;
        // The keys are compared as an ordered list, because the comparison of the whole object
        // that follows does not see their order.
        QCOMPARE(typed.body().keys(),
                 (QStringList{u"action"_s, u"points_enabled"_s, u"point_value_rupiah"_s, u"earn_basis_rupiah"_s,
                              u"earn_points"_s, u"transaction_prefix"_s, u"transaction_digits"_s}));
        QCOMPARE(typed.body().toObject(), (QJsonObject{{u"action"_s, u"settings"_s},
                                            {u"points_enabled"_s, true},
                                            {u"point_value_rupiah"_s, 1000},
                                            {u"earn_basis_rupiah"_s, 100000},
                                            {u"earn_points"_s, 10},
                                            {u"transaction_prefix"_s, u"KWT-"_s},
                                            {u"transaction_digits"_s, 0}}));
        typed.transactionPrefix.clear();
        QCOMPARE(typed.body().value(u"transaction_prefix"_s), QJsonValue(u""_s));
    }
};

// The guiless main creates a QCoreApplication only, so the tests run without a display. The moc
// file is included at the end because the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCashierLogic)
#include "test_cashier_logic.moc"
