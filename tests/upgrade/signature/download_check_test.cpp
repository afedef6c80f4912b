// A downloaded set is installed only when it is the vendor's, whole, newer and not replayed.
#include "upgrade/signature/download_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "tests/upgrade/apply/scratch.h"
#include "upgrade/signature/signed_manifest.h"

namespace {

namespace fs = std::filesystem;
using namespace upgrade::signature;

// Each test gets a scratch folder and two key pairs. keys_ is the only key Check trusts, and
// other_ signs the forgeries.
class DownloadCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = wbtest::FreshFolder("download_check");
        std::string error;
        keys_ = *GenerateKeyPair(&error);
        other_ = *GenerateKeyPair(&error);
    }

    // The server's download: the files, and the manifest signed over them with the given
    // lines (name → version), serial and key.
    void Download(const std::map<std::string, std::string>& files,
                  const std::map<std::string, std::string>& versions, std::uint64_t serial,
                  const std::string& privatePem) {
        // The folder is emptied first, so each call builds a set from nothing; the case loop
        // relies on this.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const auto& [name, bytes] : files)
            std::ofstream(folder_ / name, std::ios::binary) << bytes;
        TManifest manifest{"Wardbank", serial, {}};
        for (const auto& [name, version] : versions) {
            // A version line whose file is not in the set is signed over the bytes "elsewhere".
            // Its size and digest then describe a file that is absent from the folder.
            const std::string bytes = files.count(name) ? files.at(name) : "elsewhere";
            // FileSha256 reads from disk, so each file's bytes go through a scratch .sample file.
            // That file is removed before the manifest is written, so it never appears as an
            // unlisted file.
            std::ofstream(folder_ / ".sample", std::ios::binary) << bytes;
            manifest.files.push_back(
                {name, bytes.size(), *FileSha256(folder_ / ".sample"), version});
        }
        fs::remove(folder_ / ".sample");
        std::string error;
        std::ofstream(folder_ / kManifestFileName, std::ios::binary)
            << *SignManifest(manifest, privatePem, &error);
    }

    TDownloadResult Check(std::uint64_t lastSerial = 3) {
        TDownloadCheck check{keys_.publicBase64, lastSerial, [](const std::string& name) {
                                 return name == "libnumcheck.so"
                                            ? std::optional<std::string>("1.3.2.6")
                                            : std::nullopt;
                             }};
        return CheckDownload(folder_, check);
    }

    fs::path folder_;
    TKeyPair keys_, other_;
};

TEST_F(DownloadCheckTest, ASignedNewerSetIsAccepted) {
    Download({{"libnumcheck.so", "new"}}, {{"libnumcheck.so", "1.3.2.7"}}, 4, keys_.privatePem);
    const TDownloadResult result = Check();
    EXPECT_EQ(result.verdict, TDownloadVerdict::Accepted) << result.detail;
    EXPECT_EQ(result.serial, 4u);
    // The same set again, as after an install that did not finish.
    EXPECT_EQ(Check(4).verdict, TDownloadVerdict::Accepted);
}

TEST_F(DownloadCheckTest, EveryForgedOrDamagedSetIsRefused) {
    const std::map<std::string, std::string> one{{"libnumcheck.so", "new"}};
    const std::map<std::string, std::string> newer{{"libnumcheck.so", "1.3.2.7"}};
    // Each case rebuilds the folder through make and names the one verdict it must produce.
    struct Case {
        const char* what;
        std::function<void()> make;
        TDownloadVerdict verdict;
    } cases[] = {
        {"unsigned",
         [&] {
             Download(one, newer, 4, keys_.privatePem);
             // The files and the signing are left as they were; only the manifest file is taken
             // away.
             fs::remove(folder_ / kManifestFileName);
         },
         TDownloadVerdict::NoManifest},
        {"signed with another key", [&] { Download(one, newer, 4, other_.privatePem); },
         TDownloadVerdict::BadSignature},
        {"one byte of a file changed",
         [&] {
             Download(one, newer, 4, keys_.privatePem);
             // "nex" differs from "new" only in its last byte and has the same size, so only the
             // digest can tell them apart.
             std::ofstream(folder_ / "libnumcheck.so", std::ios::binary) << "nex";
         },
         TDownloadVerdict::Changed},
        {"a file not in the manifest",
         [&] {
             // patchapply is written to the folder but is not in the version map, so the manifest
             // does not list it.
             Download({{"libnumcheck.so", "new"}, {"patchapply", "evil"}}, newer, 4,
                      keys_.privatePem);
         },
         TDownloadVerdict::NotListed},
        {"a listed newer file missing",
         [&] {
             // libkeelbox.so is listed as newer than the not-installed state, but its bytes are
             // not in the folder.
             Download(one, {{"libnumcheck.so", "1.3.2.7"}, {"libkeelbox.so", "1.3.2.7"}}, 4,
                      keys_.privatePem);
         },
         TDownloadVerdict::Withheld},
        {"an older version",
         [&] {
             Download(one, {{"libnumcheck.so", "1.3.2.5"}}, 4, keys_.privatePem);
         },
         TDownloadVerdict::Downgrade},
        {"a replayed earlier set", [&] { Download(one, newer, 2, keys_.privatePem); },
         TDownloadVerdict::Replayed},
        {"a truncated manifest",
         [&] {
             Download(one, newer, 4, keys_.privatePem);
             // Cutting 20 bytes from the end falls inside the trailing signature line, and this is
             // reported as a bad signature.
             fs::resize_file(folder_ / kManifestFileName,
                             fs::file_size(folder_ / kManifestFileName) - 20);
         },
         TDownloadVerdict::BadSignature},
        {"a manifest line with a path",
         [&] {
             // A name with a path part is refused while the signed manifest is read, and that
             // refusal also comes back as BadSignature.
             Download({{"libnumcheck.so", "new"}}, {{"../libnumcheck.so", "1.3.2.7"}}, 4,
                      keys_.privatePem);
         },
         TDownloadVerdict::BadSignature},
    };
    // Besides these cases, a serial of 2 below the last serial 3 must be reported as a replay.
    for (const Case& c : cases) {
        c.make();
        const TDownloadResult result = Check();
        EXPECT_EQ(result.verdict, c.verdict) << c.what << ": " << result.detail;
        // Each refused case must also give text that differs from the text of the accepted
        // verdict.
        EXPECT_STRNE(VerdictText(result.verdict), VerdictText(TDownloadVerdict::Accepted))
            << c.what;
    }
}

}  // namespace
