#include "platform/serial/port_names.h"

#include <cstdlib>
#include <system_error>

namespace platform::serial {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

std::optional<int> PortNumberOf(std::string_view name) {
    if (name.size() < 4 || name[3] < '1' || name[3] > '9') return std::nullopt;
    return name[3] - '0';
}

std::filesystem::path PortLinkFolder() {
    const std::string folder = Environment("WARDBANK_PORTS");
    if (!folder.empty()) return folder;
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    std::string base = Environment("XDG_CONFIG_HOME");
    if (base.empty() || base.front() != '/') base = Environment("HOME") + "/.config";
    return std::filesystem::path(base) / "wardbank" / "ports";
}

std::string DeviceOfPort(int number) {
    const std::filesystem::path link = PortLinkFolder() / ("COM" + std::to_string(number));
    std::error_code ec;
    // The link itself is opened, so a pseudo-terminal that went away fails to open rather
    // than some other device being taken.
    if (std::filesystem::is_symlink(link, ec) || std::filesystem::exists(link, ec))
        return link.string();
    return "/dev/ttyS" + std::to_string(number - 1);
}

}  // namespace platform::serial
