#pragma once
// The sandbox upgrade server: one conversation at a time over its two ports, each exchange
// written to its log, and switches that make it misbehave for tests.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/net/tcp.h"
#include "tools/upgradehost/catalog.h"

namespace upgradehost {

struct ServerOptions {
    std::vector<Offer> offers;
    int announceExtra = 0;   // announce this many files more than are sent
    bool silent = false;     // read the login request, then never answer
    std::string deniedUser;  // this user ID gets the "N" reply
    int timeoutMs = 30000;   // a client silent this long loses its conversation
    // The vendor's signed manifest of the offers, sent as one more file with every download
    // (and counted in the announced number); empty when the server does not sign.
    std::string signedManifest;
};

// Signs the offers with the private key (PEM) under the serial: the text of UPGRADE.SIG;
// empty with *error set when a file cannot be read or the key cannot sign.
std::string SignOffers(const std::vector<Offer>& offers, const std::string& privatePem,
                       std::uint64_t serial, std::string* error);

class Conversation {
public:
    Conversation(platform::net::TcpSocket socket, const ServerOptions& options, std::FILE* log);
    void Run();

private:
    bool ReadExact(std::size_t count, std::string* out);
    bool ReadPacket(std::string* body);  // body after the length field, ETX included
    bool Send(const std::string& bytes);
    bool SendFile(const Offer& offer);
    bool SendBytes(const std::string& name, const std::string& bytes, const std::string& version);
    void Log(const std::string& line);
    void WaitForClose();

    platform::net::TcpSocket socket_;
    const ServerOptions& options_;
    std::FILE* log_;
};

// A packet from the server: STX, the ten-digit length, the type byte, the text, ETX.
std::string ServerPacket(char type, const std::string& text);

}  // namespace upgradehost
