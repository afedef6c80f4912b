// The modem procedures shared by the interpreter and the transfer commands.

#include "keelbox/modem/script_interpreter.h"

namespace keelbox {

namespace {

// Serves both as the wait for the NAK and as the pause after a try that got none, so three failed
// tries take about 30 seconds (3 × (5000 + 5000) ms).
constexpr ModemMillis kLineCheckWait{5000};
constexpr int kLineCheckTries = 3;
// Spacing between the DTR drop and raise, between the three '+' characters, and before the ATH0
// command.
constexpr ModemMillis kGuard{200};
constexpr ModemMillis kModemAnswerWait{3000};
constexpr int kHangUpAttempts = 3;

}  // namespace

// Gives the index of the first answer that arrives, or -1 when carrier or DTR is down at the
// start, when WaitTime() passes, or on a cancel. The text is written only on the first pass; later
// passes only wait again in kExchangeSlice slices until the time is up.
ModemTask<int> ScriptInterpreter::SendAndWait(std::string text, std::vector<std::string> answers) {
    const ModemMillis start = port_.Now();
    if (!port_.Signals().carrier || !port_.Signals().dtr) co_return -1;
    bool written = false;
    while (port_.Now() - start <= WaitTime() && !port_.Cancelled()) {
        if (!written) {
            port_.ClearInput();
            port_.ClearOutput();
            port_.Write(text);
            written = true;
        }
        const int found = co_await port_.Wait(answers, kExchangeSlice);
        if (found >= 0) co_return found;
    }
    co_return -1;
}

// Sends a carriage return and expects a NAK back. It is true on the first try that gets one and
// false after three tries that get none.
ModemTask<bool> ScriptInterpreter::LineCheck() {
    for (int attempt = 0; attempt < kLineCheckTries; ++attempt) {
        port_.ClearInput();
        port_.ClearOutput();
        port_.Write("\r");
        std::vector<std::string> nak{"NAK"};
        if (co_await port_.Wait(std::move(nak), kLineCheckWait) >= 0) co_return true;
        co_await port_.Pause(kLineCheckWait);
    }
    co_return false;
}

// True only when the modem answers OK both to the escape and to ATH0. A carrier already gone, or a
// dropped 'held' signal after a failed try, ends it with false. If all three tries fail, the port
// is asked to hang up.
ModemTask<bool> ScriptInterpreter::HangUp() {
    // The hang-up also follows a cancel, so its waits do not end early on one.
    constexpr bool kCancellable = false;
    for (int attempt = 1; attempt <= kHangUpAttempts; ++attempt) {
        if (!port_.Signals().carrier) co_return false;
        port_.SetDtr(false);
        co_await port_.Pause(kGuard, kCancellable);
        port_.SetDtr(true);
        for (int plus = 0; plus < 3; ++plus) {
            if (plus > 0) co_await port_.Pause(kGuard, kCancellable);
            port_.Write("+");
        }
        std::vector<std::string> ok{"OK"};
        if (co_await port_.Wait(ok, kModemAnswerWait, kCancellable) >= 0) {
            co_await port_.Pause(kGuard, kCancellable);
            port_.Write("ATH0\r");
            if (co_await port_.Wait(ok, kModemAnswerWait, kCancellable) >= 0) {
                Report(ScriptReport::Information, "접속이 단절되었습니다.");
                co_return true;
            }
        }
        if (!port_.Signals().held) co_return false;
    }
    port_.RequestHangUp();
    co_return false;
}

}  // namespace keelbox
