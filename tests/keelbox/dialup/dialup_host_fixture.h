#pragma once
// A sandbox dial-up service per test on a socket of its own, named to the library through
// the environment as the program would find it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dialup/sandbox_service.h"
#include "tests/support/host_process/host_process.h"

namespace wbtest {

class DialupSandbox {
public:
    DialupSandbox() {
        char pattern[] = "/tmp/wbdial.XXXXXX";  // short: socket paths are limited
        if (::mkdtemp(pattern) != nullptr) dir_ = pattern;
        socket_ = (dir_ / "s").string();
        ::setenv(platform::dialup::kSandboxSocketVariable, socket_.c_str(), 1);
    }
    ~DialupSandbox() {
        host_.Stop();
        ::unsetenv(platform::dialup::kSandboxSocketVariable);
        std::filesystem::remove_all(dir_);
    }

    // Starts the service with the user ppp01/pw01, no pause between states, and the extra
    // switches.
    bool Start(const std::vector<std::string>& extra = {}) {
        host_.Stop();
        std::vector<std::string> args{"--socket",  socket_, "--user", "ppp01:pw01",
                                      "--step-ms", "0",     "--log",  (dir_ / "log").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return host_.StartUntil(DialuphostProgram(), args, "READY ");
    }

    void Stop() { host_.Stop(); }

    // A client of the service of its own, as another program on the machine.
    std::unique_ptr<platform::dialup::SandboxService> Client() const {
        int error = 0;
        return platform::dialup::SandboxService::Connect(socket_, &error);
    }

    std::vector<platform::dialup::Connection> Connections() const {
        std::vector<platform::dialup::Connection> connections;
        auto client = Client();
        EXPECT_TRUE(client && client->EnumConnections(&connections) == 0);
        return connections;
    }

    bool HasEntry(const std::string& name) const {
        return Client()->ValidateEntryName(name) == platform::dialup::kAlreadyExists;
    }

    std::string Log() const {
        std::ifstream in(dir_ / "log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::string socket_;
    HostProcess host_;
};

class DialupHostTest : public ::testing::Test {
protected:
    void StartService(const std::vector<std::string>& extra = {}) {
        ASSERT_TRUE(sandbox_.Start(extra)) << "no service";
    }
    std::unique_ptr<platform::dialup::SandboxService> Client() { return sandbox_.Client(); }
    std::vector<platform::dialup::Connection> Connections() { return sandbox_.Connections(); }

    DialupSandbox sandbox_;
};

}  // namespace wbtest
