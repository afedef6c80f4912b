/*
 * Turns the bytes of a modem script into a table of command lines. The text is cut into lines and
 * each line into blank-separated tokens; the first token names the command and the rest become its
 * arguments. A name table maps names to commands, and back again by their code. The first fault
 * (an unknown command, too many arguments or too many lines) refuses the whole file with a UTF-8
 * message, so no partial table is ever returned. BuildScriptTable reads the file into memory
 * within a size limit and passes its bytes to ParseScript.
 */
#include "keelbox/modem/script_table.h"

#include <array>
#include <fstream>
#include <system_error>

#include "keelbox/frame/message_router.h"
#include "platform/text/ascii.h"
#include "platform/text/cp949.h"

namespace keelbox {

namespace {

// One entry of the name table: the upper-case name a script writes and the command it stands for.
struct CommandName {
    std::string_view name;
    ScriptCommand command;
};

// In the order of their codes 0, -1, -2 ...
constexpr std::array<CommandName, 27> kCommands{{
    {"LABEL", ScriptCommand::Label},
    {"#", ScriptCommand::Comment},
    {"BEEP", ScriptCommand::Beep},
    {"DELAY", ScriptCommand::Delay},
    {"ECHO", ScriptCommand::Echo},
    {"DISPLAY", ScriptCommand::Display},
    {"SETWJMP", ScriptCommand::SetWaitJump},
    {"SETWSEC", ScriptCommand::SetWaitSeconds},
    {"HOOKON", ScriptCommand::HookOn},
    {"SNDFILE", ScriptCommand::SendFile},
    {"RCVFILE", ScriptCommand::ReceiveFile},
    {"SENDSTR", ScriptCommand::SendString},
    {"WAITSTR", ScriptCommand::WaitString},
    {"RECVSTR", ScriptCommand::ReceiveString},
    {"JUMP", ScriptCommand::Jump},
    {"MESSAGE", ScriptCommand::Message},
    {"QUIT", ScriptCommand::Quit},
    {"EXIT", ScriptCommand::Exit},
    {"LOGCONN", ScriptCommand::LogConnection},
    {"CLRETRY", ScriptCommand::ClearRetry},
    {"SENDDIR", ScriptCommand::SendDirectory},
    {"RECVDIR", ScriptCommand::ReceiveDirectory},
    {"RCVRSLT", ScriptCommand::ReceiveResult},
    {"ICCARD", ScriptCommand::IcCard},
    {"INFORMA", ScriptCommand::Information},
    {"ASK", ScriptCommand::Ask},
    {"WARNING", ScriptCommand::Warning},
}};

// A CR or LF ends a line, and so does the end of the text.
bool AtLineEnd(std::string_view text, std::size_t pos) {
    return pos >= text.size() || text[pos] == '\r' || text[pos] == '\n';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// One token from pos: blanks and '#' end it outside quotes; quotes group and are dropped, and
// may open anywhere in the token. A line end closes an open quote.
std::string CutToken(std::string_view text, std::size_t& pos) {
    // Quotes toggle grouping mid-token, so ab"c d"e gives the single token abc de; the loop stops
    // at a line end even inside an open quote.
    std::string token;
    bool quoted = false;
    for (; !AtLineEnd(text, pos); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (IsBlank(c) || c == '#')) {
            break;
        } else {
            token += c;
        }
    }
    return token;
}

// The tokens of the line at pos; pos ends at the line's end. A comment line gives none.
std::vector<std::string> CutLine(std::string_view text, std::size_t& pos) {
    // A '#' that ends a token outside quotes is seen here at the start of the next token, so ECHO
    // abc#x gives ECHO and abc.
    std::vector<std::string> tokens;
    for (;;) {
        while (!AtLineEnd(text, pos) && IsBlank(text[pos]))
            ++pos;
        if (AtLineEnd(text, pos) || text[pos] == '#') break;
        tokens.push_back(CutToken(text, pos));
    }
    // Skips whatever follows a comment, so the caller resumes at the line break.
    while (!AtLineEnd(text, pos))
        ++pos;
    return tokens;
}

// A build with no table, so Count() gives -1.
ScriptBuild Refused(std::string message) {
    ScriptBuild build;
    build.error = std::move(message);
    return build;
}

}  // namespace

// Exact match only: the caller upper-cases the name first.
std::optional<ScriptCommand> LookUpScriptCommand(std::string_view upperName) {
    for (const CommandName& entry : kCommands)
        if (entry.name == upperName) return entry.command;
    return std::nullopt;
}

std::string_view ScriptCommandName(ScriptCommand command) {
    // The table's order must match the codes: WaitString is -12, which gives index 12, "WAITSTR".
    return kCommands[static_cast<std::size_t>(-static_cast<int>(command))].name;
}

const std::string& ScriptLine::Argument(std::size_t i) const {
    // Static, so the returned reference stays valid for a missing argument.
    static const std::string kMissing;
    return Has(i) ? arguments[i] : kMissing;
}

ScriptBuild ParseScript(std::string_view bytes) {
    // The size before any cut at a zero byte; the end test below compares against it.
    const std::size_t fileSize = bytes.size();
    // With no zero byte, find gives npos and the whole input is kept.
    std::string_view text = bytes.substr(0, bytes.find('\0'));
    ScriptTable table;
    std::size_t pos = 0;
    for (;;) {
        // Skips empty lines and line breaks between lines.
        while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n'))
            ++pos;
        // Example: "QUIT\nX" is 6 bytes; X starts at 5, and 5 + 1 == 6, so X is never parsed.
        if (pos >= text.size() || pos + 1 == fileSize) break;
        std::vector<std::string> tokens = CutLine(text, pos);
        // Comment and blank lines add no entry to the table.
        if (tokens.empty()) continue;
        ScriptLine line;
        // Only the command name is upper-cased; arguments keep their bytes and case.
        line.name = platform::text::AsciiUpper(tokens.front());
        std::optional<ScriptCommand> command = LookUpScriptCommand(line.name);
        const std::string shownName = platform::text::FromCp949(line.name);
        // The name is shown in UTF-8 because the build's error text is UTF-8.
        if (!command) return Refused(Format("스크립트파일 구문(%s) 오류!", shownName.c_str()));
        if (tokens.size() - 1 > kMaxScriptArguments)
            return Refused(Format("스크립트파일 구문(%s) 오류! 인수는 %zu개까지입니다.",
                                  shownName.c_str(), kMaxScriptArguments));
        // Checked before the push, so 301 lines pass and the 302nd refuses the file.
        if (table.lines.size() == kMaxScriptLines)
            return Refused(
                Format("스크립트파일 명령줄 초과! 명령줄은 %zu줄까지입니다.", kMaxScriptLines));
        line.command = *command;
        line.arguments.assign(std::make_move_iterator(tokens.begin() + 1),
                              std::make_move_iterator(tokens.end()));
        table.lines.push_back(std::move(line));
    }
    ScriptBuild build;
    build.table = std::move(table);
    return build;
}

ScriptBuild BuildScriptTable(const std::filesystem::path& path) {
    std::error_code error;
    const std::string shownPath = path.string();
    std::ifstream in;
    // Anything but a regular file stays unopened and is refused below.
    if (std::filesystem::is_regular_file(path, error)) in.open(path, std::ios::binary);
    if (!in.is_open()) return Refused(Format("스크립트파일(%s) open오류![bs]", shownPath.c_str()));
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return Refused("스크립트 파일 읽을 수 없음 ");
    // Checked before the buffer is allocated.
    if (size > kMaxScriptFileBytes)
        return Refused(Format("사용가능한 메모리 부족 ==> size = %ju", size + 1));
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // An empty file is refused, and so is a read shorter than the size found.
    if (size == 0 || static_cast<std::uintmax_t>(in.gcount()) != size)
        return Refused("스크립트 파일 읽을 수 없음 ");
    return ParseScript(bytes);
}

}  // namespace keelbox
