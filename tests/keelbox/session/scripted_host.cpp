/*
 * A scripted EDI host for the session tests. Host reads framed packets from one connected
 * descriptor, records each request in the HostScript and answers according to the request's NAME
 * element. That covers the key exchange, login, upload, delivery, result lists and logout. Packets
 * stay plain until SEND_SESSIONKEY opens the envelope; after that, every framed packet and file in
 * both directions goes through HostEncrypt or HostDecrypt. The script's settings (silent,
 * stallAfter, tricklePause, uploadReadPause, announcedSize) make the host misbehave in controlled
 * ways. Run ends on any failed read or on a step that returns false, and it never closes the
 * descriptor.
 */
#include "tests/keelbox/session/scripted_host.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <thread>

namespace keelbox::test {
namespace {

Bytes ToVec(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

std::string ToStr(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Polls up to ten seconds before each recv. It gives nothing on a timeout, a hang-up or any error
// other than EAGAIN or EINTR, which are retried.
std::optional<std::string> ReadExact(int fd, std::size_t n) {
    std::string out;
    // The reservation is capped at 1 MiB, so a huge announced length does not allocate up front.
    out.reserve(std::min<std::size_t>(n, 1 << 20));
    char buffer[4096];
    while (out.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) return std::nullopt;
        // Never asks for more than remains, so bytes of the next packet stay in the socket for the
        // following read.
        const std::size_t want = std::min(sizeof buffer, n - out.size());
        const ssize_t got = ::recv(fd, buffer, want, 0);
        if (got <= 0) {
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            return std::nullopt;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
}

// Waits until the client hangs up, discarding what it sends.
void DrainUntilClosed(int fd) {
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) return;
        // The ten-second poll also ends the drain when the client goes quiet without closing.
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0) return;
    }
}

// MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. On EAGAIN or EINTR the
// loop waits up to a second for writability and retries.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 1000);
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The same framing as PackPacket: a 3-byte payload gets the header "size:0000000003".
std::string Frame(const std::string& payload) {
    char head[32];
    std::snprintf(head, sizeof head, "size:%010zu", payload.size());
    return head + payload;
}

std::string Reply(const std::string& type, const std::string& code, const std::string& msg) {
    return "<?xml version=\"1.0\" encoding=\"KSC5601\"?>\r\n<ACK>\n\t<TYPE>" + type +
           "</TYPE>\n\t<CODE>" + code + "</CODE>\n\t<MSG>" + msg + "</MSG>\n</ACK>";
}

// The named reply tells the client which file to fetch and how many bytes it will carry.
std::string NamedReply(const std::string& name, const std::string& file, const std::string& size) {
    return "<?xml version=\"1.0\" encoding=\"KSC5601\"?>\r\n<EDIREPLY>\n\t<TYPE>ACK</TYPE>\n\t"
           "<NAME>" +
           name + "</NAME>\n\t<FILENAME>" + file + "</FILENAME>\n\t<FILESIZE>" + size +
           "</FILESIZE>\n</EDIREPLY>";
}

class Host {
public:
    // Keeps a reference to the script, which must outlive the Host because the test reads the
    // results from it afterwards.
    Host(int fd, HostScript& script) : fd_(fd), s_(script) {}

    std::optional<std::string> ReadPacket() {
        auto head = ReadExact(fd_, 15);
        // Only the lowercase tag is accepted. Anything else ends the session.
        if (!head || head->compare(0, 5, "size:") != 0) return std::nullopt;
        auto payload = ReadExact(fd_, std::stoul(head->substr(5)));
        if (!payload) return std::nullopt;
        // key_ stays empty until the key exchange completes, so early packets pass through
        // unchanged.
        return key_.empty() ? *payload : HostDecrypt(key_, *payload);
    }
    bool WritePacket(const std::string& doc) {
        return WriteAll(fd_, Frame(key_.empty() ? doc : HostEncrypt(key_, doc)));
    }

    void Run() {
        // In silent mode the host reads and discards until the client hangs up, and never answers.
        if (s_.silent) {
            DrainUntilClosed(fd_);
            return;
        }
        while (auto doc = ReadPacket()) {
            // Each packet is recorded before it is handled, so the test also sees the request that
            // ended the session.
            s_.documents.push_back(*doc);
            if (!Handle(*doc)) return;
        }
    }

private:
    // Dispatches on the request NAME. Returning false ends Run.
    bool Handle(const std::string& doc) {
        const std::string name = HostElement(doc, "NAME");
        // Announces the blob size, waits for the client's next packet (which is not recorded),
        // then sends the raw blob without framing.
        if (name == "GET_SERVERKEY") {
            const Bytes blob = s_.key->ServerKeyBlob();
            WritePacket(NamedReply(name, "", std::to_string(blob.size())));
            auto ack = ReadPacket();
            return ack && WriteAll(fd_, ToStr(blob));
        }
        if (name == "SEND_SESSIONKEY") {
            // The envelope arrives as exactly FILESIZE raw bytes after the first ACK.
            const std::size_t size = std::stoul(HostElement(doc, "FILESIZE"));
            WritePacket(Reply("ACK", "00", "OK"));
            auto envelope = ReadExact(fd_, size);
            if (!envelope || !OpenEnvelope(*envelope)) return false;
            WritePacket(Reply("ACK", "00", "OK"));
            // key_ switches only after the second ACK has gone out, so that reply is still plain
            // and only later traffic is encrypted.
            key_ = sessionKey_;
            return true;
        }
        // rfind at position 0 is a prefix test, so the name matches with or without a suffix.
        if (name.rfind("SEND_MSG", 0) == 0) {
            s_.uploadedName = HostElement(doc, "FILENAME");
            s_.uploadedSizeText = HostElement(doc, "FILESIZE");
            WritePacket(Reply("ACK", "00", "OK"));
            // In slow-read mode the upload is never completed or acknowledged; the session simply
            // ends after draining.
            if (s_.uploadReadPause.count() > 0) {
                ReadSlowly();
                return false;
            }
            // The file arrives unframed: exactly FILESIZE bytes in the host's SEED format.
            auto data = ReadExact(fd_, std::stoul(s_.uploadedSizeText));
            if (!data) return false;
            s_.uploadedContent = HostDecrypt(key_, *data);
            return WritePacket(Reply("ACK", "00", "OK"));
        }
        if (name.rfind("RECEIVE_MSG", 0) == 0 || name == "GET_SENDRSLT" ||
            name == "GET_RECEIVERSLT") {
            // Only RECEIVE_MSG expects a receipt acknowledgement after the file. The result lists
            // end once the file is sent.
            return Deliver(name, name.rfind("RECEIVE_MSG", 0) == 0);
        }
        if (name == "LOGOUT") {
            WritePacket(Reply("ACK", "00", "BYE"));
            s_.finished = true;
            return false;
        }
        return WritePacket(Reply("ACK", "00", "OK"));  // LOGIN and anything else
    }

    // Takes what the client sends in small pieces until it hangs up.
    void ReadSlowly() {
        // Shrinking the receive buffer makes the client's writes back up behind the slow reads.
        const int small = 4096;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        char buffer[256];
        // What the client wrote before it gave up still drains from its side for a long time
        // after it hung up; a few seconds of this are all a test needs.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) return;
            if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return;
            std::this_thread::sleep_for(s_.uploadReadPause);
        }
    }

    // Announces the file and reads the client's answer. If the answer is ACK, it sends the
    // encrypted file unframed, and for receipts it then reads one more packet and confirms it.
    bool Deliver(const std::string& name, bool receiptAck) {
        // With no content, the reply names "NOMESSAGE" with size 0 and the exchange ends there.
        if (s_.deliverContent.empty()) return WritePacket(NamedReply(name, "NOMESSAGE", "0"));
        const std::string file = HostEncrypt(key_, s_.deliverContent);
        const std::string size =
            s_.announcedSize.empty() ? std::to_string(file.size()) : s_.announcedSize;
        WritePacket(NamedReply(name, s_.deliverName, size));
        auto answer = ReadPacket();
        if (!answer) return false;
        s_.documents.push_back(*answer);
        // Any TYPE other than ACK skips the file but keeps the session going.
        if (HostElement(*answer, "TYPE") != "ACK") return true;
        if (s_.tricklePause.count() > 0) {
            for (char byte : file) {
                if (::send(fd_, &byte, 1, MSG_NOSIGNAL) != 1) return false;  // the client hung up
                std::this_thread::sleep_for(s_.tricklePause);
            }
        }
        // stallAfter defaults to the largest size_t, so this branch runs only when a test sets it.
        // For example, 5000 bytes of a 50001-byte file go out, and then the host waits for the
        // client to hang up.
        if (s_.stallAfter < file.size()) {
            WriteAll(fd_, file.substr(0, s_.stallAfter));
            DrainUntilClosed(fd_);
            return false;
        }
        if (s_.tricklePause.count() == 0) WriteAll(fd_, file);
        if (!receiptAck) return true;
        auto ack = ReadPacket();
        if (!ack) return false;
        s_.documents.push_back(*ack);
        return WritePacket(Reply("ACK", "00", "OK"));
    }

    bool OpenEnvelope(const std::string& envelope) {
        // The envelope is an RSA block of modulus length k, an 8-byte IV and 24 bytes of DES-CBC
        // ciphertext, k + 32 bytes in all. The DES key comes out of the RSA block, and the
        // decrypted DES payload must be exactly the 16-byte session key.
        const std::size_t k = (s_.key->Modulus().size());
        if (envelope.size() != k + 32) return false;
        auto desKey = s_.key->Decrypt(ToVec(envelope.substr(0, k)));
        if (!desKey) return false;
        auto session = OpenSslCipher("DES-CBC", *desKey, ToVec(envelope.substr(k, 8)),
                                     ToVec(envelope.substr(k + 8)), false, true);
        if (!session || session->size() != 16) return false;
        sessionKey_ = ToStr(*session);
        s_.sessionKeyOpened = true;
        return true;
    }

    int fd_;
    HostScript& s_;
    // An empty key_ means packets are plain. sessionKey_ holds the opened key until the confirming
    // ACK has gone out.
    std::string key_;
    std::string sessionKey_;
};

}  // namespace

// Pads with zero bytes to a multiple of 16 and prefixes one byte, 0x80 plus the pad count. For
// example, 100 bytes become 112, with prefix 0x8C, 113 bytes in all; 10000 bytes need no pad and
// become 10001.
std::string HostEncrypt(const std::string& sessionKey, const std::string& plain) {
    const std::size_t body = (plain.size() + 15) / 16 * 16;
    std::string padded = plain;
    padded.resize(body, '\0');
    auto out = OpenSslCipher("SEED-ECB", ToVec(sessionKey), {}, ToVec(padded), true, false);
    return std::string(1, static_cast<char>(0x80 + (body - plain.size()))) + ToStr(*out);
}

std::string HostDecrypt(const std::string& sessionKey, const std::string& cipher) {
    // Only lengths of the form 1 + 16n pass.
    if (cipher.empty() || (cipher.size() - 1) % 16 != 0) return {};
    // A first byte below 0x80 wraps to a huge pad count, which the check below turns into an empty
    // result, as it does for any pad longer than the output.
    const std::size_t pad = static_cast<unsigned char>(cipher[0]) - 0x80;
    auto out =
        OpenSslCipher("SEED-ECB", ToVec(sessionKey), {}, ToVec(cipher.substr(1)), false, false);
    if (!out || pad > out->size()) return {};
    return ToStr(*out).substr(0, out->size() - pad);
}

// Finds the first exact "<name>" and returns the untrimmed text up to the next "</name>", or to
// the end. A missing element gives an empty string.
std::string HostElement(const std::string& document, const std::string& name) {
    const std::size_t open = document.find("<" + name + ">");
    if (open == std::string::npos) return {};
    const std::size_t from = open + name.size() + 2;
    const std::size_t close = document.find("</" + name + ">", from);
    return document.substr(from, close == std::string::npos ? std::string::npos : close - from);
}

// The providers are loaded before the Host makes any cipher or key call.
void RunHost(int fd, HostScript& script) {
    LoadOpenSslProviders();
    Host(fd, script).Run();
}

}  // namespace keelbox::test
