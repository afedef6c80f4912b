#pragma once
// A statement for the paths where a hundred thousand rows are read or written one by one (a
// household file, a send document, the bank's answer). On SQLite it runs on the connection's
// own handle: the generic query layer costs several times what SQLite itself needs for a row.
// On a database server it runs as a prepared statement on the connection's libpq handle.
// Either way it takes part in the connection's open transaction like any other statement.

#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

namespace wardbank {

// The SQLite handle behind a connection; null when it is not an open SQLite connection.
sqlite3* SqliteHandle(const QSqlDatabase& db);

class RowStatement {
public:
    enum class TStep { Row, Done, Failed };

    // Prepares sql; Prepared() tells whether it could, Error() why not.
    RowStatement(const QSqlDatabase& db, std::string_view sql);
    ~RowStatement();
    RowStatement(const RowStatement&) = delete;
    RowStatement& operator=(const RowStatement&) = delete;

    bool Prepared() const { return statement_ != nullptr || server_prepared_; }
    // The store's own words for the last failure.
    const QString& Error() const { return error_; }

    // Parameters count from 1. A null text is bound as NULL, an empty one as empty text, as
    // the query layer binds them. A failed bind makes the next Step fail.
    void BindInt(int index, qint64 value);
    void BindDouble(int index, double value);
    void BindText(int index, const QString& text);
    void BindUtf8(int index, std::string_view utf8);
    void BindNull(int index);

    // The next row, the end, or a failure (with Error() set). After Done or Failed the
    // statement is reset with its bindings, ready to be bound and run again.
    TStep Step();
    // Runs a statement that returns no rows; true when it ran.
    [[nodiscard]] bool Run();
    // The same where a refusal must leave the open transaction usable for the next rows, as
    // on SQLite: a server would abort the whole transaction, so there the statement runs
    // inside a savepoint of its own.
    [[nodiscard]] bool RunAlone();
    void Reset();

    // Columns of the current row, counted from 0.
    qint64 Int(int column) const;
    bool IsNull(int column) const;
    // The column's text as UTF-8, valid until the next Step or Reset.
    std::string_view Utf8(int column) const;
    QString Text(int column) const;

private:
    void Keep(int result);
    void BindServer(int index, std::optional<std::string> value);
    void PrepareOnServer(const QSqlDatabase& db, std::string_view sql);
    TStep StepServer();
    sqlite3* handle_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    int bind_result_ = 0;
    // The server's side: the connection, the prepared statement's name, its values by place
    // as text, and the rows of the last run with the one being read.
    QSqlDatabase db_;
    pg_conn* server_ = nullptr;
    std::string server_name_;
    bool server_prepared_ = false;
    std::vector<std::optional<std::string>> bound_;
    pg_result* rows_ = nullptr;
    int row_ = -1;
    QString error_;
};

}  // namespace wardbank
