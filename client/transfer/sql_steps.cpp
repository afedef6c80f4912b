/*
 * Thin wrappers over QSqlQuery that run one statement with positional values and copy the driver's
 * error text on failure. RunChange adds the affected row count, and MakeRecord builds records
 * field by field for inserts.
 */
#include "client/transfer/sql_steps.h"

#include <QSqlError>

namespace wardbank {

bool RunStatement(QSqlQuery& query, const QString& sql, const QVariantList& values,
                  QString* error) {
    // A statement without values runs as it stands: a database server prepares only queries
    // and changes of rows, not the making of tables.
    bool ok = values.isEmpty() ? query.exec(sql) : query.prepare(sql);
    // Values are bound positionally in list order, so they must match the ? placeholders one for
    // one.
    if (ok && !values.isEmpty()) {
        for (const QVariant& v : values)
            query.addBindValue(v);
        ok = query.exec();
    }
    if (!ok && error) *error = query.lastError().text();
    return ok;
}

bool RunStatement(QSqlDatabase db, const QString& sql, const QVariantList& values, QString* error) {
    QSqlQuery query(db);
    return RunStatement(query, sql, values, error);
}

std::optional<int> RunChange(QSqlDatabase db, const QString& sql, const QVariantList& values,
                             QString* error) {
    QSqlQuery query(db);
    if (!RunStatement(query, sql, values, error)) return std::nullopt;
    // numRowsAffected gives -1 when the driver cannot tell, so a successful change may come back
    // as -1 rather than a count.
    return query.numRowsAffected();
}

void PutField(QSqlRecord& record, const char* name, const QVariant& value) {
    QSqlField field(QString::fromLatin1(name));
    field.setValue(value);
    record.append(field);
}

QSqlRecord MakeRecord(std::initializer_list<std::pair<const char*, QVariant>> fields) {
    QSqlRecord record;
    for (const auto& [name, value] : fields)
        PutField(record, name, value);
    return record;
}

}  // namespace wardbank
