/*
 * Packs the client's packets and unpacks the server's length field and file header, using the
 * constants of packets.h. A length field counts the body from the type byte through ETX, but
 * neither STX nor itself. Inputs are taken as CP949 bytes already, except the installed-file list,
 * which is converted here from the registry's UTF-8.
 */
#include "upgrade/fetch/packets.h"

#include <cstdio>

#include "platform/text/cp949.h"

namespace patchline {

std::string FormatInstalledList(const std::vector<InstalledFile>& entries) {
    if (entries.empty()) return "<:>";
    std::string list;
    for (const InstalledFile& e : entries)
        list +=
            "<" + platform::text::ToCp949(e.name) + ":" + platform::text::ToCp949(e.version) + ">";
    return list;
}

std::string UserIdField(std::string_view userId) {
    // The ID is cut first so the blank count cannot go below zero: "kim" becomes seven blanks
    // followed by "kim".
    userId = userId.substr(0, kUserIdWidth);
    return std::string(kUserIdWidth - userId.size(), ' ') + std::string(userId);
}

namespace {

std::string LengthField(std::size_t length) {
    char digits[32];
    // Ten zero-padded digits, the width UnpackLength demands: a 42-byte body gives "0000000042".
    std::snprintf(digits, sizeof digits, "%010zu", length);
    return digits;
}

}  // namespace

std::string PackLoginRequest(std::string_view userId, std::string_view productCode,
                             std::string_view installedList) {
    // For user "kim", product "P1" and list "<:>", the body is 1 + 10 + 2 + 3 + 1 = 17 bytes, so
    // the length field reads "0000000017".
    std::string body = "S" + UserIdField(userId);
    body += productCode;
    body += installedList;
    body += kEtx;
    return std::string(1, kStx) + LengthField(body.size()) + body;
}

std::string PackShortPacket(char code) {
    // The fixed 2 is the code byte plus ETX, as PackPacket would count it.
    return std::string(1, kStx) + "0000000002" + code + kEtx;
}

std::string PackAbort() {
    // Unlike the other packets packed here, this one has no length field.
    return std::string{kStx, 'N', kEtx};
}

std::string PackPacket(char type, std::string_view text) {
    std::string body(1, type);
    body += text;
    body += kEtx;
    return std::string(1, kStx) + LengthField(body.size()) + body;
}

std::optional<std::uint64_t> UnpackLength(std::string_view digits) {
    // Ten digits stay below 10^10, so the sum cannot overflow 64 bits.
    if (digits.size() != kLengthDigits) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::optional<FileHeader> ParseFileHeader(std::string_view header) {
    if (header.size() < 2 || header.front() != '<' || header.back() != '>') return std::nullopt;
    header = header.substr(1, header.size() - 2);
    const std::size_t first = header.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    // The name ends at the first colon and the size at the second; any later colons stay in the
    // version.
    const std::size_t second = header.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    FileHeader h;
    h.name = header.substr(0, first);
    const std::string_view size = header.substr(first + 1, second - first - 1);
    h.version = header.substr(second + 1);
    if (h.name.empty() || size.empty() || h.version.empty()) return std::nullopt;
    // The name and version limits equal the Upgrade.ini column widths, and together with the size
    // limit they fix kMaxHeaderLength, which bounds the engine's search for ">".
    if (h.name.size() > kMaxNameLength || size.size() > kMaxSizeText ||
        h.version.size() > kMaxVersionLength)
        return std::nullopt;
    for (char c : size) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // The test comes before the multiplication: "18446744073709551615" is accepted, while
        // "18446744073709551616" is refused at its last digit instead of wrapping around.
        if (h.size > (UINT64_MAX - digit) / 10) return std::nullopt;
        h.size = h.size * 10 + digit;
    }
    return h;
}

std::string PackFileHeader(std::string_view name, std::uint64_t size, std::string_view version) {
    // This is the inverse of ParseFileHeader: "A.EXE", 1024 and "1.0" give "<A.EXE:1024:1.0>".
    return "<" + std::string(name) + ":" + std::to_string(size) + ":" + std::string(version) + ">";
}

std::string SocketErrorText(int code) {
    switch (code) {
        case 10014:
            return "WSAEFAULT - The lpSockAddrLen argument is incorrect.";
        case 10022:
            return "WASEINVAL - The socket is already bound to an address.";
        case 10024:
            return "WSAEMFILE - No more file descriptors are available.";
        case 10038:
            return "WSAENOTSOCK - The descriptor is a file, not a socket.";
        case 10039:
            return "WSAEDESTADDRREQ - A destination address is required.";
        case 10047:
            return "WSAEFNOSUPPORT - Addresses in the specified family cannot be used with this "
                   "socket.";
        case 10048:
            return "WSAEADDRINUSE - The specified address is already in use";
        case 10049:
            return "WSAEADDRNOTAVAIL - The specified address is not available from the local "
                   "machine.";
        case 10051:
            return "WSAENETUNREACH - The network cannot be reached fromthis host at this time.";
        case 10055:
            return "WSAENOBUFS - No buffer space is available. The socket cannot be connected.";
        case 10056:
            return "WSAEISCONN - The socket is already connected.";
        case 10057:
            return "WSAENOTCONN - The socket is not connected.";
        case 10060:
            return "WSAETIMEDOUT - The attempt to connect timed out without establishing a "
                   "connection.";
        case 10061:
            return "WSAECONNREFUSED - The attempt to connect was forcefully rejected.";
        default:
            return "ErrorCode : " + std::to_string(code);
    }
}

}  // namespace patchline
