// The rules every message service shares: captions, which box closes or hides the wait
// window, the counter text, and the one-line prompt.

#include <gtest/gtest.h>

#include "client/main/app_title.h"
#include "client/main/scripted_messages.h"

namespace {

using namespace wardbank;

// In count mode the text is "position/maximum". Otherwise it is position as a percentage of
// maximum, rounded half up: 1/3 gives 33, 2/3 gives 67, 1/8 = 12.5 gives 13 and 1/200 = 0.5 gives
// 1. A zero or negative maximum gives "0 %".
TEST(WaitCounter, CountModeAndRoundedPercentage) {
    const struct {
        int position, maximum;
        bool countMode;
        const char* text;
    } cases[] = {
        {0, 10, true, "0/10"},  {3, 10, true, "3/10"}, {0, 3, false, "0 %"},
        {1, 3, false, "33 %"},  {2, 3, false, "67 %"}, {1, 8, false, "13 %"},
        {3, 3, false, "100 %"}, {0, 0, false, "0 %"},  {5, -1, false, "0 %"},
        {1, 200, false, "1 %"},
    };
    for (const auto& c : cases) {
        WaitState s;
        s.position = c.position;
        s.maximum = c.maximum;
        s.countMode = c.countMode;
        // The table rows carry no names, so the streamed position/maximum identifies the failing
        // row.
        EXPECT_EQ(s.CounterText(), QString::fromUtf8(c.text)) << c.position << "/" << c.maximum;
    }
}

TEST(WaitWindow, ProgressStepsAndStopsAtMaximum) {
    ScriptedMessages m;
    m.StepWaitProgress();  // no window: nothing happens
    // No render is recorded, so stepping without a window neither makes one nor draws anything.
    EXPECT_TRUE(m.waitRenders.empty());

    // The window starts in count mode at 2 of 4. Five steps from 2 would reach 7, so expecting 4
    // shows the position is held at the maximum.
    m.ShowWaitProgress(QStringLiteral("변환중"), 2, 4, true);
    EXPECT_TRUE(m.Wait().exists && m.Wait().visible && m.Wait().progress);
    EXPECT_EQ(m.Wait().CounterText(), QStringLiteral("2/4"));
    for (int i = 0; i < 5; ++i)
        m.StepWaitProgress();
    EXPECT_EQ(m.Wait().position, 4);
    EXPECT_EQ(m.Wait().CounterText(), QStringLiteral("4/4"));

    // A plain message after a progress message turns progress off on the same window instead of
    // making a new one.
    m.ShowWaitMessage(QStringLiteral("잠시만"));
    EXPECT_FALSE(m.Wait().progress);
    EXPECT_EQ(m.Wait().message, QStringLiteral("잠시만"));
    EXPECT_EQ(m.waitDestroyed, 0);  // the one window is reused
}

TEST(WaitWindow, BoxesCloseOrHideIt) {
    ScriptedMessages m;
    m.ShowWaitMessage(QStringLiteral("작업중"));
    // AskYesNo uses up the one scripted answer, so the next box finds none and takes its default
    // button.
    m.answers = {Answer::Yes};
    EXPECT_TRUE(m.AskYesNo(QStringLiteral("계속?"), false));
    ASSERT_EQ(m.boxes.size(), 1u);
    // Each box records whether the wait window was visible at the moment the box was up.
    EXPECT_FALSE(m.boxes[0].waitVisible);  // hidden while asking
    EXPECT_TRUE(m.Wait().visible);         // and back afterwards

    EXPECT_EQ(m.AskOkCancel(QStringLiteral("확인?")), Answer::Cancel);  // default button
    EXPECT_FALSE(m.boxes[1].waitVisible);
    EXPECT_TRUE(m.Wait().visible);

    // Unlike the question boxes, information and error boxes close the wait window. It stops
    // existing and the destroy count rises, so RestoreWaitMessage afterwards has nothing to bring
    // back.
    m.InfoBox(QStringLiteral("완료"));
    EXPECT_FALSE(m.Wait().exists);  // closed for good
    EXPECT_EQ(m.waitDestroyed, 1);
    m.RestoreWaitMessage();
    EXPECT_FALSE(m.Wait().exists);

    m.ShowWaitMessage(QStringLiteral("다시"));
    m.ErrorBox(QStringLiteral("오류"));
    EXPECT_FALSE(m.Wait().exists);
    EXPECT_EQ(m.waitDestroyed, 2);

    // Every box, of whatever kind, carries the application title as its caption.
    for (const auto& box : m.boxes)
        EXPECT_EQ(box.caption, AppTitle());
    EXPECT_EQ(m.boxes[2].kind, BoxKind::Information);
    EXPECT_EQ(m.boxes[3].kind, BoxKind::Error);
    EXPECT_EQ(AppTitle(), QStringLiteral("누리은행 아파트뱅킹 V1.3.2.6"));
}

// With no answers scripted, AskYesNo returns the default it is given: true for Yes and false for
// No. That default is also recorded as the box's default button.
TEST(WaitWindow, YesNoDefault) {
    ScriptedMessages m;
    EXPECT_TRUE(m.AskYesNo(QStringLiteral("q"), true));
    EXPECT_FALSE(m.AskYesNo(QStringLiteral("q"), false));
    EXPECT_EQ(m.boxes[0].buttons.defaultButton, Answer::Yes);
    EXPECT_EQ(m.boxes[1].buttons.defaultButton, Answer::No);
}

// The empty first entry is refused without ending the prompt, so both entries are recorded on one
// prompt. In the second run a cancel follows the empty entry: the call returns false and clears
// the caller's text instead of keeping the earlier value.
TEST(PromptText, EmptyEntryNotAcceptedCancelClears) {
    ScriptedMessages m;
    m.entries = {QString(), QStringLiteral("그룹1")};
    QString text = QStringLiteral("old");
    EXPECT_TRUE(m.PromptText(QStringLiteral("그룹 이름"), QStringLiteral("이름"), text));
    EXPECT_EQ(text, QStringLiteral("그룹1"));
    // The label is passed without a colon and is shown with " :" appended.
    EXPECT_EQ(m.prompts[0].label, QStringLiteral("이름 :"));
    EXPECT_FALSE(m.prompts[0].masked);
    EXPECT_EQ(m.prompts[0].entries.size(), 2u);

    m.entries = {QString(), std::nullopt};
    EXPECT_FALSE(m.PromptText(QStringLiteral("그룹 이름"), QStringLiteral("이름"), text));
    EXPECT_TRUE(text.isEmpty());
}

TEST(ScriptedMessages, FallbackEntryIsUsedOncePerPrompt) {
    ScriptedMessages m;
    m.fallbackEntry = QString();
    QString text;
    // An empty entry is refused and the fallback is spent: the prompt ends cancelled.
    EXPECT_FALSE(m.PromptText(QStringLiteral("c"), QStringLiteral("l"), text));
    EXPECT_EQ(m.prompts[0].entries.size(), 1u);
}

}  // namespace
