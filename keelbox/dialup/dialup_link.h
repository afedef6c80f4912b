#pragma once
// The PPP dial-up link over the platform's dial-up service: the two entries and their script
// files, preparing an entry, dialing with or without a window, the active connection, hang-up,
// deleting an entry, the modem devices and the error texts. One object per use; the service is
// loaded on first need and released with the object. A connection made stays up after the
// object is gone, as the platform's service keeps it.
//
// Texts are UTF-8 (names, numbers, paths, messages); the user and the password are handed to the
// service byte for byte.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialup/dialup_service.h"

namespace keelbox {

// The platform's own words for a missing service; what the user is shown is
// DialupLink::MissingServiceText(), which names what this machine lacks when it can.
inline constexpr std::string_view kDialupServiceMissing = "\"RASAPI32.DLL\"이 없습니다.";
inline constexpr std::string_view kNoModemDevice = "설치된 모뎀장치가 존재하지 않습니다.";
inline constexpr std::string_view kNotDialed = "Not try dialup : m_hRasConn == NULL";
inline constexpr std::string_view kStateOpeningPort = "PPP접속을 준비중입니다. [번호:%s]";
inline constexpr std::string_view kStateAuthenticating = "PPP서버와 인증을 하고 있습니다.";
inline constexpr std::string_view kStateConnected = "PPP서버에 연결성공";

// The secondary name server of a new entry: the service network's own.
inline constexpr char kServiceNameServer[] = "10.10.1.1";

// One of the two dial-up entries.
struct DialupEntry {
    std::string name;        // the phonebook entry's name
    std::string scriptFile;  // the dial-up script's file name in the script folder
};

// The entry of an index ("PPP-SCRIPT"); nothing outside 0 and 1.
std::optional<DialupEntry> DialupEntryFor(std::int64_t index);

// The number to dial: with the outside-line prefix (leading blanks removed) as ",%s,,%s" when
// the prefix is in use and not empty, else the number as it is.
std::string NumberWithPrefix(std::int64_t extUse, std::string_view prefix, std::string_view number);

// The error-text rule: the text for a service error number, and whether it is kept as it is
// (true) or the caller appends the name of the failed operation.
struct DialupErrorText {
    std::string text;
    bool kept = false;
};
using ServiceTextLookup = std::function<std::optional<std::string>(int code)>;
DialupErrorText ErrorTextFor(int code, const ServiceTextLookup& serviceText);

// The window a dial reports to: the progress value, the state texts, and its requests.
class DialupWindow {
public:
    virtual ~DialupWindow() = default;
    virtual void DialProgress(int percent) = 0;
    virtual void DialState(const std::string& text) = 0;
    // Lets the window's pending messages run.
    virtual void Pump() = 0;
    // The user asked to stop: the dial hangs up and fails.
    virtual bool CancelRequested() = 0;
    // The window asks for the status now instead of waiting for the service's report.
    virtual bool FinishRequested() { return false; }
};

class DialupLink {
public:
    using ServiceOpener =
        std::function<std::unique_ptr<platform::dialup::DialupService>(int* systemError)>;
    // What the opener's machine lacks for a service, in the user's words; empty when it
    // cannot say.
    using MissingDescriber = std::function<std::string()>;

    // The machine's service (platform::dialup::OpenDialupService and MissingServiceText).
    DialupLink();
    explicit DialupLink(ServiceOpener opener, MissingDescriber describeMissing = {});
    ~DialupLink();
    DialupLink(const DialupLink&) = delete;
    DialupLink& operator=(const DialupLink&) = delete;

    // Whether the dial-up service is present; loads it on first need. Missing leaves
    // "ERROR CODE : %d" with the system's error number as the last error text.
    bool ServicePresent();
    // What the user is told when the service is not present: what is missing and how it is
    // set up, else kDialupServiceMissing.
    std::string MissingServiceText() const;

    // The names of the devices of type "modem", in the service's order; empty without any
    // (or without the service).
    std::vector<std::string> ModemDevices();
    std::optional<std::string> FirstModemDevice();

    // The entry name of the first connection in the connected state. Connections found
    // disconnected are hung up on the way.
    std::optional<std::string> ActiveConnection();

    // Creates the entry, or puts the number and (when given) the script into the existing
    // one, keeping its other properties. device: "MODEM-DEVICE"; empty picks the first modem.
    bool PrepareEntry(const std::string& device, const std::string& entryName,
                      const std::string& number, const std::string& scriptPath);

    // Dials the prepared entry. Without a window it waits for the service's outcome (or
    // Cancel()); with one it reports progress and state texts and follows its requests. There
    // is no time-out of its own. A failed dial is always hung up.
    bool Dial(const std::string& entryName, const std::string& user, const std::string& password,
              const std::string& number, DialupWindow* window = nullptr);
    // True when the last dial ended because the user cancelled it.
    bool Cancelled() const { return cancelled_; }

    // Whether the connection being dialed is connected; without a dial the last error text
    // says so.
    bool IsConnected();

    // Hangs up the connection being dialed (nothing when there is none).
    void HangUp();
    // Hangs up every connection of the entry name; with no connection at all that is done.
    bool HangUpEntry(const std::string& entryName);
    bool DeleteEntry(const std::string& entryName);

    // Requests a window-less dial follows (the flags a window sets through DialupWindow).
    void Cancel() { cancel_ = true; }
    void Finish() { finish_ = true; }
    int Progress() const { return progress_; }
    const std::string& LastError() const { return lastError_; }

private:
    platform::dialup::DialupService* Service();
    // Sets the last error text by the rule, with the operation's name when not kept.
    void Fail(int code, std::string_view operation);
    std::string ServiceOwnText(int code);
    bool CreateEntry(const std::string& device, const std::string& entryName,
                     const std::string& number, const std::string& scriptPath);
    bool UpdateEntry(const std::string& entryName, const std::string& number,
                     const std::string& scriptPath);
    bool WaitWithoutWindow();
    bool WaitWithWindow(DialupWindow& window, const std::string& number);
    bool EndFailed(int error);

    ServiceOpener opener_;
    MissingDescriber describeMissing_;
    std::unique_ptr<platform::dialup::DialupService> service_;
    bool loadTried_ = false;
    platform::dialup::Handle handle_ = 0;
    std::string lastError_;
    bool cancel_ = false;
    bool finish_ = false;
    bool cancelled_ = false;
    int progress_ = 0;
    // What the service reported of the running dial, in order; filled by its notify
    // routine, taken by the waits.
    struct Reports {
        std::vector<std::pair<platform::dialup::ConnState, int>> pending;
    };
    std::shared_ptr<Reports> reports_;
};

}  // namespace keelbox
