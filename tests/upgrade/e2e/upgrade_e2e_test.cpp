// The whole upgrade as an office sees it, on the fixed ports in a network namespace of the
// test's own: the client starts, the sandbox server offers a newer account-number library,
// the client downloads it, starts the applier and ends; the applier installs the library,
// records the date and starts the client again, which registers the new version and finds
// nothing newer.

#include <gtest/gtest.h>

#include <QDate>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/process/file_version.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "tests/support/host_process/host_process.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Counts the occurrences of the text in the file.
std::size_t Count(const fs::path& file, const std::string& text) {
    const std::string bytes = Read(file);
    std::size_t count = 0;
    for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1))
        ++count;
    return count;
}

// Polls the condition until it holds or the time is up; the processes under test run on
// their own, so there is nothing to wait on but what they leave behind.
bool Eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

TEST(UpgradeEndToEnd, ClientDownloadsApplierInstallsAndTheClientRestartsWithTheNewVersion) {
    const char* scratch = std::getenv("WB_TEST_SCRATCH");
    ASSERT_NE(scratch, nullptr);
    const fs::path folder = fs::path(scratch) / "run";
    const fs::path program = folder / "program";
    const fs::path served = folder / "served";
    fs::remove_all(folder);
    fs::create_directories(served);
    fs::copy(WB_PROGRAM_DIR, program, fs::copy_options::recursive);

    // The newer library: the installed one with its version resource restamped.
    std::string library = Read(program / "libnumcheck.so");
    const auto resource = platform::process::FindVersionResource(library);
    ASSERT_TRUE(resource);
    const std::string stamp = std::string("FileVersion") + '\0' + "1.3.2.7";
    library.replace(resource->offset, stamp.size(), stamp);
    Write(served / "libnumcheck.so", library);
    Write(served / "manifest", "libnumcheck.so 1.3.2.7\n");

    wbtest::HostProcess host;
    ASSERT_TRUE(
        host.Start(WB_PROGRAM_DIR "/upgradehost",
                   {"--folder", served.string(), "--manifest", (served / "manifest").string(),
                    "--log", (folder / "host.log").string()}));

    const std::string registry = (folder / "registry.db").string();
    setenv("WARDBANK_REGISTRY", registry.c_str(), 1);
    setenv("WARDBANK_PROGRAM_FOLDER", program.c_str(), 1);
    setenv("WARDBANK_NOTICE_URL", "", 1);
    setenv("WARDBANK_AUTOQUIT_MS", "1500", 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    const std::string client = (program / "wardbank").string();
    // The first run ends as soon as the applier has started, with exit code 0.
    EXPECT_EQ(wbtest::RunProgram(client, {}), 0);

    // The applier restarts the client, which asks the server again.
    ASSERT_TRUE(Eventually([&] { return Count(folder / "host.log", "login request") >= 2; }))
        << Read(folder / "host.log");
    ASSERT_TRUE(Eventually([&] { return !platform::process::IsProcessRunning(client); }));
    EXPECT_EQ(Count(folder / "host.log", "reply Y001"), 1u);
    EXPECT_EQ(Count(folder / "host.log", "reply Y000"), 1u);

    EXPECT_EQ(Read(program / "libnumcheck.so"), library);
    EXPECT_EQ(platform::process::ReadFileVersion(program / "libnumcheck.so"), "1.3.2.7");
    auto store = platform::registry::Store::Open(registry);
    ASSERT_TRUE(store);
    auto product = store->OpenKey("Software\\PATCHDESK\\NB", false);
    ASSERT_TRUE(product);
    EXPECT_EQ(product->ReadText("UpdateDt"),
              QDate::currentDate().toString("yyyyMMdd").toStdString());
    EXPECT_EQ(store->OpenKey("Software\\PATCHDESK\\NB\\libnumcheck.so", false)->ReadText("Ver"),
              "1.3.2.7");
    EXPECT_TRUE(fs::is_empty(program / "Upgrade"));
    // The restarted client ran its whole course: its log has the start and the end line.
    std::size_t endLines = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(program))
        if (e.path().extension() == ".log")
            endLines += Count(e.path(), "\xC1\xBE\xB7\xE1");  // 종료
    EXPECT_EQ(endLines, 1u);
}

}  // namespace
