// What the dial-up service reads from outside: lines of the sandbox's protocol, peers files a
// user may have edited, and pppd's log lines. Each reading must hold its round trip.
#include <cstdint>
#include <string_view>

#include "platform/dialup/pppd_service.h"
#include "platform/dialup/sandbox_service.h"
#include "platform/dialup/sandbox_wire.h"

using namespace platform::dialup;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto fields = SplitLine(text)) {
        const std::string line = JoinLine(*fields);
        if (SplitLine(std::string_view(line).substr(0, line.size() - 1)) != fields)
            __builtin_trap();
        if (auto props = PropertiesFromFields(*fields, 0)) {
            if (PropertiesFromFields(PropertyFields(*props), 0) != props) __builtin_trap();
        }
    }
    const EntryProperties props = ParsePeersFile(text);
    PppdPaths paths;
    paths.chat = "/usr/sbin/chat";
    const EntryProperties again = ParsePeersFile(PeersFileText(paths, "entry", props));
    // Lines the owner wrote come back as they were, and so does every property.
    if (again.options != props.options || again.localPhoneNumber != props.localPhoneNumber ||
        again.script != props.script || again.deviceName != props.deviceName)
        __builtin_trap();
    (void)ReportForLogLine(text);
    if (auto iface = InterfaceOfLogLine(text); iface && !IsValidEntryName(*iface)) __builtin_trap();
    return 0;
}
