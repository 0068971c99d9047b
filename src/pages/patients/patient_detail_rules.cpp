/*
 * Turns one medical record's JSON into the labelled texts of the detail. A single table of keys
 * and labels drives both the fixed sections and the set of known keys, so a key added to the table
 * gets its row and drops out of the extra fields at once. On both ways a value is read as text,
 * trimmed and checked for the forms that mean nothing was recorded. The functions keep no state
 * besides tables built on first use, so they can be called in any order.
 */
#include "pages/patients/patient_detail_rules.h"

#include "core/format/format.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

struct SectionLayout
{
    QString title;
    QList<PatientDetail::Field> keysAndLabels; // key, label
};

// The register keeps the same facts of each parent under keys ending in "_ayah" or "_ibu".
QList<PatientDetail::Field> parentFields(const QString &suffix, const QString &parent)
{
    // The part of each key before the parent's suffix, with a label whose "%1" takes the parent's
    // name: "nama" with "ayah" and "Ayah" becomes "nama_ayah", labelled "Nama Ayah".
    const QList<std::pair<QString, QString>> facts = {
        {u"nama"_s, u"Nama %1"_s},
        {u"tgl_lahir"_s, u"Tanggal Lahir %1"_s},
        {u"pendidikan"_s, u"Pendidikan %1"_s},
        {u"pekerjaan"_s, u"Pekerjaan %1"_s},
        {u"agama"_s, u"Agama %1"_s},
        {u"perkawinan"_s, u"Status Perkawinan %1"_s},
        {u"alamat"_s, u"Alamat %1"_s},
        {u"telp"_s, u"No. Telepon %1"_s},
        {u"anak_ke"_s, u"Anak Ke (%1)"_s},
        {u"anak_dari"_s, u"Jumlah Bersaudara (%1)"_s},
        {u"ket"_s, u"Keterangan %1"_s},
    };
    QList<PatientDetail::Field> fields;
    for (const auto &[key, label] : facts)
        fields.append({key + u'_' + suffix, label.arg(parent)});
    return fields;
}

// The order here is the order of the finished sections. The list is built on the first call and
// shared by reference after that.
const QList<SectionLayout> &sectionLayouts()
{
    static const QList<SectionLayout> layouts = {
        {u"Identitas Pasien"_s,
         {{u"id"_s, u"ID Internal RM"_s},
          {u"no_rm"_s, u"No. RM"_s},
          {u"no_identitas"_s, u"NIK / No. Identitas"_s},
          {u"jenis_identitas"_s, u"Jenis Identitas"_s},
          {u"nama_pasien"_s, u"Nama Pasien"_s},
          {u"tempat_lahir"_s, u"Tempat Lahir"_s},
          {u"tgl_lahir"_s, u"Tanggal Lahir"_s},
          {u"jenis_kelamin"_s, u"Jenis Kelamin"_s},
          {u"agama"_s, u"Agama"_s},
          {u"pendidikan"_s, u"Pendidikan"_s},
          {u"pekerjaan"_s, u"Pekerjaan"_s},
          {u"status_nikah"_s, u"Status Pernikahan"_s},
          {u"tgl_reg"_s, u"Tanggal Registrasi"_s}}},
        {u"Alamat & Kontak"_s,
         {{u"alamat"_s, u"Alamat Pasien"_s},
          {u"no_telp"_s, u"No. Telepon Pasien"_s},
          {u"wilayah"_s, u"Wilayah"_s},
          {u"id_provinsi"_s, u"ID Provinsi"_s},
          {u"id_kota"_s, u"ID Kota / Kabupaten"_s},
          {u"id_kec"_s, u"ID Kecamatan"_s},
          {u"id_des"_s, u"ID Desa / Kelurahan"_s}}},
        {u"Penanggung Jawab"_s,
         {{u"penanggung_jawab"_s, u"Nama Penanggung Jawab"_s},
          {u"status_pj"_s, u"Hubungan Penanggung Jawab"_s}}},
        {u"Pembayaran & Jaminan"_s,
         {{u"id_bayar"_s, u"ID / Metode Pembayaran"_s}, {u"no_jaminan"_s, u"No. Jaminan"_s}}},
        {u"Alergi & Catatan"_s,
         {{u"catatan"_s, u"Catatan"_s},
          {u"al_mkn"_s, u"Alergi Makanan"_s},
          {u"al_jns_mkn"_s, u"Jenis Alergi Makanan"_s},
          {u"al_udr"_s, u"Alergi Udara"_s},
          {u"al_jns_udr"_s, u"Jenis Alergi Udara"_s},
          {u"al_obt"_s, u"Alergi Obat"_s},
          {u"al_jns_obt"_s, u"Jenis Alergi Obat"_s}}},
        {u"Data Ayah"_s, parentFields(u"ayah"_s, u"Ayah"_s)},
        {u"Data Ibu"_s, parentFields(u"ibu"_s, u"Ibu"_s)},
    };
    return layouts;
}

// Values that stand for "nothing recorded".
bool isEmptyValue(const QString &trimmed)
{
    // The text must be trimmed already, as blanks around "null" would defeat the comparison. A
    // zero date is what a database column may hold for an unset date.
    return trimmed.isEmpty() || trimmed.compare(u"null"_s, Qt::CaseInsensitive) == 0 ||
           trimmed == u"0000-00-00"_s;
}

} // namespace

namespace PatientDetail {

QString displayText(const QJsonObject &record, const QString &key)
{
    const QString text = valueText(record.value(key)).trimmed();
    if (isEmptyValue(text))
        return u"-"_s;
    // Only these three keys are translated: "1" under "al_mkn" becomes "Ya", while "1" under
    // "anak_ke_ibu" stays "1". A flag with some other text is shown as it is.
    if (key == u"al_mkn"_s || key == u"al_udr"_s || key == u"al_obt"_s) {
        if (text == u"1"_s)
            return u"Ya"_s;
        if (text == u"0"_s)
            return u"Tidak"_s;
    }
    return text;
}

QString primaryContact(const QJsonObject &record)
{
    const struct
    {
        QString key;
        QString who;
    } phones[] = {
        {u"no_telp"_s, u" (Pasien)"_s}, {u"telp_ayah"_s, u" (Ayah)"_s}, {u"telp_ibu"_s, u" (Ibu)"_s}};
    // A number stored as "-" is passed over like a missing one, because displayText gives "-" for
    // both. With a blank "no_telp" and a "telp_ayah" of "0812" the answer is "0812 (Ayah)".
    for (const auto &phone : phones) {
        const QString text = displayText(record, phone.key);
        if (text != u"-"_s)
            return text + phone.who;
    }
    return u"-"_s;
}

QList<Section> sections(const QJsonObject &record)
{
    QList<Section> result;
    for (const SectionLayout &layout : sectionLayouts()) {
        Section section{layout.title, {}};
        // The table's pairs are key and label, the result's are label and value, both in the same
        // Field type, so the order matters here.
        for (const auto &[key, label] : layout.keysAndLabels)
            section.fields.append({label, displayText(record, key)});
        result.append(section);
    }
    return result;
}

const QSet<QString> &knownKeys()
{
    // The two guardian keys stand in no section, so without this entry extraFields would list
    // them.
    static const QSet<QString> keys = [] {
        QSet<QString> set{u"display_guardian"_s, u"display_guardian_relation"_s};
        for (const SectionLayout &layout : sectionLayouts())
            for (const auto &pair : layout.keysAndLabels)
                set.insert(pair.first);
        return set;
    }();
    return keys;
}

QList<Field> extraFields(const QJsonObject &record)
{
    // Secrets that a careless export might carry are never shown.
    static const QSet<QString> hidden{u"password"_s, u"password_hash"_s, u"token"_s, u"remember_token"_s};
    QList<Field> fields;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        if (knownKeys().contains(it.key()) || hidden.contains(it.key()))
            continue;
        const QJsonValue value = it.value();
        if (value.isObject() || value.isArray() || value.isUndefined())
            continue;
        const QString text = valueText(value).trimmed();
        if (isEmptyValue(text))
            continue;
        fields.append({humanizeKey(it.key()), text});
    }
    // QJsonObject iterates in key order, and the stable sort keeps that order where labels are
    // equal, as for "a__b" and "a_b", which both read "A B".
    std::stable_sort(fields.begin(), fields.end(),
                     [](const Field &a, const Field &b) { return a.first < b.first; });
    return fields;
}

QString humanizeKey(const QString &key)
{
    QStringList words;
    // Only the first character changes, so "no_KTP" becomes "No KTP"; a key of underscores alone
    // gives an empty label.
    for (const QString &part : key.split(u'_', Qt::SkipEmptyParts))
        words.append(part.left(1).toUpper() + part.mid(1));
    return words.join(u' ');
}

} // namespace PatientDetail
