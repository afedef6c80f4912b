/*
 * Parses the arguments of the set command into a ValueArg. Flags are separated from positionals
 * first. The three positionals then fill the path, the name and the value, which is converted
 * according to the kind flag. The result is why the arguments are unusable, or an empty string.
 */
#include "platform/registry/tool/value_arg.h"

#include <charconv>

#include "platform/registry/tool/hex.h"

namespace wbreg {

using platform::registry::ValueKind;

namespace {

// Splits flags from positional arguments; returns why they are unusable, or "".
std::string SplitFlags(const std::vector<std::string>& args, std::vector<std::string>* positional,
                       ValueKind* kind) {
    bool flags_done = false;
    bool kind_given = false;
    for (const auto& arg : args) {
        // After "--" every argument is positional, so "set A n -- --x" stores the text "--x".
        if (!flags_done && arg == "--") {
            flags_done = true;
            continue;
        }
        // Only a word starting with two dashes is a flag, so "-5" or a lone "-" stays positional.
        if (flags_done || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            positional->push_back(arg);
            continue;
        }
        // A second flag is refused even when it repeats the first, such as "--int --int".
        if (kind_given) return "only one of --int, --bin and --text may be given";
        kind_given = true;
        if (arg == "--int")
            *kind = ValueKind::Integer;
        else if (arg == "--bin")
            *kind = ValueKind::Binary;
        else if (arg == "--text")
            *kind = ValueKind::Text;
        else
            return "unknown option \"" + arg + "\"";
    }
    return {};
}

}  // namespace

std::string ParseSetArgs(const std::vector<std::string>& args, ValueArg* value) {
    std::vector<std::string> positional;
    if (auto why = SplitFlags(args, &positional, &value->kind); !why.empty()) return why;
    if (positional.size() != 3) return "set takes a key path, a value name and a value";
    value->path = positional[0];
    value->name = positional[1];
    const std::string& data = positional[2];
    switch (value->kind) {
        case ValueKind::Text:
            value->text = data;
            break;
        case ValueKind::Integer: {
            const char* end = data.data() + data.size();
            // from_chars takes an optional leading minus but no plus sign or spaces. The ptr check
            // refuses trailing characters such as "12x", and "9223372036854775808" fails as out of
            // range.
            auto [ptr, ec] = std::from_chars(data.data(), end, value->integer);
            if (data.empty() || ec != std::errc() || ptr != end)
                return "\"" + data + "\" is not a whole number that fits in 64 bits";
            break;
        }
        case ValueKind::Binary: {
            // A malformed hex string, such as one with an odd digit count, is refused here. The
            // text "" gives the empty binary value.
            auto bytes = FromHex(data);
            if (!bytes) return "\"" + data + "\" is not hex digits, two for each byte";
            value->binary = std::move(*bytes);
            break;
        }
    }
    return {};
}

}  // namespace wbreg
