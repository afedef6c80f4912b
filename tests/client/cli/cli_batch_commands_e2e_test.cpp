// wardbank-cli's batch commands as a new office uses them from a scheduler: a new batch,
// import, hold and release, rows, copy, delete, with the global options anywhere, and an
// unclear batch out of reach until it is resolved.

#include <QDate>

#include "platform/text/cp949.h"
#include "tests/client/cli/cli_fixture.h"

namespace {

using wbtest::CliRun;
using CliBatchTest = wbtest::CliFixture;

// Builds one 40-byte household line plus CRLF, which is the Len 42 of the APTCONV row below. Each
// field is the CP949 form of its text, padded with blanks and, through leftJustified's true, cut
// to its width: dong 1-4, ho 5-8, name 9-16, bank 17-18, account 19-32, amount 33-40.
QByteArray Household(const char* dong, const char* account, const char* amount) {
    auto field = [](const QString& text, int width) {
        return QByteArray::fromStdString(platform::text::ToCp949(text.toStdString()))
            .leftJustified(width, ' ', true);
    };
    // The three syllables of the name take six CP949 bytes, so they fit its 8-byte field with two
    // blanks.
    return field(dong, 4) + field("1203", 4) + field(QStringLiteral("김철수"), 8) + field("11", 2) +
           field(account, 14) + field(amount, 8) + "\r\n";
}

TEST_F(CliBatchTest, ANewUserMakesFillsHoldsAndCopiesABatch) {
    Sql("INSERT INTO UserCode (Name, APID, APIN, APOUT, APPASS, APBCODE, BankNoApt) VALUES "
        "('푸른마을관리사무소', 'APT0001', 'AP400', 'AP300', 'pw', 'NRB0000', '351-22-0012345')");
    Sql("INSERT INTO APTCONV (Name, Len, DongS, DongN, HoS, HoN, NameS, NameN, BankCodeS, "
        "BankCodeN, BankNoS, BankNoN, IcheMoneyS, IcheMoneyN, IcheDateS, IcheDateN, NapbuNoS, "
        "NapbuNoN) VALUES ('관리비', 42, 1, 4, 5, 4, 9, 8, 17, 2, 19, 14, 33, 8, 0, 0, 0, 0)");
    // The transfer date is three days from today; the check below expects it back in ISO form.
    const QString date = QDate::currentDate().addDays(3).toString("yyyyMMdd");

    CliRun run = Cli({"new", "--date", date});
    ASSERT_EQ(run.code, 0) << run.err.toStdString() << run.out.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("자료번호 1: 0건 0원"))) << run.out.toStdString();
    // A new empty batch has State -1 and takes its MoBankNo from UserCode.BankNoApt.
    EXPECT_EQ(Value("SELECT IcheDate || '/' || State || '/' || MoBankNo FROM Apt1"),
              QDate::currentDate().addDays(3).toString(Qt::ISODate) + "/-1/351-22-0012345");

    const QString file = WriteFile("households.txt", Household("101", "123-45-678901", "1000") +
                                                         Household("102", "123-45-678901", "2000"));
    run = Cli({"import", "1", file, "--layout", QStringLiteral("관리비")});
    ASSERT_EQ(run.code, 0) << run.out.toStdString();

    run = Cli({"rows", "1"});
    EXPECT_EQ(run.code, 0);
    const QStringList rows = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2) << run.out.toStdString();
    // The row shows dong and ho with their units, the amount with grouping commas, the waiting
    // state and the IcheYebu value Z.
    EXPECT_TRUE(
        rows[0].startsWith(QStringLiteral("101동 1203호 김철수\t11 123-45-678901\t1,000원\t"
                                          "송신대기\tZ")))
        << rows[0].toStdString();

    // Global options after the command, as a scheduler's line may have them.
    run = Cli({"hold", "1", "--yes"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // Holding sets State 0. Holding a held batch again fails with exit code 1 and a message
    // containing 송신불가.
    EXPECT_EQ(Value("SELECT State FROM Apt1 WHERE AptID = 1"), "0");
    run = Cli({"hold", "1"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("송신불가"))) << run.err.toStdString();
    EXPECT_EQ(Cli({"release", "1"}).code, 0);
    // Release sets the batch back to 1 and each of its two rows to 1: "1" followed by "1,1" gives
    // "11,1".
    EXPECT_EQ(Value("SELECT State || (SELECT GROUP_CONCAT(State) FROM Apt2) FROM Apt1"), "11,1");

    run = Cli({"copy", "1"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    // The copy is batch 2 with both rows: 2 rows, 1000 + 2000 = 3000, and ready (State 1).
    EXPECT_EQ(Value("SELECT TotNo || '/' || TotMoney || '/' || State FROM Apt1 WHERE AptID = 2"),
              "2/3000/1");

    // Delete asks twice; its default is No.
    run = Cli({"delete", "2"});
    // Without --yes the default No answer keeps batch 2 and gives exit code 1.
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Apt1"), "2");
    EXPECT_EQ(Cli({"delete", "2", "--yes"}).code, 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Apt1"), "1");
    // A number once handed out is never handed out again.
    EXPECT_EQ(Cli({"copy", "1"}).code, 0);
    // After batch 2 is deleted the next copy gets number 3, not 2 again.
    EXPECT_EQ(Value("SELECT MAX(AptID) FROM Apt1"), "3");

    struct Usage {
        QStringList args;
    } usages[] = {{{"hold"}},
                  {{"hold", "x"}},
                  {{"copy", "1", "--all"}},
                  {{"new", "--date"}},
                  {{"new", "--date", "2026-13-45"}},
                  {{"rows", "1", "2"}}};
    // Each malformed command line gives exit code 2. A well-formed command on a batch that does
    // not exist gives 1, as rows 99 shows.
    for (const Usage& u : usages)
        EXPECT_EQ(Cli(u.args).code, 2) << u.args.join(' ').toStdString();
    EXPECT_EQ(Cli({"rows", "99"}).code, 1);
}

TEST_F(CliBatchTest, AnUnclearBatchCannotBeHeldDeletedOrSentAgainUntilResolved) {
    Sql("INSERT INTO UserCode (Name, APID, APIN, APOUT, APPASS, APBCODE, BankNoApt) VALUES "
        "('푸른마을관리사무소', 'APT0001', 'AP400', 'AP300', 'pw', 'NRB0000', '351-22-0012345')");
    Sql("INSERT INTO Apt1 (AptID, GiganID, IcheDate, State, TotNo, TotMoney) VALUES "
        "(7, 'APT0001', '2026-12-20', 1, 1, 1000)");
    Sql("INSERT INTO Apt2 (AptID, BankCode, BankNo, IcheMoney, IcheYebu, State, Dong, Ho) "
        "VALUES (7, '11', '123-45-678901', 1000, 'Z', 1, '101', '1203')");
    ASSERT_EQ(Cli({"unclear"}).code, 0);  // the journal is made on the first run
    // This journal row marks batch 7 as unclear; the commands below must then refuse it.
    Sql("INSERT INTO SendJournal (AptID, Digest, Time, State) VALUES (7, 'd', "
        "'2026-12-12 10:00:00', 'unclear')");

    for (const QStringList& args : {QStringList{"hold", "7"}, QStringList{"delete", "7", "--yes"},
                                    QStringList{"copy", "7"}}) {
        const CliRun run = Cli(args);
        // Each refusal exits with 1 and names the batch and the resolve command.
        EXPECT_EQ(run.code, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("자료번호 7")) &&
                    run.out.contains(QStringLiteral("resolve")))
            << run.out.toStdString();
    }
    // The count 1 followed by State 1 reads "11": the batch is neither deleted nor held, and no
    // copy was made.
    EXPECT_EQ(Value("SELECT COUNT(*) || State FROM Apt1"), "11");
    // The send leaves it out and says so.
    CliRun run = Cli({"send", "TEST", "--yes"});
    EXPECT_TRUE(run.out.contains(QStringLiteral("자료번호: 7"))) << run.out.toStdString();
    // The send names batch 7 as left out and leaves its state at 1.
    EXPECT_EQ(Value("SELECT State FROM Apt1"), "1");

    // Resolving it as undelivered removes the block, so the hold that failed before now succeeds
    // and sets State 0.
    run = Cli({"resolve", "7", "undelivered"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(Cli({"hold", "7"}).code, 0);
    EXPECT_EQ(Value("SELECT State FROM Apt1"), "0");
}

}  // namespace
