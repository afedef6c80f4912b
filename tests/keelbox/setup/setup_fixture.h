#pragma once
// Shared set-up of the settings-window tests: a dial-up service with fixed answers and a
// registry test whose values live under one root.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "keelbox/setup/dialup_settings.h"
#include "tests/keelbox/frame/frame_fixture.h"

namespace keelbox::testing {

class FixedDevices : public DialupDevices {
public:
    FixedDevices(bool present, std::vector<std::string> modems)
        : present_(present), modems_(std::move(modems)) {}
    bool ServicePresent() override { return present_; }
    std::vector<std::string> ModemDevices() override { return modems_; }

private:
    bool present_;
    std::vector<std::string> modems_;
};

// Values live under the root "R".
class SettingsTestBase : public RegistryTest {
protected:
    std::optional<std::string> Stored(std::string_view name) {
        return Section("R", kComm).ReadText(name);
    }
};

}  // namespace keelbox::testing
