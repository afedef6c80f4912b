/*
 * Tests the one-line envelope header before each document, the document name rule, the splitting
 * of an upload and the size-limited gzip behind 'C' bodies. The header uses fixed columns: a
 * ten-byte tag, the version at 10, the form at 11, a ten-digit length at 12 and a stored size at
 * 22. Then come the sender at 32, the document name at 42, the receiver count at 48 and ten-column
 * receivers from 51, ended by CR LF. SplitUpload parses each header in turn and inflates the
 * compressed bodies.
 */
#include "tools/edihost/envelope.h"

#include <gtest/gtest.h>

#include "platform/text/cp949.h"
#include "tests/tools/edihost/fixtures.h"
#include "tools/edihost/gzip.h"

namespace edihost {
namespace {

using test::Header;

TEST(EnvelopeHeader, ReadsTheFieldsOfAWellFormedLine) {
    std::string error;
    const std::string line = Header('b', 123, "apt01", "ap300", {"NRB0000", "APT02"});
    auto h = ParseHeader(line + "body", &error);
    ASSERT_TRUE(h) << error;
    // The lowercase form, sender and document name come back uppercase.
    EXPECT_EQ(h->form, 'B');
    EXPECT_EQ(h->length, 123u);
    // For forms other than C, the stored size equals the length.
    EXPECT_EQ(h->stored, 123u);
    EXPECT_EQ(h->sender, "APT01");
    EXPECT_EQ(h->document, "AP300");
    EXPECT_EQ(h->receivers, (std::vector<std::string>{"NRB0000", "APT02"}));
    EXPECT_EQ(h->line_size, line.size());
    // 51 fixed bytes, ten per receiver, then CR LF: 51 + 20 + 2 = 73.
    EXPECT_EQ(line.size(), 51u + 20 + 2);

    // A C header carries the packed size (77) apart from the plain length (500).
    auto c = ParseHeader(Header('C', 500, "A", "D", {"B"}, 77), &error);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->length, 500u);
    EXPECT_EQ(c->stored, 77u);
    // The tag <<smhead>> is accepted in place of the usual one.
    EXPECT_TRUE(ParseHeader("<<smhead>>" + Header('N', 1, "A", "D", {"B"}).substr(10), &error));
}

TEST(EnvelopeHeader, RefusesBrokenLines) {
    const std::string good = Header('N', 10, "APT01", "AP300", {"NRB0000"});
    auto with = [&](std::size_t at, const std::string& bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    // Each case breaks one field of a good header at its column, and every case must fail with a
    // message.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"tag", with(0, "<<HEADER>>")},
        {"version", with(10, "2")},
        {"form", with(11, "X")},
        {"length digits", with(12, "00000000x1")},
        {"compressed length", with(11, "C")},  // ten blanks are no length
        {"no receivers", with(48, "000")},
        {"more receivers than the line", with(48, "002")},
        {"receiver with a slash", with(51, "../ETC    ")},
        {"sender blank", with(32, "          ")},
        {"document name path", with(42, "A/B   ")},
        {"no line end", good.substr(0, good.size() - 2)},
        {"short", "<<NEHEAD>>1N"},
        {"empty", ""},
    };
    for (const auto& [what, text] : cases) {
        std::string error;
        EXPECT_FALSE(ParseHeader(text, &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

TEST(EnvelopeHeader, FormatReadsBack) {
    // The third argument is the stored size. For 'N', 0 gives the same line as the fixture's
    // header without one.
    const std::string line = FormatHeader('C', 1000, 321, "APT01", "AP400", {"NRB0000"});
    EXPECT_EQ(line, Header('C', 1000, "APT01", "AP400", {"NRB0000"}, 321));
    EXPECT_EQ(FormatHeader('N', 5, 0, "A", "D", {"B"}), Header('N', 5, "A", "D", {"B"}));

    // A Korean document name travels as its CP949 bytes, untouched.
    const std::string korean = platform::text::ToCp949("자료");
    std::string error;
    auto h = ParseHeader(FormatHeader('N', 5, 0, "APT01", korean, {"APT02"}), &error);
    ASSERT_TRUE(h) << error;
    EXPECT_EQ(h->document, korean);
}

TEST(EnvelopeHeader, DocumentNamesAreLettersDigitsOrWholeKoreanCharacters) {
    const std::string ja = platform::text::ToCp949("자");
    // Names hold at most six bytes of letters, digits, '_' or '-', or Korean characters of two
    // CP949 bytes each. A lone lead byte, seven bytes, a slash, a space, ".." or an empty name all
    // fail.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"AP300", true},      {"UP_01-", true},         {ja + ja + "AB", true},
        {ja + ja + ja, true}, {ja.substr(0, 1), false}, {"AB" + ja.substr(0, 1), false},
        {"", false},          {"AP3001X", false},       {"A/B", false},
        {"..", false},        {"A B", false},           {ja + ja + ja + "A", false},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(IsValidDocumentName(name), valid) << platform::text::FromCp949(name);
}

TEST(SplitUpload, ReturnsEveryDocumentWithCompressedBodiesInflated) {
    const std::string memo(3000, 'm');
    const std::string packed = GzipCompress(memo);
    // The memo's sender is lowercase yet still matches the login APT01. The binary body is just CR
    // LF, which must be taken as body and not as a line end.
    const std::string data =
        Header('N', 5, "APT01", "AP300", {"NRB0000"}) + "hello" +
        Header('C', memo.size(), "apt01", "MEMO", {"APT02", "APT03"}, packed.size()) + packed +
        Header('B', 2, "APT01", "BIN", {"APT02"}) + "\r\n";
    // The last argument is the largest size allowed, here 1 << 20 bytes.
    auto r = SplitUpload(data, "APT01", 1 << 20);
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.documents.size(), 3u);
    EXPECT_EQ(r.documents[0].body, "hello");
    EXPECT_EQ(r.documents[1].body, memo);
    EXPECT_TRUE(r.documents[1].compressed);
    // An inflated body is reported with form 'N' and with the compressed flag set.
    EXPECT_EQ(r.documents[1].form, 'N');
    EXPECT_EQ(r.documents[1].header.receivers.size(), 2u);
    EXPECT_EQ(r.documents[2].form, 'B');
    EXPECT_EQ(r.documents[2].body, "\r\n");
}

TEST(SplitUpload, RefusesTheWholeUploadOnAnyFault) {
    const std::string first = Header('N', 5, "APT01", "AP300", {"NRB0000"}) + "hello";
    const std::string packed = GzipCompress("abc");
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"body shorter than stated", Header('N', 50, "APT01", "AP300", {"NRB0000"}) + "x"},
        {"zero length", first + Header('N', 0, "APT01", "AP300", {"NRB0000"})},
        {"garbage after a document", first + "trailing"},
        {"another sender", first + Header('N', 1, "APT09", "AP300", {"NRB0000"}) + "x"},
        {"inflates to another length", Header('C', 4, "APT01", "M", {"A"}, packed.size()) + packed},
        {"not gzip", Header('C', 3, "APT01", "M", {"A"}, 3) + "abc"},
        {"bigger than allowed", Header('N', 2000000, "APT01", "M", {"A"})},
    };
    for (const auto& [what, data] : cases) {
        // With a cap of 1 << 20, the 2000000-byte header is over the limit.
        auto r = SplitUpload(data, "APT01", 1 << 20);
        EXPECT_TRUE(r.documents.empty()) << what;
        EXPECT_FALSE(r.error.empty()) << what;
    }
    // The error starts with the number of the faulty document. The stray x after the first
    // document counts as the second.
    EXPECT_EQ(SplitUpload(first + "x", "APT01", 1 << 20).error.substr(0, 1), "2");
}

TEST(Gzip, LimitStopsAnOversizedBody) {
    const std::string big(100000, 'a');
    const std::string packed = GzipCompress(big);
    // A limit one byte under the plain size refuses the body.
    EXPECT_FALSE(GzipDecompress(packed, big.size() - 1));
    // Concatenated gzip members are inflated one after another while their total stays within the
    // limit.
    auto two = GzipDecompress(packed + GzipCompress("tail"), big.size() + 4);
    ASSERT_TRUE(two);
    EXPECT_EQ(*two, big + "tail");
    // A stream cut in half is refused.
    EXPECT_FALSE(GzipDecompress(packed.substr(0, packed.size() / 2), big.size()));
}

}  // namespace
}  // namespace edihost
