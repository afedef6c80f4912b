// With the vendor's key in the program folder only a signed download is installed; a refused
// one is removed whole, said once to the clerk and logged with the check that failed.

#include "client/main/upgrade_guard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <filesystem>
#include <fstream>

#include "client/main/scripted_messages.h"
#include "tests/upgrade/apply/scratch.h"
#include "upgrade/signature/download_check.h"
#include "upgrade/signature/signed_manifest.h"

namespace {

namespace fs = std::filesystem;
using namespace wardbank;
using namespace upgrade::signature;

// Each test starts with a fresh program folder holding an empty Upgrade folder, an in-memory
// registry and a newly generated key pair.
class UpgradeGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = wbtest::FreshFolder("upgrade_guard");
        fs::create_directories(folder_ / "Upgrade");
        registry_ = platform::registry::Store::OpenInMemory();
        std::string error;
        keys_ = *GenerateKeyPair(&error);
    }

    // A download of one newer component, its manifest signed with the key.
    void Download(const std::string& privatePem, std::uint64_t serial) {
        // The component's hash is taken from the bytes just written, so the manifest always
        // matches the file and only the signature can get the download refused.
        std::ofstream(folder_ / "Upgrade" / "libnumcheck.so", std::ios::binary) << "new";
        TManifest manifest{"Wardbank",
                           serial,
                           {{"libnumcheck.so", 3,
                             *FileSha256(folder_ / "Upgrade" / "libnumcheck.so"), "1.3.2.7"}}};
        std::string error;
        // Signing with a private key other than the shipped one's partner yields a manifest the
        // shipped key must reject.
        std::ofstream(folder_ / "Upgrade" / kManifestFileName, std::ios::binary)
            << *SignManifest(manifest, privatePem, &error);
    }
    // The public key goes into the program folder in base64 with a trailing newline; a test that
    // skips this runs with no key at all.
    void ShipKey() { std::ofstream(folder_ / kPublicKeyFileName) << keys_.publicBase64 << "\n"; }

    bool Accept() {
        // Error lines reach log_ with a "! " prefix, so a test can tell a logged failure from an
        // ordinary line.
        const UpgradeGuardContext context{
            *registry_, messages_, QString::fromStdString(folder_.string()),
            [this](const QString& line, bool error) { log_ << (error ? "! " : "") + line; }};
        return AcceptDownload(context);
    }
    std::string Serial() {
        auto key = registry_->OpenKey("Software\\PATCHDESK\\NB", false);
        // An empty result means no serial was recorded, whether the key or the value is missing.
        return key ? key->ReadText(kSignedSerialValue).value_or("") : "";
    }

    fs::path folder_;
    std::unique_ptr<platform::registry::Store> registry_;
    ScriptedMessages messages_;
    QStringList log_;
    TKeyPair keys_;
};

TEST_F(UpgradeGuardTest, ASignedDownloadIsInstalledAndItsSerialKept) {
    ShipKey();
    Download(keys_.privatePem, 9);
    EXPECT_TRUE(Accept());
    // The accepted manifest's serial 9 is stored as the text "9".
    EXPECT_EQ(Serial(), "9");
    EXPECT_TRUE(messages_.boxes.empty());
    EXPECT_TRUE(fs::exists(folder_ / "Upgrade" / "libnumcheck.so"));
}

TEST_F(UpgradeGuardTest, AForeignSignatureRemovesTheDownloadAndSaysSo) {
    ShipKey();
    std::string error;
    // A second, unrelated key pair signs the manifest, so the signature check is what fails.
    Download(GenerateKeyPair(&error)->privatePem, 9);
    EXPECT_FALSE(Accept());
    EXPECT_TRUE(fs::is_empty(folder_ / "Upgrade"));
    ASSERT_EQ(messages_.boxes.size(), 1u);
    EXPECT_EQ(messages_.boxes[0].text, UpgradeRefusedText());
    ASSERT_EQ(log_.size(), 1);
    EXPECT_TRUE(log_[0].startsWith("! ") &&
                log_[0].contains(QStringLiteral("서명이 맞지 않습니다")))
        << log_[0].toStdString();
    // A refused download leaves no serial behind.
    EXPECT_EQ(Serial(), "");
}

// Once the vendor's next key has replaced the key file, only the next key's sets are taken.
TEST_F(UpgradeGuardTest, AfterTheKeyIsRotatedOnlyTheNewKeySigns) {
    const TKeyPair old = keys_;
    std::string error;
    // keys_ is replaced before ShipKey, so the key file holds only the new public key while old
    // still signs the first download.
    keys_ = *GenerateKeyPair(&error);
    ShipKey();

    Download(old.privatePem, 10);
    EXPECT_FALSE(Accept());
    EXPECT_TRUE(fs::is_empty(folder_ / "Upgrade"));

    // Download rewrites both files into the folder the refusal emptied; the same serial 10 is then
    // accepted because the refusal recorded none.
    Download(keys_.privatePem, 10);
    EXPECT_TRUE(Accept());
    EXPECT_EQ(Serial(), "10");
}

TEST_F(UpgradeGuardTest, WithoutTheKeyDownloadsAreInstalledAsTheyCome) {
    // Without ShipKey the key file is absent, and the download is accepted with no box shown.
    Download(keys_.privatePem, 9);
    EXPECT_TRUE(Accept());
    EXPECT_TRUE(messages_.boxes.empty());
    EXPECT_TRUE(fs::exists(folder_ / "Upgrade" / "libnumcheck.so"));
}

}  // namespace
