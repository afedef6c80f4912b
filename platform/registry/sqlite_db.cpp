/*
 * Implements the statement and transaction wrappers over sqlite3. A Statement is prepared in its
 * constructor, then bound, stepped and read column by column. When preparing fails it keeps no
 * handle, so Step reports misuse instead of running. Each transaction begins in its constructor
 * and ends in its destructor, so a scope bounds it. A WriteTransaction keeps its changes only
 * through Commit.
 */
#include "platform/registry/sqlite_db.h"

namespace platform::registry::detail {

Statement::Statement(sqlite3* db, std::string_view sql) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::BindInt(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
}

void Statement::BindText(int index, std::string_view value) {
    // A null data pointer would bind SQL NULL; an empty text must stay an empty text.
    sqlite3_bind_text64(stmt_, index, value.empty() ? "" : value.data(), value.size(),
                        SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Statement::BindBlob(int index, const std::uint8_t* data, std::size_t size) {
    // Likewise an empty blob is bound as a zero-length blob, not as NULL.
    if (size == 0)
        sqlite3_bind_zeroblob(stmt_, index, 0);
    else
        sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT);
}

// Because the result is SQLITE_MISUSE, a caller comparing with SQLITE_ROW or SQLITE_DONE treats an
// unprepared statement as a failure.
int Statement::Step() {
    return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE;
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::ColumnInt(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string Statement::ColumnText(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    // NULL and empty text both give an empty string. The byte count is taken after the text call,
    // so a text holding zero bytes is copied whole.
    if (!text || size <= 0) return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

std::vector<std::uint8_t> Statement::ColumnBlob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    if (!data || size <= 0) return {};
    return std::vector<std::uint8_t>(data, data + size);
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

WriteTransaction::WriteTransaction(sqlite3* db) : db_(db) {
    begun_ = Exec(db_, "BEGIN IMMEDIATE");
}

WriteTransaction::~WriteTransaction() {
    if (begun_ && !done_) Exec(db_, "ROLLBACK");
}

bool WriteTransaction::Commit() {
    // Commit works once. After a successful COMMIT, done_ refuses a second one and keeps the
    // destructor from rolling back.
    if (!begun_ || done_) return false;
    if (!Exec(db_, "COMMIT")) return false;  // still open: the destructor rolls it back
    done_ = true;
    return true;
}

ReadTransaction::ReadTransaction(sqlite3* db) : db_(db) {
    begun_ = Exec(db_, "BEGIN");
}

ReadTransaction::~ReadTransaction() {
    // The transaction only read, so ending it with COMMIT changes nothing and just releases the
    // snapshot.
    if (begun_) Exec(db_, "COMMIT");
}

}  // namespace platform::registry::detail
