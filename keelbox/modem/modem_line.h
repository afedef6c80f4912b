#pragma once
// Runs a job of the modem engine over a real serial line: performs what the engine asks of
// the port, hands it what arrives and the time that passes, runs the file transfers it
// starts with the line's transfer programs and reports their ends, and forwards the user's
// cancel. Waits poll the line in short slices so the window around the call stays live.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "keelbox/modem/modem_driver.h"
#include "keelbox/modem/modem_engine.h"
#include "platform/serial/file_transfer.h"
#include "platform/serial/serial_port.h"

namespace keelbox {

struct ModemLineHooks {
    // Runs between slices; true when the user asked to stop.
    std::function<bool()> pump;
    // A transfer began (sending or not), moved on, ended.
    std::function<void(bool sending, std::uint64_t total)> transferBegin;
    std::function<void(std::uint64_t done, std::uint64_t total)> transferProgress;
    std::function<void()> transferEnd;
    // A transfer could not start: its direction, the state it ended in (its program missing,
    // say) and the serial layer's reason.
    std::function<void(bool sending, int state, const std::string& reason)> transferRefused;
    // A transfer was ended because nothing moved for too long or the file moved too slowly
    // (kTransferSilent, kTransferTooSlow).
    std::function<void(int state)> transferStalled;
    // A script's tone (a line has no speaker of its own).
    std::function<void()> beep;
};

class ModemLine : public ModemSide {
public:
    static constexpr std::chrono::milliseconds kSlice{100};

    ModemLine(ModemEngine& engine, platform::serial::SerialPort& port,
              platform::serial::Protocol protocol, ModemLineHooks hooks)
        : engine_(engine), port_(port), protocol_(protocol), hooks_(std::move(hooks)) {}

    // Runs the job to its end, every port request it made performed, and gives its result.
    int Run(ModemTask<int> job);

    void Perform(const PortRequest& request) override;
    bool Watch() override;

    // The process id of the running transfer's program, or of the last one.
    pid_t TransferProgram() const { return transfer_.ChildId(); }

    // Limits of the file transfers (tests shorten them).
    void SetTransferLimits(const platform::serial::TransferLimits& limits) { limits_ = limits; }

private:
    using Clock = std::chrono::steady_clock;

    void StartTransfer(const PortRequest& request);
    void WatchTransfer();
    void WatchLine();
    void PassTime();
    bool UserStopped();

    ModemEngine& engine_;
    platform::serial::SerialPort& port_;
    platform::serial::Protocol protocol_;
    ModemLineHooks hooks_;
    platform::serial::TransferLimits limits_;
    platform::serial::FileTransfer transfer_;
    bool transferring_ = false;
    bool sending_ = false;
    Clock::time_point last_;
};

}  // namespace keelbox
