#pragma once
// A small client of the EDI host for the end-to-end tests, written from the wire format:
// "size:" framing, the tagged request documents, the RSA envelope and SEED packets.

#include <optional>
#include <string>
#include <vector>

#include "tools/edihost/crypto.h"
#include "tools/edihost/request.h"

namespace edihost::test {

class EdiClient {
public:
    ~EdiClient();
    bool Connect(int port);
    void Close();

    bool SendPacket(const std::string& document);
    std::optional<std::string> ReadPacket();
    bool SendRaw(const std::string& bytes);
    std::optional<std::string> ReadRaw(std::size_t n);

    // Key exchange and login; false with the host's MSG (UTF-8) in last_message().
    bool KeyExchange(const std::string& user);
    bool Login(const std::string& user, const std::string& password);
    bool Logout();
    // Sends one file as the send message does; true when the host acknowledged it.
    bool SendFile(const std::string& name, const std::string& plain);
    // A receive or result request; the decrypted file, "" when nothing waits, nothing on failure.
    // With confirm the receipt is acknowledged as the receive flow does.
    std::optional<std::string> Fetch(const std::string& request_name,
                                     const std::string& expected_reply,
                                     const Conditions& conditions, bool confirm);

    const std::string& last_message() const { return message_; }
    const std::string& last_code() const { return code_; }

private:
    int fd_ = -1;
    std::string user_;
    std::optional<SeedCipher> cipher_;
    std::string message_, code_;

    bool ExpectAck();
};

}  // namespace edihost::test
