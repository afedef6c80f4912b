#pragma once
// The listening side: binds 127.0.0.1, serves one connection at a time, and gives every read
// and write its time-out so that a silent or stuck client ends only its own session.

#include <string>

#include "tools/edihost/session.h"

namespace edihost {

class Listener {
public:
    Listener() = default;
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Port 0 picks a free port; port() tells which.
    [[nodiscard]] bool Open(int port, std::string* error);
    int port() const { return port_; }
    // Serves connections until `keep_going` turns false (checked between connections and
    // every half second while waiting).
    void Serve(const HostContext& host, const volatile bool* keep_going);

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace edihost
