// A script file is outside input. Every input must be refused with a message or give a table
// within its limits whose tokens hold no line end or quote; and running that table against
// a modem that repeats the input back must end once the user cancels.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "keelbox/modem/modem_engine.h"
#include "keelbox/modem/script_interpreter.h"
#include "keelbox/modem/script_table.h"

namespace {

using namespace keelbox;

class QuietHost : public ScriptHost {
public:
    void Report(ScriptReport, const std::string&) override {}
    bool AskYesNo(const std::string&) override { return (++questions_ & 1) != 0; }
    std::optional<std::string> AskOneTimePassword(const std::string&) override {
        if (++questions_ & 1) return std::nullopt;
        return std::string("123456");
    }
    void SetProgress(int percent) override {
        if (percent < 0 || percent > 95) std::abort();
    }

private:
    unsigned questions_ = 0;
};

void CheckToken(std::string_view token) {
    if (token.find_first_of("\r\n\"") != std::string_view::npos) std::abort();
    if (token.find('\0') != std::string_view::npos) std::abort();
}

void CheckTable(const ScriptTable& table) {
    if (table.lines.size() > kMaxScriptLines) std::abort();
    for (const ScriptLine& line : table.lines) {
        if (line.arguments.size() > kMaxScriptArguments) std::abort();
        std::optional<ScriptCommand> command = LookUpScriptCommand(line.name);
        if (!command || *command != line.command) std::abort();
        for (const std::string& argument : line.arguments)
            CheckToken(argument);
    }
}

constexpr int kTurns = 12;

void Run(ScriptTable table, std::string_view modemBytes) {
    ModemEngine port;
    QuietHost host;
    ScriptInterpreter interpreter(port, host);
    port.SetSignals({true, true, true});
    port.Run(interpreter.RunScriptTable(std::move(table), {}, 20));
    // A few turns reach every wait and jump; each turn may run a thousand lines before the
    // job yields, so more turns only repeat the same paths more slowly.
    for (int step = 0; step < kTurns && !port.Finished(); ++step) {
        (void)port.TakeRequests();
        port.Feed(modemBytes.substr(0, 64));
        port.Advance(port.TimeToDeadline().value_or(ModemMillis{0}));
    }
    // After a cancel only the hang-up of a refused password prompt may still wait, and its
    // waits are bounded.
    port.Cancel();
    for (int step = 0; step < 64 && !port.Finished(); ++step)
        port.Advance(port.TimeToDeadline().value_or(ModemMillis{0}));
    if (!port.Finished()) std::abort();
    const int result = port.Result();
    if (result > 1 && result != script_result::kDialLimitReached) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ScriptBuild build = ParseScript(input);
    if (!build.table) {
        if (build.error.empty() || build.Count() != -1) std::abort();
        return 0;
    }
    CheckTable(*build.table);
    Run(std::move(*build.table), input);
    return 0;
}
