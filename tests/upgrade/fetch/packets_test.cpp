// The pure packet functions: user field, short packets, length field, file headers, and the
// words for socket errors.

#include "upgrade/fetch/packets.h"

#include <gtest/gtest.h>

namespace {

using namespace patchline;

TEST(PacketsTest, UserFieldIsRightAlignedInTenBytes) {
    // Shorter ids are padded on the left with spaces to ten bytes. An empty id is all spaces, and
    // a longer id keeps only its first ten bytes.
    EXPECT_EQ(UserIdField("abc"), "       abc");
    EXPECT_EQ(UserIdField(""), "          ");
    EXPECT_EQ(UserIdField("0123456789AB"), "0123456789");
}

TEST(PacketsTest, ShortPackets) {
    // STX, a ten-digit length, the command byte and ETX. A packet with only a command byte and no
    // body carries the length 2.
    EXPECT_EQ(PackShortPacket('R'),
              "\x02"
              "0000000002R\x03");
    // The abort has no length field: just STX, N and ETX.
    EXPECT_EQ(PackAbort(), "\x02N\x03");
    // A packet with an empty body gives the same bytes as the short packet for that command.
    EXPECT_EQ(PackPacket('E', ""),
              "\x02"
              "0000000002E\x03");
}

TEST(PacketsTest, LengthField) {
    // Exactly ten decimal digits are accepted, up to 9999999999. A minus sign, nine digits or a
    // leading space is refused.
    EXPECT_EQ(UnpackLength("0000000012"), 12u);
    EXPECT_EQ(UnpackLength("9999999999"), 9999999999u);
    EXPECT_FALSE(UnpackLength("00000000-1"));
    EXPECT_FALSE(UnpackLength("000000001"));
    EXPECT_FALSE(UnpackLength(" 000000001"));
}

TEST(PacketsTest, FileHeaders) {
    struct Case {
        std::string header;
        bool ok;
        std::string name;
        std::uint64_t size;
        std::string version;
    };
    // Headers take the form <name:size:version>. A 30-character name and a 13-character version
    // are accepted, while a 30-digit size is refused. An empty version, a missing field, a missing
    // '<' or a negative size is refused. Splitting stops after the second colon, so the version
    // keeps any further colons, as in "1:2".
    const std::vector<Case> cases = {
        {"<A.TXT:12:1.0>", true, "A.TXT", 12, "1.0"},
        {"<A.TXT:0:1>", true, "A.TXT", 0, "1"},
        {"<" + std::string(30, 'n') + ":" + std::string(30, '9') + ":" + std::string(13, 'v') + ">",
         false, "", 0, ""},  // thirty nines do not fit the size
        {"<" + std::string(30, 'n') + ":1:" + std::string(13, 'v') + ">", true,
         std::string(30, 'n'), 1, std::string(13, 'v')},
        {"<A.TXT:1:>", false, "", 0, ""},
        {"<A.TXT:1>", false, "", 0, ""},
        {"A.TXT:1:1>", false, "", 0, ""},
        {"<A.TXT:-1:1>", false, "", 0, ""},
        {"<A.TXT:1:1:2>", true, "A.TXT", 1, "1:2"},
    };
    for (const Case& c : cases) {
        const auto h = ParseFileHeader(c.header);
        ASSERT_EQ(h.has_value(), c.ok) << c.header;
        if (!h) continue;
        EXPECT_EQ(h->name, c.name);
        EXPECT_EQ(h->size, c.size);
        EXPECT_EQ(h->version, c.version);
    }
}

TEST(PacketsTest, SocketErrorWords) {
    // Known codes map to fixed text. An unknown code such as 11001 falls back to "ErrorCode : "
    // followed by the number.
    EXPECT_EQ(SocketErrorText(10060),
              "WSAETIMEDOUT - The attempt to connect timed out without establishing a connection.");
    EXPECT_EQ(SocketErrorText(10022), "WASEINVAL - The socket is already bound to an address.");
    EXPECT_EQ(SocketErrorText(11001), "ErrorCode : 11001");
}

}  // namespace
