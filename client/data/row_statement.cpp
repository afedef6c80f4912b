/*
 * Wraps one prepared statement that runs on whichever store the connection uses: a raw
 * sqlite3_stmt taken from Qt's SQLite driver, or a named server-side statement prepared through
 * libpq on PostgreSQL. The constructor picks the path; every bind, step and column call then
 * branches on server_prepared_ first and then on statement_, so a statement that failed to prepare
 * ignores binds and Step gives Failed. Parameters are numbered from 1. After a Step gives Done or
 * Failed the statement is reset and its bindings cleared, so each run needs its values bound
 * again. Column readers mean something only while the last Step gave Row.
 */
#include "client/data/row_statement.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QSqlDriver>
#include <QVariant>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "client/data/server_handle.h"
#include "client/data/store_engine.h"

namespace wardbank {

sqlite3* SqliteHandle(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver()) return nullptr;
    const QVariant handle = db.driver()->handle();
    // The type name is checked, so a handle of another driver gives nullptr instead of a wrong
    // cast.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

RowStatement::RowStatement(const QSqlDatabase& db, std::string_view sql)
    : handle_(SqliteHandle(db)) {
    // A connection with no SQLite handle that is open on PostgreSQL takes the server path.
    if (!handle_ && db.isOpen() && EngineOf(db) == StoreEngine::Postgres) {
        PrepareOnServer(db, sql);
        return;
    }
    if (!handle_) {
        error_ = QStringLiteral("no open database connection");
        return;
    }
    if (sqlite3_prepare_v2(handle_, sql.data(), int(sql.size()), &statement_, nullptr) !=
        SQLITE_OK) {
        error_ = QString::fromUtf8(sqlite3_errmsg(handle_));
        // On failure the pointer may be set or null, and finalize accepts both; clearing it keeps
        // the destructor from finalizing it twice.
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

void RowStatement::PrepareOnServer(const QSqlDatabase& db, std::string_view sql) {
    db_ = db;
    // The statement lives on the connection under a name of its own until this one goes.
    static std::atomic<unsigned> made{0};
    // The counter is shared by every statement, so two live statements on one connection never get
    // the same name.
    server_name_ = "wb_row_" + std::to_string(++made);
    PGconn* connection = ServerHandle(db_);
    if (!connection) {
        error_ = QStringLiteral("no open database connection");
        return;
    }
    PGresult* prepared =
        PQprepare(connection, server_name_.c_str(), NumberedMarkers(sql).c_str(), 0, nullptr);
    server_prepared_ = PQresultStatus(prepared) == PGRES_COMMAND_OK;
    if (!server_prepared_) error_ = QString::fromUtf8(PQresultErrorMessage(prepared)).trimmed();
    PQclear(prepared);
    // server_ is kept only when preparing succeeded, so the destructor deallocates only a name the
    // server holds.
    if (server_prepared_) server_ = connection;
}

RowStatement::~RowStatement() {
    sqlite3_finalize(statement_);
    PQclear(rows_);
    // The name is let go only on the connection it was made on, while that is still open.
    if (server_ && ServerHandle(db_) == server_)
        RunServerCommand(server_, ("DEALLOCATE " + server_name_).c_str(), nullptr);
}

void RowStatement::Keep(int result) {
    // Only the first failing bind is kept; Step then returns it instead of running the statement.
    if (bind_result_ == SQLITE_OK && result != SQLITE_OK) bind_result_ = result;
}

void RowStatement::BindServer(int index, std::optional<std::string> value) {
    if (index < 1) return;
    // Binding index 3 first grows the list to three and leaves 1 and 2 empty until bound; an empty
    // entry is sent as SQL NULL.
    if (bound_.size() < std::size_t(index)) bound_.resize(std::size_t(index));
    bound_[std::size_t(index - 1)] = std::move(value);
}

void RowStatement::BindInt(int index, qint64 value) {
    if (server_prepared_) return BindServer(index, std::to_string(value));
    if (statement_) Keep(sqlite3_bind_int64(statement_, index, value));
}

void RowStatement::BindDouble(int index, double value) {
    if (server_prepared_) {
        // Enough digits to give the same number back.
        char text[32];
        // %.17g turns 0.1 into "0.10000000000000001", which reads back as the same double.
        std::snprintf(text, sizeof text, "%.17g", value);
        return BindServer(index, std::string(text));
    }
    if (statement_) Keep(sqlite3_bind_double(statement_, index, value));
}

void RowStatement::BindText(int index, const QString& text) {
    if (server_prepared_)
        return BindServer(
            index, text.isNull() ? std::nullopt : std::optional<std::string>(text.toStdString()));
    if (!statement_) return;
    if (text.isNull()) return BindNull(index);
    // The length is in bytes, two per UTF-16 unit; SQLITE_TRANSIENT makes SQLite take its own copy
    // of the text.
    Keep(sqlite3_bind_text16(statement_, index, text.utf16(), int(text.size() * 2),
                             SQLITE_TRANSIENT));
}

void RowStatement::BindUtf8(int index, std::string_view utf8) {
    if (server_prepared_) return BindServer(index, std::string(utf8));
    if (statement_)
        Keep(sqlite3_bind_text(statement_, index, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT));
}

void RowStatement::BindNull(int index) {
    if (server_prepared_) return BindServer(index, std::nullopt);
    if (statement_) Keep(sqlite3_bind_null(statement_, index));
}

RowStatement::TStep RowStatement::StepServer() {
    if (!rows_) {
        // The query runs on the first Step only; later Steps walk the rows already fetched.
        std::vector<const char*> values(bound_.size());
        for (std::size_t i = 0; i < bound_.size(); ++i)
            values[i] = bound_[i] ? bound_[i]->c_str() : nullptr;
        rows_ = PQexecPrepared(server_, server_name_.c_str(), int(values.size()), values.data(),
                               nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(rows_);
        // A command without rows gives PGRES_COMMAND_OK and zero tuples, so the same call goes on
        // to return Done.
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            error_ = QString::fromUtf8(PQresultErrorMessage(rows_)).trimmed();
            Reset();
            return TStep::Failed;
        }
        row_ = -1;
    }
    // row_ starts at -1, so the first Row shows row 0; past the last row the result is freed.
    if (++row_ < PQntuples(rows_)) return TStep::Row;
    Reset();
    return TStep::Done;
}

RowStatement::TStep RowStatement::Step() {
    if (server_prepared_) return StepServer();
    if (!statement_) return TStep::Failed;
    // A recorded bind failure becomes the step's result without running the statement.
    const int result = bind_result_ == SQLITE_OK ? sqlite3_step(statement_) : bind_result_;
    if (result == SQLITE_ROW) return TStep::Row;
    if (result != SQLITE_DONE) error_ = QString::fromUtf8(sqlite3_errmsg(handle_));
    Reset();
    return result == SQLITE_DONE ? TStep::Done : TStep::Failed;
}

bool RowStatement::Run() {
    TStep step = Step();
    // A statement that does return rows is run to its end.
    while (step == TStep::Row)
        step = Step();
    return step == TStep::Done;
}

bool RowStatement::RunAlone() {
    // On the server path Run is handed to RunInSavepoint on the connection the statement was
    // prepared on.
    if (!server_prepared_) return Run();
    return RunInSavepoint(server_, [this] { return Run(); });
}

void RowStatement::Reset() {
    if (server_prepared_) {
        PQclear(rows_);
        rows_ = nullptr;
        row_ = -1;
        bound_.clear();
        return;
    }
    if (!statement_) return;
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    bind_result_ = SQLITE_OK;
}

qint64 RowStatement::Int(int column) const {
    if (server_prepared_) {
        // Whole numbers come as digits; a number column may hold a fraction or an exponent,
        // cut to its whole part as SQLite does.
        const std::string_view text = Utf8(column);
        const char* end = text.data() + text.size();
        qint64 whole = 0;
        if (auto [stop, failure] = std::from_chars(text.data(), end, whole);
            failure == std::errc() && stop == end)
            return whole;
        double number = 0;
        if (auto [stop, failure] = std::from_chars(text.data(), end, number);
            failure != std::errc() || !(std::fabs(number) < 9.2e18))
            return 0;
        return qint64(number);
    }
    return sqlite3_column_int64(statement_, column);
}

bool RowStatement::IsNull(int column) const {
    // With no fetched result or no current row, every column reads as null.
    if (server_prepared_) return !rows_ || row_ < 0 || PQgetisnull(rows_, row_, column) != 0;
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::string_view RowStatement::Utf8(int column) const {
    if (server_prepared_) {
        // A column out of range or no current row gives an empty view.
        if (!rows_ || row_ < 0 || column < 0 || column >= PQnfields(rows_)) return {};
        return {PQgetvalue(rows_, row_, column), std::size_t(PQgetlength(rows_, row_, column))};
    }
    // The text is fetched before the byte count, so the count is that of the UTF-8 form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (!text) return {};
    return {text, std::size_t(sqlite3_column_bytes(statement_, column))};
}

QString RowStatement::Text(int column) const {
    if (IsNull(column)) return {};
    const std::string_view utf8 = Utf8(column);
    // The explicit byte length decodes the whole value, NUL characters included.
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

}  // namespace wardbank
