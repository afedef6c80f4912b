#pragma once
// The tables a test works on: a copy of the staged SQLite database in the test's folder, or,
// when WB_TEST_ENGINE is "postgres", the same tables made in a fresh database on a throwaway
// PostgreSQL server the test program starts once. The suites that touch the tables run both
// ways (CMake registers the second run with wb_test_on_server).

#include <QString>

#include "client/data/data_module.h"
#include "client/data/store_engine.h"

namespace wbtest {

// Whether this run keeps the tables on the server.
bool OnServer();

// Opens the module on fresh tables for one test; `folder` (with a trailing separator) takes the
// SQLite copy. On failure says why.
bool OpenTestStore(wardbank::TDM1& data, const QString& folder, QString* error);
// The same on the engine given.
bool OpenTestStore(wardbank::TDM1& data, const QString& folder, wardbank::StoreEngine engine,
                   QString* error);

// A fresh, empty database on the shared server; its connection string, or empty on failure.
QString EmptyServerDatabase(QString* error);

// Where the module's tables are, for another connection (another desk, another thread):
// "server " + the connection string, or the data folder.
QString StoreAddress(const wardbank::TDM1& data);
// Opens the module on the tables at that address.
bool OpenStoreAt(wardbank::TDM1& data, const QString& address, QString* error);

}  // namespace wbtest
