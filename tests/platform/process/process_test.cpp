/*
 * Tests the process lookup helpers: an upper-cased comparison form for paths, counting the listed
 * programs that match a path as a whole, and finding real processes started with fork and exec.
 * StartCopy, Stop and WaitUntilCount let a test run copies of sleep under a path of its choosing
 * and then poll CountProcesses until the expected count appears. Each process a test starts must
 * be handed to Stop, which kills and reaps it. Scratch gives the folder where those copies are
 * placed.
 */
#include "platform/process/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace stdfs = std::filesystem;
using namespace platform::process;

stdfs::path Scratch() {
    const char* s = std::getenv("WB_TEST_SCRATCH");
    // If the variable is not set, a folder under the system temporary directory is used instead.
    stdfs::path p = s ? stdfs::path(s) : stdfs::temp_directory_path() / "wb_process_test";
    stdfs::create_directories(p);
    return p;
}

// Starts a copy of sleep under the given path; the caller ends it.
pid_t StartCopy(const stdfs::path& program) {
    pid_t pid = fork();
    if (pid == 0) {
        // The argument "30" keeps the copy sleeping long enough for the checks; if exec fails, the
        // child exits with 127 and never appears under the program path.
        execl(program.c_str(), program.c_str(), "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    // Waiting on the child reaps it once it has been killed.
    waitpid(pid, &status, 0);
}

// /proc shows the new program only once exec has happened; wait for that, bounded.
bool WaitUntilCount(const std::string& path, std::size_t n) {
    // 500 tries 10 ms apart bound the wait at about five seconds.
    for (int i = 0; i < 500; ++i) {
        if (CountProcesses(path) == n) return true;
        usleep(10000);
    }
    return false;
}

TEST(Process, MatchesIgnoreCaseAndCountEach) {
    std::vector<std::string> running = {"/opt/App/Tallykeep.exe", "/usr/bin/bash",
                                        "/OPT/APP/TALLYKEEP.EXE", "/opt/App/Tallykeep.exe2"};
    // Only the two entries equal to the path when case is ignored count; the one with a trailing 2
    // and the bare folder prefix do not, so a path must match as a whole.
    EXPECT_EQ(CountMatches(running, "/opt/app/tallykeep.exe"), 2u);
    EXPECT_EQ(CountMatches(running, "/opt/app"), 0u);
    // ASCII letters are upper-cased, while the bytes above ASCII stay as they are.
    EXPECT_EQ(ComparisonForm("a/B/c\xea\xb0\x80"), "A/B/C\xea\xb0\x80");
}

TEST(Process, OwnExecutableIsListed) {
    const std::string self = OwnExecutable();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(CountProcesses(self), 1u);
    EXPECT_TRUE(IsProcessRunning(ComparisonForm(self)));
}

TEST(Process, SeesCopiesOfAProgramStartAndEnd) {
    const stdfs::path program = Scratch() / "Tallykeep.exe";
    stdfs::copy_file("/bin/sleep", program, stdfs::copy_options::overwrite_existing);
    // owner_all makes the copied file executable for its owner.
    stdfs::permissions(program, stdfs::perms::owner_all);
    // This path differs from the real file only in case, so each count below relies on the
    // case-blind match.
    const std::string asTyped = (Scratch() / "TALLYKEEP.EXE").string();

    EXPECT_FALSE(IsProcessRunning(asTyped));
    pid_t first = StartCopy(program);
    ASSERT_GT(first, 0);
    EXPECT_TRUE(WaitUntilCount(asTyped, 1));
    pid_t second = StartCopy(program);
    ASSERT_GT(second, 0);
    EXPECT_TRUE(WaitUntilCount(asTyped, 2));
    Stop(first);
    Stop(second);
    EXPECT_TRUE(WaitUntilCount(asTyped, 0));
}

TEST(Process, ProgramStartedThroughALinkIsFoundByTheLinkPath) {
    const stdfs::path program = Scratch() / "sleeper";
    stdfs::copy_file("/bin/sleep", program, stdfs::copy_options::overwrite_existing);
    const stdfs::path link = Scratch() / "Linked.exe";
    stdfs::remove(link);
    stdfs::create_symlink(program, link);
    pid_t pid = StartCopy(link);
    ASSERT_GT(pid, 0);
    // The process is counted both under the link it was started through and under the file that
    // the link points to.
    EXPECT_TRUE(WaitUntilCount(link.string(), 1));
    EXPECT_TRUE(WaitUntilCount(program.string(), 1));
    Stop(pid);
}

}  // namespace
