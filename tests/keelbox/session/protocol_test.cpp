// The pure parts of the protocol: framing, the request documents byte for byte, the version
// tag and name suffix, the reply reader and the progress mapping.
#include <gtest/gtest.h>

#include "keelbox/crypto/session_cipher.h"
#include "keelbox/session/documents.h"
#include "keelbox/session/element_reader.h"
#include "keelbox/session/packet_framing.h"
#include "keelbox/session/packet_reader.h"
#include "keelbox/session/session_progress.h"

namespace keelbox {
namespace {

// The declaration that every protocol document starts with. The expected strings below prepend it,
// so each comparison covers the whole document byte for byte, CRLF included.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"KSC5601\"?>\r\n";

// The header is "size:" followed by exactly ten zero-padded digits, 15 bytes in all. The bad
// inputs cover too short, too long, a leading space, a non-digit, a sign, one past the limit, and
// the largest ten-digit value.
TEST(PacketFraming, PacksTenDigitsAndUnpacksOnlyDigits) {
    EXPECT_EQ(PackPacketHeader(0), "size:0000000000");
    EXPECT_EQ(PackPacketHeader(113), "size:0000000113");
    EXPECT_EQ(PackPacket("abc"), "size:0000000003abc");
    EXPECT_EQ(UnpackPacketLength("0000000113"), 113u);
    // "0016777216" is the limit itself, so the bound is inclusive.
    EXPECT_EQ(UnpackPacketLength("0016777216"), kMaxPacketLength);
    for (const char* bad : {"", "000000011", "00000001130", " 000000113", "00000001x3",
                            "-000000113", "0016777217", "9999999999"}) {
        EXPECT_FALSE(UnpackPacketLength(bad)) << bad;
    }
    EXPECT_TRUE(IsSizeTag("size:"));
    // The tag comparison is case-sensitive.
    EXPECT_FALSE(IsSizeTag("SIZE:"));
}

// 113 comes from the cipher layout: one leading pad byte plus the plaintext padded to whole
// 16-byte blocks. So 100 rounds up to 112, plus 1 is 113.
TEST(PacketFraming, EncryptedHundredByteDocumentAnnounces113Bytes) {
    CSessionCipher cipher;
    // The key is 16 bytes of 7. Only lengths are checked here, not the ciphertext.
    ASSERT_TRUE(cipher.UseSessionKey(std::vector<std::uint8_t>(16, 7)));
    const std::string document(100, 'x');
    ASSERT_TRUE(cipher.EncryptPacket(
        {reinterpret_cast<const std::uint8_t*>(document.data()), document.size()}));
    const auto payload = cipher.EncryptedPacket();
    const std::string packet =
        PackPacket({reinterpret_cast<const char*>(payload.data()), payload.size()});
    EXPECT_EQ(packet.substr(0, 15), "size:0000000113");
    // 15 header bytes plus the 113 payload bytes. The header counts only the payload.
    EXPECT_EQ(packet.size(), 15u + 113u);
}

// The tag is the app type code, or "VER" when the code is empty, followed by "2115". The suffix is
// the code after an underscore, or nothing.
TEST(Documents, VersionTagAndSuffixFollowAppTypeCode) {
    EXPECT_EQ(VersionTag(""), "VER2115");
    EXPECT_EQ(VersionTag("NRA"), "NRA2115");
    EXPECT_EQ(NameSuffix(""), "");
    EXPECT_EQ(NameSuffix("NRA"), "_NRA");
}

// Documents use "\n" line ends and tab indentation after the CRLF declaration, so any changed
// whitespace byte fails these checks.
TEST(Documents, AcknowledgementAndAuthRequestsAreExact) {
    EXPECT_EQ(AcknowledgementDocument("NAK", "02", "m"),
              kDecl + "<ACK>\n\t<TYPE>NAK</TYPE>\n\t<CODE>02</CODE>\n\t<MSG>m</MSG>\n</ACK>");
    // Login puts the version tag in LOGINID, fixes TYPE to "I" and leaves the other condition
    // elements empty but present.
    EXPECT_EQ(LoginDocument("VER2115", "user01", "pw"),
              kDecl +
                  "<AUTHREQUEST>\n\t<NAME>LOGIN</NAME>\n\t<LOGINID>VER2115</LOGINID>\n"
                  "\t<CONDITION>\n\t\t<USERID>user01</USERID>\n\t\t<PASSWD>pw</PASSWD>\n"
                  "\t\t<OLDPASSWD></OLDPASSWD>\n\t\t<NEWPASSWD></NEWPASSWD>\n"
                  "\t\t<TYPE>I</TYPE>\n\t\t<SNDSAVE></SNDSAVE>\n\t\t<RCVSAVE></RCVSAVE>\n"
                  "\t</CONDITION>\n</AUTHREQUEST>");
    // Logout carries the user id in LOGINID instead of the version tag, and every condition
    // element is empty, TYPE included.
    EXPECT_EQ(LogoutDocument("user01"),
              kDecl +
                  "<AUTHREQUEST>\n\t<NAME>LOGOUT</NAME>\n\t<LOGINID>user01</LOGINID>\n"
                  "\t<CONDITION>\n\t\t<USERID></USERID>\n\t\t<PASSWD></PASSWD>\n"
                  "\t\t<OLDPASSWD></OLDPASSWD>\n\t\t<NEWPASSWD></NEWPASSWD>\n"
                  "\t\t<TYPE></TYPE>\n\t\t<SNDSAVE></SNDSAVE>\n\t\t<RCVSAVE></RCVSAVE>\n"
                  "\t</CONDITION>\n</AUTHREQUEST>");
}

// Builds the expected EDIREQUEST with every element present in a fixed order. c1 to c7 fill
// USERID, TYPE, STATUS, MSGNAME, TIME, COMP and IPMID in turn, and an empty argument gives an
// empty element.
std::string Request(const std::string& name, const std::string& login, const std::string& file,
                    const std::string& size, const std::string& c1, const std::string& c2,
                    const std::string& c3, const std::string& c4, const std::string& c5,
                    const std::string& c6, const std::string& c7) {
    return kDecl + "<EDIREQUEST>\n\t<NAME>" + name + "</NAME>\n\t<LOGINID>" + login +
           "</LOGINID>\n\t<OPTION>\n\t\t<FILENAME>" + file + "</FILENAME>\n\t\t<FILESIZE>" + size +
           "</FILESIZE>\n\t</OPTION>\n\t<CONDITION>\n\t\t<USERID>" + c1 + "</USERID>\n\t\t<TYPE>" +
           c2 + "</TYPE>\n\t\t<STATUS>" + c3 + "</STATUS>\n\t\t<MSGNAME>" + c4 +
           "</MSGNAME>\n\t\t<TIME>" + c5 + "</TIME>\n\t\t<COMP>" + c6 + "</COMP>\n\t\t<IPMID>" +
           c7 + "</IPMID>\n\t</CONDITION>\n</EDIREQUEST>";
}

TEST(Documents, EdiRequestsFillOnlyTheirElements) {
    // RequestFields are listed in CONDITION order, so "P1" lands in USERID and "ID9" in IPMID.
    const RequestFields f{"P1", "JE", "S1", "AP400", "202401010000-202401020000", "0", "ID9"};
    // The suffix is appended to the request name: "RECEIVE_MSG" plus "_NRA".
    EXPECT_EQ(ReceiveMessageDocument("_NRA", "user01", f),
              Request("RECEIVE_MSG_NRA", "user01", "", "", "P1", "JE", "S1", "AP400",
                      "202401010000-202401020000", "0", "ID9"));
    // Default fields give all-empty conditions, and an empty suffix leaves the name bare.
    EXPECT_EQ(ReceiveMessageDocument("", "u", {}),
              Request("RECEIVE_MSG", "u", "", "", "", "", "", "", "", "", ""));
    // Sending fills only FILENAME and FILESIZE under OPTION, with the size passed as text.
    EXPECT_EQ(
        SendMessageDocument("_NRA", "user01", "SENDFILE.TMP", "4097"),
        Request("SEND_MSG_NRA", "user01", "SENDFILE.TMP", "4097", "", "", "", "", "", "", ""));
    // The result lists never send COMP and IPMID and never carry a suffix.
    EXPECT_EQ(DeliveryResultsDocument("user01", f),
              Request("GET_SENDRSLT", "user01", "", "", "P1", "JE", "S1", "AP400",
                      "202401010000-202401020000", "", ""));
    EXPECT_EQ(ReceiptResultsDocument("user01", f),
              Request("GET_RECEIVERSLT", "user01", "", "", "P1", "JE", "S1", "AP400",
                      "202401010000-202401020000", "", ""));
    // GeneralDocument uses the name exactly as given, with no suffix.
    EXPECT_EQ(
        GeneralDocument("SEND_SESSIONKEY", "user01", "user01.KEY", "160"),
        Request("SEND_SESSIONKEY", "user01", "user01.KEY", "160", "", "", "", "", "", "", ""));
}

// ElementText returns the raw text from the first exact opening tag to the next closing tag, or to
// the end of the document when none follows. The trimmed form also strips tabs and CRLF. The
// "TYPES" case shows that a longer tag name does not match, because the '>' is part of the search.
TEST(ElementReader, FindsFirstElementAndHandlesMissingTags) {
    struct Case {
        const char* document;
        const char* name;
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"<A><TYPE> ACK </TYPE><TYPE>NAK</TYPE>", "TYPE", " ACK ", "ACK"},
        {"<NAME>\tRECEIVE_MSG\r\n</NAME>", "NAME", "\tRECEIVE_MSG\r\n", "RECEIVE_MSG"},
        {"<MSG>no close tag ", "MSG", "no close tag ", "no close tag"},
        {"<CODE>00</CODE>", "TYPE", "", ""},
        {"</TYPE><TYPE>x</TYPE>", "TYPE", "x", "x"},
        {"<TYPE></TYPE>", "TYPE", "", ""},
        {"<TYPES>a</TYPES><TYPE>b</TYPE>", "TYPE", "b", "b"},
        {"", "TYPE", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ElementText(c.document, c.name), c.text) << c.document;
        EXPECT_EQ(TrimmedElementText(c.document, c.name), c.trimmed) << c.document;
    }
}

// Accepts an optional minus sign and digits, with surrounding spaces, within int range. Empty
// text, blanks, trailing junk, a hex prefix, a lone sign and values past 2147483647 all give
// nothing.
TEST(ElementReader, SizeTextIsANumberOrNothing) {
    EXPECT_EQ(ParseSizeText("258"), 258);
    EXPECT_EQ(ParseSizeText(" 0 "), 0);
    EXPECT_EQ(ParseSizeText("-5"), -5);
    EXPECT_EQ(ParseSizeText("2147483647"), 2147483647);
    for (const char* bad : {"", " ", "12a", "0x10", "2147483648", "99999999999999999999", "+"}) {
        EXPECT_FALSE(ParseSizeText(bad)) << bad;
    }
}

// Feeding one byte at a time shows that the reader keeps a partial header and payload across
// calls. Feed returns how many bytes it took and stops at the end of the unit.
TEST(PacketReader, ResumesAcrossPartsAndStopsAtTheUnitEnd) {
    const std::string stream = "size:0000000003abcsize:0000000000";
    PacketReader reader;
    reader.ExpectPacket();
    std::size_t used = 0;
    std::uint64_t waits = reader.WaitCount();
    // The loop stops as soon as the reader stops waiting, so the second packet is never offered
    // here.
    for (std::size_t i = 0; i < stream.size() && reader.Waiting(); ++i) {
        used += reader.Feed(std::string_view(stream).substr(i, 1));
    }
    EXPECT_EQ(reader.GetPhase(), PacketReader::Phase::Complete);
    EXPECT_EQ(used, 18u);                       // the second packet is left to the caller
    EXPECT_EQ(reader.WaitCount() - waits, 2u);  // length and payload began new waits
    EXPECT_EQ(reader.TakeUnit(), "abc");
    reader.ExpectPacket();
    // The second packet has length zero: only its 15 header bytes are consumed, and the unit is
    // empty.
    EXPECT_EQ(reader.Feed(std::string_view(stream).substr(used)), 15u);
    EXPECT_EQ(reader.TakeUnit(), "");
    reader.ExpectPacket();
    // A capitalised tag puts the reader into Failed.
    reader.Feed("Size:0000000003abc");
    EXPECT_EQ(reader.GetPhase(), PacketReader::Phase::Failed);
    // ExpectRaw resets the reader even after a failure, and a raw read takes exactly the requested
    // count, so only 4 of the 6 bytes are consumed.
    reader.ExpectRaw(4);
    EXPECT_EQ(reader.Feed("123456"), 4u);
    EXPECT_EQ(reader.TakeUnit(), "1234");
}

// Bytes map linearly onto 40 to 90. For example, 500 of 1000 gives 40 + 50 × 0.5 = 65, and 3e9 of
// 4e9 gives 77.5, truncated to 77. A zero total counts as complete.
TEST(TransferPercent, MapsBytesOntoFortyToNinety) {
    EXPECT_EQ(TransferPercent(0, 1000), 40);
    EXPECT_EQ(TransferPercent(500, 1000), 65);
    EXPECT_EQ(TransferPercent(1000, 1000), 90);
    // Large files stay in range where 32-bit arithmetic would overflow.
    EXPECT_EQ(TransferPercent(3'000'000'000ULL, 4'000'000'000ULL), 77);
    EXPECT_EQ(TransferPercent(5, 0), 90);
}

}  // namespace
}  // namespace keelbox
