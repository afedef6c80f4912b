/*
 * Copies a SQLite file's tables into an empty PostgreSQL database inside one server transaction,
 * then checks the copy before committing. MigrateStore first checks both engines and that the
 * server looks empty. Then, for each table in the file's creation order, it makes the table from
 * its rewritten definition, copies the rows and moves the identity numbering past them. It makes
 * the indexes only after every table holds its rows. It then compares a row count and column sums
 * on both sides. Each helper reports trouble by throwing Failed, and MigrateStore catches it and
 * rolls everything back.
 */
#include "client/data/store_migration.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <cmath>

#include "client/data/store_engine.h"

namespace wardbank {
namespace {

// Thrown by every helper and caught only in MigrateStore, which puts why at the end of the failure
// text.
struct Failed {
    QString why;
};

// The returned query stands before its first row. On failure, only the first 60 characters of the
// statement go into the message, so a long table definition does not swamp the driver's own words.
QSqlQuery Run(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) throw Failed{sql.left(60) + QStringLiteral("…: ") + q.lastError().text()};
    return q;
}

struct SourceObject {
    QString name;
    QString sql;
};

// Tables (or indexes) of the file with their definitions, in the order they were made.
std::vector<SourceObject> SourceObjects(const QSqlDatabase& from, const char* type) {
    // Objects with NULL sql and the names beginning with sqlite_ are SQLite's own bookkeeping and
    // automatic indexes, which the server must not get. Ordering by rowid keeps the order in which
    // the file made them.
    QSqlQuery q = Run(from, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = '%1' "
                                           "AND sql IS NOT NULL AND name NOT LIKE 'sqlite_%' "
                                           "ORDER BY rowid")
                                .arg(QLatin1String(type)));
    std::vector<SourceObject> objects;
    while (q.next())
        objects.push_back({q.value(0).toString(), q.value(1).toString()});
    return objects;
}

// The column list comes from the read query's record, so the INSERT names the same columns in the
// same order and values bind by position. One prepared statement serves every row. rows counts
// only rows already written, so when the third row fails rows is 2 and the message says 3번째.
qint64 CopyRows(const QSqlDatabase& from, const QSqlDatabase& to, const QString& table) {
    QSqlQuery read = Run(from, QStringLiteral("SELECT * FROM \"%1\"").arg(table));
    const QSqlRecord columns = read.record();
    QStringList names, marks;
    for (int i = 0; i < columns.count(); ++i) {
        names << columns.fieldName(i);
        marks << QStringLiteral("?");
    }
    QSqlQuery write(to);
    if (!write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, names.join(u','), marks.join(u','))))
        throw Failed{table + QStringLiteral(": ") + write.lastError().text()};
    qint64 rows = 0;
    while (read.next()) {
        for (int i = 0; i < columns.count(); ++i)
            write.bindValue(i, read.value(i));
        if (!write.exec())
            throw Failed{QStringLiteral("%1 테이블의 %2번째 행: %3")
                             .arg(table)
                             .arg(rows + 1)
                             .arg(write.lastError().text())};
        ++rows;
    }
    return rows;
}

// The server's columns of a table that meet the condition, in their order.
QStringList ServerColumns(const QSqlDatabase& to, const QString& table, const QString& condition) {
    QSqlQuery q(to);
    q.prepare(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                             "table_schema = current_schema() AND table_name = ? AND %1 ORDER BY "
                             "ordinal_position")
                  .arg(condition));
    // PostgreSQL folds unquoted names to lower case, so information_schema holds them lower-cased.
    q.addBindValue(table.toLower());
    if (!q.exec()) throw Failed{q.lastError().text()};
    QStringList columns;
    while (q.next())
        columns << q.value(0).toString();
    return columns;
}

// Identity keys continue after the highest copied number.
void ContinueNumbering(const QSqlDatabase& to, const QString& table) {
    // With is_called false the next key is exactly MAX + 1: a highest copied Id of 41 gives 42,
    // and an empty table gives 1 through COALESCE. This must follow CopyRows, because rows
    // inserted with their own key values leave the sequence where it was.
    for (const QString& column : ServerColumns(to, table, QStringLiteral("is_identity = 'YES'")))
        Run(to, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                               "COALESCE(MAX(%2), 0) + 1, false) FROM %1")
                    .arg(table.toLower(), column));
}

// The row count and the sums of the number columns, as text to compare.
QStringList Fingerprint(const QSqlDatabase& db, const QString& table,
                        const QStringList& numberColumns) {
    // One query gives COUNT(*) followed by one SUM per column. The same column list is used on
    // both sides, so the two lists line up entry by entry.
    QStringList parts{QStringLiteral("COUNT(*)")};
    for (const QString& c : numberColumns)
        parts << QStringLiteral("SUM(%1)").arg(c);
    QSqlQuery q = Run(db, QStringLiteral("SELECT %1 FROM %2").arg(parts.join(u','), table));
    QStringList values;
    // An aggregate without GROUP BY always yields one row, so having none means the read itself
    // went wrong.
    if (!q.next()) throw Failed{table};
    for (int i = 0; i < parts.size(); ++i) {
        const double value = q.value(i).toDouble();
        // Sums of amounts are whole won; sums of floats agree to their printed digits.
        values << QString::number(value, 'f', 3);
    }
    return values;
}

// The column types are taken from the server, because its types are the rewritten ones. The same
// names are then summed on the SQLite side.
QStringList NumberColumns(const QSqlDatabase& to, const QString& table) {
    return ServerColumns(to, table,
                         QStringLiteral("data_type IN ('bigint', 'integer', 'double precision')"));
}

}  // namespace

TMigrationResult MigrateStore(const QSqlDatabase& from, QSqlDatabase to) {
    TMigrationResult result;
    if (EngineOf(from) != StoreEngine::Sqlite || EngineOf(to) != StoreEngine::Postgres) {
        result.failure = QStringLiteral("자료 파일에서 자료 서버로만 옮길 수 있습니다.");
        return result;
    }
    // The answer "cannot be told" (nullopt) is treated like "not empty" and refused.
    if (HasStoreTable(to, QStringLiteral("Apt1")).value_or(true)) {
        result.failure = QStringLiteral(
            "옮길 데이터베이스가 비어 있지 않습니다. 빈 데이터베이스를 지정하십시오.");
        return result;
    }
    // PostgreSQL table definitions are transactional, so the rollback below also removes every
    // table and index made here.
    if (!to.transaction()) {
        result.failure = to.lastError().text();
        return result;
    }
    try {
        const std::vector<SourceObject> tables = SourceObjects(from, "table");
        for (const SourceObject& table : tables) {
            Run(to, ServerSql(table.sql));
            result.tables.push_back({table.name, CopyRows(from, to, table.name)});
            ContinueNumbering(to, table.name);
        }
        // Indexes are made after all rows are in.
        for (const SourceObject& index : SourceObjects(from, "index"))
            Run(to, ServerSql(index.sql));
        // The check runs against uncommitted data in the same transaction, so a mismatch still
        // leaves the server untouched.
        for (const SourceObject& table : tables) {
            const QStringList numbers = NumberColumns(to, table.name);
            if (Fingerprint(from, table.name, numbers) != Fingerprint(to, table.name, numbers))
                throw Failed{
                    QStringLiteral("%1 테이블의 행 수나 합계가 맞지 않습니다.").arg(table.name)};
        }
        if (!to.commit()) throw Failed{to.lastError().text()};
    } catch (const Failed& failed) {
        to.rollback();
        // A failed run reports no table as moved, not even the ones copied before the failure.
        result.tables.clear();
        result.failure = QStringLiteral(
                             "자료를 옮기지 못했습니다. 자료 서버에는 아무것도 "
                             "남기지 않았습니다: ") +
                         failed.why;
        return result;
    }
    result.done = true;
    return result;
}

}  // namespace wardbank
