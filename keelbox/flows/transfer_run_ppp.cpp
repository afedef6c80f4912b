// The run over the PPP dial-up link: the entry prepared and dialed once the session exists,
// the stages over TCP through the connection, and the connection hung up and its entry
// removed when the run is over. A dial that cannot be made may hand the run to the modem.
#include <chrono>
#include <thread>

#include "keelbox/dialup/dialup_entry.h"
#include "keelbox/dialup/dialup_link.h"
#include "keelbox/dialup/ppp_exports.h"
#include "keelbox/flows/transfer_run.h"

namespace keelbox {
namespace {

constexpr std::int64_t kModemPauseMs = 5000;
constexpr auto kPauseSlice = std::chrono::milliseconds(50);

std::int64_t Milliseconds(const platform::clock::LocalDateTime& t) {
    return platform::clock::ToEpochSeconds(t) * 1000 + t.millisecond;
}

SessionError DialupError(const std::string& text) {
    return SessionError{session_error::kDialupFailed, 0, text};
}

}  // namespace

void TransferRun::RunOverPpp() {
    // The dial reports to the window: its progress on the bar, its states in the list.
    class Window : public DialupWindow {
    public:
        explicit Window(TransferRun& run) : run_(run) {}
        void DialProgress(int percent) override { run_.display_.Percent(percent); }
        void DialState(const std::string& text) override { run_.router_.Status(text); }
        void Pump() override { run_.display_.Pump(); }
        bool CancelRequested() override { return run_.cancelRequested_; }

    private:
        TransferRun& run_;
    };

    DialupLink link;
    std::optional<DialupEntry> entry;
    bool prepared = false;
    bool dialFailed = false;
    LinkSteps steps;
    steps.checkSettings = [&] {
        entry = DialupEntryFor(comm_.pppScript);
        if (!entry) router_.Notice(kPppSettingsMissing);
        return entry.has_value();
    };
    steps.dial = [&] {
        router_.Status("PPP접속을 단절중입니다.");
        dialFailed = true;
        if (!link.ServicePresent()) {
            // The library's words, then what this machine lacks, which an office can act on.
            std::string notice = SessionErrorMessage({session_error::kNoDialup, 0, {}});
            if (const std::string missing = link.MissingServiceText(); !missing.empty())
                notice += "\n" + missing;
            router_.ErrorNotice(notice);
            sendResult_ = send_result::kHostSettingsMissing;
            return false;
        }
        const DialupTarget target = ReadDialupTarget(context_.settings, *entry, comm_.pppScript);
        prepared = true;
        if (!link.PrepareEntry(target.device, entry->name, target.number, target.scriptPath)) {
            router_.ErrorNotice(SessionErrorMessage(DialupError(link.LastError())));
            sendResult_ = send_result::kHostSettingsMissing;
            return false;
        }
        Window window(*this);
        if (link.Dial(entry->name, target.user, target.password, target.number, &window)) {
            dialFailed = false;
            return true;
        }
        // A cancelled dial ends the run; only one that could not be made tries the modem.
        dialFailed = !link.Cancelled();
        if (!dialFailed || !user_.tryModemCheck)
            router_.ErrorNotice(SessionErrorMessage(DialupError(link.LastError())));
        return false;
    };
    RunTcpStages(&steps);
    if (prepared) {
        // Releasing the link: the connection goes down and the entry made for it goes away.
        link.HangUp();
        (void)link.DeleteEntry(entry->name);
    }
    if (dialFailed && user_.tryModemCheck) {
        router_.Status("PPP접속 실패로 모뎀접속을 시도합니다.");
        if (PauseBeforeModem()) RunOverModem();
    }
}

bool TransferRun::PauseBeforeModem() {
    const platform::clock::Clock& clock =
        services_.clock != nullptr ? *services_.clock : platform::clock::SystemClock();
    const std::int64_t start = Milliseconds(clock.Now());
    for (;;) {
        // The window keeps running through the pause, and its stop request ends it.
        display_.Pump();
        if (cancelRequested_) return false;
        if (Milliseconds(clock.Now()) - start >= kModemPauseMs) return true;
        std::this_thread::sleep_for(kPauseSlice);
    }
}

}  // namespace keelbox
