// The whole upgrade as an office sees it, on the fixed ports in a network namespace of the
// test's own: the client starts, the sandbox server offers a newer account-number library,
// the client downloads it, starts the applier and ends; the applier installs the library,
// records the date and starts the client again, which registers the new version and finds
// nothing newer. With the vendor's key in the program folder the same happens only for a set
// the server signed with it.

#include <gtest/gtest.h>

#include <QDate>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

#include "platform/process/file_version.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/text/cp949.h"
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

// One office and one sandbox server offering a newer account-number library.
class UpgradeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const char* scratch = std::getenv("WB_TEST_SCRATCH");
        ASSERT_NE(scratch, nullptr);
        folder_ =
            fs::path(scratch) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        program_ = folder_ / "program";
        served_ = folder_ / "served";
        fs::remove_all(folder_);
        fs::create_directories(served_);
        fs::copy(WB_PROGRAM_DIR, program_, fs::copy_options::recursive);

        // The newer library: the installed one with its version resource restamped.
        library_ = Read(program_ / "libnumcheck.so");
        const auto resource = platform::process::FindVersionResource(library_);
        ASSERT_TRUE(resource);
        const std::string stamp = std::string("FileVersion") + '\0' + "1.3.2.7";
        library_.replace(resource->offset, stamp.size(), stamp);
        Write(served_ / "libnumcheck.so", library_);
        Write(served_ / "manifest", "libnumcheck.so 1.3.2.7\n");
    }

    // Writes a vendor key pair with the tool a vendor uses; returns the public key's text.
    std::string MakeKeys(const std::string& name) {
        const fs::path keys = folder_ / "keys";
        fs::create_directories(keys);
        EXPECT_EQ(wbtest::RunProgram(WB_PROGRAM_DIR "/patchsign",
                                     {"keygen", (keys / (name + ".key")).string(),
                                      (keys / (name + ".pub")).string()}),
                  0);
        return Read(keys / (name + ".pub"));
    }

    // Serves the folder, then runs the client once; the applier restarts it, and the test
    // waits until that second run has asked the server again and ended. The first answer
    // offers what `offer` says; the second, nothing.
    void UpgradeOnce(std::vector<std::string> hostOptions,
                     const std::string& offer = "reply Y001") {
        hostOptions.insert(hostOptions.end(), {"--folder", served_.string(), "--manifest",
                                               (served_ / "manifest").string(), "--log",
                                               (folder_ / "host.log").string()});
        ASSERT_TRUE(host_.Start(WB_PROGRAM_DIR "/upgradehost", hostOptions));
        SetClientEnvironment();
        setenv("WARDBANK_PROGRAM_FOLDER", program_.c_str(), 1);
        const std::string client = (program_ / "wardbank").string();
        // The first run ends as soon as the applier has started, with exit code 0.
        EXPECT_EQ(wbtest::RunProgram(client, {}), 0);
        ASSERT_TRUE(Eventually([&] { return Count(folder_ / "host.log", "login request") >= 2; }))
            << Read(folder_ / "host.log");
        ASSERT_TRUE(Eventually([&] { return !platform::process::IsProcessRunning(client); }));
        EXPECT_EQ(Count(folder_ / "host.log", offer), 1u);
        EXPECT_EQ(Count(folder_ / "host.log", "reply Y000"), 1u);
    }

    void SetClientEnvironment() {
        registry_ = (folder_ / "registry.db").string();
        setenv("WARDBANK_REGISTRY", registry_.c_str(), 1);
        setenv("WARDBANK_NOTICE_URL", "", 1);
        setenv("WARDBANK_AUTOQUIT_MS", "1500", 1);
        setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    }

    // The new library is installed and registered, and the restarted client ran its whole course.
    void ExpectLibraryInstalled() {
        EXPECT_EQ(Read(program_ / "libnumcheck.so"), library_);
        EXPECT_EQ(platform::process::ReadFileVersion(program_ / "libnumcheck.so"), "1.3.2.7");
        EXPECT_EQ(ProductValue("UpdateDt"),
                  QDate::currentDate().toString("yyyyMMdd").toStdString());
        EXPECT_EQ(
            Registry()->OpenKey("Software\\PATCHDESK\\NB\\libnumcheck.so", false)->ReadText("Ver"),
            "1.3.2.7");
        EXPECT_TRUE(fs::is_empty(program_ / "Upgrade"));
        std::size_t endLines = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(program_))
            if (e.path().extension() == ".log")
                endLines += Count(e.path(), "\xC1\xBE\xB7\xE1");  // 종료
        EXPECT_EQ(endLines, 1u);
    }

    std::unique_ptr<platform::registry::Store> Registry() {
        auto store = platform::registry::Store::Open(registry_);
        EXPECT_TRUE(store);
        return store;
    }
    std::string ProductValue(const std::string& name) {
        auto product = Registry()->OpenKey("Software\\PATCHDESK\\NB", false);
        return product ? product->ReadText(name).value_or("") : "";
    }

    fs::path folder_, program_, served_;
    std::string library_, registry_;
    wbtest::HostProcess host_;
};

TEST_F(UpgradeEndToEnd, ClientDownloadsApplierInstallsAndTheClientRestartsWithTheNewVersion) {
    UpgradeOnce({});
    ExpectLibraryInstalled();
}

// The office holds the vendor's key; the signed set carries the library and the vendor's next
// key. Both are installed, the serial is kept, and from then on the new key is the office's.
TEST_F(UpgradeEndToEnd, ASignedSetIsInstalledWithItsSerialAndMayCarryTheNextKey) {
    Write(program_ / "upgrade.pub", MakeKeys("current"));
    const std::string next = MakeKeys("next");
    Write(served_ / "upgrade.pub", next);
    Write(served_ / "manifest", "libnumcheck.so 1.3.2.7\nupgrade.pub 2\n");

    // The library, the key and the signed list.
    UpgradeOnce({"--sign", (folder_ / "keys" / "current.key").string(), "--serial", "5"},
                "reply Y003");
    ExpectLibraryInstalled();
    EXPECT_EQ(ProductValue("SignedSerial"), "5");
    EXPECT_EQ(Read(program_ / "upgrade.pub"), next);
    EXPECT_FALSE(fs::exists(program_ / "UPGRADE.SIG"));
}

std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Program files the package manager installed are left to it: the client does not ask the
// server, changes nothing beside the programs and keeps the office in the user's data folder,
// made on this first start.
TEST_F(UpgradeEndToEnd, AnInstalledProgramLeavesUpgradesToThePackageManager) {
    Write(program_ / "packaged", "");
    const std::vector<std::string> installed = Listing(program_);
    ASSERT_TRUE(
        host_.Start(WB_PROGRAM_DIR "/upgradehost",
                    {"--folder", served_.string(), "--manifest", (served_ / "manifest").string(),
                     "--log", (folder_ / "host.log").string()}));
    SetClientEnvironment();
    unsetenv("WARDBANK_PROGRAM_FOLDER");

    EXPECT_EQ(wbtest::RunProgram((program_ / "wardbank").string(), {}), 0);
    EXPECT_EQ(Count(folder_ / "host.log", "login request"), 0u);
    EXPECT_EQ(Listing(program_), installed);
    const fs::path office = folder_ / "data" / "wardbank";
    EXPECT_TRUE(fs::is_regular_file(office / "Data" / "Wardbank.db"));
    for (const char* sub : {"Send", "Recv", "Result", "Script"})
        EXPECT_TRUE(fs::is_directory(office / sub)) << sub;
    std::size_t skipped = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(office))
        if (e.path().extension() == ".log")
            skipped += Count(e.path(), platform::text::ToCp949("자동 업그레이드를 하지 않습니다"));
    EXPECT_EQ(skipped, 1u);
}

}  // namespace
