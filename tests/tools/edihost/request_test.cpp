/*
 * Checks the request and reply text helpers: ParseRequest reads fields out of documents built by
 * MessageRequest and LoginDocument, ElementText finds an element by plain tag search, ParseSize
 * takes only decimal text, and the reply builders make documents whose elements read back.
 */
#include "tools/edihost/request.h"

#include <gtest/gtest.h>

#include "platform/text/cp949.h"

namespace edihost {
namespace {

TEST(RequestDocument, ElementsAreFoundByPlainTextSearch) {
    // The user id goes in with blanks around it and comes back trimmed, unlike the password below.
    const Conditions c{" APT02 ", "S3", "AP400", "20240101000000-20240131235900"};
    const Request r = ParseRequest(MessageRequest("RECEIVE_MSG_NRA", "APT01", "", "", c));
    EXPECT_EQ(r.name, "RECEIVE_MSG_NRA");
    EXPECT_EQ(r.login_id, "APT01");
    EXPECT_EQ(r.user_id, "APT02");
    EXPECT_EQ(r.status, "S3");
    EXPECT_EQ(r.msg_name, "AP400");
    EXPECT_EQ(r.time, "20240101000000-20240131235900");
    // No argument names the type, yet the parsed request carries JE.
    EXPECT_EQ(r.type, "JE");
    // FILENAME's tag does not answer for NAME, nor the other way round.
    EXPECT_EQ(ElementText("<FILENAME>x</FILENAME>", "NAME"), "");
    // An element with no closing tag runs to the end of the text.
    EXPECT_EQ(ElementText("<NAME>open to the end", "NAME"), "open to the end");
    // Only the first occurrence of a tag counts.
    EXPECT_EQ(ElementText("<NAME>a</NAME><NAME>b</NAME>", "NAME"), "a");

    const Request login = ParseRequest(LoginDocument("NRA2115", "APT01", " pw "));
    EXPECT_EQ(login.name, "LOGIN");
    EXPECT_EQ(login.password, " pw ");  // a password keeps its blanks
}

TEST(RequestDocument, SizesAreDecimalOnly) {
    EXPECT_EQ(ParseSize(" 258 "), 258u);
    // Refused in turn: empty, signed, trailing letter, hex prefix and a 19-digit value.
    for (const char* bad : {"", "-1", "12a", "0x10", "1234567890123456789"})
        EXPECT_FALSE(ParseSize(bad)) << bad;
}

TEST(RequestDocument, RepliesCarryTheirElements) {
    // The message goes in as CP949 bytes and is converted back to UTF-8 for the comparison.
    const std::string nak = NakDocument("12", platform::text::ToCp949("비밀번호가 틀립니다."));
    EXPECT_EQ(ElementText(nak, "TYPE"), "NAK");
    EXPECT_EQ(platform::text::FromCp949(ElementText(nak, "MSG")), "비밀번호가 틀립니다.");
    const std::string named = NamedReply("RECEIVE_MSG", "NOMESSAGE", "0");
    EXPECT_EQ(ElementText(named, "NAME"), "RECEIVE_MSG");
    EXPECT_EQ(ElementText(named, "FILENAME"), "NOMESSAGE");
    EXPECT_EQ(ElementText(named, "FILESIZE"), "0");
    // A frame is "size:", the payload length as ten zero-padded digits, then the payload, so "abc"
    // gives 0000000003.
    EXPECT_EQ(FramePacket("abc"), "size:0000000003abc");
}

}  // namespace
}  // namespace edihost
