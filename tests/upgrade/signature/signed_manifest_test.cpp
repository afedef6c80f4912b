// The vendor's signed manifest: what it signs, and every way a forged or damaged one is refused.
#include "upgrade/signature/signed_manifest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using namespace upgrade::signature;

// Sixty-four hex characters, the length of a SHA-256 digest. The content is arbitrary, because the
// sample files are never read.
const std::string kDigest(64, 'a');

// The manifest has product Wardbank, serial 42, and two file lines giving name, size, digest and
// version.
TManifest Sample() {
    return {"Wardbank",
            42,
            {{"libnumcheck.so", 1234, kDigest, "1.3.2.7"},
             {"wardbank", 99, std::string(64, '0'), "1.3.2.7"}}};
}

TEST(SignedManifest, ASignedManifestVerifiesWithItsKeyAndReadsBack) {
    std::string error;
    const auto keys = GenerateKeyPair(&error);
    ASSERT_TRUE(keys) << error;
    EXPECT_EQ(keys->publicBase64.size(), 44u);
    const auto file = SignManifest(Sample(), keys->privatePem, &error);
    ASSERT_TRUE(file) << error;
    // A trailing newline after the base64 key is tolerated.
    const auto manifest = VerifyManifest(*file, keys->publicBase64 + "\n", &error);
    ASSERT_TRUE(manifest) << error;
    EXPECT_EQ(manifest->product, "Wardbank");
    EXPECT_EQ(manifest->serial, 42u);
    ASSERT_EQ(manifest->files.size(), 2u);
    EXPECT_EQ(manifest->Find("libnumcheck.so")->size, 1234u);
    EXPECT_EQ(manifest->Find("libnumcheck.so")->version, "1.3.2.7");
    // Find returns null for a name that is not listed.
    EXPECT_EQ(manifest->Find("other"), nullptr);
}

TEST(SignedManifest, ForgedOrDamagedManifestsAreRefused) {
    std::string error;
    const auto keys = GenerateKeyPair(&error);
    const auto other = GenerateKeyPair(&error);
    ASSERT_TRUE(keys && other);
    const std::string good = *SignManifest(Sample(), keys->privatePem, &error);
    const std::string signatureLine = good.substr(good.rfind("signature "));
    // Replaces the first occurrence of from in the signed text, so the signature no longer covers
    // the result. from must occur in the text, or replace throws std::out_of_range on the npos
    // position.
    auto changed = [&](std::string from, std::string to) {
        std::string file = good;
        file.replace(file.find(from), from.size(), to);
        return file;
    };
    struct Case {
        const char* what;
        std::string file;
        std::string key;
    } cases[] = {
        {"signed with another key", good, other->publicBase64},
        {"a size changed after signing", changed("1234", "1235"), keys->publicBase64},
        {"the serial of an older set", changed("serial 42", "serial 41"), keys->publicBase64},
        {"no signature", good.substr(0, good.rfind("signature ")), keys->publicBase64},
        {"cut short", good.substr(0, good.size() - 10), keys->publicBase64},
        {"a line added after the signature", good + "file x 1 " + kDigest + " 1\n",
         keys->publicBase64},
        {"a malformed key", good, "not base64"},
        {"an empty file", "", keys->publicBase64},
    };
    // error is cleared first, so a message left from an earlier case cannot satisfy the check that
    // a reason is given.
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(VerifyManifest(c.file, c.key, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// ParseManifestBody reads the unsigned body: a product line, exactly one serial line, then file
// lines of name, size, 64-hex digest and version.
TEST(SignedManifest, OnlyPlainWellFormedLinesAreRead) {
    const std::string file = "file a.so 1 " + kDigest + " 1.0\n";
    struct Case {
        std::string body;
        bool read;
    } cases[] = {
        {"product Wardbank\nserial 1\n" + file, true},
        {"product Wardbank\nserial 1\nfile ../a.so 1 " + kDigest + " 1.0\n", false},
        {"product Wardbank\nserial 1\nfile sub/a.so 1 " + kDigest + " 1.0\n", false},
        {"product Wardbank\nserial 1\nfile .. 1 " + kDigest + " 1.0\n", false},
        {"product Wardbank\nserial 1\nfile a.so -1 " + kDigest + " 1.0\n", false},
        {"product Wardbank\nserial 1\nfile a.so 1 " + std::string(64, 'G') + " 1.0\n", false},
        {"product Wardbank\nserial 1\nfile a.so 1 " + kDigest + " 1.0 extra\n", false},
        {"product Wardbank\nserial 1\n" + file + file, false},  // listed twice
        {"product Wardbank\n" + file, false},                   // no serial
        {"product Wardbank\nserial 1\nserial 2\n", false},
        {"product Wardbank\nserial 1", false},  // the last line has no end
        {"product Wardbank\nserial 99999999999999999999\n", false},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(ParseManifestBody(c.body, &error).has_value(), c.read) << c.body << error;
    }
}

TEST(SignedManifest, FileDigestIsTheSha256OfTheBytes) {
    const std::string path = std::string(WB_BINARY_DIR) + "/signature_digest_sample";
    std::ofstream(path, std::ios::binary) << "abc";
    // The expected value is the well-known SHA-256 of "abc", in lower-case hex.
    EXPECT_EQ(FileSha256(path), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A file that cannot be opened gives no value rather than a digest.
    EXPECT_FALSE(FileSha256(path + ".missing"));
}

}  // namespace
