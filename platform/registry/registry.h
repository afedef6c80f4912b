#pragma once
// The registry of the current user: a tree of keys, each holding named text, integer and
// binary values. Key paths are relative to the user's root and separate their parts with a
// backslash ("Software\\Riv32.x\\Keelbox\\USERINFO"). Key and value names keep the case they
// were written with and are matched without regard to case. Every write is its own
// transaction, so several processes may use one store at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::registry {

enum class ValueKind { Text, Integer, Binary };

class Store;

// An open key. Cheap to copy; stays usable while its store lives. Operations on a key that
// was deleted meanwhile fail.
class Key {
public:
    // The path from the root, with each name as the store keeps it ("" for the root).
    const std::string& Path() const { return path_; }

    std::optional<std::string> ReadText(std::string_view name) const;
    std::optional<std::int64_t> ReadInteger(std::string_view name) const;
    std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view name) const;
    std::optional<ValueKind> KindOf(std::string_view name) const;
    bool HasValue(std::string_view name) const { return KindOf(name).has_value(); }

    [[nodiscard]] bool WriteText(std::string_view name, std::string_view value);
    [[nodiscard]] bool WriteInteger(std::string_view name, std::int64_t value);
    [[nodiscard]] bool WriteBinary(std::string_view name, const std::vector<std::uint8_t>& value);
    [[nodiscard]] bool DeleteValue(std::string_view name);
    // Adds delta to an integer value in one transaction, so counters shared by several
    // processes lose no update; a missing value counts as 0. Returns the new value, or
    // nullopt when the value is not an integer, the sum overflows or the write fails.
    [[nodiscard]] std::optional<std::int64_t> AddInteger(std::string_view name, std::int64_t delta);

    // Names as written, ordered by name without regard to case (stable across calls).
    std::vector<std::string> ValueNames() const;
    std::vector<std::string> SubKeyNames() const;

    // What the last failed operation on this key's store was, in plain words.
    const std::string& LastError() const;

private:
    friend class Store;
    Key(std::shared_ptr<class StoreImpl> store, std::int64_t id, std::string path)
        : store_(std::move(store)), id_(id), path_(std::move(path)) {}
    std::shared_ptr<class StoreImpl> store_;
    std::int64_t id_;
    std::string path_;
};

class Store {
public:
    // WARDBANK_REGISTRY when set, otherwise ${XDG_CONFIG_HOME:-$HOME/.config}/wardbank/registry.db.
    static std::string DefaultPath();

    // Opens (creating when needed) the store file; on failure returns null and says why.
    static std::unique_ptr<Store> Open(const std::string& file, std::string* error = nullptr);
    // A store that lives in memory only and is gone when the object is: for a program that
    // runs on with its defaults when its registry file cannot be used.
    static std::unique_ptr<Store> OpenInMemory(std::string* error = nullptr);
    static std::unique_ptr<Store> OpenDefault(std::string* error = nullptr) {
        return Open(DefaultPath(), error);
    }

    // Opens a key; with create, missing keys along the path are made. Empty parts of the
    // path (doubled or trailing backslashes) are ignored.
    std::optional<Key> OpenKey(std::string_view path, bool create);
    bool KeyExists(std::string_view path) { return OpenKey(path, false).has_value(); }
    // Deletes a key with everything below it; false when it did not exist.
    [[nodiscard]] bool DeleteKey(std::string_view path);

    const std::string& LastError() const;

    ~Store();

private:
    explicit Store(std::shared_ptr<StoreImpl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<StoreImpl> impl_;
};

}  // namespace platform::registry
