#pragma once
// The commands of a modem script that move files (SNDFILE, RCVFILE, RCVRSLT, INFORMA) and the
// delivery-result request: short text requests to the host, its answers, then the file
// transfer over the line. They run inside the script's job on the modem engine, so tests
// drive them with scripted host answers and transfer ends.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "keelbox/flows/operation.h"
#include "keelbox/modem/modem_engine.h"
#include "keelbox/modem/script_host.h"
#include "keelbox/modem/script_interpreter.h"

namespace keelbox {

struct ModemTransferSettings {
    OpKind kind = OpKind::Send;
    std::filesystem::path outFolder;  // where the prepared send file waits
    std::filesystem::path receiveFolder;
    std::filesystem::path resultFolder;
    bool compress = false;     // "COMPRESSCHECK"
    bool resultCheck = false;  // "RESULTCHECK"
    // The receive-condition words of a re-receive or a chosen result receive (" s1 time:...").
    std::string conditionWords;
};

struct ModemTransferHooks {
    std::function<void(bool enabled)> enableClose;
    // The first byte of the send file is going out; the host took it.
    std::function<void()> uploadBegan;
    std::function<void()> uploadAcknowledged;
};

class ModemTransfers : public ScriptTransfers {
public:
    static constexpr int kNakBudget = 3;

    ModemTransfers(ScriptInterpreter& interpreter, ModemEngine& port, ScriptHost& host,
                   ModemTransferSettings settings, ModemTransferHooks hooks = {})
        : interpreter_(interpreter),
          port_(port),
          host_(host),
          settings_(std::move(settings)),
          hooks_(std::move(hooks)) {}

    ModemTask<int> Run(const ScriptLine& line) override;

private:
    enum class RequestMode { Result, Notice };

    ModemTask<int> SendFile(const ScriptLine& line);
    ModemTask<int> ReceiveFile(const ScriptLine& line);
    ModemTask<int> ReceiveResult(const ScriptLine& line);
    ModemTask<int> Request(RequestMode mode);

    // The request and its answers, repeated on "NAK" (the last answer) while the budget
    // lasts: the index of the answer, or -1 without one.
    ModemTask<int> Exchange(std::string request, std::vector<std::string> answers, int& naks);
    // Runs a transfer with the close button disabled; true when it ended well.
    ModemTask<bool> Move(PortRequest request);
    ModemTask<int> SendAfterVersion(const std::filesystem::path& file, bool confirmed, int& naks);
    void Report(ScriptReport kind, const std::string& text) { host_.Report(kind, text); }
    void EnableClose(bool enabled) {
        if (hooks_.enableClose) hooks_.enableClose(enabled);
    }
    CallOutcome& Outcome() { return interpreter_.Outcome(); }

    ScriptInterpreter& interpreter_;
    ModemEngine& port_;
    ScriptHost& host_;
    ModemTransferSettings settings_;
    ModemTransferHooks hooks_;
};

// The receive-condition words a request carries: the kind, the period when it is on, the
// partner and the document name.
std::string ConditionWords(const ReceiveConditions& conditions);

}  // namespace keelbox
