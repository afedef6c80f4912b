// wardbank-cli import as a process on a program folder of its own: the counts it prints,
// Error.txt, the rows it stores and its exit codes.

#include "platform/text/cp949.h"
#include "tests/client/cli/cli_fixture.h"

namespace {

using wbtest::CliRun;
using CliImportTest = wbtest::CliFixture;

// 40 bytes: 동 1-4, 호 5-8, 입주자 9-16, 은행 17-18, 계좌 19-32, 금액 33-40.
QByteArray Household(const char* dong, const char* bank, const char* account, const char* amount) {
    auto field = [](const QString& text, int width) {
        return QByteArray::fromStdString(platform::text::ToCp949(text.toStdString()))
            .leftJustified(width, ' ', true);
    };
    return field(dong, 4) + field("1203", 4) + field(QStringLiteral("김철수"), 8) + field(bank, 2) +
           field(account, 14) + field(amount, 8) + "\r\n";
}

TEST_F(CliImportTest, ImportConvertsAFileIntoABatchWithItsCountsAndErrorList) {
    Sql("INSERT INTO UserCode (Name, APID, BankNoApt) VALUES ('푸른마을관리사무소', 'APT0001', "
        "'351-22-0012345')");
    Sql("INSERT INTO Apt1 (AptID, GiganID, IcheDate, State, TotNo, TotMoney) VALUES "
        "(4, 'APT0001', '2026-12-13', -1, 0, 0)");
    Sql("INSERT INTO APTCONV (Name, Len, DongS, DongN, HoS, HoN, NameS, NameN, BankCodeS, "
        "BankCodeN, BankNoS, BankNoN, IcheMoneyS, IcheMoneyN, IcheDateS, IcheDateN, NapbuNoS, "
        "NapbuNoN) VALUES ('관리비', 42, 1, 4, 5, 4, 9, 8, 17, 2, 19, 14, 33, 8, 0, 0, 0, 0)");
    const QString file =
        WriteFile("households.txt", Household("101", "11", "123-45-678901", "1000") +
                                        Household("102", "35", "12-34-567890", "2000") +
                                        Household("103", "13", "1234567890123", "3000"));
    CliRun run = Cli({"import", "4", file, "--layout", QStringLiteral("관리비")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString() << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("2 건의 자료가 변환되었습니다.")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("총 1 건의 자료에서 오류가 발견되었습니다.")));
    // Line breaks of a message reach the output as line breaks, never as bare returns.
    EXPECT_FALSE(run.out.contains(u'\r'));
    QFile errors(folder_ + "Temp/Error.txt");
    ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromStdString(platform::text::FromCp949(errors.readAll().toStdString()))
                    .endsWith(QStringLiteral("   오류 : 타행계좌 처리불가\r\n")));
    EXPECT_EQ(Value("SELECT GROUP_CONCAT(Dong || '/' || BankNo || '/' || IcheMoney, ' ') FROM "
                    "(SELECT * FROM Apt2 WHERE AptID = 4 ORDER BY DataNo)"),
              "101/123-45-678901/1000 103/123456-78-90123/3000");
    // The batch is recounted as the detail window's closing does: a new batch becomes ready.
    EXPECT_EQ(Value("SELECT State || '/' || TotNo || '/' || TotMoney FROM Apt1 WHERE AptID = 4"),
              "1/2/4000");
    // The monthly log of the program folder has the conversion's lines.
    EXPECT_FALSE(QDir(folder_).entryList({"*.log", "*.LOG", "*.Log"}, QDir::Files).isEmpty());

    // Nothing taken: failure, and the batch keeps the rows it had.
    const QString allBad = WriteFile("bad.txt", Household("104", "35", "12-34-567890", "1000"));
    run = Cli({"import", "4", allBad, "--layout", QStringLiteral("관리비")});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("0 건의 자료가 변환되었습니다.")));

    struct Case {
        QStringList args;
        int code;
        const char* said;  // in the output or the error output
    } cases[] = {
        {{"import", "4", folder_ + "none.txt", "--layout", QStringLiteral("관리비")},
         1,
         "화일을 열 수 없습니다"},
        {{"import", "4", folder_ + "Data", "--layout", QStringLiteral("관리비")},
         1,
         "화일을 열 수 없습니다"},
        {{"import", "4", WriteFile("utf8.txt", QStringLiteral("101 김철수\r\n").toUtf8()),
          "--layout", QStringLiteral("관리비")},
         1,
         "CP949"},
        {{"import", "4", file, "--layout", QStringLiteral("없는설정")}, 1, "없는설정"},
        {{"import", "9", file, "--layout", QStringLiteral("관리비")}, 1, "이체자료 9"},
        {{"import", "4", file}, 2, "사용법"},
        {{"import", "four", file, "--layout", QStringLiteral("관리비")}, 2, "사용법"},
    };
    for (const Case& c : cases) {
        run = Cli(c.args);
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE((run.out + run.err).contains(QString::fromUtf8(c.said)))
            << c.args.join(' ').toStdString() << ": " << (run.out + run.err).toStdString();
    }
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Apt2 WHERE AptID = 4"), "2");
}

}  // namespace
