/*
 * Runs a script table as a coroutine over the modem port, one line at a time. Each line's command
 * is looked up and executed, and jumps take effect through nextLine_, which JumpTo and the retry
 * label set. A result other than kDone goes through Conclude, which reports it, may move the dial
 * state or ask for a hang-up, and ends the run. ResetCall clears the per-call dial state, which
 * RunScriptTable leaves alone, so dial attempts carry across runs of one call.
 */
#include "keelbox/modem/script_interpreter.h"

#include <climits>

#include "keelbox/frame/message_router.h"
#include "platform/text/cp949.h"

namespace keelbox {

namespace {

using platform::text::FromCp949;

// The trace shows the command and its first nine arguments.
constexpr std::size_t kTracedTokens = 10;

}  // namespace

// Works like atoi: it skips leading spaces and tabs, takes one sign, and reads digits up to the
// first non-digit. No digits gives 0, and the magnitude is capped at INT_MAX, so " -12x" gives -12
// and "99999999999" gives INT_MAX.
int ScriptDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX) {
            value = INT_MAX;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

void ScriptInterpreter::ResetCall() {
    dial_ = DialState::FirstNumber;
    dialAttempts_ = 0;
    passwordPrompts_ = 0;
}

ModemMillis ScriptInterpreter::WaitTime() const {
    return ModemMillis{static_cast<std::int64_t>(std::max(waitSeconds_, 0)) * 1000};
}

ModemTask<int> ScriptInterpreter::RunScriptTable(ScriptTable table, ModemCallConfig config,
                                                 int opKind) {
    table_ = std::move(table);
    config_ = std::move(config);
    opKind_ = opKind;
    warning_.clear();
    trace_ = false;
    quit_ = false;
    // Label visit counts start fresh on every run, while dialAttempts_ is reset only by ResetCall.
    passes_.assign(table_.lines.size(), 0);
    retryLabel_.reset();
    nextLine_.reset();
    const std::size_t count = table_.lines.size();
    std::size_t index = 0;
    std::uint64_t suspensions = port_.Suspensions();
    int steps = 0;
    for (;;) {
        // Running past the last line is a success.
        if (index >= count) co_return script_result::kDone;
        if (port_.Cancelled()) co_return script_result::kCancelled;
        ScriptLine& line = table_.lines[index];
        std::optional<ScriptCommand> command = LookUpScriptCommand(line.name);
        if (!command) {
            Report(ScriptReport::Error, "스크립트 구문 오류[ES]");
            co_return script_result::kLineFailed;
        }
        line.command = *command;
        if (trace_) Trace(line);
        host_.SetProgress(static_cast<int>(index * 95 / count));
        current_ = index;
        nextLine_.reset();
        const int result = co_await Execute(line);
        if (result != script_result::kDone) co_return Conclude(result, line);
        if (quit_) co_return script_result::kDone;
        // A jump to the line being run counts as no jump and moves on to the next line.
        index = (nextLine_ && *nextLine_ != index) ? *nextLine_ : index + 1;
        // A line that made the port suspend starts the count over. After kStepsBeforeYield lines
        // in a row that never suspended, the script yields to the port so that a loop of lines
        // that never wait still gives it turns.
        if (port_.Suspensions() != suspensions) {
            suspensions = port_.Suspensions();
            steps = 0;
        } else if (++steps >= ModemEngine::kStepsBeforeYield) {
            co_await port_.Yield();
            suspensions = port_.Suspensions();
            steps = 0;
        }
    }
}

int ScriptInterpreter::Conclude(int result, const ScriptLine& line) {
    const std::string command = FromCp949(line.name);
    const std::string argument = FromCp949(line.Argument(0));
    switch (result) {
        case script_result::kUnconfirmed:
            return result;
        case script_result::kLineFailed:
            // Line errors are shown only while no transfer has completed.
            if (!outcome_.AnyTransferDone())
                Report(ScriptReport::Error,
                       Format("스크립트 오류: %s %s !", command.c_str(), argument.c_str()));
            return result;
        // The first limit switches to the second number with a fresh attempt count, and the second
        // marks the call connected. Either way the caller gets kDialLimitReached.
        case script_result::kDialLimit:
            if (dial_ == DialState::FirstNumber) {
                dial_ = DialState::SecondNumber;
                dialAttempts_ = 0;
            } else if (dial_ == DialState::SecondNumber) {
                dial_ = DialState::Connected;
            }
            return script_result::kDialLimitReached;
        // The hang-up is requested in every case. The Warning command's own text takes the place
        // of the general failure message, which is left out once a transfer has completed.
        case script_result::kDisconnected:
            Report(ScriptReport::Information, "스크립트: 시스템을 강제 단절합니다.");
            port_.RequestHangUp();
            if (!warning_.empty()) {
                Report(ScriptReport::Information,
                       Format("스크립트 처리오류: %s %s", command.c_str(), argument.c_str()));
                Report(ScriptReport::ErrorWithIcon, FromCp949(warning_));
            } else if (!outcome_.AnyTransferDone()) {
                Report(ScriptReport::ErrorWithIcon,
                       Format("스크립트 처리오류: %s %s\n%s", command.c_str(), argument.c_str(),
                              "망접속에 실패했습니다. 다시 시도하십시요."));
            }
            return result;
        case script_result::kUploadRefused:
            port_.AbortTransfer();
            Report(ScriptReport::ErrorWithIcon, Format("송신 오류발생(%s)", command.c_str()));
            return result;
        default:
            return result;
    }
}

// The trace shows the command name and at most nine arguments, each followed by two spaces.
void ScriptInterpreter::Trace(const ScriptLine& line) {
    std::string text = line.name + "  ";
    for (std::size_t i = 0; i < line.arguments.size() && i + 1 < kTracedTokens; ++i)
        text += line.arguments[i] + "  ";
    Report(ScriptReport::ListLine, FromCp949(text));
}

// The first label line whose name matches byte for byte wins.
std::optional<std::size_t> ScriptInterpreter::FindLabel(const std::string& name) const {
    // Only the first 15 characters of the wanted name count, so a longer label is never found.
    const std::string wanted = name.substr(0, 15);
    for (std::size_t i = 0; i < table_.lines.size(); ++i) {
        const ScriptLine& line = table_.lines[i];
        if (line.command == ScriptCommand::Label && line.Has(0) && line.arguments[0] == wanted)
            return i;
    }
    return std::nullopt;
}

// An empty name returns to the retry label. If there is none, nextLine_ stays empty and the run
// simply goes on with the next line.
int ScriptInterpreter::JumpTo(const std::string& name) {
    if (name.empty()) {
        nextLine_ = retryLabel_;
        return script_result::kDone;
    }
    std::optional<std::size_t> target = FindLabel(name);
    if (!target) return script_result::kLineFailed;
    nextLine_ = target;
    return script_result::kDone;
}

// The retry label is changed only when the name is found, and a label that is not found leaves the
// old one in place.
int ScriptInterpreter::MakeRetryLabel(const std::string& name) {
    std::optional<std::size_t> target = FindLabel(name);
    if (!target) return script_result::kLineFailed;
    retryLabel_ = target;
    return script_result::kDone;
}

}  // namespace keelbox
