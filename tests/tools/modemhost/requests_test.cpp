/*
 * Checks the modem host's two line parsers. ParseModemCommand sorts Hayes AT lines into a kind and
 * a dialled number. ParseHostRequest sorts host request lines into a kind, a compression flag and
 * filter conditions. A third test passes parsed conditions to FilterOf with a fallback status, and
 * checks both the filter it returns and its refusal of a malformed period. Each table row is
 * checked on its own, and the input line is streamed into every failure message to name the
 * failing row.
 */
#include "tools/modemhost/requests.h"

#include <gtest/gtest.h>

namespace modemhost {
namespace {

TEST(ModemCommands, HayesLinesByKind) {
    using Kind = ModemCommand::Kind;
    // Each row gives an input line, its expected kind and its expected number. Matching ignores
    // case ("atz", "ATDT"). The spaces in "atdt 019 00" are dropped to give "01900", while the
    // comma in "7,123" stays. Lines that do not start with AT, including the empty line, are
    // NotACommand.
    const struct {
        const char* line;
        Kind kind;
        const char* number;
    } cases[] = {
        {"AT", Kind::Attention, ""},
        {"atz", Kind::Attention, ""},
        {"at&c1x3m3l3", Kind::Attention, ""},
        {"ATDT01900", Kind::Dial, "01900"},
        {"atdt 019 00", Kind::Dial, "01900"},
        {"ATDP7,123", Kind::Dial, "7,123"},
        {"ATD5", Kind::Dial, "5"},
        {"ATH", Kind::HangUp, ""},
        {"ATH0", Kind::HangUp, ""},
        {"ATO", Kind::Online, ""},
        {"HELLO", Kind::NotACommand, ""},
        {"", Kind::NotACommand, ""},
    };
    for (const auto& c : cases) {
        const ModemCommand command = ParseModemCommand(c.line);
        EXPECT_EQ(command.kind, c.kind) << c.line;
        EXPECT_EQ(command.number, c.number) << c.line;
    }
}

TEST(HostRequests, KindsCompressionAndConditions) {
    using Kind = HostRequest::Kind;
    // Expected conditions are upper-cased, so "s1" gives "S1" and "addr:abc" gives partner "ABC".
    // A ten-digit range is widened: "2403010900-2403021830" becomes
    // "20240301090000-20240302183059". The start gains the century and zero seconds, and the end
    // gains 59 seconds. A range of another shape ("24030109-240302") is kept as "?". A blank line
    // is a line check, and msg: fills document.
    const struct {
        const char* line;
        Kind kind;
        bool compress;
        const char* status;
        const char* time;
        const char* partner;
        const char* document;
    } cases[] = {
        {"", Kind::LineCheck, false, "", "", "", ""},
        {"  ", Kind::LineCheck, false, "", "", "", ""},
        {"VERSION1", Kind::Version, false, "", "", "", ""},
        {"SZ", Kind::Upload, false, "", "", "", ""},
        {"RZ EDI comp:0", Kind::Receive, false, "", "", "", ""},
        {"RZ EDI comp:1 s1 time:2403010900-2403021830 addr:abc", Kind::Receive, true, "S1",
         "20240301090000-20240302183059", "ABC", ""},
        {"rz X comp:0 S3 msg:ap400", Kind::Receive, false, "S3", "", "", "AP400"},
        {"NDZ je s1", Kind::SentResults, false, "S1", "", "", ""},
        {"NTZ", Kind::Notice, false, "", "", "", ""},
        {"RSLT EDI s2", Kind::ResultList, false, "S2", "", "", ""},
        {"RSLT EDI s1 time:24030109-240302", Kind::ResultList, false, "S1", "?", "", ""},
        {"HELLO", Kind::Unknown, false, "", "", "", ""},
        {"ACK", Kind::Unknown, false, "", "", "", ""},
    };
    for (const auto& c : cases) {
        const HostRequest r = ParseHostRequest(c.line);
        EXPECT_EQ(r.kind, c.kind) << c.line;
        EXPECT_EQ(r.compress, c.compress) << c.line;
        EXPECT_EQ(r.conditions.status, c.status) << c.line;
        EXPECT_EQ(r.conditions.time, c.time) << c.line;
        EXPECT_EQ(r.conditions.partner, c.partner) << c.line;
        EXPECT_EQ(r.conditions.document, c.document) << c.line;
    }
}

TEST(HostRequests, FilterTakesTheFallbackAndRefusesABadPeriod) {
    std::string error;
    // The request names no status, so the fallback "S2" given to FilterOf decides, and it yields
    // Status::All.
    auto f = FilterOf(ParseHostRequest("RSLT EDI").conditions, "S2", &error);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->status, edihost::Filter::Status::All);
    // Here the request's own "s3" wins over the fallback "S1" and gives Status::Fetched. from and
    // to are the two ends of the widened period.
    f = FilterOf(ParseHostRequest("RZ EDI comp:0 s3 time:2403010900-2403021830").conditions, "S1",
                 &error);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->status, edihost::Filter::Status::Fetched);
    EXPECT_EQ(f->from, "20240301090000");
    EXPECT_EQ(f->to, "20240302183059");
    // A period with four-digit ends is refused: FilterOf returns an empty result and fills error.
    EXPECT_FALSE(
        FilterOf(ParseHostRequest("RZ EDI comp:0 time:2403-2404").conditions, "S1", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace modemhost
