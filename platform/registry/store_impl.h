#pragma once
// The open store shared by a Store and every Key taken from it.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

class StoreImpl {
public:
    StoreImpl(sqlite3* db, std::string file) : db_(db), file_(std::move(file)) {}
    ~StoreImpl() { sqlite3_close(db_); }
    StoreImpl(const StoreImpl&) = delete;
    StoreImpl& operator=(const StoreImpl&) = delete;

    sqlite3* Db() const { return db_; }
    const std::string& Error() const { return error_; }
    void ClearError() { error_.clear(); }
    // Records a failure; a database failure adds the store's own words and the file.
    void Fail(std::string what) { error_ = std::move(what); }
    void FailDb(std::string what);

    bool KeyRowExists(std::int64_t id);

private:
    sqlite3* db_;
    std::string file_;
    std::string error_;
};

// A name or path as it appears in an error text.
inline std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// How a value kind is kept in the store file.
enum : std::int64_t { kKindText = 0, kKindInteger = 1, kKindBinary = 2 };

}  // namespace platform::registry
