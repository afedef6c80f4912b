// Values and sub-key lists of an open key.

#include <limits>

#include "platform/registry/names.h"
#include "platform/registry/registry.h"
#include "platform/registry/sqlite_db.h"
#include "platform/registry/store_impl.h"

namespace platform::registry {

using detail::ReadTransaction;
using detail::Statement;
using detail::WriteTransaction;

namespace {

// Names a stored kind for error messages, worded to follow "is", as in "the value ... is text, not
// an integer".
const char* KindWord(std::int64_t kind) {
    switch (kind) {
        case kKindText:
            return "text";
        case kKindInteger:
            return "an integer";
        case kKindBinary:
            return "binary";
        default:
            return "of an unknown kind";
    }
}

// An unknown kind number gives nothing, which KindOf reports as an error.
std::optional<ValueKind> ToValueKind(std::int64_t kind) {
    switch (kind) {
        case kKindText:
            return ValueKind::Text;
        case kKindInteger:
            return ValueKind::Integer;
        case kKindBinary:
            return ValueKind::Binary;
        default:
            return std::nullopt;
    }
}

// Reads one value in a single statement, so a key deleted meanwhile is told apart from a
// value that is missing, and hands the statement, positioned on the value, to use().
template <typename Use>
bool ReadValue(StoreImpl& store, std::int64_t id, const std::string& path, std::string_view name,
               std::int64_t* kind, Use use) {
    // The store's error is cleared first, so after a successful read LastError is empty.
    store.ClearError();
    if (auto why = CheckValueName(name); !why.empty()) {
        store.Fail("cannot read the value " + Quoted(name) + ": " + why);
        return false;
    }
    // The key is the left side of the join, so a live key always yields one row. No row means the
    // key is gone; a row with a null kind means the key has no such value.
    Statement st(store.Db(),
                 "SELECT v.kind, v.data FROM keys k "
                 "LEFT JOIN vals v ON v.key = k.id AND v.folded = ?2 WHERE k.id = ?1");
    st.BindInt(1, id);
    // Values are matched by their FoldName form, not by the name exactly as written.
    st.BindText(2, FoldName(name));
    int rc = st.Step();
    if (rc == SQLITE_DONE) {
        store.Fail("the key " + Quoted(path) + " was deleted");
        return false;
    }
    if (rc != SQLITE_ROW) {
        store.FailDb("cannot read the value " + Quoted(name) + " of the key " + Quoted(path));
        return false;
    }
    if (st.IsNull(0)) {
        store.Fail("the key " + Quoted(path) + " has no value " + Quoted(name));
        return false;
    }
    *kind = st.ColumnInt(0);
    // use() runs while the statement still sits on the row, so the columns it reads are valid.
    use(st);
    return true;
}

// Reads a value of the wanted kind; a value of another kind reads as missing.
template <typename T, typename Get>
std::optional<T> ReadAs(StoreImpl& store, std::int64_t id, const std::string& path,
                        std::string_view name, std::int64_t want, Get get) {
    std::int64_t kind = -1;
    std::optional<T> result;
    if (!ReadValue(store, id, path, name, &kind, [&](Statement& st) {
            // A value of another kind leaves result empty; ReadValue itself still succeeded, so
            // the mismatch is reported just below.
            if (kind == want) result = get(st);
        }))
        return std::nullopt;
    // Example: ReadInteger on a text value fails with "the value ... is text, not an integer".
    if (!result)
        store.Fail("the value " + Quoted(name) + " is " + KindWord(kind) + ", not " +
                   KindWord(want));
    return result;
}

}  // namespace

std::optional<ValueKind> Key::KindOf(std::string_view name) const {
    std::int64_t stored = -1;
    // The empty use() suffices: only the kind is needed, and ReadValue has already stored it.
    if (!ReadValue(*store_, id_, path_, name, &stored, [](Statement&) {})) return std::nullopt;
    auto kind = ToValueKind(stored);
    if (!kind) store_->Fail("the value " + Quoted(name) + " is of an unknown kind");
    return kind;
}

std::optional<std::string> Key::ReadText(std::string_view name) const {
    return ReadAs<std::string>(*store_, id_, path_, name, kKindText,
                               [](Statement& st) { return st.ColumnText(1); });
}

std::optional<std::int64_t> Key::ReadInteger(std::string_view name) const {
    return ReadAs<std::int64_t>(*store_, id_, path_, name, kKindInteger,
                                [](Statement& st) { return st.ColumnInt(1); });
}

std::optional<std::vector<std::uint8_t>> Key::ReadBinary(std::string_view name) const {
    return ReadAs<std::vector<std::uint8_t>>(*store_, id_, path_, name, kKindBinary,
                                             [](Statement& st) { return st.ColumnBlob(1); });
}

namespace {

// Runs body() in a write transaction of its own once the name is checked and the key is
// known to still exist; body() returns false (after saying why) to roll back.
template <typename Body>
bool InWriteTransaction(StoreImpl& store, std::int64_t id, const std::string& path,
                        std::string_view name, Body body) {
    store.ClearError();
    if (auto why = CheckValueName(name); !why.empty()) {
        store.Fail("cannot write the value " + Quoted(name) + ": " + why);
        return false;
    }
    WriteTransaction tx(store.Db());
    if (!tx.Begun()) {
        store.FailDb("cannot write the value " + Quoted(name) + " of the key " + Quoted(path));
        return false;
    }
    // The key is checked inside the same transaction as the write that follows it.
    if (!store.KeyRowExists(id)) {
        store.Fail("the key " + Quoted(path) + " was deleted");
        return false;
    }
    // A false from body() returns before Commit, so nothing body() wrote is committed.
    if (!body()) return false;
    if (!tx.Commit()) {
        store.FailDb("cannot write the value " + Quoted(name) + " of the key " + Quoted(path));
        return false;
    }
    return true;
}

// Stores one value; bind() binds its data as ?5. A value written again under another case
// keeps the name it was first written with.
template <typename Bind>
bool Upsert(StoreImpl& store, std::int64_t id, const std::string& path, std::string_view name,
            std::int64_t kind, Bind bind) {
    // The conflict target makes one row per key and folded name; the update also replaces kind, so
    // WriteInteger over a text value turns it into an integer.
    Statement st(store.Db(),
                 "INSERT INTO vals(key, name, folded, kind, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                 "ON CONFLICT(key, folded) DO UPDATE SET kind = excluded.kind, data = "
                 "excluded.data");
    st.BindInt(1, id);
    st.BindText(2, name);
    st.BindText(3, FoldName(name));
    st.BindInt(4, kind);
    bind(st);
    if (st.Step() == SQLITE_DONE) return true;
    store.FailDb("cannot write the value " + Quoted(name) + " of the key " + Quoted(path));
    return false;
}

}  // namespace

bool Key::WriteText(std::string_view name, std::string_view value) {
    return InWriteTransaction(*store_, id_, path_, name, [&] {
        return Upsert(*store_, id_, path_, name, kKindText,
                      [&](Statement& st) { st.BindText(5, value); });
    });
}

bool Key::WriteInteger(std::string_view name, std::int64_t value) {
    return InWriteTransaction(*store_, id_, path_, name, [&] {
        return Upsert(*store_, id_, path_, name, kKindInteger,
                      [&](Statement& st) { st.BindInt(5, value); });
    });
}

bool Key::WriteBinary(std::string_view name, const std::vector<std::uint8_t>& value) {
    return InWriteTransaction(*store_, id_, path_, name, [&] {
        return Upsert(*store_, id_, path_, name, kKindBinary,
                      [&](Statement& st) { st.BindBlob(5, value.data(), value.size()); });
    });
}

bool Key::DeleteValue(std::string_view name) {
    return InWriteTransaction(*store_, id_, path_, name, [&] {
        Statement st(store_->Db(), "DELETE FROM vals WHERE key = ?1 AND folded = ?2");
        st.BindInt(1, id_);
        st.BindText(2, FoldName(name));
        if (st.Step() != SQLITE_DONE) {
            store_->FailDb("cannot delete the value " + Quoted(name));
            return false;
        }
        // sqlite3_changes counts the rows the last statement deleted; 0 means no value had that
        // name, which is reported as a failure.
        if (sqlite3_changes(store_->Db()) > 0) return true;
        store_->Fail("the key " + Quoted(path_) + " has no value " + Quoted(name));
        return false;
    });
}

std::optional<std::int64_t> Key::AddInteger(std::string_view name, std::int64_t delta) {
    std::int64_t sum = 0;
    // The old value is read inside the write transaction, so no other process can slip a
    // write between reading it and storing the new one.
    bool ok = InWriteTransaction(*store_, id_, path_, name, [&] {
        Statement old(store_->Db(), "SELECT kind, data FROM vals WHERE key = ?1 AND folded = ?2");
        old.BindInt(1, id_);
        old.BindText(2, FoldName(name));
        // A missing value counts as 0, so adding 5 to an absent value stores a new integer 5.
        std::int64_t base = 0;
        int rc = old.Step();
        if (rc == SQLITE_ROW) {
            if (old.ColumnInt(0) != kKindInteger) {
                store_->Fail("cannot add to the value " + Quoted(name) + ": it is " +
                             KindWord(old.ColumnInt(0)) + ", not an integer");
                return false;
            }
            base = old.ColumnInt(1);
        } else if (rc != SQLITE_DONE) {
            store_->FailDb("cannot read the value " + Quoted(name));
            return false;
        }
        constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
        constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
        // The limits are tested before adding, because signed overflow is undefined in C++. With
        // base = kMax - 1 and delta = 2, kMax - 2 < base, so it fails. For delta < 0, kMin - delta
        // is kMin plus a positive amount and cannot overflow.
        if ((delta > 0 && base > kMax - delta) || (delta < 0 && base < kMin - delta)) {
            store_->Fail("cannot add to the value " + Quoted(name) +
                         ": the sum does not fit in 64 bits");
            return false;
        }
        sum = base + delta;
        return Upsert(*store_, id_, path_, name, kKindInteger,
                      [&](Statement& st) { st.BindInt(5, sum); });
    });
    // sum is returned only when the whole transaction committed.
    return ok ? std::optional<std::int64_t>(sum) : std::nullopt;
}

namespace {

std::vector<std::string> ListNames(StoreImpl& store, std::int64_t id, const std::string& path,
                                   const char* sql) {
    store.ClearError();
    std::vector<std::string> names;
    // The existence check and the listing run inside one read transaction.
    ReadTransaction tx(store.Db());
    if (!store.KeyRowExists(id)) {
        store.Fail("the key " + Quoted(path) + " was deleted");
        return names;
    }
    Statement st(store.Db(), sql);
    st.BindInt(1, id);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW)
        names.push_back(st.ColumnText(0));
    // On a failed step the names read so far come back with an error set. An empty key also gives
    // an empty list, so callers tell failure apart through LastError.
    if (rc != SQLITE_DONE) store.FailDb("cannot list the key " + Quoted(path));
    return names;
}

}  // namespace

std::vector<std::string> Key::ValueNames() const {
    // Sorted by folded name first, with the stored name ordering names that fold alike.
    return ListNames(*store_, id_, path_,
                     "SELECT name FROM vals WHERE key = ?1 ORDER BY folded, name");
}

std::vector<std::string> Key::SubKeyNames() const {
    return ListNames(*store_, id_, path_,
                     "SELECT name FROM keys WHERE parent = ?1 ORDER BY folded, name");
}

// The text belongs to the store this key points to, and is cleared at the start of each read,
// write and listing, so read it before the next call.
const std::string& Key::LastError() const {
    return store_->Error();
}

}  // namespace platform::registry
