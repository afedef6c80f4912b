/*
 * Starts a real PostgreSQL server through PgServer and checks it from outside: psql reads
 * ConnectionString as libpq does, and Qt's QPSQL driver connects with the fields Fields parses
 * back out of it. Each test gets a folder in the system's temporary folder named after the process
 * id, with spaces in the name, and TearDown drops every Qt connection before removing that folder.
 * ServerPid reads the postmaster's pid from the cluster's postmaster.pid before a stop, and Ended
 * then checks that pid through kill and /proc. SetUp makes the QCoreApplication that QSqlDatabase
 * needs before any connection is added.
 */
#include "tests/support/pg_server/pg_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <system_error>

#include "tests/support/host_process/host_process.h"

namespace wbtest {
namespace {

namespace fs = std::filesystem;

// The key=value pairs of a libpq connection string, with its quoting undone.
std::map<std::string, std::string> Fields(const std::string& text) {
    std::map<std::string, std::string> fields;
    std::size_t i = 0;
    while (i < text.size()) {
        // Skips the spaces that separate pairs, so a run of several spaces yields no empty key.
        while (i < text.size() && text[i] == ' ')
            ++i;
        const std::size_t eq = text.find('=', i);
        // Parsing ends at the first stretch with no '=' after it, and that tail is dropped.
        if (eq == std::string::npos) break;
        const std::string key = text.substr(i, eq - i);
        std::string value;
        i = eq + 1;
        // A quoted value runs to the next unescaped quote, and a backslash takes the character
        // after it as it is, so "host='/tmp/wb pg server 42'" gives host "/tmp/wb pg server 42".
        if (i < text.size() && text[i] == '\'') {
            for (++i; i < text.size() && text[i] != '\''; ++i) {
                if (text[i] == '\\') ++i;
                value += text[i];
            }
            // Steps past the closing quote, so the next round starts at the separator.
            ++i;
        } else {
            // An unquoted value ends at the first space, so "port=5432 dbname=x" gives port
            // "5432".
            while (i < text.size() && text[i] != ' ')
                value += text[i++];
        }
        // A repeated key keeps the last value.
        fields[key] = value;
    }
    return fields;
}

// A QPSQL connection made from the connection string's fields, the way the client will.
QSqlDatabase Connect(const PgServer& server, const QString& name, const char* dbname = nullptr) {
    auto fields = Fields(server.ConnectionString());
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
    db.setHostName(QString::fromStdString(fields["host"]));
    // A missing port reads as an empty string here, and std::stoi throws on it.
    db.setPort(std::stoi(fields["port"]));
    // dbname, when given, replaces the string's database so that other databases on the same
    // server can be reached.
    db.setDatabaseName(QString::fromStdString(dbname ? dbname : fields["dbname"]));
    db.setUserName(QString::fromStdString(fields["user"]));
    // EXPECT rather than ASSERT, so a failed open is reported while the unopened connection is
    // still returned and the queries made on it fail too.
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    return db;
}

QString Value(const QSqlDatabase& db, const QString& statement) {
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(statement))
        << statement.toStdString() << ": " << q.lastError().text().toStdString();
    // Returns the first column of the first row; "<no row>" cannot equal any expected value,
    // including the empty string.
    return q.next() ? q.value(0).toString() : QString("<no row>");
}

pid_t ServerPid(const fs::path& folder) {
    // A missing or unreadable file leaves pid at 0, which the callers' ASSERT_GT and Ended checks
    // then catch.
    std::ifstream in(folder / "data" / "postmaster.pid");
    long pid = 0;
    in >> pid;
    return static_cast<pid_t>(pid);
}

// Ended: gone, or a zombie nobody collects (pg_ctl leaves the server to init).
bool Ended(pid_t pid) {
    // Signal 0 only probes for the process; ESRCH means no such pid, while any other failure falls
    // through to /proc.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("State:")) return line.find('Z') != std::string::npos;
    // A status file that cannot be read means the process vanished between the two checks.
    return true;
}

class PgServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QCoreApplication::instance()) {
            // Static because QCoreApplication keeps references to argc and argv for as long as it
            // lives, and it is never deleted.
            static int argc = 1;
            static char name[] = "test_pg_server";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        ASSERT_TRUE(PgServer::Available())
            << "PostgreSQL's server programs are missing (no initdb, pg_ctl, postgres and "
               "createdb in /usr/lib/postgresql/<version>/bin); scripts/setup.sh installs the "
               "package postgresql";
        ASSERT_TRUE(QSqlDatabase::isDriverAvailable("QPSQL"))
            << "Qt's PostgreSQL driver QPSQL is missing; scripts/setup.sh installs the package "
               "libqt6sql6-psql";
        // In the system's temporary folder, which the server's own user can reach; a space in
        // the path, so that every layer's quoting of the socket folder is tried.
        folder_ = fs::temp_directory_path() / ("wb pg server " + std::to_string(::getpid()));
    }
    void TearDown() override {
        // Drops the named connections left by earlier tests so the same names can be added again.
        for (const QString& name : QSqlDatabase::connectionNames())
            QSqlDatabase::removeDatabase(name);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path folder_;
};

TEST_F(PgServerTest, ServesItsDatabasesOnItsSocketOnlyAndEndsOnStop) {
    PgServer server;
    std::string error;
    ASSERT_TRUE(server.Start(folder_, &error)) << error;

    // libpq itself reads the connection string.
    std::string out;
    // -X skips any psqlrc, and -A with -t print just the value and a newline; passing the whole
    // string as -d makes libpq parse the quoted host itself.
    ASSERT_EQ(RunProgram((PgServer::BinFolder() / "psql").string(),
                         {"-X", "-A", "-t", "-d", server.ConnectionString(), "-c",
                          "SELECT current_database() || ' ' || current_user"},
                         &out),
              0)
        << server.ConnectionString();
    EXPECT_EQ(out, "wardbank postgres\n");

    {
        QSqlDatabase db = Connect(server, "main");
        // An empty listen_addresses means the server opened no TCP port, only the socket.
        EXPECT_EQ(Value(db, "SHOW listen_addresses"), "");
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE household (id integer PRIMARY KEY, name text)"));
        ASSERT_TRUE(q.prepare("INSERT INTO household VALUES (1, ?)"));
        // A bound non-ASCII value checks that text survives the round trip unchanged.
        q.addBindValue(QString::fromUtf8("김민지"));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        EXPECT_EQ(Value(db, "SELECT name FROM household WHERE id = 1"),
                  QString::fromUtf8("김민지"));

        ASSERT_TRUE(server.CreateDatabase("second", &error)) << error;
        QSqlDatabase second = Connect(server, "second", "second");
        // The table made in wardbank must not show up in the second database.
        EXPECT_EQ(Value(second, "SELECT count(*) FROM pg_tables WHERE tablename = 'household'"),
                  "0");
        db.close();
        second.close();
    }

    // Read before Stop, because the postmaster removes postmaster.pid as it shuts down.
    const pid_t pid = ServerPid(folder_);
    ASSERT_GT(pid, 0);
    server.Stop();
    EXPECT_TRUE(Ended(pid));
    // A clean shutdown also removes the socket file from the folder.
    EXPECT_FALSE(fs::exists(folder_ / ".s.PGSQL.5432"));
}

// A test run that was killed leaves its server running in the folder; the next Start there ends
// it and begins empty, and each object stops only its own server.
TEST_F(PgServerTest, StartReplacesALeftoverServerAndEachObjectStopsItsOwn) {
    std::string error;
    // Held in a unique_ptr so it can be destroyed in the middle of the test while the fresh server
    // is still running.
    auto left = std::make_unique<PgServer>();
    ASSERT_TRUE(left->Start(folder_, &error)) << error;
    {
        QSqlDatabase db = Connect(*left, "left");
        ASSERT_TRUE(QSqlQuery(db).exec("CREATE TABLE household (id integer)"));
    }
    // Removed only after the block has ended, so no QSqlDatabase copy still refers to the
    // connection.
    QSqlDatabase::removeDatabase("left");
    const pid_t left_pid = ServerPid(folder_);

    pid_t fresh_pid = 0;
    {
        PgServer fresh;
        ASSERT_TRUE(fresh.Start(folder_, &error)) << error;
        // Starting fresh in the same folder must have ended the server left behind.
        EXPECT_TRUE(Ended(left_pid));
        fresh_pid = ServerPid(folder_);
        // Destroying the old object must not touch the new server in their shared folder, which
        // the next check confirms.
        left.reset();
        EXPECT_FALSE(Ended(fresh_pid));
        {
            QSqlDatabase db = Connect(fresh, "fresh");
            EXPECT_EQ(Value(db, "SELECT count(*) FROM pg_tables WHERE tablename = 'household'"),
                      "0");
        }
        QSqlDatabase::removeDatabase("fresh");
    }
    // fresh's destructor, at the end of its scope, stops its server.
    EXPECT_TRUE(Ended(fresh_pid));
}

}  // namespace
}  // namespace wbtest
