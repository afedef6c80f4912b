#pragma once
// The interpreter of modem scripts and the modem procedures it shares with the transfer
// commands (the send-and-wait exchange, the line check and the hang-up). It keeps the state
// of the modem link between runs: the wait seconds, the dial state and its attempt counter,
// the one-time-password prompts and the outcome flags of the call.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "keelbox/modem/modem_engine.h"
#include "keelbox/modem/modem_task.h"
#include "keelbox/modem/script_host.h"
#include "keelbox/modem/script_table.h"

namespace keelbox {

namespace script_result {
inline constexpr int kDone = 1;             // the last line ran, or QUIT
inline constexpr int kUnconfirmed = 0;      // a send ended without its confirmation
inline constexpr int kLineFailed = -1;      // missing or bad argument, unknown label
inline constexpr int kDialLimit = -3;       // a line's own result: a dialing limit
inline constexpr int kDisconnected = -10;   // the script ended the connection
inline constexpr int kOtpCancelled = -30;   // the one-time-password prompt was cancelled
inline constexpr int kUploadRefused = -97;  // the host did not confirm the upload
inline constexpr int kCancelled = -99;      // the user cancelled
inline constexpr int kDialLimitReached = 890;
}  // namespace script_result

enum class DialState { FirstNumber, SecondNumber, Connected };

// The configuration values a script may write to the modem (CP949).
struct ModemCallConfig {
    std::string loginId;
    std::string password;
    std::string modemInit = "at&c1x3m3l3";
    std::string phone1;
    std::string phone2;
};

struct CallOutcome {
    bool sent = false;
    bool received = false;
    bool resultReceived = false;
    bool noticeReceived = false;
    bool nothingToReceive = false;

    // A failing line stays silent once one of these succeeded.
    bool AnyTransferDone() const { return sent || received || resultReceived; }
};

class ScriptInterpreter {
public:
    static constexpr int kInitialWaitSeconds = 2;
    static constexpr ModemMillis kPortTimeout{3000};
    static constexpr ModemMillis kExchangeSlice{3000};

    ScriptInterpreter(ModemEngine& port, ScriptHost& host) : port_(port), host_(host) {}

    void SetTransfers(ScriptTransfers* transfers) { transfers_ = transfers; }

    // The start of a modem call: first number, no dial attempts, no password prompts.
    void ResetCall();

    // Runs the table with the call's values; the result is one of script_result.
    ModemTask<int> RunScriptTable(ScriptTable table, ModemCallConfig config, int opKind);

    // Writes the text and waits for one of the answers, in slices of 3 seconds while the wait
    // seconds have not passed: the index of the answer, or -1.
    ModemTask<int> SendAndWait(std::string text, std::vector<std::string> answers);
    // Whether the host still answers a CR with "NAK" (three tries).
    ModemTask<bool> LineCheck();
    // Leaves the host's line through the modem's command mode; true when the modem said so.
    ModemTask<bool> HangUp();

    // State kept between runs.
    int WaitSeconds() const { return waitSeconds_; }
    // The wait seconds a call starts with (they outlive the call: see LibraryState).
    void UseWaitSeconds(int seconds) { waitSeconds_ = seconds; }
    ModemMillis WaitTime() const;
    DialState GetDialState() const { return dial_; }
    void SetDialState(DialState state) { dial_ = state; }
    int DialAttempts() const { return dialAttempts_; }
    int PasswordPrompts() const { return passwordPrompts_; }
    CallOutcome& Outcome() { return outcome_; }
    const std::string& Challenge() const { return challenge_; }
    bool Tracing() const { return trace_; }
    int OpKind() const { return opKind_; }
    const ModemCallConfig& Config() const { return config_; }

private:
    ModemTask<int> Execute(ScriptLine& line);
    int Conclude(int result, const ScriptLine& line);
    void Trace(const ScriptLine& line);

    // Commands.
    int Label(const ScriptLine& line);
    int Jump(const ScriptLine& line);
    int ClearRetry(const ScriptLine& line);
    int SetWaitJump(ScriptLine& line);
    int SetWaitSeconds(const ScriptLine& line);
    int Message(const ScriptLine& line);
    int Warning(const ScriptLine& line);
    ModemTask<int> Pause(const ScriptLine& line);
    ModemTask<int> Beep(const ScriptLine& line);
    ModemTask<int> Ask(const ScriptLine& line);
    ModemTask<int> SendString(const ScriptLine& line);
    ModemTask<int> WaitString(const ScriptLine& line);
    ModemTask<int> Transfer(const ScriptLine& line);
    ModemTask<int> CaptureChallenge();
    // The bytes SENDSTR writes for a variable; nothing for an unknown name, and nothing with
    // the prompt cancelled (cancelled set).
    std::string Substitute(const std::string& variable, bool& cancelled);

    // Labels.
    std::optional<std::size_t> FindLabel(const std::string& name) const;
    // The jump of JUMP and of a wait's label: an empty name goes to the retry label.
    int JumpTo(const std::string& name);
    int MakeRetryLabel(const std::string& name);

    void Report(ScriptReport kind, const std::string& text) { host_.Report(kind, text); }

    ModemEngine& port_;
    ScriptHost& host_;
    ScriptTransfers* transfers_ = nullptr;

    // Kept between runs.
    int waitSeconds_ = kInitialWaitSeconds;
    DialState dial_ = DialState::FirstNumber;
    int dialAttempts_ = 0;
    int passwordPrompts_ = 0;
    CallOutcome outcome_;
    std::string challenge_;

    // The run.
    ScriptTable table_;
    ModemCallConfig config_;
    int opKind_ = 0;
    std::vector<std::uint8_t> passes_;
    std::optional<std::size_t> retryLabel_;
    std::optional<std::size_t> nextLine_;
    std::size_t current_ = 0;
    bool trace_ = false;
    bool quit_ = false;
    std::string warning_;
};

// A decimal number as scripts write it: leading blanks and a sign, then digits up to the
// first other character (none gives 0); held within the range of int.
int ScriptDecimal(std::string_view text);

}  // namespace keelbox
