/*
 * Reads request documents by plain substring search and builds replies by string concatenation.
 * ParseRequest pulls each known element through ElementText and trims it. The reply builders join
 * the fixed KSC5601 declaration with tab-indented tags, inserting values byte for byte.
 * FramePacket adds the 15-byte length head that the session's packet reader expects before every
 * framed document.
 */
#include "tools/edihost/request.h"

#include <cstdio>

#include "platform/text/cp949.h"

namespace edihost {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"KSC5601\"?>\r\n";

// Strips only space, tab, CR and LF from both ends; other bytes, including CP949, are kept.
std::string Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

std::string Field(std::string_view doc, std::string_view element) {
    return Trim(ElementText(doc, element));
}

// Example: Tag("\t", "CODE", "00") gives "\t<CODE>00</CODE>\n"; the value goes in unchanged.
std::string Tag(std::string_view indent, std::string_view name, std::string_view value) {
    std::string out(indent);
    out.append("<").append(name).append(">").append(value);
    out.append("</").append(name).append(">\n");
    return out;
}

}  // namespace

// Matches only the exact "<NAME>" form, with no attributes or inner blanks, and takes its first
// occurrence anywhere in the text. This is why elements under OPTION and CONDITION are found
// without regard to nesting. Example: "<X><NAME> A </NAME>" gives " A ".
std::string ElementText(std::string_view document, std::string_view element) {
    const std::string open = "<" + std::string(element) + ">";
    const std::string close = "</" + std::string(element) + ">";
    const auto start = document.find(open);
    if (start == std::string_view::npos) return {};
    const auto from = start + open.size();
    const auto end = document.find(close, from);
    // When the closing tag is absent, end is npos and substr's length is npos, so the rest of the
    // document is returned.
    return std::string(document.substr(from, end == std::string_view::npos ? end : end - from));
}

// An element that is absent becomes an empty string. PASSWD alone is left untrimmed, so
// surrounding blanks are part of what Login compares against the users file.
Request ParseRequest(std::string_view doc) {
    Request r;
    r.name = Field(doc, "NAME");
    r.login_id = Field(doc, "LOGINID");
    r.file_name = Field(doc, "FILENAME");
    r.file_size = Field(doc, "FILESIZE");
    r.user_id = Field(doc, "USERID");
    r.password = ElementText(doc, "PASSWD");
    r.type = Field(doc, "TYPE");
    r.status = Field(doc, "STATUS");
    r.msg_name = Field(doc, "MSGNAME");
    r.time = Field(doc, "TIME");
    r.comp = Field(doc, "COMP");
    r.ipm_id = Field(doc, "IPMID");
    return r;
}

// Allowing at most 18 digits keeps the value below 10^18, so v * 10 + digit never wraps a 64-bit
// value. Example: " 1024\r\n" gives 1024, while "12a", "-1" and an empty text give nothing.
std::optional<std::uint64_t> ParseSize(std::string_view text) {
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 18) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

std::string AckDocument() {
    return std::string(kDeclaration) + "<ACK>\n" + Tag("\t", "TYPE", "ACK") +
           Tag("\t", "CODE", "00") + Tag("\t", "MSG", platform::text::ToCp949("성공")) + "</ACK>";
}

std::string NakDocument(std::string_view code, std::string_view cp949_message) {
    return std::string(kDeclaration) + "<ACK>\n" + Tag("\t", "TYPE", "NAK") +
           Tag("\t", "CODE", code) + Tag("\t", "MSG", cp949_message) + "</ACK>";
}

// The session uses this for the server key and for every file it hands out. FILESIZE tells the
// client how many raw, unframed bytes will follow once it acknowledges.
std::string NamedReply(std::string_view name, std::string_view file_name,
                       std::string_view file_size) {
    return std::string(kDeclaration) + "<EDIRESPONSE>\n" + Tag("\t", "NAME", name) +
           Tag("\t", "TYPE", "ACK") + Tag("\t", "CODE", "00") +
           Tag("\t", "MSG", platform::text::ToCp949("성공")) + "\t<OPTION>\n" +
           Tag("\t\t", "FILENAME", file_name) + Tag("\t\t", "FILESIZE", file_size) +
           "\t</OPTION>\n</EDIRESPONSE>";
}

// This is for test clients: TYPE is always "JE", COMP "0" and IPMID empty, and only the four
// Conditions fields vary.
std::string MessageRequest(std::string_view name, std::string_view login_id,
                           std::string_view file_name, std::string_view file_size,
                           const Conditions& c) {
    return std::string(kDeclaration) + "<EDIREQUEST>\n" + Tag("\t", "NAME", name) +
           Tag("\t", "LOGINID", login_id) + "\t<OPTION>\n" + Tag("\t\t", "FILENAME", file_name) +
           Tag("\t\t", "FILESIZE", file_size) + "\t</OPTION>\n\t<CONDITION>\n" +
           Tag("\t\t", "USERID", c.user_id) + Tag("\t\t", "TYPE", "JE") +
           Tag("\t\t", "STATUS", c.status) + Tag("\t\t", "MSGNAME", c.msg_name) +
           Tag("\t\t", "TIME", c.time) + Tag("\t\t", "COMP", "0") + Tag("\t\t", "IPMID", "") +
           "\t</CONDITION>\n</EDIREQUEST>";
}

// Same shape as MessageRequest, but every CONDITION element is empty.
std::string GeneralRequest(std::string_view name, std::string_view login_id,
                           std::string_view file_name, std::string_view file_size) {
    return std::string(kDeclaration) + "<EDIREQUEST>\n" + Tag("\t", "NAME", name) +
           Tag("\t", "LOGINID", login_id) + "\t<OPTION>\n" + Tag("\t\t", "FILENAME", file_name) +
           Tag("\t\t", "FILESIZE", file_size) + "\t</OPTION>\n\t<CONDITION>\n" +
           Tag("\t\t", "USERID", "") + Tag("\t\t", "TYPE", "") + Tag("\t\t", "STATUS", "") +
           Tag("\t\t", "MSGNAME", "") + Tag("\t\t", "TIME", "") + Tag("\t\t", "COMP", "") +
           Tag("\t\t", "IPMID", "") + "\t</CONDITION>\n</EDIREQUEST>";
}

// The layout shared by login and logout. Login puts the version tag in LOGINID and sends TYPE "I".
// Logout puts the user in LOGINID and leaves USERID and PASSWD empty.
static std::string AuthDocument(std::string_view name, std::string_view login_id,
                                std::string_view user, std::string_view password,
                                std::string_view type) {
    return std::string(kDeclaration) + "<AUTHREQUEST>\n" + Tag("\t", "NAME", name) +
           Tag("\t", "LOGINID", login_id) + "\t<CONDITION>\n" + Tag("\t\t", "USERID", user) +
           Tag("\t\t", "PASSWD", password) + Tag("\t\t", "OLDPASSWD", "") +
           Tag("\t\t", "NEWPASSWD", "") + Tag("\t\t", "TYPE", type) + Tag("\t\t", "SNDSAVE", "") +
           Tag("\t\t", "RCVSAVE", "") + "\t</CONDITION>\n</AUTHREQUEST>";
}

std::string LoginDocument(std::string_view version_tag, std::string_view user,
                          std::string_view password) {
    return AuthDocument("LOGIN", version_tag, user, password, "I");
}

std::string LogoutDocument(std::string_view user) {
    return AuthDocument("LOGOUT", user, "", "", "");
}

// "size:" plus ten zero-padded digits makes exactly the 15 bytes that ReadPacket reads first.
// Example: a 300-byte payload gets the head "size:0000000300".
std::string FramePacket(std::string_view payload) {
    char head[32];
    std::snprintf(head, sizeof head, "size:%010zu", payload.size());
    return head + std::string(payload);
}

}  // namespace edihost
