/*
 * Moves a state held in one JSON object into the database tables. import checks the format and the
 * number of clinics before it writes anything, then inserts roles, clinics and employees ahead of
 * the pairings, sessions and records that refer to them. Most rows go through insertRecord, which
 * keeps the keys that match a column and silently drops the others. A DatabaseError ends the
 * import with false and a message; no transaction is opened here, so undoing the rows already
 * inserted is up to the caller.
 */
#include "legacy_state_import.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

QSet<QString> columnsOf(PortalDatabase &db, const QString &table)
{
    QSet<QString> columns;
    QSqlQuery query = db.exec(u"SELECT name FROM pragma_table_info(?)"_s, {table});
    while (query.next())
        columns.insert(query.value(0).toString());
    return columns;
}

// Inserts the keys of a record that are columns of the table; renamed keys first.
qint64 insertRecord(PortalDatabase &db, const QString &table, const QSet<QString> &columns, const QJsonObject &record,
                    const QHash<QString, QString> &renamed = {})
{
    QVariantMap values;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        const QString column = renamed.value(it.key(), it.key());
        // The first key to reach a column wins. QJsonObject iterates in sorted key order, so in an
        // employee with both role and role_code, role comes first and fills role_code.
        if (columns.contains(column) && !values.contains(column))
            values.insert(column, PortalDatabase::bindable(it.value()));
    }
    return db.insert(table, values);
}

} // namespace

namespace LegacyStateImport {

// The text starts with its verb, so it needs the name of the file or state in front of it.
QString tooManyClinics(qsizetype count)
{
    return u"berisi %1 klinik, sedangkan portal demo hanya melayani satu klinik (catatan tidak dipisah per "
           "klinik, sehingga klinik kedua dapat membaca dan mengubah data klinik pertama)"_s.arg(count);
}

// Looks only at the first byte that is not white space, so the beginning of a file is enough. A
// SQLite file starts with "SQLite format 3" and gives false; so does a JSON array.
bool looksLikeJson(const QByteArray &head)
{
    return head.trimmed().startsWith('{');
}

bool import(PortalDatabase &db, const QJsonObject &state, QString *error)
{
    // Sets the message if the caller asked for one and returns false, so that a check can end with
    // a single return.
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // toInt gives 0 for a missing value or the string "1", so both are refused.
    if (state.value(u"format"_s).toInt() != 1)
        return fail(u"format berkas state tidak dikenal (diharapkan 1)"_s);
    if (state.value(u"clinics"_s).toArray().isEmpty())
        return fail(u"berkas state tidak berisi klinik"_s);
    if (state.value(u"clinics"_s).toArray().size() > 1)
        return fail(tooManyClinics(state.value(u"clinics"_s).toArray().size()));

    try {
        for (const QJsonValue &value : state.value(u"roles"_s).toArray())
            insertRecord(db, u"roles"_s, {u"code"_s, u"label"_s, u"permissions"_s}, value.toObject());
        const QSet<QString> clinicColumns = columnsOf(db, u"clinics"_s);
        for (const QJsonValue &value : state.value(u"clinics"_s).toArray())
            insertRecord(db, u"clinics"_s, clinicColumns, value.toObject());
        const QSet<QString> employeeColumns = columnsOf(db, u"employees"_s);
        for (const QJsonValue &value : state.value(u"employees"_s).toArray()) {
            QJsonObject employee = value.toObject();
            // An empty lock is left out of the INSERT and the column takes its default; empty text
            // would differ from the NULL that IdentityStore writes for an account without a lock.
            if (employee.value(u"locked_until"_s).toString().isEmpty())
                employee.remove(u"locked_until"_s);
            insertRecord(db, u"employees"_s, employeeColumns, employee, {{u"role"_s, u"role_code"_s}});
        }
        const QSet<QString> pairingColumns = columnsOf(db, u"device_pairings"_s);
        for (const QJsonValue &value : state.value(u"pairings"_s).toArray())
            insertRecord(db, u"device_pairings"_s, pairingColumns, value.toObject());
        const QSet<QString> sessionColumns = columnsOf(db, u"employee_sessions"_s);
        for (const QJsonValue &value : state.value(u"sessions"_s).toArray())
            insertRecord(db, u"employee_sessions"_s, sessionColumns, value.toObject());

        // The record tables by their old names; nested lists go to tables of their own.
        const QList<std::pair<QString, QString>> tables = {
            {u"patients"_s, u"patients"_s},         {u"services"_s, u"services"_s},
            {u"therapists"_s, u"therapists"_s},     {u"sktm"_s, u"sktm_certificates"_s},
            {u"vouchers"_s, u"vouchers"_s},         {u"work_plans"_s, u"work_plans"_s},
            {u"attendance"_s, u"attendance"_s},     {u"cashier_shifts"_s, u"cashier_shifts"_s},
            {u"invoices"_s, u"invoices"_s},         {u"payments"_s, u"payments"_s},
            {u"schedules"_s, u"schedules"_s},       {u"visits"_s, u"visits"_s},
        };
        const QJsonObject records = state.value(u"tables"_s).toObject();
        const QSet<QString> itemColumns = columnsOf(db, u"invoice_items"_s);
        const QSet<QString> partColumns = columnsOf(db, u"payment_parts"_s);
        // Each pair is the old name and the table; only sktm differs. The order matters: patients
        // and services come before invoices, and invoices before payments.
        for (const auto &[from, to] : tables) {
            const QSet<QString> columns = columnsOf(db, to);
            for (const QJsonValue &value : records.value(from).toArray()) {
                const QJsonObject record = value.toObject();
                const qint64 id = insertRecord(db, to, columns, record);
                int line = 0;
                // This loop and the one for parts run for every table, and a record without the
                // list passes through with an empty array. A list named items goes to
                // invoice_items under the id of its record, so only invoices may carry one, and
                // only payments may carry parts.
                for (const QJsonValue &item : record.value(u"items"_s).toArray()) {
                    QJsonObject fields = item.toObject();
                    fields.insert(u"invoice_id"_s, id);
                    // Numbers the lines from 1 in list order and replaces a line_no the item may
                    // already have.
                    fields.insert(u"line_no"_s, ++line);
                    // An item without qty takes its old quantity, so a quantity of 3 becomes a qty
                    // of 3; with neither key it counts as 1.
                    if (!fields.contains(u"qty"_s))
                        fields.insert(u"qty"_s, fields.value(u"quantity"_s).toDouble(1));
                    insertRecord(db, u"invoice_items"_s, itemColumns, fields);
                }
                line = 0;
                for (const QJsonValue &part : record.value(u"parts"_s).toArray()) {
                    QJsonObject fields = part.toObject();
                    fields.insert(u"payment_id"_s, id);
                    fields.insert(u"line_no"_s, ++line);
                    insertRecord(db, u"payment_parts"_s, partColumns, fields);
                }
            }
        }
        // Scope, key, employee and fingerprint are the parts of a PortalIdempotency claim.
        // Carrying them over with the answer lets a checkout that is sent again after the move
        // still be matched.
        for (const QJsonValue &value : records.value(u"checkout_requests"_s).toArray()) {
            const QJsonObject request = value.toObject();
            db.insert(u"idempotency_keys"_s,
                      {{u"scope"_s, u"cashier.checkout"_s},
                       {u"key"_s, request.value(u"key"_s).toString()},
                       {u"employee_id"_s, request.value(u"employee_id"_s).toInteger()},
                       {u"fingerprint"_s, request.value(u"fingerprint"_s).toString()},
                       {u"created_at"_s, request.value(u"created_at"_s).toString()},
                       {u"answer"_s, QString::fromUtf8(QJsonDocument(request.value(u"answer"_s).toObject())
                                                           .toJson(QJsonDocument::Compact))}});
        }
        // The numbering goes on where it stopped; the id counters of the records are the tables'.
        const QJsonObject sequences = state.value(u"sequences"_s).toObject();
        // Only names with a slash are taken: a/b is inserted, while a plain name such as invoices
        // is an old id counter and is skipped.
        for (auto it = sequences.constBegin(); it != sequences.constEnd(); ++it)
            if (it.key().contains(u'/'))
                db.exec(u"INSERT INTO sequences (name, value) VALUES (?, ?)"_s, {it.key(), it.value().toInteger()});
        const QJsonObject settings = state.value(u"settings"_s).toObject();
        for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
            db.setSetting(it.key(), it.value());
    } catch (const DatabaseError &failure) {
        // Only DatabaseError becomes a message; other exceptions pass on to the caller.
        return fail(u"catatan tidak dapat dipindahkan: "_s + QString::fromUtf8(failure.what()));
    }
    return true;
}

} // namespace LegacyStateImport
