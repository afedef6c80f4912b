#pragma once
// The platform's dial-up service: a phonebook of entries, the dial-up devices, dialing with
// state reports, the connections and their hang-up, and the service's error texts. Two backends
// stand behind it: pppd with chat (pppd_service.h) and the sandbox service tools/dialuphost
// reached over a local socket (sandbox_service.h). OpenDialupService() picks one.
//
// Names, device names and paths are UTF-8; the user and password are handed on byte for byte.
// Operations answer 0 or one of the service's error numbers below.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::dialup {

// The service's error numbers. The numbers below 600 are the system's own; 600 and above are
// the dial-up service's and have a text of the service (ErrorText).
inline constexpr int kOk = 0;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kInvalidParameter = 87;
inline constexpr int kInvalidName = 123;
inline constexpr int kAlreadyExists = 183;
inline constexpr int kInvalidHandle = 601;
inline constexpr int kBufferTooSmall = 603;
inline constexpr int kCannotFindEntry = 623;
inline constexpr int kCannotLoadPhonebook = 622;
inline constexpr int kPortNotAvailable = 633;
inline constexpr int kNoDialtone = 680;
inline constexpr int kLineBusy = 676;
inline constexpr int kNoAnswer = 678;
inline constexpr int kNoCarrier = 679;
inline constexpr int kDisconnected = 628;
inline constexpr int kRemoteNotResponding = 638;
inline constexpr int kAuthenticationFailure = 691;
inline constexpr int kDeviceNotFound = 709;
inline constexpr int kServiceNotRunning = 711;
inline constexpr int kPppTimeout = 718;
inline constexpr int kNoUserBuffer = 1784;

// The options of an entry, as bits.
inline constexpr std::uint32_t kOptSpecificNameServers = 0x00000004;
inline constexpr std::uint32_t kOptIpHeaderCompression = 0x00000008;
inline constexpr std::uint32_t kOptRemoteDefaultGateway = 0x00000010;
inline constexpr std::uint32_t kOptSwCompression = 0x00000200;
inline constexpr std::uint32_t kProtocolIp = 0x00000004;
inline constexpr std::uint32_t kFramingPpp = 0x00000001;

inline constexpr char kDeviceTypeModem[] = "modem";

struct EntryProperties {
    std::uint32_t options = 0;
    std::string dnsPrimary;
    std::string dnsSecondary;
    std::string localPhoneNumber;
    std::uint32_t netProtocols = 0;
    std::uint32_t framing = 0;
    std::string deviceType;
    std::string deviceName;
    std::string script;  // the connection script's path; empty for none
    // What a backend keeps of an entry beyond the fields above (the other lines of a peers
    // file), so that writing the properties back loses nothing.
    std::vector<std::string> other;

    bool operator==(const EntryProperties&) const = default;
};

struct DialParams {
    std::string entryName;
    std::string phoneNumber;
    std::string user;
    std::string password;
};

// States a dial passes through, in the order the service reports them.
enum class ConnState {
    OpenPort = 0,
    PortOpened = 1,
    ConnectDevice = 2,
    DeviceConnected = 3,
    Authenticate = 4,
    Authenticated = 5,
    Connected = 6,
    Disconnected = 7,
};

// A connection of the service; the handle is never 0.
using Handle = std::uint64_t;

struct Connection {
    Handle handle = 0;
    std::string entryName;
};

struct ConnectionStatus {
    ConnState state = ConnState::Disconnected;
    int error = 0;
};

struct Device {
    std::string type;
    std::string name;
};

// A report of a dial: the state reached and, when it failed, the error number.
using DialNotify = std::function<void(ConnState state, int error)>;

class DialupService {
public:
    virtual ~DialupService() = default;

    // 0 when the name is valid and free, kAlreadyExists when an entry has it, kInvalidName.
    virtual int ValidateEntryName(const std::string& name) = 0;
    virtual int GetEntryProperties(const std::string& name, EntryProperties* out) = 0;
    // Creates the entry or replaces its properties.
    virtual int SetEntryProperties(const std::string& name, const EntryProperties& props) = 0;
    // What the entry keeps for dialing (number, user; never the password).
    virtual int GetEntryDialParams(const std::string& name, DialParams* out) = 0;
    virtual int DeleteEntry(const std::string& name) = 0;

    // Starts a dial. 0 with *handle set when it is under way; its reports reach notify only
    // from inside Poll(). An error number when the service refuses at once (*handle may still
    // be set: that connection needs a hang-up).
    virtual int Dial(const DialParams& params, DialNotify notify, Handle* handle) = 0;
    virtual int GetConnectStatus(Handle handle, ConnectionStatus* out) = 0;
    virtual int EnumConnections(std::vector<Connection>* out) = 0;
    virtual int HangUp(Handle handle) = 0;
    virtual int EnumDevices(std::vector<Device>* out) = 0;
    // The service's own text for an error number; nothing when it has none.
    virtual std::optional<std::string> ErrorText(int code) = 0;

    // Waits at most timeoutMs for reports of running dials and hands them to their notify
    // routines; returns as soon as one was handed on. The waits of the caller call it in
    // slices, between which they let their window run.
    virtual void Poll(int timeoutMs) = 0;
};

// The environment variable that names the socket of the sandbox service. When it is set, the
// sandbox service is used instead of the platform's own.
inline constexpr char kSandboxSocketVariable[] = "WARDBANK_DIALUP_SOCKET";

// The service of this machine: the sandbox when kSandboxSocketVariable is set, else pppd.
// Nothing, with the system's error number in *systemError, when there is no service.
std::unique_ptr<DialupService> OpenDialupService(int* systemError);

// What keeps OpenDialupService() from finding a service, for the user: the program, group or
// file this machine lacks and the administrator's command that sets it up (or the sandbox's
// socket that does not answer). Empty when the service opens.
std::string MissingServiceText();

// The texts of the service's error numbers (600 and above), shared by the backends.
std::optional<std::string> ServiceErrorText(int code);

}  // namespace platform::dialup
