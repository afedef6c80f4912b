// The checks before the main window: S/W password tries, FaultMode, the refusals of a
// second copy and of the data-management program, and the lock that marks a running copy.

#include "client/main/startup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLockFile>
#include <csignal>

#include "client/main/app_title.h"
#include "client/main/scripted_messages.h"
#include "client/settings/firm_ini.h"
#include "test_support.h"

namespace {

using namespace wardbank;
using wbtest::FakeMarker;
using wbtest::FakeProcesses;

// The text every wrong-password box must carry.
const QString kWrong = QStringLiteral("비밀번호가 다릅니다.");

// One row of the password table. stored is the saved password and entries the scripted inputs,
// with nullopt standing for a cancel. confirmed is the expected result, wrongMessages the expected
// number of wrong-password boxes, and entriesUsed how many inputs the prompt records, so inputs
// never read do not count.
struct PasswordCase {
    const char* name;
    QString stored;
    std::vector<std::optional<QString>> entries;
    bool confirmed;
    int wrongMessages;
    size_t entriesUsed;
};

// Every row uses exactly one prompt and allows at most three wrong tries. In "three wrong end it"
// the fourth entry is never read. With an empty stored password, "a" is wrong and "" then matches
// on the second try. The comparison is case-sensitive, and a cancel is not recorded as an entry.
TEST(SwPassword, TriesAgainstTheStoredPassword) {
    const std::vector<PasswordCase> cases = {
        {"empty stored, empty entry", "", {QString()}, true, 0, 1},
        {"empty stored, any text fails", "", {"a", "", "x"}, true, 1, 2},
        {"two wrong then right", "abc", {"a", "ABC", "abc"}, true, 2, 3},
        {"three wrong end it", "abc", {"a", "b", "c", "abc"}, false, 3, 3},
        {"case counts", "Abc", {"abc", "ABC", "aBC"}, false, 3, 3},
        {"Korean password", "비번1", {"비번1"}, true, 0, 1},
        {"cancel at once", "abc", {std::nullopt, "abc"}, false, 0, 0},
        {"cancel after a wrong try", "abc", {"x", std::nullopt}, false, 1, 1},
    };
    for (const PasswordCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages m;
        m.entries.assign(c.entries.begin(), c.entries.end());
        EXPECT_EQ(PromptSwPassword(m, c.stored), c.confirmed);
        ASSERT_EQ(m.prompts.size(), 1u);
        EXPECT_EQ(m.prompts[0].caption, QStringLiteral("S/W 비밀번호 확인"));
        EXPECT_EQ(m.prompts[0].label, QStringLiteral("비밀번호"));
        EXPECT_TRUE(m.prompts[0].masked);
        EXPECT_EQ(m.prompts[0].entries.size(), c.entriesUsed);
        // Each wrong try shows one information box with the application title, and a cancel shows
        // none.
        ASSERT_EQ(m.boxes.size(), size_t(c.wrongMessages));
        for (const auto& box : m.boxes) {
            EXPECT_EQ(box.text, kWrong);
            EXPECT_EQ(box.kind, BoxKind::Information);
            EXPECT_EQ(box.caption, AppTitle());
        }
    }
}

// waitRenders records each drawing of the wait window. The second-last render must be hidden,
// while the prompt is up, and the last one shown again after a right entry. After a cancel the
// window stays hidden.
TEST(SwPassword, WaitWindowHiddenDuringPromptAndShownAfterSuccess) {
    ScriptedMessages m;
    m.ShowWaitMessage(QStringLiteral("준비중"));
    m.entries = {QStringLiteral("pw")};
    EXPECT_TRUE(PromptSwPassword(m, QStringLiteral("pw")));
    // At least three renders are needed: the first show, the hide for the prompt and the show
    // after it.
    ASSERT_GE(m.waitRenders.size(), 3u);
    EXPECT_FALSE(m.waitRenders[m.waitRenders.size() - 2].visible);
    EXPECT_TRUE(m.waitRenders.back().visible);

    ScriptedMessages cancelled;
    cancelled.ShowWaitMessage(QStringLiteral("준비중"));
    cancelled.entries = {std::nullopt};
    EXPECT_FALSE(PromptSwPassword(cancelled, QStringLiteral("pw")));
    EXPECT_FALSE(cancelled.Wait().visible);
}

// This overload reads the stored password from the settings file, and with no value written an
// empty entry is accepted. Once "abc" is written, the empty entry counts as one wrong try with one
// box before "abc" confirms.
TEST(SwPassword, ReadsTheStoredPasswordFromTheSettingsFile) {
    const QString folder = wbtest::FreshFolder("firm");
    FirmIni ini(folder + "Firm.ini");
    ScriptedMessages noFile;
    noFile.entries = {QString()};
    EXPECT_TRUE(PromptSwPassword(noFile, ini));  // missing value: no password

    ASSERT_TRUE(ini.WriteSwPassword(QStringLiteral("abc")));
    ScriptedMessages m;
    m.entries = {QString(), QStringLiteral("abc")};
    EXPECT_TRUE(PromptSwPassword(m, ini));
    EXPECT_EQ(m.boxes.size(), 1u);
}

// Only the first argument counts, and it must equal "test" as a whole, ignoring case. "testing",
// "tes" and "" give false, and so does "test" in second place. No arguments give nullopt rather
// than false.
TEST(FaultMode, FromTheFirstArgument) {
    const struct {
        QStringList args;
        std::optional<bool> mode;
    } cases[] = {
        {{}, std::nullopt},   {{"test"}, true}, {{"TEST"}, true}, {{"TeSt", "other"}, true},
        {{"testing"}, false}, {{"tes"}, false}, {{""}, false},    {{"x", "test"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(',').toStdString());
        EXPECT_EQ(FaultModeFromArguments(c.args), c.mode);
    }
}

// Each test gets fresh fakes. Run passes a fixed install folder and, by default, an empty stored
// password, so a single empty entry passes the password step.
class StartupChecks : public ::testing::Test {
protected:
    ScriptedMessages messages;
    FakeProcesses processes;
    FakeMarker marker;
    StartVerdict Run(const QString& stored = {}) {
        return RunStartupChecks(messages, processes, marker, "/opt/wardbank/", stored);
    }
};

// When the marker is not free, the checks end silently before anything else. No box or prompt
// appears, and the process list is never consulted (runningChecks stays 0).
TEST_F(StartupChecks, AnotherCopyShowingEndsSilently) {
    marker.free = false;
    messages.entries = {QString()};
    EXPECT_EQ(Run(), StartVerdict::EndSilently);
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_TRUE(messages.prompts.empty());
    EXPECT_EQ(processes.runningChecks, 0);
}

// Each time the data-management program is found running, a question box with Cancel as its
// default is shown, and Ok checks again. Two Ok answers cover the two checks that still find it,
// and the password step follows. With Ok and then Cancel while it keeps running, the result is End
// with no password prompt.
TEST_F(StartupChecks, DataManagerAskedUntilItEndsOrCancel) {
    processes.dataManagerChecksRunning = 2;
    messages.answers = {Answer::Ok, Answer::Ok};
    messages.entries = {QString()};
    EXPECT_EQ(Run(), StartVerdict::Proceed);
    ASSERT_EQ(messages.boxes.size(), 2u);
    for (const auto& box : messages.boxes) {
        EXPECT_EQ(box.text, DataManagerRunningText());
        EXPECT_EQ(box.kind, BoxKind::Question);
        EXPECT_EQ(box.buttons.defaultButton, Answer::Cancel);
    }

    ScriptedMessages cancelled;
    FakeProcesses stillRunning;
    stillRunning.dataManagerChecksRunning = 5;
    cancelled.answers = {Answer::Ok, Answer::Cancel};
    EXPECT_EQ(RunStartupChecks(cancelled, stillRunning, marker, "/opt/wardbank/", {}),
              StartVerdict::End);
    EXPECT_EQ(cancelled.boxes.size(), 2u);
    EXPECT_TRUE(cancelled.prompts.empty());
}

TEST_F(StartupChecks, SecondProcessRefused) {
    processes.duplicateChecks = 100;
    // With no answer scripted the default button (Cancel) is taken.
    EXPECT_EQ(Run(), StartVerdict::End);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, DuplicateInstanceText());
    EXPECT_TRUE(messages.prompts.empty());

    // With the duplicate seen only once, an Ok answer checks again, finds none and goes on to the
    // password step after a single box.
    ScriptedMessages retried;
    FakeProcesses oneDuplicate;
    oneDuplicate.duplicateChecks = 1;
    retried.answers = {Answer::Ok};
    retried.entries = {QString()};
    EXPECT_EQ(RunStartupChecks(retried, oneDuplicate, marker, "/opt/wardbank/", {}),
              StartVerdict::Proceed);
    EXPECT_EQ(retried.boxes.size(), 1u);
}

// The fixture's messages object serves both runs, with only its entries replaced. Three wrong
// entries end the start-up, and the right one lets it proceed.
TEST_F(StartupChecks, PasswordDecidesTheEnd) {
    messages.entries = {"1", "2", "3"};
    EXPECT_EQ(Run("secret"), StartVerdict::End);
    messages.entries = {"secret"};
    EXPECT_EQ(Run("secret"), StartVerdict::Proceed);
}

// A marker holds its lock until it is destroyed. Claiming twice from the same marker succeeds and
// a second marker on the same folder is refused. Once both leave the scope, a third marker can
// claim it.
TEST(LockFileMarker, OneCopyAtATimeAndStaleLocksTakenOver) {
    const QString folder = wbtest::FreshFolder("lock");
    {
        LockFileMarker first(folder);
        LockFileMarker second(folder);
        EXPECT_TRUE(first.Claim());
        EXPECT_TRUE(first.Claim());  // claiming again keeps it
        EXPECT_FALSE(second.Claim());
    }
    LockFileMarker third(folder);
    EXPECT_TRUE(third.Claim());
}

// The lock path moves out of the given folder but stays tied to it. A second marker with the same
// folder is refused, while another missing folder gets a different path and a lock of its own.
TEST(LockFileMarker, FolderThatCannotHoldTheLockFallsBackToTheRuntimeFolder) {
    // The folder is missing, so no lock file can be made there.
    const QString folder = wbtest::FreshFolder("fallback") + "not-there/";
    LockFileMarker first(folder);
    LockFileMarker second(folder);
    EXPECT_TRUE(first.Claim());
    EXPECT_FALSE(first.Path().startsWith(folder));
    EXPECT_FALSE(first.Path().isEmpty());
    EXPECT_FALSE(second.Claim());
    LockFileMarker other(wbtest::FreshFolder("fallback") + "elsewhere/");
    EXPECT_TRUE(other.Claim());  // another installation has a lock of its own
    EXPECT_NE(other.Path(), first.Path());
}

// Two ways a copy can die mid-lock are covered: a lock file left empty, with no owner written, is
// taken over, and a child killed with SIGKILL while holding the lock blocks nobody afterwards.
TEST(LockFileMarker, ACopyKilledWhileHoldingOrTakingTheLockLocksNobodyOut) {
    const QString folder = wbtest::FreshFolder("killed");
    const QString path = folder + LockFileName();
    // Killed between making the lock file and writing its owner: an empty file is left.
    {
        QFile empty(path);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    {
        LockFileMarker marker(folder);
        EXPECT_TRUE(marker.Claim());
    }

    // A live copy keeps it; killed with SIGKILL, it keeps nobody out.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        LockFileMarker child(folder);
        const char taken = child.Claim() ? '1' : '0';
        (void)!write(ready[1], &taken, 1);
        pause();
        // _exit ends the forked child without running atexit handlers or static destructors, so it
        // never continues into the test runner.
        _exit(0);
    }
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    ASSERT_EQ(taken, '1');
    LockFileMarker whileAlive(folder);
    EXPECT_FALSE(whileAlive.Claim());
    kill(pid, SIGKILL);
    int status = 0;
    // Reaping the killed child makes sure it has ended before the next claim is tried.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    LockFileMarker afterwards(folder);
    EXPECT_TRUE(afterwards.Claim());
}

// The child takes the lock with QLockFile and leaves through _exit, which runs no destructors. The
// file therefore stays behind with an owner that has ended, and a new marker must take it over.
TEST(LockFileMarker, LockOfAnEndedCopyIsTakenOver) {
    const QString folder = wbtest::FreshFolder("stale");
    const QString path = folder + LockFileName();
    pid_t pid = fork();
    if (pid == 0) {
        QLockFile lock(path);
        _exit(lock.tryLock(0) ? 0 : 1);  // ends without unlocking, leaving the file
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Exit status 0 shows the child really did get the lock before ending.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(path));
    LockFileMarker marker(folder);
    EXPECT_TRUE(marker.Claim());
}

}  // namespace
