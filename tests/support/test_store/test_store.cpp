/*
 * Gives each test fresh tables, either as a copy of the staged SQLite file in the test's folder or
 * as a new database on one PostgreSQL server shared by the whole test program. SharedServer builds
 * that server lazily through static locals: the first call sweeps away servers left by dead test
 * programs, then starts the cluster once, and the SharedCluster destructor stops it and removes
 * its folder when the program exits. EmptyServerDatabase adds case1, case2 and so on to that
 * server and points the connection string at each one. StoreAddress and OpenStoreAt round-trip a
 * store's location, marking a server with a "server " prefix.
 */
#include "tests/support/test_store/test_store.h"

#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/pg_server/pg_server.h"

namespace wbtest {
namespace {

// The program's one server, in a folder of the system's temporary folder: the server's own
// user must reach it (as root the server runs as postgres, which may not enter a home folder
// holding the checkout), and a socket's path must stay short. Stopped and removed at the end.
struct SharedCluster {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("wb-store-pg-" + std::to_string(::getpid()));
    PgServer server;
    ~SharedCluster() {
        server.Stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// The servers of test programs that were killed before they could stop theirs.
void RemoveServersOfEndedPrograms() {
    const std::string prefix = "wb-store-pg-";
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        // The folder's suffix is the owning program's pid, so "wb-store-pg-1234" gives 1234; a
        // suffix that is not a number gives 0 and is skipped.
        const pid_t owner = pid_t(std::atol(name.c_str() + prefix.size()));
        // Only a folder whose owner kill reports as gone (ESRCH) is removed; this program's own
        // folder, a live owner, or one that can't be probed is left alone.
        if (owner <= 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
        PgServer::RemoveLeftover(entry.path());
    }
}

PgServer* SharedServer(QString* error) {
    // The comma expression runs the sweep once, on the first call, before the cluster below is
    // built and started.
    static const bool swept = (RemoveServersOfEndedPrograms(), true);
    (void)swept;
    static SharedCluster cluster;
    static std::string why;
    // Start is tried only once; after a failure every later call returns the same reason without
    // trying again.
    static const bool started = cluster.server.Start(cluster.folder, &why);
    if (!started) {
        if (error) *error = QString::fromStdString(why);
        return nullptr;
    }
    return &cluster.server;
}

bool OpenOnServer(wardbank::TDM1& data, QString* error) {
    // The order matters: the database must exist before the module opens it, and the tables must
    // exist before RefreshTables reads them.
    const QString connection = EmptyServerDatabase(error);
    if (connection.isEmpty()) return false;
    if (!data.OpenServer(connection)) {
        if (error) *error = data.ConnectError();
        return false;
    }
    if (!wardbank::CreatePostgresTables(data.Database(), error)) return false;
    data.RefreshTables();
    return true;
}

}  // namespace

QString EmptyServerDatabase(QString* error) {
    PgServer* server = SharedServer(error);
    if (!server) return {};
    static int databases = 0;
    // The counter keeps database names unique for the life of this program's server, which starts
    // empty.
    const std::string name = "case" + std::to_string(++databases);
    std::string why;
    if (!server->CreateDatabase(name, &why)) {
        if (error) *error = QString::fromStdString(why);
        return {};
    }
    QString connection = QString::fromStdString(server->ConnectionString());
    // Works only while ConnectionString contains the unquoted text "dbname=wardbank"; otherwise
    // the string still names wardbank.
    connection.replace(QStringLiteral("dbname=wardbank"),
                       QStringLiteral("dbname=") + QString::fromStdString(name));
    return connection;
}

bool OnServer() {
    return qEnvironmentVariable("WB_TEST_ENGINE") == QLatin1String("postgres");
}

bool OpenTestStore(wardbank::TDM1& data, const QString& folder, QString* error) {
    return OpenTestStore(
        data, folder, OnServer() ? wardbank::StoreEngine::Postgres : wardbank::StoreEngine::Sqlite,
        error);
}

bool OpenTestStore(wardbank::TDM1& data, const QString& folder, wardbank::StoreEngine engine,
                   QString* error) {
    if (engine == wardbank::StoreEngine::Postgres) return OpenOnServer(data, error);
    const QString staged = QStringLiteral(WB_STAGED_DATABASE);
    // The file name is appended directly, so folder must end with a separator.
    const QString copy = folder + QString::fromLatin1(wardbank::kDatabaseFileName);
    if (!QFile::copy(staged, copy)) {
        if (error) *error = QStringLiteral("cannot copy ") + staged;
        return false;
    }
    // Gives the owner read and write access so the module can write to the copy, whatever the
    // staged file's permissions were.
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!data.Open(folder)) {
        if (error) *error = data.ConnectError();
        return false;
    }
    return true;
}

QString StoreAddress(const wardbank::TDM1& data) {
    const QSqlDatabase db = data.Database();
    // For example "server host=/tmp/wb-store-pg-42 port=5432 dbname=case3 user=postgres", which
    // OpenStoreAt splits back apart.
    if (wardbank::EngineOf(db) == wardbank::StoreEngine::Postgres)
        return QStringLiteral("server host=%1 port=%2 dbname=%3 user=%4")
            .arg(db.hostName())
            .arg(db.port())
            .arg(db.databaseName(), db.userName());
    // For SQLite the address is the folder of the database file with a trailing slash, the same
    // form Open takes.
    return QFileInfo(db.databaseName()).absolutePath() + u'/';
}

bool OpenStoreAt(wardbank::TDM1& data, const QString& address, QString* error) {
    // mid(7) drops the seven characters of "server " and leaves the connection string.
    const bool ok = address.startsWith(QLatin1String("server ")) ? data.OpenServer(address.mid(7))
                                                                 : data.Open(address);
    if (!ok && error) *error = data.ConnectError();
    return ok;
}

}  // namespace wbtest
