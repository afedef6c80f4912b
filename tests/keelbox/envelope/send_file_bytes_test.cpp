// The header check and the merged-file reader over bytes in memory: verdicts, the content
// that replaces a file, and the documents the compression step is given.

#include <gtest/gtest.h>

#include "keelbox/envelope/envelope_header.h"
#include "keelbox/envelope/merged_file.h"
#include "keelbox/envelope/send_file_check.h"
#include "platform/text/cp949.h"
#include "tests/keelbox/envelope/envelope_fixture.h"

namespace keelbox::envelope::testing {
namespace {

using Change = SendFileVerdict::Change;

// CheckSendFile works on bytes in memory. It returns how the content changed, the replacement
// content when it changed, and the fault texts in UTF-8.
TEST(SendFileCheckTest, VerdictsOverBytes) {
    struct Case {
        std::string bytes;
        Change change;
        std::string content;              // when changed
        std::vector<std::string> faults;  // UTF-8
    };
    // Two older documents; the second uses the marker "<<Header>>", has the receiver count 000 and
    // a body "c" with no line end.
    const std::string twoOld =
        "<<HEADER>>kb01234 AP300  001BANK001;\r\nab\r\n<<Header>>kb01234 AP200  000\r\nc";
    // In the conversion the body lengths come out as 4 for "ab\r\n" and 1 for "c". In the next
    // case the stray "<<HEADER\r\n" line counts as 10 body bytes.
    const Case cases[] = {
        {Head("N", 2) + "ab" + Head("B", 1) + "c", Change::None, "", {}},
        {Head("n", 0) + "xyz", Change::LengthSet, Head("N", 3) + "xyz", {}},
        {twoOld,
         Change::Converted,
         "<<NEHEAD>>1N0000000004          kb01234   AP300 001BANK001   \r\nab\r\n"
         "<<NEHEAD>>1N0000000001          kb01234   AP200 000\r\nc",
         {}},
        // A line that only starts like an older header inside a body stays body.
        {"<<HEADER>>kb01234 AP300  000\r\n<<HEADER\r\n",
         Change::Converted,
         "<<NEHEAD>>1N0000000010          kb01234   AP300 000\r\n<<HEADER\r\n",
         {}},
        {"", Change::None, "", {"본문의 크기가 0 Bytes 입니다.(001)"}},
        {"<<HEADER>>kb01234 AP300  002BANK001;BANK02\nbody\n",
         Change::None,
         "",
         {"수신자 갯수(2)가 틀립니다.(014)"}},
        {Head("N", 1) + "x" + Head("N", 0) + "y",
         Change::None,
         "",
         {"본문의 크기가 0 Bytes 입니다. (010)", "본문의 크기가 0 Bytes 입니다. (013)"}},
    };
    for (const Case& c : cases) {
        SendFileVerdict verdict = CheckSendFile(c.bytes, "kb01234");
        EXPECT_EQ(verdict.change, c.change) << c.bytes;
        EXPECT_EQ(verdict.content, c.content) << c.bytes;
        EXPECT_EQ(verdict.faults, c.faults) << c.bytes;
    }
}

// Whatever the check writes must pass the check again as it is: a converted or completed
// file goes to the host with these headers.
TEST(SendFileCheckTest, ChangedContentPassesTheCheckUnchanged) {
    std::string manyReceivers = "<<HEADER>>kb01234 AP300  120";
    for (int i = 0; i < 120; ++i)
        manyReceivers += "BANK" + std::to_string(100 + i) + ";";
    // The inputs are: a binary body holding NUL and CRLF bytes; a document name shorter than 6
    // characters; 120 receivers; and a last body with no line end.
    const std::string inputs[] = {
        Head("B", 0) + std::string("\x00\r\n\x01", 4),
        "<<HEADER>>kb01234 AP300  002BANK001;BANK002;\r\nline\r\n<<HEADER>>kb01234 AP2    000\r\nx",
        manyReceivers + "\r\nbody\r\n",
        "<<HEADER>>kb01234 AP300  001BANK001\r\nno line end at the end",
    };
    for (const std::string& input : inputs) {
        SendFileVerdict verdict = CheckSendFile(input, "kb01234");
        ASSERT_NE(verdict.change, Change::None) << input;
        // The replacement content is checked a second time. It must come back unchanged and with
        // no faults.
        SendFileVerdict again = CheckSendFile(verdict.content, "kb01234");
        EXPECT_EQ(again.change, Change::None) << verdict.content;
        EXPECT_TRUE(again.faults.empty()) << verdict.content;
    }
}

// ReadMergedDocuments splits a merged file into header and body views. At the first fault it
// stops, keeps the documents read so far, and reports the broken header and any body bytes it
// found.
TEST(MergedFileTest, DocumentsAndFaults) {
    using Fault = MergedDocuments::Fault;
    const std::string one = Head("N", 2) + "ab";
    const std::string two = Head("B", 3) + std::string("\n\0\n", 3);
    struct Case {
        std::string merged;
        std::size_t documents;
        Fault fault;
        std::string brokenHeader;
        std::string brokenBody;
    };
    // Empty input gives no documents and no fault. A malformed "<<SMHEAD>>" header line is
    // reported whole with an empty body. A short body reports its header and the 5 remaining
    // bytes. A header cut off before its line end counts as a bad header, with no documents read.
    const Case cases[] = {
        {"", 0, Fault::None, "", ""},
        {one + two, 2, Fault::None, "", ""},
        {one + "<<SMHEAD>>1N0000000001 x\r\ny", 1, Fault::BadHeader, "<<SMHEAD>>1N0000000001 x\r\n",
         ""},
        {one + Head("N", 9) + "short", 1, Fault::ShortBody, Head("N", 9), "short"},
        {"<<NEHEAD>>1N00000000", 0, Fault::BadHeader, "<<NEHEAD>>1N00000000", ""},
    };
    for (const Case& c : cases) {
        MergedDocuments merged = ReadMergedDocuments(c.merged);
        ASSERT_EQ(merged.documents.size(), c.documents) << c.merged;
        EXPECT_EQ(merged.fault, c.fault) << c.merged;
        EXPECT_EQ(merged.broken.header, c.brokenHeader) << c.merged;
        EXPECT_EQ(merged.broken.body, c.brokenBody) << c.merged;
    }
    const std::string merged = one + two;
    MergedDocuments both = ReadMergedDocuments(merged);
    // Each document's header and body views, joined, give back exactly the bytes it was built
    // from.
    EXPECT_EQ(std::string(both.documents[0].header) + std::string(both.documents[0].body), one);
    EXPECT_EQ(std::string(both.documents[1].header) + std::string(both.documents[1].body), two);
}

}  // namespace
}  // namespace keelbox::envelope::testing
