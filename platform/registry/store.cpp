// Opening the store file, walking key paths and deleting keys.

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/registry/names.h"
#include "platform/registry/registry.h"
#include "platform/registry/sqlite_db.h"
#include "platform/registry/store_impl.h"

#ifndef _WIN32
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#endif

namespace platform::registry {

using detail::Exec;
using detail::ReadTransaction;
using detail::Statement;
using detail::WriteTransaction;

namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr std::int64_t kRootId = 1;
constexpr std::int64_t kSchemaVersion = 1;

// The root row has parent 0, which no key has as id, so it is nobody's child.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER NOT NULL,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  UNIQUE(parent, folded));
CREATE TABLE IF NOT EXISTS vals(
  key INTEGER NOT NULL,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  kind INTEGER NOT NULL,
  data,
  PRIMARY KEY(key, folded)) WITHOUT ROWID;
INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES(1, 0, '', '');
PRAGMA user_version = 1;
)sql";

std::string GetEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
    std::string home = GetEnv("HOME");
#ifndef _WIN32
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
#endif
    return home;
}

std::string JoinPath(const std::vector<std::string>& names) {
    std::string path;
    for (const auto& name : names) {
        if (!path.empty()) path += '\\';
        path += name;
    }
    return path;
}

// Makes the folder of the store file. The folder holds only this user's settings (stored
// passwords among them), so a folder made here is readable by its owner alone.
bool MakeParentFolder(const std::filesystem::path& file, std::string* error) {
    std::filesystem::path parent = file.parent_path();
    if (parent.empty()) return true;
    std::error_code ec;
    if (std::filesystem::is_directory(parent, ec)) return true;
    std::filesystem::create_directories(parent, ec);
    if (ec) {
        *error = "cannot create the folder " + parent.string() + ": " + ec.message();
        return false;
    }
    std::filesystem::permissions(parent, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    return true;
}

// Creates a missing store file readable by its owner alone; the store's journal files take
// the same permissions.
void CreatePrivateFile(const std::string& file) {
#ifndef _WIN32
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
#else
    (void)file;
#endif
}

std::optional<std::int64_t> UserVersion(sqlite3* db) {
    Statement st(db, "PRAGMA user_version");
    if (st.Step() != SQLITE_ROW) return std::nullopt;
    return st.ColumnInt(0);
}

// Switches the file to write-ahead logging, so readers never block the writer. The switch
// needs the file to itself and, while another process is opening it too, can report
// "locked" without waiting on the busy timeout; it is tried again until that timeout ends.
// This wait happens only while a new file is set up, never on a read or write.
std::string SwitchToWal(sqlite3* db) {
    constexpr int kPauseMs = 5;
    for (int waited = 0;; waited += kPauseMs) {
        Statement st(db, "PRAGMA journal_mode=WAL");
        int rc = st.Step();
        if (rc == SQLITE_ROW) {
            if (FoldName(st.ColumnText(0)) == "wal") return {};
            return "cannot switch to write-ahead logging";
        }
        if ((rc & 0xff) != SQLITE_BUSY || waited >= kBusyTimeoutMs)
            return std::string("cannot switch to write-ahead logging: ") + sqlite3_errmsg(db);
        sqlite3_sleep(kPauseMs);
    }
}

// Sets up a freshly opened connection: waits for other writers, switches a file to
// write-ahead logging and makes the tables on first use.
std::string PrepareConnection(sqlite3* db, bool file = true) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (file) {
        if (auto why = SwitchToWal(db); !why.empty()) return why;
    }
    Exec(db, "PRAGMA synchronous=NORMAL");
    auto version = UserVersion(db);
    if (!version) return sqlite3_errmsg(db);
    if (*version > kSchemaVersion) return "the file was made by a newer version of the program";
    if (*version == kSchemaVersion) return {};
    WriteTransaction tx(db);
    if (!tx.Begun() || !Exec(db, kSchema) || !tx.Commit())
        return std::string("cannot make the tables: ") + sqlite3_errmsg(db);
    return {};
}

}  // namespace

void StoreImpl::FailDb(std::string what) {
    error_ = std::move(what) + ": " + sqlite3_errmsg(db_) + " (" + file_ + ")";
}

bool StoreImpl::KeyRowExists(std::int64_t id) {
    Statement st(db_, "SELECT 1 FROM keys WHERE id = ?1");
    st.BindInt(1, id);
    return st.Step() == SQLITE_ROW;
}

std::string Store::DefaultPath() {
    std::string path = GetEnv("WARDBANK_REGISTRY");
    if (!path.empty()) return path;
#ifdef _WIN32
    std::string base = GetEnv("APPDATA");
#else
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    std::string base = GetEnv("XDG_CONFIG_HOME");
    if (base.empty() || base.front() != '/') base = HomeFolder() + "/.config";
#endif
    return (std::filesystem::path(base) / "wardbank" / "registry.db").string();
}

std::unique_ptr<Store> Store::Open(const std::string& file, std::string* error) {
    std::string why;
    if (file.empty()) why = "no registry file was named";
    if (why.empty() && MakeParentFolder(file, &why)) {
        CreatePrivateFile(file);
        // A name starting with "file:" would be read as a URI with options; "./" keeps it a
        // plain file name.
        const std::string name = file.rfind("file:", 0) == 0 ? "./" + file : file;
        sqlite3* db = nullptr;
        int rc =
            sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        why = rc == SQLITE_OK ? PrepareConnection(db) : std::string(sqlite3_errstr(rc));
        if (why.empty())
            return std::unique_ptr<Store>(new Store(std::make_shared<StoreImpl>(db, file)));
        sqlite3_close(db);
        why = "cannot open the registry file " + file + ": " + why;
    }
    if (error) *error = why;
    return nullptr;
}

std::unique_ptr<Store> Store::OpenInMemory(std::string* error) {
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string why = rc == SQLITE_OK ? PrepareConnection(db, false) : sqlite3_errstr(rc);
    if (why.empty())
        return std::unique_ptr<Store>(new Store(std::make_shared<StoreImpl>(db, ":memory:")));
    sqlite3_close(db);
    if (error) *error = "cannot make a registry in memory: " + why;
    return nullptr;
}

Store::~Store() = default;

const std::string& Store::LastError() const {
    return impl_->Error();
}

namespace {

struct Walk {
    std::int64_t id = kRootId;
    std::vector<std::string> names;  // as stored
    std::size_t found = 0;           // how many parts exist
};

// Follows the parts from the root as far as they exist.
bool WalkExisting(sqlite3* db, const std::vector<std::string_view>& parts, Walk* walk) {
    for (; walk->found < parts.size(); ++walk->found) {
        Statement step(db, "SELECT id, name FROM keys WHERE parent = ?1 AND folded = ?2");
        step.BindInt(1, walk->id);
        step.BindText(2, FoldName(parts[walk->found]));
        int rc = step.Step();
        if (rc == SQLITE_DONE) return true;
        if (rc != SQLITE_ROW) return false;
        walk->id = step.ColumnInt(0);
        walk->names.push_back(step.ColumnText(1));
    }
    return true;
}

// Makes the missing parts; runs inside the caller's write transaction. INSERT OR IGNORE
// followed by SELECT takes whichever row exists, so a key made meanwhile by another process
// is simply used.
bool CreateRest(sqlite3* db, const std::vector<std::string_view>& parts, Walk* walk) {
    for (; walk->found < parts.size(); ++walk->found) {
        std::string folded = FoldName(parts[walk->found]);
        Statement insert(db, "INSERT OR IGNORE INTO keys(parent, name, folded) VALUES(?1, ?2, ?3)");
        insert.BindInt(1, walk->id);
        insert.BindText(2, parts[walk->found]);
        insert.BindText(3, folded);
        if (insert.Step() != SQLITE_DONE) return false;
        Statement select(db, "SELECT id, name FROM keys WHERE parent = ?1 AND folded = ?2");
        select.BindInt(1, walk->id);
        select.BindText(2, folded);
        if (select.Step() != SQLITE_ROW) return false;
        walk->id = select.ColumnInt(0);
        walk->names.push_back(select.ColumnText(1));
    }
    return true;
}

}  // namespace

std::optional<Key> Store::OpenKey(std::string_view path, bool create) {
    impl_->ClearError();
    const auto parts = SplitKeyPath(path);
    if (auto why = CheckKeyPath(parts); !why.empty()) {
        impl_->Fail("cannot open the key " + Quoted(path) + ": " + why);
        return std::nullopt;
    }
    sqlite3* db = impl_->Db();
    Walk walk;
    {
        // Opening an existing key takes no write lock.
        ReadTransaction tx(db);
        if (!tx.Begun() || !WalkExisting(db, parts, &walk)) {
            impl_->FailDb("cannot read the key " + Quoted(path));
            return std::nullopt;
        }
    }
    if (walk.found < parts.size()) {
        if (!create) {
            impl_->Fail("the key " + Quoted(path) + " does not exist");
            return std::nullopt;
        }
        // Start again from the root: what was read above may have been deleted meanwhile.
        walk = Walk();
        WriteTransaction tx(db);
        if (!tx.Begun() || !WalkExisting(db, parts, &walk) || !CreateRest(db, parts, &walk) ||
            !tx.Commit()) {
            impl_->FailDb("cannot create the key " + Quoted(path));
            return std::nullopt;
        }
    }
    return Key(impl_, walk.id, JoinPath(walk.names));
}

bool Store::DeleteKey(std::string_view path) {
    impl_->ClearError();
    const auto parts = SplitKeyPath(path);
    if (parts.empty()) {
        impl_->Fail("the root key cannot be deleted");
        return false;
    }
    if (auto why = CheckKeyPath(parts); !why.empty()) {
        impl_->Fail("cannot delete the key " + Quoted(path) + ": " + why);
        return false;
    }
    sqlite3* db = impl_->Db();
    WriteTransaction tx(db);
    Walk walk;
    if (!tx.Begun() || !WalkExisting(db, parts, &walk)) {
        impl_->FailDb("cannot delete the key " + Quoted(path));
        return false;
    }
    if (walk.found < parts.size()) {
        impl_->Fail("the key " + Quoted(path) + " does not exist");
        return false;
    }
    // UNION (not UNION ALL) ends even if a damaged file made the tree a loop.
    static constexpr const char* kSubtree =
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION "
        "SELECT keys.id FROM keys JOIN sub ON keys.parent = sub.id) ";
    Statement values(db, std::string(kSubtree) + "DELETE FROM vals WHERE key IN sub");
    values.BindInt(1, walk.id);
    Statement keys(db, std::string(kSubtree) + "DELETE FROM keys WHERE id IN sub");
    keys.BindInt(1, walk.id);
    if (values.Step() != SQLITE_DONE || keys.Step() != SQLITE_DONE || !tx.Commit()) {
        impl_->FailDb("cannot delete the key " + Quoted(path));
        return false;
    }
    return true;
}

}  // namespace platform::registry
