#pragma once
// The library's configuration in the registry of the current user: under
// "Software\<root>\Keelbox\" the sections "USERINFO", "COMM" and "HEADERINFO". Every reader
// gives the documented default for a missing value (or a value of another kind) and never
// writes anything back. The store keeps text as UTF-8 (the client writes the same values);
// readers hand text on as CP949 bytes, the library's own form. Scrambled passwords are raw
// bytes and are read as they are.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"

namespace keelbox {

inline constexpr std::string_view kUserInfo = "USERINFO";
inline constexpr std::string_view kComm = "COMM";
inline constexpr std::string_view kHeaderInfo = "HEADERINFO";

// "Software\" + root + "\Keelbox\" + section.
std::string SectionPath(std::string_view root, std::string_view section);

// A value name followed by an entry number in decimal ("HOST-IP" and 0 give "HOST-IP0").
std::string NumberedName(std::string_view name, std::int64_t n);

// A text value of the store in the library's own CP949 form.
std::string FromRegistryText(const std::string& stored);

struct UserInfo {
    std::string loginId;
    std::string password;  // unscrambled, "PASSWORDBIN" before "PASSWORD"
    std::string sendDir;
    std::string recvDir;
    std::string resultDir;
    std::string scriptDir;
    std::string appTypeCode;
    bool deleteCheck = false;
    bool appendCheck = false;
    bool headerCheck = false;
    bool headerValCheck = false;
    bool compressCheck = false;
    bool passwordCheck = false;
    bool resultCheck = false;
    bool errorCheck = false;
    bool messageCheck = false;
    bool tryModemCheck = false;
    bool wndTopCheck = false;
    bool mouseFixCheck = false;
    bool mouseFixEnable = false;
    std::int64_t pppEnable = 0;
};

struct HostEntry {
    std::string ip;
    std::string port;
    std::string timeout = "120";
};

struct PppEntry {
    std::string id;   // unscrambled; empty when missing or not in the hex form
    std::string pwd;  // likewise
    std::string number;
    std::string hostId;
};

struct ModemSettings {
    std::string device;
    std::int64_t extUse = 0;
    std::string extNumber;
    std::string port;
    std::string protocol;
    std::string speed;
    std::string modemInit = "at&c1x3m3l3";
    std::string connect1;
    std::string phone1;
    std::string connect2;
    std::string phone2;
};

// The lowest speed of a file download: fewer bytes per second than this, averaged over a window
// of that many seconds, ends it as too slow ("LOW-SPEED-LIMIT", "LOW-SPEED-TIME"; 0 turns
// the rule off).
inline constexpr std::int64_t kDefaultLowSpeedLimit = 256;
inline constexpr std::int64_t kDefaultLowSpeedTime = 60;

struct CommSettings {
    std::optional<std::int64_t> comType;  // missing: the link is not configured
    std::int64_t hostName = -1;
    std::int64_t pppScript = -1;
    std::int64_t lowSpeedLimit = kDefaultLowSpeedLimit;
    std::int64_t lowSpeedTime = kDefaultLowSpeedTime;
    ModemSettings modem;
};

struct HeaderEntry {
    std::string fileName;
    std::string docName;
    std::string receivers;
    std::int64_t type = 0;
};

// The entry count read from "HEADERINFO" is kept within this bound.
inline constexpr std::int64_t kMaxHeaderEntries = 10000;

class Settings {
public:
    Settings(platform::registry::Store& store, std::string root)
        : store_(store), root_(std::move(root)) {}

    const std::string& Root() const { return root_; }

    std::string Text(std::string_view section, std::string_view name,
                     std::string_view missing = {}) const;
    std::int64_t Integer(std::string_view section, std::string_view name,
                         std::int64_t missing) const;
    std::optional<std::int64_t> OptionalInteger(std::string_view section,
                                                std::string_view name) const;
    bool Flag(std::string_view section, std::string_view name) const {
        return Integer(section, name, 0) != 0;
    }

    // The service password: "PASSWORDBIN" (bytes up to the first zero, at most 12) when it
    // exists, else "PASSWORD"; unscrambled.
    std::string Password() const;

    // Writers for the settings windows, which are the only writers of the library's values.
    // The section is made when missing. Text is given in the library's CP949 form and kept
    // as UTF-8, as the readers above expect. Failures are not reported to the user; the
    // answer only says whether the value went in.
    bool WriteText(std::string_view section, std::string_view name, std::string_view cp949);
    bool WriteInteger(std::string_view section, std::string_view name, std::int64_t value);
    bool WriteBinary(std::string_view section, std::string_view name,
                     const std::vector<std::uint8_t>& value);
    // The service password in both stored forms: "PASSWORD" as the scrambled bytes (kept as
    // they are, not as text) and the 12 bytes of "PASSWORDBIN".
    bool WritePassword(std::string_view plain);

    UserInfo ReadUserInfo() const;
    CommSettings ReadComm() const;
    HostEntry ReadHost(std::int64_t n) const;
    PppEntry ReadPpp(std::int64_t n) const;
    std::vector<HeaderEntry> ReadHeaderInfo() const;

private:
    std::optional<platform::registry::Key> Section(std::string_view section) const;

    platform::registry::Store& store_;
    std::string root_;
};

}  // namespace keelbox
