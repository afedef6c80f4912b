// wardbank-cli export and report as processes: the text file byte for byte, a PDF whose text
// reads back, the Part's messages and the exit codes.

#include <gtest/gtest.h>

#include <QProcess>

#include "platform/text/cp949.h"
#include "tests/client/cli/cli_fixture.h"

namespace {

// Each test starts with one ready batch 4 of one row whose Bigo is 25 letters long, so the export
// shows how a longer value is cut.
class CliReports : public wbtest::CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        Sql("INSERT INTO UserCode (Name, APID) VALUES ('푸른마을관리사무소', 'APT0001')");
        Sql("INSERT INTO Apt1 (AptID, GiganID, IcheDate, State, TotNo, TotMoney) VALUES "
            "(4, 'APT0001', '2026-12-13', 1, 1, 1234500)");
        Sql("INSERT INTO Apt2 (AptID, BankCode, BankNo, IcheDate, IcheMoney, IcheYebu, State, "
            "Dong, Ho, Bigo, Kita, AptName, DanJi, NabBuName) VALUES (4, '11', '123-45-678901', "
            "'2026-12-13', 1234500, 'Z', 1, '101', '1203', 'ABCDEFGHIJKLMNOPQRSTUVWXY', "
            "'홍길동', '푸른마을', '1단지', '홍길동')");
    }
    // Gives an empty array when the file cannot be opened, so a missing file and an empty one pass
    // the same check.
    QByteArray Read(const QString& name) {
        QFile f(folder_ + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(CliReports, ExportWritesTheTextFileByteForByte) {
    const wbtest::CliRun run = Cli({"export", "4", folder_ + "out.txt"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString() << run.out.toStdString();
    // The file is CP949, so the expected bytes are the UTF-8 literals converted the same way.
    auto cp949 = [](const char* utf8) {
        return QByteArray::fromStdString(platform::text::ToCp949(utf8));
    };
    // Each column name is padded with blanks to its column width and followed by ';', and the
    // header line ends with CRLF. The 25-letter Bigo then appears in the 입주자명 column cut to its
    // first 20 bytes.
    const QByteArray expected =
        cp949(
            "동        ;호        ;입주자명            ;예금주명            ;은행코드;은행명     "
            "         ;계좌번호          ;이체일자  ;이체금액     ;이체여부;이체여부            "
            ";처리결과;처리결과            ;납부자번호              ;수신일자  ;송신일자  ;송신"
            "시각  ;상태                \r\n") +
        cp949("101       ;1203      ;ABCDEFGHIJKLMNOPQRST;홍길동              ;11      ;");
    const QByteArray file = Read("out.txt");
    EXPECT_TRUE(file.startsWith(expected)) << file.toStdString();
    // The amount is right-justified with blanks in 13 bytes, the width of its header: 이체금액 is 8
    // CP949 bytes plus 5 blanks.
    EXPECT_TRUE(file.contains(";2026-12-13;      1234500;Z       ;"));
    // The last column holds the row's state, padded like its header, and the file ends with CRLF.
    EXPECT_TRUE(file.endsWith(cp949("미송신              \r\n")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("에 저장했습니다.")));

    // Nothing transferred: the rows 1 choice has nothing to write.
    const wbtest::CliRun none = Cli({"export", "4", folder_ + "none.txt", "--rows", "1"});
    // Rows choice 1 leaves nothing to write here: exit code 1 with a message, and no content in
    // the file.
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.out.contains(QStringLiteral("출력할 내용이 없습니다.")));
    EXPECT_TRUE(Read("none.txt").isEmpty());
    // An existing file is kept unless --yes says otherwise.
    EXPECT_EQ(Cli({"export", "4", folder_ + "out.txt"}).code, 1);
    EXPECT_EQ(Cli({"--yes", "export", "4", folder_ + "out.txt"}).code, 0);
    // A missing file argument, an out-of-range --rows and --style on export are usage errors (exit
    // code 2); an unknown batch is exit code 1.
    for (const QStringList& bad :
         {QStringList{"export", "4"}, QStringList{"export", "4", "x.txt", "--rows", "3"},
          QStringList{"export", "4", "x.txt", "--style", "1"}})
        EXPECT_EQ(Cli(bad).code, 2) << bad.join(' ').toStdString();
    EXPECT_EQ(Cli({"export", "99", folder_ + "x.txt"}).code, 1);
}

TEST_F(CliReports, ReportWritesAPdfOfABatchOrOfTheList) {
    for (const QStringList& args :
         {QStringList{"report", "4", folder_ + "batch.pdf", "--style", "2"},
          QStringList{"report", "list", folder_ + "list.pdf"}}) {
        const wbtest::CliRun run = Cli(args);
        ASSERT_EQ(run.code, 0) << run.err.toStdString() << run.out.toStdString();
    }
    QProcess text;
    // pdftotext reads the PDF's text back; the "-" writes it to standard output, which the test
    // reads after at most 30 seconds.
    text.start("pdftotext", {"-layout", folder_ + "batch.pdf", "-"});
    text.waitForFinished(30000);
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(page.contains("1,234,500")) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("이용기관")));  // the short list has no summary
    // The list report is only checked to be a PDF.
    EXPECT_TRUE(Read("list.pdf").startsWith("%PDF"));
}

}  // namespace
