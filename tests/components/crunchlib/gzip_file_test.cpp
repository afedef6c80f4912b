/*
 * CompressFile and DecompressFile are checked against oracles outside the code under test: zlib's
 * gz reader and writer, and the gzip command when it exists. Each test runs in the fixture's fresh
 * working folder, so Listing() exposes any temporary or partial file either function leaves
 * behind. Round trips use empty, one-byte, 64 KiB and multi-megabyte inputs. Other tests cover
 * multi-member input, corrupt or cut input that must leave an existing target untouched, an output
 * ceiling, and targets that cannot be written.
 */
#include "components/crunchlib/gzip_file.h"

#include "tests/components/crunchlib/crunch_fixture.h"

namespace keelbox::crunch::testing {
namespace {

using GzipFile = CrunchTest;

TEST_F(GzipFile, RoundTripsEmptySmallAndMultiMegabyteFiles) {
    // Random and text-like samples of the same size give one input deflate barely shrinks and one
    // it shrinks well.
    const std::string samples[] = {
        "",
        "A",
        Sample(5 * 1024 * 1024, false, 1),
        Sample(5 * 1024 * 1024, true, 2),
        Sample(64 * 1024, false, 3),  // exactly one block
    };
    // The same four names are reused on every round, so the copy needs overwrite_existing once
    // batchedi.gz exists from the round before.
    for (const std::string& data : samples) {
        SCOPED_TRACE(data.size());
        Write("SEND.TMP", data);
        ASSERT_TRUE(CompressFile("SEND.TMP", "SEND.TMZ"));
        EXPECT_EQ(GunzipWithZlib("SEND.TMZ"), data);
        fs::copy_file("SEND.TMZ", "batchedi.gz", fs::copy_options::overwrite_existing);
        ASSERT_TRUE(DecompressFile("batchedi.gz", "batchedi"));
        EXPECT_EQ(Read("batchedi"), data);
    }
    // After all five rounds only the four named files are present, so neither function left a
    // temporary file.
    EXPECT_EQ(Listing(),
              (std::vector<std::string>{"SEND.TMP", "SEND.TMZ", "batchedi", "batchedi.gz"}));
}

TEST_F(GzipFile, GzipCommandReadsWhatWeWriteAndWeReadWhatItWrites) {
    // A missing gzip command skips the test instead of failing it.
    if (!HaveGzipCommand()) GTEST_SKIP() << "no gzip command";
    // The extra 17 bytes keep the size off any power-of-two boundary.
    const std::string data = Sample(3 * 1024 * 1024 + 17, true, 4);
    Write("SEND.TMP", data);
    ASSERT_TRUE(CompressFile("SEND.TMP", "SEND.TMZ"));
    // gzip -t checks the stored CRC and length before the data is decompressed.
    ASSERT_EQ(std::system("gzip -t SEND.TMZ && gzip -dc < SEND.TMZ > fromgzip.txt"), 0);
    EXPECT_EQ(Read("fromgzip.txt"), data);

    // The host's deflate stream at level 9 differs from ours, so DecompressFile is tested on bytes
    // it did not produce.
    ASSERT_EQ(std::system("gzip -9c < SEND.TMP > host.gz"), 0);
    ASSERT_TRUE(DecompressFile("host.gz", "host"));
    EXPECT_EQ(Read("host"), data);
    // A member with the original name stored in its header, as gzip writes for a named file.
    ASSERT_EQ(std::system("cp SEND.TMP named && gzip -f named"), 0);
    // gzip -f replaces the file "named" with "named.gz", whose header carries the stored name that
    // DecompressFile must step over.
    ASSERT_TRUE(DecompressFile("named.gz", "named"));
    EXPECT_EQ(Read("named"), data);
}

TEST_F(GzipFile, EveryMemberOfAMultiMemberFileIsDecompressed) {
    // The empty part still becomes a whole member with a header and a trailer, and must add
    // nothing to the output.
    const std::string parts[] = {"first part\r\n", "", Sample(200000, false, 5), "last\r\n"};
    std::string joined, expected;
    for (const std::string& p : parts)
        joined += GzipWithZlib(p), expected += p;
    Write("batchedi.gz", joined);
    ASSERT_TRUE(DecompressFile("batchedi.gz", "batchedi"));
    EXPECT_EQ(Read("batchedi"), expected);
}

// Before each case the target is written with "previous content"; after the refused call it must
// hold the same text, and no other file may appear.
TEST_F(GzipFile, BadInputFailsAndKeepsTheTargetAsItWas) {
    const std::string data = Sample(300000, false, 6);
    const std::string good = GzipWithZlib(data);
    std::string flipped = good;
    flipped[flipped.size() / 2] ^= 0x55;
    std::string badCrc = good;
    // Counting back from the end, the last eight bytes are the CRC32 and then the length, so size
    // - 6 falls inside the CRC.
    badCrc[badCrc.size() - 6] ^= 0x01;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"not gzip", "plain text, not compressed\r\n"},
        {"zlib wrapper instead of gzip", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)},
        {"corrupt deflate data", flipped},
        {"wrong checksum", badCrc},
        {"header only", good.substr(0, 10)},
        {"truncated in the data", good.substr(0, good.size() / 2)},
        {"truncated trailer", good.substr(0, good.size() - 4)},
        {"garbage after the member", good + "garbage"},
        {"zero padding after the member", good + std::string(16, '\0')},
        {"second member truncated", good + good.substr(0, 30)},
    };
    // Trailing bytes of any kind after a complete member are refused, zero padding and a cut
    // second member included, as is a zlib stream that is not wrapped as gzip.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("batchedi.gz", c.bytes);
        Write("batchedi", "previous content");
        EXPECT_FALSE(DecompressFile("batchedi.gz", "batchedi"));
        EXPECT_EQ(Read("batchedi"), "previous content");
        EXPECT_EQ(Listing(), (std::vector<std::string>{"batchedi", "batchedi.gz"}));
    }
}

TEST_F(GzipFile, OutputAboveTheCeilingIsRefused) {
    Write("batchedi.gz", GzipWithZlib(std::string(1 << 20, '0')));
    // 1 MiB of output against a ceiling one byte lower is refused, and no target or temporary file
    // is left. The same call with a ceiling of exactly 1 << 20 succeeds, so the ceiling is
    // inclusive.
    EXPECT_FALSE(DecompressFile("batchedi.gz", "batchedi", (1 << 20) - 1));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"batchedi.gz"}));
    EXPECT_TRUE(DecompressFile("batchedi.gz", "batchedi", 1 << 20));
}

TEST_F(GzipFile, MissingInputOrUnwritableTargetFails) {
    EXPECT_FALSE(CompressFile("MISSING.TMP", "MISSING.TMZ"));
    EXPECT_FALSE(DecompressFile("missing.gz", "missing"));
    Write("SEND.TMP", "data");
    // A target inside a folder that does not exist cannot be created.
    EXPECT_FALSE(CompressFile("SEND.TMP", folder_ / "no-such-folder" / "SEND.TMZ"));
    // A folder holding the target name must make compression fail, and it must still be a folder
    // afterwards.
    fs::create_directory("SEND.TMZ");  // a folder stands where the file would go
    EXPECT_FALSE(CompressFile("SEND.TMP", "SEND.TMZ"));
    EXPECT_TRUE(fs::is_directory("SEND.TMZ"));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"SEND.TMP", "SEND.TMZ"}));
}

// A file already named SEND.TMZ.part0 must keep its content while compression still writes
// SEND.TMZ correctly.
TEST_F(GzipFile, ExistingTemporaryNameIsNotTouched) {
    Write("SEND.TMZ.part0", "someone else's file");
    Write("SEND.TMP", "data");
    ASSERT_TRUE(CompressFile("SEND.TMP", "SEND.TMZ"));
    EXPECT_EQ(Read("SEND.TMZ.part0"), "someone else's file");
    EXPECT_EQ(GunzipWithZlib("SEND.TMZ"), "data");
}

}  // namespace
}  // namespace keelbox::crunch::testing
