#pragma once
// The network window's values without the window: the host entry in use and that entry's
// address, port and reply time-out, the factory values behind "기본값", and what OK checks and
// writes. Texts here are UTF-8; the registry's CP949 form is handled at reading and writing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "keelbox/frame/settings.h"
#include "keelbox/frame/view.h"

namespace keelbox {

inline constexpr std::string_view kNetworkSettingsCaption = "인터넷접속 환경설정";
inline constexpr std::string_view kNoHostPort = "접속할 포트를 입력하십시요!!";
inline constexpr std::string_view kNoHostTimeout = "대기시간을 입력하십시요!!";
inline constexpr std::string_view kNoHostAddress = "접속할 IP를 입력하십시요!!";
inline constexpr std::string_view kNoLowSpeed =
    "최저 전송속도와 그 측정시간을 숫자로 입력하십시요!! (0은 검사하지 않음)";

// The host entries ("HOST-NAME" 0 and 1), and the dial-up entries, which carry the same names.
inline constexpr std::array<std::string_view, 2> kHostEntryNames = {"아던트EDI", "Rod-UZI"};

// The name of entry n, nothing for a number that names no entry.
std::optional<std::string_view> HostEntryName(std::int64_t n);

// Factory values written by "기본값". The address is where the service's host answers; on
// this installation the sandbox host stands in for it on the local machine.
inline constexpr std::string_view kFactoryHostAddress = "127.0.0.1";
inline constexpr std::array<std::string_view, 2> kFactoryHostPorts = {"7324", "7334"};
inline constexpr std::string_view kFactoryHostTimeout = "180";
// A time-out that is empty with no factory value either.
inline constexpr std::string_view kFallbackHostTimeout = "120";

// How much each field takes.
inline constexpr int kHostAddressLimit = 80;
inline constexpr int kHostPortLimit = 5;
inline constexpr int kHostTimeoutLimit = 4;
inline constexpr int kLowSpeedLimitDigits = 7;

struct HostForm {
    std::int64_t entry = 0;  // index into kHostEntryNames
    std::string address;
    std::string port;
    std::string timeout;
    // The lowest download speed of every entry ("LOW-SPEED-LIMIT" bytes a second averaged over
    // "LOW-SPEED-TIME" seconds; 0 turns the rule off).
    std::string lowSpeedLimit = std::to_string(kDefaultLowSpeedLimit);
    std::string lowSpeedTime = std::to_string(kDefaultLowSpeedTime);
};

// The values of entry n as the window shows them: an empty address, port or time-out is
// replaced by the entry's factory value, the time-out by "120" when that is missing too.
HostForm LoadHostEntry(const Settings& settings, std::int64_t entry);

// The form as the window opens it: the stored "HOST-NAME" entry, the first when it names none.
HostForm LoadNetworkForm(const Settings& settings);

// "기본값": writes the entry's three factory values and gives the form loaded with them.
HostForm RestoreFactoryHost(Settings& settings, std::int64_t entry);

// OK: refuses with its message while the port, the time-out or the address is empty, or the
// lowest speed or its time is no whole number (in that order, nothing written); otherwise
// writes "HOST-NAME", the entry's three values and the lowest speed.
bool SaveNetworkForm(const HostForm& form, Settings& settings, View& view);

}  // namespace keelbox
