// wardbank-reg: looks inside the registry store and changes it from the command line.
//   dump [path]                                  the key tree with every value
//   get <path> <name>                            one value
//   set <path> <name> <value> [--int|--bin|--text]
//   delete <path> [name]                         a value, or the whole key
// Exit code 0 on success, 1 when something is not found or cannot be done, 2 on misuse.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/tool/hex.h"
#include "platform/registry/tool/value_arg.h"

namespace {

using platform::registry::Key;
using platform::registry::Store;
using platform::registry::ValueKind;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char* kUsageText =
    "usage: wardbank-reg dump [path]\n"
    "       wardbank-reg get <path> <name>\n"
    "       wardbank-reg set <path> <name> <value> [--int|--bin|--text]\n"
    "       wardbank-reg delete <path> [name]\n"
    "Key paths separate their parts with a backslash. The store is $WARDBANK_REGISTRY when\n"
    "set, otherwise the user's registry file.\n";

// An empty why prints only the usage text, which is what happens when no command is given.
int Usage(const std::string& why) {
    if (!why.empty()) std::cerr << "wardbank-reg: " << why << "\n";
    std::cerr << kUsageText;
    return kUsage;
}

int Failed(const std::string& why) {
    std::cerr << "wardbank-reg: " << why << "\n";
    return kFailed;
}

// The return after the switch covers a value outside the three named kinds.
const char* KindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Text:
            return "text";
        case ValueKind::Integer:
            return "integer";
        case ValueKind::Binary:
            return "binary";
    }
    return "?";
}

// The value as printed: text as it is, integers in decimal, binary data in hex.
std::optional<std::string> FormatValue(const Key& key, const std::string& name, ValueKind kind) {
    // A read can fail when the value was deleted or changed kind after KindOf, and nullopt passes
    // that on to the caller.
    switch (kind) {
        case ValueKind::Text:
            return key.ReadText(name);
        case ValueKind::Integer:
            if (auto v = key.ReadInteger(name)) return std::to_string(*v);
            return std::nullopt;
        case ValueKind::Binary:
            if (auto v = key.ReadBinary(name)) return wbreg::ToHex(*v);
            return std::nullopt;
    }
    return std::nullopt;
}

// Prints depth first: the key, then its values, then each subkey in turn. A child is reopened by a
// path built from the stored names. Under the root the path is just the subkey name; under "A" the
// subkey "B" becomes "A\\B". A subkey deleted between listing and opening is skipped.
void DumpKey(Store& store, const Key& key) {
    std::cout << "[" << key.Path() << "]\n";
    for (const auto& name : key.ValueNames()) {
        auto kind = key.KindOf(name);
        auto text = kind ? FormatValue(key, name, *kind) : std::nullopt;
        if (!text) continue;  // deleted meanwhile
        // The value with an empty name is shown as (default).
        std::cout << "  " << (name.empty() ? "(default)" : name) << " (" << KindName(*kind)
                  << ") = " << *text << "\n";
    }
    for (const auto& sub : key.SubKeyNames()) {
        std::string path = key.Path().empty() ? sub : key.Path() + "\\" + sub;
        if (auto child = store.OpenKey(path, false)) DumpKey(store, *child);
    }
}

int Dump(Store& store, const std::vector<std::string>& args) {
    if (args.size() > 1) return Usage("dump takes at most a key path");
    // Without a path the whole tree is dumped from the root. Opening without create means a
    // missing key fails instead of being made.
    auto key = store.OpenKey(args.empty() ? "" : args[0], false);
    if (!key) return Failed(store.LastError());
    DumpKey(store, *key);
    return kOk;
}

int Get(Store& store, const std::vector<std::string>& args) {
    if (args.size() != 2) return Usage("get takes a key path and a value name");
    auto key = store.OpenKey(args[0], false);
    if (!key) return Failed(store.LastError());
    auto kind = key->KindOf(args[1]);
    auto text = kind ? FormatValue(*key, args[1], *kind) : std::nullopt;
    // A missing value and a failed read both end here with exit code 1.
    if (!text) return Failed(store.LastError());
    std::cout << *text << "\n";
    return kOk;
}

int Set(Store& store, const std::vector<std::string>& args) {
    wbreg::ValueArg value;
    // The arguments are checked before the store is touched, so bad usage changes nothing.
    std::string why = wbreg::ParseSetArgs(args, &value);
    if (!why.empty()) return Usage(why);
    // With create set, missing keys along the path are made. They stay even if the write below
    // fails, since opening the key commits its own transaction.
    auto key = store.OpenKey(value.path, true);
    if (!key) return Failed(store.LastError());
    bool ok = false;
    switch (value.kind) {
        case ValueKind::Text:
            ok = key->WriteText(value.name, value.text);
            break;
        case ValueKind::Integer:
            ok = key->WriteInteger(value.name, value.integer);
            break;
        case ValueKind::Binary:
            ok = key->WriteBinary(value.name, value.binary);
            break;
    }
    return ok ? kOk : Failed(store.LastError());
}

int Delete(Store& store, const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2)
        return Usage("delete takes a key path and optionally a value name");
    // One argument deletes the key with everything below it. Two arguments delete only a value,
    // and the key must already exist.
    if (args.size() == 1) return store.DeleteKey(args[0]) ? kOk : Failed(store.LastError());
    auto key = store.OpenKey(args[0], false);
    if (!key) return Failed(store.LastError());
    return key->DeleteValue(args[1]) ? kOk : Failed(store.LastError());
}

int Run(int argc, char** argv) {
    if (argc < 2) return Usage("");
    const std::string command = argv[1];
    // Help goes to standard output with exit code 0, and the store is never opened for it.
    if (command == "--help" || command == "-h") {
        std::cout << kUsageText;
        return kOk;
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    using Handler = int (*)(Store&, const std::vector<std::string>&);
    // The command is resolved before the store is opened, so an unknown command exits with code 2
    // without creating the store file.
    Handler handler = command == "dump"     ? Dump
                      : command == "get"    ? Get
                      : command == "set"    ? Set
                      : command == "delete" ? Delete
                                            : nullptr;
    if (!handler) return Usage("unknown command \"" + command + "\"");
    std::string error;
    auto store = Store::OpenDefault(&error);
    if (!store) return Failed(error);
    return handler(*store, args);
}

}  // namespace

// Any standard exception thrown while running becomes an error message and exit code 1.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        return Failed(e.what());
    }
}
