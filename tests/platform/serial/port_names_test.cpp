#include "platform/serial/port_names.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

namespace platform::serial {
namespace {

namespace fs = std::filesystem;

TEST(PortNames, TakesTheFourthCharacterAsThePortNumber) {
    EXPECT_EQ(PortNumberOf("COM1"), 1);
    EXPECT_EQ(PortNumberOf("COM9"), 9);
    EXPECT_EQ(PortNumberOf("COM12"), 1);  // only COM1 to COM9 can be named
    EXPECT_EQ(PortNumberOf("COM0"), std::nullopt);
    EXPECT_EQ(PortNumberOf("COM"), std::nullopt);
    EXPECT_EQ(PortNumberOf("COMx"), std::nullopt);
}

TEST(PortNames, ALinkInThePortFolderNamesTheDevice) {
    const fs::path folder = fs::path(::testing::TempDir()) / "port_names_links";
    fs::remove_all(folder);
    fs::create_directories(folder);
    ::setenv("WARDBANK_PORTS", folder.c_str(), 1);
    fs::create_symlink("/dev/null", folder / "COM3");
    // A dangling link still names its port, so a vanished device fails to open instead of
    // the machine's own line being dialled.
    fs::create_symlink(folder / "gone", folder / "COM4");

    EXPECT_EQ(DeviceOfPort(3), (folder / "COM3").string());
    EXPECT_EQ(DeviceOfPort(4), (folder / "COM4").string());
    EXPECT_EQ(DeviceOfPort(1), "/dev/ttyS0");
    ::unsetenv("WARDBANK_PORTS");
    fs::remove_all(folder);
}

}  // namespace
}  // namespace platform::serial
