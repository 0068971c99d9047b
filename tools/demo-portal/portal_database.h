#pragma once

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <stdexcept>

// A fault of the storage itself (a failed statement, a full disk). The router answers it with a
// 500 and rolls the request back; the details go to the console only.
class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// How the columns of a row become JSON: integers, reals, texts and nulls map as they are; the
// named boolean columns become true/false and the named document columns are parsed from their
// JSON text.
struct RowShape
{
    QSet<QString> booleans;
    QSet<QString> documents;
};

// One numbered step of a family's schema. Steps run once, in order, each in its own transaction,
// and are recorded in schema_migrations by family and version.
struct PortalMigration
{
    int version = 0;
    QString name;
    QStringList statements;
};

// The portal's SQLite database through Qt SQL: one connection, owned by one portal, used on the
// thread that opened it. A file database runs in WAL mode with full synchronisation, so that a
// committed write survives a crash of the process and of the machine.
class PortalDatabase
{
public:
    PortalDatabase();
    ~PortalDatabase();
    PortalDatabase(const PortalDatabase &) = delete;
    PortalDatabase &operator=(const PortalDatabase &) = delete;

    // An empty path opens a private in-memory database. A new file is created readable and
    // writable by its owner only, and an existing one is brought back to that.
    bool open(const QString &path, QString *error = nullptr);
    bool isOpen() const;
    const QString &path() const { return m_path; }
    bool isEmpty() const; // no table at all: a fresh file

    // Runs the steps of a family that have not run yet; false with the reason otherwise.
    bool migrate(const QString &family, const QList<PortalMigration> &migrations, QString *error = nullptr);
    // Versions already applied for a family.
    QList<int> appliedMigrations(const QString &family) const;

    enum class Mode { Read, Write };
    // A write transaction takes the write lock at once (BEGIN IMMEDIATE), so that two processes
    // on one file never both read a state that only one of them may change.
    void begin(Mode mode);
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Prepared statements with named (":name") or positional ("?") bindings. Failures throw.
    QSqlQuery exec(const QString &sql, const QVariantList &bindings = {});
    QSqlQuery exec(const QString &sql, const QVariantMap &bindings);
    // The rows of a query as JSON objects keyed by column name.
    QList<QJsonObject> rows(const QString &sql, const QVariantList &bindings = {}, const RowShape &shape = {});
    std::optional<QJsonObject> row(const QString &sql, const QVariantList &bindings = {},
                                   const RowShape &shape = {});
    // The first column of the first row; an invalid QVariant when there is none.
    QVariant scalar(const QString &sql, const QVariantList &bindings = {});
    // Inserts the given columns; returns the new row id.
    qint64 insert(const QString &table, const QVariantMap &values);
    // Updates the given columns of the row with this id.
    void update(const QString &table, qint64 id, const QVariantMap &values);
    qint64 count(const QString &table);

    // A document of the settings table ("cashier", "cashier_shifts"); undefined when unset.
    QJsonValue setting(const QString &key);
    void setSetting(const QString &key, const QJsonValue &value);

    // The next value of a named counter (invoice numbers per year, shift sessions per day).
    qint64 nextSequence(const QString &name);

    // A LIKE pattern (with ESCAPE '\\') that finds the text anywhere; "%" and "_" in it are meant
    // literally.
    static QString containsPattern(const QString &text);

    static QJsonObject rowObject(const QSqlQuery &query, const RowShape &shape = {});
    // A JSON value as a value to bind: objects and arrays as compact JSON text.
    static QVariant bindable(const QJsonValue &value);

    QSqlDatabase &connection() { return m_db; }

private:
    QSqlQuery prepare(const QString &sql);
    [[noreturn]] void fail(const QSqlQuery &query, const QString &sql) const;

    QString m_connectionName;
    QString m_path;
    QSqlDatabase m_db;
    bool m_inTransaction = false;
};

// A transaction for one scope: rolled back unless committed.
class PortalTransaction
{
public:
    PortalTransaction(PortalDatabase &database, PortalDatabase::Mode mode);
    ~PortalTransaction();
    PortalTransaction(const PortalTransaction &) = delete;
    PortalTransaction &operator=(const PortalTransaction &) = delete;

    void commit();
    void rollback();

private:
    PortalDatabase &m_database;
    bool m_open = true;
};
