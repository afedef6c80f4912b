#pragma once
// Thin RAII wrappers over the sqlite3 C API, used only inside the registry store.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry::detail {

// One prepared statement; finalized on destruction. Errors are reported through Ok()/Error()
// of the connection, so callers check the step result.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Prepared() const { return stmt_ != nullptr; }

    void BindInt(int index, std::int64_t value);
    void BindText(int index, std::string_view value);
    void BindBlob(int index, const std::uint8_t* data, std::size_t size);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();

    bool IsNull(int column) const;
    std::int64_t ColumnInt(int column) const;
    std::string ColumnText(int column) const;
    std::vector<std::uint8_t> ColumnBlob(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// A write transaction taken with BEGIN IMMEDIATE, so the write lock is held from the start and
// a read-then-write inside it can never be overtaken by another process. Rolled back unless
// committed.
class WriteTransaction {
public:
    explicit WriteTransaction(sqlite3* db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool Begun() const { return begun_; }
    bool Commit();

private:
    sqlite3* db_;
    bool begun_ = false;
    bool done_ = false;
};

// A read transaction (deferred BEGIN): several SELECTs see one consistent snapshot.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

    bool Begun() const { return begun_; }

private:
    sqlite3* db_;
    bool begun_ = false;
};

bool Exec(sqlite3* db, const char* sql);

}  // namespace platform::registry::detail
