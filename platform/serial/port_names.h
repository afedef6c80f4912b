#pragma once
// The serial ports the settings name "COM1" to "COM9", and the devices behind them. The
// platform keeps one folder of links named after the ports (COM1, COM2, ...) pointing at the
// devices; the folder is WARDBANK_PORTS when set, otherwise
// ${XDG_CONFIG_HOME:-$HOME/.config}/wardbank/ports. A port without a link is the machine's
// own serial line of that number (/dev/ttyS0 for COM1). A modem on USB, or the sandbox modem's
// pseudo-terminal, is reached by pointing a link at it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::serial {

// The port number of a name: its fourth character as a digit 1 to 9 ("COM1" gives 1).
// Nothing for a shorter name or another fourth character.
std::optional<int> PortNumberOf(std::string_view name);

// The folder of port links.
std::filesystem::path PortLinkFolder();

// The device of port `number` (1 to 9): the link's target path when the link exists,
// otherwise the machine's own line.
std::string DeviceOfPort(int number);

}  // namespace platform::serial
