#pragma once
// CEdiSocket: the library's client of the EDI host. A thin adapter that moves the bytes of a
// SessionEngine over a TCP connection. Every operation blocks until its step is over, while
// its waits poll the socket in slices of at most 500 ms, call the pump between slices (the
// transfer window passes its event processing), honour the per-wait time-out and end at once
// when the cancel check says so (-2091).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "keelbox/crypto/random.h"
#include "keelbox/crypto/session_cipher.h"
#include "keelbox/session/session_engine.h"
#include "platform/clock/transfer_pace.h"
#include "platform/net/tcp.h"

namespace keelbox {

inline constexpr int kDefaultSessionTimeout = 180;
inline constexpr int kWaitSliceMs = 500;

class CEdiSocket {
public:
    explicit CEdiSocket(RandomSource& random = DefaultRandom());
    ~CEdiSocket();
    CEdiSocket(const CEdiSocket&) = delete;
    CEdiSocket& operator=(const CEdiSocket&) = delete;

    // Host address (name or dotted number), port, display name for status texts, and the
    // seconds each part of a reply may take (0: the first wait fails at once).
    void SetHost(std::string address, std::uint16_t port, std::string displayName,
                 int timeoutSeconds);
    // User ID and password as CP949 bytes (sent unchanged), and the folder of the files of
    // this step.
    void SetUser(std::string userId, std::string password, std::filesystem::path folder);
    void SetAppTypeCode(std::string appTypeCode);
    void SetProgress(SessionProgress* progress);
    // Runs between wait slices and after file pieces.
    void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }
    // Polled by every wait and before every file piece.
    void SetCancelCheck(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
    // A file that goes out or arrives at fewer than bytesPerSecond, averaged over each window
    // of that many seconds (or slower in all than its size at that speed plus one window),
    // fails as too slow (kHostTooSlow); see transfer_pace.h. Either 0 turns the rule off.
    void SetLowSpeed(std::int64_t bytesPerSecond, std::int64_t seconds) {
        pace_ = platform::clock::TransferPace(bytesPerSecond, seconds);
    }

    const std::string& HostName() const { return displayName_; }
    int TimeoutSeconds() const { return timeoutSeconds_; }

    // Each returns true on success and otherwise leaves Error() set.
    [[nodiscard]] bool Connect();
    [[nodiscard]] bool ExchangeKeys();
    [[nodiscard]] bool Login();
    [[nodiscard]] bool SendFile(const std::filesystem::path& file);
    [[nodiscard]] bool RequestReceive(const RequestFields& fields);
    [[nodiscard]] bool RequestDeliveryResults(const RequestFields& fields);
    [[nodiscard]] bool RequestReceiptResults(const RequestFields& fields);
    // After a request: fetch the announced file into the folder. A size of 0 or less is
    // refused to the host and fails with Error() unchanged (code 0).
    [[nodiscard]] bool FetchFile();
    [[nodiscard]] bool AcknowledgeReceipt();
    [[nodiscard]] bool RenameFetchedFile(std::string_view fixedName);
    [[nodiscard]] bool Logout();
    void Close();

    bool IsConnected() const { return socket_.IsOpen(); }
    // The last named reply said FILENAME "NOMESSAGE" and FILESIZE "0".
    bool NothingWaits() const { return engine_.NothingWaits(); }
    const std::filesystem::path& FetchedFile() const { return engine_.FetchedFile(); }
    const SessionError& Error() const { return engine_.Error(); }
    // The session's error for the user (UTF-8).
    std::string ErrorMessage() const;

    // Decimal texts of the registry ("HOST-PORT" n, "HOST-TIMEOUT" n): a port outside
    // 1..65535 gives nothing; a time-out that is empty or not a number gives 0.
    static std::optional<std::uint16_t> PortFromText(std::string_view text);
    static int TimeoutFromText(std::string_view text);

private:
    bool Drive();
    bool WriteOutput();
    // The bytes read; 0 when the connection ended or failed (the engine is told).
    std::size_t ReadInput();
    bool InFileTransfer() const;
    // Applies the lowest-speed rule while a file moves; false once it failed the step.
    bool KeepPace();
    // A file transfer in which nothing moved for a whole wait.
    void FailStalled();
    bool Cancelled() const { return cancelled_ && cancelled_(); }
    void Pump() const {
        if (pump_) pump_();
    }

    std::unique_ptr<CSessionCipher> cipher_;
    SessionEngine engine_;
    platform::net::TcpSocket socket_;
    std::string address_ = "localhost";
    std::uint16_t port_ = 7324;
    std::string displayName_;
    int timeoutSeconds_ = kDefaultSessionTimeout;
    platform::clock::TransferPace pace_{0, 0};
    std::uint64_t fileSize_ = 0;  // of the file being sent or fetched; 0 when not known
    std::function<void()> pump_;
    std::function<bool()> cancelled_;
};

}  // namespace keelbox
