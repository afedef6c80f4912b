/*
 * Reads and writes the user settings form. Two tables bind registry names to UserForm members by
 * pointer-to-member, so LoadUserForm and SaveUserForm walk the same folders and check boxes in the
 * same order. The summary helpers build the line shown for each link from the comm section as
 * stored now, falling back to kNothingConfigured when a required value is missing. Saving checks
 * the folders and the header entries first and writes nothing when either check fails.
 */
#include "keelbox/setup/user_settings.h"

#include <filesystem>
#include <system_error>

#include "keelbox/frame/frame.h"
#include "keelbox/setup/network_settings.h"
#include "platform/text/cp949.h"

namespace keelbox {
namespace {

using platform::text::FromCp949;
using platform::text::ToCp949;

// The check boxes in the order OK writes them, with the value each one keeps.
struct CheckBinding {
    std::string_view name;
    bool UserForm::*member;
};
// Twelve entries: an entry added here is read as a flag at loading and written as 1 or 0 at
// saving, with no other change.
constexpr CheckBinding kChecks[] = {
    {"DELETECHECK", &UserForm::deleteCheck},       {"APPENDCHECK", &UserForm::appendCheck},
    {"PASSWORDCHECK", &UserForm::passwordCheck},   {"ERRORCHECK", &UserForm::errorCheck},
    {"MESSAGECHECK", &UserForm::messageCheck},     {"COMPRESSCHECK", &UserForm::compressCheck},
    {"RESULTCHECK", &UserForm::resultCheck},       {"HEADERCHECK", &UserForm::headerCheck},
    {"HEADERVALCHECK", &UserForm::headerValCheck}, {"WNDTOPCHECK", &UserForm::wndTopCheck},
    {"MOUSEFIXCHECK", &UserForm::mouseFixCheck},   {"TRYMODEMCHECK", &UserForm::tryModemCheck},
};

struct FolderBinding {
    std::string_view name;
    std::string UserForm::*member;
};
// scriptDir is loaded and saved like the others, but SaveUserForm never checks that it exists.
constexpr FolderBinding kFolders[] = {
    {"SENDDIR", &UserForm::sendDir},
    {"RECVDIR", &UserForm::recvDir},
    {"RESULTDIR", &UserForm::resultDir},
    {"SCRIPTDIR", &UserForm::scriptDir},
};

// An empty path is no folder. Copying into std::u8string makes std::filesystem read the bytes as
// UTF-8, and the error_code overload turns a failed query into false instead of an exception.
bool FolderExists(const std::string& utf8) {
    if (utf8.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_directory(
        std::filesystem::path(std::u8string(utf8.begin(), utf8.end())), ec);
}

std::string CommText(const Settings& settings, std::string_view name) {
    return FromCp949(settings.Text(kComm, name));
}

std::string HostPart(const Settings& settings) {
    // A missing "HOST-NAME" reads as -1, which names no entry, so the part comes back empty.
    auto name = HostEntryName(settings.Integer(kComm, "HOST-NAME", -1));
    return name ? "호스트:" + std::string(*name) : std::string();
}

std::string InternetSummary(const Settings& settings) {
    std::string host = HostPart(settings);
    return host.empty() ? std::string(kNothingConfigured) : host;
}

std::string DialupSummary(const Settings& settings) {
    const std::int64_t script = settings.Integer(kComm, "PPP-SCRIPT", -1);
    auto scriptName = HostEntryName(script);
    std::string host = HostPart(settings);
    // Both the script number and the host number must name an entry; e.g. "PPP-SCRIPT" 1 with
    // "HOST-NAME" missing still gives kNothingConfigured.
    if (!scriptName || host.empty()) return std::string(kNothingConfigured);
    return "스크립트:" + std::string(*scriptName) +
           ", 연결:" + CommText(settings, NumberedName("PPP-NUM", script)) + ", " + host;
}

std::string ModemSummary(const Settings& settings) {
    const std::string port = CommText(settings, "PORT");
    // Only the port decides whether the modem counts as configured; empty connect or speed texts
    // still appear after their labels.
    if (port.empty()) return std::string(kNothingConfigured);
    return "Port:" + port + ", Connect:" + CommText(settings, "CONNECT1") +
           ", Speed:" + CommText(settings, "SPEED");
}

}  // namespace

std::string UserSettingsCaption() {
    return std::string(kUserSettingsTitle) + " " + std::string(kVersionText) + " [" +
           std::string(kVersionNumber) + "]";
}

UserForm LoadUserForm(const Settings& settings) {
    UserForm form;
    form.loginId = FromCp949(settings.Text(kUserInfo, "LOGINID"));
    form.password = FromCp949(settings.Password());
    const std::int64_t link = settings.Integer(kComm, "COM-TYPE", 0);
    // Only 0 to 2 name a LinkKind; e.g. a stored 5 or -1 opens as Internet, which also keeps the
    // window's radio-button index in range.
    form.link = link >= 0 && link <= 2 ? static_cast<LinkKind>(link) : LinkKind::Internet;
    for (const FolderBinding& f : kFolders)
        form.*f.member = FromCp949(settings.Text(kUserInfo, f.name));
    for (const CheckBinding& c : kChecks)
        form.*c.member = settings.Flag(kUserInfo, c.name);
    return form;
}

bool MouseFixOffered(const Settings& settings) {
    // Both values come from storage, not from the form, so toggling "항상위" in the open window does
    // not change the result.
    return settings.Integer(kUserInfo, "WNDTOPCHECK", 0) == 1 &&
           settings.Integer(kUserInfo, "MOUSEFIXENABLE", 0) == 1;
}

void CheckMouseFix(UserForm& form, bool checked, View& view) {
    form.mouseFixCheck = checked;
    // Unchecking sets the member silently; only checking shows the note.
    if (checked) view.ShowMessageBox(std::string(kMouseFixNote), MessageIcon::Information);
}

void CheckTryModem(UserForm& form, bool checked, View& view) {
    form.tryModemCheck = checked;
    if (checked) view.ShowMessageBox(std::string(kTryModemNote), MessageIcon::Information);
}

std::string LinkSummary(const Settings& settings, LinkKind link) {
    switch (link) {
        case LinkKind::Internet:
            return InternetSummary(settings);
        case LinkKind::Dialup:
            return DialupSummary(settings);
        case LinkKind::Modem:
            return ModemSummary(settings);
    }
    // Reached only for a link value outside the three enumerators.
    return std::string(kNothingConfigured);
}

bool SaveUserForm(const UserForm& form, Settings& settings, View& view) {
    if (!FolderExists(form.sendDir) || !FolderExists(form.recvDir) ||
        !FolderExists(form.resultDir)) {
        view.ShowMessageBox(std::string(kMissingFolder), MessageIcon::Information);
        return false;
    }
    // This runs only after the folders passed, so with both problems only the folder message
    // appears.
    if (form.headerCheck && settings.Integer(kHeaderInfo, "COUNT", 0) <= 0) {
        view.ShowMessageBox(std::string(kNoHeaderEntries), MessageIcon::Information);
        return false;
    }
    // Failed writes are not reported: the window closes as if they went in.
    (void)settings.WriteText(kUserInfo, "LOGINID", ToCp949(form.loginId));
    (void)settings.WritePassword(ToCp949(form.password));
    for (const FolderBinding& f : kFolders)
        (void)settings.WriteText(kUserInfo, f.name, ToCp949(form.*f.member));
    for (const CheckBinding& c : kChecks)
        (void)settings.WriteInteger(kUserInfo, c.name, form.*c.member ? 1 : 0);
    (void)settings.WriteInteger(kComm, "COM-TYPE", static_cast<std::int64_t>(form.link));
    return true;
}

}  // namespace keelbox
