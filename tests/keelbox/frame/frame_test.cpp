// The export frame: its codes, the root kept for the library's life, the values re-read by
// every call and the password prompt.

#include "keelbox/frame/frame.h"

#include "keelbox/frame/password_prompt.h"
#include "keelbox/frame/recording_view.h"
#include "keelbox/frame/stored_password.h"
#include "tests/keelbox/frame/frame_fixture.h"

namespace keelbox {
namespace {

using testing::RegistryTest;
using Kind = RecordingView::Kind;

// Thread set-up double that counts Initialise and Release calls; Initialise succeeds only while ok
// is true.
class ScriptedThread : public ThreadSetup {
public:
    bool ok = true;
    int initialised = 0;
    int released = 0;
    bool Initialise() override {
        ++initialised;
        return ok;
    }
    void Release() override { ++released; }
};

class FrameTest : public RegistryTest {
protected:
    // The store opener counts its calls, so a test can prove that a call never touched the
    // registry.
    Frame MakeFrame() {
        return Frame(state_, view_, thread_, [this] {
            ++storeOpens_;
            return platform::registry::Store::OpenDefault();
        });
    }
    // A window that reports the root it saw and ends with the given result.
    OperationWindow Window(std::optional<int> result) {
        // The window counts its runs, records the LOGINID seen through the call's settings, and
        // returns the given result; nullopt stands for a window that failed to open.
        return [this, result](CallContext& call) {
            ++windowRuns_;
            seenLoginId_ = call.settings.Text(kUserInfo, "LOGINID");
            return result;
        };
    }

    LibraryState state_;
    RecordingView view_;
    ScriptedThread thread_;
    int storeOpens_ = 0;
    int windowRuns_ = 0;
    std::string seenLoginId_;
};

// A null, empty or lone-lead-byte root gives kRootEmpty with one message, before any store is
// opened, any thread is set up or any window runs.
TEST_F(FrameTest, EmptyRootGives777WithoutTouchingTheRegistry) {
    // A lone lead byte is no character at all: the root is as good as empty.
    for (const char* root : {static_cast<const char*>(nullptr), "", "\xB0"}) {
        view_.events.clear();
        Frame frame = MakeFrame();
        EXPECT_EQ(frame.Run(root, {}, Window(5)), kRootEmpty);
        EXPECT_EQ(view_.Texts(Kind::MessageBox), std::vector<std::string>{"RegistryKey 오류"});
    }
    EXPECT_EQ(storeOpens_, 0);
    EXPECT_EQ(windowRuns_, 0);
    EXPECT_EQ(thread_.initialised, 0);
}

TEST_F(FrameTest, FirstNonEmptyRootIsKeptForLaterCalls) {
    SetText("RootA", kUserInfo, "LOGINID", "userAAA");
    SetText("RootB", kUserInfo, "LOGINID", "userBBB");
    Frame frame = MakeFrame();
    EXPECT_EQ(frame.Run("", {}, Window(1)), kRootEmpty);  // an empty root sets nothing
    EXPECT_EQ(frame.Run("RootA", {}, Window(1)), 1);
    EXPECT_EQ(seenLoginId_, "userAAA");
    Frame later = MakeFrame();
    EXPECT_EQ(later.Run("RootB", {}, Window(1)), 1);
    // The shared LibraryState kept RootA, so the later frame still reads RootA's login even though
    // it was given RootB.
    EXPECT_EQ(seenLoginId_, "userAAA");
    EXPECT_EQ(state_.Root(), "RootA");

    LibraryState fresh;  // a newly loaded library takes the next root it is given
    EXPECT_EQ(fresh.UseRoot("RootB"), "RootB");
}

// The key is written under a UTF-8 name and looked up from the CP949 root the client passes; the
// state keeps the root as UTF-8.
TEST_F(FrameTest, KoreanRootFindsTheKeyTheClientWrote) {
    // The client names the key in UTF-8 and passes the same root as CP949.
    SetText("Riv32.관리사무소", kUserInfo, "LOGINID", "userKOR");
    Frame frame = MakeFrame();
    EXPECT_EQ(frame.Run(testing::Cp("Riv32.관리사무소").c_str(), {}, Window(1)), 1);
    EXPECT_EQ(seenLoginId_, "userKOR");
    EXPECT_EQ(state_.Root(), "Riv32.관리사무소");
}

// Both values are read again on every call, and the base folder is SCRIPTDIR's parent for either
// separator: C:\Keel\Script gives C:\Keel and /opt/keel/script gives /opt/keel.
TEST_F(FrameTest, AppTypeCodeAndBaseFolderAreReadByEveryCall) {
    SetText("R", kUserInfo, "AppTypeCode", "NRA");
    SetText("R", kUserInfo, "SCRIPTDIR", "C:\\Keel\\Script");
    Frame frame = MakeFrame();
    EXPECT_EQ(frame.Run("R", {}, Window(1)), 1);
    EXPECT_EQ(state_.appTypeCode, "NRA");
    EXPECT_EQ(state_.baseFolder, "C:\\Keel");
    SetText("R", kUserInfo, "AppTypeCode", "XYZ");
    SetText("R", kUserInfo, "SCRIPTDIR", "/opt/keel/script");
    EXPECT_EQ(frame.Run("R", {}, Window(1)), 1);
    EXPECT_EQ(state_.appTypeCode, "XYZ");
    EXPECT_EQ(state_.baseFolder, "/opt/keel");
}

// A failed thread set-up stops the call with kThreadInitFailed before the window; a failed window
// gives kWindowFailed unless FrameOptions overrides the result.
TEST_F(FrameTest, ThreadAndWindowFailures) {
    Frame frame = MakeFrame();
    thread_.ok = false;
    EXPECT_EQ(frame.Run("R", {}, Window(1)), kThreadInitFailed);
    EXPECT_EQ(windowRuns_, 0);
    EXPECT_EQ(view_.Texts(Kind::MessageBox).back(), "CoInitialize() Error !");

    thread_.ok = true;
    EXPECT_EQ(frame.Run("R", {}, Window(std::nullopt)), kWindowFailed);
    EXPECT_EQ(view_.Texts(Kind::MessageBox).back(),
              "다이얼로그박스를 생성실패\nKeelbox가 손상되었거나 제대로설치되지 않았습니다.");
    FrameOptions setup;
    setup.windowFailedResult = 0;  // EnvSetup, CommSetup
    EXPECT_EQ(frame.Run("R", setup, Window(std::nullopt)), 0);
    // Three set-ups ran and the failed first one was not released, so initialised is one more than
    // released.
    EXPECT_EQ(thread_.initialised, thread_.released + 1);  // released after every window
}

class PasswordFrameTest : public FrameTest {
protected:
    // Turns on the password prompt and stores the scrambled password of the login.
    void SetUp() override {
        FrameTest::SetUp();
        SetInteger("R", kUserInfo, "PASSWORDCHECK", 1);
        SetText("R", kUserInfo, "LOGINID", "user001");
        SetText("R", kUserInfo, "PASSWORD", ScramblePassword("secret"));
    }
};

TEST_F(PasswordFrameTest, PromptDecidesWhetherTheWindowRuns) {
    // Each case lists the entries typed in order, the expected call result, the number of
    // wrong-password messages and whether the too-many message ended the prompt.
    struct Case {
        std::deque<std::optional<std::string>> typed;
        int result;
        int wrongMessages;
        bool tooMany;
    };
    // Cancelling is refused at once, the match is case-sensitive, three wrong entries still allow
    // a fourth try, and a fourth wrong entry ends with kPasswordRefused, leaving the fifth entry
    // unused.
    const Case cases[] = {
        {{std::string("secret")}, 7, 0, false},
        {{std::nullopt}, kPasswordRefused, 0, false},
        {{std::string("x"), std::string("Secret"), std::string("secret")}, 7, 2, false},
        {{std::string("a"), std::string("b"), std::string("c"), std::string("secret")},
         7,
         3,
         false},
        {{std::string("a"), std::string("b"), std::string("c"), std::string("d"),
          std::string("secret")},
         kPasswordRefused,
         3,
         true},
    };
    for (const Case& c : cases) {
        view_.events.clear();
        view_.passwordEntries = c.typed;
        Frame frame = MakeFrame();
        EXPECT_EQ(frame.Run("R", {}, Window(7)), c.result);
        auto messages = view_.Texts(Kind::PromptMessage);
        int wrong = static_cast<int>(std::count(messages.begin(), messages.end(),
                                                "암호가 잘못되었습니다. 다시 입력하십시오"));
        EXPECT_EQ(wrong, c.wrongMessages);
        EXPECT_EQ(!messages.empty() && messages.back() == "암호입력횟수를 초과하여 종료합니다.",
                  c.tooMany);
    }
}

// With askPassword off, the window runs and the view records no events at all.
TEST_F(PasswordFrameTest, NoPromptWhenTheOperationSkipsIt) {
    FrameOptions options;
    options.askPassword = false;
    Frame frame = MakeFrame();
    EXPECT_EQ(frame.Run("R", options, Window(3)), 3);
    EXPECT_TRUE(view_.events.empty());
}

// The view is top-most when the prompt comes up exactly when WNDTOPCHECK is 1.
TEST_F(PasswordFrameTest, PromptStaysOnTopWhenTheSettingsAskForIt) {
    // Remembers whether the view was top-most when the prompt came up.
    struct PromptView : RecordingView {
        std::vector<bool> topMostAtPrompt;
        bool RunPasswordPrompt(PasswordPrompt& prompt) override {
            topMostAtPrompt.push_back(topMost);
            return RecordingView::RunPasswordPrompt(prompt);
        }
    };
    for (int flag : {1, 0}) {
        SetInteger("R", kUserInfo, "WNDTOPCHECK", flag);
        PromptView view;
        view.passwordEntries = {std::string("secret")};
        Frame frame(state_, view, thread_, [] { return platform::registry::Store::OpenDefault(); });
        EXPECT_EQ(frame.Run("R", {}, Window(7)), 7);
        EXPECT_EQ(view.topMostAtPrompt, std::vector<bool>{flag == 1});
    }
}

// Each new prompt starts its count again: three wrong entries give TryAgain and the right one is
// still confirmed, in both rounds.
TEST(PasswordPromptTest, CountStartsAgainWithEveryPrompt) {
    for (int round = 0; round < 2; ++round) {
        PasswordPrompt prompt("id", "pw");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(prompt.Submit("no").state, PasswordPrompt::State::TryAgain);
        EXPECT_EQ(prompt.Submit("pw").state, PasswordPrompt::State::Confirmed);
    }
}

}  // namespace
}  // namespace keelbox
