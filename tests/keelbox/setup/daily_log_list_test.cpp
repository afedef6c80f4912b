// The daily-log list without its window: which logs it lists, which it deletes on the way as
// older than a year, and what "삭제" and "내역보기" do with the chosen ones.

#include "keelbox/setup/daily_log_list.h"

#include <gtest/gtest.h>

#include "keelbox/frame/recording_view.h"
#include "tests/keelbox/frame/frame_fixture.h"

namespace keelbox {
namespace {

namespace fs = std::filesystem;
using Kind = RecordingView::Kind;
using platform::clock::LocalDateTime;

// The cutoff is the date one year back written as yyyymmdd, with month and day kept as they are:
// 2028-02-29 gives "20270229" even though 2027 has no such day, so the date is never moved to a
// real one.
TEST(DailyLogListTest, CutoffIsTheSameDayAYearBefore) {
    EXPECT_EQ(LogCutoffDate(LocalDateTime{2026, 12, 12}), "20251212");
    EXPECT_EQ(LogCutoffDate(LocalDateTime{2028, 2, 29}), "20270229");
    EXPECT_EQ(LogCutoffDate(LocalDateTime{2026, 1, 5}), "20250105");
}

TEST(DailyLogListTest, ListsLogsAndDeletesThoseOlderThanAYear) {
    fs::path dir = testing::ScratchFolder("daily_logs");
    // These are kept at the cutoff "20251212". A stem equal to the cutoff ("20251212") stays, and
    // so does a later one. Stems starting with a letter also stay, because letters sort after
    // digits. The extension matches in any letter case.
    const std::vector<std::string> kept = {"20251212.log", "20261211.LOG", "error.Log", "Zeta.log"};
    // Each stem sorts before "20251212" when compared as text: "20251211" by its last digit,
    // "2025" as a shorter prefix, "1" by its first character, and "20241231" by its year. So each
    // file here is removed, whether or not it is a full date.
    const std::vector<std::string> old = {"20251211.log", "2025.log", "1.log", "20241231.Log"};
    // None of these ends in ".log" in any case, so they are left alone even though their digits
    // are old.
    const std::vector<std::string> others = {"20200101.txt", "log", "20200101.log.bak"};
    for (const auto& group : {kept, old, others})
        for (const std::string& name : group)
            testing::WriteBytes(dir / name, "x");
    fs::create_directory(dir / "20200102.log");  // a folder is neither listed nor removed

    std::vector<std::string> listed = ListDailyLogs(dir, LocalDateTime{2026, 12, 12});
    // The order is plain byte order, not case-folded: "Zeta.log" comes before "error.Log" because
    // 'Z' sorts before 'e'.
    EXPECT_EQ(listed,
              (std::vector<std::string>{"20251212.log", "20261211.LOG", "Zeta.log", "error.Log"}));
    for (const std::string& name : old)
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const auto& group : {kept, others})
        for (const std::string& name : group)
            EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::is_directory(dir / "20200102.log"));
    // A folder that does not exist yields an empty list rather than a failure.
    EXPECT_TRUE(ListDailyLogs(dir / "missing", LocalDateTime{2026, 12, 12}).empty());

    // With no result folder set, the working folder's logs are left alone.
    const fs::path before = fs::current_path();
    // The working folder is moved into the scratch folder, so an empty folder argument would reach
    // this log if it were taken as a relative path.
    fs::current_path(dir);
    testing::WriteBytes(dir / "19990101.log", "x");
    EXPECT_TRUE(ListDailyLogs("", LocalDateTime{2026, 12, 12}).empty());
    // The working folder is put back before checking, so that later tests see the folder they
    // started with.
    fs::current_path(before);
    EXPECT_TRUE(fs::exists(dir / "19990101.log"));
}

TEST(DailyLogListTest, DeleteAndViewNeedAChoiceAndStayInTheFolder) {
    fs::path dir = testing::ScratchFolder("daily_logs_choice");
    fs::path outside = testing::ScratchFolder("daily_logs_outside");
    for (const char* name : {"20261210.log", "20261211.log", "20261212.log"})
        testing::WriteBytes(dir / name, "x");
    testing::WriteBytes(outside / "keep.log", "x");

    RecordingView view;
    // An empty choice is refused before anything is touched, and each action shows its own prompt.
    EXPECT_FALSE(DeleteDailyLogs(dir, {}, view));
    EXPECT_FALSE(LogToView(dir, {}, view));
    EXPECT_EQ(
        view.Texts(Kind::MessageBox),
        (std::vector<std::string>{"삭제할 내역을 선택하십시요!!", "조회할 내역을 선택하십시요!!"}));

    // Only the first chosen name is opened; the second is ignored. The result is the full path
    // inside the folder.
    EXPECT_EQ(LogToView(dir, {"20261211.log", "20261212.log"}, view), dir / "20261211.log");
    EXPECT_TRUE(DeleteDailyLogs(
        dir, {"20261210.log", "20261212.log", "../daily_logs_outside/keep.log"}, view));
    EXPECT_EQ(ListDailyLogs(dir, LocalDateTime{2026, 12, 12}),
              std::vector<std::string>{"20261211.log"});
    EXPECT_TRUE(fs::exists(outside / "keep.log"));
    // Only the two refusal prompts were recorded, so neither viewing nor deleting added a
    // confirmation or any other message.
    EXPECT_EQ(view.events.size(), 2u) << "deleting chosen logs asks nothing";
}

}  // namespace
}  // namespace keelbox
