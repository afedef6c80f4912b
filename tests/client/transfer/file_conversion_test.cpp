// The household-file import without windows: reading records in both modes, the records it
// rejects and Error.txt, bad files, the wait window's count and 취 소, group imports.

#include "client/transfer/file_conversion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>

#include "client/log/log.h"
#include "client/transfer/household_file.h"
#include "platform/text/cp949.h"
#include "tests/client/transfer/transfer_fixture.h"

namespace wardbank {
namespace {

// Encodes a Qt string as CP949 bytes through the platform codec, so fixtures hold the bytes a
// household file on disk would contain.
QByteArray Cp949(const QString& text) {
    return QByteArray::fromStdString(platform::text::ToCp949(text.toStdString()));
}

// leftJustified with truncate set pads short text with blanks and cuts long text, so every field
// is exactly width bytes. Widths count CP949 bytes, so a three-syllable Korean name fills six of
// its eight bytes.
QByteArray Pad(const QString& text, int width) {
    return Cp949(text).leftJustified(width, ' ', true);
}

// 50 bytes: 동 1-4, 호 5-8, 입주자 9-16, 은행 17-18, 계좌 19-32, 금액 33-42, 예금주 43-50; no
// registration number.
QByteArray Household(const QString& dong, const QString& bank, const QString& account,
                     const QString& amount, const QString& name = QStringLiteral("김철수")) {
    // Because every part goes through Pad, each record is 4+4+8+2+14+10+8 = 50 bytes, whatever the
    // names or amount. The 호 field is always "1203".
    return Pad(dong, 4) + Pad("1203", 4) + Pad(name, 8) + Pad(bank, 2) + Pad(account, 14) +
           Pad(amount, 10) + Pad(QStringLiteral("김예금"), 8);
}

// Each field pair is a 1-based start and a width, matching the byte positions Household writes.
// The {0,0} entry leaves that field out of the file. Tests pass len 0 for line-by-line reading and
// a record size, such as 52, for fixed-length reading.
TLayoutRecord Layout(int len) {
    TLayoutRecord l;
    l.Name = QStringLiteral("관리비");
    l.Len = len;
    l.fields = {{{1, 4}, {5, 4}, {9, 8}, {17, 2}, {19, 14}, {33, 10}, {0, 0}, {43, 8}}};
    return l;
}

// The same record saved as UTF-8.
QByteArray Utf8(const QByteArray& cp949) {
    // Decodes the CP949 bytes and re-encodes the text as UTF-8. The resulting file has the same
    // characters, but the import must refuse it.
    return QString::fromStdString(platform::text::FromCp949(cp949.toStdString())).toUtf8();
}

// Wraps the bytes in a read-only QBuffer and calls Next until it returns false, collecting every
// record. Length 0 splits on line breaks; a positive length cuts records of that many bytes.
std::vector<QByteArray> ReadAll(const QByteArray& bytes, int length) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    HouseholdRecordReader reader(buffer, length);
    std::vector<QByteArray> records;
    QByteArray r;
    while (reader.Next(r))
        records.push_back(r);
    return records;
}

TEST(HouseholdFile, LinesEndInLfCrLfOrCrAndKeep255Bytes) {
    using V = std::vector<QByteArray>;
    // CR LF, a lone CR and a lone LF each end a line. In "c\n\nd" the empty line between c and d
    // is returned as an empty record, and the final "d" counts without a break.
    EXPECT_EQ(ReadAll("a\r\nb\rc\n\nd", 0), V({"a", "b", "c", "", "d"}));
    // Empty input yields no records, not one empty record.
    EXPECT_EQ(ReadAll("", 0), V{});
    const QByteArray longLine = QByteArray(300, 'x') + "\r\nnext";
    // Only the first 255 of the 300 bytes are kept. The remaining 45 are dropped rather than
    // returned as a further record, so "next" is the second line.
    EXPECT_EQ(ReadAll(longLine, 0), V({QByteArray(255, 'x'), "next"}));
    // A CR LF split between two reads of the device still ends one line.
    const QByteArray split = QByteArray(65535, 'y') + "\r\nz";
    const V lines = ReadAll(split, 0);
    ASSERT_EQ(lines.size(), 2u);
    // Only two lines come back, so the LF after the CR was not read as an extra empty line.
    EXPECT_EQ(lines[1], "z");
    // Fixed length: line breaks are characters, zero bytes blanks, the tail a short record.
    EXPECT_EQ(ReadAll(QByteArray("ab\r\ncd\r\ne", 9), 4), V({"ab\r\n", "cd\r\n", "e"}));
    EXPECT_EQ(ReadAll(QByteArray("a\0b", 3), 3), V({"a b"}));
    // With length 3 over 5 bytes, the zero in the 2-byte tail "c\0" also becomes a blank.
    EXPECT_EQ(ReadAll(QByteArray("a\0bc\0", 5), 3), V({"a b", "c "}));  // the short tail too
}

TEST(HouseholdFile, SamplesThatAreNoCp949TextAreRefused) {
    struct Case {
        QByteArray sample;
        int length;
        TFileVerdict verdict;
    } cases[] = {
        {Cp949(QStringLiteral("101 홍길동\r\n")), 0, TFileVerdict::Text},
        {"", 0, TFileVerdict::Empty},
        {QStringLiteral("101 홍길동\r\n").toUtf8(), 0, TFileVerdict::Unicode},
        {"\xEF\xBB\xBF"
         "101",
         0, TFileVerdict::Unicode},
        {QByteArray("\xFF\xFE"
                    "1\0"
                    "0\0",
                    6),
         0, TFileVerdict::Unicode},
        {QByteArray("101\0\0 1203", 10), 0, TFileVerdict::Binary},
        {QByteArray("101\0\0 1203", 10), 10, TFileVerdict::Text},  // zero-padded fields
        {"PK\x03\x04\x14\x00", 0, TFileVerdict::Binary},
    };
    // Each case runs with the third argument true. The same ten zero-containing bytes are Binary
    // when read as lines but Text at length 10, where zeros count as field padding. The hex dump
    // identifies a failing sample whose bytes would not print.
    for (const Case& c : cases)
        EXPECT_EQ(InspectHouseholdSample(c.sample, c.length, true), c.verdict)
            << c.sample.toHex().toStdString();
    // Two syllables take four CP949 bytes, so left(3) ends after the lead byte of the second one.
    // A record cut there is still accepted.
    EXPECT_TRUE(IsCp949Record(Cp949(QStringLiteral("가나")).left(3)));  // cut at the end
    EXPECT_FALSE(
        IsCp949Record("a\x80"
                      "b"));
    // A zero byte fails the record check, even though the fixed-length reader turns zeros into
    // blanks.
    EXPECT_FALSE(IsCp949Record(QByteArray("a\0", 2)));
}

class FileConversionTest : public wbtest::TransferFixture {
protected:
    // The QFile closes at the end of this function, so the bytes are on disk before an import
    // opens them. Calls with the same name overwrite the earlier file.
    QString WriteFile(const QByteArray& bytes, const QString& name = QStringLiteral("in.txt")) {
        QFile f(folder_ + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // Builds an import target for the batch in the fixture's folder. The 이체자료 title reappears at
    // the start of each log line checked below.
    TImportOutcome Import(int batch, const QString& path, const TLayoutRecord& layout) {
        const auto target =
            BatchImportTarget(dm_, batch, 5000000, QStringLiteral("이체자료"), folder_);
        EXPECT_TRUE(target);
        return ConvertHouseholdFile(Context(), *target, layout, path);
    }
    // AptID holds the batch id, so this counts only that batch's rows.
    int Rows(int batch) {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM Apt2 WHERE AptID = %1").arg(batch))
            .toInt();
    }
    // Returns an empty string when Temp/Error.txt is absent, so the endsWith and contains checks
    // on it fail instead of passing.
    QString ErrorFileText() {
        QFile f(folder_ + "Temp/Error.txt");
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromStdString(platform::text::FromCp949(f.readAll().toStdString()));
    }
};

TEST_F(FileConversionTest, LinesWithBlankLinesBecomeRowsOfTheBatch) {
    const int batch = AddBatch(1, "2026-12-13");
    const QString path =
        WriteFile(Household("101", "11", "123-45-678901", "1,000") + "\r\n\r\n   \r\n" +
                  Household("102", "7", "123-45-678901", "2000") + "\r\n" +
                  Household("103", "10", "123-45-678901", "3000"));
    // The empty line and the blanks-only line are skipped without being rejected. Only the bank
    // "7" record counts as rejected, so the outcome is 2 stored and 1 rejected.
    const TImportOutcome outcome = Import(batch, path, Layout(0));
    EXPECT_EQ(outcome.status, TImportStatus::Converted);
    EXPECT_EQ(outcome.stored, 2);
    EXPECT_EQ(outcome.rejected, 1);
    // "1,000" is stored as 1000, and IcheDate is taken from the batch. DataNo runs 1, 2 over the
    // stored rows only, so the rejected household 102 leaves no gap.
    EXPECT_EQ(Column(QStringLiteral("SELECT Dong || '/' || IcheMoney || '/' || IcheDate || '/' || "
                                    "DataNo || IcheYebu || State || '/' || Bigo || '/' || "
                                    "COALESCE(NapbuNo, '') FROM Apt2 WHERE AptID = %1 ORDER BY "
                                    "Apt2ID")
                         .arg(batch)),
              QStringList({QStringLiteral("101/1000/2026-12-13/1Z1/김철수/"),
                           QStringLiteral("103/3000/2026-12-13/2Z1/김철수/")}));
    // Error.txt holds the rejected record as read, then its message.
    EXPECT_EQ(ErrorFileText(), QString::fromStdString(platform::text::FromCp949(
                                   Household("102", "7", "123-45-678901", "2000").toStdString())) +
                                   QStringLiteral("   오류 : 타행계좌 처리불가\r\n"));
    // The error summary with the Error.txt path comes first, then the count of converted records.
    EXPECT_EQ(messages_.Texts(),
              std::vector<QString>({ErrorListMessage(1, folder_ + "Temp/Error.txt"),
                                    QStringLiteral("2 건의 자료가 변환되었습니다.")}));
    ASSERT_EQ(log_.size(), 2);
    EXPECT_EQ(log_[0], QStringLiteral("이체자료 자료변환시작, FileName ") + path);
    // The closing log line reports the layout name, the stored count and the error count.
    EXPECT_EQ(log_[1], QStringLiteral("이체자료 자료변환, Name 관리비, Cnt 2, Error 1"));
}

TEST_F(FileConversionTest, ANegativeAmountOrAStrayControlByteRejectsOnlyItsRecord) {
    const int batch = AddBatch(1, "2026-12-13");
    // Twenty good households, one with a negative amount and one with a stray control byte:
    // the file is converted, the two records are listed in Error.txt.
    QByteArray file;
    for (int i = 0; i < 20; ++i)
        file += Household(QString::number(101 + i), "11", "123-45-678901", "1000") + "\r\n";
    // A negative amount is rejected with 이체금액 오류 rather than stored as a debit.
    file += Household("201", "11", "123-45-678901", "-5000") + "\r\n";
    QByteArray stray = Household("202", "11", "123-45-678901", "3000");
    // Index 49 is the last byte of the holder field (bytes 43-50), which Pad had filled with a
    // blank.
    stray[49] = '\x07';  // a blank of the holder's field
    file += stray + "\r\n";
    const TImportOutcome outcome = Import(batch, WriteFile(file), Layout(0));
    EXPECT_EQ(outcome.status, TImportStatus::Converted);
    EXPECT_EQ(outcome.stored, 20);
    EXPECT_EQ(outcome.rejected, 2);
    const QString errors = ErrorFileText();
    // The record is listed as read: "-5000" padded to 10 bytes, then 김예금 with its 2 pad bytes,
    // then three blanks before the message, hence five spaces after the name.
    EXPECT_TRUE(errors.contains(QStringLiteral("-5000     김예금     오류 : 이체금액 오류\r\n")))
        << errors.toStdString();
    // Household 202 comes after 201 in the file, so its character-code message ends Error.txt.
    EXPECT_TRUE(errors.endsWith(QStringLiteral("   오류 : 문자 코드 오류\r\n")))
        << errors.toStdString();
    // A minimum of 1000 shows the negative amount never reached the table.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MIN(IcheMoney) FROM Apt2 WHERE AptID = %1").arg(batch))
                  .toLongLong(),
              1000);
}

TEST_F(FileConversionTest, FixedLengthRecordsCountTheirLineBreaksAndKeepAShortTail) {
    const int batch = AddBatch(1, "2026-12-13");
    // Len 52 for records of 50 characters and CR LF; the last record lacks its line break.
    const QString path = WriteFile(Household("101", "11", "123-45-678901", "1000") + "\r\n" +
                                   Household("102", "11", "123-45-678901", "2000") + "\r\n" +
                                   Household("103", "11", "123-45-678901", "3000"));
    // 52 = 50 record bytes + CR LF. The third record is a 50-byte tail and is still converted.
    EXPECT_EQ(Import(batch, path, Layout(52)).stored, 3);
    // The holder is at bytes 43-50 in every row, so each record's CR LF sits at bytes 51-52 and
    // does not shift the next record.
    EXPECT_EQ(Column(QStringLiteral("SELECT Kita FROM Apt2 WHERE AptID = %1").arg(batch)),
              QStringList(3, QStringLiteral("김예금")));
}

TEST_F(FileConversionTest, OnlyTheFirst255CharactersOfALineCount) {
    const int batch = AddBatch(1, "2026-12-13");
    TLayoutRecord layout = Layout(0);
    // A start of 256 lies past the 255 bytes a line keeps, so the amount reads as empty.
    layout.fields[kLayoutAmount] = {256, 10};  // beyond what a line keeps: an empty amount
    const QByteArray line =
        Household("101", "11", "123-45-678901", "").leftJustified(255, ' ') + Pad("1000", 45);
    const TImportOutcome outcome = Import(batch, WriteFile(line + "\r\n"), layout);
    EXPECT_EQ(outcome.stored, 0);
    EXPECT_TRUE(ErrorFileText().endsWith(QStringLiteral("   오류 : 이체금액 오류\r\n")));
    layout.fields[kLayoutAmount] = {33, 10};
    // With the amount back at 33, a 300-byte line (50 + 250 blanks) still converts: truncation
    // alone does not reject a record.
    EXPECT_EQ(Import(batch,
                     WriteFile(Household("101", "11", "123-45-678901", "5") + QByteArray(250, ' ') +
                               "\r\n"),
                     layout)
                  .stored,
              1);
}

TEST_F(FileConversionTest, ThreeRejectedOfTenAreListedAndTheRestStored) {
    const int batch = AddBatch(1, "2026-12-13");
    QByteArray file;
    for (int i = 0; i < 10; ++i) {
        // Records 3, 6 and 10 get the non-numeric bank code "1A".
        const bool bad = i == 2 || i == 5 || i == 9;
        file += Household(QString::number(101 + i), bad ? "1A" : "11", "123-45-678901", "1000") +
                "\r\n";
    }
    const TImportOutcome outcome = Import(batch, WriteFile(file), Layout(0));
    EXPECT_EQ(outcome.stored, 7);
    EXPECT_EQ(outcome.rejected, 3);
    EXPECT_EQ(ErrorFileText().count(QStringLiteral("   오류 : 은행코드 오류\r\n")), 3);
    // The first box's text separates its two sentences with two CRs and names the full Error.txt
    // path.
    EXPECT_EQ(messages_.Texts().front(),
              QStringLiteral("총 3 건의 자료에서 오류가 발견되었습니다.\r\r자세한 내역은 파일 "
                             "\"%1\"를 참조하시기 바랍니다.")
                  .arg(folder_ + "Temp/Error.txt"));
    EXPECT_EQ(messages_.Texts().back(), QStringLiteral("7 건의 자료가 변환되었습니다."));
    EXPECT_EQ(Rows(batch), 7);
}

TEST_F(FileConversionTest, BadFilesConvertNothingOrExactlyTheGoodRecords) {
    // The batch starts with one row, so each case compares its own before and after counts. The
    // cases run in order against this same batch.
    const int batch = AddBatch(1, "2026-12-13", {{"11", 1000}});
    const QByteArray good = Household("101", "11", "123-45-678901", "1000") + "\r\n";
    // A directory named folder.txt is a path that looks like a text file but cannot be opened as
    // one.
    QDir().mkpath(folder_ + "folder.txt");
    struct Case {
        const char* name;
        QString path;
        TImportStatus status;
        const char* message;  // a part of the first box
        int added;
    } cases[] = {
        {"utf-8",
         WriteFile(Utf8(Household("101", "11", "123-45-678901", "1") + "\r\n"), "utf8.txt"),
         TImportStatus::FileRefused, "CP949", 0},
        // One stray control byte rejects its record, not the file.
        {"nul byte", WriteFile(QByteArray("101\0 1203\r\n", 11) + good, "nul.txt"),
         TImportStatus::Converted, "총 1 건의 자료에서 오류", 1},
        {"binary",
         WriteFile(QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) + good, "zip.txt"),
         TImportStatus::FileRefused, "텍스트 화일이 아니므로", 0},
        {"empty", WriteFile({}, "empty.txt"), TImportStatus::FileRefused, "변환할 자료가 없습니다",
         0},
        {"directory", folder_ + "folder.txt", TImportStatus::FileRefused, "화일을 열 수 없습니다",
         0},
        {"missing", folder_ + "none.txt", TImportStatus::FileRefused, "화일을 열 수 없습니다", 0},
        {"megabytes of one line", WriteFile(good + QByteArray(8 << 20, '9'), "long.txt"),
         TImportStatus::Converted, "총 1 건의 자료에서 오류", 1},
        {"a record that is no CP949", WriteFile(good + "101 \x80\x80\r\n" + good, "bytes.txt"),
         TImportStatus::Converted, "총 1 건의 자료에서 오류", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.boxes.clear();
        const int before = Rows(batch);
        const TImportOutcome outcome = Import(batch, c.path, Layout(0));
        EXPECT_EQ(outcome.status, c.status);
        ASSERT_FALSE(messages_.boxes.empty());
        EXPECT_TRUE(messages_.boxes.front().text.contains(QString::fromUtf8(c.message)))
            << messages_.boxes.front().text.toStdString();
        EXPECT_EQ(Rows(batch), before + c.added);
    }
    // The check runs after the last case, whose non-CP949 record carries this message.
    EXPECT_TRUE(ErrorFileText().contains(QStringLiteral("   오류 : 문자 코드 오류")));

    // A device never ends: read in records of 52 bytes its zeros would be blanks forever.
    EXPECT_EQ(Import(batch, "/dev/zero", Layout(52)).status, TImportStatus::FileRefused);
    EXPECT_TRUE(ReadFilePreview(QStringLiteral("/dev/zero"), 52).records.isEmpty());
    // A plain file that cannot be read from its first byte, whoever runs the test.
    messages_.boxes.clear();
    // The file opens but reading its first byte fails, which gives ReadFailed and a single message
    // box.
    EXPECT_EQ(Import(batch, "/proc/self/mem", Layout(0)).status, TImportStatus::ReadFailed);
    ASSERT_EQ(messages_.Texts().size(), 1u);
    EXPECT_TRUE(messages_.Texts().front().startsWith(QStringLiteral("화일을 읽는 중 오류가")));

    // The superuser reads any file anyway, so the test of a file with all permissions removed runs
    // only for other users.
    if (geteuid() != 0) {  // the superuser reads any file
        const QString locked = WriteFile(good, "locked.txt");
        QFile(locked).setPermissions({});
        EXPECT_EQ(Import(batch, locked, Layout(0)).status, TImportStatus::FileRefused);
    }
}

TEST_F(FileConversionTest, TheWaitWindowCountsAndItsCancelLeavesTheTableAsItWas) {
    // The batch already holds one row, so 601 rows and a largest DataNo of 601 are expected after
    // a full import.
    const int batch = AddBatch(1, "2026-12-13", {{"11", 1000}});
    QByteArray file;
    for (int i = 0; i < 600; ++i)
        file += Household("101", "11", "123-45-678901", "1000") + "\r\n";
    const QString path = WriteFile(file);
    // Stopped once the count has passed 256 rows.
    messages_.cancelWhen = [](const WaitState& w) {
        return w.message == QStringLiteral("자료 변환 중...현재 512 건 처리");
    };
    const TImportOutcome outcome = Import(batch, path, Layout(0));
    EXPECT_EQ(outcome.status, TImportStatus::Cancelled);
    EXPECT_EQ(Rows(batch), 1);
    EXPECT_EQ(messages_.Texts(), std::vector<QString>{ImportCancelledMessage()});
    EXPECT_FALSE(messages_.Wait().exists);

    messages_.cancelWhen = nullptr;
    messages_.boxes.clear();
    messages_.waitRenders.clear();
    // With cancelling off, the same file stores all 600 records, and their DataNo continues after
    // the existing row.
    EXPECT_EQ(Import(batch, path, Layout(0)).stored, 600);
    EXPECT_EQ(Rows(batch), 601);
    // DataNo goes on from the rows already there.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT MAX(DataNo) FROM Apt2 WHERE AptID = %1").arg(batch)).toInt(),
        601);
    bool counted = false;
    for (const WaitState& w : messages_.waitRenders)
        counted |= w.message == QStringLiteral("자료 변환 중...현재 256 건 처리") && w.cancellable;
    EXPECT_TRUE(counted);
}

// A server takes the rows a thousand at a time; a row it refuses must still be the only one
// left out, listed in its place in the file, and the numbers of the others must run on.
TEST_F(FileConversionTest, ARowTheStoreRefusesIsListedInItsPlaceAndTheOthersStay) {
    const int batch = AddBatch(1, "2026-12-13");
    // Inserts of households 3, 1500 and 2500 fail in the store. Household 1200 is rejected earlier
    // for its bank code, so 2500 − 4 = 2496 rows remain.
    FailWhen("INSERT", "Apt2", "NEW.Dong IN ('3', '1500', '2500')");
    QByteArray file;
    for (int i = 1; i <= 2500; ++i)
        file += Household(QString::number(i), i == 1200 ? "1A" : "11", "123-45-678901", "1000") +
                "\r\n";
    const TImportOutcome outcome = Import(batch, WriteFile(file), Layout(0));
    EXPECT_EQ(outcome.stored, 2496);
    EXPECT_EQ(outcome.rejected, 4);
    const QString listed = ErrorFileText();
    const QStringList reasons = {QStringLiteral("알수없는 오류"), QStringLiteral("은행코드 오류"),
                                 QStringLiteral("알수없는 오류"), QStringLiteral("알수없는 오류")};
    qsizetype at = 0;
    // Each search starts from the previous hit, so the four households must appear in Error.txt in
    // file order: 3, 1200, 1500, 2500.
    for (const QString dong : {"3", "1200", "1500", "2500"}) {
        at = listed.indexOf(QString::fromLatin1(Pad(dong, 4) + "1203"), at);
        EXPECT_GE(at, 0) << dong.toStdString();
    }
    // Each expected reason is only checked for presence in Error.txt, not for its position.
    for (const QString& reason : reasons)
        EXPECT_TRUE(listed.contains(QStringLiteral("   오류 : ") + reason + "\r\n"));
    EXPECT_EQ(Rows(batch), 2496);
    // 2496 distinct numbers whose largest is 2496 means the refused rows left no gaps in the
    // numbering.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(DISTINCT DataNo) * 10000 + MAX(DataNo) FROM "
                                    "Apt2 WHERE AptID = %1")
                         .arg(batch))
                  .toInt(),
              2496 * 10000 + 2496);
    // The store's failure text is written to the log.
    EXPECT_TRUE(log_.join('\n').contains(QStringLiteral("injected failure")));
}

TEST_F(FileConversionTest, GroupImportsTakeTheGroupDateRefuseBank16AndWriteNoLog) {
    // Group 7 has its own date, 2026-12-20, which the imported row must take instead of any batch
    // date.
    Exec(
        "INSERT INTO GroupAp1 (GroupName, AptID, GiganID, IcheDate, State, TotNo, TotMoney) "
        "VALUES ('관리비', 7, 'APT0001', '2026-12-20', -1, 0, 0)");
    const QString path = WriteFile(Household("101", "15", "1234567890123", "1000") + "\r\n" +
                                   Household("102", "16", "1234567890123", "1000") + "\r\n");
    const auto target = GroupImportTarget(dm_, 7, 5000000, folder_);
    ASSERT_TRUE(target);
    const TImportOutcome outcome = ConvertHouseholdFile(Context(), *target, Layout(0), path);
    EXPECT_EQ(outcome.stored, 1);
    EXPECT_TRUE(ErrorFileText().endsWith(QStringLiteral("   오류 : 타행계좌 처리불가\r\n")));
    EXPECT_EQ(Column("SELECT IcheDate || State || IcheYebu FROM GroupAp2 WHERE AptID = 7"),
              QStringList{QStringLiteral("2026-12-201Z")});
    // A group import writes no log lines, unlike the batch imports above.
    EXPECT_TRUE(log_.isEmpty());
    // There is no GroupAp1 row for group 8, so no target is returned.
    EXPECT_FALSE(GroupImportTarget(dm_, 8, 5000000, folder_));
}

}  // namespace
}  // namespace wardbank
