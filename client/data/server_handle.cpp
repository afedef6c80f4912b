/*
 * Reaches from a Qt SQL connection to the libpq connection beneath it. ServerHandle finds the
 * PGconn in the driver's handle, and NumberedMarkers rewrites ? placeholders to $n.
 * RunServerCommand and InServerTransaction are small libpq wrappers that RunInSavepoint builds on.
 */
#include "client/data/server_handle.h"

#include <libpq-fe.h>

#include <QSqlDriver>
#include <QVariant>

namespace wardbank {

pg_conn* ServerHandle(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver()) return nullptr;
    const QVariant handle = db.driver()->handle();
    // The driver's type carries the name of the struct or of its typedef, as Qt was built.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

// "SELECT '?', ? WHERE a = ?" becomes "SELECT '?', $1 WHERE a = $2". A doubled quote, as in
// 'it''s', closes and reopens the quote, so the text stays quoted.
std::string NumberedMarkers(std::string_view sql) {
    std::string numbered;
    numbered.reserve(sql.size() + 16);
    char quote = 0;
    int marker = 0;
    for (const char c : sql) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            numbered += '$';
            numbered += std::to_string(++marker);
            continue;
        }
        numbered += c;
    }
    return numbered;
}

bool RunServerCommand(pg_conn* connection, const char* command, QString* error) {
    PGresult* result = PQexec(connection, command);
    const bool ran = PQresultStatus(result) == PGRES_COMMAND_OK;
    // *error is written only on failure and only when a place for it is given.
    if (!ran && error) *error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    PQclear(result);
    return ran;
}

bool InServerTransaction(pg_conn* connection) {
    const PGTransactionStatusType status = PQtransactionStatus(connection);
    // A failed transaction counts too, so RunInSavepoint tries a savepoint there instead of
    // running the commands bare.
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

}  // namespace wardbank
