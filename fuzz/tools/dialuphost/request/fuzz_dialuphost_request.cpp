// The sandbox dial-up service's requests: any line gets one reply line, and the service's
// state stays answerable.
#include <cstdint>
#include <string>

#include "platform/dialup/sandbox_wire.h"
#include "tools/dialuphost/dialup_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dialuphost::Options options;
    options.users["u"] = "p";
    options.step = std::chrono::milliseconds(0);
    dialuphost::DialupHost host(options, [](const std::string&) {});
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string buffer = input;
    std::vector<std::string> lines;
    // Whatever TakeLines leaves in the buffer is handled as one more line, so a trailing piece
    // with no line end also reaches the host.
    platform::dialup::TakeLines(&buffer, &lines);
    lines.push_back(buffer);
    const auto now = std::chrono::steady_clock::now();
    for (const std::string& line : lines) {
        std::vector<dialuphost::Outgoing> out;
        host.Handle(1, line, now, &out);
        // Each line must draw exactly one reply, and that reply without its last character must
        // split as a protocol line.
        if (out.size() != 1 ||
            !platform::dialup::SplitLine(out[0].line.substr(0, out[0].line.size() - 1)))
            __builtin_trap();
        // Ticking a second later after each line lets timed state move on; what it adds to out is
        // not checked.
        host.Tick(now + std::chrono::seconds(1), &out);
    }
    return 0;
}
