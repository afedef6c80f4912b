#pragma once
// The modem line without a port and without a clock: bytes from the modem go into Feed(),
// elapsed time into Advance(), the user's cancel into Cancel() and the line's signals into
// SetSignals(). What the line needs done comes out, in order, from TakeRequests(): bytes to
// write, buffers to clear, DTR to set, a hang-up or transfer abort to ask of the port, a tone.
// The serial layer performs them; tests script them.
//
// One job (a ModemTask, such as a script run or the hang-up) runs at a time. It runs inside
// the calls above until it waits for texts, pauses, yields or transfers a file, and its
// procedures await the primitives below.
//
// The serial layer's loop: perform TakeRequests() in order; poll the port for at most
// TimeToDeadline() (in slices that let window messages run, forwarding a cancel to
// Cancel()); Feed() what arrived, then Advance() by the time that passed; report a
// transfer's end with OnTransferEnded(); stop when Finished().

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keelbox/modem/modem_task.h"

namespace keelbox {

using ModemMillis = std::chrono::milliseconds;

struct PortRequest {
    enum class Kind {
        Write,          // bytes
        ClearInput,     // drop what the port has received and not yet handed over
        ClearOutput,    // drop stale output; the bytes of earlier Write requests still go out
        SetDtr,         // on
        HangUp,         // the port's own hang-up
        AbortTransfer,  // end the file transfer that runs
        Beep,           // a 4096 Hz tone of `seconds`; the job waits the time out itself
        SendFile,       // send `file` with the configured protocol
        ReceiveFiles,   // receive files into the folder `file`
    };
    Kind kind = Kind::Write;
    std::string bytes;
    std::filesystem::path file;
    bool on = false;
    int seconds = 0;

    static PortRequest Of(Kind kind) {
        PortRequest request;
        request.kind = kind;
        return request;
    }
    static PortRequest Written(std::string_view bytes) {
        PortRequest request;
        request.bytes.assign(bytes);
        return request;
    }
    static PortRequest Dtr(bool on) {
        PortRequest request = Of(Kind::SetDtr);
        request.on = on;
        return request;
    }
    static PortRequest Transfer(Kind kind, std::filesystem::path file) {
        PortRequest request = Of(kind);
        request.file = std::move(file);
        return request;
    }
    static PortRequest Tone(int seconds) {
        PortRequest request = Of(Kind::Beep);
        request.seconds = seconds;
        return request;
    }

    bool operator==(const PortRequest&) const = default;
};

// How a file transfer ended: state 0 when it went well, below 0 when it failed; the bytes
// moved and, for a send, the size of the file.
struct TransferEnd {
    int state = -1;
    std::uint64_t bytes = 0;
    std::uint64_t fileSize = 0;
};

struct LineSignals {
    bool carrier = false;  // data carrier detect
    bool dtr = false;      // data terminal ready, as we last set it
    bool held = false;     // the port still holds the line
};

class ModemEngine {
public:
    // The port's input buffer: older bytes are dropped when more arrive unread.
    static constexpr std::size_t kInputLimit = 16384;
    // Lines a job may run without waiting before it yields, so a script that only jumps
    // cannot hold the thread: the cancel button must still get through.
    static constexpr int kStepsBeforeYield = 1000;

    enum class State { Idle, Running, Waiting, Pausing, Yielding, Transferring, Finished };

    ModemEngine() = default;
    ~ModemEngine();
    ModemEngine(const ModemEngine&) = delete;
    ModemEngine& operator=(const ModemEngine&) = delete;

    // Inputs.
    void Feed(std::string_view bytes);
    void Advance(ModemMillis elapsed);
    // The user's cancel: ends a cancellable wait or pause at once (as a time-out) and stays
    // set until ResetCancel().
    void Cancel();
    void ResetCancel() { cancelled_ = false; }
    void SetSignals(const LineSignals& signals) { signals_ = signals; }
    // The end of the transfer a SendFile or ReceiveFiles request started. The serial layer
    // ends a transfer itself on a cancel or a lost carrier and reports it here.
    void OnTransferEnded(const TransferEnd& end);

    // Outputs.
    std::vector<PortRequest> TakeRequests();
    bool HasRequests() const { return !requests_.empty(); }
    // How long until the current wait or pause ends by itself; zero when the job yielded and
    // wants Advance() again at once; nothing when no job waits for time.
    std::optional<ModemMillis> TimeToDeadline() const;
    // The texts the current wait looks for (empty when not waiting).
    const std::vector<std::string>& WaitTexts() const { return waitTexts_; }
    State GetState() const;

    // Starts a job; a job still running is dropped first.
    void Run(ModemTask<int> job);
    bool Finished() const { return job_.Done(); }
    // The job's result once it has finished (-1 before).
    int Result() { return job_.Done() ? job_.Value() : -1; }

    // What jobs use.
    bool Cancelled() const { return cancelled_; }
    const LineSignals& Signals() const { return signals_; }
    ModemMillis Now() const { return now_; }
    void Write(std::string_view bytes);
    void ClearInput();
    void ClearOutput();
    void SetDtr(bool on);
    void RequestHangUp() { Queue(PortRequest::Of(PortRequest::Kind::HangUp)); }
    void AbortTransfer() { Queue(PortRequest::Of(PortRequest::Kind::AbortTransfer)); }
    void Beep(int seconds);
    // The bytes that the last wait took from the input, up to the end of the text it found.
    const std::string& ReceivedText() const { return received_; }
    // Counts the times a job really waited, so a loop can tell whether it ran without waiting.
    std::uint64_t Suspensions() const { return suspensions_; }

    class Awaiter {
    public:
        explicit Awaiter(ModemEngine& engine) : engine_(engine) {}
        bool await_ready() const noexcept { return engine_.done_; }
        void await_suspend(std::coroutine_handle<> job) noexcept { engine_.Suspend(job); }
        int await_resume() noexcept { return engine_.TakeOutcome(); }

    private:
        ModemEngine& engine_;
    };

    // Waits until one of the texts has arrived (its index, from 0; the text whose last byte
    // arrives first wins, the lower index on a tie) or the time-out passes (-1). An empty text
    // is never found.
    Awaiter Wait(std::vector<std::string> texts, ModemMillis timeout, bool cancellable = true);
    Awaiter Pause(ModemMillis duration, bool cancellable = true);
    // Lets the caller's loop run once before the job goes on.
    Awaiter Yield();
    // Starts a file transfer (a SendFile or ReceiveFiles request) and waits, without a
    // time-out of its own, until the serial layer reports its end: the state it ended in.
    Awaiter Transfer(PortRequest request);
    const TransferEnd& LastTransfer() const { return lastTransfer_; }

private:
    enum class Pending { None, Wait, Pause, Yield, Transfer };

    void Queue(PortRequest request);
    void Begin(Pending kind, ModemMillis timeout, bool cancellable);
    void Suspend(std::coroutine_handle<> job);
    int TakeOutcome();
    // Completes the pending wait or pause and resumes the job.
    void Complete(int outcome);
    // Searches the input for the wait texts; the index found, or -1.
    int Match();
    void TimeOut();

    ModemTask<int> job_;
    std::coroutine_handle<> suspended_;
    Pending pending_ = Pending::None;
    bool done_ = false;
    int outcome_ = -1;
    bool cancellable_ = true;
    ModemMillis deadline_{0};
    ModemMillis now_{0};
    std::vector<std::string> waitTexts_;
    std::size_t searched_ = 0;  // input bytes known to hold no complete wait text
    std::string input_;
    std::string received_;
    std::vector<PortRequest> requests_;
    LineSignals signals_;
    TransferEnd lastTransfer_;
    bool cancelled_ = false;
    std::uint64_t suspensions_ = 0;
};

}  // namespace keelbox
