/*
 * Runs SQL on one SQLite connection and builds transactions, migrations, JSON rows, settings and
 * counters on top of it. Queries pass through exec, which throws DatabaseError on failure; open
 * and migrate catch that and return false with a text, while the other calls let it reach the
 * caller. open comes first, then migrate. begin, commit, rollback and the destructor share
 * m_inTransaction, and PortalTransaction ties that state to a scope.
 */
#include "portal_database.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlRecord>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

QString nextConnectionName()
{
    // Qt replaces a connection when its name is added again, so each object needs its own. The
    // counter yields the old value, hence + 1: the first name ends in 1.
    static QAtomicInteger<int> counter;
    return u"nolvari-demo-portal-%1"_s.arg(counter.fetchAndAddRelaxed(1) + 1);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

PortalDatabase::PortalDatabase()
    : m_connectionName(nextConnectionName())
{}

PortalDatabase::~PortalDatabase()
{
    // The handle is still invalid when open was not called or gave up before addDatabase.
    if (m_db.isValid()) {
        if (m_inTransaction)
            m_db.rollback();
        m_db.close();
    }
    // removeDatabase expects no handle to be left on the connection, so the member is replaced
    // with an empty one first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool PortalDatabase::open(const QString &path, QString *error)
{
    m_path = path;
    if (!QSqlDatabase::isDriverAvailable(u"QSQLITE"_s)) {
        setError(error, u"Driver SQLite untuk Qt tidak terpasang (paket libqt6sql6-sqlite)."_s);
        return false;
    }
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath())) {
            setError(error, u"Folder %1 tidak dapat dibuat."_s.arg(info.absolutePath()));
            return false;
        }
        // SQLite gives its -wal and -shm files the permissions of the main file, so the main
        // file is made owner-only before SQLite first opens it.
        if (!info.exists()) {
            // NewOnly makes this fail if another process created the file after the exists()
            // check. SQLite takes the resulting zero-length file as a new, empty database.
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly)) {
                setError(error, file.errorString());
                return false;
            }
        }
        QFile::setPermissions(path, ownerOnly);
        // Side files left by an earlier run keep the mode they had, so they are narrowed
        // separately.
        for (const char *suffix : {"-wal", "-shm"})
            if (QFile::exists(path + QLatin1String(suffix)))
                QFile::setPermissions(path + QLatin1String(suffix), ownerOnly);
    }

    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    m_db.setDatabaseName(path.isEmpty() ? u":memory:"_s : path);
    // A second process on the same file waits for the write lock instead of failing at once.
    m_db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
    if (!m_db.open()) {
        setError(error, m_db.lastError().text());
        return false;
    }
    // SQLite leaves foreign keys unenforced by default and forgets the setting with the
    // connection, so it is repeated at each open.
    try {
        // A file that is not a database fails here already.
        exec(u"PRAGMA foreign_keys = ON"_s);
        if (!path.isEmpty()) {
            const QString journal = scalar(u"PRAGMA journal_mode = WAL"_s).toString();
            if (journal.compare(u"wal"_s, Qt::CaseInsensitive) != 0) {
                setError(error, u"mode WAL tidak dapat diaktifkan (%1)"_s.arg(journal));
                return false;
            }
            // In WAL mode, FULL syncs the log at every commit; with NORMAL the latest commits
            // could be lost in a power cut.
            exec(u"PRAGMA synchronous = FULL"_s);
        }
        QSqlQuery check = exec(u"SELECT count(*) FROM sqlite_schema"_s);
        check.next();
    } catch (const DatabaseError &failure) {
        setError(error, QString::fromUtf8(failure.what()));
        return false;
    }
    return true;
}

bool PortalDatabase::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

// Ask before migrate, which creates schema_migrations and so makes the answer false. The
// const_cast is there because scalar is not const; the query only reads.
bool PortalDatabase::isEmpty() const
{
    return const_cast<PortalDatabase *>(this)->scalar(u"SELECT count(*) FROM sqlite_schema"_s).toLongLong() == 0;
}

QList<int> PortalDatabase::appliedMigrations(const QString &family) const
{
    auto *self = const_cast<PortalDatabase *>(this);
    QList<int> versions;
    // Selecting from a missing table would throw, so a database without the table gives an empty
    // list. The ascending order below matters: migrate takes the last entry as the highest
    // version.
    if (self->scalar(u"SELECT count(*) FROM sqlite_schema WHERE name = 'schema_migrations'"_s).toInt() == 0)
        return versions;
    QSqlQuery query =
        self->exec(u"SELECT version FROM schema_migrations WHERE family = ? ORDER BY version"_s, {family});
    while (query.next())
        versions.append(query.value(0).toInt());
    return versions;
}

// Steps committed before a failing one stay applied, so a later call resumes after them. Do not
// call this inside a transaction: begin would throw at the first pending step and the result would
// be false.
bool PortalDatabase::migrate(const QString &family, const QList<PortalMigration> &migrations, QString *error)
{
    try {
        exec(u"CREATE TABLE IF NOT EXISTS schema_migrations (family TEXT NOT NULL, version INTEGER NOT NULL, "
             "name TEXT NOT NULL, applied_at TEXT NOT NULL DEFAULT (datetime('now')), "
             "PRIMARY KEY (family, version))"_s);
        const QList<int> applied = appliedMigrations(family);
        for (const PortalMigration &migration : migrations) {
            if (applied.contains(migration.version))
                continue;
            // With versions 1, 2 and 4 applied, 4 is skipped, 5 runs and 3 is refused, because it
            // would change a schema that 4 has already built on.
            if (!applied.isEmpty() && migration.version < applied.last()) {
                setError(error, u"migrasi %1/%2 lebih lama dari yang sudah dijalankan"_s.arg(family).arg(
                                    migration.version));
                return false;
            }
            PortalTransaction transaction(*this, Mode::Write);
            // SQLite can roll back schema changes too. The statements and their record share one
            // transaction, so a step that throws midway leaves neither tables nor a record.
            for (const QString &statement : migration.statements)
                exec(statement);
            exec(u"INSERT INTO schema_migrations (family, version, name) VALUES (?, ?, ?)"_s,
                 {family, migration.version, migration.name});
            transaction.commit();
        }
    } catch (const DatabaseError &failure) {
        setError(error, u"migrasi %1 gagal: %2"_s.arg(family, QString::fromUtf8(failure.what())));
        return false;
    }
    return true;
}

void PortalDatabase::begin(Mode mode)
{
    if (m_inTransaction)
        throw DatabaseError("transaction already open");
    exec(mode == Mode::Write ? u"BEGIN IMMEDIATE"_s : u"BEGIN"_s);
    // Set only after BEGIN has succeeded; a BEGIN that times out on the lock leaves nothing to
    // roll back.
    m_inTransaction = true;
}

void PortalDatabase::commit()
{
    if (!m_inTransaction)
        return;
    // If COMMIT throws, the flag stays true, so that the rollback in PortalTransaction::commit
    // still takes effect.
    exec(u"COMMIT"_s);
    m_inTransaction = false;
}

void PortalDatabase::rollback()
{
    if (!m_inTransaction)
        return;
    // The query below bypasses exec because this runs from PortalTransaction's destructor, where
    // an exception would end the program.
    m_inTransaction = false;
    // A failed COMMIT may already have ended the transaction; ROLLBACK then has nothing to do.
    QSqlQuery query(m_db);
    query.exec(u"ROLLBACK"_s);
}

QSqlQuery PortalDatabase::prepare(const QString &sql)
{
    QSqlQuery query(m_db);
    // Spares Qt from caching rows already passed; results can therefore only be walked with
    // next().
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(query, sql);
    return query;
}

void PortalDatabase::fail(const QSqlQuery &query, const QString &sql) const
{
    // Only the first 200 characters of the SQL are quoted, and the bound values are left out. The
    // text is UTF-8, which open and migrate decode again.
    throw DatabaseError(QString(query.lastError().text() + u" [" + sql.left(200) + u"]").toStdString());
}

QSqlQuery PortalDatabase::exec(const QString &sql, const QVariantList &bindings)
{
    QSqlQuery query = prepare(sql);
    for (qsizetype i = 0; i < bindings.size(); ++i)
        query.bindValue(static_cast<int>(i), bindings.at(i));
    if (!query.exec())
        fail(query, sql);
    return query;
}

QSqlQuery PortalDatabase::exec(const QString &sql, const QVariantMap &bindings)
{
    QSqlQuery query = prepare(sql);
    // Keys come without the colon: the key "name" fills the placeholder ":name".
    for (auto it = bindings.constBegin(); it != bindings.constEnd(); ++it)
        query.bindValue(u':' + it.key(), it.value());
    if (!query.exec())
        fail(query, sql);
    return query;
}

// The query must already stand on a row. The order of the tests matters: NULL is handled first, so
// an empty boolean column stays null instead of becoming false, and booleans come before integers
// because SQLite stores them as integers.
QJsonObject PortalDatabase::rowObject(const QSqlQuery &query, const RowShape &shape)
{
    QJsonObject object;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i);
        const QVariant value = query.value(i);
        if (value.isNull()) {
            object.insert(name, QJsonValue::Null);
        } else if (shape.booleans.contains(name)) {
            object.insert(name, value.toLongLong() != 0);
        } else if (shape.documents.contains(name)) {
            // Text that does not parse gives an empty object, since the document is then not an
            // array.
            const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
            object.insert(name, document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()));
        } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
            object.insert(name, value.toLongLong());
        } else if (value.typeId() == QMetaType::Double) {
            object.insert(name, value.toDouble());
        } else {
            object.insert(name, value.toString());
        }
    }
    return object;
}

QString PortalDatabase::containsPattern(const QString &text)
{
    QString escaped = text;
    // The backslash goes first; later it would double the ones added for "%" and "_". For example,
    // 50%_a becomes %50\%\_a%.
    escaped.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
    return u'%' + escaped + u'%';
}

QVariant PortalDatabase::bindable(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QVariant();
    case QJsonValue::Bool:
        // SQLite has no boolean type; rowObject turns the number back when the column is listed in
        // shape.booleans.
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // JSON numbers arrive as doubles. 12 is bound as an integer and 12.5 as a real; 1e16 also
        // stays real, since the limit lies just below 2^53, up to which a double holds every whole
        // number exactly.
        if (d == static_cast<double>(static_cast<qint64>(d)) && std::abs(d) < 9e15)
            return static_cast<qint64>(d);
        return d;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

QList<QJsonObject> PortalDatabase::rows(const QString &sql, const QVariantList &bindings, const RowShape &shape)
{
    QSqlQuery query = exec(sql, bindings);
    QList<QJsonObject> list;
    while (query.next())
        list.append(rowObject(query, shape));
    return list;
}

std::optional<QJsonObject> PortalDatabase::row(const QString &sql, const QVariantList &bindings,
                                               const RowShape &shape)
{
    QSqlQuery query = exec(sql, bindings);
    if (!query.next())
        return std::nullopt;
    return rowObject(query, shape);
}

QVariant PortalDatabase::scalar(const QString &sql, const QVariantList &bindings)
{
    QSqlQuery query = exec(sql, bindings);
    return query.next() ? query.value(0) : QVariant();
}

namespace {

// An invalid QVariant stands for NULL; a text that happens to be a null QString is stored as an
// empty text, which is what every text column of the portal means by it.
QVariantMap storable(const QVariantMap &values)
{
    QVariantMap result = values;
    // The type is tested first because an invalid QVariant also converts to a null string, yet
    // must remain NULL.
    for (auto it = result.begin(); it != result.end(); ++it)
        if (it->metaType() == QMetaType::fromType<QString>() && it->toString().isNull())
            *it = QString(u""_s);
    return result;
}

} // namespace

// Table and column names become part of the SQL text, as identifiers cannot be bound, so pass only
// names fixed in code. The columns a and b give "(a, b) VALUES (:a, :b)". An empty map produces
// invalid SQL and throws.
qint64 PortalDatabase::insert(const QString &table, const QVariantMap &given)
{
    const QVariantMap values = storable(given);
    QStringList columns;
    QStringList marks;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        columns.append(it.key());
        marks.append(u':' + it.key());
    }
    const QSqlQuery query =
        exec(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns.join(u", "_s), marks.join(u", "_s)),
             values);
    return query.lastInsertId().toLongLong();
}

void PortalDatabase::update(const QString &table, qint64 id, const QVariantMap &given)
{
    const QVariantMap values = storable(given);
    // An empty SET list would be a syntax error.
    if (values.isEmpty())
        return;
    QStringList assignments;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        assignments.append(it.key() + u" = :" + it.key());
    QVariantMap bindings = values;
    // Bound as row_id so that it cannot clash with a column named id among the values. An id
    // without a row changes nothing and raises no error.
    bindings.insert(u"row_id"_s, id);
    exec(u"UPDATE %1 SET %2 WHERE id = :row_id"_s.arg(table, assignments.join(u", "_s)), bindings);
}

qint64 PortalDatabase::count(const QString &table)
{
    return scalar(u"SELECT count(*) FROM %1"_s.arg(table)).toLongLong();
}

QJsonValue PortalDatabase::setting(const QString &key)
{
    const QVariant text = scalar(u"SELECT value FROM settings WHERE key = ?"_s, {key});
    if (!text.isValid())
        return QJsonValue(QJsonValue::Undefined);
    // fromJson accepts only an array or object at the top level, so a stored true is parsed as
    // [true] and its first element returned. Text that does not parse counts as unset.
    const QJsonDocument document = QJsonDocument::fromJson(u"[%1]"_s.arg(text.toString()).toUtf8());
    return document.array().isEmpty() ? QJsonValue(QJsonValue::Undefined) : document.array().first();
}

void PortalDatabase::setSetting(const QString &key, const QJsonValue &value)
{
    // The reverse of setting: the value is written as [true] and the two brackets are cut off.
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    exec(u"INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value"_s,
         {key, QString::fromUtf8(json.mid(1, json.size() - 2))});
}

qint64 PortalDatabase::nextSequence(const QString &name)
{
    // A new name starts at 1 and each further call adds 1. Call this within a write transaction:
    // no other process can then raise the counter between the two statements, and a rollback takes
    // the number back.
    exec(u"INSERT INTO sequences (name, value) VALUES (?, 1) "
         "ON CONFLICT (name) DO UPDATE SET value = value + 1"_s,
         {name});
    return scalar(u"SELECT value FROM sequences WHERE name = ?"_s, {name}).toLongLong();
}

PortalTransaction::PortalTransaction(PortalDatabase &database, PortalDatabase::Mode mode)
    : m_database(database)
{
    // If begin throws because a transaction is already open, this destructor never runs, so the
    // outer transaction is left untouched.
    m_database.begin(mode);
}

PortalTransaction::~PortalTransaction()
{
    if (m_open)
        m_database.rollback();
}

void PortalTransaction::commit()
{
    // Cleared first because both outcomes below settle the transaction. A COMMIT that fails can
    // leave it open in SQLite, so it is rolled back before the error travels on.
    m_open = false;
    try {
        m_database.commit();
    } catch (...) {
        m_database.rollback();
        throw;
    }
}

void PortalTransaction::rollback()
{
    m_open = false;
    m_database.rollback();
}
