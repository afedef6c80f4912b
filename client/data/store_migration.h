#pragma once
// Moving an office's tables from its SQLite file to an empty PostgreSQL database: every table
// the file holds (the delivered ones and those the program made, such as the send journal) is
// made on the server and copied, all in one transaction that is committed only when every
// table has the same number of rows and the same sums of its number columns on both sides.

#include <QSqlDatabase>
#include <QString>
#include <vector>

namespace wardbank {

struct TMovedTable {
    QString name;
    qint64 rows = 0;
};

struct TMigrationResult {
    bool done = false;
    QString failure;  // in Korean, with the store's own words where they help
    std::vector<TMovedTable> tables;
};

// Copies `from` (an open SQLite connection) into `to` (an open, empty PostgreSQL database).
// Nothing is left on the server when it fails.
TMigrationResult MigrateStore(const QSqlDatabase& from, QSqlDatabase to);

}  // namespace wardbank
