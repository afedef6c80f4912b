#include "keelbox/frame/frame.h"

#include "keelbox/frame/password_prompt.h"
#include "platform/text/cp949.h"

namespace keelbox {

const std::string& LibraryState::UseRoot(std::string_view root) {
    if (root_.empty() && !root.empty()) root_ = std::string(root);
    return root_;
}

std::string BaseFolderOf(std::string_view scriptDir) {
    std::size_t last = scriptDir.find_last_of("\\/");
    if (last == std::string_view::npos) return {};
    return std::string(scriptDir.substr(0, last));
}

std::optional<int> Frame::EnterRoot(const char* root) {
    // The caller's root is CP949, like every text it passes; the store names its keys in
    // UTF-8, as the client writes them, so a root with Korean letters finds the same key.
    const std::string storeRoot = root != nullptr ? platform::text::FromCp949(root) : "";
    if (storeRoot.empty()) {
        view_.ShowMessageBox(std::string(kRootError), MessageIcon::Stop);
        return kRootEmpty;
    }
    state_.UseRoot(storeRoot);
    if (!store_) store_ = openStore_();
    if (!store_) {
        // Without a registry there is no configuration to work with.
        view_.ShowMessageBox(std::string(kRootError), MessageIcon::Stop);
        return kRootEmpty;
    }
    return std::nullopt;
}

bool Frame::ConfirmPassword(const Settings& settings) {
    PasswordPrompt prompt(settings.Text(kUserInfo, "LOGINID"), settings.Password());
    return view_.RunPasswordPrompt(prompt);
}

int Frame::Run(const char* root, const FrameOptions& options, const OperationWindow& window) {
    if (auto code = EnterRoot(root)) return *code;
    Settings settings = CurrentSettings();
    state_.appTypeCode = settings.Text(kUserInfo, "AppTypeCode");
    state_.baseFolder = BaseFolderOf(settings.Text(kUserInfo, "SCRIPTDIR"));
    // From here on the call's windows, the password prompt first, follow "WNDTOPCHECK".
    view_.SetTopMost(settings.Flag(kUserInfo, "WNDTOPCHECK"));
    if (options.askPassword && settings.Flag(kUserInfo, "PASSWORDCHECK") &&
        !ConfirmPassword(settings))
        return kPasswordRefused;
    if (options.initialiseThread && !thread_.Initialise()) {
        view_.ShowMessageBox(std::string(kThreadInitError), MessageIcon::Stop);
        return kThreadInitFailed;
    }
    CallContext context{state_, *store_, settings, view_};
    std::optional<int> result = window(context);
    if (!result) view_.ShowMessageBox(std::string(kWindowError), MessageIcon::Stop);
    if (options.initialiseThread) thread_.Release();
    return result.value_or(options.windowFailedResult);
}

int RegInfoText(const Settings& settings, std::string* out) {
    std::string text = settings.Text(kUserInfo, "LOGINID") + ";";
    std::optional<std::int64_t> comType = settings.OptionalInteger(kComm, "COM-TYPE");
    if (comType == 0)
        text += platform::text::ToCp949("인터넷;");
    else if (comType == 1)
        text += "PPP;";
    else
        text += platform::text::ToCp949("모뎀;");
    text += std::string(kVersionText) + "," + std::string(kVersionNumber);
    *out = std::move(text);
    return settings.Integer(kUserInfo, "PPP_ENABLE", 0) == 1 ? 100 : 1;
}

}  // namespace keelbox
