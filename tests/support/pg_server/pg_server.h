#pragma once
// A PostgreSQL server of a test's own: a fresh cluster in a folder, reachable only through a
// Unix socket in that folder (no TCP port), with local connections trusted, stopped at the end.
//
// The server programs come from the newest /usr/lib/postgresql/<version>/bin. They refuse to
// run as root, so a root process runs them as the system user "postgres", which then owns the
// folder. Layout: FOLDER/data (the cluster), FOLDER/server.log, FOLDER/.s.PGSQL.5432 (socket).
// One server per folder.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace wbtest {

class PgServer {
public:
    PgServer() = default;
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;
    ~PgServer();

    // The newest installed server programs' folder; empty when there is none.
    static std::filesystem::path BinFolder();
    // Whether initdb, pg_ctl, postgres and createdb are installed.
    static bool Available();

    // Removes the folder (stopping a server an earlier run left in it), makes a new cluster
    // there, starts it and creates the database "wardbank". On failure says why, with the end
    // of the server's log when it got that far, and leaves no server running.
    bool Start(const std::filesystem::path& folder, std::string* error);

    // libpq's key=value form: "host=FOLDER port=5432 dbname=wardbank user=postgres"; a value
    // with a space, quote or backslash is quoted the way libpq reads it.
    std::string ConnectionString() const;

    // A further, empty database on the running server.
    bool CreateDatabase(const std::string& name, std::string* error);

    // Stops a server a killed run left in the folder and removes the folder; harmless when
    // there is none.
    static void RemoveLeftover(const std::filesystem::path& folder);

    // Stops the server this object started (fast shutdown) and waits until its postmaster has
    // ended; harmless when nothing runs. The folder stays, with the log.
    void Stop();

private:
    std::filesystem::path bin_;
    std::filesystem::path folder_;
    pid_t pid_ = 0;
};

}  // namespace wbtest
