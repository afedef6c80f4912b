// The start-up steps of the automatic upgrade: the installed versions written for the
// upgrade client, and every result of the upgrade check with its message.

#include "client/main/upgrade_check.h"

#include <gtest/gtest.h>

#include "client/main/scripted_messages.h"
#include "test_support.h"

namespace {

using namespace wardbank;

// RegisterVersions takes three paths: the first becomes Setup.exe's Dir with a trailing slash
// added, the second is the file whose version resource gives Setup.exe's Ver, and the third is the
// folder holding both libraries, whose Dir and Ver are recorded as well.
TEST(RegisterVersionsTest, WritesTheProgramAndBothLibraries) {
    auto store = platform::registry::Store::OpenInMemory();
    const QString staged = QStringLiteral(WB_PROGRAM_DIR);
    ASSERT_TRUE(RegisterVersions(*store, {"/office/nuri", staged + "/patchapply", staged}));
    const auto read = [&](const char* key, const char* value) {
        auto k = store->OpenKey(std::string("Software\\PATCHDESK\\NB\\") + key, false);
        return k ? k->ReadText(value).value_or("<none>") : "<no key>";
    };
    EXPECT_EQ(read("Setup.exe", "Dir"), "/office/nuri/");
    // Dir is read under "Setup.exe" and Ver under "SETUP.EXE", and both are expected to reach the
    // same entry.
    EXPECT_EQ(read("SETUP.EXE", "Ver"), "1.3.2.6");
    EXPECT_EQ(read("libkeelbox.so", "Dir"), staged.toStdString() + "/");
    EXPECT_EQ(read("libnumcheck.so", "Ver"), "1.3.2.6");
    // A file without a version resource is registered with an empty version.
    ASSERT_TRUE(RegisterVersions(*store, {"/office/nuri/", "/office/nuri/gone", staged}));
    EXPECT_EQ(read("Setup.exe", "Ver"), "");
    EXPECT_EQ(read("Setup.exe", "Dir"), "/office/nuri/");
}

// One row per check result: the box text expected (if any), what the applier launcher returns, and
// what RunUpgradeCheck should return.
TEST(RunUpgradeCheckTest, EveryResultHasItsMessageAndOnlyOneStartsTheApplier) {
    struct Case {
        int result;
        QString message;  // empty: no box
        bool applierStarts;
        bool returns;
    };
    const QString unknown = QStringLiteral("업그레이드 도중 알수 없는 오류가 발생하였습니다.");
    const std::vector<Case> cases = {
        {1, {}, true, true},
        {1, {}, false, false},  // the applier could not be started
        {2, {}, false, false},
        {10, QStringLiteral("사용자 정보가 맞지 않습니다."), false, false},
        {11, QStringLiteral("네트웍 장애에 의한 패킷 에러 발생."), false, false},
        {12, QStringLiteral("서버에 접속할수 없습니다."), false, false},
        {13, QStringLiteral("서버와의 통신이 중단되었습니다."), false, false},
        {14, QStringLiteral("소켓 버퍼 OverFlow."), false, false},
        {15, QStringLiteral("사용자가 업그레이드을 종료 하였습니다."), false, false},
        {16, QStringLiteral("업데이트 정보 파일을 생성하지 못하였습니다."), false, false},
        {17, QStringLiteral("업데이트 파일의 수가 맞지 않습니다."), false, false},
        {0, unknown, false, false},
        {3, unknown, false, false},
        {18, unknown, false, false},
    };
    for (const Case& c : cases) {
        // Fresh messages and counters for each case, so boxes and launches from one result cannot
        // count toward the next.
        ScriptedMessages messages;
        std::string product, user;
        int launches = 0;
        // The checker callback receives the product and the user as C strings and returns the
        // case's result; the last callback stands for starting the applier.
        const bool started = RunUpgradeCheck(
            messages,
            [&](const char* p, const char* u) {
                product = p;
                user = u;
                return c.result;
            },
            QStringLiteral("아파트1"),
            [&] {
                ++launches;
                return c.applierStarts;
            });
        EXPECT_EQ(started, c.returns) << c.result;
        // Only result 1 launches the applier, and the whole check succeeds only if that launch
        // does; a failed launch shows no box.
        EXPECT_EQ(launches, c.result == 1 ? 1 : 0);
        EXPECT_EQ(product, "NB");
        EXPECT_EQ(user,
                  "\xBE\xC6\xC6\xC4\xC6\xAE"
                  "1");  // the login ID in CP949
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.boxes.empty()) << c.result;
        } else {
            ASSERT_EQ(messages.boxes.size(), 1u) << c.result;
            EXPECT_EQ(messages.boxes[0].text, c.message);
        }
    }
}

}  // namespace
