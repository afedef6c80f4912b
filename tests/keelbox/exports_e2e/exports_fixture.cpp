/*
 * Gives each end-to-end test its own scratch folders, a freshly reset settings root and a newly
 * started edihost process, plus helpers that write and read settings, post documents into the
 * host's state and read the logs back. SetUpTestSuite runs once: it makes sure an application
 * object exists and loads the library into the shared exports_ pointer. SetUp then runs before
 * each test: it wipes the test folder and the settings root, writes the default users and rules,
 * fills the connection settings and starts the host. A test can later call StartHost with extra
 * flags; this replaces the running host and rewrites the port setting so the library reaches the
 * new process.
 */
#include "tests/keelbox/exports_e2e/exports_fixture.h"

#include <QApplication>
#include <fstream>
#include <sstream>

#include "keelbox/frame/password_key.h"
#include "keelbox/frame/settings.h"
#include "platform/registry/registry.h"
#include "platform/text/cp949.h"

namespace wbtest {
namespace fs = std::filesystem;

// Shared by every test in the suite; set once in SetUpTestSuite, and SetUp refuses to run any test
// while it is still null.
const KeelboxExports* ExportsE2E::exports_ = nullptr;

void ExportsE2E::SetUpTestSuite() {
    // The library's windows run in the caller's application object, as in the client.
    if (QApplication::instance() == nullptr) {
        // QApplication keeps a reference to argc and argv for its whole lifetime, so they are
        // static rather than locals of this function.
        static int argc = 1;
        static char name[] = "exports_e2e";
        static char* argv[] = {name, nullptr};
        // The application object is never deleted; it stays alive for every later test in the
        // process, and the check above keeps a second one from being made.
        new QApplication(argc, argv);
    }
    std::string error;
    exports_ = LoadKeelbox(&error);
    ASSERT_NE(exports_, nullptr) << error;
}

const char* ExportsE2E::Root() {
    // The exports take the root name in CP949, so the UTF-8 constant is converted once and kept;
    // the settings helpers below still address the store with kRootUtf8.
    static const std::string root = platform::text::ToCp949(kRootUtf8);
    return root.c_str();
}

void ExportsE2E::SetUp() {
    ASSERT_NE(exports_, nullptr);
    const char* scratch = std::getenv("WB_TEST_SCRATCH");
    // Each test gets a folder named after it, under WB_TEST_SCRATCH or /tmp; removing it first
    // keeps files from an earlier run out of the new test.
    dir_ = fs::path(scratch ? scratch : "/tmp") /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    sendDir_ = dir_ / "send";
    recvDir_ = dir_ / "recv";
    resultDir_ = dir_ / "result";
    for (const fs::path& d : {sendDir_, recvDir_, resultDir_, dir_ / "state", dir_ / "script"})
        fs::create_directories(d);
    WriteFile(dir_ / "users", "APT0001 secret1\nAPT0002 secret2\nNRB0000 bankpw bank\n");
    // A bank rule for account 222-222-22222: the SendReceive test expects the second AP400 row to
    // answer X0012 for exactly this account.
    WriteFile(dir_ / "state" / "rules.txt", "222-222-22222 X 0012\n");

    auto store = platform::registry::Store::OpenDefault();
    ASSERT_TRUE(store);
    (void)store->DeleteKey(std::string("Software\\") + kRootUtf8);
    UseAccount("APT0001", "secret1");
    SetText(keelbox::kUserInfo, "SENDDIR", sendDir_.string());
    SetText(keelbox::kUserInfo, "RECVDIR", recvDir_.string());
    SetText(keelbox::kUserInfo, "RESULTDIR", resultDir_.string());
    SetText(keelbox::kUserInfo, "SCRIPTDIR", (dir_ / "script").string());
    SetText(keelbox::kUserInfo, "AppTypeCode", "NRA");
    // Notices go to the progress list and the log; questions still come as boxes.
    SetInt(keelbox::kUserInfo, "MESSAGECHECK", 1);
    SetInt(keelbox::kComm, "COM-TYPE", 0);
    SetInt(keelbox::kComm, "HOST-NAME", 0);
    SetText(keelbox::kComm, "HOST-IP0", "127.0.0.1");
    SetText(keelbox::kComm, "HOST-TIMEOUT0", "30");
    StartHost();
}

void ExportsE2E::StartHost(const std::vector<std::string>& extra) {
    host_.Stop();
    // Port 0 lets the host pick a free port, which is read back through host_.port() once the host
    // has started.
    std::vector<std::string> args{"--port",  "0",
                                  "--state", (dir_ / "state").string(),
                                  "--users", (dir_ / "users").string(),
                                  "--log",   (dir_ / "host.log").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(host_.Start(EdihostProgram(), args)) << "host did not start";
    // Written after every start, so the library always dials the host that is running now,
    // including one restarted with extra flags.
    SetText(keelbox::kComm, "HOST-PORT0", std::to_string(host_.port()));
}

void ExportsE2E::TearDown() {
    host_.Stop();
}

void ExportsE2E::SetText(std::string_view section, std::string_view name, std::string_view value) {
    auto store = platform::registry::Store::OpenDefault();
    auto key = store->OpenKey(keelbox::SectionPath(kRootUtf8, section), true);
    ASSERT_TRUE(key && key->WriteText(name, value)) << name;
}

void ExportsE2E::SetInt(std::string_view section, std::string_view name, std::int64_t value) {
    auto store = platform::registry::Store::OpenDefault();
    auto key = store->OpenKey(keelbox::SectionPath(kRootUtf8, section), true);
    ASSERT_TRUE(key && key->WriteInteger(name, value)) << name;
}

std::string ExportsE2E::TextValue(std::string_view section, std::string_view name) {
    auto store = platform::registry::Store::OpenDefault();
    auto key = store->OpenKey(keelbox::SectionPath(kRootUtf8, section), false);
    // Distinct markers for a missing value and a missing section let a failed comparison show
    // which one was absent.
    return key ? key->ReadText(name).value_or("<missing>") : "<no key>";
}

std::int64_t ExportsE2E::IntValue(std::string_view section, std::string_view name) {
    auto store = platform::registry::Store::OpenDefault();
    auto key = store->OpenKey(keelbox::SectionPath(kRootUtf8, section), false);
    // -12345 stands for "not set"; tests compare against it to prove that a value was never
    // written.
    return key ? key->ReadInteger(name).value_or(-12345) : -12345;
}

void ExportsE2E::UseAccount(const std::string& id, const std::string& password) {
    SetText(keelbox::kUserInfo, "LOGINID", id);
    // The password is stored scrambled with ScramblePassword rather than as given, the same form
    // the library reads back.
    SetText(keelbox::kUserInfo, "PASSWORD", keelbox::ScramblePassword(password));
}

void ExportsE2E::AddHeaderEntry(const std::string& file, const std::string& document,
                                const std::string& receivers, bool binary) {
    // The running count is the index of the new entry: two AddSendFile calls give entries 0 and 1,
    // and COUNT ends at 2.
    const std::int64_t i = headerEntries_++;
    SetText(keelbox::kHeaderInfo, keelbox::NumberedName("FILENAME", i), file);
    SetText(keelbox::kHeaderInfo, keelbox::NumberedName("DOCNAME", i), document);
    SetText(keelbox::kHeaderInfo, keelbox::NumberedName("RECEIVER", i), receivers);
    SetInt(keelbox::kHeaderInfo, keelbox::NumberedName("TYPE", i), binary ? 1 : 0);
    SetInt(keelbox::kHeaderInfo, "COUNT", headerEntries_);
}

void ExportsE2E::AddSendFile(const std::string& name, const std::string& document,
                             const std::string& receivers, const std::string& body) {
    WriteFile(sendDir_ / name, body);
    // Sending with generated headers depends on HEADERCHECK, so every added send file turns it on.
    SetInt(keelbox::kUserInfo, "HEADERCHECK", 1);
    AddHeaderEntry(name, document, receivers);
}

void ExportsE2E::Post(const std::string& to, const std::string& kind, const std::string& document,
                      const std::string& body, const std::string& from) {
    // posts_ numbers the body files post1, post2 and so on, so several posts in one test never
    // overwrite each other before the host copies them.
    const fs::path file = dir_ / ("post" + std::to_string(++posts_));
    WriteFile(file, body);
    std::vector<std::string> args{"post", "--state", (dir_ / "state").string(),
                                  "--to", to,        "--kind",
                                  kind,   "--file",  file.string()};
    // The document name and the sender are passed only when given; the notice test posts with an
    // empty name, so no --docname is sent.
    if (!document.empty()) args.insert(args.end(), {"--docname", document});
    if (!from.empty()) args.insert(args.end(), {"--from", from});
    std::string output;
    // A nonzero exit of the post command fails the test and shows the command's output.
    ASSERT_EQ(RunProgram(EdihostProgram(), args, &output), 0) << output;
}

std::string ExportsE2E::DailyLog() const {
    std::string text;
    // Every .log file in the result folder is joined and converted from CP949, so tests can search
    // the text with UTF-8 Korean literals.
    for (const auto& entry : fs::directory_iterator(resultDir_))
        if (entry.path().extension() == ".log")
            text += platform::text::FromCp949(ReadFile(entry.path()));
    return text;
}

std::string ExportsE2E::HostLog() const {
    return ReadFile(dir_ / "host.log");
}

int ExportsE2E::HostSessions() const {
    std::istringstream lines(HostLog());
    int sessions = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.ends_with(" connected")) ++sessions;
    return sessions;
}

std::string ExportsE2E::ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps the CRLF endings that tests compare; a file that cannot be opened reads as
    // an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void ExportsE2E::WriteFile(const fs::path& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the next call reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace wbtest
