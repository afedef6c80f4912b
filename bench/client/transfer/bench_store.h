#pragma once
// The delivered tables (SQLite's file or a server's) with one institution and one empty
// batch (AptID 1), and the services the transfer logic needs, for the transfer benchmarks.

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "client/data/data_module.h"
#include "client/data/store_engine.h"
#include "client/main/scripted_messages.h"
#include "client/transfer/transfer_context.h"
#include "platform/clock/clock.h"
#include "tests/support/test_store/test_store.h"

namespace wbbench {

struct BenchStore {
    QTemporaryDir folder;
    wardbank::TDM1 data;
    wardbank::ScriptedMessages messages;
    platform::clock::FixedClock clock{{2026, 12, 12, 10, 0, 0, 0}};

    // The tables in SQLite's file, or on a PostgreSQL server of the program's own.
    explicit BenchStore(wardbank::StoreEngine engine = wardbank::StoreEngine::Sqlite) {
        QString failure;
        if (!wbtest::OpenTestStore(data, folder.path() + "/", engine, &failure)) {
            std::fprintf(stderr, "%s\n", failure.toLocal8Bit().constData());
            std::abort();
        }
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

    // Puts `rows` households into batch 1, all in the given state with the given transfer
    // flag and result code, in one transaction; the batch takes the state too.
    void FillBatch(int rows, int state = 1, const char* flag = "Z", const char* result = "") {
        QSqlDatabase db = data.Database();
        QSqlQuery q(db);
        q.exec(QStringLiteral("UPDATE Apt1 SET State = %1, TotNo = %2 WHERE AptID = 1")
                   .arg(state)
                   .arg(rows));
        db.transaction();
        q.prepare(
            "INSERT INTO Apt2 (AptID, BankCode, BankNo, IcheDate, IcheMoney, IcheYebu, "
            "ResultID, State, DataNo, Bigo, Kita, NabBuName, Dong, Ho, DongInt, HoInt, "
            "AptName, DanJi) VALUES (1, ?, '123-45-678901', '2026-12-13', ?, ?, ?, ?, ?, "
            "'홍길동', '홍길동', '홍길동', ?, ?, ?, ?, '푸른마을', '1단지')");
        for (int i = 1; i <= rows; ++i) {
            for (const QVariant& v :
                 QVariantList{i % 3 ? "11" : "35", 10000 + i, flag, result, state, i,
                              QString::number(100 + i / 100), QString::number(i % 100 + 100),
                              100 + i / 100, i % 100 + 100})
                q.addBindValue(v);
            q.exec();
        }
        db.commit();
    }
};

// The anchor of the benchmarks that read a batch: every field of its rows with one query.
inline qint64 ReadEveryRowField(wardbank::TDM1& data, int aptId) {
    QSqlQuery q(data.Database());
    q.setForwardOnly(true);
    q.exec(QStringLiteral("SELECT * FROM Apt2 WHERE AptID = %1 ORDER BY AptID, Apt2ID").arg(aptId));
    qint64 sum = 0;
    while (q.next())
        for (int c = 0; c < 23; ++c)
            sum += q.value(c).toString().size();
    return sum;
}

}  // namespace wbbench
