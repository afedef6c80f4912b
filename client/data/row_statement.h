#pragma once
// A statement for the paths where a hundred thousand rows are read or written one by one (a
// household file, a send document, the bank's answer). On SQLite it runs on the connection's
// own handle: the generic query layer costs several times what SQLite itself needs for a row.
// On a database server it runs as a prepared query of the connection. Either way it takes part
// in the connection's open transaction like any other statement.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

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
    void BindServer(int index, QVariant value);
    TStep StepServer();
    sqlite3* handle_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    int bind_result_ = 0;
    // The server's side: the prepared query, its values by place and the current row's texts.
    QSqlQuery query_;
    QSqlDatabase db_;
    bool server_prepared_ = false;
    bool executed_ = false;
    std::vector<QVariant> bound_;
    mutable std::vector<std::string> texts_;
    QString error_;
};

}  // namespace wardbank
