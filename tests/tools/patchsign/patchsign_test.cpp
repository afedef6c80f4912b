// patchsign as a vendor runs it: a key pair, then a release folder signed with it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/upgrade/apply/scratch.h"
#include "upgrade/signature/signed_manifest.h"

namespace {

namespace fs = std::filesystem;
using namespace upgrade::signature;

// Reads the whole file as bytes; a file that cannot be opened reads as an empty string.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the built patchsign binary through the shell with all output discarded and returns its exit
// status. Arguments are pasted in unquoted, so paths containing spaces would split.
int Patchsign(const std::string& arguments) {
    const std::string command =
        std::string(WB_PROGRAM_DIR) + "/patchsign " + arguments + " >/dev/null 2>&1";
    return WEXITSTATUS(std::system(command.c_str()));
}

class PatchsignTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts from a fresh scratch folder holding an empty release subfolder.
        folder_ = wbtest::FreshFolder("patchsign");
        fs::create_directories(folder_ / "release");
    }
    fs::path folder_;
};

TEST_F(PatchsignTest, SignsTheFilesTheManifestNamesWithTheirDigests) {
    const std::string key = (folder_ / "vendor.key").string();
    const std::string pub = (folder_ / "upgrade.pub").string();
    ASSERT_EQ(Patchsign("keygen " + key + " " + pub), 0);
    // The private key file must be readable and writable by its owner only: the permission bits
    // masked to 0777 must be 0600.
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A key is never overwritten.
    EXPECT_NE(Patchsign("keygen " + key + " " + (folder_ / "other.pub").string()), 0);

    const fs::path release = folder_ / "release";
    std::ofstream(release / "libnumcheck.so", std::ios::binary) << "new component";
    // Each manifest line gives a file name and the version it is signed with.
    std::ofstream(release / "manifest") << "libnumcheck.so 1.3.2.7\n";
    ASSERT_EQ(Patchsign("sign --key " + key + " --folder " + release.string() + " --manifest " +
                        (release / "manifest").string() + " --serial 7"),
              0);
    std::string error;
    // The signed manifest written into the release folder is checked against the public key that
    // keygen wrote. On failure, error is printed with the assertion.
    const auto manifest = VerifyManifest(Read(release / kManifestFileName), Read(pub), &error);
    ASSERT_TRUE(manifest) << error;
    EXPECT_EQ(manifest->serial, 7u);
    ASSERT_EQ(manifest->files.size(), 1u);
    EXPECT_EQ(manifest->files[0].name, "libnumcheck.so");
    // 13 is the length of "new component".
    EXPECT_EQ(manifest->files[0].size, 13u);
    EXPECT_EQ(manifest->files[0].version, "1.3.2.7");
    EXPECT_EQ(manifest->files[0].sha256, FileSha256(release / "libnumcheck.so"));

    // Without a manifest, a file with no version resource cannot be signed.
    EXPECT_NE(Patchsign("sign --key " + key + " --folder " + release.string() + " --serial 8"), 0);
    EXPECT_NE(Patchsign("sign --key " + key + " --folder " + release.string()), 0);  // no serial
}

}  // namespace
