/*
 * Tests for the client data layer, run against a fresh copy of the delivered tables. The copy is
 * the staged SQLite file, or those tables built on a PostgreSQL server when EngineTest's parameter
 * picks it. DataTest's SetUp gives each case its own scratch folder and opens dm_ through
 * wbtest::OpenTestStore, so every case starts from the seed rows with empty working tables. Cases
 * cover code lookups, batch numbering, checked inserts, field rules, the row statement and server
 * copy paths, and failed opens. OpenFailureTest skips the open so each case decides what the
 * folder holds.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <limits>
#include <tuple>
#include <vector>

#include "client/data/codes.h"
#include "client/data/data_module.h"
#include "client/data/row_statement.h"
#include "client/data/schema.h"
#include "client/data/server_copy.h"
#include "client/data/server_handle.h"
#include "client/data/store_engine.h"
#include "tests/support/test_store/test_store.h"

namespace wardbank {
namespace {

// WB_PROGRAM_DIR comes from the build; the missing-table case copies this file into its own folder
// before changing it.
const QString kStaged = QStringLiteral(WB_PROGRAM_DIR "/Data/Wardbank.db");

// The folder name joins the suite and test names, so parameterized cases nest, e.g.
// base/Engines/EngineTest_NextIdOnEmptyAndGappedTables/Postgres/. Removing and recreating it drops
// anything an earlier run left behind. The trailing slash lets callers append a file name
// directly.
QString FreshFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString base = qEnvironmentVariable("WB_TEST_SCRATCH");
    if (base.isEmpty()) base = QDir::tempPath() + "/wb_client_data";
    QString path = base + "/" + info->test_suite_name() + "_" + info->name();
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path + "/";
}

// Fields keep the listed order and carry the given values; a field not listed is absent from the
// record, not null.
QSqlRecord Record(std::initializer_list<std::pair<const char*, QVariant>> fields) {
    QSqlRecord r;
    for (const auto& [name, value] : fields) {
        QSqlField f(QString::fromLatin1(name));
        f.setValue(value);
        r.append(f);
    }
    return r;
}

// A copy of the delivered tables, opened: the staged database in a fresh folder, or the same
// tables made in a fresh database on the server.
class DataTest : public ::testing::Test {
protected:
    // Qt's SQL drivers need an application object. argc and argv are static because
    // QCoreApplication keeps references to them for its lifetime. The instance is made once, never
    // deleted, and shared by every suite in the program.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_client_data";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    virtual StoreEngine Engine() const { return StoreEngine::Sqlite; }
    void SetUp() override {
        folder_ = FreshFolder();
        QString error;
        ASSERT_TRUE(wbtest::OpenTestStore(dm_, folder_, Engine(), &error)) << error.toStdString();
    }
    // A failed ASSERT here only returns from this helper, so the calling test goes on and reports
    // any later failures too.
    void Exec(const QString& sql) {
        QSqlQuery q(dm_.Database());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }

    QString folder_;
    TDM1 dm_;
};

// The cases that must hold on both engines.
class EngineTest : public DataTest, public ::testing::WithParamInterface<StoreEngine> {
protected:
    StoreEngine Engine() const override { return GetParam(); }
};
INSTANTIATE_TEST_SUITE_P(Engines, EngineTest,
                         ::testing::Values(StoreEngine::Sqlite, StoreEngine::Postgres),
                         [](const auto& info) {
                             // These names become the suffix of each test's name, and so of its
                             // scratch folder.
                             return info.param == StoreEngine::Sqlite ? "Sqlite" : "Postgres";
                         });

TEST_P(EngineTest, StagedDatabaseHasEveryTableAndTheSeedRows) {
    EXPECT_TRUE(dm_.IsOpen());
    EXPECT_TRUE(dm_.MissingTables().isEmpty()) << dm_.MissingTables().join(",").toStdString();
    for (const char* code : {"10", "11", "12", "13", "14", "15", "16", "35"})
        EXPECT_FALSE(dm_.BankName(code).isEmpty()) << code;
    EXPECT_EQ(dm_.BankName(kOwnBankCode), QStringLiteral("누리은행"));
    EXPECT_FALSE(dm_.ResultCodeName(kResultNormal).isEmpty());
    for (const char* flag : {kFlagNoResult, kFlagTransferred, kFlagFailed})
        EXPECT_FALSE(dm_.FlagName(flag).isEmpty()) << flag;
    // The working tables start empty.
    for (const char* table : {"Apt1", "Apt2", "GroupAp1", "GroupAp2", "UserCode", "APTCONV"}) {
        QSqlQuery q(dm_.Database());
        // Requiring next() as well as exec() keeps a failed query from reading a value that is not
        // there.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 0) << table;
    }
}

TEST_P(EngineTest, SeedRowsFitTheirFields) {
    for (const char* table : {"BankCode", "CodeP", "CodeS"}) {
        QSqlQuery q(dm_.Database());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM %1").arg(table)));
        while (q.next())
            EXPECT_EQ(CheckRecord(table, q.record()), "") << table;
    }
}

// The field table the program checks against must describe the delivered database.
TEST_F(DataTest, FieldTableMatchesTheDatabase) {
    for (const TTableDef& table : AllTables()) {
        QSqlQuery q(dm_.Database());
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table.name)));
        std::size_t i = 0;
        for (; q.next(); ++i) {
            ASSERT_LT(i, table.fields.size()) << table.name;
            const TFieldDef& f = table.fields[i];
            EXPECT_EQ(q.value(1).toString(), f.name) << table.name;
            const QString type = q.value(2).toString().toUpper();
            // A Text field of size 20 must be declared VARCHAR(20); any kind not listed must be
            // INTEGER.
            switch (f.kind) {
                case FieldKind::Text:
                    EXPECT_EQ(type, QStringLiteral("VARCHAR(%1)").arg(f.size)) << f.name;
                    break;
                case FieldKind::Float:
                    EXPECT_EQ(type, "DOUBLE") << f.name;
                    break;
                case FieldKind::Date:
                    EXPECT_EQ(type, "DATE_TEXT") << f.name;
                    break;
                case FieldKind::Time:
                    EXPECT_EQ(type, "TIME_TEXT") << f.name;
                    break;
                default:
                    EXPECT_EQ(type, "INTEGER") << f.name;
                    break;
            }
        }
        EXPECT_EQ(i, table.fields.size()) << table.name;
    }
    QSqlQuery q(dm_.Database());
    // Indexes SQLite makes by itself for keys have a NULL sql, so only explicitly created indexes
    // are listed here, sorted by name.
    ASSERT_TRUE(
        q.exec("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND sql "
               "IS NOT NULL ORDER BY name"));
    QStringList indexes;
    while (q.next())
        indexes << q.value(0).toString() + "@" + q.value(1).toString();
    EXPECT_EQ(indexes, QStringList({"APIDIX@UserCode", "AptID2@Apt2", "GrpApID2@GroupAp2"}));
}

TEST_P(EngineTest, NextIdOnEmptyAndGappedTables) {
    EXPECT_EQ(dm_.NextAptId(), 1);
    EXPECT_EQ(dm_.NextGroupAptId(), 1);
    // The next number is the highest plus one, not the first gap: with 1, 2 and 7 stored it is 8.
    Exec("INSERT INTO Apt1 (AptID) VALUES (1), (2), (7)");
    EXPECT_EQ(dm_.NextAptId(), 8);
    Exec("INSERT INTO GroupAp1 (AptID) VALUES (3)");
    EXPECT_EQ(dm_.NextGroupAptId(), 4);
    // Table and column names match the schema regardless of case.
    EXPECT_EQ(dm_.NextId("apt1", "aptid"), 8);
    // Names outside the schema never reach the statement.
    EXPECT_EQ(dm_.NextId("Apt1; DROP TABLE Apt1", "AptID"), 0);
    EXPECT_EQ(dm_.NextId("Apt1", "AptID) FROM Apt1 --"), 0);
}

TEST_P(EngineTest, ABatchNumberIsNeverHandedOutTwice) {
    // Neither a number taken before, nor a deleted batch's, nor one the send journal holds:
    // a new batch would inherit that batch's open send.
    Exec("INSERT INTO Apt1 (AptID) VALUES (1), (2), (7)");
    EXPECT_EQ(dm_.NextAptId(), 8);
    // Taking a number uses it up even though no row was added, so asking again gives 9, not 8.
    EXPECT_EQ(dm_.NextAptId(), 9);
    Exec("DELETE FROM Apt1");
    EXPECT_EQ(dm_.NextAptId(), 10);
    Exec(
        "CREATE TABLE SendJournal (Id INTEGER PRIMARY KEY, AptID INTEGER, Digest TEXT, Time "
        "TEXT, State TEXT)");
    Exec("INSERT INTO SendJournal (Id, AptID, Time, State) VALUES (1, 40, 'now', 'unclear')");
    // The journal's AptID of 40 counts as taken, so 41 follows even though Apt1 is empty.
    EXPECT_EQ(dm_.NextAptId(), 41);
    // A number taken inside a change that is undone is free again.
    Exec("BEGIN");
    EXPECT_EQ(dm_.NextAptId(), 42);
    Exec("ROLLBACK");
    // The number was reserved inside the transaction, so rolling it back frees 42 again.
    EXPECT_EQ(dm_.NextAptId(), 42);
}

TEST_P(EngineTest, LookupsOfUnknownCodesAreEmpty) {
    EXPECT_EQ(dm_.InstitutionName("NOPE"), "");
    EXPECT_EQ(dm_.ResultCodeName("9999"), "");
    EXPECT_EQ(dm_.ResultCodeName(""), "");
}

TEST_P(EngineTest, ValuesWithQuotesAreStoredAndFoundSafely) {
    QString error;
    // The quotes would close a literal pasted into SQL. Storing and finding this code shows it is
    // passed as a bound value.
    const QString code = QStringLiteral("A'1' OR '");
    ASSERT_TRUE(dm_.InsertChecked(
        "UserCode", Record({{"Name", QStringLiteral("한빛 'A' 관리소")}, {"APID", code}}), &error))
        << error.toStdString();
    ASSERT_TRUE(dm_.InsertChecked(
        "UserCode", Record({{"Name", QStringLiteral("다른 관리소")}, {"APID", "X"}}), &error));
    EXPECT_EQ(dm_.InstitutionName(code), QStringLiteral("한빛 'A' 관리소"));
    // Matching nothing shows the lookup compares the whole text rather than running it as SQL.
    EXPECT_EQ(dm_.InstitutionName("X' OR '1'='1"), "");
    EXPECT_EQ(dm_.InstitutionName("X"), QStringLiteral("다른 관리소"));
}

TEST_P(EngineTest, DuplicateAndMissingKeysGiveTheStoreMessages) {
    QString error;
    // Bank code 35 is among the seed rows checked above, so this insert is a duplicate key.
    EXPECT_FALSE(dm_.InsertChecked("BankCode", Record({{"ID", "35"}, {"Name", "x"}}), &error));
    EXPECT_EQ(error, QString::fromUtf8(kDuplicateKeyMessage));
    EXPECT_FALSE(dm_.InsertChecked("CodeP", Record({{"Name", "no key"}}), &error));
    EXPECT_EQ(error, QString::fromUtf8(kMissingFieldMessage));
}

TEST_P(EngineTest, OverLongCp949TextIsRefusedNotCut) {
    QString error;
    // Each of these Hangul syllables takes two bytes in CP949, so ten of them fill the 20 bytes
    // that Apt2.Bigo allows.
    const QString ten = QStringLiteral("가나다라마바사아자차");  // 20 bytes
    EXPECT_TRUE(dm_.InsertChecked("Apt2", Record({{"AptID", 1}, {"Bigo", ten}}), &error))
        << error.toStdString();
    // One more ASCII byte makes 21, one over the limit. The message names the field's caption, the
    // limit and the actual length.
    EXPECT_FALSE(dm_.InsertChecked("Apt2", Record({{"AptID", 1}, {"Bigo", ten + "a"}}), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("입주자명"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("20바이트"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("21바이트"))) << error.toStdString();
    QSqlQuery q(dm_.Database());
    // Exactly one row means the long value was refused outright rather than cut to fit.
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM Apt2") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

// NumberedMarkers numbers each ? from left to right as $1, $2 and so on. It skips question marks
// inside single-quoted text (where '' is an escaped quote) and inside double-quoted names, as the
// third case shows.
TEST(ServerMarkers, CountedOutsideQuotedText) {
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT 1", "SELECT 1"},
        {"UPDATE T SET A = ?, B = ? WHERE C = ?", "UPDATE T SET A = $1, B = $2 WHERE C = $3"},
        {"SELECT '?' || ? FROM \"Odd?\" WHERE x = 'it''s ?' AND y = ?",
         "SELECT '?' || $1 FROM \"Odd?\" WHERE x = 'it''s ?' AND y = $2"},
    };
    for (const auto& [sql, numbered] : cases)
        EXPECT_EQ(NumberedMarkers(sql), numbered) << sql;
}

// Texts that a careless escape or a NULL mix-up would change on the way in or out, through the
// row statement on both engines and through COPY on the server.
TEST_P(EngineTest, RowsGoInAndComeOutUnchanged) {
    // Way records which path stored a row: 1 for the row statement, 2 for the server copy.
    Exec("CREATE TABLE Scratch (Way BIGINT, T VARCHAR(200), N BIGINT, D DOUBLE PRECISION)");
    // A null string and an empty one must stay distinct. The tab, backslash, newline and carriage
    // return are special in COPY's text format, and the literal \N is the text COPY uses for null.
    const QString texts[] = {QString(), QStringLiteral(""),
                             QStringLiteral("탭\t과 \\역슬래시\n줄\r끝"), QStringLiteral("\\N"),
                             QStringLiteral("'따옴표' ?")};
    const qint64 numbers[] = {0, -1, std::numeric_limits<qint64>::max(), 1000000, 42};
    const double fractions[] = {0.1, -2.5, 1e6, 1e-7, 101};
    RowStatement insert(dm_.Database(), "INSERT INTO Scratch (Way, T, N, D) VALUES (?, ?, ?, ?)");
    ASSERT_TRUE(insert.Prepared()) << insert.Error().toStdString();
    ServerRowCopy copy(dm_.Database(), "Scratch (Way, T, N, D)");
    // The copy path works only on the server; on SQLite its calls are made but nothing is sent.
    EXPECT_EQ(copy.Usable(), GetParam() == StoreEngine::Postgres);
    for (int i = 0; i < 5; ++i) {
        insert.BindInt(1, 1);
        insert.BindText(2, texts[i]);
        insert.BindInt(3, numbers[i]);
        insert.BindDouble(4, fractions[i]);
        ASSERT_TRUE(insert.Run()) << insert.Error().toStdString();
        copy.Int(2);
        copy.Text(texts[i]);
        copy.Int(numbers[i]);
        copy.Double(fractions[i]);
        copy.EndRow();
    }
    QString why;
    if (copy.Usable()) ASSERT_TRUE(copy.Send(&why)) << why.toStdString();
    RowStatement read(dm_.Database(), "SELECT T, N, D FROM Scratch WHERE Way = ? ORDER BY N");
    for (const int way : {1, 2}) {
        if (way == 2 && !copy.Usable()) break;
        read.BindInt(1, way);
        std::vector<std::tuple<bool, QString, qint64, qint64>> got;
        while (read.Step() == RowStatement::TStep::Row)
            got.emplace_back(read.IsNull(0), read.Text(0), read.Int(1), read.Int(2));
        ASSERT_EQ(got.size(), 5u) << way;
        // By N: -1, 0, 42, 1000000, max.
        const int order[] = {1, 0, 4, 3, 2};
        for (int k = 0; k < 5; ++k) {
            const int i = order[k];
            // The null flag must follow the source string, so only the QString() entry reads back
            // as null.
            EXPECT_EQ(std::get<0>(got[k]), texts[i].isNull()) << way << " " << i;
            EXPECT_EQ(std::get<1>(got[k]), texts[i]) << way << " " << i;
            EXPECT_EQ(std::get<2>(got[k]), numbers[i]) << way << " " << i;
            EXPECT_EQ(std::get<3>(got[k]), qint64(fractions[i])) << way << " " << i;
        }
    }
}

// A refused statement or copy inside a transaction leaves the rows before it and lets the
// rows after it be stored, as SQLite does by itself.
TEST_P(EngineTest, ARefusalInsideATransactionSpoilsNothingElse) {
    Exec("CREATE TABLE Scratch (K BIGINT PRIMARY KEY)");
    ASSERT_TRUE(dm_.Database().transaction());
    RowStatement insert(dm_.Database(), "INSERT INTO Scratch (K) VALUES (?)");
    for (const auto& [key, stored] : {std::pair{1, true}, {1, false}, {2, true}}) {
        insert.BindInt(1, key);
        // The second insert of key 1 breaks the primary key and returns false, yet the open
        // transaction still accepts key 2.
        EXPECT_EQ(insert.RunAlone(), stored) << key;
    }
    ServerRowCopy copy(dm_.Database(), "Scratch (K)");
    if (copy.Usable()) {
        // Key 2 is already stored, so this whole copy is refused and key 3 is not stored either.
        for (const int key : {3, 2}) {
            copy.Int(key);
            copy.EndRow();
        }
        QString why;
        EXPECT_FALSE(copy.Send(&why));
        EXPECT_FALSE(why.isEmpty());
        // The refused rows are not sent again, so this send carries only key 4.
        copy.Int(4);
        copy.EndRow();
        EXPECT_TRUE(copy.Send(&why)) << why.toStdString();
    }
    insert.BindInt(1, 5);
    EXPECT_TRUE(insert.RunAlone());
    ASSERT_TRUE(dm_.Database().commit());
    QSqlQuery q(dm_.Database());
    ASSERT_TRUE(q.exec("SELECT SUM(K) FROM Scratch") && q.next());
    // On the server the sum is 1 + 2 + 4 + 5 = 12, with 3 absent; on SQLite, where the copy does
    // nothing, it is 1 + 2 + 5 = 8.
    EXPECT_EQ(q.value(0).toInt(), copy.Usable() ? 1 + 2 + 4 + 5 : 1 + 2 + 5);
}

TEST(FieldCheck, TableOfCases) {
    // An empty result from CheckFieldValue means accepted. Apt1.Bigo takes 80 ASCII bytes but not
    // 41 Hangul syllables, which are 82 bytes. Dates must be written YYYY-MM-DD and be real days,
    // which is why 2024-02-29 passes and 2023-02-29 fails. A null value is accepted.
    struct Case {
        const char* table;
        const char* field;
        QVariant value;
        bool ok;
    } cases[] = {
        {"Apt1", "Bigo", QString(80, u'x'), true},
        {"Apt1", "Bigo", QString(41, QChar(0xAC00)), false},  // 82 bytes
        {"Apt2", "IcheYebu", "Y", true},
        {"Apt2", "IcheYebu", "YY", false},
        {"Apt2", "IcheYebu", QStringLiteral("가"), false},  // two bytes
        {"Apt2", "ResultID", "0000", true},
        {"GroupAp2", "ResultID", "0000", false},  // two characters in group rows
        {"Apt2", "IcheDate", "2024-02-29", true},
        {"Apt2", "IcheDate", "2023-02-29", false},
        {"Apt2", "IcheDate", "20240229", false},
        {"Apt2", "IcheDate", QDate(2024, 3, 1), true},
        {"Apt2", "Stime", "23:59:59", true},
        {"Apt2", "Stime", "24:00:00", false},
        {"Apt2", "State", 3, true},
        {"Apt2", "State", 40000, false},
        {"Apt2", "IcheMoney", QVariant(qint64(5'000'000'000)), true},
        {"Apt2", "IcheMoney", 12.5, false},
        {"Apt2", "IcheMoney", "12a", false},
        {"Apt2", "DongInt", "101.5", true},
        {"Apt1", "AptID", QVariant(qint64(1) << 31), false},
        {"Apt1", "Nope", 1, false},
        {"Apt1", "Bigo", QVariant(), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckFieldValue(c.table, c.field, c.value).isEmpty(), c.ok)
            << c.table << "." << c.field << " = " << c.value.toString().toStdString();
    // Names match regardless of case; a field that is not text has no size.
    EXPECT_EQ(TextFieldSize("apt2", "bigo"), 20);
    EXPECT_EQ(TextFieldSize("Apt2", "IcheMoney"), std::nullopt);
    EXPECT_EQ(FieldCaption("Apt1", "Bigo"), QStringLiteral("비고"));
}

TEST(Codes, StatesAndDerivedTotals) {
    EXPECT_EQ(StateText(-1), QStringLiteral("이체자료없음"));
    EXPECT_EQ(StateText(3), QStringLiteral("수신완료"));
    EXPECT_EQ(StateText(4), "");
    // 10 rows reported; 6 transferred at bank 35 and 3 at other banks: one failed.
    TBatchTotals t{10, 100000, 6, 60000, 0, 0, 3, 30000};
    EXPECT_EQ(E1ErrNo(t), 1);
    EXPECT_EQ(E1ErrMon(t), 10000);
}

TEST_P(EngineTest, DerivedSendDateAndRowStat) {
    // SDATE shows the send date only once the batch went out.
    for (int state : {-1, 0, 1})
        EXPECT_EQ(BatchSendDate(state, "2026-12-01"), "") << state;
    EXPECT_EQ(BatchSendDate(2, "2026-12-01"), "2026-12-01");
    EXPECT_EQ(BatchSendDate(3, "2026-12-01"), "2026-12-01");
    // Stat: "미송신" before sending whatever the flag, then the flag's name from CodeS.
    EXPECT_EQ(dm_.RowStat(1, "Y"), QStringLiteral("미송신"));
    EXPECT_EQ(dm_.RowStat(0, "X"), QStringLiteral("미송신"));
    EXPECT_EQ(dm_.RowStat(3, "X"), QStringLiteral("불능"));
    EXPECT_EQ(dm_.RowStat(2, "Z"), QStringLiteral("미처리"));
    EXPECT_EQ(dm_.RowStat(3, "Q"), "");  // a flag CodeS does not know
}

class OpenFailureTest : public DataTest {
protected:
    // dm_ is never opened here. Each case writes or copies its own file into the fresh folder
    // before calling Open, or leaves the folder empty.
    void SetUp() override {
        SetUpTestSuite();
        folder_ = FreshFolder();
    }
};

TEST_F(OpenFailureTest, MissingDatabaseFailsAndIsNotCreated) {
    EXPECT_FALSE(dm_.Open(folder_));
    EXPECT_FALSE(dm_.ConnectError().isEmpty());
    EXPECT_FALSE(dm_.IsOpen());
    // A failed open must not leave an empty database file in the folder.
    EXPECT_FALSE(QFile::exists(folder_ + kDatabaseFileName));
    // A module that failed to open answers 0 and empty names instead of failing.
    EXPECT_EQ(dm_.NextAptId(), 0);
    EXPECT_EQ(dm_.InstitutionName("X"), "");
}

TEST_F(OpenFailureTest, FileThatIsNoDatabaseFails) {
    QFile f(folder_ + kDatabaseFileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' cannot be read as an SQLite file header, so Open fails.
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_FALSE(dm_.Open(folder_));
    EXPECT_FALSE(dm_.ConnectError().isEmpty());
}

TEST_F(OpenFailureTest, MissingTableIsReportedAndTheRestWorks) {
    ASSERT_TRUE(QFile::copy(kStaged, folder_ + kDatabaseFileName));
    // The copy is made writable whatever the staged file's permissions are, so the setup below can
    // alter it.
    QFile(folder_ + kDatabaseFileName).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    {
        // The setup module lives only inside this block, so its connection is closed before dm_
        // opens the same file.
        TDM1 setup;
        ASSERT_TRUE(setup.Open(folder_));
        QSqlQuery q(setup.Database());
        ASSERT_TRUE(q.exec("DROP TABLE CodeS"));
        ASSERT_TRUE(q.exec("ALTER TABLE CodeP RENAME COLUMN Name TO Title"));
    }
    ASSERT_TRUE(dm_.Open(folder_));
    // A table with a renamed column counts as missing just as a dropped one does.
    EXPECT_EQ(dm_.MissingTables(), QStringList({"CodeP", "CodeS"}));
    EXPECT_EQ(dm_.FlagName("Y"), "");
    // The tables that are still intact keep working after others are reported missing.
    EXPECT_FALSE(dm_.BankName("35").isEmpty());
    EXPECT_TRUE(QString::fromUtf8(kTablesUnusableMessage)
                    .startsWith(QStringLiteral("자료를 사용할수가 없습니다.\r\r")));
}

}  // namespace
}  // namespace wardbank
