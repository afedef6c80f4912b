#pragma once
// What a dial of one entry takes from the settings: the device, the number with the
// outside-line prefix, the user and password, and the script's path.

#include <cstdint>
#include <string>

#include "keelbox/dialup/dialup_link.h"
#include "keelbox/frame/settings.h"

namespace keelbox {

struct DialupTarget {
    std::string device;       // "MODEM-DEVICE", UTF-8
    std::string plainNumber;  // "PPP-NUM" n as stored, UTF-8
    std::string number;       // what is dialed: with the prefix when one is in use
    std::string user;         // unscrambled, bytes as stored
    std::string password;     // likewise
    std::string scriptPath;   // the script folder and the entry's script file; empty without
                              // a script folder
};

DialupTarget ReadDialupTarget(const Settings& settings, const DialupEntry& entry,
                              std::int64_t index);

}  // namespace keelbox
