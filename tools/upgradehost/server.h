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
};

class Conversation {
public:
    Conversation(platform::net::TcpSocket socket, const ServerOptions& options, std::FILE* log);
    void Run();

private:
    bool ReadExact(std::size_t count, std::string* out);
    bool ReadPacket(std::string* body);  // body after the length field, ETX included
    bool Send(const std::string& bytes);
    bool SendFile(const Offer& offer);
    void Log(const std::string& line);
    void WaitForClose();

    platform::net::TcpSocket socket_;
    const ServerOptions& options_;
    std::FILE* log_;
};

// A packet from the server: STX, the ten-digit length, the type byte, the text, ETX.
std::string ServerPacket(char type, const std::string& text);

}  // namespace upgradehost
