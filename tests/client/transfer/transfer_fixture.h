/*
 * Gives every transfer test its own scratch folder and fresh store, holding one institution row, a
 * clock fixed at 2026-12-12 10:00, scripted message answers and a list that collects the log.
 * SetUp must run before any helper is used. Exec, Scalar and Column run SQL directly on the
 * fixture's database, and AddBatch writes an Apt1 header whose count and total are summed from the
 * Apt2 rows it writes with it. Context hands the same store, messages and clock to the code under
 * test. FailWhen adds a trigger that makes one statement fail, written for whichever engine the
 * store uses.
 */
#pragma once
// Fresh tables (tests/support/test_store) with one registered institution, a pinned "today" and
// scripted messages, for the batch and detail logic and their windows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "client/data/data_module.h"
#include "client/data/store_engine.h"
#include "client/data/store_transaction.h"
#include "client/main/scripted_messages.h"
#include "client/transfer/transfer_context.h"
#include "platform/clock/clock.h"
#include "tests/support/test_store/test_store.h"

namespace wbtest {

// The one application object of a test program, left alive to the end.
inline void EnsureApplication() {
    // A process can hold only one QApplication, so later tests reuse the first one.
    if (QApplication::instance()) return;
    // These are static because QApplication keeps its argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "test_client_transfer";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

class TransferFixture : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // WB_TEST_SCRATCH moves all test folders to another place; if it is unset, the system temp
        // folder is used.
        QString base = qEnvironmentVariable("WB_TEST_SCRATCH");
        if (base.isEmpty()) base = QDir::tempPath() + "/wb_client_transfer";
        // The folder is named after the suite and the test, and it is wiped first so that files
        // from an earlier run do not leak into this one.
        folder_ = base + "/" + info->test_suite_name() + "_" + info->name() + "/";
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
        QString error;
        // A fatal assertion inside SetUp stops the test before its body runs.
        ASSERT_TRUE(OpenTestStore(dm_, folder_, &error)) << error.toStdString();
        // The APID and account inserted here are the same GiganID and MoBankNo that AddBatch
        // writes into Apt1.
        Exec(
            "INSERT INTO UserCode (Name, APID, APIN, APOUT, APPASS, APBCODE, BankNoApt) "
            "VALUES ('푸른마을관리사무소', 'APT0001', 'AP400', 'AP300', 'pw12', 'NRB0000', "
            "'351-22-0012345')");
    }

    wardbank::TransferContext Context() {
        // Lines marked as errors are logged with the prefix "[에러] ".
        return {dm_, messages_, clock_, [this](const QString& line, bool error) {
                    log_ << (error ? QStringLiteral("[에러] ") : QString()) + line;
                }};
    }

    void Exec(const QString& sql) {
        QSqlQuery q(dm_.Database());
        // Inside a helper, ASSERT_TRUE returns only from Exec; the test keeps running, but it is
        // marked failed and the message shows the SQL and the driver's error.
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QVariant Scalar(const QString& sql) {
        QSqlQuery q(dm_.Database());
        // If the query fails or returns no row, the result is an empty QVariant, which reads as 0
        // or as an empty string.
        if (!q.exec(sql) || !q.next()) return {};
        return q.value(0);
    }
    QStringList Column(const QString& sql) {
        QStringList values;
        QSqlQuery q(dm_.Database());
        // A failed query gives an empty list instead of failing the test.
        if (q.exec(sql))
            while (q.next())
                values << q.value(0).toString();
        return values;
    }

    // A batch of the institution with rows (bank code, amount) in state `state`.
    int AddBatch(int state, const QString& icheDate,
                 const std::vector<std::pair<QString, qint64>>& rows = {}) {
        const int id = dm_.NextAptId();
        // TotNo and TotMoney come from the rows given: {"11", 1000} and {"12", 234567} give 2 rows
        // and 235567.
        qint64 sum = 0;
        for (const auto& r : rows)
            sum += r.second;
        // %2 appears twice, so the start and end dates are the same.
        Exec(QStringLiteral("INSERT INTO Apt1 (AptID, GiganID, FileGubun, BankCode, MoBankNo, "
                            "IcheDate, IcheEDate, SendDate, Pass, State, TotNo, TotMoney, Bigo) "
                            "VALUES (%1, 'APT0001', '11', '35', '351-22-0012345', '%2', '%2', "
                            "'2026-12-01', 'pw12', %3, %4, %5, '12월 관리비')")
                 .arg(id)
                 .arg(icheDate)
                 .arg(state)
                 .arg(rows.size())
                 .arg(sum));
        // The rows are numbered from 1: row n gets DataNo n, the name 홍길동n and Ho 100+n.
        int n = 0;
        for (const auto& [bank, money] : rows) {
            ++n;
            Exec(QStringLiteral("INSERT INTO Apt2 (AptID, BankCode, BankNo, IcheDate, IcheMoney, "
                                "IcheYebu, State, DataNo, Bigo, Dong, Ho, DongInt, HoInt) VALUES "
                                "(%1, '%2', '123-45-678901', '%3', %4, 'Z', %5, %6, '홍길동%6', "
                                "'101', '%7', 101, %7)")
                     .arg(id)
                     .arg(bank)
                     .arg(icheDate)
                     .arg(money)
                     .arg(state)
                     .arg(n)
                     .arg(100 + n));
        }
        return id;
    }

    bool OnServerEngine() const {
        return wardbank::EngineOf(dm_.Database()) == wardbank::StoreEngine::Postgres;
    }

    // A trigger that makes the store refuse a statement, as a full disk or a lost file would.
    void FailWhen(const QString& event, const QString& table, const QString& condition,
                  const QString& words = QStringLiteral("injected failure")) {
        // Any engine other than Postgres takes the SQLite form, where RAISE(ABORT) cancels the
        // statement.
        if (!OnServerEngine()) {
            Exec(QStringLiteral("CREATE TRIGGER injected_failure BEFORE %1 ON %2 WHEN %3 "
                                "BEGIN SELECT RAISE(ABORT, '%4'); END")
                     .arg(event, table, condition, words));
            return;
        }
        // A Postgres trigger needs a function to run, so the function is created first and the
        // trigger calls it.
        Exec(QStringLiteral("CREATE OR REPLACE FUNCTION injected_failure() RETURNS trigger AS $$ "
                            "BEGIN RAISE EXCEPTION '%1'; END $$ LANGUAGE plpgsql")
                 .arg(words));
        Exec(QStringLiteral("CREATE TRIGGER injected_failure BEFORE %1 ON %2 FOR EACH ROW WHEN "
                            "(%3) EXECUTE FUNCTION injected_failure()")
                 .arg(event, table, condition));
    }

    QString folder_;
    wardbank::TDM1 dm_;
    wardbank::ScriptedMessages messages_;
    // Dates that depend on today, such as a limit of today + 20, are counted from this fixed
    // moment.
    platform::clock::FixedClock clock_{{2026, 12, 12, 10, 0, 0, 0}};
    QStringList log_;
};

}  // namespace wbtest
