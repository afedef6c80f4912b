// The report channels of a script run on the library's message routes and daily log.

#include "keelbox/modem/script_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "keelbox/frame/daily_log.h"
#include "keelbox/frame/message_router.h"
#include "keelbox/frame/recording_view.h"
#include "platform/clock/clock.h"
#include "platform/text/cp949.h"

namespace keelbox {
namespace {

using Kind = RecordingView::Kind;

// Gives an empty folder on each call, under WB_TEST_SCRATCH when it is set and /tmp otherwise.
// Clearing the folder first keeps a log left by the previous loop pass or an earlier run from
// being read.
std::filesystem::path LogFolder() {
    const char* base = std::getenv("WB_TEST_SCRATCH");
    std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") / "script-reports";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(ScriptReports, ErrorsAreNoticesInformationAndListLinesGoToTheList) {
    for (bool boxesOff : {false, true}) {
        const std::filesystem::path dir = LogFolder();
        // The fixed clock fixes the daily log's file name, which the check below opens.
        platform::clock::FixedClock clock({2024, 3, 7, 9, 5, 3, 0});
        RecordingView view;
        {
            DailyLog log;
            ASSERT_TRUE(log.Open(dir, clock));
            MessageRouter router(view, boxesOff, &log);
            RouteScriptReport(router, ScriptReport::Error, "스크립트 오류: JUMP  !");
            RouteScriptReport(router, ScriptReport::ErrorWithIcon, "송신 오류발생(SNDFILE)");
            RouteScriptReport(router, ScriptReport::Information, "접속이 단절되었습니다.");
            RouteScriptReport(router, ScriptReport::ListLine, "전송 준비중입니다.");
        }
        // With boxes off, every report becomes a Progress line. Otherwise Error becomes Notice and
        // ErrorWithIcon becomes ErrorNotice, while Information and ListLine are Progress either
        // way.
        const std::vector<RecordingView::Event> expected =
            boxesOff
                ? std::vector<RecordingView::Event>{{Kind::Progress, "스크립트 오류: JUMP  !"},
                                                    {Kind::Progress, "송신 오류발생(SNDFILE)"},
                                                    {Kind::Progress, "접속이 단절되었습니다."},
                                                    {Kind::Progress, "전송 준비중입니다."}}
                : std::vector<RecordingView::Event>{{Kind::Notice, "스크립트 오류: JUMP  !"},
                                                    {Kind::ErrorNotice, "송신 오류발생(SNDFILE)"},
                                                    {Kind::Progress, "접속이 단절되었습니다."},
                                                    {Kind::Progress, "전송 준비중입니다."}};
        ASSERT_EQ(view.events.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(view.events[i].kind, expected[i].kind) << i;
            EXPECT_EQ(view.events[i].text, expected[i].text) << i;
        }
        std::ifstream in(dir / "20240307.log", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // The log is written in CP949, so it is converted back before the texts are searched.
        const std::string logged = platform::text::FromCp949(bytes.str());
        // Both errors are logged as they stand and information gets a "MSG: " prefix, on
        // consecutive lines in the order routed.
        EXPECT_NE(logged.find("스크립트 오류: JUMP  !\n송신 오류발생(SNDFILE)\n"
                              "MSG: 접속이 단절되었습니다.\n"),
                  std::string::npos)
            << logged;
        // List lines reach the view but never the log.
        EXPECT_EQ(logged.find("전송 준비중입니다."), std::string::npos);
    }
}

}  // namespace
}  // namespace keelbox
