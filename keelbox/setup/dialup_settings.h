#pragma once
// The dial-up windows without their windows: the dial-up settings (entry, number, the entry's
// stored user and password, host) and the dial-up device (device, outside-line prefix), what
// they read, check and write, and what the dial-up service must offer for them to be usable.
// Texts are UTF-8; the user and password stay in their stored (scrambled hex) form throughout.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keelbox/crypto/random.h"
#include "keelbox/dialup/dialup_link.h"
#include "keelbox/frame/settings.h"
#include "keelbox/frame/view.h"

namespace keelbox {

inline constexpr std::string_view kDialupSettingsCaption = "PPP접속 환경설정";
inline constexpr std::string_view kDialupDeviceCaption = "사용자 통신환경설정";
inline constexpr std::string_view kDialupServiceNotSetUp =
    "전화접속 네트워크가 설정되어 있지 않습니다.\n먼저 전화접속 네트워크를 설치하시기 바랍니다.";
inline constexpr std::string_view kNoModemInstalled =
    "모뎀이 설치되어 있지 않습니다.\n먼저 모뎀을 설치하시기 바랍니다.";
inline constexpr std::string_view kNoDialupId = "접속할 아이디를 입력하십시요!!";
inline constexpr std::string_view kNoDialupPassword = "접속할 비밀번호를 입력하십시요!!";
inline constexpr std::string_view kNoDialupNumber = "접속할 번호를 입력하십시요!!";
inline constexpr std::string_view kNoDevicesInstalled = "설치된 장치가 없습니다.";
inline constexpr std::string_view kNoDeviceChosen = "접속할 장치를 선택하십시요!!";

// What the dial-up windows ask of the platform's dial-up service.
class DialupDevices {
public:
    virtual ~DialupDevices() = default;
    virtual bool ServicePresent() = 0;
    // What the machine lacks for the service and how an administrator sets it up; empty when
    // the service cannot say.
    virtual std::string MissingService() { return {}; }
    // The names of the devices of type "modem".
    virtual std::vector<std::string> ModemDevices() = 0;
};

// The machine's dial-up service, through the dial-up link.
class LinkDialupDevices final : public DialupDevices {
public:
    bool ServicePresent() override { return link_.ServicePresent(); }
    std::string MissingService() override { return link_.MissingServiceText(); }
    std::vector<std::string> ModemDevices() override { return link_.ModemDevices(); }

private:
    DialupLink link_;
};

// Opening the dial-up settings: without the service or without a modem the user is told and
// OK stays disabled (false). A missing service is told with what the machine lacks for it.
bool DialupSettingsUsable(DialupDevices& devices, View& view);

struct DialupForm {
    std::int64_t entry = 0;     // "PPP-SCRIPT": 0 or 1
    std::int64_t hostName = 0;  // "HOST-NAME": 0 or 1
    std::string id;             // "PPP-ID" n, stored form
    std::string password;       // "PPP-PWD" n, stored form
    std::string number;         // "PPP-NUM" n
    std::string hostId;         // "PPP-HOSTID" n
};

// The entry's values: an empty user or password becomes the entry's default in its stored
// form, an empty number "16009001". Nothing when the defaults cannot be scrambled (no random
// bytes).
std::optional<DialupForm> LoadDialupEntry(const Settings& settings, std::int64_t entry,
                                          RandomSource& random);
// The form as the window opens: the stored entry (0 when missing or unknown) and host.
std::optional<DialupForm> LoadDialupForm(const Settings& settings, RandomSource& random);
// After the network settings window: "HOST-NAME" again and the host ID stored under it.
void ReloadDialupHost(DialupForm& form, const Settings& settings);

// OK: refuses an empty user, password or number (in that order, with its message); otherwise
// writes the entry, the host and the entry's four values.
bool SaveDialupForm(const DialupForm& form, Settings& settings, View& view);

struct DialupDeviceForm {
    std::vector<std::string> devices;  // the modems offered
    std::optional<std::size_t> chosen;
    std::string extNumber = "9";
    bool extUse = false;
};

// The stored "MODEM-DEVICE" is chosen when offered, else the first device.
DialupDeviceForm LoadDialupDeviceForm(const Settings& settings, std::vector<std::string> devices);
// OK: refuses when no device is chosen; otherwise writes the device, the prefix (cleared when
// it is not in use) and whether it is used.
bool SaveDialupDeviceForm(const DialupDeviceForm& form, Settings& settings, View& view);

}  // namespace keelbox
