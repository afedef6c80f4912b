#pragma once
// The documents that travel in packets: the elements a request carries, read by plain text
// search as the clients write them, and the replies the host sends back. Texts are CP949 bytes
// on both sides; callers convert Korean messages before they pass them in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace edihost {

// The text between the first opening tag of the element and the next closing tag (to the end
// when the closing tag is missing); empty when the opening tag is missing.
std::string ElementText(std::string_view document, std::string_view element);

struct Request {
    std::string name;  // NAME, trimmed; "LOGIN"/"LOGOUT" come from AUTHREQUEST
    std::string login_id, file_name, file_size;
    std::string user_id, password, type, status, msg_name, time, comp, ipm_id;
};

// Every element trimmed of blanks, tabs and line ends. The password keeps its inner bytes.
Request ParseRequest(std::string_view document);

// A decimal size of at most 18 digits (blanks around allowed); nothing else.
std::optional<std::uint64_t> ParseSize(std::string_view text);

// Acknowledgement (TYPE ACK, CODE "00", MSG "성공") or refusal (TYPE NAK, code and message).
std::string AckDocument();
std::string NakDocument(std::string_view code, std::string_view cp949_message);
// A named reply: NAME, TYPE ACK, FILENAME and FILESIZE.
std::string NamedReply(std::string_view name, std::string_view file_name,
                       std::string_view file_size);

// What a client sends, for test clients: the general request, login, logout and the message
// and result requests with their conditions.
struct Conditions {
    std::string user_id, status, msg_name, time;
};
std::string GeneralRequest(std::string_view name, std::string_view login_id,
                           std::string_view file_name, std::string_view file_size);
std::string LoginDocument(std::string_view version_tag, std::string_view user,
                          std::string_view password);
std::string LogoutDocument(std::string_view user);
std::string MessageRequest(std::string_view name, std::string_view login_id,
                           std::string_view file_name, std::string_view file_size,
                           const Conditions& conditions);

// "size:" and the ten-digit payload length, then the payload.
std::string FramePacket(std::string_view payload);

}  // namespace edihost
