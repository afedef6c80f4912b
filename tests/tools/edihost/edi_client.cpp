/*
 * Drives the host over a loopback TCP socket as the EDI client for the tests. Every request and
 * reply is a packet framed by a 15-byte head starting with "size:". Packets travel plain until
 * KeyExchange installs the SEED session cipher, after which SendPacket and ReadPacket encrypt and
 * decrypt them. File contents move separately as raw sealed bytes, exchanged around ACK packets. A
 * session runs Connect, KeyExchange, Login, then SendFile or Fetch, then Logout; each reply's CODE
 * and MSG are kept for last_code and last_message.
 */
#include "tests/tools/edihost/edi_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/text/cp949.h"

namespace edihost::test {
namespace {

// Every wait for incoming bytes gives up after 20 seconds.
constexpr int kWaitMs = 20000;

// True once the socket is ready within the wait; false on a time-out or a poll error.
bool WaitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, kWaitMs) > 0;
}

}  // namespace

EdiClient::~EdiClient() {
    Close();
}

void EdiClient::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Dropping the cipher makes a reconnected client start again with plain packets.
    cipher_.reset();
}

bool EdiClient::Connect(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Only loopback is dialled. A failed connect returns false but leaves the socket open until
    // Close.
    return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

bool EdiClient::SendRaw(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error rather than a signal. The loop
        // repeats until the partial sends add up, and a zero-byte send counts as failure.
        const ssize_t put = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Reads exactly n bytes, each recv waiting up to kWaitMs. A time-out, a closed peer or an error
// yields nothing, and n of zero gives an empty string at once.
std::optional<std::string> EdiClient::ReadRaw(std::size_t n) {
    std::string out(n, '\0');
    std::size_t done = 0;
    while (done < n) {
        if (!WaitFor(fd_, POLLIN)) return std::nullopt;
        const ssize_t got = ::recv(fd_, out.data() + done, n - done, 0);
        if (got <= 0) return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return out;
}

bool EdiClient::SendPacket(const std::string& document) {
    return SendRaw(FramePacket(cipher_ ? cipher_->Encrypt(document) : document));
}

std::optional<std::string> EdiClient::ReadPacket() {
    // The head is "size:" followed by ten bytes that ParseSize must accept as the payload length.
    auto head = ReadRaw(15);
    if (!head || head->compare(0, 5, "size:") != 0) return std::nullopt;
    const auto length = ParseSize(head->substr(5));
    if (!length) return std::nullopt;
    auto payload = ReadRaw(static_cast<std::size_t>(*length));
    // Before key exchange the payload is returned as it is. Afterwards, a payload that fails to
    // decrypt yields nothing.
    if (!payload || !cipher_) return payload;
    return cipher_->Decrypt(*payload);
}

bool EdiClient::ExpectAck() {
    auto reply = ReadPacket();
    // With no reply, code_ keeps the value from the previous reply.
    if (!reply) {
        message_ = "<no reply>";
        return false;
    }
    code_ = ElementText(*reply, "CODE");
    // MSG arrives as CP949 and is kept as UTF-8.
    message_ = platform::text::FromCp949(ElementText(*reply, "MSG"));
    return ElementText(*reply, "TYPE") == "ACK";
}

bool EdiClient::KeyExchange(const std::string& user) {
    user_ = user;
    // The exchange runs on plain packets in this order: request the server key, ACK its FILESIZE,
    // read the raw key, then announce and send the RSA envelope of a fresh session key, each
    // answered by an ACK.
    if (!SendPacket(GeneralRequest("GET_SERVERKEY", user, "", ""))) return false;
    auto reply = ReadPacket();
    if (!reply || ElementText(*reply, "NAME") != "GET_SERVERKEY") return false;
    const auto size = ParseSize(ElementText(*reply, "FILESIZE"));
    if (!size || !SendPacket(AckDocument())) return false;
    auto key = ReadRaw(static_cast<std::size_t>(*size));
    if (!key) return false;
    const std::string session_key = RandomBytes(kSessionKeySize);
    auto envelope = SealSessionKey(*key, session_key);
    if (!envelope) return false;
    if (!SendPacket(GeneralRequest("SEND_SESSIONKEY", user, user + ".KEY",
                                   std::to_string(envelope->size()))) ||
        !ExpectAck() || !SendRaw(*envelope) || !ExpectAck())
        return false;
    // Only from here on are packets encrypted, so every packet of the exchange above stays plain.
    cipher_.emplace(session_key);
    return true;
}

bool EdiClient::Login(const std::string& user, const std::string& password) {
    // The password travels as CP949, and NRA2115 is passed as it stands.
    return SendPacket(LoginDocument("NRA2115", user, platform::text::ToCp949(password))) &&
           ExpectAck();
}

bool EdiClient::Logout() {
    // Any reply at all counts as a finished logout.
    return SendPacket(LogoutDocument(user_)) && ReadPacket().has_value();
}

bool EdiClient::SendFile(const std::string& name, const std::string& plain) {
    // Needs a completed KeyExchange, since cipher_ is used directly. The announced size is the
    // sealed size, and the second ACK is the host's verdict on the file.
    const std::string sealed = cipher_->Encrypt(plain);
    return SendPacket(
               MessageRequest("SEND_MSG_NRA", user_, name, std::to_string(sealed.size()), {})) &&
           ExpectAck() && SendRaw(sealed) && ExpectAck();
}

std::optional<std::string> EdiClient::Fetch(const std::string& request_name,
                                            const std::string& expected_reply,
                                            const Conditions& conditions, bool confirm) {
    if (!SendPacket(MessageRequest(request_name, user_, "", "", conditions))) return std::nullopt;
    auto reply = ReadPacket();
    if (!reply) return std::nullopt;
    // A reply with another name, such as a refusal, leaves its CODE and MSG for last_code and
    // last_message.
    if (ElementText(*reply, "NAME") != expected_reply) {
        code_ = ElementText(*reply, "CODE");
        message_ = platform::text::FromCp949(ElementText(*reply, "MSG"));
        return std::nullopt;
    }
    const std::string file = ElementText(*reply, "FILENAME");
    const auto size = ParseSize(ElementText(*reply, "FILESIZE"));
    // NOMESSAGE with size 0 means nothing waits. Any other zero size, or a size that cannot be
    // read, is a failure.
    if (file == "NOMESSAGE" && size == 0u) return std::string();
    if (!size || *size == 0 || !SendPacket(AckDocument())) return std::nullopt;
    auto sealed = ReadRaw(static_cast<std::size_t>(*size));
    if (!sealed) return std::nullopt;
    auto plain = cipher_->Decrypt(*sealed);
    if (!plain) return std::nullopt;
    // The second ACK confirms receipt; without it the host keeps the documents as new.
    if (confirm && (!SendPacket(AckDocument()) || !ExpectAck())) return std::nullopt;
    return plain;
}

}  // namespace edihost::test
