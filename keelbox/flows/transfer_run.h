#pragma once
// CTransferDlg without its window: the state of one transfer window, its opening, the run with
// its stages and the closing. The Qt window (TransferDialog) binds its controls to this; tests
// drive it headless with a RecordingView.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "keelbox/envelope/preparation.h"
#include "keelbox/flows/operation.h"
#include "keelbox/flows/tcp_flows.h"
#include "keelbox/frame/daily_log.h"
#include "keelbox/frame/frame.h"
#include "keelbox/frame/message_router.h"
#include "keelbox/receive/batch_split.h"
#include "keelbox/receive/closing_actions.h"

namespace keelbox {

struct CallOutcome;

inline constexpr std::string_view kLinkMissingQuestion =
    "환경설정이 되어있지 않습니다.\n 설정하시겠습니까?";
inline constexpr std::string_view kHostSettingsMissing =
    "먼저 인터넷접속 설정을 확인하시기 바랍니다.";
inline constexpr std::string_view kUserStopRequest = "사용자의 요청으로 종료 처리합니다..";
inline constexpr std::string_view kLeftoverBatchNotice =
    "지난번에 받은 뒤 처리하지 못한 수신 자료를 먼저 처리했습니다. 송수신은 다시 하십시오.";

// The link values of "COM-TYPE".
enum class Link { Tcp = 0, Ppp = 1, Modem = 2 };

// What the window around a run shows and offers. Every method has an empty default, so the
// headless run needs none of them.
class TransferDisplay : public SessionProgress {
public:
    // Runs pending window messages; the waits of a session call it between their slices.
    virtual void Pump() {}
    virtual void RunAnimations(bool /*playing*/) {}
    virtual void RunCentreAnimation(bool /*playing*/) {}
    virtual void EnableStart(bool /*enabled*/) {}
    virtual void EnableClose(bool /*enabled*/) {}
    virtual void EnableConditionsButton(bool /*enabled*/) {}
    // The delivery-result list after a send, without its fetch buttons.
    virtual void ShowDeliveryResults(const std::filesystem::path& /*resultDir*/) {}
    // The user-settings window, offered when the link is not configured. False when this
    // build cannot show it.
    virtual bool OpenUserSettings() { return false; }
    // The notice window over the received notice file.
    virtual void ShowNoticeFile(const std::filesystem::path& /*file*/) {}
    // The one-time-password window of a modem script, showing the challenge (CP949): what the
    // user typed (CP949), or nothing when cancelled.
    virtual std::optional<std::string> AskOneTimePassword(const std::string& /*challenge*/) {
        return std::nullopt;
    }
    // The run is over or the user closed: the window goes away.
    virtual void CloseWindow() {}
    // A modem script's tone: the desktop's bell.
    virtual void Beep() {}
};

// Everything a run takes from outside besides the registry.
struct TransferServices {
    envelope::ZipFunction zip = nullptr;  // the compression component, mode 1
    UnzipFunction unzip = nullptr;        // the same, mode -1
    const platform::clock::Clock* clock = nullptr;
    ProgramRunner runProgram = RunThroughInterpreter;
    // Where the upgrade marker goes; by default UpgradeMarkerFolder of the settings.
    std::optional<std::filesystem::path> markerFolder;
};

class TransferRun : private SessionProgress {
public:
    TransferRun(OpKind kind, CallContext& context, TransferDisplay& display,
                TransferServices services);
    ~TransferRun() override;
    TransferRun(const TransferRun&) = delete;
    TransferRun& operator=(const TransferRun&) = delete;

    // Opening the window: settings read, OUT folder made, both results -999. False when the
    // link is not configured: the question has been asked and the window closes unused.
    bool Open();

    // Starting a run ("시 작" or the start the window posts to itself). False when the
    // conditions or the daily log stopped it before it began; the window then stays.
    bool Start();

    // Closing ("종 료" or the window's close): while a run is busy only a stop request (false,
    // the window stays); otherwise the log's end line and the closing actions (true).
    bool Close();

    OpKind Kind() const { return kind_; }
    const UserInfo& User() const { return user_; }
    ReceiveConditions& Conditions() { return conditions_; }
    bool Busy() const { return busy_; }
    bool CancelRequested() const { return cancelRequested_; }
    bool Closed() const { return closed_; }
    int SendResult() const { return sendResult_; }
    int ReceiveResult() const { return receiveResult_; }
    // The result of a result-list run: 1 obtained (or none waited), -1 failed, -999 never began.
    int ListResult() const { return receiveResult_; }
    const ReceiveFlags& Flags() const { return flags_; }
    MessageRouter& Router() { return router_; }

private:
    // SessionProgress: what the session reports goes to the list, the log and the window.
    void Status(const std::string& text) override;
    void Percent(int percent) override;
    void FileTransferBegin(bool sending, std::uint64_t total) override;
    void FileTransferProgress(std::uint64_t done, std::uint64_t total) override;
    void FileTransferEnd() override;
    void CipherMessage(const std::string& text) override;

    void RunOverLink();
    // Whether a received batch waits unsplit in the receive folder.
    bool LeftoverBatchWaits() const;
    void RunOverTcp();
    // The dial-up links, each in a file of its own (transfer_run_ppp.cpp, transfer_run_modem.cpp).
    void RunOverPpp();
    void RunOverModem();
    // The dial-up link (transfer_run_ppp.cpp): what the PPP run adds to the stages over TCP,
    // a check of its settings beside the host's and the dial between the session's creation
    // and the first stage; each false ends the run. The pause before the modem is tried.
    struct LinkSteps {
        std::function<bool()> checkSettings;
        std::function<bool()> dial;
    };
    void RunTcpStages(const LinkSteps* link);
    bool PauseBeforeModem();
    // The modem link (transfer_run_modem.cpp).
    class ModemScriptHost;
    bool PrepareModemSend(bool& filesPrepared);
    void FinishModemCall(const CallOutcome& outcome);
    std::unique_ptr<CEdiSocket> NewSession();
    bool SelectHost();
    // The send preparation of the kind; the number of files it prepared is kept.
    envelope::PreparationResult RunSendPreparation();
    bool PrepareSend();
    bool SendStage(CEdiSocket& socket);
    bool ReceiveStage(CEdiSocket& socket, const RequestFields& fields);
    bool ResultStage(CEdiSocket& socket, const RequestFields& fields, bool receipt);
    // The host acknowledged the send file: "DELETECHECK", the notice and SendResult.
    void SettleSend();
    void FinishReceive();
    void StageFailed(CEdiSocket& socket, const FlowResult& result, const char* status);
    FlowEnvironment Environment();

    OpKind kind_;
    CallContext& context_;
    TransferDisplay& display_;
    TransferServices services_;
    MessageRouter router_;
    DailyLog log_;
    UserInfo user_;
    CommSettings comm_;
    ReceiveConditions conditions_;
    std::filesystem::path outFolder_;
    HostEntry host_;
    std::int64_t hostIndex_ = -1;
    std::uint16_t port_ = 0;
    int sendFiles_ = 0;
    int sendResult_ = send_result::kNeverBegan;
    int receiveResult_ = receive_result::kNeverBegan;
    bool busy_ = false;
    bool cancelRequested_ = false;
    bool sendsThisCall_ = false;  // a modem call whose script sends a prepared file
    bool closed_ = false;
    bool sent_ = false;
    bool nothingWaits_ = false;
    ReceiveFlags flags_;
    // A modem call that could not start leaves the conditions window open to try again.
    bool keepWindowOpen_ = false;
};

// The host display names of the two host entries.
std::string HostDisplayName(std::int64_t hostIndex);

}  // namespace keelbox
