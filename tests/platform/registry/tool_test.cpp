// wardbank-reg end to end: the staged program against a store file of each test's own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/platform/registry/scratch.h"

// The test process's environment, copied into each child with any inherited WARDBANK_REGISTRY
// entry replaced by the test's own.
extern char** environ;

namespace {

using platform::registry::Store;
using Args = std::vector<std::string>;

// What one run of the program produced. code stays -1 when the program could not be started or
// waited for, or did not exit normally, such as when a signal ended it.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Reads the file as raw bytes so output is compared exactly; a file that cannot be opened gives an
// empty string.
std::string ReadWhole(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts wardbank-reg with its output going to files; the store is chosen through the
// environment, as users do.
class ToolRun {
public:
    // Output file names come from the store path and serial: store "/s/r" with serial 3 writes
    // "/s/r.out3" and "/s/r.err3", so runs that overlap need distinct serials. The store variable
    // goes first and every inherited copy is dropped, so the child sees exactly one.
    ToolRun(const std::string& store_file, const Args& args, int serial) {
        out_ = store_file + ".out" + std::to_string(serial);
        err_ = store_file + ".err" + std::to_string(serial);
        std::vector<std::string> env_text{"WARDBANK_REGISTRY=" + store_file};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("WARDBANK_REGISTRY=", 0) != 0) env_text.push_back(*e);
        const std::string program = std::string(WB_PROGRAM_DIR) + "/wardbank-reg";
        // posix_spawn takes non-const pointers; the strings stay owned by program and args, which
        // outlive the spawn call. argv[0] is the program path.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : env_text)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        // In the child, descriptors 1 and 2 are opened on the output files, truncated and readable
        // only by the owner; standard input is inherited.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // A failed spawn leaves pid_ at -1, so Wait reports code -1 along with whatever the output
        // files hold.
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    // Blocks until the program exits and only then reads its output, so both files are complete.
    Outcome Wait() {
        Outcome outcome;
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status))
            outcome.code = WEXITSTATUS(status);
        outcome.out = ReadWhole(out_);
        outcome.err = ReadWhole(err_);
        return outcome;
    }

private:
    pid_t pid_ = -1;
    std::string out_;
    std::string err_;
};

class RegistryTool : public testing::Test {
protected:
    void SetUp() override { file_ = registry_test::FreshStoreFile(); }

    // Runs happen one at a time here, so serial 0 is reused; O_TRUNC clears the previous run's
    // output.
    Outcome Run(const Args& args) { return ToolRun(file_, args, 0).Wait(); }

    std::string file_;
};

// Setting a value creates the key and any missing parents, as the dump step's expected output
// shows.
const std::string kComm = "Software\\Riv32.x\\Keelbox\\COMM";

TEST_F(RegistryTool, SetGetDumpAndDelete) {
    // One invocation: its arguments, the exit status expected and the exact standard output
    // expected.
    struct Step {
        Args args;
        int code;
        const char* out;
    };
    // The steps run in order against one store, each seeing what earlier ones left. Key paths and
    // value names match in any case while the stored spelling is kept; binary values print as
    // lower-case hex; a type flag may come before the value, and after "--" the next argument is
    // the value, so Dashes holds the text "--int". Deleting a key removes its subkeys but not its
    // parents, so the last dump still lists them. Missing values, missing keys and repeated
    // deletes exit 1.
    const Step steps[] = {
        {{"set", "Software\\Riv32.x\\Keelbox\\USERINFO", "AppTypeCode", "NRA"}, 0, ""},
        {{"set", kComm, "HOST-PORT", "5001", "--int"}, 0, ""},
        {{"set", kComm, "Key", "--bin", "00FF10"}, 0, ""},
        {{"set", kComm, "Empty", "", "--bin"}, 0, ""},
        {{"set", kComm, "은행", "누리은행", "--text"}, 0, ""},
        {{"set", kComm, "Negative", "-12", "--int"}, 0, ""},
        {{"set", kComm, "Dashes", "--", "--int"}, 0, ""},
        {{"get", "software\\riv32.X\\KEELBOX\\comm", "host-port"}, 0, "5001\n"},
        {{"get", kComm, "KEY"}, 0, "00ff10\n"},
        {{"get", kComm, "Empty"}, 0, "\n"},
        {{"get", kComm, "은행"}, 0, "누리은행\n"},
        {{"get", kComm, "Negative"}, 0, "-12\n"},
        {{"get", kComm, "Dashes"}, 0, "--int\n"},
        {{"dump", "software\\riv32.x"},
         0,
         "[Software\\Riv32.x]\n"
         "[Software\\Riv32.x\\Keelbox]\n"
         "[Software\\Riv32.x\\Keelbox\\COMM]\n"
         "  Dashes (text) = --int\n"
         "  Empty (binary) = \n"
         "  HOST-PORT (integer) = 5001\n"
         "  Key (binary) = 00ff10\n"
         "  Negative (integer) = -12\n"
         "  은행 (text) = 누리은행\n"
         "[Software\\Riv32.x\\Keelbox\\USERINFO]\n"
         "  AppTypeCode (text) = NRA\n"},
        {{"get", kComm, "Missing"}, 1, ""},
        {{"get", "Software\\Missing", "x"}, 1, ""},
        {{"delete", kComm, "key"}, 0, ""},
        {{"get", kComm, "Key"}, 1, ""},
        {{"delete", kComm, "key"}, 1, ""},
        {{"delete", "software\\RIV32.x\\keelbox"}, 0, ""},
        {{"dump", kComm}, 1, ""},
        {{"delete", "Software\\Riv32.x\\Keelbox"}, 1, ""},
        {{"delete", ""}, 1, ""},
        {{"dump"}, 0, "[]\n[Software]\n[Software\\Riv32.x]\n"},
    };
    for (const Step& step : steps) {
        // Each argument in brackets labels failures so empty ones show: {"delete", ""} becomes "
        // [delete] []".
        std::string line;
        for (const auto& a : step.args)
            line += " [" + a + "]";
        Outcome outcome = Run(step.args);
        EXPECT_EQ(outcome.code, step.code) << line << "\n" << outcome.err;
        EXPECT_EQ(outcome.out, step.out) << line;
        // Every failing step must also explain itself on standard error.
        if (step.code != 0) {
            EXPECT_FALSE(outcome.err.empty()) << line << " says why";
        }
    }
}

// Each misuse must exit 2 and print usage: wrong argument counts, an unknown command or flag, two
// type flags, integers that are not plain decimal or are one past the largest 64-bit value, and
// hex of odd length or with a non-hex digit.
TEST_F(RegistryTool, MisuseExitsWithTwoAndWritesNothing) {
    const Args misuses[] = {
        {},
        {"bogus"},
        {"dump", "a", "b"},
        {"get", "a"},
        {"get", "a", "b", "c"},
        {"set", "a", "b"},
        {"set", "a", "b", "c", "d"},
        {"set", "a", "b", "x", "--int"},
        {"set", "a", "b", "1.5", "--int"},
        {"set", "a", "b", "", "--int"},
        {"set", "a", "b", " 1", "--int"},
        {"set", "a", "b", "9223372036854775808", "--int"},
        {"set", "a", "b", "abc", "--bin"},
        {"set", "a", "b", "0g", "--bin"},
        {"set", "a", "b", "0", "--int", "--bin"},
        {"set", "a", "b", "c", "--nope"},
        {"delete"},
        {"delete", "a", "b", "c"},
    };
    for (const Args& args : misuses) {
        std::string line;
        for (const auto& a : args)
            line += " [" + a + "]";
        Outcome outcome = Run(args);
        EXPECT_EQ(outcome.code, 2) << line;
        EXPECT_NE(outcome.err.find("usage:"), std::string::npos) << line;
    }
    // None of the misuses changed the store: the dump shows only the root.
    EXPECT_EQ(Run({"dump"}).out, "[]\n");
    // The extreme integers are still accepted.
    EXPECT_EQ(Run({"set", "a", "b", "-9223372036854775808", "--int"}).code, 0);
    EXPECT_EQ(Run({"get", "a", "b"}).out, "-9223372036854775808\n");
}

TEST_F(RegistryTool, ReadsAndWritesWhatTheLibraryDoes) {
    {
        // Values written through the library are read back by the program; the block ends store
        // and key before the program runs.
        auto store = Store::Open(file_);
        ASSERT_TRUE(store);
        auto key = store->OpenKey("Software\\PATCHDESK\\NB\\WARDBANK.EXE", true);
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->WriteText("Dir", "C:\\Apt Bank\\"));
        ASSERT_TRUE(key->WriteBinary("Raw", {0xde, 0xad}));
    }
    // The backslashes and the space come back unchanged, and path and name match in other cases.
    EXPECT_EQ(Run({"get", "software\\patchdesk\\nb\\wardbank.exe", "dir"}).out, "C:\\Apt Bank\\\n");
    EXPECT_EQ(Run({"get", "Software\\PATCHDESK\\NB\\WARDBANK.EXE", "Raw"}).out, "dead\n");
    // Without a type flag, set stores text, as ReadText below reads it.
    ASSERT_EQ(Run({"set", "Software\\PATCHDESK\\NB", "UpdateDt", "20260102"}).code, 0);
    ASSERT_EQ(Run({"set", "Software\\PATCHDESK\\NB", "Count", "3", "--int"}).code, 0);

    auto store = Store::Open(file_);
    auto nb = store->OpenKey("Software\\PATCHDESK\\NB", false);
    ASSERT_TRUE(nb);
    EXPECT_EQ(nb->ReadText("UpdateDt"), "20260102");
    EXPECT_EQ(nb->ReadInteger("Count"), 3);
}

TEST_F(RegistryTool, RefusesAFileThatIsNotAStore) {
    // Plain text in the store's place; dump must exit 1 with a message rather than treat it as an
    // empty store.
    std::ofstream(file_) << "not a registry file at all, just some text that is long enough";
    Outcome outcome = Run({"dump"});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find("cannot open the registry file"), std::string::npos) << outcome.err;
}

TEST_F(RegistryTool, ManyCopiesRunningAtOnceAllLand) {
    // The store file does not exist yet, so the copies also race to set it up.
    constexpr int kCopies = 40;
    // All copies start before any is waited for, so they run at once, each with its own serial and
    // output files. Copy i sets V<i> = i under Sub<i % 4>: copy 13 sets V13 = 13 under Sub1,
    // giving ten values in each of four keys.
    std::vector<std::unique_ptr<ToolRun>> runs;
    for (int i = 0; i < kCopies; ++i) {
        const std::string n = std::to_string(i);
        runs.push_back(std::make_unique<ToolRun>(
            file_, Args{"set", "Software\\Race\\Sub" + std::to_string(i % 4), "V" + n, n, "--int"},
            i));
    }
    for (int i = 0; i < kCopies; ++i) {
        Outcome outcome = runs[i]->Wait();
        EXPECT_EQ(outcome.code, 0) << "copy " << i << ": " << outcome.err;
    }
    // Every copy must have landed: exactly four subkeys, and each value readable with its own
    // number.
    auto store = Store::Open(file_);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->OpenKey("Software\\Race", false)->SubKeyNames().size(), 4u);
    for (int i = 0; i < kCopies; ++i) {
        auto key = store->OpenKey("Software\\Race\\Sub" + std::to_string(i % 4), false);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->ReadInteger("V" + std::to_string(i)), i);
    }
}

}  // namespace
