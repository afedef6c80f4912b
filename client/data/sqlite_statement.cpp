/*
 * Runs one SQLite prepared statement on the Qt connection's own sqlite3 handle. Each bind goes
 * through Keep, which records the first failing result. Step then returns that failure instead of
 * stepping. After Done or Failed, Step resets the statement and clears its bindings, so each run
 * starts from unbound (NULL) parameters. Without a prepared statement every bind is ignored and
 * Step fails.
 */
#include "client/data/sqlite_statement.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <QVariant>

namespace wardbank {

sqlite3* SqliteHandle(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver()) return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

SqliteStatement::SqliteStatement(const QSqlDatabase& db, std::string_view sql)
    : handle_(SqliteHandle(db)) {
    if (!handle_) {
        error_ = QStringLiteral("no SQLite connection");
        return;
    }
    // The size is passed, so the SQL need not end in a NUL. Text holding no statement prepares
    // with SQLITE_OK and a null statement, so binds do nothing and Step fails with Error() empty.
    if (sqlite3_prepare_v2(handle_, sql.data(), int(sql.size()), &statement_, nullptr) !=
        SQLITE_OK) {
        error_ = QString::fromUtf8(sqlite3_errmsg(handle_));
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

void SqliteStatement::Keep(int result) {
    // Only the first failure is kept; later successful binds do not clear it.
    if (bind_result_ == SQLITE_OK && result != SQLITE_OK) bind_result_ = result;
}

void SqliteStatement::BindInt(int index, qint64 value) {
    if (statement_) Keep(sqlite3_bind_int64(statement_, index, value));
}

void SqliteStatement::BindDouble(int index, double value) {
    if (statement_) Keep(sqlite3_bind_double(statement_, index, value));
}

void SqliteStatement::BindText(int index, const QString& text) {
    if (!statement_) return;
    if (text.isNull()) return BindNull(index);
    // The length is in bytes, two per UTF-16 unit. SQLITE_TRANSIENT makes SQLite take its own copy
    // before the QString's buffer can go.
    Keep(sqlite3_bind_text16(statement_, index, text.utf16(), int(text.size() * 2),
                             SQLITE_TRANSIENT));
}

void SqliteStatement::BindUtf8(int index, std::string_view utf8) {
    if (statement_)
        Keep(sqlite3_bind_text(statement_, index, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT));
}

void SqliteStatement::BindNull(int index) {
    if (statement_) Keep(sqlite3_bind_null(statement_, index));
}

SqliteStatement::TStep SqliteStatement::Step() {
    if (!statement_) return TStep::Failed;
    // A stored bind failure takes the place of the step result and follows the same failure path,
    // with the message read from the handle.
    const int result = bind_result_ == SQLITE_OK ? sqlite3_step(statement_) : bind_result_;
    if (result == SQLITE_ROW) return TStep::Row;
    if (result != SQLITE_DONE) error_ = QString::fromUtf8(sqlite3_errmsg(handle_));
    // Bindings are cleared as well, so every value must be bound again before the next run.
    Reset();
    return result == SQLITE_DONE ? TStep::Done : TStep::Failed;
}

bool SqliteStatement::Run() {
    TStep step = Step();
    // A statement that does return rows is run to its end.
    while (step == TStep::Row)
        step = Step();
    return step == TStep::Done;
}

void SqliteStatement::Reset() {
    if (!statement_) return;
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    bind_result_ = SQLITE_OK;
}

qint64 SqliteStatement::Int(int column) const {
    return sqlite3_column_int64(statement_, column);
}

bool SqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::string_view SqliteStatement::Utf8(int column) const {
    // The text is fetched before the byte count, so the count is that of the UTF-8 form. A NULL
    // column gives a null pointer and an empty view.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (!text) return {};
    return {text, std::size_t(sqlite3_column_bytes(statement_, column))};
}

QString SqliteStatement::Text(int column) const {
    // A NULL column gives a null QString and empty text gives an empty one, the same distinction
    // BindText makes.
    if (IsNull(column)) return {};
    const std::string_view utf8 = Utf8(column);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

}  // namespace wardbank
