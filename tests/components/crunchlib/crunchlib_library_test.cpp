// The staged shared library, loaded by name and called through its C export exactly as the
// communications library calls it: bare names in the working folder.
#include <QLibrary>

#include "interfaces/crunchlib.h"
#include "tests/components/crunchlib/crunch_fixture.h"

namespace keelbox::crunch::testing {
namespace {

using ZipUnzipFn = int (*)(int, int, const char*);

// Each test gets the fixture's fresh working folder first and then loads the staged library, so
// the bare names passed to ZipUnzip resolve inside that folder. The ASSERTs end the test before a
// failed load or a null export could be called.
class CrunchLibrary : public CrunchTest {
protected:
    void SetUp() override {
        CrunchTest::SetUp();
        library_.setFileName(WB_PROGRAM_DIR "/libcrunchlib.so");
        ASSERT_TRUE(library_.load()) << library_.errorString().toStdString();
        zipUnzip_ = reinterpret_cast<ZipUnzipFn>(library_.resolve("ZipUnzip"));
        ASSERT_NE(zipUnzip_, nullptr);
    }
    QLibrary library_;
    ZipUnzipFn zipUnzip_ = nullptr;
};

TEST_F(CrunchLibrary, SendFileCompressesAndReceivedBodyDecompresses) {
    const std::string data = Sample(1024 * 1024, true, 8);
    Write("SEND.TMP", data);
    // Compression writes the input name with its final character turned into Z beside the input;
    // the result is checked with zlib's reader, not with the library.
    EXPECT_NE(zipUnzip_(0, CRUNCHLIB_COMPRESS, "SEND.TMP"), CRUNCHLIB_FAILED);
    EXPECT_EQ(GunzipWithZlib("SEND.TMZ"), data);

    // Decompression needs a name ending in ".gz" and writes the name without it, so the compressed
    // file is renamed first.
    fs::rename("SEND.TMZ", "batchedi.gz");
    EXPECT_NE(zipUnzip_(0, CRUNCHLIB_DECOMPRESS, "batchedi.gz"), CRUNCHLIB_FAILED);
    EXPECT_EQ(Read("batchedi"), data);
}

// Each failure is compared with the literal -1: a body that is not gzip (which must leave no
// output), a missing input, a null name and the unknown mode 0.
TEST_F(CrunchLibrary, FailuresReturnMinusOne) {
    Write("batchedi.gz", "not compressed");
    EXPECT_EQ(zipUnzip_(0, CRUNCHLIB_DECOMPRESS, "batchedi.gz"), -1);
    EXPECT_FALSE(fs::exists("batchedi"));
    EXPECT_EQ(zipUnzip_(0, CRUNCHLIB_COMPRESS, "SEND.TMP"), -1);
    EXPECT_EQ(zipUnzip_(0, CRUNCHLIB_COMPRESS, nullptr), -1);
    EXPECT_EQ(zipUnzip_(0, 0, "batchedi.gz"), -1);
}

}  // namespace
}  // namespace keelbox::crunch::testing
