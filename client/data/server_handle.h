#pragma once
// The libpq connection behind a server connection of the query layer, for the paths where a
// hundred thousand rows go to or come from the server: the query layer turns every value into
// a variant and back, which costs more than the server itself needs for a row. Statements run
// here take part in the connection's open transaction like any other.

#include <QSqlDatabase>
#include <QString>
#include <string>
#include <string_view>

struct pg_conn;

namespace wardbank {

// The libpq connection of an open PostgreSQL connection; null for any other.
pg_conn* ServerHandle(const QSqlDatabase& db);

// The statement with its ? markers numbered as the server wants them ($1, $2, …); markers
// inside quoted text are left alone.
std::string NumberedMarkers(std::string_view sql);

// Runs a command without rows on the connection; on failure says why.
bool RunServerCommand(pg_conn* connection, const char* command, QString* error);

// Whether the connection is inside a transaction (also a failed one).
bool InServerTransaction(pg_conn* connection);

// Runs commands inside a savepoint of the open transaction: when they fail, the savepoint is
// rolled back and the transaction goes on as before, as SQLite leaves it after a refused
// statement. Outside a transaction the commands just run.
template <typename Commands>
bool RunInSavepoint(pg_conn* connection, Commands&& commands) {
    if (!InServerTransaction(connection)) return commands();
    if (!RunServerCommand(connection, "SAVEPOINT wb_alone", nullptr)) return false;
    if (commands()) return RunServerCommand(connection, "RELEASE SAVEPOINT wb_alone", nullptr);
    RunServerCommand(connection, "ROLLBACK TO SAVEPOINT wb_alone", nullptr);
    return false;
}

}  // namespace wardbank
