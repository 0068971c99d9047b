// How the register reads its rows and what the patient detail shows of a record: the row key,
// the guardian cell, the right-click rule of the table and the detail's texts, sections and
// further fields.

#include "pages/patients/patient_detail_rules.h"
#include "pages/patients/patient_rows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Test columns store their values by metatype, so the optional row number has to be declared as
// one. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Text that does not parse gives an empty object instead of an error, so a typo in a test row
// shows up as a record without fields.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

// Each slot named with _data fills a table, and Qt Test runs the slot of the same name once for
// every row of it. The rules under test are plain functions on JSON, so no portal or model is set
// up here.
class TestPatientRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void patientKey_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("key");
        // The record number is trimmed and wins over the id, which would have given "7".
        QTest::newRow("record number") << json(R"({"no_rm":" 240001 ","id":7})") << u"240001"_s;
        QTest::newRow("numeric record number") << json(R"({"no_rm":240001})") << u"240001"_s;
        QTest::newRow("no record number: the id") << json(R"({"id":7})") << u"7"_s;
        // Null counts as missing, so the id takes over, and it is trimmed like the record number.
        QTest::newRow("null record number: the id") << json(R"({"no_rm":null,"id":" x9 "})") << u"x9"_s;
        // Only a missing or null record number falls back to the id. An empty text is a value of
        // its own and leaves the row without a key, even though id 7 is there.
        QTest::newRow("empty record number stays empty") << json(R"({"no_rm":"","id":7})") << QString();
        QTest::newRow("nothing") << json(R"({"nama_pasien":"A"})") << QString();
    }
    void patientKey()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QString, key);
        QCOMPARE(PatientRows::patientKey(row), key);
    }

    void guardian_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("cell");
        // The portal's guardian hides the named one, so Sri does not appear.
        QTest::newRow("the portal's own guardian")
            << json(
                   R"({"display_guardian":"Budi","display_guardian_relation":"Paman","penanggung_jawab":"Sri"})")
            << u"Budi \u00B7 Paman"_s;
        // Name and relation fall back separately: the name stays Budi while the relation comes
        // from status_pj.
        QTest::newRow("portal guardian without relation falls to status_pj")
            << json(R"({"display_guardian":"Budi","penanggung_jawab":"Sri","status_pj":"Ibu"})")
            << u"Budi \u00B7 Ibu"_s;
        // A dash as the portal's guardian means no guardian, and its relation goes with it: the
        // cell takes Nenek from status_pj, not Ayah.
        QTest::newRow("dash guardian: the named one")
            << json(
                   R"({"display_guardian":"-","display_guardian_relation":"Ayah","penanggung_jawab":"Sri Wahyuni","status_pj":"Nenek"})")
            << u"Sri Wahyuni \u00B7 Nenek"_s;
        QTest::newRow("guardian without relation") << json(R"({"penanggung_jawab":"Sri"})") << u"Sri"_s;
        // The dash is no name, so the mother's is used, but status_pj still gives the relation.
        // The cell reads Wali where the mother alone would read Ibu.
        QTest::newRow("a dash guardian counts for the relation")
            << json(R"({"penanggung_jawab":"-","status_pj":"Wali","nama_ibu":"Dewi"})")
            << u"Dewi \u00B7 Wali"_s;
        // With no guardian and no status_pj, the relation comes from whose name was found.
        QTest::newRow("only the father") << json(R"({"nama_ayah":" Agus "})") << u"Agus \u00B7 Ayah"_s;
        QTest::newRow("only the mother")
            << json(R"({"nama_ibu":"Dewi Lestari"})") << u"Dewi Lestari \u00B7 Ibu"_s;
        QTest::newRow("the patient") << json(R"({"nama_pasien":"Raka"})") << u"Raka \u00B7 Pasien"_s;
        QTest::newRow("nobody") << json(R"({"no_rm":"1"})") << u"-"_s;
    }
    void guardian()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QString, cell);
        QCOMPARE(PatientRows::guardianText(row), cell);
    }

    // The heights count from the top of the table with a heading of 52 and rows of 58, so row n
    // covers 52 + 58 * n up to, but not including, 52 + 58 * (n + 1).
    void rightClickFindsTheRow_data()
    {
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("rows");
        QTest::addColumn<std::optional<int>>("row");
        QTest::newRow("on the heading") << 51.0 << 5 << std::optional<int>();
        QTest::newRow("first pixel of the first row") << 52.0 << 5 << std::optional<int>(0);
        // The second row starts at 52 + 58 = 110, so 109.9 still belongs to row 0.
        QTest::newRow("last pixel of the first row") << 109.9 << 5 << std::optional<int>(0);
        QTest::newRow("start of row 3") << 52.0 + 58 * 3 << 5 << std::optional<int>(3);
        QTest::newRow("last row") << 52.0 + 58 * 4 + 57 << 5 << std::optional<int>(4);
        // Five rows end at 52 + 290 = 342, and that height is already outside; the case before it,
        // 341, is the last one inside.
        QTest::newRow("below the last row") << 52.0 + 58 * 5 << 5 << std::optional<int>();
        // Height 60 would fall in row 0 if the number of rows were not checked.
        QTest::newRow("no rows") << 60.0 << 0 << std::optional<int>();
        // Plain truncation would fail here: (-4 - 52) / 58 is about -0.97, which cuts to 0 and
        // would name the first row.
        QTest::newRow("above the table") << -4.0 << 5 << std::optional<int>();
    }
    void rightClickFindsTheRow()
    {
        QFETCH(double, y);
        QFETCH(int, rows);
        QFETCH(std::optional<int>, row);
        QCOMPARE(PatientRows::rowAtHeight(y, rows), row);
    }

    void detailTexts_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("trimmed") << QJsonValue(u"  Bandung "_s) << u"tempat_lahir"_s << u"Bandung"_s;
        // Blanks are cut before the word is compared, and the case below shows that upper or lower
        // case does not matter.
        QTest::newRow("null word with blanks") << QJsonValue(u" null "_s) << u"agama"_s << u"-"_s;
        QTest::newRow("NULL word") << QJsonValue(u"NULL"_s) << u"agama"_s << u"-"_s;
        QTest::newRow("zero date") << QJsonValue(u"0000-00-00"_s) << u"tgl_lahir_ayah"_s << u"-"_s;
        QTest::newRow("json null") << QJsonValue(QJsonValue::Null) << u"agama"_s << u"-"_s;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << u"agama"_s << u"-"_s;
        // The detail leaves dates in the portal's form, while the table writes the same date as
        // "05 Agu 2019".
        QTest::newRow("date kept as sent")
            << QJsonValue(u"2019-08-05"_s) << u"tgl_lahir"_s << u"2019-08-05"_s;
        QTest::newRow("number") << QJsonValue(42) << u"id"_s << u"42"_s;
        // The allergy keys turn 1 into Ya and 0 into Tidak, whether sent as text or as number. Any
        // other word passes unchanged, and a 1 under another key such as anak_ke_ibu stays 1.
        QTest::newRow("drug allergy yes") << QJsonValue(u"1"_s) << u"al_obt"_s << u"Ya"_s;
        QTest::newRow("food allergy no, as a number") << QJsonValue(0) << u"al_mkn"_s << u"Tidak"_s;
        QTest::newRow("air allergy other word") << QJsonValue(u"kadang"_s) << u"al_udr"_s << u"kadang"_s;
        QTest::newRow("1 elsewhere is 1") << QJsonValue(u"1"_s) << u"anak_ke_ibu"_s << u"1"_s;
    }
    void detailTexts()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, key);
        QFETCH(QString, shown);
        // An undefined value stands for a key that is not there, so the record stays empty; a JSON
        // null is inserted as a real member. Both must show a dash.
        QJsonObject record;
        if (!value.isUndefined())
            record.insert(key, value);
        QCOMPARE(PatientDetail::displayText(record, key), shown);
    }

    // The patient's number comes first, then the father's, then the mother's. A number is skipped
    // by the same blank rules as the detail texts, so " null " and even a zero date count as no
    // number.
    void primaryContact_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("contact");
        QTest::newRow("the patient's")
            << json(R"({"no_telp":"0812","telp_ayah":"0813"})") << u"0812 (Pasien)"_s;
        QTest::newRow("the father's")
            << json(R"({"no_telp":" null ","telp_ayah":"0813","telp_ibu":"0814"})") << u"0813 (Ayah)"_s;
        QTest::newRow("the mother's") << json(R"({"no_telp":"","telp_ibu":"0814"})") << u"0814 (Ibu)"_s;
        QTest::newRow("none") << json(R"({"no_telp":"0000-00-00"})") << u"-"_s;
    }
    void primaryContact()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, contact);
        QCOMPARE(PatientDetail::primaryContact(record), contact);
    }

    // Sections and rows are fixed and do not depend on what the record holds: three filled fields
    // still give all seven sections.
    void sectionsShowEveryRowInOrder()
    {
        const QList<PatientDetail::Section> sections =
            PatientDetail::sections(json(R"({"no_rm":"240004","al_obt":"1","nama_ibu":"Indah"})"));
        QStringList titles;
        int rows = 0;
        for (const PatientDetail::Section &section : sections) {
            titles.append(section.title);
            rows += int(section.fields.size());
        }
        QCOMPARE(titles, (QStringList{u"Identitas Pasien"_s, u"Alamat & Kontak"_s, u"Penanggung Jawab"_s,
                                      u"Pembayaran & Jaminan"_s, u"Alergi & Catatan"_s, u"Data Ayah"_s,
                                      u"Data Ibu"_s}));
        // One term for each section in the order of the titles, 53 rows in all.
        QCOMPARE(rows, 13 + 7 + 2 + 2 + 7 + 11 + 11);
        // The record has no id, and its row stays with a dash instead of dropping out, which keeps
        // the positions checked below stable.
        QCOMPARE(sections.at(0).fields.at(0), (PatientDetail::Field{u"ID Internal RM"_s, u"-"_s}));
        QCOMPARE(sections.at(0).fields.at(1), (PatientDetail::Field{u"No. RM"_s, u"240004"_s}));
        QCOMPARE(sections.at(4).fields.at(5), (PatientDetail::Field{u"Alergi Obat"_s, u"Ya"_s}));
        QCOMPARE(sections.at(6).fields.at(0), (PatientDetail::Field{u"Nama Ibu"_s, u"Indah"_s}));
    }

    // The record mixes fields the detail already shows elsewhere, secrets such as password and
    // token, blank values, a list and a nested object; none of these may come back. What remains
    // is trimmed and gets a readable label.
    void extraFieldsShowOnlyWhatIsWorthShowing()
    {
        QJsonObject record = json(R"({
            "no_rm": "240004", "display_guardian": "Budi", "display_guardian_relation": "Ayah",
            "golongan_darah": " O ", "berat_badan_kg": 18.5, "zona": "utara", "Zona_lama": "barat",
            "password": "rahasia", "password_hash": "x", "token": "t", "remember_token": "r",
            "kosong": "  ", "nol": "0000-00-00", "tidak_ada": null, "kata_null": "Null",
            "riwayat": [1, 2], "alamat_lengkap": {"jalan": "Melati"}, "__x__y_": "v", "aktif": true,
            "nomor_kartu": "A1", "nomor_KTP": "327"
        })");
        // The order follows the labels, not the keys: as a key "Zona_lama" sorts before "zona",
        // but "Zona" comes before "Zona Lama". "Nomor KTP" precedes "Nomor Kartu" because T has a
        // lower code than a.
        const QList<PatientDetail::Field> fields = PatientDetail::extraFields(record);
        // Sorted by character code: upper-case labels before lower-case ones.
        QCOMPARE(fields, (QList<PatientDetail::Field>{{u"Aktif"_s, u"true"_s},
                                                      {u"Berat Badan Kg"_s, u"18.5"_s},
                                                      {u"Golongan Darah"_s, u"O"_s},
                                                      {u"Nomor KTP"_s, u"327"_s},
                                                      {u"Nomor Kartu"_s, u"A1"_s},
                                                      {u"X Y"_s, u"v"_s},
                                                      {u"Zona"_s, u"utara"_s},
                                                      {u"Zona Lama"_s, u"barat"_s}}));
    }

    // The key is split at underscores and empty parts are dropped. Only the first letter of a part
    // is raised; the rest is left alone, so KTP does not become Ktp.
    void humanizeKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("two words") << u"golongan_darah"_s << u"Golongan Darah"_s;
        QTest::newRow("one-letter part") << u"rt_a_rw"_s << u"Rt A Rw"_s;
        QTest::newRow("empty parts dropped") << u"__no__bpjs_"_s << u"No Bpjs"_s;
        QTest::newRow("rest of a part kept") << u"nomor_KTP_lama"_s << u"Nomor KTP Lama"_s;
    }
    void humanizeKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(PatientDetail::humanizeKey(key), label);
    }
};

// The rules need no widgets, so a core application without a display is enough. The moc include
// must follow because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestPatientRules)
#include "test_patient_rules.moc"
