#pragma once
// File transfers over an open serial line with the published protocols, run by the programs
// that implement them: Zmodem by sz and rz, Kermit by gkermit. The program is a child process
// whose standard input and output are the line; the transfer watches it with poll() and ends
// it on every path: when it exits, on a cancel, when the line's carrier goes, when the line
// stays silent too long and when this object or the calling process goes away.
//
// Received files are collected in a hidden folder inside the receive folder and moved into it
// only when the transfer ended well, so a failed or cancelled receive leaves no half file.
// The receiving program can write nowhere else: the other side names the files, and a name
// such as "../x" would otherwise place one outside. Landlock confines it where the kernel has
// it; elsewhere it runs in a mount namespace of its own in which every file system but that
// folder is read-only; a kernel that offers neither gets its receives refused.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock/transfer_pace.h"
#include "platform/serial/serial_port.h"

namespace platform::serial {

enum class Protocol { Zmodem, Kermit };

// "Zmodem" or "Kermit" without regard to case.
std::optional<Protocol> ProtocolNamed(std::string_view name);

// The transfer states: above 0 while it runs, 0 when it ended well, below 0 when it failed.
inline constexpr int kTransferRunning = 1;
inline constexpr int kTransferDone = 0;
inline constexpr int kTransferFailed = -1;
inline constexpr int kTransferCancelled = -2;
inline constexpr int kTransferCarrierLost = -3;
inline constexpr int kTransferSilent = -4;
inline constexpr int kTransferNoProgram = -5;
inline constexpr int kTransferTooSlow = -6;
// A receive refused because the kernel offers no way to keep the program to its folder.
inline constexpr int kTransferUnconfined = -7;

struct TransferProgress {
    int state = kTransferFailed;
    std::uint64_t bytes = 0;     // file bytes sent or received so far
    std::uint64_t fileSize = 0;  // of the file being sent
};

struct TransferLimits {
    // Ends the transfer when no file byte has moved for this long.
    Millis silence{60000};
    // A Zmodem receive that has every byte of its file ends after this much quiet: the
    // sender's last "OO" can be lost on a pseudo-terminal, and rz would wait for it.
    Millis zmodemTail{1500};
    // How long an ended program has to exit after SIGTERM before it is killed.
    Millis endGrace{2000};
    // The lowest speed (platform/clock/transfer_pace.h): file bytes per second averaged over
    // each window of so many seconds; either 0 turns it off.
    std::int64_t lowSpeedBytes = 0;
    std::int64_t lowSpeedSeconds = 0;
};

// The full path of a program found on PATH; empty when there is none.
std::string FindProgram(std::string_view name);

class FileTransfer {
public:
    FileTransfer() = default;
    ~FileTransfer();
    FileTransfer(const FileTransfer&) = delete;
    FileTransfer& operator=(const FileTransfer&) = delete;

    // Start the transfer's program on the port; false, with Message() saying why, when it
    // cannot start (the program missing, the file or folder unusable, a receive that cannot
    // be confined to its folder), and false without a change while a transfer runs. The port
    // belongs to the transfer until it has ended.
    bool StartSend(SerialPort& port, Protocol protocol, const std::filesystem::path& file,
                   const TransferLimits& limits = {});
    bool StartReceive(SerialPort& port, Protocol protocol, const std::filesystem::path& folder,
                      const TransferLimits& limits = {});

    // Watches the transfer for at most `slice` and returns how it stands.
    TransferProgress Step(Millis slice = Millis{200});
    // Steps until the end, reporting after every step; a report answered with false cancels.
    TransferProgress Run(const std::function<bool(const TransferProgress&)>& report = {});
    // Ends a running transfer as cancelled: the program is asked to stop (so it can tell the
    // other side) and killed if it does not.
    void Abort();

    bool Running() const { return child_ > 0; }
    const TransferProgress& Progress() const { return progress_; }
    const std::string& Message() const { return message_; }
    // The running program's process id, or the last one's after the end.
    pid_t ChildId() const { return lastChild_; }
    // The files a receive moved into the receive folder.
    const std::vector<std::filesystem::path>& ReceivedFiles() const { return received_; }
    // Tests turn Landlock off to receive the way a kernel without it does.
    void SetLandlockAllowed(bool allowed) { landlockAllowed_ = allowed; }

private:
    bool Start(SerialPort& port, Protocol protocol, const TransferLimits& limits,
               std::vector<std::string> arguments, const std::filesystem::path& folder);
    bool Refuse(int state, std::string message);
    void ReadDiagnostics();
    void MeasureBytes();
    bool ZmodemTailOver() const;
    bool LineLost();
    void End(int state);
    void Finish(int state);
    void Collect(bool keep);

    using Clock = std::chrono::steady_clock;

    SerialPort* port_ = nullptr;
    Protocol protocol_ = Protocol::Zmodem;
    TransferLimits limits_;
    bool sending_ = false;
    bool landlockAllowed_ = true;
    pid_t child_ = -1;
    pid_t lastChild_ = -1;
    int pidFd_ = -1;
    int diagnostics_ = -1;
    int portFlags_ = 0;
    bool carrierAtStart_ = false;
    std::string diagnosticText_;
    std::filesystem::path file_;
    std::filesystem::path folder_;
    std::filesystem::path staging_;
    int fileFd_ = -1;  // the program's descriptor of the file it sends
    TransferProgress progress_;
    Clock::time_point lastMove_;
    Clock::time_point lastDrain_;
    platform::clock::TransferPace pace_{0, 0};
    std::string message_;
    std::vector<std::filesystem::path> received_;
};

}  // namespace platform::serial
