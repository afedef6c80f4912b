#pragma once
// The frame every export call runs through: the root check, the library-wide registry root
// (the first non-empty root is kept for the library's life), the re-read of "AppTypeCode" and
// "SCRIPTDIR", the optional password prompt, the per-thread initialisation and the operation's
// window.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "keelbox/frame/result_codes.h"
#include "keelbox/frame/settings.h"
#include "keelbox/frame/view.h"
#include "platform/registry/registry.h"

namespace keelbox {

inline constexpr std::string_view kRootError = "RegistryKey 오류";
inline constexpr std::string_view kThreadInitError = "CoInitialize() Error !";
inline constexpr std::string_view kWindowError =
    "다이얼로그박스를 생성실패\nKeelbox가 손상되었거나 제대로설치되지 않았습니다.";

// What the library keeps between calls. The loaded library has one; tests make fresh ones.
class LibraryState {
public:
    // Applies the root rule and returns the root in use: the first non-empty root given.
    const std::string& UseRoot(std::string_view root);
    const std::string& Root() const { return root_; }

    std::string appTypeCode;  // re-read by every call
    std::string baseFolder;   // the parent of "SCRIPTDIR", re-read by every call
    // The modem scripts' wait seconds: 2 when the library is loaded, then as the last
    // "SETWSEC" of any call left them.
    int modemWaitSeconds = 2;

private:
    std::string root_;
};

// The base folder for a script folder: the text before its last backslash (or the platform
// separator), empty when there is none.
std::string BaseFolderOf(std::string_view scriptDir);

// Per-thread set-up the library's windows need on the calling thread.
class ThreadSetup {
public:
    virtual ~ThreadSetup() = default;
    [[nodiscard]] virtual bool Initialise() = 0;
    virtual void Release() = 0;
};

// Opens the registry store; null when it cannot.
using StoreOpener = std::function<std::unique_ptr<platform::registry::Store>()>;

// Everything an operation may use while its window runs.
struct CallContext {
    LibraryState& state;
    platform::registry::Store& store;
    Settings settings;
    View& view;
};

struct FrameOptions {
    bool askPassword = true;                 // step 4's prompt when "PASSWORDCHECK" is on
    bool initialiseThread = true;            // step 5
    int windowFailedResult = kWindowFailed;  // EnvSetup and CommSetup give 0 instead
};

// The window of an operation: runs it and gives the result it left, or nothing when it could
// not be created.
using OperationWindow = std::function<std::optional<int>(CallContext&)>;

class Frame {
public:
    Frame(LibraryState& state, View& view, ThreadSetup& thread, StoreOpener openStore)
        : state_(state), view_(view), thread_(thread), openStore_(std::move(openStore)) {}

    // Steps 2 and 3: the root check (-777 with its message box, before the registry is
    // touched) and the library's root. On success the store is open.
    std::optional<int> EnterRoot(const char* root);

    // All steps; returns the window's result or a frame code.
    int Run(const char* root, const FrameOptions& options, const OperationWindow& window);

    // The open store and settings after EnterRoot succeeded.
    platform::registry::Store* Store() { return store_.get(); }
    Settings CurrentSettings() { return Settings(*store_, state_.Root()); }

private:
    bool ConfirmPassword(const Settings& settings);

    LibraryState& state_;
    View& view_;
    ThreadSetup& thread_;
    StoreOpener openStore_;
    std::unique_ptr<platform::registry::Store> store_;
};

// GetRegInfo's text and result: "LOGINID;" + the link word + "V2.1.1.5,2115", and 100 when
// "PPP_ENABLE" is 1, else 1. The text is CP949 bytes.
inline constexpr std::string_view kVersionText = "V2.1.1.5";
inline constexpr std::string_view kVersionNumber = "2115";
int RegInfoText(const Settings& settings, std::string* out);

}  // namespace keelbox
