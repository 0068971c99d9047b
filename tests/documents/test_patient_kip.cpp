// The patient card: its identity (token, key, payload), its texts, and the files it becomes,
// read back from outside with zbarimg and pdftoppm as a scanner and a printer would.

#include "core/platform/user_folders.h"
#include "core/state_error.h"
#include "documents/patient_kib_card.h"
#include "documents/patient_kip_identity.h"
#include "documents/patient_kip_printing.h"
#include "pdf_text.h"
#include "support/task_runner.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// An INI file in a temporary folder in place of the user's preferences.
PatientKipIdentityStore storeAt(const QString &file)
{
    // The lambda copies the path, so the store may call it after this function has returned. Each
    // call hands out a new QSettings, whose destructor writes pending changes to the file.
    return PatientKipIdentityStore([file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); });
}

// The record number is passed on unchanged, so blanks and letter case reach the code under test
// exactly as a test wrote them.
PatientKipData patient(const QString &recordNumber, const QString &name = u"Salsa Kusuma"_s)
{
    PatientKipData data;
    data.patientId = u"4"_s;
    data.medicalRecordNumber = recordNumber;
    data.patientName = name;
    data.birthDate = u"2019-08-05"_s;
    data.phone = u"0812-3456-7890"_s;
    return data;
}

// Runs the store's task to its end and unwraps the identity. On failure it logs the reason and
// returns an identity built from empty strings, so the caller's token check fails there and an
// empty result is never dereferenced.
PatientKipIdentity ensured(const PatientKipIdentityStore &store, const QString &clinic, const PatientKipData &data)
{
    const TaskResult<PatientKipIdentity> result = runTask(store.ensure(clinic, data));
    if (!result.ok()) {
        if (const auto error = failureAs<StateError>(result))
            qWarning() << "ensure failed:" << error->message();
        return PatientKipIdentity({}, {}, {});
    }
    return *result.value;
}

// What a scanner reads from a picture file: zbarimg's decoded texts, one per code found.
QStringList scan(const QString &imagePath)
{
    QProcess zbar;
    // With --raw the text comes without the code type in front, so a line can be compared directly
    // with a payload.
    zbar.start(u"zbarimg"_s, {u"--raw"_s, u"-q"_s, imagePath});
    if (!zbar.waitForFinished(30000))
        return {u"<zbarimg did not finish>"_s};
    // Each decoded text ends with a newline, and the empty piece after the last one is dropped. A
    // picture without a code gives an empty list and one with two codes gives two entries, so
    // comparing with a one-element list also proves that there is exactly one code.
    return QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// An existing file is truncated first. The QFile is closed on return, so an external program
// started afterwards can read what was written.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Seven characters of prefix and 32 upper-case hex digits, 39 in all. The anchors reject anything
// before or after them.
const QRegularExpression standardToken(u"^NV-PAT-[0-9A-F]{32}$"_s);

} // namespace

// Qt Test runs initTestCase first, then the slots in the order they are declared, and a slot with
// a _data partner once for each row. The tests share only the temporary folder and stay
// independent by using different file names in it, so a new test needs names of its own.
class TestPatientKip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failure here stops the whole run, so a missing tool is reported once with its remedy
    // instead of as many failed scans.
    void initTestCase()
    {
        // Moves Qt's standard settings and data locations to test folders, away from the user's
        // own.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty(),
                 "zbarimg is missing: run scripts/bootstrap (Debian package zbar-tools)");
        QVERIFY2(!QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty(),
                 "pdftoppm is missing: run scripts/bootstrap (Debian package poppler-utils)");
    }

    // --- Identity ------------------------------------------------------------------------------

    void firstEnsureStoresOneTokenThatLaterCallsReuse()
    {
        const QString file = m_dir.filePath(u"first.ini"_s);
        const PatientKipIdentityStore store = storeAt(file);

        // The clinic code is trimmed and upper-cased, but the record number is only trimmed: "
        // abc1 " becomes ABC1 and " rm-001 " stays in small letters as rm-001.
        const PatientKipIdentity first = ensured(store, u" abc1 "_s, patient(u" rm-001 "_s));
        QVERIFY2(standardToken.match(first.token()).hasMatch(), qPrintable(first.token()));
        QCOMPARE(first.token().size(), 39);
        QCOMPARE(first.clinicId(), u"ABC1"_s);
        QCOMPARE(first.medicalRecordNumber(), u"rm-001"_s);
        {
            QSettings stored(file, QSettings::IniFormat);
            QCOMPARE(stored.allKeys().size(), 1);
            // In the key the record number is upper-cased too. That is why rm-001 and RM-001 find
            // the same entry although each identity keeps its own spelling.
            QCOMPARE(stored.value(u"nolvari_kip_token_v1:ABC1:RM-001"_s).toString(), first.token());
        }

        // The same patient again, and written in capitals: one token, no second entry, but each
        // payload carries the record number as it was given.
        const QDateTime written = QFileInfo(file).lastModified();
        const PatientKipIdentity again = ensured(store, u"ABC1"_s, patient(u"rm-001"_s));
        const PatientKipIdentity upper = ensured(store, u"abc1"_s, patient(u"RM-001"_s));
        QCOMPARE(again.token(), first.token());
        QCOMPARE(upper.token(), first.token());
        // An unchanged modification time shows that finding an existing token does not write the
        // preferences again.
        QCOMPARE(QFileInfo(file).lastModified(), written);
        QCOMPARE(QSettings(file, QSettings::IniFormat).allKeys().size(), 1);
        // The payload is four fields joined by bars: a fixed mark, the clinic code, the record
        // number as given and the token.
        QCOMPARE(again.digitalPayload(), u"NV-KIP|ABC1|rm-001|"_s + first.token());
        QCOMPARE(upper.digitalPayload(), u"NV-KIP|ABC1|RM-001|"_s + first.token());

        // Another clinic or another patient gets a token of its own.
        const PatientKipIdentity otherClinic = ensured(store, u"XYZ9"_s, patient(u"rm-001"_s));
        const PatientKipIdentity otherPatient = ensured(store, u"abc1"_s, patient(u"rm-002"_s));
        QVERIFY(otherClinic.token() != first.token());
        QVERIFY(otherPatient.token() != first.token());
        // The three entries are ABC1 with RM-001, XYZ9 with RM-001 and ABC1 with RM-002, so both
        // parts of the key count.
        QCOMPARE(QSettings(file, QSettings::IniFormat).allKeys().size(), 3);
    }

    void storedValueIsUsedTrimmedAndBlanksAreReplaced_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected"); // empty: a new standard token
        QTest::newRow("blanks only") << u"   "_s << QString();
        QTest::newRow("empty") << QString() << QString();
        // A stored token need not have the standard form. Whatever is left after trimming is used,
        // so cards with older tokens keep their value.
        QTest::newRow("older form, trimmed") << u"  NV-OLD-77 "_s << u"NV-OLD-77"_s;
    }
    void storedValueIsUsedTrimmedAndBlanksAreReplaced()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        // The row's tag is part of the file name, so no row finds a token stored by another.
        const QString file = m_dir.filePath(u"stored-%1.ini"_s.arg(QString::fromLatin1(QTest::currentDataTag())));
        // The key is made from rm-001 while the store is asked for RM-001 below. The test works
        // only because both give the same key.
        const QString key = PatientKipIdentityStore::storageKey(u"abc1"_s, u"rm-001"_s);
        // The temporary QSettings is destroyed at the end of this statement, which writes the
        // value out before the store reads it.
        QSettings(file, QSettings::IniFormat).setValue(key, stored);

        const PatientKipIdentity identity = ensured(storeAt(file), u"abc1"_s, patient(u"RM-001"_s));
        const QString kept = QSettings(file, QSettings::IniFormat).value(key).toString();
        if (expected.isEmpty()) {
            QVERIFY2(standardToken.match(identity.token()).hasMatch(), qPrintable(identity.token()));
            // The replacement must be saved as well as returned, or the next call would draw yet
            // another token.
            QCOMPARE(kept, identity.token());
        } else {
            QCOMPARE(identity.token(), expected);
            QCOMPARE(kept, stored); // never rewritten
        }
    }

    void blankRecordNumberFailsAndStoresNothing_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::newRow("no record number keys") << QJsonObject{{u"nama_pasien"_s, u"Ani"_s}};
        // The key is present but holds only blanks, which trimming turns into an empty record
        // number.
        QTest::newRow("blank no_rm") << QJsonObject{{u"no_rm"_s, u"   "_s}};
        // An empty no_rm ends the chain: medical_record_no is not consulted.
        QTest::newRow("empty no_rm before medical_record_no")
            << QJsonObject{{u"no_rm"_s, u""_s}, {u"medical_record_no"_s, u"RM-9"_s}};
    }
    void blankRecordNumberFailsAndStoresNothing()
    {
        QFETCH(QJsonObject, row);
        const QString file = m_dir.filePath(u"blank-%1.ini"_s.arg(QString::fromLatin1(QTest::currentDataTag())));
        const TaskResult<PatientKipIdentity> result =
            runTask(storeAt(file).ensure(u"ABC1"_s, PatientKipData::fromRow(row)));
        const auto error = failureAs<StateError>(result);
        // QVERIFY leaves the test on failure, so the error is not dereferenced when the task
        // succeeded or failed in another way.
        QVERIFY(error);
        QCOMPARE(error->message(), u"No. Rekam Medis pasien belum tersedia."_s);
        // Reading a file that was never created also gives no keys, so this holds whether or not
        // the store opened the file.
        QVERIFY(QSettings(file, QSettings::IniFormat).allKeys().isEmpty());
    }

    void unwritablePreferencesFailWithoutIdentity()
    {
        // A folder that cannot exist: its parent is a file (root ignores file permissions).
        const QString blocker = m_dir.filePath(u"not-a-folder"_s);
        // The one-byte file takes the place of the parent folder, so neither creating the folder
        // nor writing prefs.ini can succeed.
        QVERIFY(writeBytes(blocker, "x"));
        const TaskResult<PatientKipIdentity> result =
            runTask(storeAt(blocker + u"/prefs.ini"_s).ensure(u"ABC1"_s, patient(u"RM-1"_s)));
        const auto error = failureAs<StateError>(result);
        QVERIFY(error);
        // The store reports a failure instead of returning a token it could not keep, since a
        // later call could not find that token again.
        QCOMPARE(error->message(), u"Token KIP tidak dapat disimpan ke preferensi lokal."_s);
    }

    void newTokensUseEveryHexDigitAtEveryPlace()
    {
        QSet<QString> tokens;
        // One set for each of the 32 hex places, collecting the digits seen there. Index 7 + at
        // skips the NV-PAT- prefix.
        QList<QSet<QChar>> seen(32);
        for (int i = 0; i < 400; ++i) {
            // Any place with a fixed digit fails the last check, so a random UUID, whose version
            // digit does not vary, would not pass. One given digit is missed in 400 draws with
            // odds of (15/16)^400, about 6e-12, and over all 16 digits and 32 places that adds up
            // to about 3e-9.
            const QString token = PatientKipIdentityStore::newToken();
            QVERIFY2(standardToken.match(token).hasMatch(), qPrintable(token));
            tokens.insert(token);
            for (int at = 0; at < 32; ++at)
                seen[at].insert(token.at(7 + at));
        }
        QCOMPARE(tokens.size(), 400);
        // 400 uniform draws miss one of 16 digits at a place with odds of about 1e-10.
        for (int at = 0; at < 32; ++at)
            QCOMPARE(seen.at(at).size(), 16);
    }

    void shortToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("shown");
        // The cut form is 7 characters, an ellipsis and the last 8, which is 16 in all. Cutting a
        // text of 16 would therefore save nothing, and cutting starts at 17.
        QTest::newRow("16 characters stay whole") << u"ABCDEFGHIJKLMNOP"_s << u"ABCDEFGHIJKLMNOP"_s;
        QTest::newRow("17 characters are cut") << u"ABCDEFGHIJKLMNOPQ"_s << u"ABCDEFG\u2026JKLMNOPQ"_s;
        QTest::newRow("standard form") << u"NV-PAT-0123456789ABCDEF0123456789ABCDEF"_s
                                       << u"NV-PAT-\u202689ABCDEF"_s;
        // The text has 20 characters with its blanks, but the length is judged after trimming,
        // which leaves 16.
        QTest::newRow("blanks do not count") << u"  ABCDEFGHIJKLMNOP  "_s << u"ABCDEFGHIJKLMNOP"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void shortToken()
    {
        QFETCH(QString, token);
        QFETCH(QString, shown);
        QCOMPARE(PatientKipIdentity(u"ABC1"_s, u"RM-1"_s, token).shortToken(), shown);
    }

    void fromRowReadsTheFirstPresentKey_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("birth"); // "<none>": absent
        QTest::addColumn<QString>("phone");
        // Marks an absent optional in the table, so that absent and empty stay different
        // expectations.
        const QString none = u"<none>"_s;
        // A numeric id becomes text, 17 giving "17", and the blanks around the record number and
        // the name are trimmed.
        QTest::newRow("patients list row")
            << QJsonObject{{u"id"_s, 17}, {u"no_rm"_s, u" 240004 "_s}, {u"nama_pasien"_s, u" Salsa Kusuma "_s},
                           {u"tgl_lahir"_s, u"2019-08-05"_s}, {u"no_telp"_s, u"0812"_s}}
            << u"17"_s << u"240004"_s << u"Salsa Kusuma"_s << u"2019-08-05"_s << u"0812"_s;
        // A null id counts as not present, so the next key is read. The id keeps its blanks as "
        // P-9 ", unlike the trimmed fields.
        QTest::newRow("portal's other keys")
            << QJsonObject{{u"id"_s, QJsonValue::Null}, {u"external_patient_id"_s, u" P-9 "_s},
                           {u"medical_record_no"_s, u"RM/7"_s}, {u"display_name"_s, u"Arka"_s},
                           {u"birth_date"_s, u"2020-01-02"_s}, {u"primary_contact_no"_s, u"0813"_s}}
            << u" P-9 "_s << u"RM/7"_s << u"Arka"_s << u"2020-01-02"_s << u"0813"_s;
        // A birth date of blanks becomes absent rather than empty, and a numeric record number is
        // read as text. The phone number is found under its third possible key.
        QTest::newRow("blanks are absent, last phone key")
            << QJsonObject{{u"no_rm"_s, 240005}, {u"tgl_lahir"_s, u"  "_s}, {u"phone"_s, u" 0814 "_s}}
            << QString() << u"240005"_s << QString() << none << u"0814"_s;
        // Id, record number and name fall back to empty strings, while birth date and phone are
        // optionals without a value.
        QTest::newRow("empty record") << QJsonObject{} << QString() << QString() << QString() << none << none;
    }
    void fromRowReadsTheFirstPresentKey()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QString, id);
        QFETCH(QString, record);
        QFETCH(QString, name);
        QFETCH(QString, birth);
        QFETCH(QString, phone);
        const PatientKipData data = PatientKipData::fromRow(row);
        QCOMPARE(data.patientId, id);
        QCOMPARE(data.medicalRecordNumber, record);
        QCOMPARE(data.patientName, name);
        QCOMPARE(data.birthDate.value_or(u"<none>"_s), birth);
        QCOMPARE(data.phone.value_or(u"<none>"_s), phone);
    }

    // --- Card texts ----------------------------------------------------------------------------

    void displayName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // The first two words stay whole and each later one shrinks to a capital initial with a
        // dot, so binti becomes B.
        QTest::newRow("five words") << u"Siti Nur Aisyah binti Ahmad"_s << u"Siti Nur A. B. A."_s;
        // Runs of blanks and tabs become one space, but the letter case of the first two words is
        // left alone.
        QTest::newRow("two words, blanks collapsed") << u"  budi \t  santoso "_s << u"budi santoso"_s;
        QTest::newRow("one word") << u"Kirana"_s << u"Kirana"_s;
        // The word a.n. gives A., the word made only of dots gives no initial and is dropped, and
        // ahmad gives A.
        QTest::newRow("dots and a word of dots") << u"Muh. Rizky a.n. .. ahmad"_s << u"Muh. Rizky A. A."_s;
        QTest::newRow("empty") << u"   "_s << QString();
    }
    void displayName()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(PatientKibCard::displayName(name), shown);
    }

    void longBirthDate_data()
    {
        QTest::addColumn<QString>("birth"); // "<none>": absent
        QTest::addColumn<QString>("shown");
        QTest::newRow("ISO date") << u"2019-08-05"_s << u"5 Agustus 2019"_s;
        // Only the date part counts. The time after it is ignored, as is the leading blank.
        QTest::newRow("date-time") << u" 2020-12-31 00:00:00"_s << u"31 Desember 2020"_s;
        // Text that is not an ISO date is shown as it stands, apart from trimming.
        QTest::newRow("written in words") << u" 5 Agustus 2019 "_s << u"5 Agustus 2019"_s;
        QTest::newRow("blank") << u"  "_s << u"-"_s;
        QTest::newRow("absent") << u"<none>"_s << u"-"_s;
    }
    void longBirthDate()
    {
        QFETCH(QString, birth);
        QFETCH(QString, shown);
        // Both branches must share a type, so the text is wrapped in an optional explicitly to let
        // nullopt convert to it.
        const std::optional<QString> value = birth == u"<none>"_s ? std::nullopt : std::optional<QString>(birth);
        QCOMPARE(PatientKibCard::longBirthDate(value), shown);
    }

    // --- Files ---------------------------------------------------------------------------------

    void safeName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("safe");
        // A slash left in the name would be read as a folder separator.
        QTest::newRow("slash") << u"RM/001"_s << u"RM_001"_s;
        QTest::newRow("kept characters") << u" rm-01.a_b "_s << u"rm-01.a_b"_s;
        // Each character outside the kept set becomes one underscore, and neighbours are not
        // merged: the backslash gives one, and é and the space after it give two.
        QTest::newRow("path and non-ASCII") << u"..\\Ré 1"_s << u".._R__1"_s;
        // The fallback word keeps a file name from lacking its patient part.
        QTest::newRow("blank") << u"  "_s << u"PASIEN"_s;
    }
    void safeName()
    {
        QFETCH(QString, text);
        QFETCH(QString, safe);
        QCOMPARE(PatientKipPrinting::safeName(text), safe);
    }

    void exportFolderRule_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("downloads");
        QTest::addColumn<QString>("expected");
        // The trimmed profile wins even though a downloads folder is known, and its subfolder is
        // always called Downloads, not by the desktop's translated name.
        QTest::newRow("user profile") << u" /home/ani "_s << u"/home/ani/Unduhan"_s
                                      << u"/home/ani/Downloads/NOLVARI KIP"_s;
        QTest::newRow("no profile: desktop downloads") << u"  "_s << u"/home/ani/Unduhan"_s
                                                       << u"/home/ani/Unduhan/NOLVARI KIP"_s;
        QTest::newRow("neither: temporary folder") << QString() << QString() << u"/var/tmp/NOLVARI KIP"_s;
    }
    void exportFolderRule()
    {
        QFETCH(QString, profile);
        QFETCH(QString, downloads);
        QFETCH(QString, expected);
        // All folders are passed in, so the rule is tested without depending on the machine. The
        // expected path is converted because the separators differ between systems.
        QCOMPARE(UserFolders::exportFolderFor(u"NOLVARI KIP"_s, profile, downloads, u"/var/tmp"_s),
                 QDir::toNativeSeparators(expected));
    }

    void savedPngIsOverwrittenInTheExportFolder()
    {
        QTemporaryDir profile;
        // saveKipPng is called below without a folder, so it derives one from this variable. The
        // export then lands in the temporary profile.
        qputenv("USERPROFILE", profile.path().toUtf8());
        // A failed check returns from the function at once. The guard removes the variable on that
        // way out too, so later tests do not see it.
        const auto restore = qScopeGuard([] { qunsetenv("USERPROFILE"); });
        const PatientKipData data = patient(u"RM/001"_s);

        // The profile starts out empty, so saving has to create both folder levels itself. The
        // slash in RM/001 becomes an underscore in the file name.
        const QString path = PatientKipPrinting::saveKipPng("first", data);
        QCOMPARE(path, QDir::toNativeSeparators(profile.filePath(u"Downloads/NOLVARI KIP/KIP-RM_001.png"_s)));
        const QString again = PatientKipPrinting::saveKipPng("second, longer", data);
        QCOMPARE(again, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("second, longer"));
        // One file in the folder means that saving again left neither a numbered copy nor a
        // temporary file behind.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{u"KIP-RM_001.png"_s});
    }

    void unwritableExportFolderNamesTheFolder()
    {
        const QString blocker = m_dir.filePath(u"blocked-profile"_s);
        QVERIFY(writeBytes(blocker, "x"));
        try {
            PatientKipPrinting::saveKipPng("png", patient(u"RM-1"_s), blocker + u"/NOLVARI KIP"_s);
            QFAIL("saving into a folder under a file succeeded");
        } catch (const StateError &error) {
            // The message must name the folder that could not be used, not just say that saving
            // failed.
            QVERIFY2(error.message().startsWith(u"Folder "_s) && error.message().contains(u"NOLVARI KIP"_s),
                     qPrintable(error.message()));
        }
    }

    // The PNG and the PDF of a card carry exactly the payload, for the shapes of record numbers,
    // clinic codes and tokens that occur.
    void filesScanBackToThePayload_data()
    {
        QTest::addColumn<QString>("clinic");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("token");
        // The three rows give payloads of 61, 80 and 29 characters. A QR code gains modules as its
        // text grows, so they cover different module sizes on a card of fixed size.
        QTest::newRow("standard token") << u"nvr0001"_s << u"240004"_s << u"Siti Nur Aisyah binti Ahmad"_s
                                        << PatientKipIdentityStore::newToken();
        QTest::newRow("long record number") << u"KLINIK-CABANG-02"_s << u"RM/2024/000123-A"_s
                                            << u"Muhammad Rizky Pratama Saputra Wijaya"_s
                                            << PatientKipIdentityStore::newToken();
        QTest::newRow("short older token") << u"NVR0001"_s << u"rm-7"_s << u"Ani"_s << u"NV-OLD-77"_s;
    }
    void filesScanBackToThePayload()
    {
        QFETCH(QString, clinic);
        QFETCH(QString, record);
        QFETCH(QString, name);
        QFETCH(QString, token);
        // The identity is built directly, without the store, so the clinic code is upper-cased
        // here.
        const PatientKipIdentity identity(clinic.toUpper(), record, token);
        const PatientKibCard card(u"Klinik Tumbuh Kembang NOLVARI"_s, patient(record, name), identity);
        QVERIFY(card.hasQrCode());

        const QByteArray png = card.renderPng();
        const QImage picture = QImage::fromData(png, "PNG");
        // Four times the 720 by 454 pixels that render(1) gives. Rounding to whole pixels moves
        // the ratio from 1.5858 to 1.5859, which the tolerance below allows.
        QCOMPARE(picture.width(), 2880);
        QCOMPARE(picture.height(), 1816);
        QVERIFY(qAbs(double(picture.width()) / picture.height() - 85.60 / 53.98) < 0.001);
        // The file says the card's real size: 2880 pixels over 85.60 mm.
        QVERIFY(qAbs(picture.dotsPerMeterX() - 2880 / 0.0856) < 1);

        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString pngPath = m_dir.filePath(tag + u".png"_s);
        QVERIFY(writeBytes(pngPath, png));
        // The full-size picture must hold one readable code with exactly the payload, before the
        // PDF made from the same bytes is tried.
        QCOMPARE(scan(pngPath), QStringList{identity.digitalPayload()});

        const QByteArray pdf = PatientKipPrinting::buildKipPdfFromPng(png);
        // The card's size in points of 1/72 inch: 85.60 mm / 25.4 * 72 is 242.65 and 53.98 mm
        // gives 153.01.
        QVERIFY(pdf.contains("/MediaBox [0 0 242.65 153.01]"));
        const PdfText read = readPdf(pdf);
        QVERIFY(read.loaded);
        // This also guards the pageSizes.at(0) calls below, which need at least one page.
        QCOMPARE(read.pageCount(), 1);
        QVERIFY(qAbs(read.pageSizes.at(0).width() - 242.65) < 0.01);
        QVERIFY(qAbs(read.pageSizes.at(0).height() - 153.01) < 0.01);

        const QString pdfPath = m_dir.filePath(tag + u".pdf"_s);
        QVERIFY(writeBytes(pdfPath, pdf));
        const QString renderBase = m_dir.filePath(tag + u"-page"_s);
        // With -singlefile the picture is named after the base plus .png, without a page number,
        // so its path is known in advance. The exit code must be 0 before that file is read.
        QCOMPARE(QProcess::execute(u"pdftoppm"_s, {u"-r"_s, u"300"_s, u"-png"_s, u"-singlefile"_s, pdfPath, renderBase}),
                 0);
        const QImage page(renderBase + u".png"_s);
        // 85.60 mm at 300 dpi.
        QVERIFY2(qAbs(page.width() - 1011) <= 1, qPrintable(QString::number(page.width())));
        // At 300 dpi the card is about 1011 pixels wide instead of 2880, so the code must survive
        // being reduced to nearly a third.
        QCOMPARE(scan(renderBase + u".png"_s), QStringList{identity.digitalPayload()});
    }

    // The developer tool draws the card the way the dialog exports it, from a patient record.
    void sampleToolDrawsTheCard_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("png") << u"tool-card.png"_s;
        QTest::newRow("pdf") << u"tool-card.pdf"_s;
    }
    void sampleToolDrawsTheCard()
    {
        QFETCH(QString, file);
        // The two rows differ only in the suffix of this path, which is all that tells the tool
        // whether to write a PNG or a PDF.
        const QString out = m_dir.filePath(file);
        QProcess tool;
        tool.start(QStringLiteral(NOLVARI_SAMPLE_TOOL),
                   {u"--kip"_s, QStringLiteral(NOLVARI_SAMPLES_DIR) + u"/kartu-pasien-nama-panjang.json"_s, out});
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);
        // The expected payload is fixed, token included, so the tool must not draw a new token on
        // each run.
        const QString payload = u"NV-KIP|NVR0001|240004|NV-PAT-3F9A0C21D4E5B6A7980F1E2D3C4B5A69"_s;
        QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()).trimmed(), payload);

        QString picture = out;
        if (file.endsWith(u".pdf"_s)) {
            QFile pdf(out);
            QVERIFY(pdf.open(QIODevice::ReadOnly));
            const PdfText read = readPdf(pdf.readAll());
            QCOMPARE(read.pageCount(), 1);
            QVERIFY(qAbs(read.pageSizes.at(0).width() - 242.65) < 0.01);
            picture = m_dir.filePath(u"tool-card-page"_s);
            // At 200 dpi the page is about 674 pixels wide, a coarser picture than in the 300 dpi
            // test above.
            QCOMPARE(QProcess::execute(u"pdftoppm"_s, {u"-r"_s, u"200"_s, u"-png"_s, u"-singlefile"_s, out, picture}), 0);
            picture += u".png"_s;
        } else {
            QCOMPARE(QImage(out).size(), QSize(2880, 1816));
        }
        QCOMPARE(scan(picture), QStringList{payload});
    }

    void sampleToolRefusesACardWithoutRecordNumber()
    {
        const QString record = m_dir.filePath(u"no-record.json"_s);
        // The record has a clinic code and a name, so the blank record number is what the tool has
        // to refuse.
        QVERIFY(writeBytes(record, R"({"clinic_code":"NVR0001","nama_pasien":"Ani","no_rm":" "})"));
        QProcess tool;
        tool.start(QStringLiteral(NOLVARI_SAMPLE_TOOL), {u"--kip"_s, record, m_dir.filePath(u"none.png"_s)});
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(QString::fromUtf8(tool.readAllStandardError()).contains(u"No. Rekam Medis pasien belum tersedia."_s));
        // A refusal must come before any output, so no file may appear at the requested path.
        QVERIFY(!QFile::exists(m_dir.filePath(u"none.png"_s)));
    }

    void payloadTooLongForAQrCodeStillDrawsACard()
    {
        // With the 17 characters in front of the token the payload is 3017 long. The largest QR
        // code holds 2953 bytes in byte mode, so no code can be made.
        const PatientKipIdentity identity(u"ABC1"_s, u"RM-1"_s, QString(3000, u'X'));
        const PatientKibCard card(u"Klinik"_s, patient(u"RM-1"_s), identity);
        QVERIFY(!card.hasQrCode());
        // Scale 1 gives the base size of 720 by 454 pixels. Drawing must still work when there is
        // no code to place.
        const QImage picture = card.render(1);
        QCOMPARE(picture.size(), QSize(720, 454));
        // The corners outside the rounded outline stay transparent; the card inside is opaque.
        QCOMPARE(qAlpha(picture.pixel(1, 1)), 0);
        // The exact middle of the picture, half of 720 by half of 454.
        QCOMPARE(qAlpha(picture.pixel(360, 227)), 255);
    }

private:
    // Removed with all its contents when the test object is destroyed, so the stored tokens,
    // pictures and PDFs of a run do not pile up.
    QTemporaryDir m_dir;
};

// This main creates an application object before the tests run, which Qt needs for drawing text
// with fonts into an image.
QTEST_MAIN(TestPatientKip)
#include "test_patient_kip.moc"
