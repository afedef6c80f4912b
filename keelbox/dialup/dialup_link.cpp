/*
 * Drives dial-up connections through a platform service, which is opened lazily on first use and
 * kept for the link's life. PrepareEntry updates an entry whose name exists and creates one
 * otherwise. Dial starts a call whose status reports arrive through a callback into a shared
 * queue. One of two wait loops polls the service and drains that queue until the call connects,
 * fails or is cancelled. Failing steps leave readable text in lastError_, built from ErrorTextFor,
 * and failing dials hang up the handle they made.
 */
#include "keelbox/dialup/dialup_link.h"

#include <chrono>

#include "keelbox/frame/message_router.h"

namespace keelbox {
namespace {

namespace pd = platform::dialup;
using Clock = std::chrono::steady_clock;

// Poll slices: 300 ms when waiting without a window, 100 ms with one; 100 ms is also the step at
// which the window's progress rises.
constexpr int kWindowlessSliceMs = 300;
constexpr int kWindowSliceMs = 100;
constexpr int kDisconnectedPauseMs = 200;
constexpr std::size_t kServiceTextLimit = 128;  // characters

// At most limit characters of a UTF-8 text, never splitting one.
std::string CutCharacters(const std::string& text, std::size_t limit) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so only lead bytes are counted; with
        // limit 2, "aé b" stops at the space and yields "aé".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars++ == limit) return text.substr(0, i);
    }
    return text;
}

std::string TrimRight(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

}  // namespace

// Only indexes 0 and 1 name an entry.
std::optional<DialupEntry> DialupEntryFor(std::int64_t index) {
    if (index == 0) return DialupEntry{"아던트EDI", "ediPPP1.scp"};
    if (index == 1) return DialupEntry{"Rod-UZI", "ediPPP2.scp"};
    return std::nullopt;
}

std::string NumberWithPrefix(std::int64_t extUse, std::string_view prefix,
                             std::string_view number) {
    // Leading spaces of the prefix are dropped, and a prefix of only spaces counts as none. With
    // extUse 1, prefix " 9" and number "0212345" the result is ",9,,0212345".
    const std::size_t first = prefix.find_first_not_of(' ');
    const std::string_view trimmed =
        first == std::string_view::npos ? std::string_view() : prefix.substr(first);
    if (extUse == 0 || trimmed.empty()) return std::string(number);
    return "," + std::string(trimmed) + ",," + std::string(number);
}

DialupErrorText ErrorTextFor(int code, const ServiceTextLookup& serviceText) {
    if (code == 0) return {"No Error.", true};
    // Codes 600..755 are looked up in the service; its text, when given, is used with the code
    // appended. Results flagged kept stand alone; for the others Fail appends the operation name.
    if (code >= 600 && code <= 755) {
        if (auto text = serviceText ? serviceText(code) : std::nullopt)
            return {Format("%s [Code=%d]", text->c_str(), code), true};
        return {Format("오류발생: RasGetErrorString() [Code=%d]", code), true};
    }
    // For example, Fail(87, "RasEnumDevices()") stores the fixed code-87 text followed by a space
    // and "RasEnumDevices()".
    switch (code) {
        case 8:
            return {"메모리가 부족합니다.", false};
        case 87:
            return {"파라미터가 잘못되었습니다.", false};
        case 123:
            return {"잘못된 이름입니다.", false};
        case 183:
            return {"이미 존재하는 이름입니다.", false};
        case 1784:
            return {"사용자버퍼가 잘못되었습니다.", false};
        default:
            return {Format("%s [Code=%d]", "오류발생", code), false};
    }
}

DialupLink::DialupLink() : DialupLink(&pd::OpenDialupService, &pd::MissingServiceText) {}

DialupLink::DialupLink(ServiceOpener opener, MissingDescriber describeMissing)
    : opener_(std::move(opener)), describeMissing_(std::move(describeMissing)) {}

DialupLink::~DialupLink() = default;

bool DialupLink::ServicePresent() {
    return Service() != nullptr;
}

std::string DialupLink::MissingServiceText() const {
    std::string text = describeMissing_ ? describeMissing_() : std::string();
    // An absent describer or an empty text falls back to kDialupServiceMissing.
    return text.empty() ? std::string(kDialupServiceMissing) : text;
}

pd::DialupService* DialupLink::Service() {
    // Only the first call tries to open the service. After a failed open, later calls return null
    // without retrying, and lastError_ holds the system error code of that one attempt.
    if (!loadTried_) {
        loadTried_ = true;
        int systemError = 0;
        service_ = opener_ ? opener_(&systemError) : nullptr;
        if (!service_) lastError_ = Format("ERROR CODE : %d", systemError);
    }
    return service_.get();
}

void DialupLink::Fail(int code, std::string_view operation) {
    const DialupErrorText rule = ErrorTextFor(
        code, [this](int c) { return service_ ? service_->ErrorText(c) : std::nullopt; });
    lastError_ = rule.kept ? rule.text : rule.text + " " + std::string(operation);
}

std::string DialupLink::ServiceOwnText(int code) {
    // Service text is cut to 128 characters without splitting one. Without service text, the
    // fallback from ErrorTextFor is used, with no lookup and no operation name.
    if (auto text = service_ ? service_->ErrorText(code) : std::nullopt)
        return CutCharacters(*text, kServiceTextLimit);
    return ErrorTextFor(code, nullptr).text;
}

std::vector<std::string> DialupLink::ModemDevices() {
    std::vector<std::string> names;
    pd::DialupService* service = Service();
    if (service == nullptr) return names;
    std::vector<pd::Device> devices;
    if (const int code = service->EnumDevices(&devices); code != pd::kOk) {
        Fail(code, "RasEnumDevices()");
        return names;
    }
    for (const pd::Device& device : devices)
        if (device.type == pd::kDeviceTypeModem) names.push_back(device.name);
    return names;
}

std::optional<std::string> DialupLink::FirstModemDevice() {
    const std::vector<std::string> devices = ModemDevices();
    if (devices.empty()) return std::nullopt;
    return devices.front();
}

std::optional<std::string> DialupLink::ActiveConnection() {
    pd::DialupService* service = Service();
    if (service == nullptr) return std::nullopt;
    std::vector<pd::Connection> connections;
    if (const int code = service->EnumConnections(&connections); code != pd::kOk) {
        Fail(code, "RasEnumConnections()");
        return std::nullopt;
    }
    // Returns the name of the first connected entry. Disconnected ones met before it are hung up,
    // each followed by a 200 ms pause.
    for (const pd::Connection& connection : connections) {
        pd::ConnectionStatus status;
        if (const int code = service->GetConnectStatus(connection.handle, &status);
            code != pd::kOk) {
            Fail(code, "RasGetConnectStatus()");
            // A connection whose status cannot be read is skipped; lastError_ records it, and the
            // rest are still examined.
            continue;
        }
        if (status.state == pd::ConnState::Connected) return connection.entryName;
        if (status.state == pd::ConnState::Disconnected) {
            // A dead connection still holds its port until it is hung up.
            service->HangUp(connection.handle);
            service->Poll(kDisconnectedPauseMs);
        }
    }
    return std::nullopt;
}

bool DialupLink::PrepareEntry(const std::string& device, const std::string& entryName,
                              const std::string& number, const std::string& scriptPath) {
    pd::DialupService* service = Service();
    if (service == nullptr) return false;
    const int code = service->ValidateEntryName(entryName);
    // kAlreadyExists means the entry exists and is updated, and kOk means the name is free and the
    // entry is created; any other code fails.
    if (code == pd::kAlreadyExists) return UpdateEntry(entryName, number, scriptPath);
    if (code != pd::kOk) {
        Fail(code, "RasValidateEntryName()");
        return false;
    }
    return CreateEntry(device, entryName, number, scriptPath);
}

bool DialupLink::UpdateEntry(const std::string& entryName, const std::string& number,
                             const std::string& scriptPath) {
    // Uses service_ directly and relies on Service() having opened it, as PrepareEntry does before
    // calling here.
    pd::EntryProperties props;
    if (const int code = service_->GetEntryProperties(entryName, &props); code != pd::kOk) {
        Fail(code, "RasGetEntryProperties()");
        return false;
    }
    // All stored properties are kept except the number, and the script, which changes only when a
    // path is given.
    props.localPhoneNumber = number;
    if (!scriptPath.empty()) props.script = scriptPath;
    if (const int code = service_->SetEntryProperties(entryName, props); code != pd::kOk) {
        Fail(code, "RasSetEntryProperties()");
        return false;
    }
    return true;
}

bool DialupLink::CreateEntry(const std::string& device, const std::string& entryName,
                             const std::string& number, const std::string& scriptPath) {
    // Trailing spaces are trimmed from the device name. When nothing is left, the first modem the
    // service lists is used; with no modem at all, no entry is created.
    std::string deviceName = TrimRight(device);
    if (deviceName.empty()) {
        const auto first = FirstModemDevice();
        if (!first) {
            lastError_ = std::string(kNoModemDevice);
            return false;
        }
        deviceName = *first;
    }
    pd::EntryProperties props;
    props.options = pd::kOptSpecificNameServers | pd::kOptIpHeaderCompression |
                    pd::kOptRemoteDefaultGateway | pd::kOptSwCompression;
    props.dnsPrimary = "0.0.0.0";
    props.dnsSecondary = kServiceNameServer;
    props.localPhoneNumber = number;
    props.netProtocols = pd::kProtocolIp;
    props.framing = pd::kFramingPpp;
    props.deviceType = pd::kDeviceTypeModem;
    props.deviceName = deviceName;
    props.script = scriptPath;
    if (const int code = service_->SetEntryProperties(entryName, props); code != pd::kOk) {
        Fail(code, "RasSetEntryProperties()");
        return false;
    }
    return true;
}

bool DialupLink::Dial(const std::string& entryName, const std::string& user,
                      const std::string& password, const std::string& number,
                      DialupWindow* window) {
    // Each dial starts with all three flags cleared and progress at 10. Progress reaches 20 after
    // the entry checks and 30 once the call is placed.
    cancelled_ = false;
    cancel_ = false;
    finish_ = false;
    progress_ = 10;
    if (window != nullptr) window->DialProgress(progress_);
    pd::DialupService* service = Service();
    if (service == nullptr) return false;
    pd::DialParams params;
    if (const int code = service->GetEntryDialParams(entryName, &params); code != pd::kOk) {
        Fail(code, "RasGetEntryDialParams()");
        return false;
    }
    // The entry must already exist: kOk here means the name is free, which is reported as
    // kCannotFindEntry.
    if (const int code = service->ValidateEntryName(entryName); code != pd::kAlreadyExists) {
        Fail(code == pd::kOk ? pd::kCannotFindEntry : code, "RasValidateEntryName()");
        return false;
    }
    progress_ = 20;
    if (window != nullptr) window->DialProgress(progress_);
    params = pd::DialParams{entryName, number, user, password};
    // A fresh queue is made for each dial. The callback holds only a weak reference, so a report
    // that arrives after the queue is replaced or the link is gone is dropped.
    reports_ = std::make_shared<Reports>();
    std::weak_ptr<Reports> sink = reports_;
    // Cleared before the call, so that HangUp after a failed dial acts only on a handle this dial
    // set.
    handle_ = 0;
    const int code = service->Dial(
        params,
        [sink](pd::ConnState state, int error) {
            if (auto reports = sink.lock()) reports->pending.emplace_back(state, error);
        },
        &handle_);
    if (code != pd::kOk) {
        Fail(code, "RasDial()");
        const std::string text = lastError_;
        HangUp();
        lastError_ = text;
        progress_ = 100;
        return false;
    }
    progress_ = 30;
    if (window != nullptr) window->DialProgress(progress_);
    return window != nullptr ? WaitWithWindow(*window, number) : WaitWithoutWindow();
}

bool DialupLink::WaitWithoutWindow() {
    bool ended = false;
    int reported = 0;
    while (!ended) {
        // cancel_ is read once per 300 ms slice, so a cancel takes effect within about one slice.
        if (cancel_) {
            cancelled_ = true;
            HangUp();
            lastError_ = "사용자 요청으로 시스템이 종료되었습니다.";
            return false;
        }
        service_->Poll(kWindowlessSliceMs);
        // Every queued report is taken: an error or Connected ends the wait, and the last non-zero
        // error is remembered.
        for (const auto& [state, error] : reports_->pending) {
            if (error != 0 || state == pd::ConnState::Connected) ended = true;
            if (error != 0) reported = error;
        }
        reports_->pending.clear();
    }
    pd::ConnectionStatus status;
    const int code = service_->GetConnectStatus(handle_, &status);
    progress_ = 100;
    // The final status decides the result. The error comes from the status, else from the last
    // report, else kDisconnected. Reports ending in error 691, with a status that is not connected
    // and carries no error, give EndFailed(691).
    if (code == pd::kOk && status.state == pd::ConnState::Connected) return true;
    if (code != pd::kOk) return EndFailed(code);
    return EndFailed(status.error != 0 ? status.error
                     : reported != 0   ? reported
                                       : pd::kDisconnected);
}

bool DialupLink::WaitWithWindow(DialupWindow& window, const std::string& number) {
    auto lastStep = Clock::now();
    for (;;) {
        // Window messages are pumped first, so a cancel or finish requested in the window is seen
        // in the same pass.
        window.Pump();
        if (window.CancelRequested() || cancel_) {
            cancelled_ = true;
            HangUp();
            lastError_ = "사용자 요청으로 시스템이 종료되었습니다.";
            return false;
        }
        // A finish request accepts the call only if the connection is already up; otherwise the
        // dial ends as kDisconnected.
        if (window.FinishRequested() || finish_) {
            progress_ = 90;
            window.DialProgress(progress_);
            const bool connected = IsConnected();
            if (!connected) return EndFailed(pd::kDisconnected);
            progress_ = 100;
            window.DialProgress(progress_);
            return true;
        }
        service_->Poll(kWindowSliceMs);
        std::vector<std::pair<pd::ConnState, int>> reports;
        // Swapping takes the queued reports and leaves the queue empty for the next poll.
        reports.swap(reports_->pending);
        for (const auto& [state, error] : reports) {
            // The first report carrying an error ends the dial; later reports in the same batch
            // are not examined.
            if (error != 0) {
                EndFailed(error);
                window.DialProgress(progress_);
                return false;
            }
            if (state == pd::ConnState::OpenPort)
                window.DialState(Format(std::string(kStateOpeningPort).c_str(), number.c_str()));
            if (state == pd::ConnState::Authenticate)
                window.DialState(std::string(kStateAuthenticating));
            if (state == pd::ConnState::Connected) {
                window.DialState(std::string(kStateConnected));
                progress_ = 100;
                window.DialProgress(progress_);
                return true;
            }
        }
        // Progress rises by 5 for each full 100 ms elapsed, up to 90. lastStep moves by whole
        // steps, so remainders carry over: 350 ms adds 15 and leaves 50 ms toward the next step.
        while (Clock::now() - lastStep >= std::chrono::milliseconds(kWindowSliceMs)) {
            lastStep += std::chrono::milliseconds(kWindowSliceMs);
            if (progress_ < 90) progress_ += 5;
        }
        window.DialProgress(progress_);
    }
}

bool DialupLink::EndFailed(int error) {
    HangUp();
    lastError_ = ServiceOwnText(error);
    progress_ = 100;
    return false;
}

bool DialupLink::IsConnected() {
    // A zero handle means no call was placed or it was already hung up, and is reported as
    // kNotDialed.
    if (handle_ == 0 || Service() == nullptr) {
        lastError_ = std::string(kNotDialed);
        return false;
    }
    pd::ConnectionStatus status;
    if (const int code = service_->GetConnectStatus(handle_, &status); code != pd::kOk) {
        Fail(code, "RasGetConnectStatus()");
        return false;
    }
    return status.state == pd::ConnState::Connected;
}

void DialupLink::HangUp() {
    // Acts only on the handle this link dialed, and zeroes it so that a second call does nothing.
    if (handle_ == 0 || !service_) return;
    service_->HangUp(handle_);
    handle_ = 0;
}

bool DialupLink::HangUpEntry(const std::string& entryName) {
    pd::DialupService* service = Service();
    if (service == nullptr) return false;
    std::vector<pd::Connection> connections;
    if (const int code = service->EnumConnections(&connections); code != pd::kOk) {
        Fail(code, "RasEnumConnections()");
        return false;
    }
    // Every connection of the entry is hung up, not only this link's. handle_ is zeroed when it
    // was among them, so HangUp will not use it again.
    for (const pd::Connection& connection : connections) {
        if (connection.entryName != entryName) continue;
        service->HangUp(connection.handle);
        if (connection.handle == handle_) handle_ = 0;
    }
    return true;
}

bool DialupLink::DeleteEntry(const std::string& entryName) {
    pd::DialupService* service = Service();
    if (service == nullptr) return false;
    if (const int code = service->DeleteEntry(entryName); code != pd::kOk) {
        Fail(code, "RasDeleteEntry()");
        return false;
    }
    return true;
}

}  // namespace keelbox
