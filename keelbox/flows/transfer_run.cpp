/*
 * Runs one transfer window without the window itself. Open reads the user, link and host settings
 * and the default conditions. Start checks the conditions, opens the daily log and runs the link's
 * stages, and Close either asks a busy run to stop or closes the log and runs the closing actions.
 * Over TCP, RunTcpStages selects the host, prepares the send, opens one session and runs the send,
 * receive and result stages in that order; a failing stage closes the socket and sets its result.
 * Start and Close share busy_, cancelRequested_ and closed_: a Close during a run only sets
 * cancelRequested_, which the session's cancel check and the flow environment poll.
 */
#include "keelbox/flows/transfer_run.h"

#include <system_error>
#include <utility>

#include "keelbox/envelope/send_folder.h"
#include "keelbox/frame/file_io.h"
#include "keelbox/receive/batch_split.h"
#include "platform/fs/fs.h"
#include "platform/process/crash_point.h"

namespace keelbox {
namespace {

namespace fs = std::filesystem;
using envelope::ResultFolderOf;

// Falls back to the system clock when the services carry none, so an injected clock decides every
// time the run reads: the default conditions and the log's open and end lines.
const platform::clock::Clock& ClockOf(const TransferServices& services) {
    return services.clock != nullptr ? *services.clock : platform::clock::SystemClock();
}

}  // namespace

// Index 1 gets one name, and every other index, 0 included, gets the other; SelectHost lets only 0
// and 1 through.
std::string HostDisplayName(std::int64_t hostIndex) {
    return hostIndex == 1 ? "Rod-UZI" : "아던트EDI";
}

TransferRun::TransferRun(OpKind kind, CallContext& context, TransferDisplay& display,
                         TransferServices services)
    : kind_(kind),
      context_(context),
      display_(display),
      services_(std::move(services)),
      router_(context.view, context.settings.Flag(kUserInfo, "MESSAGECHECK")) {}

TransferRun::~TransferRun() {
    // A window torn down without its closing still leaves the log's end line.
    if (log_.IsOpen()) log_.Close(ClockOf(services_));
}

bool TransferRun::Open() {
    user_ = context_.settings.ReadUserInfo();
    comm_ = context_.settings.ReadComm();
    conditions_ = DefaultConditions(kind_, ClockOf(services_).Now());
    // The OUT folder is made only when a send folder is configured. A failed creation is swallowed
    // through ec; PrepareSend then finds no merged file there.
    if (!user_.sendDir.empty()) {
        outFolder_ = envelope::OutFolderFor(user_.sendDir);
        std::error_code ec;
        fs::create_directories(outFolder_, ec);
    }
    // Both results are reset to never-began, so a window closed without a run reports that for
    // send and receive alike.
    sendResult_ = send_result::kNeverBegan;
    receiveResult_ = receive_result::kNeverBegan;
    // Send kinds record that nothing is left on the host before any upload; FileTransferBegin
    // moves this to UploadBegan only from this stage.
    if (IsSendKind(kind_)) RecordSendStage(SendStage::NothingLeft);
    // An unset comType means no link is configured. The settings window opens only on a yes, and
    // Open returns false either way.
    if (!comm_.comType) {
        if (router_.AskYesNo(kLinkMissingQuestion)) display_.OpenUserSettings();
        return false;
    }
    return true;
}

bool TransferRun::Start() {
    // A second start while a run is busy does nothing, and so does any start after Close.
    if (busy_ || closed_) return false;
    // The conditions button stays disabled for the run and is re-enabled on every early return
    // below.
    display_.EnableConditionsButton(false);
    switch (CheckConditions(kind_, conditions_)) {
        case ConditionCheck::Ok:
            break;
        // FromAfterTo shows its notice and then joins the TimeOutOfRange path; TimeOutOfRange
        // returns without a notice of its own here.
        case ConditionCheck::FromAfterTo:
            router_.Notice(kFromAfterTo);
            [[fallthrough]];
        case ConditionCheck::TimeOutOfRange:
            display_.EnableConditionsButton(true);
            return false;
    }
    // The log opens in the result folder. A failure stops the run before busy_ is set, so the
    // window stays usable for another try.
    if (!log_.Open(ResultFolderOf(user_), ClockOf(services_))) {
        router_.ErrorNotice(DailyLog::kOpenFailed);
        display_.EnableConditionsButton(true);
        return false;
    }
    // From here on the router also writes to the daily log, until Close detaches it.
    router_.SetLog(&log_);
    busy_ = true;
    // A stop requested during an earlier run left cancelRequested_ true; clearing it keeps that
    // request from cancelling this run.
    cancelRequested_ = false;
    display_.EnableStart(false);
    RunOverLink();
    // The bar is set to 100 after the link has run, whatever its outcome.
    display_.Percent(100);
    display_.EnableStart(true);
    display_.EnableClose(true);
    // busy_ is cleared before Pump, so a close that the pump delivers reaches Close as a real
    // close and not as a stop request.
    busy_ = false;
    display_.Pump();
    // The exchange reads keepWindowOpen_ and clears it, so the flag applies to this run only; the
    // modem run sets it after a failed start for the kinds that keep the window.
    if (std::exchange(keepWindowOpen_, false)) {
        display_.EnableConditionsButton(true);
        return true;
    }
    // busy_ is already false, so Close returns true here, even when a close handled during the
    // Pump above had already closed.
    if (Close()) display_.CloseWindow();
    return true;
}

bool TransferRun::Close() {
    // Close is idempotent: once closed, each later call returns true with no further actions.
    if (closed_) return true;
    if (busy_) {
        // Only the first stop request of a run posts the status line and disables the close
        // button; later ones just return false.
        if (!cancelRequested_) {
            cancelRequested_ = true;
            router_.Status(kUserStopRequest);
            display_.EnableClose(false);
        }
        return false;
    }
    // closed_ is set before the closing actions, so a Close re-entered from them returns at once.
    closed_ = true;
    if (log_.IsOpen()) log_.Close(ClockOf(services_));
    router_.SetLog(nullptr);
    ClosingContext closing{context_.view,
                           context_.store,
                           context_.settings.Root(),
                           ResultFolderOf(user_),
                           flags_,
                           [this](const fs::path& file) { display_.ShowNoticeFile(file); }};
    closing.runProgram = services_.runProgram;
    // A marker folder given in the services overrides the default derived from the script folder.
    closing.markerFolder =
        services_.markerFolder ? *services_.markerFolder : UpgradeMarkerFolder(user_.scriptDir);
    RunClosingActions(closing);
    return true;
}

bool TransferRun::LeftoverBatchWaits() const {
    // The batch file is looked up without regard to case. A zero-size file, or a size that cannot
    // be read, counts as no leftover.
    const std::optional<fs::path> batch =
        platform::fs::FindFileNoCase(PathFromCp949(user_.recvDir), std::string(kBatchName));
    std::error_code ec;
    return batch && fs::file_size(*batch, ec) > 0 && !ec;
}

void TransferRun::RunOverLink() {
    // A batch that a run cut off after its receipt left unsplit is the bank's answer, and the
    // host will not send it again: this run splits and hands it on, and neither sends nor
    // receives anything that could write over it. The next run does the transfer.
    if (IsReceiveKind(kind_) && LeftoverBatchWaits()) {
        router_.Notice(kLeftoverBatchNotice);
        nothingWaits_ = false;
        FinishReceive();
        return;
    }
    // An unset comType maps to -1, and like any unknown value it runs nothing; Open has already
    // refused an unset link.
    switch (comm_.comType.value_or(-1)) {
        case static_cast<int>(Link::Tcp):
            RunOverTcp();
            break;
        case static_cast<int>(Link::Ppp):
            RunOverPpp();
            break;
        case static_cast<int>(Link::Modem):
            RunOverModem();
            break;
        default:
            break;
    }
}

void TransferRun::RunOverTcp() {
    RunTcpStages(nullptr);
}

void TransferRun::RunTcpStages(const LinkSteps* link) {
    // The guard struct stops the animations on every return path below.
    display_.RunAnimations(true);
    struct StopAnimations {
        TransferDisplay& display;
        ~StopAnimations() { display.RunAnimations(false); }
    } stop{display_};

    const RequestFields fields = RequestFieldsFor(kind_, conditions_);
    if (!SelectHost()) {
        router_.Notice(kHostSettingsMissing);
        sendResult_ = send_result::kHostSettingsMissing;
        return;
    }
    // The PPP settings check runs after the host check and reuses its result code.
    if (link != nullptr && !link->checkSettings()) {
        sendResult_ = send_result::kHostSettingsMissing;
        return;
    }
    // A failed preparation has already set sendResult_.
    if (IsSendKind(kind_) && !PrepareSend()) return;
    // One socket serves every stage; each stage points it at its own folder through SetUser.
    std::unique_ptr<CEdiSocket> socket = NewSession();
    // A failed dial returns with the results as they were; after a good preparation sendResult_ is
    // still never-began.
    if (link != nullptr && !link->dial()) return;
    bool deliveryListReady = false;
    if (IsSendKind(kind_)) {
        if (!SendStage(*socket)) return;
        sent_ = true;
        // The host has the file: the send is settled now, whatever the stages after it do,
        // so a failed or stopped receive never leaves a delivered send looking unsent.
        SettleSend();
    }
    if (IsReceiveKind(kind_)) {
        if (!ReceiveStage(*socket, fields)) return;
    }
    // The delivery results of what was just sent come last, on a connection of their own.
    if (sent_ && user_.resultCheck) deliveryListReady = ResultStage(*socket, fields, false);
    if (FetchesDeliveryResults(kind_) || FetchesReceiptResults(kind_)) {
        const bool obtained = ResultStage(*socket, fields, FetchesReceiptResults(kind_));
        // For the result-list kinds, receiveResult_ carries the list result.
        receiveResult_ = obtained ? list_result::kDone : list_result::kFailed;
    }
    socket->Close();
    if (sent_ && user_.resultCheck && deliveryListReady)
        display_.ShowDeliveryResults(ResultFolderOf(user_));
    // Receive kinds reach FinishReceive only after a successful ReceiveStage, since a failure
    // returned earlier.
    if (IsReceiveKind(kind_)) FinishReceive();
}

bool TransferRun::SelectHost() {
    hostIndex_ = comm_.hostName;
    if (hostIndex_ != 0 && hostIndex_ != 1) return false;
    host_ = context_.settings.ReadHost(hostIndex_);
    // A port that is no port at all counts as missing, rather than dialling somewhere else.
    const auto port = CEdiSocket::PortFromText(host_.port);
    if (host_.ip.empty() || !port) return false;
    port_ = *port;
    return true;
}

envelope::PreparationResult TransferRun::RunSendPreparation() {
    envelope::PreparationContext preparation{user_, context_.settings.ReadHeaderInfo(), router_,
                                             kind_ == OpKind::SendReceive
                                                 ? envelope::OperationKind::SendAndReceive
                                                 : envelope::OperationKind::Send,
                                             services_.zip};
    const envelope::PreparationResult prepared = envelope::PrepareSendFiles(preparation);
    sendFiles_ = prepared.sendFiles;
    return prepared;
}

bool TransferRun::PrepareSend() {
    const envelope::PreparationResult prepared = RunSendPreparation();
    if (!prepared.ok) {
        sendResult_ = prepared.sendResult;
        return false;
    }
    // A preparation that reports ok is not enough: the merged file must exist in OUT as a regular
    // file. Without it the notice names the path and sendResult_ becomes 0.
    const fs::path merged = outFolder_ / std::string(envelope::kMergedFile);
    std::error_code ec;
    if (!fs::is_regular_file(merged, ec)) {
        router_.Notice(Format("전송할 파일이 존재하지 않습니다.(%s)", merged.string().c_str()));
        sendResult_ = 0;
        return false;
    }
    return true;
}

std::unique_ptr<CEdiSocket> TransferRun::NewSession() {
    auto socket = std::make_unique<CEdiSocket>();
    socket->SetHost(host_.ip, port_, HostDisplayName(hostIndex_),
                    CEdiSocket::TimeoutFromText(host_.timeout));
    socket->SetAppTypeCode(user_.appTypeCode);
    // The run is passed as the session's SessionProgress, so the session's reports go through the
    // private overrides at the end of this file.
    socket->SetProgress(this);
    socket->SetPump([this] { display_.Pump(); });
    // The cancel check reads cancelRequested_, which Close sets when it is called during a run.
    socket->SetCancelCheck([this] { return cancelRequested_; });
    socket->SetLowSpeed(comm_.lowSpeedLimit, comm_.lowSpeedTime);
    return socket;
}

FlowEnvironment TransferRun::Environment() {
    // The flows poll this between steps: it pumps window messages and then reports whether a stop
    // was asked for.
    return FlowEnvironment{*this, [this] {
                               display_.Pump();
                               return cancelRequested_;
                           }};
}

bool TransferRun::SendStage(CEdiSocket& socket) {
    socket.SetUser(user_.loginId, user_.password, outFolder_);
    // The close button stays disabled during the send; Start re-enables it only after the whole
    // link run.
    display_.EnableClose(false);
    display_.RunCentreAnimation(true);
    FlowEnvironment env = Environment();
    const FlowResult result =
        RunSendFlow(socket, env, outFolder_ / std::string(envelope::kMergedFile));
    display_.RunCentreAnimation(false);
    if (result.Failed()) {
        StageFailed(socket, result, "파일 송수신중지.");
        sendResult_ = send_result::kTransferFailed;
        return false;
    }
    return true;
}

bool TransferRun::ReceiveStage(CEdiSocket& socket, const RequestFields& fields) {
    socket.SetUser(user_.loginId, user_.password, PathFromCp949(user_.recvDir));
    display_.RunCentreAnimation(true);
    FlowEnvironment env = Environment();
    const FlowResult result = RunReceiveFlow(socket, env, fields);
    display_.RunCentreAnimation(false);
    // When nothing waits, nothingWaits_ is set, so FinishReceive reports zero documents instead of
    // splitting a batch.
    if (result.code == kFlowNothingWaits) {
        nothingWaits_ = true;
        router_.Notice("수신받을 문서가 없습니다.");
    }
    if (result.Failed()) {
        StageFailed(socket, result, "파일 송수신중지.");
        receiveResult_ = receive_result::kTransferFailed;
        return false;
    }
    return true;
}

bool TransferRun::ResultStage(CEdiSocket& socket, const RequestFields& fields, bool receipt) {
    socket.SetUser(user_.loginId, user_.password, ResultFolderOf(user_));
    display_.RunCentreAnimation(true);
    FlowEnvironment env = Environment();
    const FlowResult result = receipt ? RunReceiptResultsFlow(socket, env, fields)
                                      : RunDeliveryResultsFlow(socket, env, fields);
    display_.RunCentreAnimation(false);
    if (result.code == kFlowNothingWaits)
        router_.Notice(receipt ? "수신받을 결과리스트가 없습니다."
                               : "수신받을 배달결과가 없습니다.");
    if (result.Failed()) {
        StageFailed(socket, result, receipt ? "수신결과리스트 수신중지." : "배달결과 수신중지.");
        return false;
    }
    return true;
}

// The status line and the error are reported and the socket is closed; each caller then sets its
// own result and returns false.
void TransferRun::StageFailed(CEdiSocket& socket, const FlowResult& result, const char* status) {
    router_.Status(status);
    router_.ErrorNotice(SessionErrorMessage(result.error));
    socket.Close();
}

void TransferRun::SettleSend() {
    // With "DELETECHECK" the listed send files are removed once the host has them; a failed
    // removal is ignored file by file.
    if (user_.deleteCheck) {
        for (const fs::path& file : envelope::ListSendFiles(envelope::SendFolderOf(user_))) {
            std::error_code ec;
            fs::remove(file, ec);
        }
    }
    RecordSendStage(SendStage::Acknowledged);
    router_.Notice(Format(" [%d개 파일] 송신 완료되었습니다. ", sendFiles_));
    // SendResult becomes the prepared count, so 3 prepared files give SendResult 3.
    sendResult_ = sendFiles_;
}

void TransferRun::FinishReceive() {
    if (nothingWaits_) {
        receiveResult_ = 0;
        return;
    }
    // The crash point sits between receipt and split, the state that LeftoverBatchWaits detects on
    // the next run.
    platform::process::CrashPoint("after-receipt");
    router_.Status("수신파일을 처리중입니다.");
    SplitContext split{user_, router_, flags_, services_.unzip};
    const int documents = SplitBatch(split);
    // A split that yields no document counts as failed, so receiveResult_ gets the split-failure
    // code instead of 0.
    if (documents < 1) {
        router_.Notice(" 수신후 자료처리중 오류발생! ");
        receiveResult_ = receive_result::kSplitFailed;
        return;
    }
    router_.Status(Format("%d개 문서가 수신 완료되었습니다.", documents));
    router_.Notice(Format(" [%d개 문서] 수신 완료되었습니다. ", documents));
    receiveResult_ = documents;
}

void TransferRun::Status(const std::string& text) {
    router_.Status(text);
}

void TransferRun::Percent(int percent) {
    display_.Percent(percent);
}

void TransferRun::FileTransferBegin(bool sending, std::uint64_t total) {
    // From the first byte of the send file on, a broken session leaves the host perhaps
    // holding it.
    if (sending && LastSendStage() == SendStage::NothingLeft)
        RecordSendStage(SendStage::UploadBegan);
    display_.FileTransferBegin(sending, total);
}

void TransferRun::FileTransferProgress(std::uint64_t done, std::uint64_t total) {
    display_.FileTransferProgress(done, total);
    // Pumping after each progress report keeps the window responding while a long transfer runs.
    display_.Pump();
}

void TransferRun::FileTransferEnd() {
    display_.FileTransferEnd();
}

void TransferRun::CipherMessage(const std::string& text) {
    // Cipher messages skip the progress list and show as a stop message box.
    router_.GetView().ShowMessageBox(text, MessageIcon::Stop);
}

}  // namespace keelbox
