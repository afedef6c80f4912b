// The run over the modem link: the port opened, the script of the operation and network run
// on the line (dialling the second number when the script gives up on the first), and what
// its transfer commands achieved turned into the run's results.
#include <system_error>

#include "keelbox/envelope/send_folder.h"
#include "keelbox/flows/modem_call.h"
#include "keelbox/flows/modem_transfers.h"
#include "keelbox/flows/transfer_run.h"
#include "keelbox/frame/file_io.h"
#include "keelbox/modem/modem_line.h"
#include "keelbox/modem/script_interpreter.h"
#include "platform/serial/file_transfer.h"
#include "platform/serial/serial_port.h"

namespace keelbox {
namespace {

namespace fs = std::filesystem;
namespace serial = platform::serial;

// Shown when the modem call has finished and before its results are settled; Start sets 100
// afterwards.
constexpr int kFinishingPercent = 99;

// Only re-receive and result-select keep the window open after a failed port open or script build;
// other kinds close as usual.
bool KeepsWindowOnFailedStart(OpKind kind) {
    return kind == OpKind::ReReceive || kind == OpKind::ResultSelect;
}

ModemTask<int> HangUpJob(ScriptInterpreter& interpreter) {
    // Run on the line like a script: it yields 1 when the hang-up succeeded, 0 otherwise.
    co_return co_await interpreter.HangUp() ? 1 : 0;
}

}  // namespace

// The script's report channels and questions, through the run's routes and window.
class TransferRun::ModemScriptHost : public ScriptHost {
public:
    explicit ModemScriptHost(TransferRun& run) : run_(run) {}
    // Script reports go through RouteScriptReport and yes/no questions through the router; the
    // one-time password and the progress go to the window.
    void Report(ScriptReport kind, const std::string& text) override {
        RouteScriptReport(run_.router_, kind, text);
    }
    bool AskYesNo(const std::string& text) override { return run_.router_.AskYesNo(text); }
    std::optional<std::string> AskOneTimePassword(const std::string& challenge) override {
        return run_.display_.AskOneTimePassword(challenge);
    }
    void SetProgress(int percent) override { run_.display_.Percent(percent); }

private:
    TransferRun& run_;
};

void TransferRun::RunOverModem() {
    ModemScriptHost host(*this);
    const std::optional<ModemPort> where = ModemPortOf(comm_.modem);
    serial::SerialPort port;
    // A port missing from the settings, or one that will not open, is reported before any
    // preparation, so both results stay never-began.
    if (!where || !port.Open(where->device, where->framing)) {
        host.Report(ScriptReport::Error, "포트오픈 : 포트 열기 실패입니다.[IC]");
        keepWindowOpen_ = KeepsWindowOnFailedStart(kind_);
        return;
    }
    ModemEngine engine;
    ScriptInterpreter interpreter(engine, host);
    interpreter.ResetCall();
    // The wait seconds carry over between calls in the library state; the guard writes back
    // whatever the script left on every return path.
    interpreter.UseWaitSeconds(context_.state.modemWaitSeconds);
    struct KeepWaitSeconds {
        ScriptInterpreter& interpreter;
        LibraryState& state;
        ~KeepWaitSeconds() { state.modemWaitSeconds = interpreter.WaitSeconds(); }
    } keepWaitSeconds{interpreter, context_.state};
    // Reset so a call that prepares nothing reports zero files.
    sendFiles_ = 0;
    display_.EnableStart(false);
    display_.RunAnimations(true);
    struct StopAnimations {
        TransferDisplay& display;
        ~StopAnimations() { display.RunAnimations(false); }
    } stop{display_};

    bool filesPrepared = false;
    // False ends the run. True with filesPrepared still false is a send and receive with an empty
    // folder, which goes on to receive only.
    if (IsSendKind(kind_) && !PrepareModemSend(filesPrepared)) return;
    // sendsThisCall_ decides in FinishModemCall whether the send is settled or failed.
    sendsThisCall_ = IsSendKind(kind_) && filesPrepared;

    // Condition words go to the script only for re-receive and result-select; every other kind
    // gets an empty string.
    const ModemTransferSettings settings{kind_,
                                         outFolder_,
                                         PathFromCp949(user_.recvDir),
                                         envelope::ResultFolderOf(user_),
                                         user_.compressCheck,
                                         user_.resultCheck,
                                         kind_ == OpKind::ReReceive || kind_ == OpKind::ResultSelect
                                             ? ConditionWords(conditions_)
                                             : std::string()};
    // The transfer commands toggle the close button and record the send stages, as
    // FileTransferBegin and SettleSend do over TCP.
    ModemTransferHooks hooks{[this](bool enabled) { display_.EnableClose(enabled); },
                             [] { RecordSendStage(SendStage::UploadBegan); },
                             [] { RecordSendStage(SendStage::Acknowledged); }};
    ModemTransfers transfers(interpreter, engine, host, settings, hooks);
    interpreter.SetTransfers(&transfers);

    ModemLineHooks lineHooks;
    lineHooks.pump = [this] {
        display_.Pump();
        return cancelRequested_;
    };
    lineHooks.transferBegin = [this](bool sending, std::uint64_t total) {
        display_.FileTransferBegin(sending, total);
    };
    lineHooks.transferProgress = [this](std::uint64_t done, std::uint64_t total) {
        display_.FileTransferProgress(done, total);
    };
    lineHooks.transferEnd = [this] { display_.FileTransferEnd(); };
    lineHooks.beep = [this] { display_.Beep(); };
    const serial::Protocol protocol =
        serial::ProtocolNamed(comm_.modem.protocol).value_or(serial::Protocol::Zmodem);
    lineHooks.transferRefused = [&host, protocol](bool sending, int state,
                                                  const std::string& reason) {
        host.Report(ScriptReport::ErrorWithIcon,
                    TransferRefusalText(protocol, sending, state, reason));
    };
    serial::TransferLimits limits;
    limits.lowSpeedBytes = comm_.lowSpeedLimit;
    limits.lowSpeedSeconds = comm_.lowSpeedTime;
    // The limits are copied into the lambda, so the stall text quotes the values set on the line
    // just below.
    lineHooks.transferStalled = [&host, limits](int state) {
        host.Report(ScriptReport::ErrorWithIcon, TransferStallText(state, limits));
    };
    ModemLine line(engine, port, protocol, std::move(lineHooks));
    line.SetTransferLimits(limits);

    const ModemCallConfig config{user_.loginId, user_.password, comm_.modem.modemInit,
                                 comm_.modem.phone1, comm_.modem.phone2};
    const fs::path scriptFolder = PathFromCp949(user_.scriptDir);
    ModemNetwork network = ModemNetwork::Primary;
    // Repeats only when the first number reached its dial limit and the interpreter moved on to
    // the second number.
    for (;;) {
        const std::string& networkValue =
            network == ModemNetwork::Primary ? comm_.modem.connect1 : comm_.modem.connect2;
        const fs::path script = ModemScriptPath(
            scriptFolder, ModemScriptName(kind_, network, networkValue, filesPrepared));
        std::error_code ec;
        // A missing script is reported and returns before FinishModemCall, so the results keep
        // what preparation set.
        if (!fs::exists(script, ec)) {
            host.Report(ScriptReport::ErrorWithIcon,
                        Format("스크립트 파일이 없습니다.\n%s", script.string().c_str()));
            return;
        }
        // Said once per call, not again when the second number takes over.
        if (network == ModemNetwork::Primary)
            host.Report(ScriptReport::ListLine, "전송 준비중입니다.");
        // The outcome is reset for each attempt, so a run on the second number does not inherit
        // what the first one recorded.
        interpreter.Outcome() = CallOutcome{};
        ScriptBuild build = BuildScriptTable(script);
        if (!build.table) {
            cancelRequested_ = true;
            if (!build.error.empty()) host.Report(ScriptReport::Error, build.error);
            host.Report(ScriptReport::Error, "BuildScriptTable() Fail");
            keepWindowOpen_ = KeepsWindowOnFailedStart(kind_);
            return;
        }
        // Input left on the port is dropped before the script starts reading the line.
        port.ClearInput();
        const int result = line.Run(
            interpreter.RunScriptTable(std::move(*build.table), config, static_cast<int>(kind_)));
        // At the dial limit without a second number the line is hung up; a cancelled script is
        // hung up too. Every other result breaks out straight to the outcome.
        if (result == script_result::kDialLimitReached) {
            if (interpreter.GetDialState() == DialState::SecondNumber) {
                host.Report(ScriptReport::Information, "[첫번째 전화번호 접속실패]");
                host.Report(ScriptReport::Information, "[두번째 전화번호 시도]");
                network = ModemNetwork::Secondary;
                continue;
            }
            host.Report(ScriptReport::Information, "접속을 단절합니다.");
            line.Run(HangUpJob(interpreter));
        } else if (result == script_result::kCancelled) {
            line.Run(HangUpJob(interpreter));
            host.Report(ScriptReport::Error, "사용자 요청으로 시스템이 종료되었습니다.");
        }
        break;
    }
    FinishModemCall(interpreter.Outcome());
}

bool TransferRun::PrepareModemSend(bool& filesPrepared) {
    const envelope::PreparationResult prepared = RunSendPreparation();
    filesPrepared = prepared.ok;
    if (prepared.ok) return true;
    // A send and receive with an empty send folder still receives (the preparation said so):
    // nothing was sent, and nothing failed.
    if (kind_ == OpKind::SendReceive && prepared.sendFiles == 0) {
        sendResult_ = 0;
        return true;
    }
    sendResult_ = prepared.sendResult;
    return false;
}

void TransferRun::FinishModemCall(const CallOutcome& outcome) {
    display_.Percent(kFinishingPercent);
    // The notice flag only accumulates: once set, a later call never clears it.
    flags_.noticeReceived = flags_.noticeReceived || outcome.noticeReceived;
    // Only a call whose script sends a prepared file settles or fails the send; an empty send and
    // receive keeps sendResult_ at 0.
    if (sendsThisCall_) {
        if (outcome.sent) {
            sent_ = true;
            // Unlike TCP, the delivery list is shown before SettleSend, and only when the script
            // received results.
            if (user_.resultCheck && outcome.resultReceived)
                display_.ShowDeliveryResults(envelope::ResultFolderOf(user_));
            SettleSend();
        } else {
            sendResult_ = send_result::kTransferFailed;
        }
    }
    if (IsReceiveKind(kind_)) {
        if (outcome.received) {
            nothingWaits_ = false;
            FinishReceive();
        } else {
            // A receive that got nothing gives 0 when nothing was waiting and the transfer-failure
            // code otherwise.
            receiveResult_ = outcome.nothingToReceive ? 0 : receive_result::kTransferFailed;
        }
    }
    if (FetchesDeliveryResults(kind_)) {
        // Delivery-result kinds: done when results came, 0 when none waited, failed otherwise;
        // this overwrites any receive result set above.
        receiveResult_ = outcome.resultReceived     ? list_result::kDone
                         : outcome.nothingToReceive ? 0
                                                    : list_result::kFailed;
    }
}

}  // namespace keelbox
