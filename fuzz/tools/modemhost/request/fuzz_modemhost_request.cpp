// What the sandbox modem hears on its line: every line is read as a Hayes command and as a
// host request, and the conditions of a request either give a mailbox filter or say why not.
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/modemhost/requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const modemhost::ModemCommand command = modemhost::ParseModemCommand(input);
    if (command.kind != modemhost::ModemCommand::Kind::Dial && !command.number.empty())
        __builtin_trap();
    const modemhost::HostRequest request = modemhost::ParseHostRequest(input);
    std::string error;
    if (!modemhost::FilterOf(request.conditions, "S1", &error) && error.empty()) __builtin_trap();
    return 0;
}
