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

class DialupHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/wbdial.XXXXXX";  // short: socket paths are limited
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        socket_ = (dir_ / "s").string();
        ::setenv(platform::dialup::kSandboxSocketVariable, socket_.c_str(), 1);
    }
    void TearDown() override {
        host_.Stop();
        ::unsetenv(platform::dialup::kSandboxSocketVariable);
        std::filesystem::remove_all(dir_);
    }

    // Starts the service with the user ppp01/pw01, no pause between states, and the extra
    // switches.
    void StartService(const std::vector<std::string>& extra = {}) {
        host_.Stop();
        std::vector<std::string> args{"--socket",  socket_, "--user", "ppp01:pw01",
                                      "--step-ms", "0",     "--log",  (dir_ / "log").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(host_.StartUntil(DialuphostProgram(), args, "READY ")) << "no service";
    }

    // A client of the service of its own, as another program on the machine.
    std::unique_ptr<platform::dialup::SandboxService> Client() {
        int error = 0;
        return platform::dialup::SandboxService::Connect(socket_, &error);
    }

    std::string ServiceLog() const {
        std::ifstream in(dir_ / "log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path dir_;
    std::string socket_;
    HostProcess host_;
};

}  // namespace wbtest
