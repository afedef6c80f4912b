// The message routes, the daily log and the error log with its ERROR folder.

#include "keelbox/frame/daily_log.h"
#include "keelbox/frame/error_log.h"
#include "keelbox/frame/message_router.h"
#include "keelbox/frame/recording_view.h"
#include "keelbox/frame/text_viewer.h"
#include "tests/keelbox/frame/frame_fixture.h"

namespace keelbox {
namespace {

using testing::Cp;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;
using Kind = RecordingView::Kind;

platform::clock::LocalDateTime At(int hour, int minute, int second) {
    return {2024, 3, 7, hour, minute, second, 0};
}

// The daily log starts with a blank line and a start line carrying the open time. Status text is
// prefixed with "MSG: ", notices are written as they are, and Close writes an end line with the
// close time. Cp turns the expected text into CP949 bytes, so the file is compared byte for byte
// in that encoding.
TEST(DailyLogTest, StartAndEndLinesInCp949) {
    auto dir = ScratchFolder("daily");
    // Every time in these tests falls on the same day, so each daily log lands in the file named
    // 20240307.log.
    platform::clock::FixedClock clock(At(9, 5, 3));
    RecordingView view;
    {
        DailyLog log;
        ASSERT_TRUE(log.Open(dir, clock));
        // The router is given the log, so each message reaches both the recording view and the
        // file. The second argument is the message check, which is off here.
        MessageRouter router(view, false, &log);
        router.Status("송신파일 준비중 입니다.");
        router.Notice("사용자ID가 등록되지 않았습니다.");
        // Moving the fixed clock before Close shows that the end line takes the clock at Close
        // (09:06:00), not the time the log was opened.
        clock.Set(At(9, 6, 0));
        log.Close(clock);
    }
    const std::string expected =
        Cp("\n[========== LOG 수행시작 09:05:03 ==========]\n"
           "MSG: 송신파일 준비중 입니다.\n"
           "사용자ID가 등록되지 않았습니다.\n"
           "[========== LOG 수행종료 09:06:00 ==========]\n");
    EXPECT_EQ(ReadBytes(dir / "20240307.log"), expected);

    // A second run the same day appends, also to a file named in another case.
    std::filesystem::rename(dir / "20240307.log", dir / "20240307.LOG");
    // The second Open finds the renamed upper-case file and appends to it rather than creating a
    // lower-case one. So the first expected.size() bytes still match the first run.
    DailyLog again;
    ASSERT_TRUE(again.Open(dir, clock));
    again.Close(clock);
    EXPECT_FALSE(std::filesystem::exists(dir / "20240307.log"));
    EXPECT_EQ(ReadBytes(dir / "20240307.LOG").substr(0, expected.size()), expected);
}

// Open does not create missing folders: it returns false and IsOpen stays false.
TEST(DailyLogTest, UnwritableFolderFails) {
    platform::clock::FixedClock clock(At(1, 2, 3));
    DailyLog log;
    EXPECT_FALSE(log.Open(ScratchFolder("daily-missing") / "no" / "such", clock));
    EXPECT_FALSE(log.IsOpen());
}

// With the message check off, each call goes to its own kind of view event. With it on, Notice and
// ErrorNotice are redirected to the progress list as well. Status goes to the progress list in
// both cases.
TEST(MessageRouterTest, MessageCheckSendsNoticesToTheProgressList) {
    for (bool messageCheck : {false, true}) {
        RecordingView view;
        MessageRouter router(view, messageCheck);
        router.Notice("n");
        router.ErrorNotice("e");
        router.Status("s");
        using E = RecordingView::Event;
        std::vector<Kind> kinds;
        for (const E& e : view.events)
            kinds.push_back(e.kind);
        if (messageCheck)
            EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Progress, Kind::Progress, Kind::Progress}));
        else
            EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Notice, Kind::ErrorNotice, Kind::Progress}));
    }
}

// Each test gets a fresh scratch root with empty send and result folders. The router has no daily
// log, so view_ is the only place its notices land.
class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = ScratchFolder("errorlog");
        send_ = root_ / "send";
        result_ = root_ / "result";
        std::filesystem::create_directories(send_);
        std::filesystem::create_directories(result_);
    }
    std::filesystem::path root_, send_, result_;
    RecordingView view_;
    // router_ holds a reference to view_, so it is declared after view_ and built once view_
    // exists.
    MessageRouter router_{view_, false};
};

TEST_F(ErrorLogTest, LinesCutNamesAndANewFilePerRun) {
    // The earlier error.log stands for a previous run's file and must be replaced, not appended
    // to.
    WriteBytes(result_ / "error.log", "old content\n");
    {
        ErrorLog run(router_, result_, send_, false);
        // Each line is " <name> => <message>". The name is cut to 12 bytes, so the 16-letter name
        // with its extension becomes "ABCDEFGHIJKL". The short "a.txt" is kept whole.
        run.Record(send_ / "ABCDEFGHIJKLMNOP.TXT", "생성된 헤더가 틀립니다. (002)");
        run.Record(send_ / "a.txt", "second");
        // FaultCount counts Record calls; FaultyFileCount counts distinct files, here two
        // different paths.
        EXPECT_EQ(run.FaultCount(), 2);
        EXPECT_EQ(run.FaultyFileCount(), 2);
    }
    // The file found without regard to case is replaced, not joined by a second one.
    EXPECT_EQ(ReadBytes(result_ / "error.log"),
              Cp(" ABCDEFGHIJKL => 생성된 헤더가 틀립니다. (002)\n a.txt => second\n"));
    {
        // A new ErrorLog rewrites the file from the start, so only the line from this run remains.
        ErrorLog next(router_, result_, send_, false);
        next.Record(send_ / "b.txt", "third");
    }
    EXPECT_EQ(ReadBytes(result_ / "error.log"), " b.txt => third\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(result_),
                            std::filesystem::directory_iterator()),
              1);
    // Successful writes raise no notices.
    EXPECT_TRUE(view_.events.empty());
}

// The cut counts CP949 bytes, not characters. Each of these syllables takes 2 bytes, so 12 bytes
// keep the first six and drop the seventh along with the extension. With no earlier log, the file
// is read back under the name ERROR.LOG.
TEST_F(ErrorLogTest, KoreanNameIsCutAtTwelveBytes) {
    ErrorLog run(router_, result_, send_, false);
    run.Record(send_ / "가나다라마바사.txt", "m");
    std::string bytes = ReadBytes(result_ / "ERROR.LOG");
    EXPECT_EQ(bytes, " " + Cp("가나다라마바") + " => m\n");
}

// With the error check on, the first Record moves the file from the send folder into send/ERROR.
// The second Record for the same path neither moves it again nor raises a notice, and counts as a
// fault but not as a new faulty file.
TEST_F(ErrorLogTest, ErrorCheckMovesTheFileOnce) {
    WriteBytes(send_ / "bad.txt", "payload");
    ErrorLog run(router_, result_, send_, true);
    run.Record(send_ / "bad.txt", "(010)");
    run.Record(send_ / "bad.txt", "(013)");
    EXPECT_FALSE(std::filesystem::exists(send_ / "bad.txt"));
    EXPECT_EQ(ReadBytes(send_ / "ERROR" / "bad.txt"), "payload");
    EXPECT_EQ(run.FaultCount(), 2);
    EXPECT_EQ(run.FaultyFileCount(), 1);
    EXPECT_TRUE(view_.events.empty());  // no "cannot move" for the second line
}

TEST_F(ErrorLogTest, FailuresAreNoticed) {
    // The result folder does not exist, so the log cannot be created. That fault then stops there:
    // the file is not moved to ERROR.
    ErrorLog noResult(router_, root_ / "missing", send_, true);
    WriteBytes(send_ / "x.txt", "x");
    noResult.Record(send_ / "x.txt", "m");
    EXPECT_EQ(
        view_.Texts(Kind::Notice),
        std::vector<std::string>{"로그파일(error.log)을 생성할수 없습니다. 확인하여 주십시오."});
    EXPECT_TRUE(std::filesystem::exists(send_ / "x.txt"));  // nothing more for that fault

    view_.events.clear();
    // A plain file named ERROR takes the place of the folder, so creating the error folder fails
    // and its own notice is shown.
    WriteBytes(send_ / "ERROR", "a file where the folder should be");
    ErrorLog blocked(router_, result_, send_, true);
    blocked.Record(send_ / "x.txt", "m");
    EXPECT_EQ(
        view_.Texts(Kind::Notice),
        std::vector<std::string>{"에러 디렉토리(ERROR)를 생성할수 없습니다. 확인하여 주십시오."});

    view_.events.clear();
    std::filesystem::remove(send_ / "ERROR");
    // The ERROR folder can now be made, but the file to move does not exist, which gives the move
    // notice.
    ErrorLog gone(router_, result_, send_, true);
    gone.Record(send_ / "vanished.txt", "m");
    EXPECT_EQ(view_.Texts(Kind::Notice),
              std::vector<std::string>{
                  "오류파일을 에러디렉토리로 이동할수 없습니다. 확인하여 주십시오."});
}

// Loading drops CR and LF line ends and turns each tab into one space. The CP949 file comes back
// as UTF-8 lines. A path that does not exist reports Missing instead of Loaded.
TEST(TextViewerTest, LinesWithoutTabsAndLineEnds) {
    auto dir = ScratchFolder("viewer");
    WriteBytes(dir / "error.Log", Cp(" a.txt\t=> 오류\r\n b\n"));
    std::vector<std::string> lines;
    EXPECT_EQ(LoadViewerLines(dir / "error.Log", &lines), ViewerLoad::Loaded);
    EXPECT_EQ(lines, (std::vector<std::string>{" a.txt => 오류", " b"}));
    EXPECT_EQ(LoadViewerLines(dir / "none", &lines), ViewerLoad::Missing);
}

// Each mode finds its file regardless of case. The error list and notice modes use fixed names
// found as ERROR.LOG and NOTICE.INF; the log mode takes a name such as 20261212.LOG and finds
// 20261212.log. A log with no file shows "no history" in a message box, and a folder in the file's
// place shows "cannot open". The error list has an empty caption.
TEST(TextViewerTest, EachModeFindsItsFileWithoutRegardToCaseAndTellsWhatIsAmiss) {
    auto dir = ScratchFolder("viewer_pages");
    WriteBytes(dir / "ERROR.LOG", Cp("e1\r\n"));
    WriteBytes(dir / "NOTICE.INF", Cp("공지\t1\r\n"));
    WriteBytes(dir / "20261212.log", Cp("[LOG]\r\nMSG: 완료\r\n"));
    // A folder named like a log file makes opening fail while the path still exists.
    std::filesystem::create_directory(dir / "folder.log");
    using Kind = RecordingView::Kind;
    struct Case {
        ViewerMode mode;
        std::string logName;
        std::string caption, heading;
        std::vector<std::string> lines;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {ViewerMode::ErrorList, "", "", "오류 내역은 다음과 같습니다. !!", {"e1"}, {}},
        {ViewerMode::Notice, "", "공지사항", "공지사항은 다음과 같습니다. !!", {"공지 1"}, {}},
        {ViewerMode::Log,
         "20261212.LOG",
         "처리내역",
         "처리 내역은 다음과 같습니다. !!",
         {"[LOG]", "MSG: 완료"},
         {}},
        {ViewerMode::Log,
         "20261213.log",
         "처리내역",
         "처리 내역은 다음과 같습니다. !!",
         {},
         {"내역이 없습니다."}},
        {ViewerMode::Log,
         "folder.log",
         "처리내역",
         "처리 내역은 다음과 같습니다. !!",
         {},
         {"내역 파일을 열수 없습니다."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading + c.logName);
        // ViewerFile yields a path even for the missing log. Whether the file exists is decided
        // only by LoadViewerPage.
        auto file = ViewerFile(c.mode, dir, c.logName);
        ASSERT_TRUE(file);
        RecordingView view;
        ViewerPage page = LoadViewerPage(c.mode, *file, view);
        EXPECT_EQ(page.caption, c.caption);
        EXPECT_EQ(page.heading, c.heading);
        EXPECT_EQ(page.lines, c.lines);
        EXPECT_EQ(view.Texts(Kind::MessageBox), c.messages);
    }
    // A log name from outside must stay inside the result folder.
    for (const char* name : {"../20261212.log", "", "a/b.log", ".."})
        EXPECT_FALSE(ViewerFile(ViewerMode::Log, dir, name)) << name;
    // The notice mode refuses an empty folder path as well.
    EXPECT_FALSE(ViewerFile(ViewerMode::Notice, ""));
}

}  // namespace
}  // namespace keelbox
