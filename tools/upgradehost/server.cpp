/*
 * Serves one upgrade conversation on a connected socket. It reads the client's login request, then
 * answers with a refusal or with the number of files to come. After the client's file request it
 * sends each newer file and then the signed manifest, waiting for an acknowledgement after each.
 * Packets both ways are framed by STX, a ten-digit decimal length and ETX, and ReadExact and Send
 * turn the socket's partial reads and writes into whole ones under one timeout. Every step is
 * written and flushed to the log.
 */
#include "tools/upgradehost/server.h"

#include <fstream>
#include <iterator>

#include "upgrade/signature/signed_manifest.h"

namespace upgradehost {
namespace {

// Caps the length field of an incoming packet at one mebibyte, so a client cannot make the server
// wait for or hold a huge body.
constexpr std::size_t kMaxRequestBytes = 1 << 20;
constexpr std::size_t kLengthDigits = 10;

// Renders a received body for the log, naming the frame bytes and hiding other control bytes; for
// example "Y\x03" logs as "Y<ETX>".
std::string Printable(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c == 2)
            text += "<STX>";
        else if (c == 3)
            text += "<ETX>";
        else if (c < 0x20)
            text += "?";
        else
            text += static_cast<char>(c);
    }
    return text;
}

}  // namespace

std::string ServerPacket(char type, const std::string& text) {
    char length[16];
    // The length counts the type byte and the ETX as well as the text, so type 'Y' with text "003"
    // gives "0000000005".
    std::snprintf(length, sizeof length, "%010zu", text.size() + 2);
    return "\x02" + std::string(length) + type + text + "\x03";
}

Conversation::Conversation(platform::net::TcpSocket socket, const ServerOptions& options,
                           std::FILE* log)
    : socket_(std::move(socket)), options_(options), log_(log) {}

void Conversation::Log(const std::string& line) {
    std::fprintf(log_, "%s\n", line.c_str());
    std::fflush(log_);
}

// Loops until exactly count bytes are in out, each read asking for no more than is still missing,
// so bytes of a following packet stay in the socket. False on a timeout or on a read that neither
// completes nor would block.
bool Conversation::ReadExact(std::size_t count, std::string* out) {
    out->clear();
    char buffer[4096];
    while (out->size() < count) {
        int error = 0;
        if (socket_.Wait(false, options_.timeoutMs, &error) != platform::net::TcpSocket::Ready::Yes)
            return false;
        const auto io = socket_.Read(buffer, std::min(sizeof buffer, count - out->size()));
        if (io.kind == platform::net::TcpSocket::Io::Kind::WouldBlock) continue;
        if (io.kind != platform::net::TcpSocket::Io::Kind::Done) return false;
        out->append(buffer, io.count);
    }
    return true;
}

// Returns the body as the client framed it, type byte and text with the closing ETX; the file
// request "R\x03" and the acknowledgements both arrive this way.
bool Conversation::ReadPacket(std::string* body) {
    std::string head;
    if (!ReadExact(1, &head) || head != "\x02") return false;
    // The client's abort has no length field: STX, "N", ETX.
    if (!ReadExact(1, &head)) return false;
    if (head == "N") {
        *body = "N";
        return ReadExact(1, &head);
    }
    std::string digits;
    // The first length digit has already been read as head, so nine more complete the ten.
    if (!ReadExact(kLengthDigits - 1, &digits)) return false;
    digits = head + digits;
    std::size_t length = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        length = length * 10 + static_cast<std::size_t>(c - '0');
        if (length > kMaxRequestBytes) return false;
    }
    // A body whose last byte is not ETX is refused, which also rejects a zero length.
    return ReadExact(length, body) && !body->empty() && body->back() == '\x03';
}

bool Conversation::Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        int error = 0;
        if (socket_.Wait(true, options_.timeoutMs, &error) != platform::net::TcpSocket::Ready::Yes)
            return false;
        const auto io = socket_.Write(bytes.data() + sent, bytes.size() - sent);
        if (io.kind == platform::net::TcpSocket::Io::Kind::WouldBlock) continue;
        if (io.kind != platform::net::TcpSocket::Io::Kind::Done) return false;
        sent += io.count;
    }
    return true;
}

// Drains whatever the client still sends, one byte at a time, until the peer closes, an error
// occurs or the timeout passes, so the server does not close first.
void Conversation::WaitForClose() {
    std::string rest;
    while (ReadExact(1, &rest)) {
    }
}

bool Conversation::SendFile(const Offer& offer) {
    std::ifstream in(offer.path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading through the stream buffer leaves the stream failed without eof only when the file
    // could not be opened.
    if (!in.good() && !in.eof()) {
        Log("cannot read " + offer.path.string());
        return false;
    }
    return SendBytes(offer.name, bytes, offer.version);
}

bool Conversation::SendBytes(const std::string& name, const std::string& bytes,
                             const std::string& version) {
    // The header gives the client the file's name, byte count and version, e.g. "<A.DLL:1024:3>",
    // and the bytes follow in the same packet.
    const std::string header =
        "<" + name + ":" + std::to_string(bytes.size()) + ":" + version + ">";
    Log("file " + header);
    if (!Send(ServerPacket('F', header + bytes))) return false;
    std::string ack;
    if (!ReadPacket(&ack)) {
        Log("no acknowledgement");
        return false;
    }
    Log("acknowledgement " + Printable(ack));
    // Only a plain "Y" acknowledgement lets the download go on.
    return ack == "Y\x03";
}

void Conversation::Run() {
    std::string body;
    if (!ReadPacket(&body)) {
        Log("no login request");
        return;
    }
    Log("login request " + Printable(body));
    const std::optional<LoginRequest> login = ParseLoginRequest(body);
    if (!login) {
        Log("login request not readable");
        return;
    }
    if (options_.silent) {
        Log("silent: no answer");
        WaitForClose();
        return;
    }
    if (!options_.deniedUser.empty() && login->userId == options_.deniedUser) {
        Log("reply N");
        Send(ServerPacket('N', "000"));
        WaitForClose();
        return;
    }
    const std::vector<Offer> newer = NewerFiles(options_.offers, login->installed);
    // The manifest is sent only when there are files to send and the options hold one.
    const bool signature = !newer.empty() && !options_.signedManifest.empty();
    char count[8];
    std::snprintf(count, sizeof count, "%03d",
                  static_cast<int>(newer.size()) + (signature ? 1 : 0) + options_.announceExtra);
    Log(std::string("reply Y") + count);
    if (!Send(ServerPacket('Y', count))) return;
    // With nothing to send the conversation ends here; an announced extra count still makes the
    // server wait for the file request.
    if (newer.empty() && options_.announceExtra == 0) {
        WaitForClose();
        return;
    }
    if (!ReadPacket(&body) || body != "R\x03") {
        Log("no file request: " + Printable(body));
        return;
    }
    Log("file request");
    for (const Offer& offer : newer)
        if (!SendFile(offer)) return;
    // The manifest goes last, under its fixed file name and version "1".
    if (signature &&
        !SendBytes(upgrade::signature::kManifestFileName, options_.signedManifest, "1"))
        return;
    Log("end");
    Send(ServerPacket('E', ""));
    WaitForClose();
    Log("closed");
}

// Lists each offer with its name, size, SHA-256 digest and version under the serial, then signs
// the list; the first offer that cannot be read or sized stops it with *error set.
std::string SignOffers(const std::vector<Offer>& offers, const std::string& privatePem,
                       std::uint64_t serial, std::string* error) {
    upgrade::signature::TManifest manifest{"Wardbank", serial, {}};
    for (const Offer& offer : offers) {
        const std::optional<std::string> digest = upgrade::signature::FileSha256(offer.path);
        std::error_code failed;
        const std::uintmax_t size = std::filesystem::file_size(offer.path, failed);
        if (!digest || failed) {
            *error = "cannot read " + offer.path.string();
            return {};
        }
        manifest.files.push_back({offer.name, size, *digest, offer.version});
    }
    const std::optional<std::string> file =
        upgrade::signature::SignManifest(manifest, privatePem, error);
    return file ? *file : std::string();
}

}  // namespace upgradehost
