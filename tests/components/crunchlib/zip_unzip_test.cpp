/*
 * The name rules that turn an input name into an output name are checked first, along with the
 * CP949-to-path conversion. After that comes RunZipUnzip as a whole call. On compression the final
 * character of the extension becomes Z. On decompression a ".gz" suffix, in any case, is stripped,
 * and the output lands beside the input. The call tests use the fixture's fresh working folder, so
 * each refusal can be shown to leave the listing exactly as it was.
 */
#include "components/crunchlib/zip_unzip.h"

#include "platform/text/cp949.h"
#include "tests/components/crunchlib/crunch_fixture.h"

namespace keelbox::crunch::testing {
namespace {

// A final lowercase letter becomes 'z' and any other final byte becomes 'Z', so "DOC.001" gives
// "DOC.00Z". A name is refused when the last path part has no non-empty extension, when the result
// would equal the input, or when the final character is a multibyte one.
TEST(CrunchNames, CompressedName) {
    const struct {
        const char* name;
        const char* compressed;  // empty when refused
    } cases[] = {
        {"SEND.TMP", "SEND.TMZ"},
        {"send.tmp", "send.tmz"},
        {"/data/out/SEND.TMP", "/data/out/SEND.TMZ"},
        {"out.d/DOC.001", "out.d/DOC.00Z"},
        {"a.b", "a.z"},
        {"a.B", "a.Z"},
        {"보고서.TMP", "보고서.TMZ"},
        {"SEND", ""},        // no extension
        {"out.d/SEND", ""},  // the dot belongs to the folder
        {"SEND.", ""},       // empty extension
        {".profile", ""},    // hidden file, no extension
        {"SEND.TMZ", ""},    // would compress onto itself
        {"batchedi.gz", ""},
        {"보고서.한글", ""},  // the final character is not a letter that can become Z
        {"out/", ""},
        {"", ""},
    };
    // value_or("") turns a refusal into the empty string the table expects.
    for (const auto& c : cases)
        EXPECT_EQ(CompressedName(c.name).value_or(""), c.compressed) << c.name;
}

// Exactly one ".gz", matched without regard to case, is removed, so "a.gz.gz" gives "a.gz". Names
// whose last part would be empty or only a dot are refused.
TEST(CrunchNames, DecompressedName) {
    const struct {
        const char* name;
        const char* decompressed;  // empty when refused
    } cases[] = {
        {"batchedi.gz", "batchedi"},
        {"BATCHEDI.GZ", "BATCHEDI"},
        {"/data/result/notice.inf.Gz", "/data/result/notice.inf"},
        {"a.gz.gz", "a.gz"},
        {"batchedi", ""},
        {"batchedi.tgz", ""},
        {"batchedi.gzip", ""},
        {".gz", ""},
        {"gz", ""},
        {"/data/result/.gz", ""},
        {"/data/result/..gz", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecompressedName(c.name).value_or(""), c.decompressed) << c.name;
}

TEST(CrunchNames, PathFromCp949RefusesUnclearNames) {
    // A Korean name converted to CP949 must come back as the same UTF-8 path.
    EXPECT_TRUE(PathFromCp949(platform::text::ToCp949("보고서.TMP")) == fs::path(u8"보고서.TMP"));
    EXPECT_FALSE(PathFromCp949(""));
    // An empty name, a control character, bytes that are not CP949 and a lead byte with no trail
    // byte all give no path.
    EXPECT_FALSE(PathFromCp949("SEND\n.TMP"));
    EXPECT_FALSE(PathFromCp949("\xFF\xFF.TMP"));  // not CP949
    EXPECT_FALSE(PathFromCp949("\xB1.TMP"));      // a cut two-byte character
}

using ZipUnzipCall = CrunchTest;

TEST_F(ZipUnzipCall, CompressesBareNameIntoTmzBesideIt) {
    const std::string text = Sample(200000, true);
    Write("SEND.TMP", text);
    EXPECT_EQ(RunZipUnzip(kCompress, "SEND.TMP"), kDone);
    ASSERT_TRUE(fs::exists("SEND.TMZ"));
    EXPECT_GT(fs::file_size("SEND.TMZ"), 0u);
    // 200000 text-like bytes must shrink below 50000, which shows real compression and not just
    // stored blocks.
    EXPECT_LT(fs::file_size("SEND.TMZ"), text.size() / 4);
    EXPECT_EQ(GunzipWithZlib("SEND.TMZ"), text);
    EXPECT_EQ(Read("SEND.TMP"), text);  // the input stays
    EXPECT_EQ(Listing(), (std::vector<std::string>{"SEND.TMP", "SEND.TMZ"}));
}

// An empty input still gets a gzip header and trailer, so the output is never empty.
TEST_F(ZipUnzipCall, EmptyFileCompressesToANonEmptyFile) {
    Write("SEND.TMP", "");
    EXPECT_EQ(RunZipUnzip(kCompress, "SEND.TMP"), kDone);
    EXPECT_GT(fs::file_size("SEND.TMZ"), 0u);
    EXPECT_EQ(GunzipWithZlib("SEND.TMZ"), "");
}

TEST_F(ZipUnzipCall, DecompressesFullPathBesideIt) {
    fs::create_directory("result");
    const fs::path gz = folder_ / "result" / "notice.inf.gz";
    Write(gz, GzipWithZlib("공지사항\r\n"));
    // An absolute path leads to output in the input's own folder, not the working folder.
    EXPECT_EQ(RunZipUnzip(kDecompress, gz.c_str()), kDone);
    EXPECT_EQ(Read(folder_ / "result" / "notice.inf"), "공지사항\r\n");
}

// The name arrives in CP949 while the file on disk has a UTF-8 name, so the call only finds the
// file if it converts the name before opening it.
TEST_F(ZipUnzipCall, KoreanNameInCp949) {
    Write("보고서.TMP", "내용");
    const std::string name = platform::text::ToCp949("보고서.TMP");
    EXPECT_EQ(RunZipUnzip(kCompress, name.c_str()), kDone);
    EXPECT_EQ(GunzipWithZlib("보고서.TMZ"), "내용");
}

TEST_F(ZipUnzipCall, RefusalsLeaveNothingBehind) {
    Write("SEND.TMP", "data");
    Write("SEND", "data");
    Write("batchedi.gz", GzipWithZlib("data"));
    const struct {
        int mode;
        const char* name;
    } refused[] = {
        {kCompress, nullptr},
        {kDecompress, nullptr},
        {kCompress, ""},
        {kCompress, "MISSING.TMP"},
        {kDecompress, "missing.gz"},
        {kCompress, "SEND"},         // no extension
        {kDecompress, "SEND.TMP"},   // no ".gz"
        {kCompress, "batchedi.gz"},  // final 'z'
        {0, "SEND.TMP"},
        {2, "SEND.TMP"},
        {kCompress, "."},
        {kCompress, "result"},  // a folder
    };
    // The folder is made before the baseline listing, so it counts as present in every comparison.
    fs::create_directory("result");
    const auto before = Listing();
    // Null or empty names, missing inputs, unsuitable names, the modes 0 and 2, "." and a folder
    // must all return kFailed and change nothing in the folder.
    for (const auto& c : refused) {
        EXPECT_EQ(RunZipUnzip(c.mode, c.name), kFailed)
            << c.mode << " " << (c.name ? c.name : "null");
        EXPECT_EQ(Listing(), before);
    }
}

}  // namespace
}  // namespace keelbox::crunch::testing
