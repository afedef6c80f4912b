#pragma once
// The two engines the client's tables live on: the SQLite file in the data folder (one desk,
// nothing to install) and a PostgreSQL server (several desks), reached with Qt's QPSQL driver
// through a libpq connection string. What differs between them is kept here.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <optional>

namespace wardbank {

enum class StoreEngine { Sqlite, Postgres };

StoreEngine EngineOf(const QSqlDatabase& db);

// The fields of a libpq connection string the client uses. A password is never kept by the
// client: the server's user finds it in ~/.pgpass.
struct TServerConnection {
    QString host;  // a host name, or the folder of the server's socket
    QString port;
    QString dbname;
    QString user;
};

// Reads a connection string in libpq's key=value form (values may be single-quoted, with
// \' and \\ inside). Unknown keys and a password are refused: on failure says why in Korean.
std::optional<TServerConnection> ParseServerConnection(const QString& text, QString* error);

// Reads the query's rows forward only where that is safe: on SQLite it saves memory, but a
// server connection reading forward only cannot run another query before every row is read,
// and the reading loops look names up as they go; there the rows come whole.
void ReadForwardOnly(QSqlQuery& query);

// The column names of a table, lower-cased, in their order; empty when it cannot be read.
QStringList TableColumns(const QSqlDatabase& db, const QString& table);

// Whether the database holds a table of that name; nothing when it cannot be told.
std::optional<bool> HasStoreTable(const QSqlDatabase& db, const QString& table);

// The definition of a key column that numbers new rows itself, for a table made by the
// program ("Id" + this).
QString AutoNumberKey(const QSqlDatabase& db);

// A table or index definition of SQLite in PostgreSQL's words: 64-bit numbers, identity keys,
// text of any length, SIMILAR TO for GLOB.
QString ServerSql(QString sqliteSql);

// The delivered tables and their rows as one script for an empty PostgreSQL database: the
// SQLite schema with its types and checks put in PostgreSQL's words, then the seed rows.
QString PostgresTablesScript();

// Makes the delivered tables in an empty PostgreSQL database, all or nothing; on failure
// says why.
bool CreatePostgresTables(QSqlDatabase db, QString* error);

}  // namespace wardbank
