#pragma once
// One conversation with the upgrade server, without a socket, a timer or a window. The
// adapter reports what happens (connected, a connect failed, bytes arrived split anywhere, a
// second passed, the server closed, the user cancelled) and after each report takes what the
// engine wants done: bytes to send, a port to connect to, and at the end the result. The
// engine writes the received files itself, below the main folder.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "upgrade/fetch/packets.h"

namespace patchline {

namespace result {
inline constexpr int kFailed = 0;
inline constexpr int kAllReceived = 1;
inline constexpr int kNoNewerFiles = 2;
inline constexpr int kRefused = 10;
inline constexpr int kServerClosed = 11;
inline constexpr int kUnreachable = 12;
inline constexpr int kTimedOut = 13;
inline constexpr int kQueueOverflow = 14;
inline constexpr int kCancelled = 15;
inline constexpr int kIniNotWritten = 16;
inline constexpr int kCountMismatch = 17;
inline constexpr int kNewerFilesExist = 18;
}  // namespace result

inline constexpr std::uint16_t kFirstPort = 7400;
inline constexpr std::uint16_t kSecondPort = 7401;
inline constexpr int kConnectRetries = 3;  // after the first attempt
inline constexpr int kSilenceLimitSeconds = 21;
inline constexpr std::size_t kQueueLimit = 2048000;
inline constexpr std::size_t kFeedPiece = 65536;
inline constexpr std::string_view kUpgradeFolder = "Upgrade";

// A file whose packet header was accepted (CP949 name and version).
struct ReceivedFile {
    std::string name;
    std::string version;
};

struct EngineOptions {
    bool checkOnly = false;   // Login: only ask whether newer files exist
    std::string productCode;  // CP949
    std::string userId;       // CP949
    // The installed files; nothing when the product key could not be opened.
    std::optional<std::vector<InstalledFile>> installed;
    std::uint16_t firstPort = kFirstPort;
    std::filesystem::path startFolder;  // the caller's working folder
};

class UpgradeEngine {
public:
    enum class State { Connecting, AwaitLoginReply, ReceivingFiles, Closed };

    explicit UpgradeEngine(EngineOptions options);
    ~UpgradeEngine();
    UpgradeEngine(const UpgradeEngine&) = delete;
    UpgradeEngine& operator=(const UpgradeEngine&) = delete;

    // Called with every status line as it is added (UTF-8).
    void SetStatusObserver(std::function<void(const std::string&)> observer) {
        observer_ = std::move(observer);
    }

    // Events.
    void Start();
    void OnConnected();
    void OnConnectFailed(int socketError);
    void OnData(std::string_view bytes);
    void OnTick();
    void OnPeerClosed();
    void OnCancel();

    // What the adapter does next.
    std::string TakeOutput();
    std::optional<std::uint16_t> TakeConnectRequest();
    std::optional<std::string> TakeMessage();  // a message box for the user (UTF-8)

    State state() const { return state_; }
    bool Finished() const { return state_ == State::Closed; }
    int Result() const { return result_; }
    int Progress() const { return progress_; }
    const std::vector<std::string>& StatusLines() const { return status_; }
    const std::vector<ReceivedFile>& Received() const { return received_; }
    int CompletedFiles() const { return completed_; }
    // Where Upgrade.ini and Upgrade.Log belong: the main folder once the login request was
    // prepared, the caller's working folder before.
    const std::filesystem::path& WorkFolder() const { return workFolder_; }

private:
    enum class Phase { Frame, Type, LoginReply, Header, FileData, Skip };

    void AddStatus(const std::string& line);
    void TakePiece(std::string_view bytes);
    void Close(int result);
    void SendLoginRequest();
    bool Step();  // one step of the packet reader; false when it needs more bytes
    bool StepFrame();
    bool StepType();
    bool StepLoginReply();
    bool StepHeader();
    bool StepFileData();
    bool StepSkip();
    void HandleLoginReply(char answer, int count);
    void HandleEnd();
    void OpenFile(const FileHeader& header);
    void FinishFile();
    void FormatError();
    std::uint64_t BodyLeft() const { return packetLength_ - seen_; }
    void Consume(std::size_t count);

    EngineOptions options_;
    std::function<void(const std::string&)> observer_;
    State state_ = State::Connecting;
    Phase phase_ = Phase::Frame;
    int result_ = result::kFailed;
    int progress_ = 0;
    bool connected_ = false;
    std::uint16_t port_;
    int retries_ = 0;
    int lastSocketError_ = 0;
    int silence_ = 0;
    int announced_ = 0;
    int completed_ = 0;
    std::string queue_;  // received bytes not yet taken by the packet reader
    std::string output_;
    std::optional<std::uint16_t> connectRequest_;
    std::optional<std::string> message_;
    std::vector<std::string> status_;
    std::vector<ReceivedFile> received_;
    std::filesystem::path workFolder_;
    // The packet being read: its length, the bytes of it seen, its header text.
    std::uint64_t packetLength_ = 0;
    std::uint64_t seen_ = 0;
    std::string lengthDigits_;
    std::string header_;
    // The file being received.
    std::ofstream file_;
    std::filesystem::path filePath_;
    std::uint64_t announcedSize_ = 0;
    std::uint64_t fileBytes_ = 0;
};

}  // namespace patchline
