#pragma once
// TDM1, the data module: the one database connection of the program (alias WardbankExeDB,
// a SQLite file in the data folder, or a PostgreSQL server for several desks) and the shared
// lookups. The program never creates or changes tables: the database is delivered
// initialised (a server's by the move of an office to it), and one that is missing or lacks
// its tables is reported, not repaired.

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <optional>

namespace wardbank {

inline constexpr const char* kDatabaseAlias = "WardbankExeDB";
inline constexpr const char* kDatabaseFileName = "Wardbank.db";

// Shown when tables of the module cannot be opened; the program goes on with the others.
extern const char* const kTablesUnusableMessage;

class TDM1 {
public:
    // Nothing is opened yet.
    TDM1();
    ~TDM1();  // closes and removes the connection
    TDM1(const TDM1&) = delete;
    TDM1& operator=(const TDM1&) = delete;

    // Opens dataFolder + kDatabaseFileName (never creating it) and checks that the nine
    // tables are there. Returns false when the connection itself cannot be opened (a
    // missing file, not a database): start-up must fail with ConnectError(). Returns true
    // when connected; MissingTables() then lists tables that could not be opened (show
    // kTablesUnusableMessage when it is not empty).
    [[nodiscard]] bool Open(const QString& dataFolder);
    // The same on a PostgreSQL server, given a libpq connection string (host, port, dbname,
    // user; the password comes from the user's ~/.pgpass).
    [[nodiscard]] bool OpenServer(const QString& connection);
    // The server when a connection is configured, else the file in the data folder.
    [[nodiscard]] bool OpenConfigured(const QString& dataFolder, const QString& connection) {
        return connection.isEmpty() ? Open(dataFolder) : OpenServer(connection);
    }
    void Close();

    bool IsOpen() const;
    const QString& ConnectError() const { return connect_error_; }
    const QStringList& MissingTables() const { return missing_tables_; }

    // The connection (alias WardbankExeDB) for the windows' models and queries.
    QSqlDatabase Database() const;

    // Max(field) + 1 over the table; 1 for an empty table. Table and field must be names of
    // the schema (they cannot be bound); anything else gives 0. Errors give 0 as well.
    int NextId(const QString& table, const QString& field) const;
    // Whether the database holds a table of that name (the journal's tables are made on first
    // use); nothing when it cannot be told.
    std::optional<bool> HasTable(const QString& name) const;

    // The number of a new batch: above every number a batch has ever had, the batches of the
    // table, of the send journal and the highest number handed out before, so a deleted
    // batch's number never comes back (its journal entries would pass to the new batch).
    // Taking it records it; inside the caller's transaction when there is one. 0 on error.
    int NextAptId() const;
    int NextGroupAptId() const { return NextId("GroupAp1", "AptID"); }

    // Name of the institution with that APID; empty when none (the value is bound, so any
    // text is safe to look up).
    QString InstitutionName(const QString& code) const;
    // Name of the result code in CodeP; empty when none.
    QString ResultCodeName(const QString& code) const;
    // Name of a bank code in BankCode and of a transfer flag in CodeS; empty when none.
    QString BankName(const QString& code) const;
    QString FlagName(const QString& code) const;
    // Stat of a detail row: "미송신" before sending, then the name of its flag.
    QString RowStat(int state, const QString& flag) const;

    // Re-reads the tables of the module after the code tables were edited. With SQLite every
    // query reads the current data, so this only re-checks the tables; errors are ignored.
    void RefreshTables();

    // Inserts one row after CheckRecord; on refusal or a store error returns false and
    // says why in Korean (duplicate key, missing field, over-long text).
    [[nodiscard]] bool InsertChecked(const QString& table, const QSqlRecord& record,
                                     QString* error) const;

private:
    QString LookupName(const char* table, const char* keyField, const QString& code) const;
    QString connection_name_;
    QString connect_error_;
    QStringList missing_tables_;
};

}  // namespace wardbank
