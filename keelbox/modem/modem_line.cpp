#include "keelbox/modem/modem_line.h"

#include <algorithm>

namespace keelbox {

namespace serial = platform::serial;

int ModemLine::Run(ModemTask<int> job) {
    last_ = Clock::now();
    const serial::ModemSignals signals = port_.Signals();
    engine_.SetSignals({signals.carrier, signals.dtr, signals.held});
    const std::optional<int> result = DriveModemJob(engine_, std::move(job), *this);
    // A job that ended while a transfer ran (it never does on its own) leaves no child.
    if (transfer_.Running()) transfer_.Abort();
    return result.value_or(engine_.Result());
}

bool ModemLine::Watch() {
    if (transferring_)
        WatchTransfer();
    else
        WatchLine();
    PassTime();
    if (UserStopped()) {
        engine_.Cancel();
        if (transferring_) transfer_.Abort();
    }
    return true;
}

void ModemLine::Perform(const PortRequest& request) {
    using Kind = PortRequest::Kind;
    switch (request.kind) {
        case Kind::Write:
            port_.Write(request.bytes);
            break;
        case Kind::ClearInput:
            port_.ClearInput();
            break;
        case Kind::ClearOutput:
            port_.ClearOutput();
            break;
        case Kind::SetDtr:
            port_.SetDtr(request.on);
            break;
        case Kind::HangUp:
            port_.HangUp();
            break;
        case Kind::AbortTransfer:
            if (transfer_.Running()) transfer_.Abort();
            break;
        case Kind::Beep:
            // The job lets the tone's time pass itself.
            if (hooks_.beep) hooks_.beep();
            break;
        case Kind::SendFile:
        case Kind::ReceiveFiles:
            StartTransfer(request);
            break;
    }
    const serial::ModemSignals signals = port_.Signals();
    engine_.SetSignals({signals.carrier, signals.dtr, signals.held});
}

void ModemLine::StartTransfer(const PortRequest& request) {
    sending_ = request.kind == PortRequest::Kind::SendFile;
    const bool started = sending_ ? transfer_.StartSend(port_, protocol_, request.file, limits_)
                                  : transfer_.StartReceive(port_, protocol_, request.file, limits_);
    if (!started) {
        if (hooks_.transferRefused)
            hooks_.transferRefused(sending_, transfer_.Progress().state, transfer_.Message());
        engine_.OnTransferEnded({serial::kTransferFailed, 0, 0});
        return;
    }
    transferring_ = true;
    if (hooks_.transferBegin) hooks_.transferBegin(sending_, transfer_.Progress().fileSize);
}

void ModemLine::WatchTransfer() {
    const serial::TransferProgress progress = transfer_.Step(kSlice);
    if (hooks_.transferProgress) hooks_.transferProgress(progress.bytes, progress.fileSize);
    if (progress.state > 0) return;
    transferring_ = false;
    if (hooks_.transferEnd) hooks_.transferEnd();
    const bool stalled =
        progress.state == serial::kTransferSilent || progress.state == serial::kTransferTooSlow;
    if (stalled && hooks_.transferStalled) hooks_.transferStalled(progress.state);
    // A program that left the line in another mode does not garble the texts that follow.
    port_.RestoreMode();
    // The request that follows a transfer (the upload's result, a line check) must not reach
    // the other end's program as it exits.
    if (progress.state == serial::kTransferDone)
        serial::SettleAfterTransfer(port_, [this] { return UserStopped(); });
    engine_.OnTransferEnded({progress.state, progress.bytes, progress.fileSize});
}

void ModemLine::WatchLine() {
    const std::optional<ModemMillis> deadline = engine_.TimeToDeadline();
    const ModemMillis slice =
        deadline ? std::clamp(*deadline, ModemMillis{0}, ModemMillis{kSlice}) : kSlice;
    const Clock::time_point start = Clock::now();
    const std::string bytes = port_.Read(slice);
    const serial::ModemSignals signals = port_.Signals();
    engine_.SetSignals({signals.carrier, signals.dtr, signals.held});
    if (!bytes.empty()) {
        engine_.Feed(bytes);
    } else if (Clock::now() - start < slice / 2) {
        // A line that is gone answers every read at once; the wait's time still has to pass
        // without spinning.
        port_.Pause(slice);
    }
}

void ModemLine::PassTime() {
    const Clock::time_point now = Clock::now();
    const auto elapsed = std::chrono::duration_cast<ModemMillis>(now - last_);
    // Time is handed over in whole milliseconds; the remainder waits for the next turn.
    last_ += elapsed;
    engine_.Advance(elapsed);
}

bool ModemLine::UserStopped() {
    return hooks_.pump && hooks_.pump();
}

}  // namespace keelbox
