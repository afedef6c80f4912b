#pragma once
// A fuzz target's own copy of the staged database in a temporary folder, opened, with the
// disk writes of each commit turned off (the copy is thrown away). Aborts when it cannot be
// made: a target without its database finds nothing.

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdlib>

#include "client/data/data_module.h"

namespace wbfuzz {

inline void OpenStagedDatabase(const QTemporaryDir& folder, wardbank::TDM1& data) {
    const QString database = folder.path() + "/" + wardbank::kDatabaseFileName;
    if (!QFile::copy(QStringLiteral(WB_PROGRAM_DIR "/Data/Wardbank.db"), database)) std::abort();
    QFile(database).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!data.Open(folder.path())) std::abort();
    QSqlQuery(data.Database()).exec(QStringLiteral("PRAGMA synchronous = OFF"));
}

}  // namespace wbfuzz
