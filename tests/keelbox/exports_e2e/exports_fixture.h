#pragma once
// One sandbox host per test on loopback, its own folders, and the library's registry settings
// written afresh for the user APT0001 over TCP. The loaded library keeps the first root it is
// given for its whole life, so every test of the process uses the same root.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/keelbox/exports_e2e/keelbox_exports.h"
#include "tests/support/host_process/host_process.h"

namespace wbtest {

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The registry root as the client computes it from a program folder with a Korean name: the
// store keeps it as UTF-8, the exports get it as CP949.
inline constexpr char kRootUtf8[] = "Riv32..home.관리사무소.NB";

class ExportsE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    const KeelboxExports& kb() const { return *exports_; }
    // (Re)starts the host on the test's state folder and points host entry 0 at it.
    void StartHost(const std::vector<std::string>& extra = {});
    static const char* Root();

    // Registry values of the library's sections; text is given as UTF-8, as the client writes.
    void SetText(std::string_view section, std::string_view name, std::string_view value);
    void SetInt(std::string_view section, std::string_view name, std::int64_t value);
    std::string TextValue(std::string_view section, std::string_view name);
    std::int64_t IntValue(std::string_view section, std::string_view name);
    // The user of the next calls: login ID and the password in its stored, scrambled form.
    void UseAccount(const std::string& id, const std::string& password);
    // One more "HEADERINFO" entry: send file, document name, receivers ("ID;ID;").
    void AddHeaderEntry(const std::string& file, const std::string& document,
                        const std::string& receivers, bool binary = false);

    // A send file with a header entry for it; the library generates its header.
    void AddSendFile(const std::string& name, const std::string& document,
                     const std::string& receivers, const std::string& body);

    // A document waiting in a mailbox, as the host's post command puts it there.
    void Post(const std::string& to, const std::string& kind, const std::string& document,
              const std::string& body, const std::string& from = {});

    // Every daily log of the result folder, as UTF-8.
    std::string DailyLog() const;
    std::string HostLog() const;
    // Sessions the host has seen (each starts with a "connected" line).
    int HostSessions() const;

    static std::string ReadFile(const std::filesystem::path& path);
    static void WriteFile(const std::filesystem::path& path, const std::string& bytes);

    std::filesystem::path dir_;
    std::filesystem::path sendDir_, recvDir_, resultDir_;
    HostProcess host_;

private:
    static const KeelboxExports* exports_;
    std::int64_t headerEntries_ = 0;
    int posts_ = 0;
};

}  // namespace wbtest
