// libpatchline.so against the sandbox upgrade server on the fixed ports 7400 and 7401 (this
// test runs in a network namespace of its own): a download, and the result of every way the
// server can end a conversation.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "interfaces/patchline.h"
#include "platform/registry/registry.h"
#include "tests/support/host_process/host_process.h"
#include "upgrade/signature/signed_manifest.h"

namespace {

namespace fs = std::filesystem;

// The scratch root is WB_TEST_SCRATCH when it is set, else a fixed folder under /tmp.
fs::path Scratch() {
    const char* base = std::getenv("WB_TEST_SCRATCH");
    return fs::path(base ? base : "/tmp/wb_upgradehost_e2e");
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class UpgradeHostRun : public ::testing::Test {
protected:
    // Each test gets a folder named after it, wiped first. served holds the server's files and
    // manifest, and main is the install folder the registry points to.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = Scratch() / info->name();
        fs::remove_all(folder);
        fs::create_directories(folder / "served");
        fs::create_directories(folder / "main");
        std::ofstream(folder / "served" / "libkeelbox.so") << "newer library";
        std::ofstream(folder / "served" / "Bank.db") << "bank codes";
        std::ofstream(folder / "served" / "manifest") << "libkeelbox.so 1.3.2.7\nBank.db 1\n";
        const std::string registry = (folder / "registry.db").string();
        // The variable is set before OpenDefault so that the store opens this test's own registry
        // file.
        setenv("WARDBANK_REGISTRY", registry.c_str(), 1);
        store = platform::registry::Store::OpenDefault();
        ASSERT_TRUE(store);
        Register("Setup.exe", "1.3.2.6");
        Register("libkeelbox.so", "1.3.2.6");
    }

    // Creates or opens the NB product key for name and writes Dir and Ver. An ASSERT inside a
    // helper only returns from the helper, so a failure is recorded but the caller continues.
    void Register(const std::string& name, const std::string& version) {
        auto key = store->OpenKey("Software\\PATCHDESK\\NB\\" + name, true);
        ASSERT_TRUE(key && key->WriteText("Dir", (folder / "main").string() + "/") &&
                    key->WriteText("Ver", version));
    }

    // Starts upgradehost serving the served folder with its manifest and logging to host.log.
    // Extra switches are appended after these.
    bool StartHost(std::vector<std::string> extra) {
        std::vector<std::string> args = {"--folder",   (folder / "served").string(),
                                         "--manifest", (folder / "served" / "manifest").string(),
                                         "--log",      (folder / "host.log").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return host.Start(WB_PROGRAM_DIR "/upgradehost", args);
    }

    fs::path folder;
    std::unique_ptr<platform::registry::Store> store;
    wbtest::HostProcess host;
};

TEST_F(UpgradeHostRun, NewerFilesAreDownloadedAndListed) {
    ASSERT_TRUE(StartHost({}));
    // StartUpgrade gives 1 after this download. Further below it gives 2 when nothing is newer.
    EXPECT_EQ(StartUpgrade("NB", "abc"), 1);
    EXPECT_EQ(Read(folder / "main" / "Upgrade" / "libkeelbox.so"), "newer library");
    EXPECT_EQ(Read(folder / "main" / "Upgrade" / "Bank.db"), "bank codes");
    const std::string ini = Read(folder / "main" / "Upgrade.ini");
    // Each line of Upgrade.ini is 45 bytes: a 30-character name field, a 13-character version
    // field and CRLF. Two downloaded files make 90 bytes.
    EXPECT_EQ(ini.size(), 90u);
    EXPECT_EQ(ini.substr(0, 45), "libkeelbox.so                 1.3.2.7      \r\n");
    EXPECT_NE(Read(folder / "main" / "Upgrade.Log").find("LOGIN OK..."), std::string::npos);
    const std::string log = Read(folder / "host.log");
    // The installed names reach the server upper-cased, with LIBKEELBOX.SO before SETUP.EXE, which
    // is not the order they were registered in.
    EXPECT_NE(log.find("login request S       abcNB<LIBKEELBOX.SO:1.3.2.6><SETUP.EXE:1.3.2.6>"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("acknowledgement Y"), std::string::npos);
    // Once installed, nothing is newer.
    Register("libkeelbox.so", "1.3.2.7");
    Register("Bank.db", "1");
    // With both files registered at the served versions, StartUpgrade and Login both give 2.
    EXPECT_EQ(StartUpgrade("NB", "abc"), 2);
    EXPECT_EQ(Login("NB", "abc"), 2);
}

// Signing, the server sends its signed manifest as one more file of the download, and it
// holds the digests of exactly the files that came.
TEST_F(UpgradeHostRun, ASigningServerSendsItsManifestWithTheDownload) {
    std::string error;
    // A fresh key pair: the private PEM goes to a file for --sign, and the public half verifies
    // what arrives.
    const auto keys = upgrade::signature::GenerateKeyPair(&error);
    ASSERT_TRUE(keys) << error;
    std::ofstream(folder / "vendor.key") << keys->privatePem;
    ASSERT_TRUE(StartHost({"--sign", (folder / "vendor.key").string(), "--serial", "5"}));
    EXPECT_EQ(StartUpgrade("NB", "abc"), 1);
    const fs::path upgrade = folder / "main" / "Upgrade";
    const auto manifest = upgrade::signature::VerifyManifest(
        Read(upgrade / upgrade::signature::kManifestFileName), keys->publicBase64, &error);
    ASSERT_TRUE(manifest) << error;
    EXPECT_EQ(manifest->serial, 5u);
    // Exactly the two served files are listed, no more.
    ASSERT_EQ(manifest->files.size(), 2u);
    for (const char* name : {"libkeelbox.so", "Bank.db"}) {
        const auto* entry = manifest->Find(name);
        ASSERT_TRUE(entry) << name;
        EXPECT_EQ(entry->sha256, upgrade::signature::FileSha256(upgrade / name)) << name;
    }
    EXPECT_EQ(manifest->Find("libkeelbox.so")->version, "1.3.2.7");
}

TEST_F(UpgradeHostRun, EveryWayTheServerEndsGivesItsResult) {
    struct Case {
        std::vector<std::string> switches;
        bool checkOnly;
        int result;
    };
    // Each case gives the server switches, whether to call Login (a check only) or StartUpgrade,
    // and the expected result. A plain server gives 18 to Login; --announce-extra 1 gives 17, a
    // denied user 10, and --refuse 12.
    const std::vector<Case> cases = {
        {{}, true, 18},
        {{"--announce-extra", "1"}, false, 17},
        {{"--deny-user", "abc"}, false, 10},
        {{"--refuse"}, false, 12},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(StartHost(c.switches));
        const int result = c.checkOnly ? Login("NB", "abc") : StartUpgrade("NB", "abc");
        EXPECT_EQ(result, c.result) << (c.switches.empty() ? "" : c.switches[0]);
        // Stopped after each case because the ports are fixed and the next host must bind them
        // again.
        host.Stop();
    }
    // Without an answer, 21 seconds of silence end the run.
    ASSERT_TRUE(StartHost({"--silent"}));
    // 13 is the result when the server never answers, and the client's log names the timeout.
    EXPECT_EQ(StartUpgrade("NB", "abc"), 13);
    EXPECT_NE(Read(folder / "main" / "Upgrade.Log").find("Socket Time Out"), std::string::npos);
}

}  // namespace
