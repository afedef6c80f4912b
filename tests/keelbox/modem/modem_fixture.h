#pragma once
// A modem line for the interpreter without a port: a modem that answers what is written to it
// from a script of replies, a clock that jumps straight to the engine's next deadline, and a
// host that records reports and answers questions from a script.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "keelbox/modem/modem_driver.h"
#include "keelbox/modem/modem_engine.h"
#include "keelbox/modem/script_interpreter.h"
#include "keelbox/modem/script_table.h"

namespace keelbox::testing {

using namespace std::chrono_literals;

struct Reported {
    ScriptReport kind;
    std::string text;
    bool operator==(const Reported&) const = default;
};

class FakeScriptHost : public ScriptHost {
public:
    std::vector<Reported> reports;
    std::deque<bool> yesNo;                            // answers, in order; none answers No
    std::deque<std::optional<std::string>> passwords;  // none cancels
    std::vector<std::string> challenges;               // what the password window showed
    std::vector<int> progress;

    void Report(ScriptReport kind, const std::string& text) override {
        reports.push_back({kind, text});
    }
    bool AskYesNo(const std::string& text) override {
        reports.push_back({ScriptReport::ListLine, "ASK: " + text});
        if (yesNo.empty()) return false;
        bool answer = yesNo.front();
        yesNo.pop_front();
        return answer;
    }
    std::optional<std::string> AskOneTimePassword(const std::string& challenge) override {
        challenges.push_back(challenge);
        if (passwords.empty()) return std::nullopt;
        std::optional<std::string> answer = passwords.front();
        passwords.pop_front();
        return answer;
    }
    void SetProgress(int percent) override { progress.push_back(percent); }

    std::vector<std::string> Texts(ScriptReport kind) const {
        std::vector<std::string> out;
        for (const Reported& r : reports)
            if (r.kind == kind) out.push_back(r.text);
        return out;
    }
};

// The engine, the interpreter and the modem at the other end of the line, run by the same
// driver as the serial line.
class ModemRig : public ModemSide {
public:
    ModemEngine port;
    FakeScriptHost host;
    ScriptInterpreter interpreter{port, host};

    // What the modem answers to a write of exactly these bytes, one reply per write (an empty
    // reply answers nothing); writes without replies left are not answered.
    std::map<std::string, std::deque<std::string>> replies;
    // What the modem answers to every write of exactly these bytes.
    std::map<std::string, std::string> always;
    // How each file transfer the job starts ends; without one a transfer fails at once.
    std::function<TransferEnd(const PortRequest&)> transfer;
    // Bytes the modem sends by itself once the clock has reached the time.
    std::vector<std::pair<ModemMillis, std::string>> timed;
    // Replies go in one byte at a time.
    bool byteByByte = false;

    std::vector<PortRequest> requests;
    std::vector<std::string> writes;
    ModemMillis elapsed{0};

    ModemRig() { port.SetSignals({true, true, true}); }

    int RunScript(std::string_view script, ModemCallConfig config = {}, int opKind = 20) {
        ScriptBuild build = ParseScript(script);
        EXPECT_TRUE(build.table) << build.error;
        if (!build.table) return -1000;
        return RunJob(
            interpreter.RunScriptTable(std::move(*build.table), std::move(config), opKind));
    }

    int RunJob(ModemTask<int> job) {
        steps_ = 0;
        return DriveModemJob(port, std::move(job), *this).value_or(-1000);
    }

    // Moves the clock to the engine's next deadline or the modem's next timed text, whichever
    // comes first.
    bool Watch() override {
        if (++steps_ > kMaxSteps) {
            ADD_FAILURE() << "the job did not end";
            return false;
        }
        std::optional<ModemMillis> wait = port.TimeToDeadline();
        if (!timed.empty() && (!wait || timed.front().first - elapsed < *wait)) {
            const ModemMillis until = std::max(timed.front().first - elapsed, ModemMillis{0});
            port.Advance(until);
            elapsed += until;
            Send(timed.front().second);
            timed.erase(timed.begin());
            return true;
        }
        if (!wait) {
            ADD_FAILURE() << "the engine waits for nothing that can come";
            return false;
        }
        port.Advance(*wait);
        elapsed += *wait;
        return true;
    }

    // Answers the engine's writes and ends its transfers as the rig says.
    void Perform(const PortRequest& request) override {
        requests.push_back(request);
        if (request.kind == PortRequest::Kind::SendFile ||
            request.kind == PortRequest::Kind::ReceiveFiles) {
            port.OnTransferEnded(transfer ? transfer(request) : TransferEnd{});
            return;
        }
        if (request.kind != PortRequest::Kind::Write) return;
        writes.push_back(request.bytes);
        if (auto every = always.find(request.bytes); every != always.end()) {
            Send(every->second);
            return;
        }
        auto found = replies.find(request.bytes);
        if (found == replies.end() || found->second.empty()) return;
        std::string reply = found->second.front();
        found->second.pop_front();
        Send(reply);
    }

    void Send(const std::string& bytes) {
        if (!byteByByte) {
            port.Feed(bytes);
            return;
        }
        for (char c : bytes)
            port.Feed(std::string_view(&c, 1));
    }

    std::vector<std::string> ListLines() const { return host.Texts(ScriptReport::ListLine); }

private:
    static constexpr int kMaxSteps = 100000;
    int steps_ = 0;
};

}  // namespace keelbox::testing
