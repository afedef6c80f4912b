// The commands of the script language, one function each.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "keelbox/frame/message_router.h"
#include "keelbox/modem/script_interpreter.h"
#include "platform/text/ascii.h"
#include "platform/text/cp949.h"

namespace keelbox {

namespace {

using platform::text::FromCp949;
using platform::text::ToCp949;

// The host's texts that start a one-time-password exchange, as they arrive (CP949).
const std::string& PasswordChallengeText() {
    // Each text is converted to CP949 once, on first use, so it compares with the bytes as they
    // arrive.
    static const std::string text = ToCp949("## GSK 단말기에 ");
    return text;
}
const std::string& PasswordRefusedText() {
    static const std::string text = ToCp949("인증실패");
    return text;
}
// The challenge ends where this word begins.
const std::string& ChallengeEndText() {
    static const std::string text = ToCp949("을");
    return text;
}

// A negative count becomes zero. Widening to 64 bits before the multiplication keeps INT_MAX
// seconds from overflowing.
ModemMillis Seconds(int seconds) {
    return ModemMillis{static_cast<std::int64_t>(std::max(seconds, 0)) * 1000};
}

}  // namespace

// Each command gives a script_result code, and only kDone lets the run go on. The commands that
// wait on the line are awaited, and the rest return at once.
ModemTask<int> ScriptInterpreter::Execute(ScriptLine& line) {
    switch (line.command) {
        case ScriptCommand::Label:
            co_return Label(line);
        case ScriptCommand::Beep:
            co_return co_await Beep(line);
        case ScriptCommand::Delay:
            co_return co_await Pause(line);
        case ScriptCommand::Display:
            // Tracing is on only when the first argument is ON in any case. A missing or different
            // argument turns it off.
            trace_ = line.Has(0) && platform::text::EqualsNoCase(line.arguments[0], "ON");
            co_return script_result::kDone;
        case ScriptCommand::SetWaitJump:
            co_return SetWaitJump(line);
        case ScriptCommand::SetWaitSeconds:
            co_return SetWaitSeconds(line);
        case ScriptCommand::SendFile:
        case ScriptCommand::ReceiveFile:
        case ScriptCommand::ReceiveResult:
        case ScriptCommand::Information:
            co_return co_await Transfer(line);
        case ScriptCommand::SendString:
            co_return co_await SendString(line);
        case ScriptCommand::WaitString:
            co_return co_await WaitString(line);
        case ScriptCommand::Jump:
            co_return Jump(line);
        case ScriptCommand::Message:
            co_return Message(line);
        case ScriptCommand::Quit:
            // RunScriptTable ends the run with kDone right after this line.
            quit_ = true;
            co_return script_result::kDone;
        case ScriptCommand::ClearRetry:
            co_return ClearRetry(line);
        case ScriptCommand::Ask:
            co_return co_await Ask(line);
        case ScriptCommand::Warning:
            co_return Warning(line);
        default:
            // The commands kept for older scripts do nothing.
            co_return script_result::kDone;
    }
}

// passes_ counts visits to each label line. The first visit loads the count argument (1 when there
// is none) and makes this label the retry label. For "LABEL X 3", visits two to four bring the
// counter down to 2, 1, then 0. At 0 the result is kDisconnected when dialAttempts_ < 3 and
// kDialLimit otherwise, and the next visit loads the count again.
int ScriptInterpreter::Label(const ScriptLine& line) {
    if (!line.Has(0)) return script_result::kLineFailed;
    std::uint8_t& passes = passes_[current_];
    const bool counted = line.Has(1);
    const int count = ScriptDecimal(line.Argument(1));
    if (passes == 0) {
        passes = counted ? static_cast<std::uint8_t>(count) : 1;
        return MakeRetryLabel(line.arguments[0]);
    }
    int result = script_result::kDone;
    if (--passes == 0 && counted)
        result = dialAttempts_ < count ? script_result::kDisconnected : script_result::kDialLimit;
    // The label finds itself again by name, so a name longer than FindLabel's 15 characters fails
    // here.
    if (MakeRetryLabel(line.arguments[0]) != script_result::kDone)
        return script_result::kLineFailed;
    return result;
}

int ScriptInterpreter::Jump(const ScriptLine& line) {
    if (!line.Has(0)) return script_result::kLineFailed;
    return JumpTo(line.arguments[0]);
}

// Unlike Jump, an empty argument is refused here. For Jump it means going back to the retry label.
int ScriptInterpreter::ClearRetry(const ScriptLine& line) {
    if (line.Argument(0).empty()) return script_result::kLineFailed;
    return JumpTo(line.arguments[0]);
}

// A missing argument leaves the retry label as it is. The upper-cased name is written back into
// the table line.
int ScriptInterpreter::SetWaitJump(ScriptLine& line) {
    if (!line.Has(0)) return script_result::kDone;
    // The name is upper-cased in the table, so only labels written in capitals are found.
    line.arguments[0] = platform::text::AsciiUpper(line.arguments[0]);
    if (line.arguments[0].empty()) return script_result::kLineFailed;
    return MakeRetryLabel(line.arguments[0]);
}

// A negative value is stored as given. WaitTime() treats it as zero.
int ScriptInterpreter::SetWaitSeconds(const ScriptLine& line) {
    if (!line.Has(0)) return script_result::kLineFailed;
    waitSeconds_ = ScriptDecimal(line.arguments[0]);
    return script_result::kDone;
}

int ScriptInterpreter::Message(const ScriptLine& line) {
    if (!line.Has(0)) return script_result::kLineFailed;
    Report(ScriptReport::ListLine, FromCp949(line.arguments[0]));
    return script_result::kDone;
}

// The raw CP949 text is kept so that Conclude can show it with the error icon after the forced
// hang-up that kDisconnected brings.
int ScriptInterpreter::Warning(const ScriptLine& line) {
    if (!line.Has(0)) return script_result::kLineFailed;
    Report(ScriptReport::ListLine, FromCp949(line.arguments[0]));
    warning_ = line.arguments[0];
    return script_result::kDisconnected;
}

ModemTask<int> ScriptInterpreter::Pause(const ScriptLine& line) {
    if (!line.Has(0)) co_return script_result::kLineFailed;
    co_await port_.Pause(Seconds(ScriptDecimal(line.arguments[0])));
    co_return script_result::kDone;
}

// Zero or negative seconds do nothing. Otherwise the tone starts and the script itself lets the
// same number of seconds pass.
ModemTask<int> ScriptInterpreter::Beep(const ScriptLine& line) {
    if (!line.Has(0)) co_return script_result::kLineFailed;
    const int seconds = ScriptDecimal(line.arguments[0]);
    if (seconds <= 0) co_return script_result::kDone;
    port_.Beep(seconds);
    co_await port_.Pause(Seconds(seconds));
    co_return script_result::kDone;
}

// A yes continues the script. A no sends "N", waits up to WaitTime() for an ACK, and then
// disconnects whether or not one came.
ModemTask<int> ScriptInterpreter::Ask(const ScriptLine& line) {
    if (!line.Has(0)) co_return script_result::kLineFailed;
    if (host_.AskYesNo(FromCp949(line.arguments[0]))) co_return script_result::kDone;
    std::vector<std::string> answers{"ACK"};
    co_await SendAndWait("N", std::move(answers));
    co_return script_result::kDisconnected;
}

// File commands mark the call connected before their transfer, and INFORMA marks it after. Without
// a transfers_ object the line simply succeeds.
ModemTask<int> ScriptInterpreter::Transfer(const ScriptLine& line) {
    const bool notice = line.command == ScriptCommand::Information;
    if (!notice) dial_ = DialState::Connected;
    int result = script_result::kDone;
    if (transfers_) result = co_await transfers_->Run(line);
    if (notice) dial_ = DialState::Connected;
    co_return result;
}

ModemTask<int> ScriptInterpreter::SendString(const ScriptLine& line) {
    if (!line.Has(0)) co_return script_result::kLineFailed;
    const std::string& text = line.arguments[0];
    std::string bytes;
    // A leading '?' names a variable. Otherwise quotes are dropped and '|' becomes a carriage
    // return, so "AT|" is sent as "AT\r".
    if (!text.empty() && text[0] == '?') {
        bool cancelled = false;
        bytes = Substitute(text, cancelled);
        // Only ?OTPRES cancels, when the user closes the one-time-password window without an
        // answer.
        if (cancelled) {
            co_await HangUp();
            co_return script_result::kOtpCancelled;
        }
    } else {
        for (char c : text) {
            if (c == '"') continue;
            bytes += c == '|' ? '\r' : c;
        }
    }
    // Stale input is dropped before writing, so the next wait sees only what answers these bytes.
    port_.ClearInput();
    port_.ClearOutput();
    port_.Write(bytes);
    co_return script_result::kDone;
}

std::string ScriptInterpreter::Substitute(const std::string& variable, bool& cancelled) {
    // A variable is known by its first letters; whatever follows the name is ignored.
    const std::string_view name(variable);
    if (name.starts_with("?LOGNID")) return config_.loginId + "\r";
    if (name.starts_with("?MINIT")) return config_.modemInit + "\r";
    if (name.starts_with("?PASSWD")) return config_.password + "\r";
    // The first number is dialled while the dial state is FirstNumber, and phone2 afterwards. Each
    // use counts one dial attempt, which the counted labels compare with their count.
    if (name.starts_with("?DIALNO")) {
        const std::string& number =
            dial_ == DialState::FirstNumber ? config_.phone1 : config_.phone2;
        ++dialAttempts_;
        Report(ScriptReport::Information,
               Format("접속 전화번호 [ %s ] %d번째시도", FromCp949(number).c_str(), dialAttempts_));
        return "ATDT" + number + "\r";
    }
    // Every prompt after the first reports an error before asking again. A name matching no
    // variable gives no bytes, but SendString still clears both buffers.
    if (name.starts_with("?OTPRES")) {
        if (passwordPrompts_ != 0)
            Report(ScriptReport::Error, "GSK 결과값 오류 입니다. 다시 입력하여 주십시오.");
        ++passwordPrompts_;
        std::optional<std::string> answer = host_.AskOneTimePassword(challenge_);
        if (!answer) {
            cancelled = true;
            return {};
        }
        return *answer + "\r";
    }
    return {};
}

// Arguments alternate text and label. For "A L1 B L2" the texts are A and B, and finding B (index
// 1) jumps to argument 3, L2. A timeout goes to the retry label, and a cancel at the start returns
// kDone without waiting, so the run loop sees the cancel next.
ModemTask<int> ScriptInterpreter::WaitString(const ScriptLine& line) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; line.Has(i); i += 2)
        texts.push_back(line.arguments[i]);
    if (texts.empty() || texts.front().empty()) co_return script_result::kLineFailed;
    if (port_.Cancelled()) co_return script_result::kDone;
    const int found = co_await port_.Wait(texts, WaitTime());
    if (found < 0) {
        nextLine_ = retryLabel_;
        co_return script_result::kDone;
    }
    const std::string& text = texts[static_cast<std::size_t>(found)];
    // The challenge and refusal texts never jump. They only capture or report.
    if (text.starts_with(PasswordChallengeText())) {
        co_await CaptureChallenge();
        if (passwordPrompts_ == 0)
            Report(ScriptReport::Error, "귀하는 Glintar Secret Key(GSK) 사용자입니다.");
        co_return script_result::kDone;
    }
    if (text.starts_with(PasswordRefusedText())) {
        if (passwordPrompts_ >= 3) Report(ScriptReport::Error, "GSK 인증 실패입니다.");
        co_return script_result::kDone;
    }
    const std::size_t label = 2 * static_cast<std::size_t>(found) + 1;
    // A matched text with no label after it goes on with the next line.
    if (!line.Has(label)) co_return script_result::kDone;
    co_return JumpTo(line.arguments[label]);
}

// On a timeout the error is reported and challenge_ keeps its old value. The returned 0 carries
// nothing.
ModemTask<int> ScriptInterpreter::CaptureChallenge() {
    std::vector<std::string> end{ChallengeEndText()};
    if (co_await port_.Wait(std::move(end), kPortTimeout) < 0) {
        Report(ScriptReport::Error, "OTP Random Number수신오류");
        co_return 0;
    }
    // Either byte of the word's two-byte code ends the challenge.
    const std::string& received = port_.ReceivedText();
    // When neither byte is found, npos makes the whole received text the challenge.
    challenge_ = received.substr(0, received.find_first_of(ChallengeEndText()));
    co_return 0;
}

}  // namespace keelbox
