#pragma once
// The user-settings window's values without the window (the window behind EnvSetup): what it
// reads at opening, the summary line of the chosen link, its enable rules and the messages of
// two check boxes, and what OK checks and writes. Texts here are UTF-8; the registry's CP949
// form and the scrambled passwords are handled at reading and writing.

#include <cstdint>
#include <string>
#include <string_view>

#include "keelbox/frame/settings.h"
#include "keelbox/frame/view.h"

namespace keelbox {

inline constexpr std::string_view kUserSettingsTitle = "사용자 환경설정";
inline constexpr std::string_view kNothingConfigured = "설정된 정보가 없습니다.";
inline constexpr std::string_view kMissingFolder = "존재하지않는 Directory 설정 입니다.";
inline constexpr std::string_view kNoHeaderEntries = "헤더생성정보를 설정 하십시요.";
inline constexpr std::string_view kMouseFixNote =
    "송수신간 마우스 포인터를 다이얼로그박스 밖으로 이동할수 없게 됩니다.";
inline constexpr std::string_view kTryModemNote = "모뎀접속 정보가 설정되어 있는지 확인하십시요.";

// How much the ID and password fields take while typing.
inline constexpr int kLoginIdLimit = 10;
inline constexpr int kPasswordLimit = 10;

// "사용자 환경설정 V2.1.1.5 [2115]".
std::string UserSettingsCaption();

// "COM-TYPE": the link of the transfers, in the order of the radio buttons.
enum class LinkKind : std::int64_t { Internet = 0, Dialup = 1, Modem = 2 };

struct UserForm {
    std::string loginId;
    std::string password;  // as typed; stored only scrambled
    LinkKind link = LinkKind::Internet;
    std::string sendDir;
    std::string recvDir;
    std::string resultDir;
    std::string scriptDir;
    bool deleteCheck = false;
    bool appendCheck = false;
    bool passwordCheck = false;
    bool errorCheck = false;
    bool messageCheck = false;
    bool compressCheck = false;
    bool resultCheck = false;
    bool headerCheck = false;
    bool headerValCheck = false;
    bool wndTopCheck = false;
    bool mouseFixCheck = false;
    bool tryModemCheck = false;
};

// The form as the window opens it; a "COM-TYPE" that names no link opens as internet.
UserForm LoadUserForm(const Settings& settings);

// "이동제한" is offered only when "WNDTOPCHECK" and "MOUSEFIXENABLE" are 1 at opening.
bool MouseFixOffered(const Settings& settings);

// Enable rules of the controls that depend on others.
inline bool HeaderSetupEnabled(const UserForm& form) {
    return form.headerCheck;
}
inline bool MouseFixEnabled(const UserForm& form) {
    return form.wndTopCheck;
}
inline bool TryModemEnabled(const UserForm& form) {
    return form.link == LinkKind::Dialup;
}

// Checking "이동제한" or "PPP접속 실패시 모뎀접속" tells the user what it means.
void CheckMouseFix(UserForm& form, bool checked, View& view);
void CheckTryModem(UserForm& form, bool checked, View& view);

// The line under the radio buttons for a link, from the values stored now (the link's own
// window may just have changed them).
std::string LinkSummary(const Settings& settings, LinkKind link);

// OK: refuses (with its message, nothing written) while the send, receive or result folder
// does not exist, or while header generation is on with no header entry; otherwise writes the
// ID, the password in both scrambled forms, the folders, the twelve check boxes and "COM-TYPE".
bool SaveUserForm(const UserForm& form, Settings& settings, View& view);

}  // namespace keelbox
