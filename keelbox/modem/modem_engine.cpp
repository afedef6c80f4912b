/*
 * Runs one coroutine job against inputs from outside. Wait, Pause, Yield and Transfer record the
 * pending kind and deadline through Begin and return an Awaiter. When the outcome is already
 * known, done_ makes await_ready true and the job goes on without suspending. Otherwise Suspend
 * keeps the handle, and Feed, Advance, Cancel or OnTransferEnded later settle the step through
 * Match, TimeOut or Complete. Complete resumes the job inside that call, and TakeOutcome clears
 * the pending state as the job continues. Port requests pile up in requests_ until TakeRequests.
 */
#include "keelbox/modem/modem_engine.h"

#include <algorithm>
#include <utility>

namespace keelbox {

ModemEngine::~ModemEngine() {
    // The suspended job's frame belongs to job_, which goes with it.
    suspended_ = {};
}

// The old handle and pending step are cleared before job_ is replaced, so nothing resumes a
// dropped frame. The new job then runs inside this call until it first suspends.
void ModemEngine::Run(ModemTask<int> job) {
    suspended_ = {};
    pending_ = Pending::None;
    waitTexts_.clear();
    job_ = std::move(job);
    job_.Start();
}

ModemEngine::State ModemEngine::GetState() const {
    if (!job_.Valid()) return State::Idle;
    if (job_.Done()) return State::Finished;
    switch (pending_) {
        case Pending::Wait:
            return State::Waiting;
        case Pending::Pause:
            return State::Pausing;
        case Pending::Yield:
            return State::Yielding;
        case Pending::Transfer:
            return State::Transferring;
        case Pending::None:
            break;
    }
    return State::Running;
}

void ModemEngine::Feed(std::string_view bytes) {
    input_.append(bytes);
    // The oldest bytes are dropped, and searched_ shrinks by the same amount: 100 searched with 30
    // dropped leaves 70, and never goes below 0.
    if (input_.size() > kInputLimit) {
        const std::size_t dropped = input_.size() - kInputLimit;
        input_.erase(0, dropped);
        searched_ -= std::min(searched_, dropped);
    }
    // Only a wait reacts to input; bytes fed during a pause or a transfer stay for the next wait.
    if (suspended_ && pending_ == Pending::Wait) {
        const int found = Match();
        if (found >= 0) Complete(found);
    }
}

void ModemEngine::Advance(ModemMillis elapsed) {
    // A negative elapsed time counts as zero.
    const ModemMillis target = now_ + std::max(elapsed, ModemMillis{0});
    // A yielded job goes on once per call, so a job that keeps yielding still returns here.
    if (suspended_ && pending_ == Pending::Yield) Complete(0);
    // Deadlines inside the elapsed time fall in order: a pause that ends early in it starts
    // the next wait at that moment, not at the end.
    while (suspended_ && (pending_ == Pending::Wait || pending_ == Pending::Pause) &&
           deadline_ <= target) {
        // The clock is set to the deadline before resuming, so a step the job starts then measures
        // from that moment. With a 100 ms pause then a 200 ms wait, Advance(500) times the wait
        // out at 300, and now_ ends at 500.
        now_ = std::max(now_, deadline_);
        if (pending_ == Pending::Wait)
            TimeOut();
        else
            Complete(0);
    }
    now_ = target;
}

void ModemEngine::Cancel() {
    cancelled_ = true;
    // Without a cancellable suspended step, only the flag is set. Wait and Pause check it when
    // they begin, while yields and transfers ignore it.
    if (!suspended_ || !cancellable_) return;
    if (pending_ == Pending::Wait)
        TimeOut();
    else if (pending_ == Pending::Pause)
        Complete(0);
}

std::vector<PortRequest> ModemEngine::TakeRequests() {
    // Leaves the queue empty, so each request is handed out once.
    return std::exchange(requests_, {});
}

std::optional<ModemMillis> ModemEngine::TimeToDeadline() const {
    // A transfer has no deadline of its own, and a yield wants Advance again at once.
    if (!suspended_ || pending_ == Pending::Transfer) return std::nullopt;
    if (pending_ == Pending::Yield) return ModemMillis{0};
    return std::max(deadline_ - now_, ModemMillis{0});
}

void ModemEngine::Queue(PortRequest request) {
    requests_.push_back(std::move(request));
}

void ModemEngine::Write(std::string_view bytes) {
    if (bytes.empty()) return;
    // Consecutive writes merge into one request: "AT" then "\r" gives a single Write of "AT\r",
    // unless another request came between them.
    if (!requests_.empty() && requests_.back().kind == PortRequest::Kind::Write) {
        requests_.back().bytes.append(bytes);
        return;
    }
    Queue(PortRequest::Written(bytes));
}

void ModemEngine::ClearInput() {
    // The engine's buffer is emptied as well as the port's, so stale text cannot match the next
    // wait.
    input_.clear();
    searched_ = 0;
    Queue(PortRequest::Of(PortRequest::Kind::ClearInput));
}

void ModemEngine::ClearOutput() {
    // Earlier writes stay: a script that sends two texts in a row means both of them.
    Queue(PortRequest::Of(PortRequest::Kind::ClearOutput));
}

void ModemEngine::SetDtr(bool on) {
    // Kept in signals_ so jobs read back the value last set.
    signals_.dtr = on;
    Queue(PortRequest::Dtr(on));
}

void ModemEngine::Beep(int seconds) {
    Queue(PortRequest::Tone(seconds));
}

ModemEngine::Awaiter ModemEngine::Wait(std::vector<std::string> texts, ModemMillis timeout,
                                       bool cancellable) {
    waitTexts_ = std::move(texts);
    Begin(Pending::Wait, timeout, cancellable);
    // Input already buffered can satisfy the wait at once; done_ then lets the job go on without
    // suspending.
    const int found = Match();
    if (found >= 0) {
        done_ = true;
        outcome_ = found;
    } else if (timeout <= ModemMillis{0} || (cancellable && cancelled_)) {
        TimeOut();
    }
    return Awaiter(*this);
}

ModemEngine::Awaiter ModemEngine::Pause(ModemMillis duration, bool cancellable) {
    Begin(Pending::Pause, duration, cancellable);
    if (duration <= ModemMillis{0} || (cancellable && cancelled_)) {
        done_ = true;
        outcome_ = 0;
    }
    return Awaiter(*this);
}

ModemEngine::Awaiter ModemEngine::Yield() {
    // Never ready at once: the job suspends and is resumed by the next Advance.
    Begin(Pending::Yield, ModemMillis{0}, false);
    return Awaiter(*this);
}

ModemEngine::Awaiter ModemEngine::Transfer(PortRequest request) {
    Begin(Pending::Transfer, ModemMillis{0}, false);
    // The previous end is reset to state -1 until OnTransferEnded reports the new one.
    lastTransfer_ = {};
    Queue(std::move(request));
    return Awaiter(*this);
}

void ModemEngine::OnTransferEnded(const TransferEnd& end) {
    // A state above 0 says the transfer still runs.
    if (!suspended_ || pending_ != Pending::Transfer || end.state > 0) return;
    lastTransfer_ = end;
    Complete(end.state);
}

void ModemEngine::Begin(Pending kind, ModemMillis timeout, bool cancellable) {
    pending_ = kind;
    done_ = false;
    outcome_ = -1;
    cancellable_ = cancellable;
    // The deadline counts from the engine clock at the moment the step begins.
    deadline_ = now_ + std::max(timeout, ModemMillis{0});
    // A new wait scans all buffered input from its start.
    searched_ = 0;
}

void ModemEngine::Suspend(std::coroutine_handle<> job) {
    suspended_ = job;
    ++suspensions_;
}

int ModemEngine::TakeOutcome() {
    // Called as the job resumes; it clears the step so GetState reports Running again.
    pending_ = Pending::None;
    done_ = false;
    waitTexts_.clear();
    return outcome_;
}

void ModemEngine::Complete(int outcome) {
    done_ = true;
    outcome_ = outcome;
    // The handle is cleared before resuming, so a step the resumed job starts can store its own
    // handle.
    std::coroutine_handle<> job = std::exchange(suspended_, {});
    if (job) job.resume();
}

int ModemEngine::Match() {
    std::size_t bestEnd = std::string::npos;
    int best = -1;
    for (std::size_t i = 0; i < waitTexts_.size(); ++i) {
        const std::string& text = waitTexts_[i];
        if (text.empty()) continue;
        // The last text.size() − 1 bytes already searched are scanned again, to catch a text split
        // across two Feeds. With 10 bytes searched and "OK\r", the search starts at 8.
        const std::size_t from = searched_ >= text.size() ? searched_ - (text.size() - 1) : 0;
        const std::size_t at = input_.find(text, from);
        // The earliest end wins, and the strict comparison keeps the lower index on a tie. For
        // "CONNECT 2400" with {"2400", "CONNECT"}, index 1 wins because it ends at 7 instead of
        // 12.
        if (at != std::string::npos && at + text.size() < bestEnd) {
            bestEnd = at + text.size();
            best = static_cast<int>(i);
        }
    }
    if (best < 0) {
        searched_ = input_.size();
        return -1;
    }
    // The input up to the matched text's end is moved into received_; the bytes after it stay for
    // later.
    received_ = input_.substr(0, bestEnd);
    input_.erase(0, bestEnd);
    searched_ = 0;
    return best;
}

void ModemEngine::TimeOut() {
    // Bytes that may still begin a wanted text stay for the next wait.
    std::size_t longest = 0;
    for (const std::string& text : waitTexts_)
        longest = std::max(longest, text.size());
    // The last longest − 1 bytes are kept, e.g. 9 bytes when "NO CARRIER" is wanted.
    const std::size_t keep = std::min(input_.size(), longest > 0 ? longest - 1 : 0);
    received_ = input_.substr(0, input_.size() - keep);
    input_.erase(0, input_.size() - keep);
    searched_ = 0;
    // When called from inside Wait the job has not suspended yet, so only the outcome is set and
    // await_ready reports it.
    if (suspended_)
        Complete(-1);
    else {
        done_ = true;
        outcome_ = -1;
    }
}

}  // namespace keelbox
