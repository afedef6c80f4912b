#pragma once
// A copy of the staged database in a temporary folder with one institution and one empty
// batch (AptID 1), and the services the transfer logic needs, for the transfer benchmarks.

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdlib>

#include "client/data/data_module.h"
#include "client/main/scripted_messages.h"
#include "client/transfer/transfer_context.h"
#include "platform/clock/clock.h"

namespace wbbench {

struct BenchStore {
    QTemporaryDir folder;
    wardbank::TDM1 data;
    wardbank::ScriptedMessages messages;
    platform::clock::FixedClock clock{{2026, 12, 12, 10, 0, 0, 0}};

    BenchStore() {
        const QString database = folder.path() + "/" + wardbank::kDatabaseFileName;
        QFile::copy(QStringLiteral(WB_PROGRAM_DIR "/Data/Wardbank.db"), database);
        QFile(database).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (!data.Open(folder.path())) std::abort();
        messages.recordWaits = false;
        QSqlQuery q(data.Database());
        q.exec(
            "INSERT INTO UserCode (Name, APID, BankNoApt) VALUES ('관리사무소', 'APT0001', "
            "'351-22-0012345')");
        q.exec(
            "INSERT INTO Apt1 (AptID, GiganID, IcheDate, State) VALUES (1, 'APT0001', "
            "'2026-12-13', 1)");
    }
    wardbank::TransferContext Context() { return {data, messages, clock, {}}; }
};

}  // namespace wbbench
