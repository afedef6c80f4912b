#pragma once
// Modem scripts: a text file of command lines that drive the modem and the host's prompts.
// The parser turns the file into a table of command lines; the interpreter
// (script_interpreter.h) runs it. Tokens are kept as the file's bytes (CP949).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keelbox {

// The commands a script may use; the value is the command's code.
enum class ScriptCommand : int {
    Label = 0,
    Comment = -1,
    Beep = -2,
    Delay = -3,
    Echo = -4,
    Display = -5,
    SetWaitJump = -6,
    SetWaitSeconds = -7,
    HookOn = -8,
    SendFile = -9,
    ReceiveFile = -10,
    SendString = -11,
    WaitString = -12,
    ReceiveString = -13,
    Jump = -14,
    Message = -15,
    Quit = -16,
    Exit = -17,
    LogConnection = -18,
    ClearRetry = -19,
    SendDirectory = -20,
    ReceiveDirectory = -21,
    ReceiveResult = -22,
    IcCard = -23,
    Information = -24,
    Ask = -25,
    Warning = -26,
};

// The command of an upper-case name ("WAITSTR"), or nothing for a name not in the table.
std::optional<ScriptCommand> LookUpScriptCommand(std::string_view upperName);
// The name of a command as scripts write it.
std::string_view ScriptCommandName(ScriptCommand command);

inline constexpr std::size_t kMaxScriptLines = 301;
inline constexpr std::size_t kMaxScriptArguments = 19;
// A script is a few kilobytes; a larger file is refused before it is read into memory.
inline constexpr std::uintmax_t kMaxScriptFileBytes = 1024 * 1024;

struct ScriptLine {
    std::string name;  // the command token, upper-cased
    ScriptCommand command = ScriptCommand::Comment;
    // Only the arguments written on the line: an absent one is missing, which differs from
    // an empty one written as a pair of quotes.
    std::vector<std::string> arguments;

    bool Has(std::size_t i) const { return i < arguments.size(); }
    // The argument, or an empty text when it is missing.
    const std::string& Argument(std::size_t i) const;
};

struct ScriptTable {
    std::vector<ScriptLine> lines;
};

// The outcome of reading a script: the table, or the message (UTF-8) that says why the file
// cannot be used.
struct ScriptBuild {
    std::optional<ScriptTable> table;
    std::string error;

    // The number of command lines, or -1 when the file was refused.
    int Count() const { return table ? static_cast<int>(table->lines.size()) : -1; }
};

// Parses the bytes of a script file. A zero byte ends the text, as does a line that would
// start at the last byte of the input.
ScriptBuild ParseScript(std::string_view bytes);

// Reads and parses the script file at the path.
ScriptBuild BuildScriptTable(const std::filesystem::path& path);

}  // namespace keelbox
